// The gate of every sprite archive (the signature, the known versions and which reader takes
// each) and the layout of version-2 sprite archives (2.00 and 2.01): the header's words, the
// 16-byte palette nodes and 28-byte sprite nodes, the data block a load keeps (the whole literal
// data area, or the pieces a selection needs, packed), and the writing of a whole archive.
//
// Plain C++ over byte spans: no stream, SDL, Qt or Allegro. The engine (sprarchive.cpp), tovrin
// (animedit/data/sffread.cpp), dravik (its reasons for a refusal) and the editor
// (editor/model/qsprites_file.cpp) identify archives through Sff_Identify; the engine, tovrin and
// the editor read the node tables through Sff2_ReadTables into their own records. The engine and
// tovrin refuse an archive whose nodes fail Sff2_CheckNodes; the editor reports each sprite that
// does not fit its file and goes on. kelbin2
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

// ---- identifying an archive

// The first 12 bytes of every sprite archive: "VandelorSpr" and a zero byte.
extern const char kSffSignature[12];

// The programs that read sprite archives (kelbin2 writes them only, as 2.01).
enum SffReader { SFF_READER_ENGINE, SFF_READER_TOVRIN, SFF_READER_DRAVIK, SFF_READER_PM3, SFF_READERS };
enum { SFF_ALL_READERS = (1u << SFF_READERS) - 1 };

// The programs that write sprite archives.
enum SffWriter { SFF_WRITER_KELBIN2, SFF_WRITER_PM3, SFF_WRITERS };

// A known version: its word, the body its archives have (1: subfiles of PCX pictures, 2: node
// tables and data areas), the readers that take it (bit 1 << SffReader), the programs that write
// it (bit 1 << SffWriter), the release of the engine it came with, by which the editor offers
// it, and what its archives hold: pictures of true colour (24 and 32 bits) beside the indexed
// ones; the palettes' alpha bytes as written (else colour 0 is the transparent one and the
// others are opaque, whatever the bytes say); the format code a writer gives an indexed
// picture it stores without LZ5 (0: the body has no format codes). A new version is a row here
// and, when its body is new, a body in each reader. Every program asks these of the table, by
// the functions below, never by the version's word.
struct SffVersionRow {
    uint32_t word;
    int body;
    unsigned readers;
    unsigned writers;
    const char *release;
    bool trueColour;
    bool paletteAlpha;
    int indexedCode;
};
extern const SffVersionRow kSffVersions[];
extern const int kSffVersionCount;
// The row of a version word, or null for a word the table does not know.
const SffVersionRow *Sff_VersionRow(uint32_t word);
// What a version's archives are and hold (its row's; 0 and false for a word the table does not
// know).
int Sff_Body(uint32_t word);
bool Sff_HoldsTrueColour(uint32_t word);
bool Sff_KeepsPaletteAlpha(uint32_t word);
int Sff_IndexedCode(uint32_t word);

// What the start of a file is, for one reader.
enum SffVerdict {
    SFF_KNOWN,            // an archive of a version the reader takes
    SFF_NOT_ARCHIVE,      // the bytes differ from the signature
    SFF_CUT_IN_SIGNATURE, // fewer than 12 bytes, all of them the signature's
    SFF_CUT_IN_HEADER,    // the signature, then less than the 512-byte header (version: 0 when
                          // the file ends before the version word)
    SFF_UNKNOWN_VERSION,  // a version word the reader does not take
    SFF_NEWER_READER      // a version-2 archive whose compatible version is above 2.01
};
struct SffIdentity {
    SffVerdict verdict;
    uint32_t version; // the version word (0 when the file ends before it)
    uint32_t compat;  // version 2: the compatible version (word 2 of the header)
    int body;         // 1 or 2 for a known version, else 0
};
// Identifies the archive whose first `size` bytes are `bytes` (the whole 512-byte header when
// the file holds it) for `reader`: the signature, then the version word against the table, then
// the header's length, then the compatible version of a version-2 archive.
SffIdentity Sff_Identify(const uint8_t *bytes, size_t size, SffReader reader);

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

// The node tables of a version-2 archive, as every reader reads them.
struct Sff2Tables {
    Sff2Layout layout;
    std::vector<SffPaletteNode> palettes;
    std::vector<SffSpriteNode> sprites;
};
enum Sff2TablesResult {
    SFF2_TABLES_READ,
    SFF2_TABLES_OUTSIDE,   // a table does not lie whole inside the archive (Sff2_TablesFit)
    SFF2_TABLES_UNREADABLE // a read failed
};
// Reads from `offset` (from the archive's start) `length` bytes into `destination`; 0 on failure.
typedef int (*Sff2ReadFn)(uint64_t offset, uint64_t length, uint8_t *destination, void *user);
// Reads the palette and the sprite node tables a version-2 layout names from an archive of
// `size` bytes through `read`; tables->layout becomes the layout. Tables that do not fit are
// refused before anything is made for them.
Sff2TablesResult Sff2_ReadTables(const Sff2Layout &layout, uint64_t size, Sff2ReadFn read, void *user,
                                 Sff2Tables *tables);

// The first fault of read node tables, in this order: the data areas, the palettes in node
// order, the sprites in node order.
enum Sff2FaultKind {
    SFF2_FAULT_NONE,
    SFF2_FAULT_AREAS,           // ldata or tdata passes the archive's end
    SFF2_FAULT_PALETTE_EMPTY,   // no colours, no data and no link to an earlier palette
    SFF2_FAULT_PALETTE_LINK,    // no data and a link to no earlier palette
    SFF2_FAULT_PALETTE_COLOURS, // 1 to 256 colours whose bytes lie inside ldata it has not
    SFF2_FAULT_SPRITE_LINK,     // no data and a link to no earlier sprite
    SFF2_FAULT_SPRITE_DATA,     // a record shorter than its size word, or outside its area
    SFF2_FAULT_SPRITE_DEPTH,    // a colour depth other than 1 to 8, 24 or 32
    SFF2_FAULT_SPRITE_CODE      // a known code with a depth it cannot have
};
struct Sff2Fault {
    Sff2FaultKind kind;
    uint32_t index; // the palette's or the sprite's node
};
// Checks the nodes of an archive of `size` bytes against their data areas and each other; the
// nodes a check passes can be loaded without reading outside the file (each record's own
// contents are the codecs' to check). 1 when every node passes, else 0 with the first fault.
int Sff2_CheckNodes(const Sff2Tables &tables, uint64_t size, Sff2Fault *fault);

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
