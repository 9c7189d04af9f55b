// Sprite archive and PCX reader.
#include "animedit/data/sffread.h"

#include <allegro.h>

#include <cstring>
#include <vector>

#include "animedit/base/datastream.h"
#include "animedit/base/lib.h"
#include "animedit/data/spritecodecs.h"
#include "engine/graphics/codecs.h"
#include "engine/graphics/pcx.h"
#include "engine/graphics/sff2.h"
#include "engine/support/platform.h"

// Turns PCX pictures and sprite archives into a SpriteSet. SpriteSet_LoadFile chooses the reader
// by file type; archives go through read_archive, which identifies the header and hands on to the
// version 1 or version 2 reader. Version 1 walks a chain of subfiles and decodes a PCX picture for
// those that are not links, while version 2 checks its node tables first and then keeps palettes
// and compressed sprites in one shared block. Both work from the stream's position, put it back
// there after their main loop and free the half-built set on failure. The two settings here are
// read while loading, so they must be set beforehand.
static int32_t s_targetDepth = 0;
static int32_t s_buffered = 0;

// A depth of 16 makes SpriteSet_ReadV1 skip palettes altogether. Version 2 archives and single PCX
// pictures do not look at this setting.
void SpriteLoad_SetTargetDepth(int32_t depth) {
    s_targetDepth = depth;
}

// Takes effect when SpriteSet_LoadFile or SpriteSet_LoadSelected opens its file;
// SpriteSet_ReadArchive uses the stream it is given.
void SpriteLoad_SetBuffered(int32_t on) {
    s_buffered = on;
}

// ---- PCX ---------------------------------------------------------------------------------------

// tovrin's PCX rules: 8-bit indexed and 24-bit pictures with a size of their own, at most 63
// bytes from every byte after the header, runs end with their row, a cut picture is refused, the
// palette's mark is searched for after the pixels and a cut palette gives its whole colours.
const PcxRules kTovrinPcx = {
    .requireVersion5 = 0,
    .layouts = PCX_LAYOUT_8x1 | PCX_LAYOUT_8x3,
    .emptyIsOnePixel = 0,
    .decodedPer = 63,
    .per = 1,
    .slack = 0,
    .maxBytes = INT32_MAX,
    .runsCrossRows = 0,
    .cutIsError = 1,
    .searchPalette = 1,
    .paletteWholeEntries = 1,
};

// A PCX picture at data (size bytes to the end of its file).
static uint8_t *DecodePcx(const uint8_t *data, size_t size, int32_t *width, int32_t *height, int32_t *depth,
                          int32_t *bytes, PaletteEntry *palette) {
    PcxInfo info;
    // The picture is inspected before anything is allocated. The rules admit only 8-bit and 24-bit
    // layouts, so bpp below is 1 or 3.
    if (Pcx_Inspect(data, size, kTovrinPcx, &info) != PCX_OK) return nullptr;
    const int bpp = info.depth / 8;
    const size_t total = (size_t)info.width * info.height * bpp;
    uint8_t *px = (uint8_t *)Lib_Calloc(total, 1);
    if (!px) return nullptr;
    // Rows are packed without padding: a 24-bit picture 100 pixels wide and 50 high has rows of
    // 300 bytes and 15000 bytes in total. Allegro gives its channel positions as bit shifts, so
    // dividing by 8 turns them into byte positions; a shift of 16 becomes byte 2.
    const PcxTarget target = {px,
                              (size_t)info.width * bpp,
                              bpp,
                              {_rgb_r_shift_24 / 8, _rgb_g_shift_24 / 8, _rgb_b_shift_24 / 8, 3}};
    // Filled by the pixel decoder and needed by Pcx_Palette further down, which looks for the
    // palette after the point where the pixels ended. The pixels must therefore be decoded first.
    size_t end = 0;
    int complete = 0;
    if (Pcx_Decode(data, size, kTovrinPcx, info, target, &end, &complete) != PCX_OK) {
        Lib_Free(px);
        return nullptr;
    }
    // For a 24-bit picture the palette is left as the caller made it, which is why callers clear
    // theirs beforehand.
    if (palette && info.depth == 8) {
        // the header's 16 colours, then as many of the 256-colour palette as the file holds
        uint8_t work[256 * 4] = {};
        for (int i = 0; i < 16; i++) {
            work[i * 4] = info.header.palette16[i * 3];
            work[i * 4 + 1] = info.header.palette16[i * 3 + 1];
            work[i * 4 + 2] = info.header.palette16[i * 3 + 2];
            work[i * 4 + 3] = 255;
        }
        uint8_t rgb[768];
        const int n = Pcx_Palette(data, size, kTovrinPcx, end, complete, rgb);
        // Only the n colours that were found replace earlier ones. With n = 10, entries 0 to 9
        // come from the file's large palette, 10 to 15 keep the header's colours, and 16 to 255
        // stay zero, alpha included.
        for (int i = 0; i < n; i++) {
            work[i * 4] = rgb[i * 3];
            work[i * 4 + 1] = rgb[i * 3 + 1];
            work[i * 4 + 2] = rgb[i * 3 + 2];
            work[i * 4 + 3] = 255;
        }
        // Copied, because work is gone once this function returns.
        if (!PaletteEntry_Init(palette, 256, work, 1)) {
            Lib_Free(px);
            return nullptr;
        }
    }
    *width = info.width;
    *height = info.height;
    *depth = info.depth;
    *bytes = (int32_t)total;
    // The caller now owns the pixels and must release them with Lib_Free or pass them on. The
    // output values are written only on this path, so they mean nothing after a null result.
    return px;
}

