// Palettes, palette effects and palette remap lists.
//
// A Palette holds up to 256 RGBA colours (system memory, with the 16-bit RGB565 colour
// table the software rasteriser reads) or, in the OpenGL modes, a palette texture made
// through the sprite backend hooks (sprite.h). PalFX is the colour arithmetic applied when
// an indexed sprite is drawn: the global effect (fades, full-screen effects) combined with
// the current extra effect of the object being drawn. PalRemapList redirects palettes of a
// sprite set while drawing. Main thread only.
#ifndef TK_ENGINE_GRAPHICS_PALETTE_H
#define TK_ENGINE_GRAPHICS_PALETTE_H

#include <cstdint>

struct Stream;

// Palette creation mode bits.
enum {
    PAL_COPY = 1,  // copy the given colours into an owned block
    PAL_OWN = 2,   // take ownership of the given colours
    PAL_SYSMEM = 8 // keep the colours in system memory even in the OpenGL modes
};

struct Palette {
    int32_t colourCount;       // up to 256
    int32_t owns;              // 1: Pal_Free releases the colours or texture
    int32_t isGL;              // 1: data is a palette texture record
    void *data;                // RGBA bytes (4 a colour) or the texture record
    uint16_t colourTable[256]; // RGB565 for the software modes
};

struct PalFX {
    int32_t colour; // saturation: 256 full colour, 0 grey
    int32_t addR, addG, addB;
    int32_t mulR, mulG, mulB; // 256 is 1
    int32_t extra;            // copied, never interpreted
    int32_t invert;
    int32_t stamp;
};

enum { PALREMAP_MAX = 8 };
struct PalRemapEntry {
    int32_t srcGroup, srcNumber; // srcGroup -1 matches every palette
    int32_t dstGroup, dstNumber;
};
struct PalRemapList {
    int32_t count;
    PalRemapEntry entries[PALREMAP_MAX];
};

// ---- palettes ----
int Pal_Init(Palette *pal, int colourCount, uint8_t *rgba, int mode);
void Pal_Free(Palette *pal);
// RGBA colours of a system-memory palette, or null (GL palette, empty palette).
const uint8_t *Pal_Colours(const Palette *pal);
// Reads a 768-byte ACT palette (first triplet is colour 255) into 1024 RGBA bytes.
int Pal_ReadACT(Stream *stream, uint8_t *rgbaOut);
void Pal_MakeRGB565(const uint8_t *rgba, uint16_t *table, int lastIndex);
void Pal_ApplyPalFX(Palette *pal);
void Pal_TransformColours(const PalFX *fx, const uint8_t *rgba, int lastIndex, uint16_t *table);
// Number of colour-table recomputations so far.
int32_t Pal_RecomputeCount(void);

// ---- palette effects ----
void PalFX_Init(PalFX *fx, const PalFX *source);
void PalFX_ResetGlobal(void);
int PalFX_ResetGlobalChecked(void); // the same, returns 1 (video start-up)
void PalFX_ScaleGlobalMul(int r, int g, int b);
void PalFX_ScaleMul(PalFX *fx, int r, int g, int b);
void PalFX_Combine(const PalFX *a, const PalFX *b, PalFX *out);
const PalFX *PalFX_GetEffective(void);
int PalFX_IsExtraOwned(void);
int PalRemap_IsOwned(void);
uint16_t PalFX_ApplyToRGB565(uint16_t colour);
void PalFX_ApplyGlobalRGBA(const uint8_t *in, uint8_t *out);
void PalFX_ColourRGBA(int colour, const uint8_t *in, uint8_t *out);
void PalFX_InvertRGBA(int invert, const uint8_t *in, uint8_t *out);
void PalFX_AddRGBA(int r, int g, int b, const uint8_t *in, uint8_t *out);
void PalFX_MulRGBA(int r, int g, int b, const uint8_t *in, uint8_t *out);
// Takes the next value of the global stamp counter.
int32_t PalFX_NewStamp(void);

// Global effect state (main thread).
extern PalFX g_PalFXGlobal;                   // reset to identity at video start-up
extern const PalFX *g_PalFXCurrent;           // current extra effect, null for none
extern const PalRemapList *g_PalRemapCurrent; // current remap list, null for none
extern PalFX g_PalFXScratch;                  // filled on the spot just before a draw
extern PalRemapList g_PalRemapScratch;

// ---- remap lists ----
int PalRemap_Set(PalRemapList *list, const PalRemapEntry *entry);
void PalRemap_Lookup(const PalRemapList *list, int group, int number, int *outGroup, int *outNumber);

#endif
