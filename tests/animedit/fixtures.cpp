// Fixture writers for the animation editor's data tests.
#include "tests/animedit/fixtures.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace aetest {

// Appends the low 16 bits of v, low byte first whatever the host's byte order, and drops the rest:
// 0x12345 adds 45 23. Axis values are cast through int16_t before they come here, so -4 is stored
// as FC FF.
void Put16(Bytes &b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

void Put32(Bytes &b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// Patches four bytes that are already there, low byte first, and never grows b. at() throws
// std::out_of_range for a field past the end, so a header must have its full size before its
// fields are set.
void Set32(Bytes &b, size_t at, uint32_t v) {
    for (int k = 0; k < 4; k++)
        b.at(at + k) = uint8_t(v >> (8 * k));
}

// The count shares its byte with the two marker bits, which leaves six bits and a limit of 63. A
// run of 100 becomes packets of 63 and 37.
static void pcx_run(Bytes &out, uint8_t value, int count) {
    while (count > 0) {
        int n = count > 63 ? 63 : count;
        // A lone byte with both top bits set would be read as a count, so it is written as a run
        // of one: 0xC5 becomes C1 C5, while 0x20 stays a single byte.
        if (n > 1 || (value & 0xC0) == 0xC0) {
            out.push_back(uint8_t(0xC0 | n));
            out.push_back(value);
        } else {
            out.push_back(value);
        }
        count -= n;
    }
}

Bytes MakePcx(int w, int h, const Bytes &pixels, const Bytes &palette768, int planes) {
    Bytes out(128, 0);
    out[0] = 10;
    out[1] = 5;
    out[2] = 1;
    out[3] = 8;
    // Rows take an even number of bytes: a width of 7 gives 8, and 12 stays 12.
    int bpl = (w + 1) & ~1;
    auto set16 = [&](size_t at, int v) {
        out[at] = uint8_t(v);
        out[at + 1] = uint8_t(v >> 8);
    };
    set16(4, 0);
    set16(6, 0);
    // The corners are inclusive, so a reader gets the width back as last minus first plus 1.
    set16(8, w - 1);
    set16(10, h - 1);
    set16(12, 72);
    set16(14, 72);
    for (int i = 0; i < 48; i++)
        out[16 + i] = uint8_t(i * 5);
    out[65] = uint8_t(planes);
    set16(66, bpl);
    out[68] = 1;
    for (int y = 0; y < h; y++) {
        for (int p = 0; p < planes; p++) {
            // one plane of the row, padded to bpl with zeros
            Bytes line(bpl, 0);
            // With three planes the input is interleaved RGB and p picks the channel. at() throws
            // if pixels is shorter than the size calls for.
            for (int x = 0; x < w; x++)
                line[x] = planes == 1 ? pixels.at(size_t(y) * w + x) : pixels.at((size_t(y) * w + x) * 3 + p);
            int x = 0;
            // Runs are searched within one plane of one row, so no packet crosses into the next.
            // The padding bytes are encoded too.
            while (x < bpl) {
                int n = 1;
                while (x + n < bpl && line[x + n] == line[x])
                    n++;
                pcx_run(out, line[x], n);
                x += n;
            }
        }
    }
    if (planes == 1 && !palette768.empty()) {
        out.push_back(12);
        out.insert(out.end(), palette768.begin(), palette768.end());
    }
    return out;
}

Bytes MakeRgbPalette(unsigned seed) {
    // The standard fixes the output of mt19937, so a seed gives the same palette on every
    // platform.
    std::mt19937 rng(seed);
    Bytes p(768);
    for (auto &b : p)
        b = uint8_t(rng());
    return p;
}

Bytes MakePixels(int w, int h, unsigned seed, int colours) {
    std::mt19937 rng(seed);
    Bytes px(size_t(w) * h);
    size_t i = 0;
    while (i < px.size()) {
        uint8_t v = uint8_t(rng() % colours);
        // One draw in three starts a run of 1 to 40 pixels, the others give a single pixel. The
        // loop below also stops at the end of the image, which cuts the last run short.
        size_t n = rng() % 3 == 0 ? 1 + rng() % 40 : 1;
        for (size_t k = 0; k < n && i < px.size(); k++)
            px[i++] = v;
    }
    return px;
}

static void header(Bytes &out, uint32_t version) {
    const char sig[12] = {'V', 'a', 'n', 'd', 'e', 'l', 'o', 'r', 'S', 'p', 'r', 0};
    // assign replaces whatever out held. The signature takes bytes 0 to 11 and the version 12 to
    // 15; the padding to 512 lets callers patch the remaining fields with Set32.
    out.assign(sig, sig + 12);
    Put32(out, version);
    out.resize(512, 0);
}

Bytes MakeSffV1(const std::vector<V1Sprite> &sprites) {
    Bytes out;
    header(out, 0x01000100);
    Set32(out, 16, 1);
    Set32(out, 20, uint32_t(sprites.size()));
    Set32(out, 24, 512);
    Set32(out, 28, 32);
    for (size_t i = 0; i < sprites.size(); i++) {
        const V1Sprite &s = sprites[i];
        size_t at = out.size();
        // Offsets count from the start of the file: a first subfile at 512 with a 100-byte picture
        // names 644 as the next. The last one gets 0, which ends the chain.
        uint32_t next = uint32_t(at + 32 + s.pcx.size());
        Put32(out, i + 1 < sprites.size() ? next : 0);
        Put32(out, uint32_t(s.pcx.size()));
        Put16(out, uint16_t(int16_t(s.axisX)));
        Put16(out, uint16_t(int16_t(s.axisY)));
        Put16(out, uint32_t(s.group));
        Put16(out, uint32_t(s.number));
        Put16(out, uint32_t(s.link));
        out.push_back(s.samePalette ? 1 : 0);
        // The fields above fill 19 bytes. Padding to 32 puts the picture where the offset in next
        // expects it.
        out.resize(at + 32, 0);
        out.insert(out.end(), s.pcx.begin(), s.pcx.end());
    }
    return out;
}

Bytes MakeSffV2(const std::vector<V2Palette> &palettes, const std::vector<V2Sprite> &sprites,
                uint32_t version) {
    Bytes out;
    header(out, version);
    // Nodes and data are gathered apart, because the header needs the size of each part before the
    // parts can be joined.
    Bytes ldata, tdata, palNodes, sprNodes;
    for (const V2Palette &p : palettes) {
        Put16(palNodes, uint32_t(p.group));
        Put16(palNodes, uint32_t(p.number));
        Put16(palNodes, uint32_t(p.colours));
        Put16(palNodes, uint32_t(p.link));
        // The offset is relative to ldata and must be taken before the colours are appended. A
        // linked palette stores 0 for both offset and length.
        Put32(palNodes, p.rgba.empty() ? 0 : uint32_t(ldata.size()));
        Put32(palNodes, uint32_t(p.rgba.size()));
        ldata.insert(ldata.end(), p.rgba.begin(), p.rgba.end());
    }
    for (const V2Sprite &s : sprites) {
        // The block chosen here must agree with the flag written at the end of the node, since the
        // data offset is relative to that block.
        Bytes &block = s.tdata ? tdata : ldata;
        Put16(sprNodes, uint32_t(s.group));
        Put16(sprNodes, uint32_t(s.number));
        Put16(sprNodes, uint32_t(s.width));
        Put16(sprNodes, uint32_t(s.height));
        Put16(sprNodes, uint16_t(int16_t(s.axisX)));
        Put16(sprNodes, uint16_t(int16_t(s.axisY)));
        Put16(sprNodes, uint32_t(s.link));
        sprNodes.push_back(uint8_t(s.code));
        sprNodes.push_back(uint8_t(s.depth));
        Put32(sprNodes, s.data.empty() ? 0 : uint32_t(block.size()));
        Put32(sprNodes, uint32_t(s.data.size()));
        Put16(sprNodes, uint32_t(s.palette));
        Put16(sprNodes, s.tdata ? 1 : 0);
        block.insert(block.end(), s.data.begin(), s.data.end());
    }
    // These sums must follow the order of the inserts below. Palette nodes take 16 bytes and
    // sprite nodes 28, so 3 palettes and 6 sprites give 512, 560 and 728 for the first three
    // parts.
    uint32_t palOff = 512, sprOff = palOff + uint32_t(palNodes.size());
    uint32_t ldOff = sprOff + uint32_t(sprNodes.size()), tdOff = ldOff + uint32_t(ldata.size());
    Set32(out, 36, sprOff);
    Set32(out, 40, uint32_t(sprites.size()));
    Set32(out, 44, palOff);
    Set32(out, 48, uint32_t(palettes.size()));
    Set32(out, 52, ldOff);
    Set32(out, 56, uint32_t(ldata.size()));
    Set32(out, 60, tdOff);
    Set32(out, 64, uint32_t(tdata.size()));
    out.insert(out.end(), palNodes.begin(), palNodes.end());
    out.insert(out.end(), sprNodes.begin(), sprNodes.end());
    out.insert(out.end(), ldata.begin(), ldata.end());
    out.insert(out.end(), tdata.begin(), tdata.end());
    return out;
}

Bytes MakeFont(const Bytes &pcx, const std::string &text) {
    const char sig[12] = {'V', 'a', 'n', 'd', 'e', 'l', 'o', 'r', 'F', 'n', 't', 0};
    Bytes out(sig, sig + 12);
    Put32(out, 0x100);
    Put32(out, 64);
    Put32(out, uint32_t(pcx.size()));
    // The text follows the picture directly, so its offset, stored at byte 24, moves with the
    // picture's size.
    Put32(out, uint32_t(64 + pcx.size()));
    Put32(out, uint32_t(text.size()));
    out.resize(64, 0);
    out.insert(out.end(), pcx.begin(), pcx.end());
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

void WriteBytes(const std::string &path, const Bytes &bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    // A failed open leaves the stream in a failed state, so this one test covers both opening and
    // writing.
    if (!f) throw std::runtime_error("cannot write " + path);
}

void WriteText(const std::string &path, const std::string &text) {
    WriteBytes(path, Bytes(text.begin(), text.end()));
}

Bytes ReadBytes(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    // A file that cannot be opened gives an empty result, just as an empty file does.
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

} // namespace aetest
