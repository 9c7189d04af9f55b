// Music files of the kinds the music subsystems meet, made by code for the tests: a small tracker
// module, a standard MIDI file, and a WAV tone encoded by ffmpeg (installed by scripts/install-deps)
// into Ogg Vorbis or MP3.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/common/files.h"
#include "tests/common/tool_runner.h"

namespace musictest {

typedef std::vector<unsigned char> Bytes;

// A four-channel module ("M.K."): one sample (a square wave), one pattern that plays it on the
// first row.
inline Bytes MakeMod() {
    Bytes b(20, 0);
    memcpy(b.data(), "test module", 11);
    for (int s = 0; s < 31; s++) {
        Bytes h(30, 0);
        if (s == 0) {
            const int words = 4000;
            h[22] = (unsigned char)(words >> 8);
            h[23] = (unsigned char)(words & 0xFF);
            h[25] = 64; // volume
            h[29] = 1;  // repeat length 1 word: no loop
        }
        b.insert(b.end(), h.begin(), h.end());
    }
    b.push_back(1);   // song length
    b.push_back(127); // restart
    for (int i = 0; i < 128; i++)
        b.push_back(0);
    const char *tag = "M.K.";
    b.insert(b.end(), tag, tag + 4);
    Bytes pattern(64 * 4 * 4, 0);
    const int period = 428;
    pattern[0] = (unsigned char)(0x00 | (period >> 8));
    pattern[1] = (unsigned char)(period & 0xFF);
    pattern[2] = 0x10; // sample 1
    b.insert(b.end(), pattern.begin(), pattern.end());
    for (int i = 0; i < 8000; i++)
        b.push_back((unsigned char)((i / 20) % 2 ? 60 : (unsigned char)-60));
    return b;
}

// A standard MIDI file of one track: a piano's middle A held for half a second.
inline Bytes MakeMidi() {
    const unsigned char head[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96};
    const unsigned char events[] = {0x00, 0xC0, 0x00,        // program 0
                                    0x00, 0x90, 69,   100,   // note on
                                    0x60, 0x80, 69,   0,     // 96 ticks (half a second) later off
                                    0x00, 0xFF, 0x2F, 0x00}; // end of track
    Bytes b(head, head + sizeof head);
    const unsigned char track[] = {'M', 'T', 'r', 'k', 0, 0, 0, (unsigned char)sizeof events};
    b.insert(b.end(), track, track + sizeof track);
    b.insert(b.end(), events, events + sizeof events);
    return b;
}

// The WAV file `wav` encoded by ffmpeg with `codec` (libvorbis, libmp3lame) into `out`; "" or why
// not.
inline std::string FfmpegEncode(const std::string &wav, const char *codec, const std::string &out) {
    const tkt::ToolRun r = tkt::RunTool(
        "/usr/bin/ffmpeg", {"-nostdin", "-v", "error", "-y", "-i", wav, "-c:a", codec, out}, ".");
    if (r.exitCode != 0)
        return std::string("ffmpeg (the Debian package scripts/install-deps installs) did not write ") + out +
               ": " + r.out + r.err;
    return "";
}

} // namespace musictest
