// Sprite objects, sprite sets and the layered draw list.
#include "engine/graphics/sprite.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/graphics/codecs.h"
#include "engine/graphics/decomppool.h"
#include "engine/graphics/sff2.h"
#include "engine/support/charcolours.h"
#include "engine/support/log.h"
#include "engine/support/slotarray.h"
#include "engine/support/util.h"
#include "engine/support/satmath.h"

// Makes pictures into sprite records, groups them with their palettes in sets, and draws them at
// once or through a list sorted by priority. Sprite_Init decides whether pixels stay in system
// memory or become a texture, and Sprite_Free undoes whichever it chose. A set takes over the
// records added to it and releases them in SprSet_Free, while views borrow a root set's sprites
// and hold it open through refCount. Drawing looks up the record by slot, then branches on
// g_SpriteBackend, so the backend has to be filled in before textures or drawing work. Palette
// lookups read the current remap global, which SprList_Draw sets around each item.
SpriteBackend g_SpriteBackend = {};
SprList *g_SprList = nullptr;

// libpng's messages go to the leveled log.
static void codec_to_log(int level, const char *text) {
    // The text goes in as an argument and not as the format, so a percent sign in a message is
    // printed as it is.
    Log_Printf(level, "%s", text);
}
// The constructor of this static object installs the hook during static initialisation, so no
// start-up code has to call it.
static struct CodecLogInstaller {
    CodecLogInstaller() { Codec_SetLogHook(codec_to_log); }
} s_codecLogInstaller;

static int bytes_per_pixel(int depth) {
    // Rounds up to whole bytes: depth 5 gives 12 >> 3 = 1, depth 24 gives 31 >> 3 = 3.
    return (depth + 7) >> 3;
}

// width x height x bytes a pixel, or -1 when it does not fit in 31 bits.
static int64_t pixel_bytes(int width, int height, int depth) {
    if (width < 0 || height < 0 || depth < 0) return -1;
    // The cast makes the product 64-bit. 50000 x 50000 at depth 8 comes to 2500000000, which is
    // above INT32_MAX and is reported as -1, where a 32-bit product would have overflowed.
    int64_t n = (int64_t)width * height * bytes_per_pixel(depth);
    return n > INT32_MAX ? -1 : n;
}

// ---------------------------------------------------------------------------------
// Sprite records
// ---------------------------------------------------------------------------------

int32_t Sprite_RowBytes(int width, int height, int depth) {
    // A height of 0 is refused because there would be no row to describe, while a width of 0 gives
    // rows of 0 bytes. With at least one row, a total that fits in 31 bits means that a single row
    // fits too.
    if (height <= 0 || width < 0 || pixel_bytes(width, height, depth) < 0) return -1;
    return width * bytes_per_pixel(depth);
}

// Fills whole groups of four, then finishes one by one. With h = 6 and stride 10 the first loop
// writes 0, 10, 20, 30 and the last loop writes 40 and 50.
void Sprite_FillRows(int32_t *rows, int h, int32_t stride) {
    // rows[y] = y * stride, four rows a step: one store of four offsets and one addition
    int y = 0;
#if defined(__SSE2__)
    {
        // setr puts its first argument in the lowest lane, so offset 0 lands in rows[y] and 3 *
        // stride in rows[y + 3].
        __m128i at = _mm_setr_epi32(0, stride, 2 * stride, 3 * stride);
        const __m128i step = _mm_set1_epi32(4 * stride);
        for (; y + 4 <= h; y += 4) {
            // An unaligned store, because the table is only known to be aligned for int32_t.
            _mm_storeu_si128((__m128i *)(rows + y), at);
            at = _mm_add_epi32(at, step);
        }
    }
#else
    for (int32_t at = 0; y + 4 <= h; y += 4, at += 4 * stride) {
        rows[y] = at;
        rows[y + 1] = at + stride;
        rows[y + 2] = at + 2 * stride;
        rows[y + 3] = at + 3 * stride;
    }
#endif
    for (; y < h; y++)
        rows[y] = y * stride;
}

// The old table is released only once its replacement is ready, so a failure leaves the record as
// it was. The result doubles as a success flag, since a valid height is at least 1.
int Sprite_BuildRowTable(SpriteRec *rec, int32_t *given) {
    if (!rec) return 0;
    const int32_t stride = Sprite_RowBytes(rec->width, rec->height, rec->depth);
    if (stride < 0) return 0;
    int32_t *rows = given;
    if (!rows) {
        rows = (int32_t *)malloc(sizeof(int32_t) * (size_t)rec->height);
        if (!rows) {
            SetOutOfMemory();
            return 0;
        }
        Sprite_FillRows(rows, rec->height, stride);
    }
    if (rec->ownsRows) free(rec->rows);
    rec->rows = rows;
    // A table passed in stays the caller's, so Sprite_Free must not free it and the caller has to
    // keep it for as long as the record is used.
    rec->ownsRows = given ? 0 : 1;
    return rec->height;
}

