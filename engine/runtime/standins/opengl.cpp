// STAND-IN for the OpenGL renderer (see opengl.h).
#include "engine/runtime/standins/opengl.h"

void Render_MarkSurfaceChanged(void) {}