// The bytes from the stream's position to its end: the stream's own memory, or read into keep.
static const uint8_t *RestOf(DataStream *s, std::vector<uint8_t> &keep, size_t *size) {
    // The result may point into the stream or into keep, so both must stay alive and unchanged for
    // as long as it is used.
    long start = DataStream_Tell(s);
    long fileSize = DataStream_Size(s);
    if (start < 0 || fileSize < start) return nullptr;
    *size = (size_t)(fileSize - start);
    if (const uint8_t *all = DataStream_Data(s)) return all + start;
    keep.resize(*size);
    bool ok = DataStream_Read(keep.data(), 1, *size, s) == *size;
    // Reading moved the stream; going back leaves it where the in-memory path does, so callers see
    // the same position either way.
    DataStream_Seek(s, start, 0);
    return ok ? keep.data() : nullptr;
}

// Decodes from the stream's current position, which RestOf leaves in place. The temporary bytes
// may go on return because the decoded pixels lie in a buffer of their own. The palette may be
// null if the caller does not want it.
uint8_t *PcxImage_Decode(DataStream *s, int32_t *width, int32_t *height, int32_t *depth, int32_t *size,
                         PaletteEntry *palette) {
    std::vector<uint8_t> keep;
    size_t have = 0;
    const uint8_t *data = RestOf(s, keep, &have);
    return data ? DecodePcx(data, have, width, height, depth, size, palette) : nullptr;
}

SpriteSet *SpriteSet_ReadPcx(DataStream *s, int32_t axisX, int32_t axisY) {
    int32_t w, h, d, size;
    PaletteEntry pal;
    // Clearing gives the palette a defined state for 24-bit pictures, where the decoder does not
    // fill it.
    memset(&pal, 0, sizeof pal);
    uint8_t *px = PcxImage_Decode(s, &w, &h, &d, &size, &pal);
    if (!px) return nullptr;
    SpriteSet *set = SpriteSet_Create(1, 1);
    if (!set) {
        Lib_Free(px);
        PaletteEntry_FreeColours(&pal);
        return nullptr;
    }
    // The set holds the pixels from here on, so later failures free the set and not px. The sprite
    // is therefore not marked as their owner.
    set->sharedData = px;
    SpriteEntry spr;
    bool ok = SpriteEntry_Init(&spr, SPR_RAW, px, size, 0, w, h, d, axisX, axisY) != 0;
    if (ok && d == 8) {
        // The palette must be in the set before the sprite is attached, since the attachment names
        // it by its key, group 0 and number 0. Once added it belongs to the set, and it is freed
        // here only when adding fails.
        ok = SpriteSet_AddPalette(set, &pal, 0, 0) != 0;
        if (!ok) PaletteEntry_FreeColours(&pal);
        if (ok) SpriteEntry_AttachPalette(&spr, set, 0, 0);
    }
    if (ok && !SpriteSet_AddSprite(set, &spr, 0, 0)) {
        SpriteEntry_Free(&spr);
        ok = false;
    }
    if (!ok) {
        SpriteSet_Free(set);
        return nullptr;
    }
    return set;
}

