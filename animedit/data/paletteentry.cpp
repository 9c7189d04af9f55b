// Palettes, palette effects and colour conversion.
#include "animedit/data/paletteentry.h"

#include <cstdio>
#include <cstring>

#include "animedit/base/datastream.h"
#include "animedit/base/lib.h"
#include "engine/support/platform.h"

// Holds palettes as RGBA bytes and turns them into 16-bit 5-6-5 device tables, with colour effects
// applied on the way. Each PaletteEntry gathers its own effect through the effect calls, and
// PaletteEntry_Prepare rebuilds its table when flags or the global stamp show a change. The global
// effect is shared state: after its setters, GlobalEffect_BeginFrame must run before palettes are
// prepared, and GlobalEffect_Commit after them. The Rgba and Act functions work on plain colour
// arrays and keep no state.
GlobalPaletteEffect *g_globalEffect = nullptr;
// PaletteEntry_Prepare blends the global effect into the device tables only while this is 0.
int32_t g_globalEffectMode = 0;

// Takes 64 bits so that large products are clamped before they are narrowed.
static int clamp255(int64_t v) {
    return v < 0 ? 0 : v > 255 ? 255 : (int)v;
}

// Keeps the top 5, 6 and 5 bits: (255, 128, 8) gives 0xF800 | 0x0400 | 0x0001 = 0xFC01.
uint16_t Colour_Pack565(int r, int g, int b) {
    return (uint16_t)(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | ((b & 0xFF) >> 3));
}

// Multipliers and saturation are fixed point with 256 as one, while adds are neutral at 0.
// Clearing the whole record also fixes any padding, which PaletteEffect_Equal compares byte by
// byte.
void PaletteEffect_Identity(PaletteEffect *e) {
    memset(e, 0, sizeof *e);
    e->colour = 256;
    e->mulR = e->mulG = e->mulB = 256;
}

void PaletteEffect_Copy(PaletteEffect *dst, const PaletteEffect *src) {
    *dst = *src;
}

bool PaletteEffect_Equal(const PaletteEffect *a, const PaletteEffect *b) {
    return memcmp(a, b, sizeof *a) == 0;
}

void PaletteEffect_Combine(const PaletteEffect *a, const PaletteEffect *b, PaletteEffect *out) {
    // Built in a local, so out may be the same record as a or b.
    PaletteEffect r;
    PaletteEffect_Identity(&r);
    // Two fixed-point factors multiply and drop 8 bits: half and half, 128 * 128 >> 8, gives 64.
    r.colour = (int32_t)(((int64_t)a->colour * b->colour) >> 8);
    r.addR = a->addR + b->addR;
    r.addG = a->addG + b->addG;
    r.addB = a->addB + b->addB;
    r.mulR = (int32_t)(((int64_t)a->mulR * b->mulR) >> 8);
    r.mulG = (int32_t)(((int64_t)a->mulG * b->mulG) >> 8);
    r.mulB = (int32_t)(((int64_t)a->mulB * b->mulB) >> 8);
    // Inversion is joined by OR, so two inverting effects still invert once.
    r.invert = (a->invert || b->invert) ? 1 : 0;
    *out = r;
}

// Ranges are inclusive at both ends. If nothing is left, first ends up above last and the callers'
// loops do not run.
static void clamp_range(int *first, int *last) {
    if (*first < 0) *first = 0;
    if (*last > 255) *last = 255;
}

void Palette_ToDevice(const uint8_t *rgba, uint16_t *out, int first, int last) {
    if (!rgba || !out) return;
    clamp_range(&first, &last);
    for (int i = first; i <= last; i++)
        out[i] = Colour_Pack565(rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2]);
}

