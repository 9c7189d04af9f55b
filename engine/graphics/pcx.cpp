// PCX pictures over byte spans (see pcx.h).
#include "engine/graphics/pcx.h"

#include <cstring>

namespace {

// Reads and writes run-length coded PCX pictures held in memory. Pcx_Inspect checks the header
// against the caller's rules and fills a PcxInfo; Pcx_Decode relies on those sizes without
// checking them again, so it must come second and only after PCX_OK. Its end position and complete
// flag then tell Pcx_Palette where to find the 256-colour palette. Pcx_Encode goes the other way
// and appends a whole picture to a byte vector. Two-byte numbers are stored low byte first.
uint16_t U16(const uint8_t *p) {
    return (uint16_t)(p[0] | p[1] << 8);
}

int LayoutOf(int bits, int planes) {
    if (bits == 8 && planes == 1) return PCX_LAYOUT_8x1;
    if (bits == 8 && planes == 3) return PCX_LAYOUT_8x3;
    if (bits == 8 && planes == 4) return PCX_LAYOUT_8x4;
    if (bits == 5 && planes == 1) return PCX_LAYOUT_5x1;
    if (bits == 1 && planes == 5) return PCX_LAYOUT_1x5;
    return 0;
}

} // namespace

int Pcx_ReadHeader(const uint8_t *d, size_t size, PcxHeader *h) {
    if (!d || size < PCX_HEADER_SIZE) return 0;
    h->manufacturer = d[0];
    h->version = d[1];
    h->encoding = d[2];
    h->bitsPerPixel = d[3];
    // The order must follow the file: entry i is read from byte 4 + 2 * i, so xmin is at 4 and
    // vres at 14.
    uint16_t *const window[] = {&h->xmin, &h->ymin, &h->xmax, &h->ymax, &h->hres, &h->vres};
    for (int i = 0; i < 6; i++)
        *window[i] = U16(d + 4 + 2 * i);
    std::memcpy(h->palette16, d + 16, 48);
    h->reserved = d[64];
    h->planes = d[65];
    h->bytesPerLine = U16(d + 66);
    h->paletteInfo = U16(d + 68);
    return 1;
}

PcxError Pcx_Inspect(const uint8_t *data, size_t size, const PcxRules &rules, PcxInfo *info) {
    // Clearing keeps decode at 0 until every check has passed; it is set last.
    std::memset(info, 0, sizeof *info);
    PcxHeader &h = info->header;
    if (!Pcx_ReadHeader(data, size, &h)) return PCX_SHORT;
    if (rules.requireVersion5 && (h.manufacturer != 10 || h.version != 5)) return PCX_NOT_PCX;
    info->layout = LayoutOf(h.bitsPerPixel, h.planes);
    if (!(info->layout & rules.layouts)) return PCX_LAYOUT;
    info->depth = info->layout == PCX_LAYOUT_1x5 ? 5 : h.bitsPerPixel * h.planes;
    // The window includes both edges: xmin 0 and xmax 319 make 320 pixels.
    int width = (int)h.xmax - (int)h.xmin + 1;
    int height = (int)h.ymax - (int)h.ymin + 1;
    // Each size must be at least 1 on its own: two negative sizes multiply to a positive one.
    if (width < 1 || height < 1) {
        if (!rules.emptyIsOnePixel) return PCX_NO_SIZE;
        // decode stays 0 here, so Pcx_Decode writes nothing and the single pixel keeps what the
        // caller put there.
        info->width = info->height = 1;
        return PCX_OK;
    }
    if (h.bytesPerLine == 0) return PCX_NO_SIZE;
    info->width = width;
    info->height = height;
    // A plane line holds the row's pixels, eight to a byte when the planes hold single bits.
    const int64_t perByte = info->layout == PCX_LAYOUT_1x5 ? 8 : 1;
    if ((int64_t)width > (int64_t)h.bytesPerLine * perByte) return PCX_WIDER;
    info->lineBytes = (int64_t)h.bytesPerLine * h.planes;
    // What the bytes after the header can produce bounds the picture before anything is
    // allocated; a byte left over from the encoded pairs is a literal.
    const int64_t avail = (int64_t)(size - PCX_HEADER_SIZE);
    const int64_t per = rules.per > 0 ? rules.per : 1;
    // With per 2 and decodedPer 63, for example, 5 bytes can give 2 * 63 + 1 = 127 bytes, plus
    // slack.
    const int64_t producible = avail / per * rules.decodedPer + avail % per + rules.slack;
    if (info->lineBytes * height > producible) return PCX_TOO_LARGE;
    const int64_t bytes = (int64_t)width * height * (info->depth > 8 ? info->depth / 8 : 1);
    if ((rules.maxBytes > 0 && bytes > rules.maxBytes) || (uint64_t)bytes > (uint64_t)SIZE_MAX)
        return PCX_TOO_LARGE;
    info->decode = 1;
    return PCX_OK;
}