// ---- archives ----------------------------------------------------------------------------------

// tovrin's version-1 rules: the first subfile where the header says, room for the subfiles in the
// whole file, a length of 0 or below marks a link and any value but 0 a shared palette, a picture
// is read from the bytes up to the end of the file, and the next subfile lies where its subheader
// says.
const Sff1Rules kTovrinSff1 = {
    .subfilesAfterHeader = 0,
    .roomCountsHeader = 1,
    .signedLength = 1,
    .samePaletteIsOne = 0,
    .pictureEnd = SFF1_PICTURE_TO_END,
    .nextAfterPicture = 0,
};

// Subfile offsets count from the archive's start, not from the start of the file, so start is
// added for every seek. The selection is not supported here: the whole archive is read.
SpriteSet *SpriteSet_ReadV1(DataStream *s, const uint8_t *header) {
    long start = DataStream_Tell(s);
    long fileSize = DataStream_Size(s);
    if (start < 0 || fileSize < start) return nullptr;
    // the pictures are read from the archive's bytes, taken once
    std::vector<uint8_t> keep;
    size_t archiveSize = 0;
    const uint8_t *archive = RestOf(s, keep, &archiveSize);
    if (!archive) return nullptr;
    Sff1Header head;
    Sff1_ReadHeader(header, &head);
    const uint32_t count = head.imageCount;
    uint64_t offset = Sff1_FirstSubfile(head, kTovrinSff1);
    const uint64_t avail = (uint64_t)(fileSize - start);
    // The count comes from the file, so it is held against what the available bytes could contain
    // before a set of that size is created.
    if (count > Sff1_MostSubfiles(avail, kTovrinSff1)) return nullptr;
    SpriteSet *set = SpriteSet_Create((int32_t)count, 1);
    if (!set) return nullptr;
    // Palettes are numbered in the order they are found, all in group 0. If three 8-bit subfiles
    // have an own, a shared and an own palette, their sprites get palettes 0, 0 and 1. A
    // lastPalette of -1 means that none has been stored yet.
    int32_t nextPalette = 0, lastPalette = -1;
    bool ok = true;
    Sff1Chain chain;
    Sff1_ChainStart(&chain, avail, kTovrinSff1);
    for (uint32_t i = 0; i < count && ok; i++) {
        uint8_t sub[SFF1_SUBHEADER_SIZE];
        // The range is tested before the seek, so a subheader that is only partly inside the
        // archive ends the load.
        if (offset + SFF1_SUBHEADER_SIZE > avail || DataStream_Seek(s, start + (long)offset, 0) ||
            DataStream_Read(sub, 1, SFF1_SUBHEADER_SIZE, s) != SFF1_SUBHEADER_SIZE) {
            ok = false;
            break;
        }
        Sff1Subfile subfile;
        Sff1_ReadSubfile(sub, offset, avail, kTovrinSff1, &subfile);
        // each subfile once, and no more of them than the file holds
        const int step = Sff1_ChainVisit(&chain, subfile);
        // The precise reason is recorded here; read_archive puts in its general message only when
        // no reason has been set.
        if (step != SFF1_CHAIN_OK) {
            if (step == SFF1_CHAIN_AGAIN)
                Platform_SetFileError(
                    "a damaged sprite archive: subfile %u is subfile %u again (the chain of "
                    "subfiles goes round)",
                    i, chain.earlier);
            else
                Platform_SetFileError(
                    "a damaged sprite archive: subfiles 0 to %u take more bytes than the file "
                    "holds",
                    i);
            ok = false;
            break;
        }
        const SffV1Subheader &sh = subfile.head;
        int32_t axisX = sh.axisX, axisY = sh.axisY;
        int32_t group = sh.group, number = sh.number;
        int32_t link = sh.linked;
        const int samePalette = subfile.samePalette;
        SpriteEntry spr;
        if (subfile.link) {
            // a link must name a sprite read before this one
            SpriteEntry *linked = SpriteSet_SpriteAt(set, link);
            // Sprites are added as the chain is walked, so a link to this subfile or a later one
            // finds nothing and is refused.
            if (!linked) {
                ok = false;
                break;
            }
            SpriteEntry_Copy(&spr, linked, 0);
            // The picture comes from the linked sprite, but the axis comes from this subheader, so
            // one picture can be placed differently in each use.
            SpriteEntry_SetAxis(&spr, axisX, axisY);
        } else {
            // A shared palette is honoured only if an earlier one exists. When the first subfile
            // claims to share, lastPalette is still -1 and its own palette is read instead. At
            // target depth 16 no palette is read.
            bool wantPalette = s_targetDepth != 16 && !(lastPalette >= 0 && samePalette);
            PaletteEntry pal;
            // Cleared so that PaletteEntry_FreeColours can be called on it below even when the
            // decoder was given no palette or found a 24-bit picture.
            memset(&pal, 0, sizeof pal);
            int32_t w, h, d, size;
            uint8_t *px = DecodePcx(archive + subfile.pictureAt, (size_t)subfile.pictureSize, &w, &h, &d,
                                    &size, wantPalette ? &pal : nullptr);
            if (!px) {
                ok = false;
                break;
            }
            // Until this succeeds the pixels belong to nobody else, so the failure path releases
            // px and the palette one by one.
            if (!SpriteEntry_Init(&spr, SPR_RAW, px, size, 0, w, h, d, axisX, axisY)) {
                Lib_Free(px);
                PaletteEntry_FreeColours(&pal);
                ok = false;
                break;
            }
            // From here SpriteEntry_Free is responsible for the pixels as well, and the later
            // failure paths do not free px themselves.
            spr.ownsData = 1;
            if (wantPalette && d == 8) {
                if (!SpriteSet_AddPalette(set, &pal, 0, nextPalette)) {
                    PaletteEntry_FreeColours(&pal);
                    SpriteEntry_Free(&spr);
                    ok = false;
                    break;
                }
                SpriteEntry_AttachPalette(&spr, set, 0, nextPalette);
                // Advanced only after the palette was stored, so lastPalette names an entry that
                // is really in the set.
                lastPalette = nextPalette++;
            } else {
                // Reached when no palette was wanted or the picture is 24-bit; pal is still
                // cleared in both cases.
                PaletteEntry_FreeColours(&pal);
                if (samePalette && lastPalette >= 0 && d <= 8)
                    SpriteEntry_AttachPalette(&spr, set, 0, lastPalette);
            }
        }
        // On success the set takes the sprite over; on failure it is still ours and must be freed
        // here, before the set goes.
        if (!SpriteSet_AddSprite(set, &spr, group, number)) {
            SpriteEntry_Free(&spr);
            ok = false;
        }
        // Links move on through this as well, because the position comes from the subheader and
        // not from the picture's length.
        offset = subfile.nextAt;
    }
    DataStream_Seek(s, start, 0);
    if (!ok) {
        SpriteSet_Free(set);
        return nullptr;
    }
    return set;
}

