/*
 * Loads a sprite archive with the engine's loader and copies each occupied slot into plain
 * vectors, so callers can compare sprites after the set is freed. Pixels pass through the
 * decompression pool, a global that is created on first use and kept for later calls.
 */
#include "tests/tools/engine_reader.h"

#include <cstring>

#include "engine/graphics/decomppool.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/sprarchive.h"
#include "engine/graphics/sprite.h"
#include "engine/support/platform.h"
#include "engine/support/slotarray.h"

namespace tooltest {

// On a decoding failure, out keeps the sprites read before the bad one; a refused archive leaves
// it empty.
bool EngineReadArchive(const std::string &path, std::vector<EngineSprite> *out, std::string *why) {
    out->clear();
    if (!g_DecompPool) g_DecompPool = DecompPool_Create(64u << 20);
    SprSet *set = SFF_Load(path.c_str());
    if (!set) {
        if (why) *why = "the engine refuses " + path + ": " + Platform_FileError();
        return false;
    }
    bool ok = true;
    int capacity = SprSet_SpriteCapacity(set);
    for (int slot = 0; slot < capacity && ok; slot++) {
        const SpriteRec *rec = SprSet_GetSprite(set, slot);
        // Slots can be vacant, so out may hold fewer entries than the capacity.
        if (!rec) continue;
        EngineSprite s;
        s.group = SlotArray_KeyGroup(set->sprites, slot);
        s.index = SlotArray_KeyNumber(set->sprites, slot);
        s.width = rec->width;
        s.height = rec->height;
        s.axisX = rec->axisX;
        s.axisY = rec->axisY;
        s.depth = rec->depth;
        // Indexed pixels take a whole byte each even at depth 5; depth 24 gives 3 bytes and 32
        // gives 4.
        int bytes = rec->depth <= 8 ? 1 : rec->depth / 8;
        const uint8_t *px = Sprite_GetPixels(set, slot);
        if (!px) {
            if (why)
                *why = "sprite " + std::to_string(s.group) + "," + std::to_string(s.index) + " (kind " +
                       std::to_string(rec->kind) + ", " + std::to_string(rec->size) + " bytes, " +
                       std::to_string(rec->width) + "x" + std::to_string(rec->height) + ") of " + path +
                       " cannot be decoded";
            ok = false;
            break;
        }
        s.pixels.assign(px, px + size_t(rec->width) * size_t(rec->height) * size_t(bytes));
        // the copy is taken: the decoded pixels leave the pool, which then never fills (finding
        // room in a full pool walks all its blocks, for every sprite of a large archive)
        DecompCache_Release((const uint8_t *)rec->data);
        if (rec->paletteSlot >= 0) {
            const Palette *pal = SprSet_GetPalette(set, rec->paletteSlot);
            const uint8_t *rgba = Pal_Colours(pal);
            // Four bytes a colour: a 32-colour palette gives 128 bytes.
            if (rgba) s.palette.assign(rgba, rgba + size_t(pal->colourCount) * 4);
        }
        out->push_back(std::move(s));
    }
    // A decoding failure breaks out of the loop to here, so the set is freed on that path too.
    SprSet_Free(set);
    return ok;
}

} // namespace tooltest