static void convert_one(int r, int g, int b, const PaletteEffect *e, int out[3]) {
    // For a byte value, XOR with 255 equals 255 minus the value.
    int64_t inv = e->invert ? 255 : 0;
    int64_t c[3] = {r, g, b};
    const int64_t add[3] = {e->addR, e->addG, e->addB};
    const int64_t mul[3] = {e->mulR, e->mulG, e->mulB};
    // With neutral factors the general path gives the same result, as multiplying by 256 and
    // shifting by 8 cancel out; this just saves the work.
    if (e->colour == 256 && e->mulR == 256 && e->mulG == 256 && e->mulB == 256) {
        for (int k = 0; k < 3; k++)
            out[k] = clamp255((c[k] ^ inv) + add[k]);
        return;
    }
    // The weights 5, 7 and 4 add up to 16, hence the shift by 4. (200, 100, 50) has grey 1900 >> 4
    // = 118; at saturation 128 its red becomes (200 * 128 + 118 * 128) >> 8 = 159.
    if (e->colour < 256) {
        int64_t grey = (5 * c[0] + 7 * c[1] + 4 * c[2]) >> 4;
        for (int k = 0; k < 3; k++)
            c[k] = e->colour == 0 ? grey : (c[k] * e->colour + grey * (256 - (int64_t)e->colour)) >> 8;
    }
    // The order matters: invert, add, then multiply. A channel of 100 with add 50 and factor 128
    // gives 75, where multiplying first would give 100. Clamping waits until the end, so
    // intermediate values may leave 0..255.
    for (int k = 0; k < 3; k++)
        out[k] = clamp255((((c[k] ^ inv) + add[k]) * mul[k]) >> 8);
}

void Palette_ToDeviceWithEffect(const uint8_t *rgba, const PaletteEffect *e, uint16_t *out, int first,
                                int last) {
    if (!rgba || !out || !e) return;
    clamp_range(&first, &last);
    for (int i = first; i <= last; i++) {
        int c[3];
        convert_one(rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2], e, c);
        out[i] = Colour_Pack565(c[0], c[1], c[2]);
    }
}

uint16_t Colour_ApplyGlobalEffect(uint16_t c) {
    if (!g_globalEffect || g_globalEffect->identity) return c;
    int out[3];
    // Widens the 5-6-5 fields back to bytes with the low bits zero, so white enters as (248, 252,
    // 248).
    convert_one((c >> 8) & 0xF8, (c >> 3) & 0xFC, (c << 3) & 0xFF, &g_globalEffect->current, out);
    return Colour_Pack565(out[0], out[1], out[2]);
}

// ---- palette records ---------------------------------------------------------------------

int PaletteEntry_Init(PaletteEntry *p, int32_t count, uint8_t *colours, int copy) {
    memset(p, 0, sizeof *p);
    PaletteEffect_Identity(&p->effect);
    PaletteEffect_Identity(&p->lastEffect);
    p->flags = PAL_EFFECT_UNTOUCHED;
    if (count < 0) count = 0;
    if (count > 256) count = 256;
    p->count = count;
    if (copy && colours && count > 0) {
        p->colours = (uint8_t *)Lib_Calloc((size_t)count, 4);
        if (!p->colours) return 0;
        memcpy(p->colours, colours, (size_t)count * 4);
        p->ownsColours = 1;
    } else {
        p->colours = colours;
    }
    // The effect is still the identity here, so the plain conversion already gives the right
    // table.
    PaletteEntry_Refresh(p);
    return 1;
}

// Overwrites dst without freeing colours it may own, so release those first.
int PaletteEntry_Copy(PaletteEntry *dst, const PaletteEntry *src, int copy) {
    *dst = *src;
    // Cleared because the struct copy brought over src's ownership; with both set, the same buffer
    // would be freed twice.
    dst->ownsColours = 0;
    if (copy && src->colours && src->count > 0) {
        dst->colours = (uint8_t *)Lib_Calloc((size_t)src->count, 4);
        if (!dst->colours) return 0;
        memcpy(dst->colours, src->colours, (size_t)src->count * 4);
        dst->ownsColours = 1;
    }
    return 1;
}

void PaletteEntry_FreeColours(PaletteEntry *p) {
    if (p->ownsColours) Lib_Free(p->colours);
    p->ownsColours = 0;
    p->colours = nullptr;
}

void PaletteEntry_Refresh(PaletteEntry *p) {
    if (p->colours && p->count > 0) Palette_ToDevice(p->colours, p->device, 0, p->count - 1);
    p->flags &= ~PAL_EFFECT_CHANGED;
}