// A null list or one that begins with group -1 accepts every sprite. Otherwise the list is
// searched up to its end mark, so a list without a group of -1 would be read past its end.
static bool selected(const SpriteKey *sel, int32_t group, int32_t number) {
    if (!sel || sel[0].group == -1) return true;
    for (; sel->group != -1; sel++)
        if (sel->group == group && sel->number == number) return true;
    return false;
}

// What read_at needs to turn the offsets it is asked for into positions in the stream.
struct LdataReader {
    DataStream *s;
    long base; // where offsets count from: the archive's start, or its ldata
};
// Gives the version 2 table and block functions their bytes. A short read counts as failure, so
// they do not go on with a partly filled buffer.
static int read_at(uint64_t offset, uint64_t length, uint8_t *to, void *user) {
    const LdataReader *r = (const LdataReader *)user;
    return !DataStream_Seek(r->s, r->base + (long)offset, 0) &&
           DataStream_Read(to, 1, (size_t)length, r->s) == (size_t)length;
}

SpriteSet *SpriteSet_ReadV2(DataStream *s, const uint8_t *header, const SpriteKey *selection) {
    long start = DataStream_Tell(s);
    long fileSize = DataStream_Size(s);
    if (start < 0 || fileSize < start) return nullptr;
    uint64_t avail = (uint64_t)(fileSize - start);
    Sff2Layout named;
    Sff2_ReadLayout(header, &named);
    Sff2Tables tables;
    // Table offsets count from the archive's start; the second reader below counts from ldata
    // instead. Swapping the two would read the wrong bytes without a seek error.
    LdataReader whole{s, start};
    Sff2Fault fault;
    // Counts, tables, areas and every node's data must lie inside the file before anything is
    // made for them.
    if (Sff2_ReadTables(named, avail, read_at, &whole, &tables) != SFF2_TABLES_READ ||
        !Sff2_CheckNodes(tables, avail, &fault))
        return nullptr;
    const Sff2Layout &layout = tables.layout;
    const uint32_t sprCount = layout.spriteCount, palCount = layout.paletteCount;
    const uint32_t ldOff = layout.ldataOffset, tdOff = layout.tdataOffset;
    const std::vector<SffPaletteNode> &pals = tables.palettes;
    const std::vector<SffSpriteNode> &sprs = tables.sprites;
    bool all = !selection || selection[0].group == -1;
    // Where each palette's and each ldata sprite's bytes lie inside the data block: the selected
    // sprites' data and every palette.
    std::vector<char> need;
    if (!all) {
        need.resize(sprCount);
        for (uint32_t i = 0; i < sprCount; i++)
            need[i] = selected(selection, sprs[i].group, sprs[i].number) ? 1 : 0;
    }
    std::vector<uint64_t> palAt(palCount, 0), sprAt(sprCount, 0);
    const char *needSprite = all ? nullptr : need.data();
    // Planning gives each needed item its offset in the block and returns the block's size;
    // Sff2_FillBlock then gets the same offsets to put the bytes there. Both calls must see the
    // same selection, or the offsets would not match the contents.
    uint64_t blockSize =
        Sff2_PlanBlock(layout, pals.data(), sprs.data(), needSprite, palAt.data(), sprAt.data());
    SpriteSet *set = SpriteSet_Create((int32_t)sprCount, (int32_t)palCount);
    if (!set) return nullptr;
    bool ok = true;
    if (blockSize > 0) {
        set->sharedData = (uint8_t *)Lib_Calloc((size_t)blockSize, 1);
        LdataReader reader{s, start + (long)ldOff};
        // A failed allocation makes ok false before the fill is tried, and both loops below are
        // then skipped.
        ok = set->sharedData != nullptr &&
             Sff2_FillBlock(layout, pals.data(), sprs.data(), needSprite, palAt.data(), sprAt.data(),
                            set->sharedData, read_at, &reader);
    }
    // palettes
    for (uint32_t i = 0; i < palCount && ok; i++) {
        const SffPaletteNode &p = pals[i];
        PaletteEntry pe;
        // A length of zero marks a link to another palette. Otherwise the colours must fit the
        // node: 256 colours need 1024 bytes, so a node of 1000 bytes may claim 250 at most.
        if (p.length != 0) {
            // at most 256 colours, all inside the node's bytes and inside ldata
            ok = p.colourCount <= 256 && (uint64_t)p.colourCount * 4 <= p.length &&
                 palAt[i] + p.length <= blockSize;
            // Not copied: the colours stay in the shared block and live as long as the set does.
            if (ok) PaletteEntry_Init(&pe, p.colourCount, set->sharedData + palAt[i], 0);
        } else {
            // Palettes are added in file order, so a link can only reach one that came before it.
            PaletteEntry *linked = SpriteSet_PaletteAt(set, p.linked);
            ok = linked != nullptr;
            if (ok) PaletteEntry_Copy(&pe, linked, 0);
        }
        if (ok) ok = SpriteSet_AddPalette(set, &pe, p.group, p.number) != 0;
    }
    // sprites
    for (uint32_t i = 0; i < sprCount && ok; i++) {
        const SffSpriteNode &n = sprs[i];
        if (!all && !selected(selection, n.group, n.number)) continue;
        SpriteEntry spr;
        if (n.length == 0) {
            SpriteEntry *linked = SpriteSet_SpriteAt(set, n.linked);
            if (!linked) {
                ok = false;
                break;
            }
            SpriteEntry_Copy(&spr, linked, 0);
            SpriteEntry_SetAxis(&spr, n.axisX, n.axisY);
        } else if (n.format == CODEC_PNG8 && n.depth <= 8) {
            // a PNG of palette indexes (version 2.01): decoded now, into the plain pixels
            // the blitters draw
            const uint8_t *rec = nullptr;
            std::vector<uint8_t> packed;
            // Bit 0 of the flags tells where the data lies. When set, it is in tdata and must be
            // read from the stream now; when clear, Sff2_FillBlock has already put it in the
            // shared block.
            if (n.flags & 1) {
                packed.resize(n.length);
                // The sum is formed in 64 bits, so large 32-bit fields cannot wrap round and pass
                // the comparison.
                ok = (uint64_t)tdOff + n.offset + n.length <= avail &&
                     !DataStream_Seek(s, start + (long)(tdOff + n.offset), 0) &&
                     DataStream_Read(packed.data(), 1, n.length, s) == n.length;
                rec = packed.data();
            } else {
                ok = sprAt[i] + n.length <= blockSize;
                rec = ok ? set->sharedData + sprAt[i] : nullptr;
            }
            uint64_t bytes = (uint64_t)n.width * n.height;
            // Indexed pixels take one byte each, so 320 by 240 needs 76800 bytes. The size is
            // weighed against the packed length before it is allocated, so a few bytes cannot
            // demand a huge picture.
            uint8_t *px = ok && bytes > 0 && Codec_PlausibleSize(n.format, n.length, bytes)
                              ? (uint8_t *)Lib_Calloc((size_t)bytes, 1)
                              : nullptr;
            const CodecPngInfo expect = {n.width, n.height, 0, 0, 1};
            // The decoder must give exactly one byte for each pixel. Anything shorter, like a
            // failed allocation or a failed sprite setup, ends the load through the same path.
            if (!px || PNG_Decode(rec, n.length, px, (size_t)bytes, &expect) != (long)bytes ||
                !SpriteEntry_Init(&spr, SPR_RAW, px, (int32_t)bytes, 0, n.width, n.height, n.depth, n.axisX,
                                  n.axisY)) {
                Lib_Free(px);
                ok = false;
                break;
            }
            spr.ownsData = 1;
        } else if (n.flags & 1) {
            // At least 4 bytes are required because the packed data begins with its decoded size.
            if ((uint64_t)tdOff + n.offset + n.length > avail || n.length < 4) {
                ok = false;
                break;
            }
            std::vector<uint8_t> packed(n.length);
            if (DataStream_Seek(s, start + (long)(tdOff + n.offset), 0) ||
                DataStream_Read(packed.data(), 1, n.length, s) != n.length) {
                ok = false;
                break;
            }
            uint32_t decoded = 0;
            SpriteCodecs_DecodedSize(packed.data(), (int32_t)n.length, &decoded);
            // The size is worked out from the node and must agree with the one in the data. An
            // 8-bit sprite of 100 by 80 needs 8000 bytes; data announcing 8001 is refused before
            // px is allocated, since the decoder takes its output limit from that announcement.
            uint64_t bytes = (uint64_t)n.width * n.height * Depth_BytesPerPixel(n.depth);
            // the decoded size must be the picture's and within what the packets can give
            if (n.format < 2 || n.format > 4 || decoded != bytes || decoded == 0 ||
                !Codec_PlausibleSize(n.format, n.length, decoded)) {
                ok = false;
                break;
            }
            uint8_t *px = (uint8_t *)Lib_Calloc(decoded, 1);
            // Entered as SPR_RAW because the pixels are unpacked already; keeping n.format would
            // have them decoded a second time.
            if (!px || !SpriteCodecs_Decode(n.format, packed.data(), (int32_t)n.length, px) ||
                !SpriteEntry_Init(&spr, SPR_RAW, px, (int32_t)decoded, 0, n.width, n.height, n.depth, n.axisX,
                                  n.axisY)) {
                Lib_Free(px);
                ok = false;
                break;
            }
            spr.ownsData = 1;
        } else {
            // These sprites keep their format and point straight into the shared block, so nothing
            // is copied or decoded here. The upper limit is there because SpriteEntry_Init takes a
            // signed 32-bit length.
            if (sprAt[i] + n.length > blockSize || n.length > INT32_MAX) {
                ok = false;
                break;
            }
            if (!SpriteEntry_Init(&spr, n.format, set->sharedData + sprAt[i], (int32_t)n.length, 0, n.width,
                                  n.height, n.depth, n.axisX, n.axisY)) {
                ok = false;
                break;
            }
        }
        // Also clears what a linked sprite brought along in its copy, so the palette is chosen by
        // this node alone. True-colour sprites and nodes with a palette index past the table keep
        // -1.
        spr.palette = -1;
        if (n.depth <= 8 && n.palette < palCount) {
            // Nodes name a palette by position, while attaching goes by group and number, so the
            // position is turned into its key first. All palettes are loaded even with a
            // selection, which keeps these positions valid.
            int32_t g = SlotTable_KeyGroup(set->palettes, n.palette);
            int32_t k = SlotTable_KeyNumber(set->palettes, n.palette);
            SpriteEntry_AttachPalette(&spr, set, g, k);
        }
        if (!SpriteSet_AddSprite(set, &spr, n.group, n.number)) {
            SpriteEntry_Free(&spr);
            ok = false;
        }
    }
    // Reached on success and failure alike, so the caller finds the stream at the archive's start.
    DataStream_Seek(s, start, 0);
    if (!ok) {
        SpriteSet_Free(set);
        return nullptr;
    }
    return set;
}

