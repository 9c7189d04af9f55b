// Sprite archive and PCX reader.
#include "animedit/data/sffread.h"

#include <allegro.h>

#include <cstring>
#include <vector>

#include "animedit/base/datastream.h"
#include "animedit/base/lib.h"
#include "animedit/data/codecs.h"
#include "engine/graphics/codecs.h"

static int32_t s_targetDepth = 0;
static int32_t s_buffered = 0;

void SpriteLoad_SetTargetDepth(int32_t depth) {
    s_targetDepth = depth;
}

void SpriteLoad_SetBuffered(int32_t on) {
    s_buffered = on;
}

static uint32_t u32(const uint8_t *p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}
static uint16_t u16(const uint8_t *p) {
    return (uint16_t)(p[0] | p[1] << 8);
}

// ---- PCX ---------------------------------------------------------------------------------------

uint8_t *PcxImage_Decode(DataStream *s, int32_t *width, int32_t *height, int32_t *depth, int32_t *size,
                         PaletteEntry *palette) {
    long start = DataStream_Tell(s);
    long fileSize = DataStream_Size(s);
    uint8_t h[128];
    if (start < 0 || fileSize < 0 || DataStream_Read(h, 1, 128, s) != 128) {
        DataStream_Seek(s, start, 0);
        return nullptr;
    }
    uint8_t work[256 * 4] = {};
    for (int i = 0; i < 16; i++) {
        work[i * 4] = h[16 + i * 3];
        work[i * 4 + 1] = h[17 + i * 3];
        work[i * 4 + 2] = h[18 + i * 3];
        work[i * 4 + 3] = 255;
    }
    int32_t w = (int32_t)u16(h + 8) - (int32_t)u16(h + 4) + 1;
    int32_t ht = (int32_t)u16(h + 10) - (int32_t)u16(h + 6) + 1;
    int planes = h[65];
    int32_t bpl = u16(h + 66);
    int bits = planes * 8;
    // A run byte gives at most 63 values: the rows cannot ask for more than that many times
    // the bytes that are left, and the picture fits inside its rows.
    uint64_t left = (uint64_t)(fileSize - start - 128);
    bool ok = h[3] == 8 && (bits == 8 || bits == 24) && w >= 1 && ht >= 1 && bpl >= w &&
              (uint64_t)bpl * planes * ht <= left * 63;
    if (!ok) {
        DataStream_Seek(s, start, 0);
        return nullptr;
    }
    int bpp = bits / 8;
    uint64_t bytes = (uint64_t)w * ht * bpp;
    uint8_t *px = (uint8_t *)Lib_Calloc((size_t)bytes, 1);
    if (!px) {
        DataStream_Seek(s, start, 0);
        return nullptr;
    }
    const int shifts[3] = {_rgb_r_shift_24, _rgb_g_shift_24, _rgb_b_shift_24};
    int64_t rowBytes = (int64_t)bpl * planes;
    for (int32_t y = 0; y < ht && ok; y++) {
        uint8_t *row = px + (size_t)y * w * bpp;
        int64_t k = 0;
        while (k < rowBytes) {
            int c = DataStream_Getc(s);
            if (c < 0) {
                ok = false;
                break;
            }
            int count = 1, value = c;
            if ((c & 0xC0) == 0xC0) {
                count = c & 0x3F;
                value = DataStream_Getc(s);
                if (value < 0) {
                    ok = false;
                    break;
                }
            }
            for (int n = 0; n < count && k < rowBytes; n++, k++) {
                int plane = (int)(k / bpl);
                int32_t col = (int32_t)(k % bpl);
                if (col >= w) continue;
                if (bpp == 1)
                    row[col] = (uint8_t)value;
                else
                    row[col * 3 + shifts[plane] / 8] = (uint8_t)value;
            }
        }
    }
    if (!ok) {
        Lib_Free(px);
        DataStream_Seek(s, start, 0);
        return nullptr;
    }
    if (palette && bits == 8) {
        long at = DataStream_Tell(s);
        if (at >= 0 && at < fileSize) {
            int c;
            while ((c = DataStream_Getc(s)) >= 0 && c != 12) {
            }
            if (c == 12) {
                uint8_t rgb[768];
                size_t got = DataStream_Read(rgb, 1, sizeof rgb, s);
                for (size_t i = 0; i < got / 3; i++) {
                    work[i * 4] = rgb[i * 3];
                    work[i * 4 + 1] = rgb[i * 3 + 1];
                    work[i * 4 + 2] = rgb[i * 3 + 2];
                    work[i * 4 + 3] = 255;
                }
            }
        }
        if (!PaletteEntry_Init(palette, 256, work, 1)) {
            Lib_Free(px);
            DataStream_Seek(s, start, 0);
            return nullptr;
        }
    }
    *width = w;
    *height = ht;
    *depth = bits;
    *size = (int32_t)bytes;
    DataStream_Seek(s, start, 0);
    return px;
}

