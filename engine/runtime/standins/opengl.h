// STAND-IN for the OpenGL renderer's calls outside the render backends until it lands.
#pragma once

void Render_MarkSurfaceChanged(void);
