// Palettes with their 256 ready-made 16-bit (5-6-5) device colours, palette effects, the
// program's global effect, RGBA colour-array operations and ACT palette files.
#ifndef TK_ANIMEDIT_DATA_PALETTEENTRY_H
#define TK_ANIMEDIT_DATA_PALETTEENTRY_H

#include <cstdint>

// Holds the data that palette drawing runs on: RGBA colours at four bytes each go in, and 16-bit
// colours ready for the screen are kept in the palette's device table. A palette carries an effect
// of its own, while one effect for the whole program is reached through g_globalEffect. Both sides
// keep an earlier copy of the effect and a stamp beside the current one. The Rgba_ functions take
// bare colour arrays instead of a PaletteEntry.
struct DataStream;

struct PaletteEffect {
    int32_t colour; // 256 full colour, 0 grey
    int32_t addR, addG, addB;
    // Fixed point with 8 fraction bits: 128 halves a channel and 512 doubles it.
    int32_t mulR, mulG, mulB; // 256 = x1
    int32_t invert;
    int32_t spare;
};

enum {
    // Separate bits of PaletteEntry::flags, so several can be set at once: 1 and 2 together make
    // 3.
    PAL_EFFECT_CHANGED = 1,   // own effect changed
    PAL_COLOURS_CHANGED = 2,  // colours changed
    PAL_EFFECT_UNTOUCHED = 4, // own effect untouched since creation
};

struct PaletteEntry {
    int32_t count;
    int32_t ownsColours;
    // May point into memory the palette does not own: version 2 archives hand over an address
    // inside the sprite set's shared block, and such a palette must not outlive that set.
    uint8_t *colours; // RGBA, 4 bytes a colour
    PaletteEffect effect;
    PaletteEffect lastEffect;
    int32_t flags;
    uint32_t stamp;
    // The size is fixed at 256 whatever count says; a palette from an archive can have fewer
    // colours.
    uint16_t device[256];
};

struct GlobalPaletteEffect {
    PaletteEffect current;
    PaletteEffect previous;
    int32_t changed;
    uint32_t stamp;
    int32_t identity;
};

extern GlobalPaletteEffect *g_globalEffect;
extern int32_t g_globalEffectMode; // 0, 1 or 2; non-zero: palettes ignore the global stamp

// Callers pick copy by the lifetime of colours. The PCX decoder passes an array on its stack with
// copy 1, so the entry needs bytes of its own; the version 2 reader passes 0 for colours that stay
// in the shared block.
int PaletteEntry_Init(PaletteEntry *p, int32_t count, uint8_t *colours, int copy);
int PaletteEntry_Copy(PaletteEntry *dst, const PaletteEntry *src, int copy);
void PaletteEntry_FreeColours(PaletteEntry *p);
void PaletteEntry_Refresh(PaletteEntry *p);
void PaletteEntry_Prepare(PaletteEntry *p);
int PaletteEntry_SetColours(PaletteEntry *p, int32_t count, uint8_t *colours);
uint8_t *PaletteEntry_Colours(const PaletteEntry *p);
int32_t PaletteEntry_Count(const PaletteEntry *p);
void PaletteEntry_MarkChanged(PaletteEntry *p);
void PaletteEntry_AddEffect(PaletteEntry *p, int32_t r, int32_t g, int32_t b);
void PaletteEntry_MulEffect(PaletteEntry *p, int32_t r, int32_t g, int32_t b);
void PaletteEntry_InvertEffect(PaletteEntry *p, int32_t on);
void PaletteEntry_ColourEffect(PaletteEntry *p, int32_t n);
void PaletteEntry_ResetEffect(PaletteEntry *p);

void PaletteEffect_Identity(PaletteEffect *e);
void PaletteEffect_Copy(PaletteEffect *dst, const PaletteEffect *src);
bool PaletteEffect_Equal(const PaletteEffect *a, const PaletteEffect *b);
void PaletteEffect_Combine(const PaletteEffect *a, const PaletteEffect *b, PaletteEffect *out);

int GlobalEffect_Create();
void GlobalEffect_Destroy();
void GlobalEffect_Reset();
void GlobalEffect_SetAdd(int32_t r, int32_t g, int32_t b);
void GlobalEffect_SetMul(int32_t r, int32_t g, int32_t b);
void GlobalEffect_SetInvert(int32_t on);
void GlobalEffect_SetColour(int32_t n);
void GlobalEffect_BeginFrame();
void GlobalEffect_Commit();

uint16_t Colour_Pack565(int r, int g, int b);
// Colours first..last (at most 255) of an RGBA array into device colours.
void Palette_ToDevice(const uint8_t *rgba, uint16_t *out, int first, int last);
void Palette_ToDeviceWithEffect(const uint8_t *rgba, const PaletteEffect *e, uint16_t *out, int first,
                                int last);
uint16_t Colour_ApplyGlobalEffect(uint16_t c);

void Rgba_CopyRange(const uint8_t *src, uint8_t *dst, int first, int last);
void Rgba_Scale(const uint8_t *src, uint8_t *dst, int first, int last, int n);
void Rgba_ScaleRgb(const uint8_t *src, uint8_t *dst, int first, int last, int r, int g, int b);
void Rgba_Add(const uint8_t *src, uint8_t *dst, int first, int last, int n);
void Rgba_AddRgb(const uint8_t *src, uint8_t *dst, int first, int last, int r, int g, int b);
void Rgba_Desaturate(const uint8_t *src, uint8_t *dst, int first, int last, int amount);
void Rgba_Invert(const uint8_t *src, uint8_t *dst, int first, int last);
void Rgba_SetColour(uint8_t *rgba, int index, int r, int g, int b);
void Rgba_FromRgb(uint8_t *out, const uint8_t *rgb, int n, int firstTransparent);
int Act_LoadFile(const char *path, uint8_t *rgba256);
int Act_Read(DataStream *s, uint8_t *rgba256);

#endif