PcxError Pcx_Decode(const uint8_t *data, size_t size, const PcxRules &rules, const PcxInfo &info,
                    const PcxTarget &target, size_t *end, int *complete) {
    size_t pos = PCX_HEADER_SIZE;
    if (complete) *complete = 0;
    if (!info.decode) {
        if (end) *end = pos;
        if (complete) *complete = 1;
        return PCX_OK;
    }
    const int bpl = info.header.bytesPerLine, planes = info.header.planes;
    const int width = info.width, height = info.height;
    const bool colour = info.layout == PCX_LAYOUT_8x3 || info.layout == PCX_LAYOUT_8x4;
    const bool bits = info.layout == PCX_LAYOUT_1x5;
    int row = 0, plane = 0, column = 0;
    uint8_t *line = target.pixels;
    // Writes one decoded byte and moves to the next; false once the row is full.
    auto put = [&](uint8_t value) {
        if (bits) {
            for (int bit = 0; bit < 8; ++bit) {
                const int x = column * 8 + bit;
                // Each plane adds one bit to the pixel's index, so the target must start zeroed.
                // In plane 2, value 0x80 at column 1 adds 4 to pixel 8.
                if (x < width && ((value >> (7 - bit)) & 1)) line[x] |= (uint8_t)(1 << plane);
            }
        } else if (column < width) {
            if (colour)
                line[(size_t)column * target.pixelBytes + target.channel[plane]] = value;
            else
                line[column] = value;
        }
        // Bytes beyond the width are not stored but still counted, or the next plane would start
        // too early.
        if (++column < bpl) return true;
        column = 0;
        return ++plane < planes;
    };
    auto nextRow = [&]() {
        plane = column = 0;
        if (++row < height) line = target.pixels + (size_t)row * target.stride;
    };
    while (row < height) {
        if (pos >= size) {
            if (rules.cutIsError) return PCX_CUT;
            break;
        }
        uint8_t value = data[pos++];
        int count = 1;
        // The top two bits mark a run and the low six hold its length: 0xC5 0x07 is five sevens, a
        // lone 0x07 is one. A length of 0 uses up its value byte and writes nothing.
        if (value >= 0xC0) {
            count = value & 0x3F;
            if (pos >= size) {
                if (rules.cutIsError) return PCX_CUT;
                break; // the rest stays zero
            }
            value = data[pos++];
        }
        for (int k = 0; k < count && row < height; ++k) {
            if (put(value)) continue;
            nextRow();
            // A run that passes the end of the row is dropped there, unless runs go on.
            if (!rules.runsCrossRows) break;
        }
    }
    // Cut data can also end here with PCX_OK when cutIsError is off; only complete tells the
    // difference.
    if (end) *end = pos;
    if (complete) *complete = row == height;
    return PCX_OK;
}