// Reads the archive at the stream's position; on failure Platform_FileError says why.
static SpriteSet *read_archive(DataStream *s, const SpriteKey *selection) {
    long start = DataStream_Tell(s);
    uint8_t header[SFF_HEADER_SIZE];
    SpriteSet *set = nullptr;
    // A stream whose position cannot be told counts as zero bytes read. Sff_Identify is given the
    // number of bytes, since the rest of the header buffer is not filled.
    const size_t got = start < 0 ? 0 : DataStream_Read(header, 1, SFF_HEADER_SIZE, s);
    const SffIdentity id = Sff_Identify(header, got, SFF_READER_TOVRIN);
    switch (id.verdict) {
    case SFF_KNOWN:
        // The version readers take the stream's position as the archive's start, so the header
        // just read has to be undone first.
        DataStream_Seek(s, start, 0);
        // Cleared so that the check after the reader shows whether that reader left a reason of
        // its own, not one from an earlier load.
        Platform_ClearFileError();
        set = id.body == 1 ? SpriteSet_ReadV1(s, header) : SpriteSet_ReadV2(s, header, selection);
        if (set)
            set->version = id.version;
        else if (!Platform_HasFileError())
            Platform_SetFileError("a damaged sprite archive (a part of it lies outside the file or cannot "
                                  "be decoded)");
        break;
    case SFF_UNKNOWN_VERSION:
        Platform_SetFileError("a sprite archive of an unknown version (%08X)", id.version);
        break;
    case SFF_NEWER_READER:
        Platform_SetFileError("a sprite archive that asks for a newer reader (compatible version %08X)",
                              id.compat);
        break;
    default:
        Platform_SetFileError("not a sprite archive");
        break;
    }
    DataStream_Seek(s, start, 0);
    return set;
}

