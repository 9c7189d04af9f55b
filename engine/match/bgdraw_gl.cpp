// Parallax elements on renderers that draw sprites as textures (the OpenGL renderer).
//
// This is the seam the OpenGL renderer fills in: BG_DrawParallax sends every parallax element
// here when the installed sprite backend uses textures (g_SpriteBackend.usesTextures), with the
// draw parameters BG_DrawElem made (position, scale times the y-scale factor, blend, colour-key
// mode). The textured path draws the sprite, or the animation element's current frame, once
// as a quad shaped by the draw parameters' top width ratio, anchor, shear and tile counts and
// offsets. Until that renderer lands, texture renderers draw no parallax element; the software
// render modes draw them row by row (bgdraw.cpp).
#include "engine/match/bg.h"

void BG_DrawParallaxGL(BGElem *, BGDef *, const DrawParams *) {}
