// The version words every reader of sprite archives meets, with whether it takes them: each
// program's tests read one small archive of each case (VersionCaseFile) and must agree with
// this table, so an archive one program opens is one every other opens too.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "tests/graphics/sprdata_sffwriter.h"

namespace sfftest {

struct VersionCase {
    const char *name;
    uint32_t word;   // the version word at offset 12
    uint32_t compat; // a version-2 body: its compatible version
    bool badSignature;
    bool taken;
};

inline const VersionCase kVersionCases[] = {
    {"1.00", 0x01000000u, 0, false, false},
    {"1.01", 0x01000100u, 0, false, true},
    {"1.02", 0x01000200u, 0x02000000u, false, false},
    {"1.80", 0x01800000u, 0x02000000u, false, false},
    {"2.00", 0x02000000u, 0x02000000u, false, true},
    {"2.00 asking a 2.02 reader", 0x02000000u, 0x02000200u, false, false},
    {"2.01", 0x02000100u, 0x02000100u, false, true},
    {"2.02", 0x02000200u, 0x02000200u, false, false},
    {"9.01", 0x09000100u, 0x02000100u, false, false},
    {"bad signature", 0x02000100u, 0x02000100u, true, false},
};

// A 4 x 2 sprite (0, 0) of colours 1 to 8 on a 256-colour palette, in an archive of the case's
// version word: a version-1 body for words below 1.02, else a version-2 one (what a reader that
// read every word from 1.02 on as version 2 would take).
inline Bytes VersionCaseFile(const VersionCase &c) {
    Bytes pixels;
    for (int i = 0; i < 8; i++)
        pixels.push_back(uint8_t(1 + i));
    Bytes rgb;
    for (int i = 0; i < 256; i++) {
        rgb.push_back(uint8_t(i));
        rgb.push_back(uint8_t(255 - i));
        rgb.push_back(uint8_t(i * 3));
    }
    Bytes file;
    if (c.word < 0x01000200u) {
        Spr1 sprite{};
        sprite.w = 4;
        sprite.h = 2;
        sprite.pixels = pixels;
        sprite.palette = rgb;
        file = WriteV1({sprite});
        set32(file, 12, c.word);
    } else {
        Bytes rgba;
        for (int i = 0; i < 256; i++)
            rgba.insert(rgba.end(), {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2], 255});
        Pal2 palette{};
        palette.group = palette.number = 1;
        palette.colours = 256;
        palette.rgba = rgba;
        Spr2 sprite{};
        sprite.width = 4;
        sprite.height = 2;
        sprite.format = CODEC_RLE8;
        sprite.depth = 8;
        sprite.pixels = pixels;
        file = WriteV2(c.word, {palette}, {sprite}, nullptr, c.compat);
    }
    if (c.badSignature) file[8] = 'X'; // "VandelorXpr"
    return file;
}

// Why the engine's reader and tovrin's refuse a case they do not take.
inline std::string RefusalReason(const VersionCase &c) {
    if (c.badSignature) return "not a sprite archive";
    if (c.compat > 0x02000100u && c.word == 0x02000000u)
        return "a sprite archive that asks for a newer reader (compatible version 02000200)";
    char word[9];
    std::snprintf(word, sizeof word, "%08X", c.word);
    return std::string("a sprite archive of an unknown version (") + word + ")";
}

} // namespace sfftest
