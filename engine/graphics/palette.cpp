// Palettes, palette effects and palette remap lists.
#include "engine/graphics/palette.h"

#include <cstdlib>
#include <cstring>

#include "engine/graphics/sprite.h"
#include "engine/support/platform.h"
#include "engine/support/stream.h"
#include "engine/support/util.h"

// Keeps palettes as RGBA colours and turns them into the RGB565 tables of the software modes, or
// hands them to the sprite backend as textures. Pal_Init stores the colours and builds an
// unaltered table; Pal_ApplyPalFX later rebuilds that table from the stored colours through
// PalFX_GetEffective and Pal_TransformColours. The effect in force is shared state, g_PalFXGlobal
// combined with what g_PalFXCurrent points to, so both must be set before a rebuild. Remap lists
// work apart from this, on group and number pairs.
PalFX g_PalFXGlobal = {256, 0, 0, 0, 256, 256, 256, 0, 0, 0};
const PalFX *g_PalFXCurrent = nullptr;
const PalRemapList *g_PalRemapCurrent = nullptr;
PalFX g_PalFXScratch = {256, 0, 0, 0, 256, 256, 256, 0, 0, 0};
PalRemapList g_PalRemapScratch = {};

// PalFX_GetEffective returns a pointer to this one buffer, so its next call overwrites the earlier
// result.
static PalFX s_effective = {256, 0, 0, 0, 256, 256, 256, 0, 0, 0};
static int32_t s_stampCounter = 0;
static int32_t s_recomputeCount = 0;

// The counter is raised before it is returned: the first stamp is 1, and 0 is never handed out.
int32_t PalFX_NewStamp(void) {
    // wraps like the engine's other serials, never to a negative value
    s_stampCounter = s_stampCounter == INT32_MAX ? 1 : s_stampCounter + 1;
    return s_stampCounter;
}

int32_t Pal_RecomputeCount(void) {
    return s_recomputeCount;
}

static inline int clamp255(long long v) {
    return v < 0 ? 0 : v > 255 ? 255 : (int)v;
}

// Effect values come from state files: sums and products are taken in 64 bits and
// saturated to the 32-bit fields.
static inline int32_t sat32(long long v) {
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : (int32_t)v;
}

// Keeps the top 5, 6 and 5 bits; inputs must already lie in 0 to 255. (255, 128, 8) packs to
// 0xFC01.
static inline uint16_t pack565(int r, int g, int b) {
    return (uint16_t)(((r & 0xF8) << 8) | ((g >> 2) << 5) | (b >> 3));
}

// ---------------------------------------------------------------------------------
// Palettes
// ---------------------------------------------------------------------------------

int Pal_Init(Palette *pal, int colourCount, uint8_t *rgba, int mode) {
    // Past this test, PAL_OWN colours are released on failure too, so the caller must not use them
    // again. The record is cleared without releasing what it held: one already in use needs
    // Pal_Free first.
    if (!pal) return 0;
    memset(pal, 0, sizeof *pal);
    // the colour table has 256 entries: more colours cannot be shown
    if (colourCount < 0 || colourCount > 256) {
        if ((mode & PAL_OWN) && rgba) free(rgba);
        return 0;
    }
    pal->colourCount = colourCount;
    if (!rgba || colourCount == 0) {
        if ((mode & PAL_OWN) && rgba) free(rgba);
        return 1;
    }
    if (g_SpriteBackend.usesTextures && !(mode & PAL_SYSMEM)) {
        if (!g_SpriteBackend.paletteTextureCreate) {
            if (mode & PAL_OWN) free(rgba);
            return 0;
        }
        // The hook gets 256 entries whatever the count: 16 colours fill the first 64 bytes and the
        // rest stay zero. The buffer is local, so the hook must not keep the pointer.
        uint8_t padded[1024];
        memset(padded, 0, sizeof padded);
        memcpy(padded, rgba, (size_t)colourCount * 4);
        void *tex = g_SpriteBackend.paletteTextureCreate(padded);
        if (mode & PAL_OWN) free(rgba);
        if (!tex) return 0;
        pal->data = tex;
        pal->owns = 1;
        pal->isGL = 1;
        return 1;
    }
    if (mode & PAL_COPY) {
        uint8_t *copy = (uint8_t *)malloc((size_t)colourCount * 4);
        if (!copy) {
            SetOutOfMemory();
            if (mode & PAL_OWN) free(rgba);
            return 0;
        }
        memcpy(copy, rgba, (size_t)colourCount * 4);
        if (mode & PAL_OWN) free(rgba);
        pal->data = copy;
        pal->owns = 1;
    } else {
        // Without PAL_COPY the caller's block is used directly: it must outlive the palette or,
        // with PAL_OWN, come from malloc, because Pal_Free passes it to free.
        pal->data = rgba;
        pal->owns = (mode & PAL_OWN) ? 1 : 0;
    }
    Pal_MakeRGB565((const uint8_t *)pal->data, pal->colourTable, colourCount - 1);
    return 1;
}