SpriteSet *SpriteSet_ReadPcx(DataStream *s, int32_t axisX, int32_t axisY) {
    int32_t w, h, d, size;
    PaletteEntry pal;
    memset(&pal, 0, sizeof pal);
    uint8_t *px = PcxImage_Decode(s, &w, &h, &d, &size, &pal);
    if (!px) return nullptr;
    SpriteSet *set = SpriteSet_Create(1, 1);
    if (!set) {
        Lib_Free(px);
        PaletteEntry_FreeColours(&pal);
        return nullptr;
    }
    set->sharedData = px;
    SpriteEntry spr;
    bool ok = SpriteEntry_Init(&spr, SPR_RAW, px, size, 0, w, h, d, axisX, axisY) != 0;
    if (ok && d == 8) {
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

SpriteSet *SpriteSet_ReadV1(DataStream *s, const uint8_t *header) {
    long start = DataStream_Tell(s);
    long fileSize = DataStream_Size(s);
    if (start < 0 || fileSize < start) return nullptr;
    uint32_t count = u32(header + 20);
    uint32_t offset = u32(header + 24);
    // every image has a 32-byte subfile header of its own
    if ((uint64_t)count * 32 > (uint64_t)(fileSize - start)) return nullptr;
    SpriteSet *set = SpriteSet_Create((int32_t)count, 1);
    if (!set) return nullptr;
    int32_t nextPalette = 0, lastPalette = -1;
    bool ok = true;
    for (uint32_t i = 0; i < count && ok; i++) {
        uint8_t sub[32];
        if ((uint64_t)offset + 32 > (uint64_t)(fileSize - start) ||
            DataStream_Seek(s, start + (long)offset, 0) || DataStream_Read(sub, 1, 32, s) != 32) {
            ok = false;
            break;
        }
        uint32_t next = u32(sub);
        int32_t length = (int32_t)u32(sub + 4);
        int32_t axisX = (int16_t)u16(sub + 8), axisY = (int16_t)u16(sub + 10);
        int32_t group = u16(sub + 12), number = u16(sub + 14);
        int32_t link = u16(sub + 16);
        int samePalette = sub[18];
        SpriteEntry spr;
        if (length <= 0) {
            // a link must name a sprite read before this one
            SpriteEntry *linked = SpriteSet_SpriteAt(set, link);
            if (!linked) {
                ok = false;
                break;
            }
            SpriteEntry_Copy(&spr, linked, 0);
            SpriteEntry_SetAxis(&spr, axisX, axisY);
        } else {
            bool wantPalette = s_targetDepth != 16 && !(lastPalette >= 0 && samePalette);
            PaletteEntry pal;
            memset(&pal, 0, sizeof pal);
            int32_t w, h, d, size;
            uint8_t *px = PcxImage_Decode(s, &w, &h, &d, &size, wantPalette ? &pal : nullptr);
            if (!px) {
                ok = false;
                break;
            }
            if (!SpriteEntry_Init(&spr, SPR_RAW, px, size, 0, w, h, d, axisX, axisY)) {
                Lib_Free(px);
                PaletteEntry_FreeColours(&pal);
                ok = false;
                break;
            }
            spr.ownsData = 1;
            if (wantPalette && d == 8) {
                if (!SpriteSet_AddPalette(set, &pal, 0, nextPalette)) {
                    PaletteEntry_FreeColours(&pal);
                    SpriteEntry_Free(&spr);
                    ok = false;
                    break;
                }
                SpriteEntry_AttachPalette(&spr, set, 0, nextPalette);
                lastPalette = nextPalette++;
            } else {
                PaletteEntry_FreeColours(&pal);
                if (samePalette && lastPalette >= 0 && d <= 8)
                    SpriteEntry_AttachPalette(&spr, set, 0, lastPalette);
            }
        }
        if (!SpriteSet_AddSprite(set, &spr, group, number)) {
            SpriteEntry_Free(&spr);
            ok = false;
        }
        offset = next;
    }
    DataStream_Seek(s, start, 0);
    if (!ok) {
        SpriteSet_Free(set);
        return nullptr;
    }
    return set;
}

namespace {
struct PalNode {
    uint16_t group, number, colours, link;
    uint32_t offset, length;
};
struct SprNode {
    uint16_t group, number, width, height;
    int16_t axisX, axisY;
    uint16_t link;
    uint8_t code, depth;
    uint32_t offset, length;
    uint16_t palette, flags;
};
} // namespace

static bool selected(const SpriteKey *sel, int32_t group, int32_t number) {
    if (!sel || sel[0].group == -1) return true;
    for (; sel->group != -1; sel++)
        if (sel->group == group && sel->number == number) return true;
    return false;
}

SpriteSet *SpriteSet_ReadV2(DataStream *s, const uint8_t *header, const SpriteKey *selection) {
    long start = DataStream_Tell(s);
    long fileSize = DataStream_Size(s);
    if (start < 0 || fileSize < start) return nullptr;
    uint64_t avail = (uint64_t)(fileSize - start);
    uint32_t sprOff = u32(header + 36), sprCount = u32(header + 40);
    uint32_t palOff = u32(header + 44), palCount = u32(header + 48);
    uint32_t ldOff = u32(header + 52), ldLen = u32(header + 56);
    uint32_t tdOff = u32(header + 60);
    // Counts, tables and blocks must lie inside the file before anything is made for them.
    if ((uint64_t)sprOff + (uint64_t)sprCount * 28 > avail ||
        (uint64_t)palOff + (uint64_t)palCount * 16 > avail || (uint64_t)ldOff + ldLen > avail ||
        tdOff > avail)
        return nullptr;
    bool all = !selection || selection[0].group == -1;
    std::vector<PalNode> pals(palCount);
    std::vector<SprNode> sprs(sprCount);
    uint8_t buf[28];
    if (palCount && DataStream_Seek(s, start + (long)palOff, 0)) return nullptr;
    for (auto &p : pals) {
        if (DataStream_Read(buf, 1, 16, s) != 16) return nullptr;
        p = PalNode{u16(buf), u16(buf + 2), u16(buf + 4), u16(buf + 6), u32(buf + 8), u32(buf + 12)};
    }
    if (sprCount && DataStream_Seek(s, start + (long)sprOff, 0)) return nullptr;
    for (auto &n : sprs) {
        if (DataStream_Read(buf, 1, 28, s) != 28) return nullptr;
        n = SprNode{u16(buf),
                    u16(buf + 2),
                    u16(buf + 4),
                    u16(buf + 6),
                    (int16_t)u16(buf + 8),
                    (int16_t)u16(buf + 10),
                    u16(buf + 12),
                    buf[14],
                    buf[15],
                    u32(buf + 16),
                    u32(buf + 20),
                    u16(buf + 24),
                    u16(buf + 26)};
    }
    // Where each palette's and each ldata sprite's bytes lie inside the data block.
    std::vector<uint64_t> palAt(palCount, 0), sprAt(sprCount, 0);
    uint64_t blockSize = 0;
    if (all) {
        blockSize = ldLen;
        for (uint32_t i = 0; i < palCount; i++)
            palAt[i] = pals[i].offset;
        for (uint32_t i = 0; i < sprCount; i++)
            sprAt[i] = sprs[i].offset;
    } else {
        for (uint32_t i = 0; i < palCount; i++) {
            if ((uint64_t)pals[i].offset + pals[i].length > ldLen) return nullptr;
            palAt[i] = blockSize;
            blockSize += pals[i].length;
        }
        for (uint32_t i = 0; i < sprCount; i++) {
            const SprNode &n = sprs[i];
            if ((n.flags & 1) || n.length == 0 || !selected(selection, n.group, n.number)) continue;
            if ((uint64_t)n.offset + n.length > ldLen) return nullptr;
            sprAt[i] = blockSize;
            blockSize += n.length;
        }
    }
    SpriteSet *set = SpriteSet_Create((int32_t)sprCount, (int32_t)palCount);
    if (!set) return nullptr;
    bool ok = true;
    if (blockSize > 0) {
        set->sharedData = (uint8_t *)Lib_Calloc((size_t)blockSize, 1);
        ok = set->sharedData != nullptr;
        if (ok && all) {
            ok = !DataStream_Seek(s, start + (long)ldOff, 0) &&
                 DataStream_Read(set->sharedData, 1, ldLen, s) == ldLen;
        } else if (ok) {
            for (uint32_t i = 0; i < palCount && ok; i++)
                ok = pals[i].length == 0 ||
                     (!DataStream_Seek(s, start + (long)(ldOff + pals[i].offset), 0) &&
                      DataStream_Read(set->sharedData + palAt[i], 1, pals[i].length, s) == pals[i].length);
            for (uint32_t i = 0; i < sprCount && ok; i++) {
                const SprNode &n = sprs[i];
                if ((n.flags & 1) || n.length == 0 || !selected(selection, n.group, n.number)) continue;
                ok = !DataStream_Seek(s, start + (long)(ldOff + n.offset), 0) &&
                     DataStream_Read(set->sharedData + sprAt[i], 1, n.length, s) == n.length;
            }
        }
    }
    // palettes
    for (uint32_t i = 0; i < palCount && ok; i++) {
        const PalNode &p = pals[i];
        PaletteEntry pe;
        if (p.length != 0) {
            // at most 256 colours, all inside the node's bytes and inside ldata
            ok = p.colours <= 256 && (uint64_t)p.colours * 4 <= p.length && palAt[i] + p.length <= blockSize;
            if (ok) PaletteEntry_Init(&pe, p.colours, set->sharedData + palAt[i], 0);
        } else {
            PaletteEntry *linked = SpriteSet_PaletteAt(set, p.link);
            ok = linked != nullptr;
            if (ok) PaletteEntry_Copy(&pe, linked, 0);
        }
        if (ok) ok = SpriteSet_AddPalette(set, &pe, p.group, p.number) != 0;
    }
    // sprites
    for (uint32_t i = 0; i < sprCount && ok; i++) {
        const SprNode &n = sprs[i];
        if (!all && !selected(selection, n.group, n.number)) continue;
        SpriteEntry spr;
        if (n.length == 0) {
            SpriteEntry *linked = SpriteSet_SpriteAt(set, n.link);
            if (!linked) {
                ok = false;
                break;
            }
            SpriteEntry_Copy(&spr, linked, 0);
            SpriteEntry_SetAxis(&spr, n.axisX, n.axisY);
        } else if (n.code == CODEC_PNG8 && n.depth <= 8) {
            // a PNG of palette indexes (version 2.01): decoded now, into the plain pixels
            // the blitters draw
            const uint8_t *rec = nullptr;
            std::vector<uint8_t> packed;
            if (n.flags & 1) {
                packed.resize(n.length);
                ok = (uint64_t)tdOff + n.offset + n.length <= avail &&
                     !DataStream_Seek(s, start + (long)(tdOff + n.offset), 0) &&
                     DataStream_Read(packed.data(), 1, n.length, s) == n.length;
                rec = packed.data();
            } else {
                ok = sprAt[i] + n.length <= blockSize;
                rec = ok ? set->sharedData + sprAt[i] : nullptr;
            }
            uint64_t bytes = (uint64_t)n.width * n.height;
            uint8_t *px = ok && bytes > 0 && Codec_PlausibleSize(n.code, n.length, bytes)
                              ? (uint8_t *)Lib_Calloc((size_t)bytes, 1)
                              : nullptr;
            const CodecPngInfo expect = {n.width, n.height, 0, 0, 1};
            if (!px || PNG_Decode(rec, n.length, px, (size_t)bytes, &expect) != (long)bytes ||
                !SpriteEntry_Init(&spr, SPR_RAW, px, (int32_t)bytes, 0, n.width, n.height, n.depth, n.axisX,
                                  n.axisY)) {
                Lib_Free(px);
                ok = false;
                break;
            }
            spr.ownsData = 1;
        } else if (n.flags & 1) {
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
            uint64_t bytes = (uint64_t)n.width * n.height * Depth_BytesPerPixel(n.depth);
            // the decoded size must be the picture's and within what the packets can give
            if (n.code < 2 || n.code > 4 || decoded != bytes || decoded == 0 ||
                !Codec_PlausibleSize(n.code, n.length, decoded)) {
                ok = false;
                break;
            }
            uint8_t *px = (uint8_t *)Lib_Calloc(decoded, 1);
            if (!px || !SpriteCodecs_Decode(n.code, packed.data(), (int32_t)n.length, px) ||
                !SpriteEntry_Init(&spr, SPR_RAW, px, (int32_t)decoded, 0, n.width, n.height, n.depth, n.axisX,
                                  n.axisY)) {
                Lib_Free(px);
                ok = false;
                break;
            }
            spr.ownsData = 1;
        } else {
            if (sprAt[i] + n.length > blockSize || n.length > INT32_MAX) {
                ok = false;
                break;
            }
            if (!SpriteEntry_Init(&spr, n.code, set->sharedData + sprAt[i], (int32_t)n.length, 0, n.width,
                                  n.height, n.depth, n.axisX, n.axisY)) {
                ok = false;
                break;
            }
        }
        spr.palette = -1;
        if (n.depth <= 8 && n.palette < palCount) {
            int32_t g = SlotTable_KeyGroup(set->palettes, n.palette);
            int32_t k = SlotTable_KeyNumber(set->palettes, n.palette);
            SpriteEntry_AttachPalette(&spr, set, g, k);
        }
        if (!SpriteSet_AddSprite(set, &spr, n.group, n.number)) {
            SpriteEntry_Free(&spr);
            ok = false;
        }
    }
    DataStream_Seek(s, start, 0);
    if (!ok) {
        SpriteSet_Free(set);
        return nullptr;
    }
    return set;
}

SpriteSet *SpriteSet_ReadV2All(DataStream *s, const uint8_t *header) {
    return SpriteSet_ReadV2(s, header, nullptr);
}

static const char kSignature[12] = {'V', 'a', 'n', 'd', 'e', 'l', 'o', 'r', 'S', 'p', 'r', 0};

static SpriteSet *read_archive(DataStream *s, const SpriteKey *selection) {
    long start = DataStream_Tell(s);
    uint8_t header[512];
    SpriteSet *set = nullptr;
    if (start >= 0 && DataStream_Read(header, 1, 512, s) == 512 && memcmp(header, kSignature, 12) == 0) {
        uint32_t version = u32(header + 12);
        if ((version >= SFF_VERSION_101 && version <= SFF_VERSION_200) || version == SFF_VERSION_201) {
            DataStream_Seek(s, start, 0);
            set = version == SFF_VERSION_101 ? SpriteSet_ReadV1(s, header)
                                             : SpriteSet_ReadV2(s, header, selection);
            if (set) set->version = version;
        }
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

SpriteSet *SpriteSet_LoadFile(const char *path) {
    DataStream *s = open_for_reading(path);
    if (!s) return nullptr;
    DataStream_Seek(s, 0, 0);
    SpriteSet *set = nullptr;
    switch (Lib_FileType(path)) {
    case 1:
        set = SpriteSet_ReadPcx(s, 0, 0);
        break;
    case 2:
        set = SpriteSet_ReadArchive(s);
        break;
    default:
        break;
    }
    DataStream_Close(s);
    return set;
}

SpriteSet *SpriteSet_LoadSelected(const char *path, const SpriteKey *selection) {
    DataStream *s = open_for_reading(path);
    if (!s) return nullptr;
    SpriteSet *set = read_archive(s, selection);
    DataStream_Close(s);
    return set;
}