int Pcx_Palette(const uint8_t *data, size_t size, const PcxRules &rules, size_t end, int complete,
                uint8_t rgb[768]) {
    size_t at;
    // The search takes the first mark at or after end, even for an incomplete picture; otherwise
    // the mark must stand exactly at end.
    if (rules.searchPalette) {
        at = end;
        while (at < size && data[at] != PCX_PALETTE_MARK)
            ++at;
        if (at >= size) return 0;
    } else {
        if (!complete || end + 1 >= size || data[end] != PCX_PALETTE_MARK) return 0;
        at = end;
    }
    const size_t after = at + 1;
    size_t have = size - after;
    if (have > 768) have = 768;
    // Only full triplets count: 100 bytes left give 33 colours, and the rest of rgb is not
    // written. The other branch pads with black and reports 256.
    if (rules.paletteWholeEntries) {
        std::memcpy(rgb, data + after, have / 3 * 3);
        return (int)(have / 3);
    }
    std::memset(rgb, 0, 768);
    std::memcpy(rgb, data + after, have);
    return 256;
}

namespace {

void Put16(std::vector<uint8_t> &b, unsigned v) {
    b.push_back((uint8_t)(v & 0xFF));
    b.push_back((uint8_t)((v >> 8) & 0xFF));
}

// One plane line in runs that end with it.
void EncodeLine(const std::vector<uint8_t> &line, std::vector<uint8_t> &out) {
    size_t i = 0;
    while (i < line.size()) {
        const uint8_t v = line[i];
        size_t run = 1;
        // Six bits limit a run to 63: a hundred fives become 0xFF 0x05 0xE5 0x05.
        while (i + run < line.size() && line[i + run] == v && run < 63)
            ++run;
        // A single byte from 0xC0 up would read as a run length, so it is written as a run of one:
        // 0xC8 becomes 0xC1 0xC8.
        if (run > 1 || v >= 0xC0) out.push_back((uint8_t)(0xC0 | run));
        out.push_back(v);
        i += run;
    }
}

} // namespace

int Pcx_Encode(const PcxSource &src, const uint8_t *rgb, int colours, const PcxWriteRules &rules,
               std::vector<uint8_t> *out) {
    if (!out || !src.pixels || src.width < 1 || src.height < 1 || src.width > 65535 || src.height > 65535)
        return 0;
    if (src.planes != 1 && src.planes != 3 && src.planes != 4) return 0;
    const int bytesPerLine = rules.evenLines ? (src.width + 1) & ~1 : src.width;
    std::vector<uint8_t> &b = *out;
    b.reserve(b.size() + PCX_HEADER_SIZE + (size_t)bytesPerLine * src.planes * src.height + 769);
    // The vector may already hold data, so the header's padding is measured from here.
    const size_t start = b.size();
    b.push_back(10); // manufacturer
    b.push_back(5);  // version
    b.push_back(1);  // run-length coded
    b.push_back(8);  // bits a plane
    Put16(b, 0);
    Put16(b, 0);
    Put16(b, (unsigned)(src.width - 1));
    Put16(b, (unsigned)(src.height - 1));
    Put16(b, rules.resolution);
    Put16(b, rules.resolution);
    // These 49 bytes bring the plane count to byte 65, where Pcx_ReadHeader expects it.
    b.resize(b.size() + 48 + 1, 0); // the 16-colour palette, reserved
    b.push_back((uint8_t)src.planes);
    Put16(b, (unsigned)bytesPerLine);
    Put16(b, 1); // palette information
    b.resize(start + PCX_HEADER_SIZE, 0);
    // The padding byte of an even line is never written below, so it stays 0.
    std::vector<uint8_t> line((size_t)bytesPerLine, 0);
    for (int y = 0; y < src.height; ++y) {
        const uint8_t *row = src.pixels + (size_t)y * src.stride;
        for (int p = 0; p < src.planes; ++p) {
            for (int x = 0; x < src.width; ++x)
                line[(size_t)x] = row[(size_t)x * src.pixelBytes + src.channel[p]];
            EncodeLine(line, b);
        }
    }
    if (src.planes == 1) {
        b.push_back(PCX_PALETTE_MARK);
        // The palette block is 768 bytes whatever is given; missing colours stay black.
        const int given = !rgb || colours < 0 ? 0 : colours > 256 ? 256 : colours;
        const size_t at = b.size();
        b.resize(at + 768, 0);
        if (given) std::memcpy(b.data() + at, rgb, (size_t)given * 3);
    }
    return 1;
}