// Shrinks by whole factors by picking one pixel from each block, without averaging. Columns or
// rows left over after the division are dropped: width 5 with factor 2 gives 2. The result is a
// malloc block that the caller frees.
uint8_t *Sprite_Downscale(const uint8_t *pixels, int width, int height, int factorX, int factorY, int depth) {
    if (!pixels || factorX < 1 || factorY < 1 || width < 0 || height < 0) return nullptr;
    int bpp = bytes_per_pixel(depth);
    int w = width / factorX, h = height / factorY;
    int64_t bytes = (int64_t)w * h * bpp;
    if (bytes > INT32_MAX) return nullptr;
    // At least one byte is requested, so an empty result still gives a non-null pointer and null
    // keeps meaning failure.
    uint8_t *out = (uint8_t *)malloc(bytes > 0 ? (size_t)bytes : 1);
    if (!out) {
        SetOutOfMemory();
        return nullptr;
    }
    for (int y = 0; y < h; y++) {
        // Takes the last row of each group: with factorY 2, output rows 0 and 1 read source rows 1
        // and 3. Across the row it is the first pixel of each group that is taken.
        const uint8_t *src = pixels + ((size_t)(y + 1) * factorY - 1) * (size_t)width * bpp;
        uint8_t *dst = out + (size_t)y * w * bpp;
        for (int x = 0; x < w; x++)
            memcpy(dst + (size_t)x * bpp, src + (size_t)x * factorX * bpp, (size_t)bpp);
    }
    return out;
}

