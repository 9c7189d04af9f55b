// The layout of version-2 sprite archives (2.00 and 2.01): the header's words, the 16-byte
// palette nodes and 28-byte sprite nodes, the data block a load keeps (the whole literal data
// area, or the pieces a selection needs, packed), and the writing of a whole archive.
//
// Plain C++ over byte spans: no stream, SDL, Qt or Allegro. The engine (sprarchive.cpp), tovrin
// (animedit/data/sffread.cpp) and the editor (editor/model/qsprites_file.cpp) read archives
// through it into their own records; what each does with a node that does not fit its file
// (refuse the archive, or report the sprite and go on) is its own. kelbin2
// (tools/kelbin2/sprites.cpp, palettes.cpp, sffwrite.cpp) and the editor write archives through
// it: each chooses its nodes' values, codes its pictures and finds what may be linked; where the
// two write the same choice differently (the compatible version, what a link node holds, the
// header's comment), the difference is a field of Sff2WriteRules that each fills once.
#ifndef TK_ENGINE_GRAPHICS_SFF2_H
#define TK_ENGINE_GRAPHICS_SFF2_H

#include <cstddef>
#include <cstdint>
#include <vector>

// The version words of the archives (offset 12 of the header): 1.01, 2.00 and 2.01.
enum : uint32_t {
    SFF_VERSION_101 = 0x01000100u,
    SFF_VERSION_200 = 0x02000000u,
    SFF_VERSION_201 = 0x02000100u
};

enum { SFF_HEADER_SIZE = 512, SFF2_PALETTE_NODE_SIZE = 16, SFF2_SPRITE_NODE_SIZE = 28 };

// Names of the version-2 words: the fifteen little-endian words from offset 16 of the header,
// word n at offset 16 + 4 n.
enum {
    SFF2_COMPATVER = 2,
    SFF2_SPRITE_OFFSET = 5,
    SFF2_SPRITE_COUNT = 6,
    SFF2_PALETTE_OFFSET = 7,
    SFF2_PALETTE_COUNT = 8,
    SFF2_LDATA_OFFSET = 9,
    SFF2_LDATA_LENGTH = 10,
    SFF2_TDATA_OFFSET = 11,
    SFF2_TDATA_LENGTH = 12,
    SFF2_WORDS = 15
};

// The tables and data areas a version-2 header names.
struct Sff2Layout {
    uint32_t compatVersion;
    uint32_t spriteOffset, spriteCount;
    uint32_t paletteOffset, paletteCount;
    uint32_t ldataOffset, ldataLength; // literal data: palettes and sprites loaded with the archive
    uint32_t tdataOffset, tdataLength; // translated data: sprites read when they are used
};

struct SffSpriteNode {
    uint16_t group, number, width, height;
    int16_t axisX, axisY;
    uint16_t linked;
    uint8_t format, depth;
    uint32_t offset, length; // in the node's data area
    uint16_t palette, flags; // flag 1: the data lies in tdata
};

struct SffPaletteNode {
    uint16_t group, number, colourCount, linked;
    uint32_t offset, length; // in ldata
};

// The version word of a header (at least its first 16 bytes).
uint32_t Sff_Version(const uint8_t *header);
// The fifteen words of a version-2 header.
void Sff2_ReadWords(const uint8_t *header, uint32_t words[SFF2_WORDS]);
// The layout of the fifteen words (SFF2_WORDS) of a version-2 header.
void Sff2_LayoutFromWords(const uint32_t words[SFF2_WORDS], Sff2Layout *layout);
// The layout of a whole 512-byte header.
void Sff2_ReadLayout(const uint8_t *header, Sff2Layout *layout);
// Whether the palette node table and the sprite node table the layout names lie whole inside a
// file (or an archive's part of a file) of `size` bytes: a header announcing more nodes than
// that is refused before anything is made for them.
int Sff2_TablesFit(const Sff2Layout &layout, uint64_t size);
void Sff2_ReadSpriteNode(const uint8_t *node, SffSpriteNode *out);
void Sff2_ReadPaletteNode(const uint8_t *node, SffPaletteNode *out);