void Pal_Free(Palette *pal) {
    if (!pal) return;
    if (pal->owns && pal->data) {
        if (pal->isGL) {
            if (g_SpriteBackend.paletteTextureFree) g_SpriteBackend.paletteTextureFree(pal->data);
        } else {
            free(pal->data);
        }
    }
    pal->owns = 0;
    pal->data = nullptr;
    pal->isGL = 0;
}

const uint8_t *Pal_Colours(const Palette *pal) {
    if (!pal || pal->isGL) return nullptr;
    return (const uint8_t *)pal->data;
}

int Pal_ReadACT(Stream *stream, uint8_t *rgbaOut) {
    if (!stream || !rgbaOut) return 0;
    uint8_t all[768];
    if (Stream_Read(all, 1, sizeof all, stream) != sizeof all) {
        Platform_SetFileError("shorter than the 768 bytes of a palette");
        return 0;
    }
    for (int i = 0; i < 256; i++) {
        const uint8_t *rgb = all + i * 3;
        // The file runs backwards: triplet 0 lands at byte 1020 (colour 255) and triplet 255 at
        // byte 0.
        uint8_t *c = rgbaOut + (255 - i) * 4;
        c[0] = rgb[0];
        c[1] = rgb[1];
        c[2] = rgb[2];
        c[3] = 255;
    }
    rgbaOut[3] = 0;
    return 1;
}

void Pal_MakeRGB565(const uint8_t *rgba, uint16_t *table, int lastIndex) {
    if (!rgba || !table) return;
    if (lastIndex > 255) lastIndex = 255;
    for (int i = 0; i <= lastIndex; i++)
        table[i] = pack565(rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2]);
}

void Pal_TransformColours(const PalFX *fx, const uint8_t *rgba, int lastIndex, uint16_t *table) {
    // The order is fixed: saturation, inversion, add, multiply, with one clamp at the end. With
    // colour 128, add 10 and mul 128, the red of (200, 100, 50) becomes 159 (grey is 118), then
    // 169, then 84.
    if (!fx || !rgba || !table) return;
    if (lastIndex > 255) lastIndex = 255;
    // For a byte, XOR with 255 equals 255 minus the value, and XOR with 0 changes nothing.
    int m = fx->invert ? 255 : 0;
    const int add[3] = {fx->addR, fx->addG, fx->addB};
    const int mul[3] = {fx->mulR, fx->mulG, fx->mulB};
    bool plain = fx->mulR == 256 && fx->mulG == 256 && fx->mulB == 256 && fx->colour == 256;
    if (plain && m == 0 && add[0] == 0 && add[1] == 0 && add[2] == 0) {
        // no effect (every software draw asks for this): the colours as they are
        Pal_MakeRGB565(rgba, table, lastIndex);
        return;
    }
    for (int i = 0; i <= lastIndex; i++) {
        const uint8_t *c = rgba + i * 4;
        int out[3];
        if (plain) {
            for (int k = 0; k < 3; k++)
                out[k] = clamp255((long long)add[k] + (c[k] ^ m));
        } else {
            // The weights add up to 16, so the shift keeps grey within a byte: white gives 4080 >>
            // 4 = 255.
            int grey = (5 * c[0] + 7 * c[1] + 4 * c[2]) >> 4;
            for (int k = 0; k < 3; k++) {
                int x;
                if (fx->colour <= 0)
                    x = grey ^ m;
                else if (fx->colour >= 256)
                    x = c[k] ^ m;
                else
                    x = ((fx->colour * c[k] + grey * (256 - fx->colour)) >> 8) ^ m; // colour is 1..255 here
                // (add + x) x mul fits in 64 bits for any 32-bit add and mul
                out[k] = clamp255((((long long)add[k] + x) * mul[k]) >> 8);
            }
        }
        table[i] = pack565(out[0], out[1], out[2]);
    }
}