void PaletteEntry_Prepare(PaletteEntry *p) {
    if (!p) return;
    GlobalPaletteEffect *g = g_globalEffect;
    // A differing stamp means the global effect has moved since this table was built, which forces
    // a rebuild whatever the entry's own flags say.
    bool stampCounts = g && g_globalEffectMode == 0 && p->stamp != g->stamp;
    if (stampCounts) {
        PaletteEffect t;
        PaletteEffect_Combine(&g->current, &p->effect, &t);
        if (p->colours && p->count > 0)
            Palette_ToDeviceWithEffect(p->colours, &t, p->device, 0, p->count - 1);
    } else {
        if (!(p->flags & (PAL_EFFECT_CHANGED | PAL_COLOURS_CHANGED))) return;
        // An effect that was reset and then built up again to the same values matches lastEffect,
        // so the table can stay. This spares a rebuild when an unchanged effect is set anew for
        // each drawing.
        if ((p->flags & PAL_EFFECT_CHANGED) && !(p->flags & PAL_COLOURS_CHANGED) &&
            PaletteEffect_Equal(&p->effect, &p->lastEffect)) {
            p->flags &= ~(PAL_EFFECT_CHANGED | PAL_COLOURS_CHANGED);
            if (g) p->stamp = g->stamp;
            return;
        }
        if (p->colours && p->count > 0)
            Palette_ToDeviceWithEffect(p->colours, &p->effect, p->device, 0, p->count - 1);
    }
    // Stores the entry's own effect, not the combined one, since the comparison above is against
    // p->effect.
    p->lastEffect = p->effect;
    p->flags &= ~(PAL_EFFECT_CHANGED | PAL_COLOURS_CHANGED);
    if (g) p->stamp = g->stamp;
}

int PaletteEntry_SetColours(PaletteEntry *p, int32_t count, uint8_t *colours) {
    // Replacing an owned pointer would lose the allocation, so such entries are refused. A
    // negative count keeps the present one.
    if (p->ownsColours) return 0;
    if (count >= 0) p->count = count > 256 ? 256 : count;
    if (colours && colours != p->colours) {
        p->colours = colours;
        p->flags |= PAL_COLOURS_CHANGED;
    }
    return 1;
}

uint8_t *PaletteEntry_Colours(const PaletteEntry *p) {
    return p->colours;
}

int32_t PaletteEntry_Count(const PaletteEntry *p) {
    return p->count;
}

// Needed after editing the colours in place, because PaletteEntry_SetColours does not count the
// same pointer as a change.
void PaletteEntry_MarkChanged(PaletteEntry *p) {
    p->flags |= PAL_COLOURS_CHANGED;
}

// Clearing the untouched flag is what lets PaletteEntry_ResetEffect do its work later.
static void effect_touched(PaletteEntry *p) {
    p->flags &= ~PAL_EFFECT_UNTOUCHED;
    p->flags |= PAL_EFFECT_CHANGED;
}

// Adds pile up over calls without a clamp; limiting to 0..255 happens only at conversion, so +300
// followed by -300 cancels out.
void PaletteEntry_AddEffect(PaletteEntry *p, int32_t r, int32_t g, int32_t b) {
    if (r == 0 && g == 0 && b == 0) return;
    p->effect.addR += r;
    p->effect.addG += g;
    p->effect.addB += b;
    effect_touched(p);
}

void PaletteEntry_MulEffect(PaletteEntry *p, int32_t r, int32_t g, int32_t b) {
    if (r == 256 && g == 256 && b == 256) return;
    // Factors compound: 128 applied twice leaves 64, a quarter.
    p->effect.mulR = (int32_t)(((int64_t)p->effect.mulR * r) >> 8);
    p->effect.mulG = (int32_t)(((int64_t)p->effect.mulG * g) >> 8);
    p->effect.mulB = (int32_t)(((int64_t)p->effect.mulB * b) >> 8);
    effect_touched(p);
}

void PaletteEntry_InvertEffect(PaletteEntry *p, int32_t on) {
    if (!on) return;
    // A toggle, so a second call undoes the first, unlike the OR in PaletteEffect_Combine.
    p->effect.invert = p->effect.invert ? 0 : 1;
    effect_touched(p);
}

void PaletteEntry_ColourEffect(PaletteEntry *p, int32_t n) {
    if (n == 256) return;
    p->effect.colour = (int32_t)((int64_t)p->effect.colour * n / 256);
    effect_touched(p);
}