// The data block of a load, and where each palette's and each literal sprite's bytes lie in it.
// Without a selection (needSprite null) the block is the whole literal data area and every
// piece keeps its offset; with one it holds, packed in node order, the palettes with data and
// the literal data of the sprites needSprite marks. palAt and sprAt have room for every node.
// The block's size.
uint64_t Sff2_PlanBlock(const Sff2Layout &layout, const SffPaletteNode *palettes,
                        const SffSpriteNode *sprites, const char *needSprite, uint64_t *palAt,
                        uint64_t *sprAt);
// Fills a planned block with read(offset in ldata, length, destination, user), the whole
// area in one read without a selection; 0 as soon as a read fails.
typedef int (*Sff2ReadFn)(uint64_t offset, uint64_t length, uint8_t *destination, void *user);
int Sff2_FillBlock(const Sff2Layout &layout, const SffPaletteNode *palettes, const SffSpriteNode *sprites,
                   const char *needSprite, const uint64_t *palAt, const uint64_t *sprAt, uint8_t *block,
                   Sff2ReadFn read, void *user);

// ---- writing

// What a writer chooses where the format leaves a choice.
struct Sff2WriteRules {
    // The compatible version (word 2 of the header) is the least the sprites need: 2.01 when one
    // is of more than 8 bits or coded as PNG, else 2.00 (else the archive's own version).
    int leastCompatVersion;
    // A node that shares the data of an earlier one takes that node's shape and place: a
    // palette its colour count and offset, a sprite its size, format, depth, offset and flags
    // (else it keeps its own values, its offset where its data area ends so far).
    int linkTakesTarget;
    // Text written into the header after its words, from offset 76, cut to fit (null: zeros).
    const char *comment;
};

// An archive as a writer gathers it: the nodes in their order, with the data they hold laid out
// in the two data areas.
struct Sff2Output {
    std::vector<SffPaletteNode> palettes;
    std::vector<SffSpriteNode> sprites;
    std::vector<uint8_t> ldata; // literal data: palettes, and sprites without flag 1
    std::vector<uint8_t> tdata; // translated data: sprites with flag 1
    // For each node, the earlier or same node whose data it shows (-1: none): the one a link is
    // written to when the node it shares with lies past what a 16-bit link can name.
    std::vector<int64_t> paletteHolders, spriteHolders;
};

// Appends a palette with the node's group, number and colour count, its colours (colourCount
// x 4 bytes) at the end of ldata. A palette that shares the colours of the earlier palette
// `link`, or that has none (colours null), takes no data. The node's link, offset and length
// are set here. A link is a 16-bit field: a palette past 65535 is never named by one; the
// palette that holds the colours is named instead, and when that one lies past 65535 as well,
// the node names the colours themselves (their offset, length and count, linked to none).
// 0, with nothing appended, when `link` names no earlier palette or ldata would pass the 32-bit
// offsets.
int Sff2_AddPalette(Sff2Output *out, const SffPaletteNode &node, int link, const uint8_t *colours,
                    const Sff2WriteRules &rules);
// Appends a sprite with the node's values; its record (the decoded size as four bytes, then
// `length` bytes coded as the node's format says) goes at the end of tdata when the node's
// flag 1 is set, else of ldata. A sprite that shares the data of the earlier sprite `link`, or
// that has none (data null), takes no data. The node's link, offset and length are set here.
// As for palettes, a link past 65535 is written to the sprite that holds the data, or, when
// that one lies past 65535 too, the node names the data itself with its size, format, depth,
// offset, length and flags (the picture read twice, never another one). 0, with nothing
// appended, when `link` names no earlier sprite or the data area would pass the 32-bit offsets.
int Sff2_AddSprite(Sff2Output *out, const SffSpriteNode &node, int link, uint32_t decodedSize,
                   const uint8_t *data, size_t length, const Sff2WriteRules &rules);
// The bytes of the archive before its data areas, into *head: the 512-byte header of an archive
// of `version` (2.00 or 2.01), then the palette nodes and the sprite nodes. ldata follows them
// in the file, and tdata follows ldata. 0, with *head untouched, when the whole archive would
// pass 4 GB.
int Sff2_WriteHead(const Sff2Output &archive, uint32_t version, const Sff2WriteRules &rules,
                   std::vector<uint8_t> *head);

#endif
