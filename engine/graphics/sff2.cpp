// The layout of version-2 sprite archives (see sff2.h).
#include "engine/graphics/sff2.h"

namespace {

uint32_t U32(const uint8_t *p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}
uint16_t U16(const uint8_t *p) {
    return (uint16_t)(p[0] | p[1] << 8);
}

bool Literal(const SffSpriteNode &n) {
    return n.length != 0 && !(n.flags & 1);
}

} // namespace

void Sff2_LayoutFromWords(const uint32_t w[SFF2_WORDS], Sff2Layout *l) {
    l->compatVersion = w[SFF2_COMPATVER];
    l->spriteOffset = w[SFF2_SPRITE_OFFSET];
    l->spriteCount = w[SFF2_SPRITE_COUNT];
    l->paletteOffset = w[SFF2_PALETTE_OFFSET];
    l->paletteCount = w[SFF2_PALETTE_COUNT];
    l->ldataOffset = w[SFF2_LDATA_OFFSET];
    l->ldataLength = w[SFF2_LDATA_LENGTH];
    l->tdataOffset = w[SFF2_TDATA_OFFSET];
    l->tdataLength = w[SFF2_TDATA_LENGTH];
}

uint32_t Sff_Version(const uint8_t *header) {
    return U32(header + 12);
}

void Sff2_ReadWords(const uint8_t *header, uint32_t words[SFF2_WORDS]) {
    for (int i = 0; i < SFF2_WORDS; i++)
        words[i] = U32(header + 16 + 4 * i);
}

void Sff2_ReadLayout(const uint8_t *header, Sff2Layout *layout) {
    uint32_t words[SFF2_WORDS];
    Sff2_ReadWords(header, words);
    Sff2_LayoutFromWords(words, layout);
}

int Sff2_TablesFit(const Sff2Layout &l, uint64_t size) {
    auto inside = [size](uint64_t offset, uint64_t length) {
        return offset <= size && length <= size - offset;
    };
    return inside(l.paletteOffset, (uint64_t)l.paletteCount * SFF2_PALETTE_NODE_SIZE) &&
           inside(l.spriteOffset, (uint64_t)l.spriteCount * SFF2_SPRITE_NODE_SIZE);
}

void Sff2_ReadSpriteNode(const uint8_t *p, SffSpriteNode *o) {
    o->group = U16(p);
    o->number = U16(p + 2);
    o->width = U16(p + 4);
    o->height = U16(p + 6);
    o->axisX = (int16_t)U16(p + 8);
    o->axisY = (int16_t)U16(p + 10);
    o->linked = U16(p + 12);
    o->format = p[14];
    o->depth = p[15];
    o->offset = U32(p + 16);
    o->length = U32(p + 20);
    o->palette = U16(p + 24);
    o->flags = U16(p + 26);
}

void Sff2_ReadPaletteNode(const uint8_t *p, SffPaletteNode *o) {
    o->group = U16(p);
    o->number = U16(p + 2);
    o->colourCount = U16(p + 4);
    o->linked = U16(p + 6);
    o->offset = U32(p + 8);
    o->length = U32(p + 12);
}

uint64_t Sff2_PlanBlock(const Sff2Layout &l, const SffPaletteNode *pals, const SffSpriteNode *sprs,
                        const char *need, uint64_t *palAt, uint64_t *sprAt) {
    if (!need) {
        for (uint32_t i = 0; i < l.paletteCount; i++)
            palAt[i] = pals[i].offset;
        for (uint32_t k = 0; k < l.spriteCount; k++)
            sprAt[k] = sprs[k].offset;
        return l.ldataLength;
    }
    uint64_t size = 0;
    for (uint32_t i = 0; i < l.paletteCount; i++) {
        palAt[i] = size;
        size += pals[i].length;
    }
    for (uint32_t k = 0; k < l.spriteCount; k++) {
        sprAt[k] = 0;
        if (need[k] && Literal(sprs[k])) {
            sprAt[k] = size;
            size += sprs[k].length;
        }
    }
    return size;
}

int Sff2_FillBlock(const Sff2Layout &l, const SffPaletteNode *pals, const SffSpriteNode *sprs,
                   const char *need, const uint64_t *palAt, const uint64_t *sprAt, uint8_t *block,
                   Sff2ReadFn read, void *user) {
    if (!need) return l.ldataLength == 0 || read(0, l.ldataLength, block, user);
    for (uint32_t i = 0; i < l.paletteCount; i++)
        if (pals[i].length && !read(pals[i].offset, pals[i].length, block + palAt[i], user)) return 0;
    for (uint32_t k = 0; k < l.spriteCount; k++)
        if (need[k] && Literal(sprs[k]) && !read(sprs[k].offset, sprs[k].length, block + sprAt[k], user))
            return 0;
    return 1;
}