// Works in stages: check the size, decode if asked, settle where the pixels live, then fill in the
// geometry and the row table. With SPR_OWN the data is given up even when the call fails, because
// fail() frees it, so the caller must not touch it afterwards. Returns 1 on success and 0 on
// failure, with the record cleared.
int Sprite_Init(int mode, SpriteRec *rec, int kind, void *data, int size, int width, int height, int depth,
                int axisX, int axisY, int32_t *rows) {
    if (!rec) return 0;
    // Whatever the record held before is overwritten without being released, so a record in use
    // has to go through Sprite_Free first.
    memset(rec, 0, sizeof *rec);
    rec->scaleX = rec->scaleY = 1.0f;
    rec->paletteSlot = -1;
    rec->kind = kind;
    bool owned = (mode & SPR_OWN) != 0;
    // Captures by reference, so it frees whatever data, owned and kind stand for at the moment of
    // failure. The steps below that replace the block must keep these variables up to date.
    auto fail = [&]() {
        if (owned && data) {
            // a surface is not a malloc block
            if (kind == SPRITE_SURFACE)
                SDL_FreeSurface((SDL_Surface *)data);
            else
                free(data);
        }
        memset(rec, 0, sizeof *rec);
        rec->paletteSlot = -1;
        return 0;
    };
    int64_t need = pixel_bytes(width, height, depth);
    if (need < 0 || size < 0 || depth < 1 || depth > 32) return fail();
    bool copy = (mode & SPR_COPY) != 0;
    if ((mode & SPR_DECODE) && kind >= 2 && kind <= 12) {
        uint32_t announced = 0;
        // The size the record announces is read first, because the output block is allocated from
        // it. For 100 x 50 at depth 8 the checks below accept an announced size from 5000 to 20000
        // bytes.
        if (!data || !Codec_RecordSize((const uint8_t *)data, (size_t)size, &announced)) return fail();
        // the record must cover the picture, announce at most width x height x 4 bytes, and
        // be able to produce what it announces
        if (width < 1 || height < 1 || (uint64_t)announced > (uint64_t)width * height * 4u ||
            (int64_t)announced < need || !Codec_PlausibleSize(kind, (size_t)size, announced))
            return fail();
        size_t blockSize = announced;
        // Zeroed, so bytes that the decoder does not write read as 0.
        uint8_t *block = (uint8_t *)calloc(blockSize ? blockSize : 1, 1);
        if (!block) {
            SetOutOfMemory();
            return fail();
        }
        if (Codec_DecodeSprite(kind, (const uint8_t *)data, (size_t)size, block, blockSize, width, height) <
            0) {
            free(block);
            return fail();
        }
        // The compressed input is dropped only after decoding has succeeded. On the failure paths
        // above, fail() still needs it.
        if (owned) free(data);
        data = block;
        size = (int)blockSize;
        kind = SPRITE_RAW;
        rec->kind = kind;
        // The decoded block belongs to this call whatever the mode said, and being private already
        // it needs no second copy.
        owned = true;
        copy = false;
    } else if (kind == SPRITE_RAW && data && size < need) {
        // raw pixels must cover the picture the row table describes
        return fail();
    }
    // Tested after the decode step, which has turned kind into SPRITE_RAW, so only records still
    // compressed count here.
    bool compressed = kind >= 2 && kind <= 12;
    // Compressed records and surfaces stay in system memory even with a texture backend, since
    // textureCreate below is handed plain pixels. A null data pointer also ends up here and gives
    // a record without pixels.
    if ((mode & SPR_SYSMEM) || !g_SpriteBackend.usesTextures || compressed || kind == SPRITE_SURFACE ||
        !data) {
        if (copy && data) {
            void *block = malloc(size > 0 ? (size_t)size : 1);
            if (!block) {
                SetOutOfMemory();
                return fail();
            }
            memcpy(block, data, (size_t)size);
            // With both SPR_COPY and SPR_OWN the original is freed here, once the copy has been
            // made.
            if (owned) free(data);
            data = block;
            owned = true;
        }
        rec->data = data;
        rec->ownsData = owned ? 1 : 0;
        rec->size = size;
    } else {
        // texture branch: made by the backend's sprite services
        int limit = 1048576;
        if (g_SpriteBackend.maxTextureSize) {
            int m = g_SpriteBackend.maxTextureSize();
            if (m > 0) limit = m;
        }
        int fx = 1, fy = 1;
        if (width > limit || height > limit) {
            Log_Printf(5, "Sprite dimensions %ix%i exceed max texture size %ix%i.\n", width, height, limit,
                       limit);
            // Rounds the side up to a power of two and divides by the limit. With a limit of 2048,
            // a side of 3000 rounds up to 4096 and gives factor 2, so the texture side becomes
            // 1500.
            auto factor = [&](int dim) {
                if (dim <= limit) return 1;
                uint64_t p2 = 1;
                while (p2 < (uint64_t)dim)
                    p2 <<= 1;
                uint64_t f = p2 / (uint64_t)limit;
                return f < 1 ? 1 : (int)f;
            };
            // Each axis gets its own factor: 3000 x 1000 under a limit of 2048 is halved in width
            // only.
            fx = factor(width);
            fy = factor(height);
        }
        const uint8_t *px = (const uint8_t *)data;
        uint8_t *shrunk = nullptr;
        if (fx > 1 || fy > 1) {
            shrunk = Sprite_Downscale(px, width, height, fx, fy, depth);
            if (!shrunk) {
                Log_Printf(1, "Out of memory.\n");
                return fail();
            }
            px = shrunk;
        }
        void *tex = g_SpriteBackend.textureCreate
                        ? g_SpriteBackend.textureCreate(px, width / fx, height / fy, depth)
                        : nullptr;
        // The shrunken pixels go away as soon as the call returns, so textureCreate must not hold
        // on to the pointer it was given. When nothing was shrunk this frees null, which does
        // nothing.
        free(shrunk);
        if (!tex) return fail();
        if (owned) free(data);
        rec->kind = SPRITE_TEXTURE;
        rec->data = tex;
        // The texture was made here, so the record owns it even if the caller kept the source
        // pixels.
        rec->ownsData = 1;
        rec->size = 4;
        // The scale records how much was lost in shrinking, while width and height below keep the
        // size of the original picture.
        rec->scaleX *= (float)fx;
        rec->scaleY *= (float)fy;
    }
    rec->width = width;
    rec->height = height;
    rec->depth = depth;
    rec->axisX = axisX;
    rec->axisY = axisY;
    // The number of indexable colours, 32 at depth 5 and 256 at depth 8. Palettes are matched
    // against it before a sprite may use them.
    rec->colourCount = depth <= 8 ? 1 << depth : 0;
    // A texture gets no row table: rows stays null and a table passed in is ignored.
    if (rec->kind == SPRITE_TEXTURE) return 1;
    if (Sprite_BuildRowTable(rec, rows) == 0) {
        // The record holds the pixels by now, so the variables that fail() reads are set from it
        // before it frees them and clears the record.
        owned = rec->ownsData != 0;
        data = rec->data;
        return fail();
    }
    return 1;
}

void Sprite_Free(SpriteRec *rec) {
    if (!rec) return;
    // A compressed record may have a decoded copy in the pool, filed under this data. It is
    // released whether or not the record owns the data, and before the block itself is freed.
    if (rec->kind >= 2 && rec->kind <= 12 && rec->data) DecompCache_Release((const uint8_t *)rec->data);
    if (rec->ownsData && rec->data) {
        if (rec->kind == SPRITE_SURFACE)
            SDL_FreeSurface((SDL_Surface *)rec->data);
        else if (rec->kind == SPRITE_TEXTURE) {
            if (g_SpriteBackend.textureFree) g_SpriteBackend.textureFree(rec->data);
        } else
            free(rec->data);
    }
    if (rec->ownsRows) free(rec->rows);
    // Clearing the pointers and the ownership flags means that a second call on the same record
    // finds nothing to free.
    memset(rec, 0, sizeof *rec);
    rec->paletteSlot = -1;
}