SpriteSet *SpriteSet_ReadArchive(DataStream *s) {
    return read_archive(s, nullptr);
}

static DataStream *open_for_reading(const char *path) {
    return s_buffered ? DataStream_LoadFile(path) : DataStream_OpenFile(path, "rb");
}

// The choice rests on Lib_FileType(path): 1 is read as a PCX picture with its axis at 0,0 and 2 as
// an archive. The contents are not used to choose, so a misnamed file fails in the wrong reader.
// The stream is closed on every path once it has been opened.
SpriteSet *SpriteSet_LoadFile(const char *path) {
    DataStream *s = open_for_reading(path);
    if (!s) return nullptr;
    DataStream_Seek(s, 0, 0);
    SpriteSet *set = nullptr;
    switch (Lib_FileType(path)) {
    case 1:
        set = SpriteSet_ReadPcx(s, 0, 0);
        if (!set) Platform_SetFileError("not a readable PCX picture");
        break;
    case 2:
        set = SpriteSet_ReadArchive(s);
        break;
    default:
        Platform_SetFileError("its name ends neither in .sff nor in .pcx");
        break;
    }
    DataStream_Close(s);
    return set;
}

// Goes straight to the archive reader without looking at the file's type. The selection narrows
// version 2 archives only.
SpriteSet *SpriteSet_LoadSelected(const char *path, const SpriteKey *selection) {
    DataStream *s = open_for_reading(path);
    if (!s) return nullptr;
    SpriteSet *set = read_archive(s, selection);
    DataStream_Close(s);
    return set;
}