void Pal_ApplyPalFX(Palette *pal) {
    // Starts from the stored colours, not from the table, so repeated calls do not pile effects
    // up. Textures and empty palettes are skipped and not counted.
    if (!pal || pal->isGL || !pal->data || pal->colourCount <= 0) return;
    Pal_TransformColours(PalFX_GetEffective(), (const uint8_t *)pal->data, pal->colourCount - 1,
                         pal->colourTable);
    s_recomputeCount++;
}

// ---------------------------------------------------------------------------------
// Palette effects
// ---------------------------------------------------------------------------------

static void palfx_identity(PalFX *fx) {
    fx->colour = 256;
    fx->addR = fx->addG = fx->addB = 0;
    fx->mulR = fx->mulG = fx->mulB = 256;
    fx->extra = 0;
    fx->invert = 0;
}

void PalFX_Init(PalFX *fx, const PalFX *source) {
    if (!fx) return;
    if (source) {
        int32_t keep = fx->stamp;
        *fx = *source;
        fx->stamp = keep;
    } else {
        palfx_identity(fx);
    }
    // A copy takes a new stamp rather than the source's, so effects with equal values still carry
    // different stamps.
    fx->stamp = PalFX_NewStamp();
}

void PalFX_ResetGlobal(void) {
    PalFX_Init(&g_PalFXGlobal, nullptr);
}

int PalFX_ResetGlobalChecked(void) {
    PalFX_ResetGlobal();
    return 1;
}

void PalFX_ScaleMul(PalFX *fx, int r, int g, int b) {
    if (!fx || (r == 256 && g == 256 && b == 256)) return;
    fx->mulR = sat32(((long long)fx->mulR * r) >> 8);
    fx->mulG = sat32(((long long)fx->mulG * g) >> 8);
    fx->mulB = sat32(((long long)fx->mulB * b) >> 8);
    fx->stamp = PalFX_NewStamp();
}

void PalFX_ScaleGlobalMul(int r, int g, int b) {
    PalFX_ScaleMul(&g_PalFXGlobal, r, g, b);
}

// Adds are summed without the other effect's multiplier, and two inversions stay an inversion
// instead of cancelling. Each field depends only on the same field of a and b, so out may be
// either of them; extra and stamp are not written.
void PalFX_Combine(const PalFX *a, const PalFX *b, PalFX *out) {
    if (!a || !b || !out) return;
    out->colour = sat32(((long long)a->colour * b->colour) >> 8);
    out->addR = sat32((long long)a->addR + b->addR);
    out->addG = sat32((long long)a->addG + b->addG);
    out->addB = sat32((long long)a->addB + b->addB);
    out->mulR = sat32(((long long)a->mulR * b->mulR) >> 8);
    out->mulG = sat32(((long long)a->mulG * b->mulG) >> 8);
    out->mulB = sat32(((long long)a->mulB * b->mulB) >> 8);
    out->invert = (a->invert || b->invert) ? 1 : 0;
}

const PalFX *PalFX_GetEffective(void) {
    if (g_PalFXCurrent) {
        PalFX_Combine(&g_PalFXGlobal, g_PalFXCurrent, &s_effective);
        // PalFX_Combine leaves these two alone; without the copies they would keep values from an
        // earlier call.
        s_effective.extra = g_PalFXGlobal.extra;
        s_effective.stamp = g_PalFXGlobal.stamp;
    } else {
        s_effective = g_PalFXGlobal;
    }
    return &s_effective;
}

int PalFX_IsExtraOwned(void) {
    return g_PalFXCurrent == &g_PalFXScratch ? 0 : 1;
}
int PalRemap_IsOwned(void) {
    return g_PalRemapCurrent == &g_PalRemapScratch ? 0 : 1;
}

// Uses the global effect alone. The low bits are filled with zeros: 0xFFFF becomes (248, 252,
// 248), which an identity effect packs back to 0xFFFF.
uint16_t PalFX_ApplyToRGB565(uint16_t v) {
    uint8_t rgba[4] = {(uint8_t)((v >> 8) & 0xF8), (uint8_t)((v >> 3) & 0xFC), (uint8_t)((v << 3) & 0xFF),
                       255};
    uint16_t out = 0;
    Pal_TransformColours(&g_PalFXGlobal, rgba, 0, &out);
    return out;
}

void PalFX_ColourRGBA(int colour, const uint8_t *in, uint8_t *out) {
    out[3] = in[3];
    if (colour >= 256) {
        out[0] = in[0], out[1] = in[1], out[2] = in[2];
        return;
    }
    int grey = (5 * in[0] + 7 * in[1] + 4 * in[2]) >> 4;
    for (int k = 0; k < 3; k++) {
        long long v =
            colour <= 0 ? grey : ((long long)colour * in[k] + (long long)grey * (256 - colour)) >> 8;
        out[k] = (uint8_t)clamp255(v);
    }
}