void PaletteEntry_ResetEffect(PaletteEntry *p) {
    // Leaves an entry that is already neutral unflagged, so repeated resets cause no rebuild.
    if (p->flags & PAL_EFFECT_UNTOUCHED) return;
    PaletteEffect_Identity(&p->effect);
    p->flags |= PAL_EFFECT_CHANGED | PAL_EFFECT_UNTOUCHED;
}

// ---- global effect -------------------------------------------------------------------------

int GlobalEffect_Create() {
    // An existing record is reused and set back to neutral, so calling this again does not leak.
    if (!g_globalEffect) {
        g_globalEffect = (GlobalPaletteEffect *)Lib_Calloc(1, sizeof(GlobalPaletteEffect));
        if (!g_globalEffect) return 0;
    }
    PaletteEffect_Identity(&g_globalEffect->current);
    PaletteEffect_Identity(&g_globalEffect->previous);
    g_globalEffect->identity = 1;
    return 1;
}

void GlobalEffect_Destroy() {
    Lib_Free(g_globalEffect);
    g_globalEffect = nullptr;
}

void GlobalEffect_Reset() {
    if (!g_globalEffect) return;
    PaletteEffect_Identity(&g_globalEffect->current);
    g_globalEffect->changed = 1;
    g_globalEffect->identity = 1;
}

// Uses g_globalEffect unchecked; the setters test it first. identity stays 0 even if the values
// return to neutral, until a reset or creation sets it again.
static void global_set(int32_t *field, int32_t value) {
    if (*field == value) return;
    *field = value;
    g_globalEffect->changed = 1;
    g_globalEffect->identity = 0;
}

void GlobalEffect_SetAdd(int32_t r, int32_t g, int32_t b) {
    if (!g_globalEffect) return;
    global_set(&g_globalEffect->current.addR, r);
    global_set(&g_globalEffect->current.addG, g);
    global_set(&g_globalEffect->current.addB, b);
}

void GlobalEffect_SetMul(int32_t r, int32_t g, int32_t b) {
    if (!g_globalEffect) return;
    global_set(&g_globalEffect->current.mulR, r);
    global_set(&g_globalEffect->current.mulG, g);
    global_set(&g_globalEffect->current.mulB, b);
}

void GlobalEffect_SetInvert(int32_t on) {
    if (g_globalEffect) global_set(&g_globalEffect->current.invert, on);
}

void GlobalEffect_SetColour(int32_t n) {
    if (g_globalEffect) global_set(&g_globalEffect->current.colour, n);
}

void GlobalEffect_BeginFrame() {
    GlobalPaletteEffect *g = g_globalEffect;
    if (!g || !g->changed) return;
    // A change that was undone before the frame leaves the stamp alone, so palettes are not
    // rebuilt for it. Otherwise the new stamp makes each entry differ in PaletteEntry_Prepare.
    if (PaletteEffect_Equal(&g->current, &g->previous))
        g->changed = 0;
    else
        g->stamp++;
}

void GlobalEffect_Commit() {
    GlobalPaletteEffect *g = g_globalEffect;
    if (!g || !g->changed) return;
    // Records what this frame used as the base for the next comparison. Run before
    // GlobalEffect_BeginFrame, it would clear changed and the stamp would never move.
    g->previous = g->current;
    g->changed = 0;
}

// ---- colour arrays --------------------------------------------------------------------------

void Rgba_CopyRange(const uint8_t *src, uint8_t *dst, int first, int last) {
    clamp_range(&first, &last);
    if (first > last || src == dst) return;
    // memmove allows the two arrays to overlap.
    memmove(dst + first * 4, src + first * 4, (size_t)(last - first + 1) * 4);
}

void Rgba_ScaleRgb(const uint8_t *src, uint8_t *dst, int first, int last, int r, int g, int b) {
    if (r == 256 && g == 256 && b == 256) {
        Rgba_CopyRange(src, dst, first, last);
        return;
    }
    clamp_range(&first, &last);
    const int n[3] = {r, g, b};
    // Works in place as well, since each channel is read before it is written. 200 at factor 384
    // gives 300 and is clamped to 255; alpha is carried over.
    for (int i = first; i <= last; i++) {
        for (int k = 0; k < 3; k++)
            dst[i * 4 + k] = (uint8_t)clamp255((int64_t)src[i * 4 + k] * n[k] / 256);
        dst[i * 4 + 3] = src[i * 4 + 3];
    }
}

