// Small sprite archive writer for tests: builds version 1.01, 2.00 and 2.01 archives in
// memory, following the file layout, from sprites and palettes made by code.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/graphics/codecs.h"

namespace sfftest {

using Bytes = std::vector<uint8_t>;

// Appends the low byte first, so the result does not depend on the host's byte order. Bits above
// 16 are dropped without notice: 0x12345 is written as 45 23.
inline void put16(Bytes &b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
inline void put32(Bytes &b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
inline void set32(Bytes &b, size_t at, uint32_t v) {
    // Overwrites four bytes already in the buffer, low byte first. Nothing checks the range, so at
    // + 3 must lie inside b.
    for (int k = 0; k < 4; k++)
        b[at + k] = uint8_t(v >> (8 * k));
}
inline void set16(Bytes &b, size_t at, uint32_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

// The 12-byte signature (its terminating zero included) and the version word.
inline void header(Bytes &out, uint32_t version) {
    // The loop walks the literal as an array, so its closing zero is pushed too: 11 letters and
    // the zero make 12 bytes. With the version word the header is 16 bytes long.
    for (char c : "VandelorSpr")
        out.push_back(uint8_t(c));
    put32(out, version);
}

// ---- version 2 ------------------------------------------------------------------

struct Pal2 {
    uint16_t group, number;
    // Written as given and not checked against rgba, so a test can make the two disagree.
    uint16_t colours;
    Bytes rgba;    // colours x 4 (empty for a linked palette)
    int link = -1; // >= 0: linked palette
};

struct Spr2 {
    uint16_t group, number, width, height;
    int16_t axisX, axisY;
    uint8_t format; // compression code
    uint8_t depth;
    Bytes pixels; // width x height x bytes a pixel (empty for a linked sprite)
    // Copied into the node unchecked, so a test may name a palette that does not exist.
    uint16_t palette = 0;
    uint16_t flags = 0; // bit 0: tdata
    // A value >= 0 makes a linked node: the index is stored, the format byte becomes 1 and no data
    // is written. pixels and rawRecord are then ignored.
    int link = -1;
    Bytes rawRecord; // when not empty: written as the data record as is
};

// Encodes one data record ([u32 size][packets]) for the code.
inline Bytes EncodeRecord(int code, const Bytes &px, int w, int h) {
    // Raw pixels are framed here without the codec table: the size word, then the bytes as they
    // are. w and h play no part.
    if (code == CODEC_RAW) {
        Bytes r;
        put32(r, uint32_t(px.size()));
        r.insert(r.end(), px.begin(), px.end());
        return r;
    }
    int len = 0;
    // The code indexes the table directly, so it must be within the table's range.
    uint8_t *p = g_spriteCodecs.encode[code] ? g_spriteCodecs.encode[code](px.data(), w, h, &len) : nullptr;
    // A code without an encoder and an encoder that fails both end here. WriteV2 then writes a
    // node of length 0.
    if (!p) return {};
    Bytes r(p, p + len);
    // The encoder's buffer belongs to the caller and is released once its bytes are copied into r.
    free(p);
    return r;
}

// All four are byte offsets from the start of the file, the same ones WriteV2 stores in its
// header.
struct Layout2 { // where things landed, for tests that damage the file
    size_t paletteNodes, spriteNodes, ldata, tdata;
};

inline Bytes WriteV2(uint32_t version, const std::vector<Pal2> &pals, const std::vector<Spr2> &sprs,
                     Layout2 *layout = nullptr, uint32_t compat = 0xFFFFFFFF) {
    Bytes ldata, tdata, palNodes, sprNodes;
    for (const auto &p : pals) {
        put16(palNodes, p.group);
        put16(palNodes, p.number);
        put16(palNodes, p.colours);
        put16(palNodes, p.link >= 0 ? uint32_t(p.link) : 0);
        // The offset is relative to the start of ldata and must be read before this palette's
        // colours are appended. A linked palette still gets the current offset, but with length 0.
        put32(palNodes, uint32_t(ldata.size()));
        put32(palNodes, p.link >= 0 ? 0 : uint32_t(p.rgba.size()));
        if (p.link < 0) ldata.insert(ldata.end(), p.rgba.begin(), p.rgba.end());
    }
    for (const auto &s : sprs) {
        Bytes rec;
        if (s.link < 0)
            rec = s.rawRecord.empty() ? EncodeRecord(s.format, s.pixels, s.width, s.height) : s.rawRecord;
        // Offset, length and data must all refer to the same area, so the choice is made once.
        // Flags bit 0 set selects tdata.
        Bytes &area = (s.flags & 1) ? tdata : ldata;
        put16(sprNodes, s.group);
        put16(sprNodes, s.number);
        put16(sprNodes, s.width);
        put16(sprNodes, s.height);
        put16(sprNodes, uint16_t(s.axisX));
        put16(sprNodes, uint16_t(s.axisY));
        put16(sprNodes, s.link >= 0 ? uint32_t(s.link) : 0);
        sprNodes.push_back(s.link >= 0 ? 1 : s.format);
        sprNodes.push_back(s.depth);
        put32(sprNodes, uint32_t(area.size()));
        put32(sprNodes, uint32_t(rec.size()));
        put16(sprNodes, s.palette);
        put16(sprNodes, s.flags);
        area.insert(area.end(), rec.begin(), rec.end());
    }
    Bytes out;
    header(out, version);
    // A palette node takes 16 bytes and a sprite node 28. One of each gives palOff 512, sprOff 528
    // and ldOff 556; tdata follows after the last byte of ldata.
    uint32_t palOff = 512, sprOff = 512 + uint32_t(palNodes.size());
    uint32_t ldOff = sprOff + uint32_t(sprNodes.size()), tdOff = ldOff + uint32_t(ldata.size());
    uint32_t words[15] = {0,
                          0,
                          compat == 0xFFFFFFFF ? version : compat,
                          0,
                          0,
                          sprOff,
                          uint32_t(sprs.size()),
                          palOff,
                          uint32_t(pals.size()),
                          ldOff,
                          uint32_t(ldata.size()),
                          tdOff,
                          uint32_t(tdata.size()),
                          0,
                          0};
    for (uint32_t w : words)
        put32(out, w);
    // The header and the 15 words fill 76 bytes; zeros pad the rest so that the palette nodes
    // start at 512, as palOff says.
    out.resize(512, 0);
    // The four parts must be appended in the order used to compute the offsets above.
    out.insert(out.end(), palNodes.begin(), palNodes.end());
    out.insert(out.end(), sprNodes.begin(), sprNodes.end());
    out.insert(out.end(), ldata.begin(), ldata.end());
    out.insert(out.end(), tdata.begin(), tdata.end());
    if (layout) *layout = Layout2{palOff, sprOff, ldOff, tdOff};
    return out;
}

// ---- PCX and version 1 -------------------------------------------------------------

// An 8-bit (planes 1) or 24-bit (planes 3) PCX picture, run-length encoded. For 24 bits
// the pixels are RGB triplets. With palette (768 bytes) it is appended after 0x0C.
inline Bytes WritePcx(int w, int h, int planes, const Bytes &pixels, const Bytes *palette,
                      bool markerOnly = false, int bitsPerPixel = 8, int xmin = 0, int ymin = 0) {
    Bytes out;
    out.push_back(10);
    out.push_back(5);
    out.push_back(1);
    // Only this header byte follows bitsPerPixel; the pixels below are still written as one byte
    // per sample.
    out.push_back(uint8_t(bitsPerPixel));
    put16(out, uint32_t(xmin));
    put16(out, uint32_t(ymin));
    // The upper corner is inclusive, hence the - 1: width 5 from xmin 0 gives 4.
    put16(out, uint32_t(xmin + w - 1));
    put16(out, uint32_t(ymin + h - 1));
    put16(out, 72);
    put16(out, 72);
    for (int i = 0; i < 48; i++)
        out.push_back(uint8_t(i));
    out.push_back(0);
    out.push_back(uint8_t(planes));
    // Lines are padded to an even length, so a width of 5 takes 6 bytes per plane.
    int bpl = w + (w & 1);
    put16(out, uint32_t(bpl));
    out.resize(128, 0);
    Bytes line(size_t(bpl) * planes);
    for (int y = 0; y < h; y++) {
        // Clearing the line keeps the padding byte of an odd width at zero instead of a leftover
        // value.
        std::fill(line.begin(), line.end(), 0);
        for (int p = 0; p < planes; p++)
            for (int x = 0; x < w; x++)
                line[size_t(p) * bpl + x] =
                    planes == 1 ? pixels[size_t(y) * w + x] : pixels[(size_t(y) * w + x) * 3 + p];
        // A run may pass from one plane into the next, but stops at the end of the row because
        // each row is encoded by itself.
        for (size_t i = 0; i < line.size();) {
            uint8_t v = line[i];
            size_t run = 1;
            while (i + run < line.size() && line[i + run] == v && run < 63)
                run++;
            // A byte of 192 or more would be read as a run count, so it gets a count even when
            // alone: 200 becomes C1 C8, while 5 5 5 becomes C3 05. The count has six bits, which
            // limits a run to 63.
            if (run > 1 || v >= 192) {
                out.push_back(uint8_t(0xC0 | run));
                out.push_back(v);
            } else {
                out.push_back(v);
            }
            i += run;
        }
    }
    // markerOnly writes 0x0C and leaves the colours out even when a palette is passed; WriteV1
    // uses this for samePalette.
    if (palette || markerOnly) {
        out.push_back(0x0C);
        if (palette && !markerOnly) out.insert(out.end(), palette->begin(), palette->end());
    }
    return out;
}

struct Spr1 {
    uint16_t group, number;
    int16_t axisX, axisY;
    int w = 0, h = 0;
    Bytes pixels;  // 8-bit
    Bytes palette; // 768 RGB bytes
    bool samePalette = false;
    int link = -1;   // >= 0: linked subfile (length 0)
    Bytes rawData{}; // when not empty: the subfile data as is
};

// By default the header announces the real number of sprites; another imageCount lets a test
// announce a wrong one.
inline Bytes WriteV1(const std::vector<Spr1> &sprs, uint32_t imageCount = 0xFFFFFFFF) {
    Bytes out;
    header(out, 0x01000100);
    put32(out, 1);
    put32(out, imageCount == 0xFFFFFFFF ? uint32_t(sprs.size()) : imageCount);
    put32(out, 512);
    put32(out, 32);
    out.resize(512, 0);
    for (const auto &s : sprs) {
        Bytes data;
        if (!s.rawData.empty())
            data = s.rawData;
        else if (s.link < 0)
            data = WritePcx(s.w, s.h, 1, s.pixels, &s.palette, s.samePalette);
        // Taken before the subfile header is appended, because the next offset counts from here:
        // at 512 with 100 data bytes it is 512 + 32 + 100 = 644. The last subfile points at the
        // end of the file.
        size_t at = out.size();
        put32(out, uint32_t(at + 32 + data.size()));
        put32(out, uint32_t(data.size()));
        put16(out, uint16_t(s.axisX));
        put16(out, uint16_t(s.axisY));
        put16(out, s.group);
        put16(out, s.number);
        put16(out, s.link >= 0 ? uint32_t(s.link) : 0);
        out.push_back(s.samePalette ? 1 : 0);
        // The fields so far take 19 bytes; 13 zeros complete the 32-byte subfile header.
        out.resize(out.size() + 13, 0);
        out.insert(out.end(), data.begin(), data.end());
    }
    return out;
}

} // namespace sfftest
