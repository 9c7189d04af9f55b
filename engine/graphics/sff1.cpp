// The layout of version-1.01 sprite archives (see sff1.h).
#include "engine/graphics/sff1.h"

#include <cstring>

namespace {

uint32_t U32(const uint8_t *p) {
    // Each byte is widened before its shift: left as an int, a top byte of 0x80 or more shifted by
    // 24 would reach the sign bit.
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}
uint16_t U16(const uint8_t *p) {
    return (uint16_t)(p[0] | p[1] << 8);
}

const uint64_t kHeaderSize = 512;

} // namespace

void Sff1_ReadHeader(const uint8_t *h, Sff1Header *o) {
    o->groupCount = U32(h + 16);
    o->imageCount = U32(h + 20);
    o->firstSubfile = U32(h + 24);
    o->subheaderSize = U32(h + 28);
    o->paletteType = h[32];
}

void Sff1_ReadSubheader(const uint8_t *p, SffV1Subheader *o) {
    o->next = U32(p);
    o->length = U32(p + 4);
    o->axisX = (int16_t)U16(p + 8);
    o->axisY = (int16_t)U16(p + 10);
    o->group = U16(p + 12);
    o->number = U16(p + 14);
    o->linked = U16(p + 16);
    o->samePalette = p[18];
    std::memcpy(o->comment, p + 19, sizeof o->comment);
}

uint64_t Sff1_FirstSubfile(const Sff1Header &header, const Sff1Rules &rules) {
    return rules.subfilesAfterHeader ? kHeaderSize : header.firstSubfile;
}

// The bytes of a file that subfiles may take.
static uint64_t Room(uint64_t fileSize, const Sff1Rules &rules) {
    if (rules.roomCountsHeader) return fileSize;
    // The test keeps the unsigned subtraction from wrapping on a file shorter than its header. A
    // 600-byte file leaves 88 bytes, so 88 / 32 = 2 subfiles, or 600 / 32 = 18 when the header
    // counts.
    return fileSize > kHeaderSize ? fileSize - kHeaderSize : 0;
}

uint64_t Sff1_MostSubfiles(uint64_t fileSize, const Sff1Rules &rules) {
    return Room(fileSize, rules) / SFF1_SUBHEADER_SIZE;
}

void Sff1_ReadSubfile(const uint8_t *sub, uint64_t at, uint64_t fileSize, const Sff1Rules &rules,
                      Sff1Subfile *out) {
    SffV1Subheader &h = out->head;
    Sff1_ReadSubheader(sub, &h);
    // Read as signed, a length of 0x80000000 or more is negative and so marks a link; read as
    // unsigned it is just a huge length.
    out->link = rules.signedLength ? (int32_t)h.length <= 0 : h.length == 0;
    out->samePalette = rules.samePaletteIsOne ? h.samePalette == 1 : h.samePalette != 0;
    const uint64_t start = at + SFF1_SUBHEADER_SIZE;
    const uint64_t left = fileSize > start ? fileSize - start : 0;
    uint64_t size = 0;
    if (!out->link) {
        switch (rules.pictureEnd) {
        case SFF1_PICTURE_TO_NEXT:
            // With `at` 512 the picture starts at 544: a `next` of 1000 gives 456 bytes whatever
            // the length says, and a `next` of 500 falls back to the length.
            size = h.next != 0 && h.next >= start ? h.next - start : h.length;
            break;
        case SFF1_PICTURE_TO_END:
            size = left;
            break;
        default:
            size = h.length;
            break;
        }
        if (size > left) size = left;
    }
    out->at = at;
    out->pictureAt = start;
    out->pictureSize = size;
    out->nextAt = rules.nextAfterPicture ? start + size : h.next;
}

void Sff1_ChainStart(Sff1Chain *chain, uint64_t fileSize, const Sff1Rules &rules) {
    chain->read.clear();
    chain->bytes = 0;
    chain->room = Room(fileSize, rules);
    chain->count = 0;
    chain->earlier = 0;
}

int Sff1_ChainVisit(Sff1Chain *chain, const Sff1Subfile &s) {
    const auto known = chain->read.find(s.at);
    if (known != chain->read.end()) {
        chain->earlier = known->second;
        return SFF1_CHAIN_AGAIN;
    }
    uint64_t picture = s.link ? 0 : s.pictureSize;
    // A picture read to the file's end would charge the whole rest of the file to its subfile, so
    // the smaller number counts: a length of 100 against 5000 bytes read adds 32 + 100.
    if (s.head.length < picture) picture = s.head.length;
    chain->bytes += SFF1_SUBHEADER_SIZE + picture;
    // The refused subfile stays out of `read` and `count`, though `bytes` already includes it.
    if (chain->bytes > chain->room) return SFF1_CHAIN_TOO_LONG;
    chain->read.emplace(s.at, chain->count++);
    return SFF1_CHAIN_OK;
}