// Raw and surface sprites hand out their own memory, and compressed ones go through the
// decompression pool on each call. The caller frees none of these.
const uint8_t *Sprite_GetPixels(SprSet *set, int index) {
    SpriteRec *rec = SprSet_GetSprite(set, index);
    if (!rec || !rec->data) return nullptr;
    if (rec->kind == SPRITE_RAW) return (const uint8_t *)rec->data;
    if (rec->kind == SPRITE_SURFACE) return (const uint8_t *)((SDL_Surface *)rec->data)->pixels;
    if (rec->kind >= 2 && rec->kind <= 12) {
        // the decoded block must cover what the row table describes
        uint32_t announced = 0;
        if (!Codec_RecordSize((const uint8_t *)rec->data, (size_t)rec->size, &announced)) return nullptr;
        int64_t need = pixel_bytes(rec->width, rec->height, rec->depth);
        // Sprite_Init makes these checks only when it decodes, so a record kept compressed gets
        // them here, before anyone reads rows by the row table.
        if (need < 0 || (int64_t)announced < need ||
            !Codec_PlausibleSize(rec->kind, (size_t)rec->size, announced))
            return nullptr;
        const uint8_t *out = nullptr;
        if (!DecompCache_Get(rec->kind, (const uint8_t *)rec->data, (size_t)rec->size, &out, rec->width,
                             rec->height))
            return nullptr;
        return out;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------
// Sprite sets
// ---------------------------------------------------------------------------------

SprSet *SprSet_Create(int paletteCapacity, int spriteCapacity) {
    // Zeroed memory gives a set with no parent, no views and version 0.
    SprSet *set = (SprSet *)calloc(1, sizeof *set);
    if (!set) {
        SetOutOfMemory();
        return nullptr;
    }
    // A capacity of 0 leaves the array null. Readers here treat that as empty, and add_to creates
    // the array at the first addition.
    if (paletteCapacity > 0) {
        set->palettes = SlotArray_Create(paletteCapacity, (int)sizeof(Palette));
        if (!set->palettes) {
            SetOutOfMemory();
            free(set);
            return nullptr;
        }
    }
    if (spriteCapacity > 0) {
        // Not zeroed: the sprites read are those added (SprSet_GetSprite and the walks over a
        // set's sprites look at the used slots only), each written whole.
        set->sprites = SlotArray_CreateUnzeroed(spriteCapacity, (int)sizeof(SpriteRec));
        if (!set->sprites) {
            SetOutOfMemory();
            SlotArray_Free(set->palettes);
            free(set);
            return nullptr;
        }
    }
    return set;
}

// Takes the address of the set's array pointer so that a missing array can be created and stored
// in the set. Starting with room for one element is enough, because adding grows the array.
static int add_to(SlotArray **array, int elementSize, const void *element, int group, int number) {
    if (!*array) {
        *array = SlotArray_Create(1, elementSize);
        if (!*array) {
            SetOutOfMemory();
            return 0;
        }
    }
    return SlotArray_AddGrow(*array, element, group, number) >= 0 ? 1 : 0;
}

// The set takes over what the record owns, since SprSet_Free releases every sprite, so after
// success the caller must not free its own copy. Views are refused because their sprite array
// belongs to the root.
int SprSet_AddSprite(SprSet *set, const SpriteRec *rec, int group, int number) {
    if (!set || !rec || set->parent) return 0;
    return add_to(&set->sprites, (int)sizeof(SpriteRec), rec, group, number);
}

// Allowed on a view too, which has a palette array of its own. After success the colours are
// released along with the set.
int SprSet_AddPalette(SprSet *set, const Palette *pal, int group, int number) {
    if (!set || !pal) return 0;
    return add_to(&set->palettes, (int)sizeof(Palette), pal, group, number);
}

// Returns 0 and frees nothing while views exist, so views have to be freed before their root.
int SprSet_Free(SprSet *set) {
    if (!set) return 1;
    if (set->refCount > 0) return 0;
    if (set->palettes) {
        // Palettes are per set, so a view walks its own records here. Those it copied from its
        // parent are marked as not owning their colours.
        for (Palette *p = (Palette *)SlotArray_First(set->palettes); p;
             p = (Palette *)SlotArray_Next(set->palettes))
            Pal_Free(p);
        SlotArray_Free(set->palettes);
    }
    if (!set->parent) {
        if (set->sprites) {
            for (SpriteRec *s = (SpriteRec *)SlotArray_First(set->sprites); s;
                 s = (SpriteRec *)SlotArray_Next(set->sprites))
                Sprite_Free(s);
            SlotArray_Free(set->sprites);
        }
        free(set->data);
        // Freed after the sprites, whose rows may point into this block.
        free(set->rows);
    } else {
        // Lets the root be freed once its last view is gone. Freeing the last view does not free
        // the root itself.
        set->parent->refCount--;
    }
    free(set);
    return 1;
}

// A view of a view attaches to the root set, so parent links are never more than one deep and the
// root counts every view. The palettes, however, are copied from the set passed in, which may have
// others than the root.
SprSet *SprSet_CreateView(SprSet *parent) {
    if (!parent) return nullptr;
    SprSet *root = parent->parent ? parent->parent : parent;
    SprSet *view = (SprSet *)calloc(1, sizeof *view);
    if (!view) {
        SetOutOfMemory();
        return nullptr;
    }
    if (parent->palettes) {
        // Same capacity as the parent, so that every slot number in use there also exists here.
        view->palettes = SlotArray_Create(parent->palettes->capacity > 0 ? parent->palettes->capacity : 1,
                                          (int)sizeof(Palette));
        if (!view->palettes) {
            SetOutOfMemory();
            free(view);
            return nullptr;
        }
        for (int i = 0; i < parent->palettes->capacity; i++) {
            if (!parent->palettes->slots[i].used) continue;
            Palette p = *(Palette *)SlotArray_At(parent->palettes, i);
            p.owns = 0; // the colours stay the parent's
            // keep slot numbers equal to the parent's so that sprites' palette slots stay valid
            while (SlotArray_FindFree(view->palettes) != i && SlotArray_FindFree(view->palettes) >= 0) {
                // Blank entries take up the free slots below i. If the parent uses slots 0 and 2,
                // a blank goes into slot 1 and the next palette lands in slot 2. The INT32_MIN
                // keys keep blanks apart from ordinary group and number pairs, but they do occupy
                // slots.
                Palette blank = {};
                SlotArray_Add(view->palettes, &blank, INT32_MIN, INT32_MIN);
            }
            SlotArray_Add(view->palettes, &p, parent->palettes->slots[i].group,
                          parent->palettes->slots[i].number);
        }
    }
    view->sprites = root->sprites;
    view->data = root->data;
    view->parent = root;
    view->version = root->version;
    // Raised last, when nothing can fail any more, so the early returns leave the root's count
    // untouched.
    root->refCount++;
    return view;
}

// Totals are kept in 64 bits and capped at UINT32_MAX at the end, so a huge set does not wrap to a
// small figure. A null set gives 0, and either output pointer may be null.
void SprSet_EstimateMemory(const SprSet *set, uint32_t *sysBytes, uint32_t *texBytes) {
    uint64_t sys = 0, tex = 0;
    if (set) {
        if (set->palettes) {
            for (int i = 0; i < set->palettes->capacity; i++) {
                if (!set->palettes->slots[i].used) continue;
                const Palette *p = (const Palette *)(set->palettes->elements + (size_t)i * sizeof(Palette));
                sys += 528;
                // Colours count only where the record owns them, 1024 bytes for 256 colours, so a
                // view does not count its parent's again.
                if (p->owns && !p->isGL && p->data) sys += 4u * (uint32_t)p->colourCount;
                if (p->owns && p->isGL && p->data) {
                    sys += 28;
                    if (g_SpriteBackend.textureBytes) tex += g_SpriteBackend.textureBytes(p->data);
                }
            }
        }
        // Sprites are counted for the root only, since views share them.
        if (!set->parent && set->sprites) {
            for (int i = 0; i < set->sprites->capacity; i++) {
                // The array may have been created unzeroed, so an unused slot can hold garbage and
                // must not be read.
                if (!set->sprites->slots[i].used) continue;
                const SpriteRec *s =
                    (const SpriteRec *)(set->sprites->elements + (size_t)i * sizeof(SpriteRec));
                sys += 60;
                if (s->ownsData && s->size > 0) sys += (uint32_t)s->size;
                if (s->kind == SPRITE_TEXTURE && s->data && g_SpriteBackend.textureBytes)
                    tex += g_SpriteBackend.textureBytes(s->data);
            }
        }
        sys += 24;
    }
    if (sysBytes) *sysBytes = sys > UINT32_MAX ? UINT32_MAX : (uint32_t)sys;
    if (texBytes) *texBytes = tex > UINT32_MAX ? UINT32_MAX : (uint32_t)tex;
}

int SprSet_FindSprite(SprSet *set, int group, int number) {
    if (!set || !set->sprites) return -1;
    return SlotArray_FindIndex(set->sprites, group, number);
}

int SprSet_V1OwnPalettes(SprSet *set, int own[2]) {
    own[0] = own[1] = -1;
    if (!set || Sff_Body(set->version) != 1 || SprSet_FindSprite(set, 0, 0) < 0) return 0;
    const int gives[2][2] = {{0, 0}, {9000, 0}};
    for (int k = 0; k < 2; ++k) {
        // The table only lists candidates, and the palette rule in CharColour_V1GivesOwnPalette
        // has the last word. A refused or missing sprite leaves its entry at -1.
        if (!CharColour_V1GivesOwnPalette(gives[k][0], gives[k][1])) continue;
        const SpriteRec *s = SprSet_GetSprite(set, SprSet_FindSprite(set, gives[k][0], gives[k][1]));
        if (s) own[k] = s->paletteSlot;
    }
    return 1;
}

int SprSet_V1DrawnInOwnColour(const int own[2], int paletteSlot) {
    // The test for -1 matters because own may contain -1 itself: with own = {3, -1}, a sprite
    // without a palette would otherwise match the second entry.
    return paletteSlot != -1 && (paletteSlot == own[0] || paletteSlot == own[1]);
}

// Accepts any index, so the -1 of a failed SprSet_FindSprite can be passed straight in and gives
// null.
SpriteRec *SprSet_GetSprite(SprSet *set, int index) {
    if (!set || !set->sprites || index < 0 || index >= set->sprites->capacity) return nullptr;
    if (!set->sprites->slots[index].used) return nullptr;
    return (SpriteRec *)SlotArray_At(set->sprites, index);
}

int SprSet_SpriteCapacity(const SprSet *set) {
    return set && set->sprites ? set->sprites->capacity : 0;
}

int SprSet_PaletteCount(const SprSet *set) {
    return set && set->palettes ? set->palettes->usedCount : 0;
}

static Palette *palette_at(SprSet *set, int slot) {
    if (!set || !set->palettes || slot < 0 || slot >= set->palettes->capacity) return nullptr;
    if (!set->palettes->slots[slot].used) return nullptr;
    return (Palette *)SlotArray_At(set->palettes, slot);
}

// The slot names the palette the sprite was made with, and the current remap may swap it for
// another by group and number. If the target is missing or has a different number of colours, the
// original is returned.
Palette *SprSet_GetPalette(SprSet *set, int slot) {
    Palette *own = palette_at(set, slot);
    if (!own) return nullptr;
    if (g_PalRemapCurrent) {
        int g = set->palettes->slots[slot].group, n = set->palettes->slots[slot].number;
        int rg, rn;
        // rg and rn start uninitialised and are read right after, so the lookup has to fill both,
        // also for a pair it does not remap.
        PalRemap_Lookup(g_PalRemapCurrent, g, n, &rg, &rn);
        if (rg != g || rn != n) {
            int other = SlotArray_FindIndex(set->palettes, rg, rn);
            Palette *p = palette_at(set, other);
            if (p && p->colourCount == own->colourCount) return p;
        }
    }
    return own;
}

Palette *SprSet_GetPaletteFX(int slot, SprSet *set) {
    Palette *p = SprSet_GetPalette(set, slot);
    // Applied after the remap, so the effect lands on the palette that is really drawn.
    if (p) Pal_ApplyPalFX(p);
    return p;
}

Palette *SprSet_FindPalette(SprSet *set, int group, int number) {
    if (!set || !set->palettes) return nullptr;
    return palette_at(set, SlotArray_FindIndex(set->palettes, group, number));
}

int Sprite_SetPalette(int number, SpriteRec *rec, SprSet *set, int group) {
    if (!rec || !set || !set->palettes) return 0;
    int slot = SlotArray_FindIndex(set->palettes, group, number);
    Palette *p = palette_at(set, slot);
    // A palette of another size is refused and the record keeps its slot. An 8-bit sprite needs
    // exactly 256 colours.
    if (!p || p->colourCount != rec->colourCount) return 0;
    rec->paletteSlot = slot;
    return 1;
}

Palette *Sprite_DrawPalette(SprSet *set, int index) {
    SpriteRec *rec = SprSet_GetSprite(set, index);
    if (!rec || rec->depth > 8 || rec->paletteSlot < 0) return nullptr;
    Palette *p = SprSet_GetPaletteFX(rec->paletteSlot, set);
    // A texture palette passes without a look at data, while one in system memory must have its
    // colours.
    if (!p || (!p->isGL && !p->data)) return nullptr;
    return p;
}

SprSet *SprSet_FromPixels(int depth, uint8_t *pixels, int width, int height, const Palette *pal, int mode) {
    // Indexed pixels mean nothing without colours, so a palette is required up to depth 8. Depths
    // 9 to 23 are refused on the next line.
    if (depth <= 8 && !pal) return nullptr;
    if (depth > 8 && depth < 24) return nullptr;
    SprSet *set = SprSet_Create(depth <= 8 ? 1 : 0, 1);
    if (!set) return nullptr;
    int64_t bytes = pixel_bytes(width, height, depth);
    SpriteRec rec;
    if (bytes < 0 || !Sprite_Init(mode, &rec, SPRITE_RAW, pixels, (int)(bytes < 0 ? 0 : bytes), width, height,
                                  depth, 0, 0)) {
        SprSet_Free(set);
        return nullptr;
    }
    if (depth <= 8) {
        Palette copy;
        const uint8_t *colours = Pal_Colours(pal);
        // The colours are copied, so pal stays the caller's and may go away once the set exists.
        if (!Pal_Init(&copy, pal->colourCount, const_cast<uint8_t *>(colours),
                      PAL_COPY | (mode & PAL_SYSMEM)) ||
            !SprSet_AddPalette(set, &copy, 0, 0)) {
            Pal_Free(&copy);
            Sprite_Free(&rec);
            SprSet_Free(set);
            return nullptr;
        }
        // In this fresh set the palette sits in slot 0. On a mismatch, such as depth 5 (32
        // colours) with a 256-colour palette, the slot stays -1 and the sprite is not drawn.
        if (copy.colourCount == rec.colourCount) rec.paletteSlot = 0;
    }
    if (!SprSet_AddSprite(set, &rec, 0, 0)) {
        Sprite_Free(&rec);
        SprSet_Free(set);
        return nullptr;
    }
    return set;
}

// ---------------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------------

void Sprite_DrawSoftware(SprSet *set, int index, const DrawParams *params) {
    SpriteRec *rec = SprSet_GetSprite(set, index);
    if (!rec || !params) return;
    // Software drawing works on 16-bit targets only. With any other depth, or no way to ask,
    // nothing is drawn.
    if (!g_SpriteBackend.targetDepth || g_SpriteBackend.targetDepth() != 16) return;
    if (rec->depth <= 8) {
        // a sprite without a colour table is not drawn
        if (!Sprite_DrawPalette(set, index)) return;
        if (g_SpriteBackend.drawSoftware) g_SpriteBackend.drawSoftware(params, set, index);
        return;
    }
    if (rec->kind == SPRITE_SURFACE && rec->data) {
        SDL_Surface *target = g_SpriteBackend.targetSurface ? g_SpriteBackend.targetSurface() : nullptr;
        if (!target) return;
        const DrawParams &p = *params;
        // SDL_BlitSurface copies pixels as they are, without scaling, rotating, flipping or
        // applying a blend operation, so a draw that asks for any of these is skipped.
        bool neutral = p.scaleX == 1.0f && p.scaleY == 1.0f && p.screenScaleX == 1.0f &&
                       p.screenScaleY == 1.0f && p.angle == 0 && p.xAngle == 0 && p.yAngle == 0 &&
                       p.flip == 0 && p.screenFlip == 0 && p.blendOp == 0;
        if (!neutral) return;
        SDL_Rect at;
        at.x = (Sint16)SatTrunc(p.offsetX);
        at.y = (Sint16)SatTrunc(p.offsetY);
        SDL_BlitSurface((SDL_Surface *)rec->data, nullptr, target, &at);
    }
}

// Picks the path by backend. With textures, an indexed sprite that has no palette slot is skipped
// here, while the software path makes its own palette check.
void Sprite_Draw(const DrawParams *params, int index, SprSet *set) {
    if (g_SpriteBackend.usesTextures) {
        SpriteRec *rec = SprSet_GetSprite(set, index);
        if (!rec) return;
        if (rec->depth <= 8 && rec->paletteSlot < 0) return;
        if (g_SpriteBackend.drawTexture) g_SpriteBackend.drawTexture(params, index, set);
        return;
    }
    Sprite_DrawSoftware(set, index, params);
}

void Sprite_DrawWithPalette(SprSet *set, int index, int paletteSlot, const DrawParams *params) {
    SpriteRec *rec = SprSet_GetSprite(set, index);
    if (!rec) return;
    Palette *p = palette_at(set, paletteSlot);
    // If the palette is missing or differs in size, the sprite is drawn with its own one instead
    // of being left out.
    if (!p || p->colourCount != rec->colourCount) {
        Sprite_Draw(params, index, set);
        return;
    }
    int own = rec->paletteSlot;
    // The slot is swapped in the shared record for the length of one draw and put back after it.
    // Views use the same record, so leaving it changed would recolour the sprite for them too.
    rec->paletteSlot = paletteSlot;
    Sprite_Draw(params, index, set);
    rec->paletteSlot = own;
}

static void draw_scaled(int index, SprSet *set, float x, float y, float sx, float sy, float src, float dst,
                        int op) {
    DrawParams p;
    // Sets every parameter to its default first, since the lines below fill in only position,
    // scale and blending.
    DrawParams_Init(&p);
    p.offsetX = x;
    p.offsetY = y;
    p.scaleX = sx;
    p.scaleY = sy;
    p.srcFactor = src;
    p.dstFactor = dst;
    p.blendOp = op;
    Sprite_Draw(&p, index, set);
}

void Sprite_DrawScaled(int index, SprSet *set, float x, float y, float sx, float sy) {
    draw_scaled(index, set, x, y, sx, sy, 1.0f, 0.0f, BLENDOP_NONE);
}
void Sprite_DrawScaledAdd(int index, SprSet *set, float x, float y, float sx, float sy) {
    draw_scaled(index, set, x, y, sx, sy, 1.0f, 1.0f, BLENDOP_ADD);
}
void Sprite_DrawScaledAddFactors(int index, SprSet *set, float x, float y, float sx, float sy, int a, int b) {
    // The factors are given in 256ths: a = 256 is full strength and a = 128 gives 0.5.
    draw_scaled(index, set, x, y, sx, sy, (float)a / 256.0f, (float)b / 256.0f, BLENDOP_ADD);
}
void Sprite_DrawScaledSub(int index, SprSet *set, float x, float y, float sx, float sy) {
    draw_scaled(index, set, x, y, sx, sy, 1.0f, 1.0f, BLENDOP_SUB);
}

// ---------------------------------------------------------------------------------
// Layered draw list
// ---------------------------------------------------------------------------------

SprList *SprList_Create(int capacity) {
    // The capacity is fixed for the life of the list, because order is allocated once, with one
    // entry per item.
    if (capacity < 0) capacity = 0;
    SprList *list = (SprList *)calloc(1, sizeof *list);
    if (list) {
        list->items = SlotArray_Create(capacity, (int)sizeof(SprListItem));
        list->order = (int32_t *)calloc((size_t)(capacity > 0 ? capacity : 1), sizeof(int32_t));
    }
    // One check covers all three allocations, so whichever parts did succeed are released
    // together.
    if (!list || !list->items || !list->order) {
        if (list) {
            SlotArray_Free(list->items);
            free(list->order);
            free(list);
        }
        SetOutOfMemory();
        LibError_Set("Out of memory.");
        return nullptr;
    }
    return list;
}

void SprList_Free(SprList *list) {
    if (!list) return;
    SlotArray_Free(list->items);
    free(list->order);
    free(list);
}

int SprList_Add(const SprListItem *item, SprList *list) {
    if (!item || !list || !list->items) return 0;
    // Adds without growing, so a full list refuses the item. This also guarantees a free entry in
    // order, and stored items stay put while pointers lead into them.
    int slot = SlotArray_Add(list->items, item, 0, item->priority);
    if (slot < 0) return 0;
    SprListItem *stored = (SprListItem *)SlotArray_At(list->items, slot);
    // The scratch record may change before the list is drawn, and the item's own copy lives in the
    // caller's memory, so both are copied into the slot. Any other effect pointer is kept as it is
    // and must stay valid until the list has been drawn.
    if (item->palFX == &g_PalFXScratch || item->palFX == &item->palFXCopy) {
        stored->palFXCopy = *item->palFX;
        stored->palFX = &stored->palFXCopy;
    }
    if (item->remap == &g_PalRemapScratch || item->remap == &item->remapCopy) {
        stored->remapCopy = *item->remap;
        stored->remap = &stored->remapCopy;
    }
    int pos = 0;
    while (pos < list->count) {
        const SprListItem *other = (const SprListItem *)SlotArray_At(list->items, list->order[pos]);
        // Stops at an equal priority, so a new item goes before older ones of the same priority
        // and is drawn beneath them. Adding priority 3 to 1, 3, 3 gives position 1.
        if (other->priority >= item->priority) break;
        pos++;
    }
    // Moves the later entries up by one. The regions overlap, which memmove allows and memcpy does
    // not.
    memmove(list->order + pos + 1, list->order + pos, sizeof(int32_t) * (size_t)(list->count - pos));
    list->order[pos] = slot;
    list->count++;
    return 1;
}

// The index is a position in the drawing order and not a slot number, so item 0 has the lowest
// priority.
const SprListItem *SprList_At(const SprList *list, int i) {
    if (!list || i < 0 || i >= list->count) return nullptr;
    return (const SprListItem *)SlotArray_At(list->items, list->order[i]);
}

void SprList_Draw(SprList *list) {
    if (!list) return;
    for (int i = 0; i < list->count; i++) {
        SprListItem *item = (SprListItem *)SlotArray_At(list->items, list->order[i]);
        const PalFX *savedFX = g_PalFXCurrent;
        const PalRemapList *savedRemap = g_PalRemapCurrent;
        // Effects and remaps reach the palette code through these globals, so each item installs
        // its own. Restoring them after every draw keeps them from leaking into later drawing. The
        // list itself stays filled until SprList_Clear.
        g_PalFXCurrent = item->palFX;
        g_PalRemapCurrent = item->remap;
        Sprite_Draw(&item->params, item->index, item->set);
        g_PalFXCurrent = savedFX;
        g_PalRemapCurrent = savedRemap;
    }
}

void SprList_Clear(SprList *list) {
    if (!list) return;
    // Frees each slot through the order table, so count may be reset only after the loop. The
    // sprite sets that the items point to are left alone.
    for (int i = 0; i < list->count; i++)
        SlotArray_Remove(list->order[i], list->items);
    list->count = 0;
}