void PalFX_InvertRGBA(int invert, const uint8_t *in, uint8_t *out) {
    out[3] = in[3];
    for (int k = 0; k < 3; k++)
        out[k] = invert ? (uint8_t)(255 - in[k]) : in[k];
}

void PalFX_AddRGBA(int r, int g, int b, const uint8_t *in, uint8_t *out) {
    out[3] = in[3];
    if (r == 0 && g == 0 && b == 0) {
        out[0] = in[0], out[1] = in[1], out[2] = in[2];
        return;
    }
    const int add[3] = {r, g, b};
    for (int k = 0; k < 3; k++)
        out[k] = (uint8_t)clamp255((long long)in[k] + add[k]);
}

void PalFX_MulRGBA(int r, int g, int b, const uint8_t *in, uint8_t *out) {
    out[3] = in[3];
    if (r == 256 && g == 256 && b == 256) {
        out[0] = in[0], out[1] = in[1], out[2] = in[2];
        return;
    }
    const int mul[3] = {r, g, b};
    for (int k = 0; k < 3; k++) {
        long long v = (long long)in[k] * mul[k];
        // From 65536 on the shifted result would pass 255, so it saturates: 200 x 384 gives 255,
        // while 100 x 128 gives 50.
        out[k] = v >= 65536 ? 255 : v < 0 ? 0 : (uint8_t)(v >> 8);
    }
}

// Same order as Pal_TransformColours, but the sum is clamped before the multiply: 255 with add 100
// and mul 128 gives 127 here and 177 there.
void PalFX_ApplyGlobalRGBA(const uint8_t *in, uint8_t *out) {
    if (!in || !out) return;
    const PalFX &g = g_PalFXGlobal;
    uint8_t a[4], b[4];
    PalFX_ColourRGBA(g.colour, in, a);
    PalFX_InvertRGBA(g.invert, a, b);
    PalFX_AddRGBA(g.addR, g.addG, g.addB, b, a);
    PalFX_MulRGBA(g.mulR, g.mulG, g.mulB, a, out);
}

// ---------------------------------------------------------------------------------
// Remap lists
// ---------------------------------------------------------------------------------

int PalRemap_Set(PalRemapList *list, const PalRemapEntry *entry) {
    if (!list || !entry) return 0;
    if (list->count < 0 || list->count > PALREMAP_MAX) list->count = 0;
    int stored = 0;
    for (int i = 0; i < list->count; i++) {
        PalRemapEntry &e = list->entries[i];
        if (e.srcGroup == entry->srcGroup && e.srcNumber == entry->srcNumber) {
            e = *entry;
            stored = 1;
            break;
        }
    }
    // Room is tested before the compaction below, so a new source is refused with 0 when all the
    // slots are taken.
    if (!stored && list->count < PALREMAP_MAX) {
        list->entries[list->count++] = *entry;
        stored = 1;
    }
    // compaction: no identity entries, no entries without destination
    int w = 0;
    // Setting a source to itself or to group -1 thus removes its redirect. w never passes i, so no
    // entry is overwritten before it is read.
    for (int i = 0; i < list->count; i++) {
        const PalRemapEntry &e = list->entries[i];
        bool identity = e.dstGroup == e.srcGroup && e.dstNumber == e.srcNumber;
        if (identity || e.dstGroup == -1) continue;
        list->entries[w++] = e;
    }
    list->count = w;
    return stored;
}

// The first matching entry wins, so a srcGroup of -1 hides the entries after it. Results are not
// looked up again: with 1,0 to 2,0 and 2,0 to 3,0 in the list, 1,0 gives 2,0. Without a match the
// input comes back.
void PalRemap_Lookup(const PalRemapList *list, int group, int number, int *outGroup, int *outNumber) {
    int g = group, n = number;
    if (list) {
        int count = list->count < 0 ? 0 : list->count > PALREMAP_MAX ? PALREMAP_MAX : list->count;
        for (int i = 0; i < count; i++) {
            const PalRemapEntry &e = list->entries[i];
            bool match = e.srcGroup == -1 || (e.srcGroup == group && e.srcNumber == number);
            if (match && e.dstGroup != -1) {
                g = e.dstGroup;
                n = e.dstNumber;
                break;
            }
        }
    }
    if (outGroup) *outGroup = g;
    if (outNumber) *outNumber = n;
}
