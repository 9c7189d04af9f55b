// Services the video module needs from the OpenGL renderer (render modes 1 and 2).
//
// The OpenGL renderer registers its backend members with Render_RegisterBackend and these
// hooks with Render_SetGLHooks before start-up selects the backend. Every member can be
// null: render mode 1 then does its own minimal set-up (viewport and 2D projection), and
// render mode 2 cannot open its window (Video_SetMode returns 0).
#ifndef TK_ENGINE_GRAPHICS_RENDER_GL_H
#define TK_ENGINE_GRAPHICS_RENDER_GL_H

struct RenderGLHooks {
    // Called by Video_SetMode once the GL window exists: full = 0 for mode 1 (presentation
    // only), 1 for mode 2. 0 on failure (the renderer logs why).
    int (*init)(int full);
    // Called by Render_Shutdown in modes 1 and 2.
    void (*shutdown)(void);
    // Mode 2: a texture with its own framebuffer of w x h, for RenderTarget_Create; null on
    // failure.
    void *(*vbufAlloc)(int width, int height);
    // Mode 2: binds a target's framebuffer; 0 on failure.
    int (*bindTarget)(void *target);
    // Mode 2: unbinds the framebuffer, sets the viewport to the window, reloads the projection.
    void (*bindScreen)(void);
    // Mode 2: applies g_RenderClip as the scissor of the current target.
    void (*applyClip)(void);
};

void Render_SetGLHooks(const RenderGLHooks *hooks);

#endif