void Rgba_Scale(const uint8_t *src, uint8_t *dst, int first, int last, int n) {
    Rgba_ScaleRgb(src, dst, first, last, n, n, n);
}

void Rgba_AddRgb(const uint8_t *src, uint8_t *dst, int first, int last, int r, int g, int b) {
    if (r == 0 && g == 0 && b == 0) {
        Rgba_CopyRange(src, dst, first, last);
        return;
    }
    clamp_range(&first, &last);
    const int n[3] = {r, g, b};
    for (int i = first; i <= last; i++) {
        for (int k = 0; k < 3; k++)
            dst[i * 4 + k] = (uint8_t)clamp255((int64_t)src[i * 4 + k] + n[k]);
        dst[i * 4 + 3] = src[i * 4 + 3];
    }
}

void Rgba_Add(const uint8_t *src, uint8_t *dst, int first, int last, int n) {
    Rgba_AddRgb(src, dst, first, last, n, n, n);
}

// amount is the share of colour kept: 256 or more copies, 0 or less gives pure grey.
void Rgba_Desaturate(const uint8_t *src, uint8_t *dst, int first, int last, int amount) {
    if (amount >= 256) {
        Rgba_CopyRange(src, dst, first, last);
        return;
    }
    clamp_range(&first, &last);
    for (int i = first; i <= last; i++) {
        // The channels are read out first, so with src == dst the grey still comes from the
        // original colours.
        int64_t c[3] = {src[i * 4], src[i * 4 + 1], src[i * 4 + 2]};
        int64_t grey = (5 * c[0] + 7 * c[1] + 4 * c[2]) >> 4;
        for (int k = 0; k < 3; k++)
            dst[i * 4 + k] =
                (uint8_t)clamp255(amount <= 0 ? grey : (c[k] * amount + grey * (256 - amount)) >> 8);
        dst[i * 4 + 3] = src[i * 4 + 3];
    }
}

void Rgba_Invert(const uint8_t *src, uint8_t *dst, int first, int last) {
    clamp_range(&first, &last);
    for (int i = first; i <= last; i++) {
        for (int k = 0; k < 3; k++)
            dst[i * 4 + k] = (uint8_t)(255 - src[i * 4 + k]);
        dst[i * 4 + 3] = src[i * 4 + 3];
    }
}

// Leaves alpha alone, so the palette readers below keep whatever alpha the table already had.
void Rgba_SetColour(uint8_t *rgba, int index, int r, int g, int b) {
    if (index < 0 || index > 255) return;
    rgba[index * 4] = (uint8_t)r;
    rgba[index * 4 + 1] = (uint8_t)g;
    rgba[index * 4 + 2] = (uint8_t)b;
}

// The arrays must not overlap: entry 0 writes 4 bytes, the last of which would hit the source of
// entry 1.
void Rgba_FromRgb(uint8_t *out, const uint8_t *rgb, int n, int firstTransparent) {
    for (int i = 0; i < n; i++) {
        out[i * 4] = rgb[i * 3];
        out[i * 4 + 1] = rgb[i * 3 + 1];
        out[i * 4 + 2] = rgb[i * 3 + 2];
        out[i * 4 + 3] = (i == 0 && firstTransparent) ? 0 : 255;
    }
}

int Act_Read(DataStream *s, uint8_t *rgba256) {
    uint8_t rgb[3];
    // Colours are stored last index first. A short stream returns 0 with the entries read so far
    // already replaced.
    for (int i = 255; i >= 0; i--) {
        if (DataStream_Read(rgb, 1, 3, s) != 3) return 0;
        Rgba_SetColour(rgba256, i, rgb[0], rgb[1], rgb[2]);
    }
    return 1;
}

int Act_LoadFile(const char *path, uint8_t *rgba256) {
    FILE *f = Platform_FOpen(path, "rb");
    if (!f) return 0;
    uint8_t rgb[768];
    // The whole table is read before any is stored, so a short file leaves rgba256 untouched.
    // Bytes past 768 are ignored.
    size_t got = fread(rgb, 1, sizeof rgb, f);
    fclose(f);
    if (got != sizeof rgb) return 0;
    for (int i = 0; i < 256; i++)
        Rgba_SetColour(rgba256, 255 - i, rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]);
    return 1;
}
