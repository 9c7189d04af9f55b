// Members shared by the software-drawing backends (render modes 0 and 1): drawing happens in
// system memory on SDL surfaces; the two differ only in how the frame reaches the window.
// For the backends' own files; everything else goes through g_Render.
#pragma once

#include <cstdint>

struct RenderBackend;
struct SDL_Surface;
struct SpriteRec;

// The fourteen software primitives (no read-back).
void SoftwareBackend_FillPrimitives(RenderBackend *table);
// The primitives and the members for targets, colours, clip and sprites; the window and
// present members are left to the caller.
void SoftwareBackend_Fill(RenderBackend *table);

// Shared members (see RenderBackend).
uint32_t SoftwareBackend_MapRGB(int r, int g, int b);
int SoftwareBackend_CreateTarget(SpriteRec *rec, int depth, int width, int height);
int SoftwareBackend_ScreenPixels(uint8_t **base, int *pitch);
void SoftwareBackend_ApplyClip(void);
// The frame's surface for a present, after the pre-present hook; null when there is nothing
// to show.
SDL_Surface *SoftwareBackend_FrameSurface(struct SprSet *set, int index);
