// The render backends built into the engine, in the order start-up looks at them. A new
// render mode adds its file in this folder and one line here.
#include "engine/graphics/render.h"

extern const RenderBootstrap g_SystemBootstrap;
extern const RenderBootstrap g_OpenGLScreenBootstrap;
extern const RenderBootstrap g_OpenGLBootstrap;

const RenderBootstrap *const g_RenderBootstraps[] = {
    &g_SystemBootstrap,
    &g_OpenGLScreenBootstrap,
    &g_OpenGLBootstrap,
    nullptr,
};
