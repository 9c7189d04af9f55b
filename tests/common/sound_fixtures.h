// Small writers for the sound tests and benchmarks: WAV images and sound archives, built
// by code so that each test shows what its file holds. The tests' one WAV writer, for what the
// kit's writer (gen::MonoWav16, plain 16-bit mono) cannot make: 8-bit and stereo sounds, other
// format tags, chunks in odd orders, sizes that lie.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/common/files.h"

namespace sfxtest {

typedef std::vector<uint8_t> Bytes;

inline void Put16(Bytes *b, uint32_t v) {
    b->push_back((uint8_t)v);
    b->push_back((uint8_t)(v >> 8));
}
inline void Put32(Bytes *b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
inline void PutId(Bytes *b, const char *id) {
    for (int i = 0; i < 4; i++)
        b->push_back((uint8_t)id[i]);
}

inline void PutChunk(Bytes *b, const char *id, const Bytes &body, bool pad = true) {
    PutId(b, id);
    Put32(b, (uint32_t)body.size());
    b->insert(b->end(), body.begin(), body.end());
    if (pad && (body.size() & 1)) b->push_back(0);
}

inline Bytes FmtBody(uint32_t rate, int bits, int channels, int tag = 1, int extra = -1) {
    Bytes f;
    Put16(&f, tag);
    Put16(&f, channels);
    Put32(&f, rate);
    Put32(&f, rate * channels * (bits / 8));
    Put16(&f, channels * (bits / 8));
    Put16(&f, bits);
    if (extra >= 0) { // extension size field and that many bytes
        Put16(&f, extra);
        f.insert(f.end(), extra, 0);
    }
    return f;
}

// A RIFF/WAVE image from chunks given in order (each already id + size + body).
inline Bytes Riff(const std::vector<Bytes> &chunks) {
    Bytes body;
    PutId(&body, "WAVE");
    for (const Bytes &c : chunks)
        body.insert(body.end(), c.begin(), c.end());
    Bytes out;
    PutId(&out, "RIFF");
    Put32(&out, (uint32_t)body.size());
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

inline Bytes Chunk(const char *id, const Bytes &body, bool pad = true) {
    Bytes c;
    PutChunk(&c, id, body, pad);
    return c;
}

// A plain PCM WAV image.
inline Bytes MakeWav(uint32_t rate, int bits, int channels, const Bytes &samples) {
    return Riff({Chunk("fmt ", FmtBody(rate, bits, channels)), Chunk("data", samples)});
}

// Unsigned 8-bit mono sine of `frames` frames.
inline Bytes SineU8(int frames, double rate, double hz, double amp = 100) {
    Bytes b(frames);
    for (int i = 0; i < frames; i++)
        b[i] = (uint8_t)(128 + (int)std::lround(amp * std::sin(2 * 3.14159265358979 * hz * i / rate)));
    return b;
}

// Signed 16-bit little-endian samples.
inline Bytes S16(const std::vector<int16_t> &v) {
    Bytes b;
    for (int16_t s : v)
        Put16(&b, (uint16_t)s);
    return b;
}

struct SndSound {
    int32_t group, number;
    Bytes wav;
};

// A sound archive as the system writes it: 512-byte header, then one
// 16-byte subheader and the WAV image per sound.
inline Bytes MakeSnd(const std::vector<SndSound> &sounds) {
    Bytes b;
    for (char c : "VandelorSnd") // the 12-byte signature, its terminating zero included
        b.push_back(uint8_t(c));
    b.push_back(1);
    b.push_back(0);
    b.push_back(1);
    b.push_back(0);
    Put32(&b, (uint32_t)sounds.size());
    Put32(&b, 512);
    b.resize(512, 0);
    for (const SndSound &s : sounds) {
        Put32(&b, (uint32_t)(b.size() + 16 + s.wav.size()));
        Put32(&b, (uint32_t)s.wav.size());
        Put32(&b, (uint32_t)s.group);
        Put32(&b, (uint32_t)s.number);
        b.insert(b.end(), s.wav.begin(), s.wav.end());
    }
    return b;
}

inline void PatchU32(Bytes *b, size_t at, uint32_t v) {
    (*b)[at] = (uint8_t)v;
    (*b)[at + 1] = (uint8_t)(v >> 8);
    (*b)[at + 2] = (uint8_t)(v >> 16);
    (*b)[at + 3] = (uint8_t)(v >> 24);
}

inline bool WriteFile(const std::string &path, const Bytes &b) {
    return tkt::WriteFile(path, b);
}

inline Bytes ReadFile(const std::string &path) {
    const std::string s = tkt::ReadFile(path);
    return Bytes(s.begin(), s.end());
}

} // namespace sfxtest
