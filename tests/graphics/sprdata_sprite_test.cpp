// Sprite objects, the texture branch behind the backend hooks, drawing and the layered list.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/graphics/sprite.h"
#include "engine/support/slotarray.h"
#include "tests/graphics/sprdata_testutil.h"

using namespace sfftest;

namespace {

// Sprite services that record what they are asked to do. SetMode gives them the sprite
// behaviour of a render mode: 0 keeps sprites compressed, 1 decodes them at load, 2 makes them
// textures.
struct FakeBackend {
    // Call this after constructing the FakeBackend, since the constructor replaces the whole
    // backend record, these two flags included.
    static void SetMode(int m) {
        g_SpriteBackend.usesTextures = m == 2;
        g_SpriteBackend.decodeAtLoad = m != 0;
    }
    // The service lambdas capture nothing, so what they record has to be static. The constructor
    // resets these counters, which means two fakes cannot be in use at once.
    static int maxTex, targetDepth, swDraws, glDraws, texturesLive;
    static int lastTexW, lastTexH;
    static std::vector<int> drawnIndices;
    static Bytes lastTexPixels;
    SpriteBackend saved;
    FakeBackend() {
        saved = g_SpriteBackend;
        maxTex = 4096, targetDepth = 16, swDraws = glDraws = texturesLive = 0;
        drawnIndices.clear();
        // Starting from an empty record drops the previous services, so a test reaches only the
        // hooks set below.
        g_SpriteBackend = SpriteBackend{};
        g_SpriteBackend.targetDepth = [] { return targetDepth; };
        g_SpriteBackend.maxTextureSize = [] { return maxTex; };
        g_SpriteBackend.drawSoftware = [](const DrawParams *, SprSet *, int index) {
            swDraws++;
            drawnIndices.push_back(index);
        };
        g_SpriteBackend.drawTexture = [](const DrawParams *, int index, SprSet *) {
            glDraws++;
            drawnIndices.push_back(index);
        };
        g_SpriteBackend.textureCreate = [](const uint8_t *px, int w, int h, int depth) -> void * {
            lastTexW = w, lastTexH = h;
            // Depth is rounded up to whole bytes: 5 and 8 bits give 1 byte a pixel, 24 bits give
            // 3. The pixels are copied so that a test can inspect them after the call.
            lastTexPixels.assign(px, px + size_t(w) * h * ((depth + 7) / 8));
            texturesLive++;
            // The handle only has to be a distinct non-null pointer; textureFree hands it to free,
            // so it must come from malloc.
            return malloc(1);
        };
        g_SpriteBackend.textureFree = [](void *t) {
            texturesLive--;
            free(t);
        };
    }
    ~FakeBackend() { g_SpriteBackend = saved; }
};
int FakeBackend::maxTex, FakeBackend::targetDepth, FakeBackend::swDraws, FakeBackend::glDraws,
    FakeBackend::texturesLive, FakeBackend::lastTexW, FakeBackend::lastTexH;
std::vector<int> FakeBackend::drawnIndices;
Bytes FakeBackend::lastTexPixels;

TEST(SpriteObjects, InitKeepsCompressedOrDecodes) {
    PoolScope pool;
    Bytes px(12 * 5);
    for (size_t i = 0; i < px.size(); i++)
        px[i] = uint8_t(i % 9);
    Bytes rec = EncodeRecord(CODEC_LZ5, px, 12, 5);
    SpriteRec s;
    // without the decode bit, a compressed sprite keeps its code and points at its bytes
    ASSERT_EQ(Sprite_Init(0, &s, CODEC_LZ5, rec.data(), int(rec.size()), 12, 5, 5, 3, 4), 1);
    EXPECT_EQ(s.kind, CODEC_LZ5);
    // The sprite refers to rec's own bytes, so rec has to outlive it.
    EXPECT_EQ(s.data, (void *)rec.data());
    EXPECT_EQ(s.ownsData, 0);
    // The count follows from the depth: 2 to the power 5 is 32.
    EXPECT_EQ(s.colourCount, 32);
    // Rows are offsets into the pixels: row 4 at width 12 starts at 48.
    EXPECT_EQ(s.rows[4], 48);
    EXPECT_EQ(s.paletteSlot, -1);
    Sprite_Free(&s);
    // with it, the sprite is raw and owns the decoded pixels
    ASSERT_EQ(Sprite_Init(SPR_DECODE, &s, CODEC_LZ5, rec.data(), int(rec.size()), 12, 5, 5, 0, 0), 1);
    EXPECT_EQ(s.kind, SPRITE_RAW);
    EXPECT_EQ(s.ownsData, 1);
    EXPECT_EQ(memcmp(s.data, px.data(), px.size()), 0);
    Sprite_Free(&s);
    // raw pixels of height 0, or fewer bytes than the picture, are refused
    EXPECT_EQ(Sprite_Init(SPR_COPY, &s, SPRITE_RAW, px.data(), int(px.size()), 12, 0, 8, 0, 0), 0);
    // 10 bytes are offered where 12 x 5 = 60 are needed.
    EXPECT_EQ(Sprite_Init(SPR_COPY, &s, SPRITE_RAW, px.data(), 10, 12, 5, 8, 0, 0), 0);
    // owned data is freed when creation fails (the sanitizer sees a leak otherwise)
    uint8_t *owned = (uint8_t *)malloc(4);
    // SPR_OWN hands over the buffer even when the call fails, so the test must not free it.
    EXPECT_EQ(Sprite_Init(SPR_OWN, &s, SPRITE_RAW, owned, 4, 12, 5, 8, 0, 0), 0);
    // a record announcing more than width x height x 4 is not decoded
    Bytes big = rec;
    // The first word of a record is its announced size. The limit for this picture is 240 bytes,
    // and 241 is just above it.
    set32(big, 0, 12 * 5 * 4 + 1);
    EXPECT_EQ(Sprite_Init(SPR_DECODE, &s, CODEC_LZ5, big.data(), int(big.size()), 12, 5, 5, 0, 0), 0);
}

TEST(SpriteObjects, SurfaceSpritesAreReleasedAsSurfaces) {
    ASSERT_EQ(SDL_Init(0), 0);
    SDL_Surface *surface = SDL_CreateRGBSurface(SDL_SWSURFACE, 8, 4, 16, 0xF800, 0x07E0, 0x001F, 0);
    SpriteRec s;
    ASSERT_EQ(Sprite_Init(SPR_OWN, &s, SPRITE_SURFACE, surface, 4, 8, 4, 16, 0, 0), 1);
    EXPECT_EQ(s.kind, SPRITE_SURFACE);
    SprSet *set = SprSet_Create(0, 1);
    // From here the set owns the surface, so the test frees only the set and does not call
    // Sprite_Free on s.
    ASSERT_EQ(SprSet_AddSprite(set, &s, 0, 0), 1);
    EXPECT_EQ(Sprite_GetPixels(set, 0), (const uint8_t *)surface->pixels);
    SprSet_Free(set); // frees the surface (the sanitizer reports a wrong release)
    // a refused surface sprite releases its surface the same way
    surface = SDL_CreateRGBSurface(SDL_SWSURFACE, 8, 4, 16, 0xF800, 0x07E0, 0x001F, 0);
    EXPECT_EQ(Sprite_Init(SPR_OWN, &s, SPRITE_SURFACE, surface, 4, 8, 0, 16, 0, 0), 0);
    surface = SDL_CreateRGBSurface(SDL_SWSURFACE, 8, 4, 16, 0xF800, 0x07E0, 0x001F, 0);
    // A negative width is refused as well, and the surface is again released by the failing call.
    EXPECT_EQ(Sprite_Init(SPR_OWN, &s, SPRITE_SURFACE, surface, 4, -8, 4, 16, 0, 0), 0);
}

TEST(SpriteObjects, DownscaleKeepsTheFirstPixelOfEachBlocksLastRow) {
    Bytes px(6 * 4);
    for (size_t i = 0; i < px.size(); i++)
        px[i] = uint8_t(i);
    uint8_t *out = Sprite_Downscale(px.data(), 6, 4, 2, 2, 8);
    ASSERT_NE(out, nullptr);
    // The 2 x 2 blocks turn 6 x 4 into 3 x 2. The first block row ends in source row 1 (6 to 11),
    // where columns 0, 2 and 4 give 6, 8, 10; the second ends in row 3 and gives 18, 20, 22.
    EXPECT_EQ(Bytes(out, out + 6), (Bytes{6, 8, 10, 18, 20, 22}));
    free(out);
    // A block width of 0 is refused with null.
    EXPECT_EQ(Sprite_Downscale(px.data(), 6, 4, 0, 1, 8), nullptr);
}

TEST(SpriteObjects, OversizedTextureIsShrunk) {
    FakeBackend fake;
    FakeBackend::SetMode(2);
    Bytes px(5000 * 3);
    for (size_t i = 0; i < px.size(); i++)
        px[i] = uint8_t(i % 251);
    SpriteRec s;
    LogCapture log;
    ASSERT_EQ(Sprite_Init(SPR_COPY, &s, SPRITE_RAW, px.data(), int(px.size()), 5000, 3, 8, 0, 0), 1);
    EXPECT_NE(log.Text().find("Sprite dimensions 5000x3 exceed max texture size 4096x4096."),
              std::string::npos);
    EXPECT_EQ(s.kind, SPRITE_TEXTURE);
    // The sprite keeps its original width; only the texture shrinks, and scaleX makes up for it:
    // 2500 x 2 = 5000.
    EXPECT_EQ(s.width, 5000);
    EXPECT_EQ(s.scaleX, 2.0f);
    // Each axis is scaled by itself: the height of 3 is within the limit and stays whole.
    EXPECT_EQ(s.scaleY, 1.0f);
    EXPECT_EQ(FakeBackend::lastTexW, 2500);
    EXPECT_EQ(FakeBackend::lastTexH, 3);
    // With a block height of 1 the first texture row comes from source row 0, so its second texel
    // is source pixel 2.
    EXPECT_EQ(FakeBackend::lastTexPixels[1], px[2]);
    EXPECT_EQ(FakeBackend::texturesLive, 1);
    Sprite_Free(&s);
    // The live count returning to 0 shows that Sprite_Free released the texture through the
    // backend hook.
    EXPECT_EQ(FakeBackend::texturesLive, 0);
    // keeping in system memory skips the texture
    ASSERT_EQ(Sprite_Init(SPR_COPY | SPR_SYSMEM, &s, SPRITE_RAW, px.data(), int(px.size()), 5000, 3, 8, 0, 0),
              1);
    EXPECT_EQ(s.kind, SPRITE_RAW);
    Sprite_Free(&s);
    // without a texture service the sprite cannot be made in the OpenGL mode
    g_SpriteBackend.textureCreate = nullptr;
    EXPECT_EQ(Sprite_Init(SPR_COPY, &s, SPRITE_RAW, px.data(), int(px.size()), 5000, 3, 8, 0, 0), 0);
}

// A set with three sprites: (0,0) 8-bit with palette, (0,1) 8-bit without, (0,2) 5-bit.
SprSet *MakeSet() {
    Bytes colours(256 * 4, 9), small(32 * 4, 5);
    Palette p;
    SprSet *set = SprSet_Create(2, 3);
    // PAL_COPY is needed because the colour vectors are local and are gone when the set is
    // returned.
    Pal_Init(&p, 256, colours.data(), PAL_COPY);
    SprSet_AddPalette(set, &p, 1, 1);
    Pal_Init(&p, 32, small.data(), PAL_COPY);
    SprSet_AddPalette(set, &p, 1, 2);
    Bytes px(16, 1);
    for (int k = 0; k < 3; k++) {
        SpriteRec s;
        Sprite_Init(SPR_COPY, &s, SPRITE_RAW, px.data(), 16, 4, 4, k == 2 ? 5 : 8, 0, 0);
        // Set after Sprite_Init, which leaves the slot at -1. Slots follow the order in which the
        // palettes were added: sprite 0 gets slot 0 (256 colours), sprite 2 gets slot 1 (32
        // colours) and sprite 1 stays without.
        s.paletteSlot = k == 0 ? 0 : k == 2 ? 1 : -1;
        SprSet_AddSprite(set, &s, 0, k);
    }
    return set;
}

TEST(SpriteObjects, DrawSkipsSpritesWithoutColourTable) {
    FakeBackend fake;
    SprSet *set = MakeSet();
    DrawParams p;
    DrawParams_Init(&p);
    // Mode 0 reaches the software hook and mode 2 the texture hook. Both append to drawnIndices,
    // so one expected list serves for both.
    for (int mode : {0, 2}) {
        SCOPED_TRACE(mode);
        FakeBackend::SetMode(mode);
        FakeBackend::drawnIndices.clear();
        for (int k = 0; k < 3; k++)
            Sprite_Draw(&p, k, set);
        EXPECT_EQ(FakeBackend::drawnIndices, (std::vector<int>{0, 2}));
    }
    EXPECT_EQ(Sprite_DrawPalette(set, 1), nullptr);
    // a software draw needs a 16-bit target
    FakeBackend::SetMode(0);
    // Sprite 0 has a palette and was drawn above, so the depth of 32 is the only reason left for
    // refusing it.
    FakeBackend::targetDepth = 32;
    FakeBackend::drawnIndices.clear();
    Sprite_Draw(&p, 0, set);
    EXPECT_TRUE(FakeBackend::drawnIndices.empty());
    SprSet_Free(set);
}

TEST(SpriteObjects, DrawWithPaletteChecksColourCount) {
    FakeBackend fake;
    SprSet *set = MakeSet();
    // Neither -1 nor a possible slot, so a draw that never reaches the hook shows up as a failure.
    int seenSlot = -9;
    // A lambda without captures can still use a static, so the hook reaches the local variable
    // through this pointer.
    static int *seen;
    seen = &seenSlot;
    g_SpriteBackend.drawSoftware = [](const DrawParams *, SprSet *s, int index) {
        *seen = SprSet_GetSprite(s, index)->paletteSlot;
    };
    DrawParams p;
    DrawParams_Init(&p);
    Sprite_DrawWithPalette(set, 2, 1, &p); // 5-bit sprite with the 32-colour palette
    EXPECT_EQ(seenSlot, 1);
    // The palette in slot 1 has 32 colours and an 8-bit sprite needs 256, so the sprite is drawn
    // with slot 0.
    Sprite_DrawWithPalette(set, 0, 1, &p); // 8-bit sprite: keeps its own palette
    EXPECT_EQ(seenSlot, 0);
    EXPECT_EQ(SprSet_GetSprite(set, 2)->paletteSlot, 1);
    // palette lookup by key, and the remap through the current list
    EXPECT_EQ(Sprite_SetPalette(2, SprSet_GetSprite(set, 0), set, 1), 0); // counts differ
    // The palette number comes first and the group last. Key (1,1) was added first, so sprite 1,
    // which had no palette, ends up with slot 0.
    EXPECT_EQ(Sprite_SetPalette(1, SprSet_GetSprite(set, 1), set, 1), 1);
    EXPECT_EQ(SprSet_GetSprite(set, 1)->paletteSlot, 0);
    PalRemapList list = {};
    PalRemapEntry e = {1, 2, 1, 1}; // 32 colours -> 256 colours: not taken
    PalRemap_Set(&list, &e);
    g_PalRemapCurrent = &list;
    EXPECT_EQ(SprSet_GetPalette(set, 1), SprSet_FindPalette(set, 1, 2));
    // The list is a local variable, so the global pointer has to be cleared before the test
    // returns.
    g_PalRemapCurrent = nullptr;
    EXPECT_EQ(SprSet_GetPalette(set, 5), nullptr);
    EXPECT_EQ(SprSet_GetPalette(set, -1), nullptr);
    SprSet_Free(set);
}

TEST(SpriteObjects, RemapRedirectsToAPaletteOfTheSameSize) {
    SprSet *set = SprSet_Create(2, 1);
    Bytes a(256 * 4, 1), b(256 * 4, 2);
    Palette p;
    Pal_Init(&p, 256, a.data(), PAL_COPY);
    SprSet_AddPalette(set, &p, 1, 1);
    Pal_Init(&p, 256, b.data(), PAL_COPY);
    SprSet_AddPalette(set, &p, 1, 2);
    PalRemapList list = {};
    // Source group and number, then target group and number: (1,1) is redirected to (1,2). Both
    // have 256 colours, so the redirect is taken.
    PalRemapEntry e = {1, 1, 1, 2};
    PalRemap_Set(&list, &e);
    g_PalRemapCurrent = &list;
    EXPECT_EQ(SprSet_GetPalette(set, 0), SprSet_FindPalette(set, 1, 2));
    g_PalRemapCurrent = nullptr;
    // The redirect happens at lookup and leaves the set unchanged: without a current list, slot 0
    // gives its own palette again.
    EXPECT_EQ(SprSet_GetPalette(set, 0), SprSet_FindPalette(set, 1, 1));
    SprSet_Free(set);
}

TEST(SpriteObjects, SetFromPixels) {
    Bytes px(6, 3);
    Bytes colours(16 * 4, 7);
    Palette pal;
    // Without PAL_COPY, pal refers to the colours vector itself, which lets the pointer comparison
    // below show that the set made its own copy.
    Pal_Init(&pal, 16, colours.data(), 0);
    // An 8-bit picture needs a palette to be drawn, so it is refused when none is given.
    EXPECT_EQ(SprSet_FromPixels(8, px.data(), 3, 2, nullptr, SPR_COPY), nullptr);
    EXPECT_EQ(SprSet_FromPixels(16, px.data(), 3, 2, nullptr, SPR_COPY), nullptr);
    SprSet *set = SprSet_FromPixels(4, px.data(), 3, 2, &pal, SPR_COPY);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(SprSet_GetSprite(set, 0)->paletteSlot, 0);
    EXPECT_NE(SprSet_FindPalette(set, 0, 0)->data, (void *)colours.data());
    // A 4-bit picture still uses one byte a pixel, so index 5 is the last of its 3 x 2 pixels.
    EXPECT_EQ(Sprite_GetPixels(set, 0)[5], 3);
    SprSet_Free(set);
    Bytes rgb(3 * 2 * 3, 1);
    set = SprSet_FromPixels(24, rgb.data(), 3, 2, nullptr, SPR_COPY);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(SprSet_PaletteCount(set), 0);
    SprSet_Free(set);
}

TEST(LayeredDrawList, OrdersByPriorityLatestFirstAmongEquals) {
    FakeBackend fake;
    SprSet *set = MakeSet();
    SprList *list = SprList_Create(3);
    ASSERT_NE(list, nullptr);
    SprListItem item = {};
    DrawParams_Init(&item.params);
    item.set = set;
    // The same item is changed and reused for each call, so the list has to keep its own copies.
    auto add = [&](int priority, int index) {
        item.priority = priority;
        item.index = index;
        return SprList_Add(&item, list);
    };
    EXPECT_EQ(add(7, 0), 1);
    EXPECT_EQ(add(5, 2), 1);
    EXPECT_EQ(add(7, 1), 1);
    // The list holds three items. A fourth is turned away even though its priority of 1 would put
    // it first.
    EXPECT_EQ(add(1, 0), 0); // full
    std::vector<int> order;
    for (int i = 0; i < list->count; i++)
        order.push_back(SprList_At(list, i)->index);
    // Priority 5 (index 2) comes first. Of the two items with priority 7, the one added later
    // (index 1) goes ahead of index 0.
    EXPECT_EQ(order, (std::vector<int>{2, 1, 0}));
    SprList_Clear(list);
    EXPECT_EQ(list->count, 0);
    // Clearing makes the room usable again without a new list.
    EXPECT_EQ(add(3, 0), 1);
    SprList_Free(list);
    SprSet_Free(set);
}

TEST(LayeredDrawList, ScratchEffectsAreCopiedIntoTheItem) {
    FakeBackend fake;
    SprSet *set = MakeSet();
    SprList *list = SprList_Create(4);
    // Both are overwritten at each draw, so after SprList_Draw they hold what the last item drawn
    // had in force.
    static const PalFX *seenFX;
    static const PalRemapList *seenRemap;
    g_SpriteBackend.drawSoftware = [](const DrawParams *, SprSet *, int) {
        seenFX = g_PalFXCurrent;
        seenRemap = g_PalRemapCurrent;
    };
    PalFX own;
    PalFX_Init(&own, nullptr);
    SprListItem item = {};
    DrawParams_Init(&item.params);
    // The index stays 0 from the empty initialiser. Sprite 0 has a palette, so its draw does reach
    // the hook.
    item.set = set;
    PalFX_Init(&g_PalFXScratch, nullptr);
    g_PalFXScratch.addR = 42;
    g_PalRemapScratch.count = 0;
    item.palFX = &g_PalFXScratch;
    item.remap = &g_PalRemapScratch;
    ASSERT_EQ(SprList_Add(&item, list), 1);
    item.palFX = &own;
    item.remap = nullptr;
    // Priority 1 places this item behind the first one, making it the last to be drawn.
    item.priority = 1;
    ASSERT_EQ(SprList_Add(&item, list), 1);
    g_PalFXScratch.addR = 0; // the scratch record is reused for the next object
    const SprListItem *first = SprList_At(list, 0);
    EXPECT_EQ(first->palFX, &first->palFXCopy);
    // The value 42 survives the reset of the scratch record because SprList_Add copied it and
    // pointed the item at its own copy.
    EXPECT_EQ(first->palFX->addR, 42);
    EXPECT_EQ(first->remap, &first->remapCopy);
    // An effect outside the scratch record is kept by pointer, so own must stay alive until the
    // list has been drawn.
    EXPECT_EQ(SprList_At(list, 1)->palFX, &own);
    SprList_Draw(list); // draws in order, restoring the current pointers
    EXPECT_EQ(seenFX, &own);
    EXPECT_EQ(seenRemap, nullptr);
    EXPECT_EQ(g_PalFXCurrent, nullptr);
    SprList_Free(list);
    SprSet_Free(set);
}

} // namespace
