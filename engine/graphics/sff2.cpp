// The layout of version-2 sprite archives (see sff2.h).
#include "engine/graphics/sff2.h"

#include <cstring>

#include "engine/graphics/codecs.h"

namespace {

uint32_t U32(const uint8_t *p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}
uint16_t U16(const uint8_t *p) {
    return (uint16_t)(p[0] | p[1] << 8);
}

// Whether a sprite has bytes of its own in ldata: a link (length 0) and a sprite with flag 1 have
// none there. Sff2_PlanBlock and Sff2_FillBlock both ask this, so that the pieces placed are the
// pieces read.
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

// Eleven letters and the string's closing zero fill the array exactly, so a comparison over its
// sizeof checks the zero byte too.
const char kSffSignature[12] = "VandelorSpr";

// Each word must stand in one row: of two equal words Sff_VersionRow would take the first and
// Sff_Identify the last.
const SffVersionRow kSffVersions[] = {
    {SFF_VERSION_101, 1, SFF_ALL_READERS, 1u << SFF_WRITER_PM3, "Beta", false, false, 0},
    {SFF_VERSION_200, 2, SFF_ALL_READERS, 1u << SFF_WRITER_PM3, "1.0", false, false, 2},
    {SFF_VERSION_201, 2, SFF_ALL_READERS, 1u << SFF_WRITER_PM3 | 1u << SFF_WRITER_KELBIN2, "1.1", true, true,
     10},
};
const int kSffVersionCount = (int)(sizeof kSffVersions / sizeof kSffVersions[0]);

const SffVersionRow *Sff_VersionRow(uint32_t word) {
    for (int i = 0; i < kSffVersionCount; i++)
        if (kSffVersions[i].word == word) return &kSffVersions[i];
    return nullptr;
}

int Sff_Body(uint32_t word) {
    const SffVersionRow *row = Sff_VersionRow(word);
    return row ? row->body : 0;
}

bool Sff_HoldsTrueColour(uint32_t word) {
    const SffVersionRow *row = Sff_VersionRow(word);
    return row && row->trueColour;
}

bool Sff_KeepsPaletteAlpha(uint32_t word) {
    const SffVersionRow *row = Sff_VersionRow(word);
    return row && row->paletteAlpha;
}

int Sff_IndexedCode(uint32_t word) {
    const SffVersionRow *row = Sff_VersionRow(word);
    return row ? row->indexedCode : 0;
}

SffIdentity Sff_Identify(const uint8_t *bytes, size_t size, SffReader reader) {
    SffIdentity id = {SFF_NOT_ARCHIVE, 0, 0, 0};
    const size_t signature = size < sizeof kSffSignature ? size : sizeof kSffSignature;
    // An empty input needs its own test, since comparing zero bytes finds them equal. A 5-byte
    // file holding "Vande" matches as far as it goes and is reported as cut in the signature.
    if (size == 0 || memcmp(bytes, kSffSignature, signature) != 0) return id;
    if (size < sizeof kSffSignature) {
        id.verdict = SFF_CUT_IN_SIGNATURE;
        return id;
    }
    // Set ahead for the two length tests that follow: below 16 bytes the version stays 0, while
    // from 16 to 511 bytes the version and body are already filled in.
    id.verdict = SFF_CUT_IN_HEADER;
    if (size < 16) return id;
    id.version = Sff_Version(bytes);
    const SffVersionRow *row = nullptr;
    for (int i = 0; i < kSffVersionCount; i++)
        if (kSffVersions[i].word == id.version && (kSffVersions[i].readers & (1u << reader)))
            row = &kSffVersions[i];
    // This comes before the test for a whole header, so a short file with a version the reader
    // does not take is reported as unknown, not as cut.
    if (!row) {
        id.verdict = SFF_UNKNOWN_VERSION;
        return id;
    }
    id.body = row->body;
    if (size < SFF_HEADER_SIZE) return id;
    if (row->body == 2) {
        // Word 2 lies at 16 + 4 * 2 = 24, which may be read because the whole header is known to
        // be there by now.
        id.compat = U32(bytes + 16 + 4 * SFF2_COMPATVER);
        if (id.compat > SFF_VERSION_201) {
            id.verdict = SFF_NEWER_READER;
            return id;
        }
    }
    id.verdict = SFF_KNOWN;
    return id;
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
    // Testing the offset first keeps size - offset from wrapping, and no sum is formed that could
    // overflow. In 1000 bytes, offset 600 with length 500 fails because 500 is more than the 400
    // left.
    auto inside = [size](uint64_t offset, uint64_t length) {
        return offset <= size && length <= size - offset;
    };
    // The count is widened before the product: 0x10000000 palettes of 16 bytes would come to 0 in
    // 32 bits and seem to fit.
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

Sff2TablesResult Sff2_ReadTables(const Sff2Layout &layout, uint64_t size, Sff2ReadFn read, void *user,
                                 Sff2Tables *t) {
    // The layout is stored and both tables emptied before the first check, so a refused archive
    // leaves no nodes of an earlier read behind. If the sprite read fails later, the palettes
    // already read stay in place.
    t->layout = layout;
    t->palettes.clear();
    t->sprites.clear();
    const Sff2Layout &l = t->layout;
    if (!Sff2_TablesFit(l, size)) return SFF2_TABLES_OUTSIDE;
    std::vector<uint8_t> bytes((size_t)l.paletteCount * SFF2_PALETTE_NODE_SIZE);
    // An empty table is not read at all, so the callback gets no request for zero bytes from here.
    if (!bytes.empty() && !read(l.paletteOffset, bytes.size(), bytes.data(), user))
        return SFF2_TABLES_UNREADABLE;
    t->palettes.resize(l.paletteCount);
    for (uint32_t i = 0; i < l.paletteCount; i++)
        Sff2_ReadPaletteNode(bytes.data() + (size_t)i * SFF2_PALETTE_NODE_SIZE, &t->palettes[i]);
    bytes.assign((size_t)l.spriteCount * SFF2_SPRITE_NODE_SIZE, 0);
    if (!bytes.empty() && !read(l.spriteOffset, bytes.size(), bytes.data(), user))
        return SFF2_TABLES_UNREADABLE;
    t->sprites.resize(l.spriteCount);
    for (uint32_t i = 0; i < l.spriteCount; i++)
        Sff2_ReadSpriteNode(bytes.data() + (size_t)i * SFF2_SPRITE_NODE_SIZE, &t->sprites[i]);
    return SFF2_TABLES_READ;
}

int Sff2_CheckNodes(const Sff2Tables &t, uint64_t size, Sff2Fault *fault) {
    auto inside = [](uint64_t offset, uint64_t length, uint64_t area) {
        return offset <= area && length <= area - offset;
    };
    auto fail = [fault](Sff2FaultKind kind, uint32_t index) {
        *fault = Sff2Fault{kind, index};
        return 0;
    };
    const Sff2Layout &l = t.layout;
    // The areas come first because the node checks below measure offsets against the area lengths
    // alone; those say something about the file only once the areas lie inside it.
    if (!inside(l.ldataOffset, l.ldataLength, size) || !inside(l.tdataOffset, l.tdataLength, size))
        return fail(SFF2_FAULT_AREAS, 0);
    for (uint32_t i = 0; i < (uint32_t)t.palettes.size(); i++) {
        const SffPaletteNode &n = t.palettes[i];
        if (n.length == 0) {
            // A link must point strictly backwards, so following links always goes down and ends
            // at a node with data. Palette 3 may link to 0, 1 or 2, and palette 0 can be no link.
            if (n.linked >= i)
                return fail(n.colourCount == 0 ? SFF2_FAULT_PALETTE_EMPTY : SFF2_FAULT_PALETTE_LINK, i);
            continue;
        }
        // A node may have more bytes than its colours need but not fewer: 16 colours take at least
        // 64. The count is bounded at both ends, so 0 colours with data fails as well.
        if (n.colourCount < 1 || n.colourCount > 256 || n.length < 4u * n.colourCount ||
            !inside(n.offset, n.length, l.ldataLength))
            return fail(SFF2_FAULT_PALETTE_COLOURS, i);
    }
    for (uint32_t k = 0; k < (uint32_t)t.sprites.size(); k++) {
        const SffSpriteNode &n = t.sprites[k];
        if (n.length == 0) {
            // As for palettes, the link must go backwards. A linked sprite skips the data, depth
            // and code checks, so its own depth and format may hold values that would fail below.
            if (n.linked >= k) return fail(SFF2_FAULT_SPRITE_LINK, k);
            continue;
        }
        const bool tdata = (n.flags & 1) != 0;
        // The offset counts from the start of the sprite's area, and flag 1 chooses which area's
        // length bounds it. The 4 bytes are the size word that stands before the coded data.
        if (n.length < 4 || !inside(n.offset, n.length, tdata ? l.tdataLength : l.ldataLength))
            return fail(SFF2_FAULT_SPRITE_DATA, k);
        if (!((n.depth >= 1 && n.depth <= 8) || n.depth == 24 || n.depth == 32))
            return fail(SFF2_FAULT_SPRITE_DEPTH, k);
        // indexed codes need an indexed depth, the colour PNG codes their own depth
        bool fits = true;
        // A format that none of these three tests names keeps `fits` true and passes with any
        // depth accepted above.
        if (n.format == CODEC_RLE5 || n.format == CODEC_LZ5 || n.format == CODEC_PNG8) fits = n.depth <= 8;
        if (n.format == CODEC_PNG24) fits = n.depth == 24;
        if (n.format == CODEC_PNG32) fits = n.depth == 32;
        if (!fits) return fail(SFF2_FAULT_SPRITE_CODE, k);
    }
    *fault = Sff2Fault{SFF2_FAULT_NONE, 0};
    return 1;
}

uint64_t Sff2_PlanBlock(const Sff2Layout &l, const SffPaletteNode *pals, const SffSpriteNode *sprs,
                        const char *need, uint64_t *palAt, uint64_t *sprAt) {
    // Offsets are copied for every node, links included, since the block then mirrors ldata byte
    // for byte.
    if (!need) {
        for (uint32_t i = 0; i < l.paletteCount; i++)
            palAt[i] = pals[i].offset;
        for (uint32_t k = 0; k < l.spriteCount; k++)
            sprAt[k] = sprs[k].offset;
        return l.ldataLength;
    }
    uint64_t size = 0;
    for (uint32_t i = 0; i < l.paletteCount; i++) {
        // A palette without data takes the place of whatever follows it. Lengths of 1024, 0 and 64
        // give places 0, 1024 and 1024, and the first sprite packed after them starts at 1088.
        palAt[i] = size;
        size += pals[i].length;
    }
    for (uint32_t k = 0; k < l.spriteCount; k++) {
        // 0 stands for a sprite that has no piece in the block, but it can also be the place of a
        // real piece when no palette has data. It is `need` and Literal that tell the two apart.
        sprAt[k] = 0;
        if (need[k] && Literal(sprs[k])) {
            sprAt[k] = size;
            size += sprs[k].length;
        }
    }
    return size;
}

// The nodes, `need` and both place arrays must be those of the Sff2_PlanBlock call, and `block`
// must hold the size it returned: nothing here checks a piece against the block's end.
int Sff2_FillBlock(const Sff2Layout &l, const SffPaletteNode *pals, const SffSpriteNode *sprs,
                   const char *need, const uint64_t *palAt, const uint64_t *sprAt, uint8_t *block,
                   Sff2ReadFn read, void *user) {
    // An empty area counts as filled without calling `read`.
    if (!need) return l.ldataLength == 0 || read(0, l.ldataLength, block, user);
    for (uint32_t i = 0; i < l.paletteCount; i++)
        if (pals[i].length && !read(pals[i].offset, pals[i].length, block + palAt[i], user)) return 0;
    for (uint32_t k = 0; k < l.spriteCount; k++)
        if (need[k] && Literal(sprs[k]) && !read(sprs[k].offset, sprs[k].length, block + sprAt[k], user))
            return 0;
    return 1;
}

// ---- writing

namespace {

const uint64_t kOffsetLimit = 0xFFFFFFFFu;
// The highest node a 16-bit link names.
const int64_t kMostLinked = 0xFFFF;

void Put16(uint8_t *p, uint16_t v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}
void Put32(uint8_t *p, uint32_t v) {
    for (int i = 0; i < 4; i++)
        p[i] = (uint8_t)(v >> (8 * i));
}

// Whether `length` more bytes keep every offset of the area within 32 bits.
bool AreaHolds(const std::vector<uint8_t> &area, uint64_t length) {
    // The subtraction cannot wrap as long as the area has not passed the limit, which holds
    // because both functions that append ask here first. It also lets them store area.size() as a
    // 32-bit offset without loss.
    return length <= kOffsetLimit - area.size();
}

// The least version the sprites need.
uint32_t LeastVersion(const Sff2Output &a) {
    // Link nodes are looked at like the others, so a depth above 8 left in a link raises the
    // version too.
    for (const SffSpriteNode &s : a.sprites)
        if (s.depth > 8 || (s.format >= 10 && s.format <= 12)) return SFF_VERSION_201;
    return SFF_VERSION_200;
}

} // namespace

int Sff2_AddPalette(Sff2Output *out, const SffPaletteNode &node, int link, const uint8_t *colours,
                    const Sff2WriteRules &rules) {
    // A negative link means that the palette shares with none, and it passes this test.
    if (link >= (int64_t)out->palettes.size()) return 0;
    // The holder is passed on through links: if palette 5 links to 3 and 3 links to 1, which has
    // the colours, all three have holder 1. A palette with its own colours is its own holder, at
    // the index it is about to get.
    const int64_t holder = link >= 0 ? out->paletteHolders[(size_t)link]
                           : colours ? (int64_t)out->palettes.size()
                                     : -1;
    if (link > kMostLinked) {
        if (holder >= 0 && holder <= kMostLinked) {
            // A link to 70000 whose holder is 12 is written as a link to 12, which shows the same
            // colours.
            link = (int)holder;
        } else if (holder >= 0) {
            // the colours of a palette no link can name: this node names them itself
            const SffPaletteNode &h = out->palettes[(size_t)holder];
            // With a holder at 66000, the new node repeats that node's offset and length, so the
            // colours are stored once in ldata though two nodes name them.
            SffPaletteNode n = node;
            n.colourCount = h.colourCount;
            n.offset = h.offset;
            n.length = h.length;
            n.linked = 0;
            out->palettes.push_back(n);
            out->paletteHolders.push_back(holder);
            return 1;
        } else {
            // Both are cleared so that the code below takes the path without data: with the link
            // alone cleared, any colours passed in would be stored.
            link = -1, colours = nullptr; // it shares no colours: it has none
        }
    }
    SffPaletteNode n = node;
    const uint64_t length = link < 0 && colours ? (uint64_t)n.colourCount * 4 : 0;
    // Tested before anything is appended, so a refusal leaves nodes, holders and data as they
    // were.
    if (!AreaHolds(out->ldata, length)) return 0;
    // Only the count and offset come from the target. The length stays 0, which is what makes a
    // reader take the node as a link.
    if (link >= 0 && rules.linkTakesTarget) {
        const SffPaletteNode &target = out->palettes[(size_t)link];
        n.colourCount = target.colourCount;
        n.offset = target.offset;
    } else {
        n.offset = (uint32_t)out->ldata.size();
    }
    n.linked = (uint16_t)(link < 0 ? 0 : link);
    n.length = (uint32_t)length;
    // For a link or a palette without colours the length is 0 and the range is empty, so nothing
    // is added.
    out->ldata.insert(out->ldata.end(), colours, colours + length);
    out->palettes.push_back(n);
    out->paletteHolders.push_back(holder);
    return 1;
}

int Sff2_AddSprite(Sff2Output *out, const SffSpriteNode &node, int link, uint32_t decodedSize,
                   const uint8_t *data, size_t length, const Sff2WriteRules &rules) {
    if (link >= (int64_t)out->sprites.size()) return 0;
    // Found as for palettes: a link inherits its target's holder, a sprite with data is its own,
    // and one without either has -1.
    const int64_t holder = link >= 0 ? out->spriteHolders[(size_t)link]
                           : data    ? (int64_t)out->sprites.size()
                                     : -1;
    if (link > kMostLinked) {
        if (holder >= 0 && holder <= kMostLinked) {
            link = (int)holder;
        } else if (holder >= 0) {
            // the data of a sprite no link can name: this node names it itself
            const SffSpriteNode &h = out->sprites[(size_t)holder];
            // The group, number, axis and palette stay the new sprite's own. The flags must come
            // along with the offset, since flag 1 says which area that offset counts from.
            SffSpriteNode n = node;
            n.width = h.width;
            n.height = h.height;
            n.format = h.format;
            n.depth = h.depth;
            n.offset = h.offset;
            n.length = h.length;
            n.flags = h.flags;
            n.linked = 0;
            out->sprites.push_back(n);
            out->spriteHolders.push_back(holder);
            return 1;
        } else {
            link = -1, data = nullptr; // it shares no data: it has none
        }
    }
    SffSpriteNode n = node;
    const bool holds = link < 0 && data;
    // The area follows the flags passed in. When a link takes its target's place, the target's
    // flags replace them below; the link stores nothing, so this choice then has no effect on the
    // data.
    std::vector<uint8_t> &area = (n.flags & 1) ? out->tdata : out->ldata;
    // The node's length covers the size word as well: 100 coded bytes make a record of 104.
    const uint64_t stored = holds ? 4 + (uint64_t)length : 0;
    if (!AreaHolds(area, stored)) return 0;
    if (link >= 0 && rules.linkTakesTarget) {
        const SffSpriteNode &target = out->sprites[(size_t)link];
        n.width = target.width;
        n.height = target.height;
        n.format = target.format;
        n.depth = target.depth;
        n.offset = target.offset;
        n.flags = target.flags;
    } else {
        n.offset = (uint32_t)area.size();
    }
    n.linked = (uint16_t)(link < 0 ? 0 : link);
    n.length = (uint32_t)stored;
    if (holds) {
        uint8_t size[4];
        Put32(size, decodedSize);
        area.insert(area.end(), size, size + 4);
        area.insert(area.end(), data, data + length);
    }
    // Node and holder are appended together, because a later link looks up both arrays with the
    // same index.
    out->sprites.push_back(n);
    out->spriteHolders.push_back(holder);
    return 1;
}

int Sff2_WriteHead(const Sff2Output &a, uint32_t version, const Sff2WriteRules &rules,
                   std::vector<uint8_t> *head) {
    const uint64_t P = a.palettes.size(), S = a.sprites.size();
    const uint64_t nodes = P * SFF2_PALETTE_NODE_SIZE + S * SFF2_SPRITE_NODE_SIZE;
    // The sum is made in 64 bits and tested before the casts below, so each offset and length
    // written fits its 32-bit word.
    if (SFF_HEADER_SIZE + nodes + a.ldata.size() + a.tdata.size() > kOffsetLimit) return 0;
    // With 2 palettes and 3 sprites the sprite nodes start at 512 + 32 = 544 and ldata at 512 + 32
    // + 84 = 628.
    const uint32_t spriteOffset = (uint32_t)(SFF_HEADER_SIZE + P * SFF2_PALETTE_NODE_SIZE);
    const uint32_t ldataOffset = (uint32_t)(SFF_HEADER_SIZE + nodes);
    std::vector<uint8_t> &h = *head;
    // Filling with zeros first gives the words not named below, and the header's rest after the
    // comment, their value.
    h.assign((size_t)(SFF_HEADER_SIZE + nodes), 0);
    for (int i = 0; i < 12; i++)
        h[(size_t)i] = (uint8_t)kSffSignature[i];
    Put32(&h[12], version);
    uint32_t w[SFF2_WORDS] = {};
    // This can be lower than `version`: an archive written as 2.01 with nothing but indexed,
    // non-PNG sprites gets 2.00 here.
    w[SFF2_COMPATVER] = rules.leastCompatVersion ? LeastVersion(a) : version;
    w[SFF2_SPRITE_OFFSET] = spriteOffset;
    w[SFF2_SPRITE_COUNT] = (uint32_t)S;
    w[SFF2_PALETTE_OFFSET] = SFF_HEADER_SIZE;
    w[SFF2_PALETTE_COUNT] = (uint32_t)P;
    w[SFF2_LDATA_OFFSET] = ldataOffset;
    w[SFF2_LDATA_LENGTH] = (uint32_t)a.ldata.size();
    w[SFF2_TDATA_OFFSET] = (uint32_t)(ldataOffset + a.ldata.size());
    w[SFF2_TDATA_LENGTH] = (uint32_t)a.tdata.size();
    for (int i = 0; i < SFF2_WORDS; i++)
        Put32(&h[16 + 4 * (size_t)i], w[i]);
    const size_t commentAt = 16 + 4 * SFF2_WORDS;
    // The words end at 16 + 4 * 15 = 76, which leaves 436 bytes. A longer text is cut there, and
    // one of 436 or more has no closing zero in the header.
    for (size_t i = 0; rules.comment && rules.comment[i] && commentAt + i < SFF_HEADER_SIZE; i++)
        h[commentAt + i] = (uint8_t)rules.comment[i];
    uint8_t *p = &h[SFF_HEADER_SIZE];
    // The field offsets must match those of Sff2_ReadPaletteNode, and in the next loop those of
    // Sff2_ReadSpriteNode; a change on one side needs the same on the other.
    for (const SffPaletteNode &n : a.palettes) {
        Put16(p, n.group);
        Put16(p + 2, n.number);
        Put16(p + 4, n.colourCount);
        Put16(p + 6, n.linked);
        Put32(p + 8, n.offset);
        Put32(p + 12, n.length);
        p += SFF2_PALETTE_NODE_SIZE;
    }
    for (const SffSpriteNode &n : a.sprites) {
        Put16(p, n.group);
        Put16(p + 2, n.number);
        Put16(p + 4, n.width);
        Put16(p + 6, n.height);
        // The cast keeps the bits of a negative axis: -5 is written as 0xFFFB, and the reader's
        // cast to int16_t gives -5 again.
        Put16(p + 8, (uint16_t)n.axisX);
        Put16(p + 10, (uint16_t)n.axisY);
        Put16(p + 12, n.linked);
        p[14] = n.format;
        p[15] = n.depth;
        Put32(p + 16, n.offset);
        Put32(p + 20, n.length);
        Put16(p + 24, n.palette);
        Put16(p + 26, n.flags);
        p += SFF2_SPRITE_NODE_SIZE;
    }
    return 1;
}
