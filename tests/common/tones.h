// Tones for the sound tests: WAV images of sine tones made by code (any rate, 8 or 16 bits, mono or
// stereo with another pitch on the right), and what a recording of 16-bit frames holds: where each
// tone sounds and at what frequency.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tests/common/sound_fixtures.h"

namespace sfxtest {

// The right channel of a stereo tone sounds this much higher than the left, so that a swap or a
// mix of the two channels shows.
const double kRightPitch = 1.25;

// A plain PCM WAV image of a sine tone: `seconds` long at `rate` Hz, `hz` on the left (and only)
// channel, hz x kRightPitch on the right of a stereo one, at half the full scale. Starts and ends at
// a zero of the sine's phase.
inline Bytes ToneWav(uint32_t rate, int bits, int channels, double seconds, double hz) {
    const long frames = std::lround(seconds * rate);
    Bytes samples;
    const double pi = 3.14159265358979323846;
    for (long i = 0; i < frames; i++)
        for (int c = 0; c < channels; c++) {
            const double f = c == 0 ? hz : hz * kRightPitch;
            const double v = 0.5 * std::sin(2 * pi * f * (double)i / rate);
            if (bits == 8)
                samples.push_back((uint8_t)(128 + std::lround(v * 127)));
            else
                Put16(&samples, (uint16_t)(int16_t)std::lround(v * 32767));
        }
    return MakeWav(rate, bits, channels, samples);
}

// The same tone as a WAVE_FORMAT_EXTENSIBLE file (format tag 0xFFFE, the PCM sub-format), as
// ffmpeg writes one above 48000 Hz.
inline Bytes ToneWavExtensible(uint32_t rate, int bits, int channels, double seconds, double hz) {
    const Bytes plain = ToneWav(rate, bits, channels, seconds, hz);
    Bytes fmt = FmtBody(rate, bits, channels, 0xFFFE);
    Put16(&fmt, 22);                        // extension size
    Put16(&fmt, bits);                      // valid bits
    Put32(&fmt, channels == 1 ? 0x4 : 0x3); // channel mask
    const uint8_t pcm[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    fmt.insert(fmt.end(), pcm, pcm + 16);
    const Bytes data(plain.begin() + 44, plain.end()); // ToneWav's data body follows its 44 bytes
    return Riff({Chunk("fmt ", fmt), Chunk("data", data)});
}

// A WAV file that reads as two sounds: the tone for a reader that pads every odd-sized chunk to an
// even size, as RIFF asks, and a format chunk of `other` (a format chunk's body, FmtBody) over the
// same samples for a reader that forgets the pad byte. A LIST chunk of one byte moves the second
// reader one byte back, where it reads a LIST chunk of L bytes: the first reader sees there a chunk
// of L / 256 bytes (the LIST body starts with a zero), and finds the tone's format and data chunks
// inside the second reader's LIST; after that LIST the second reader finds `other` and the data.
inline Bytes TwoFacedWav(const Bytes &other, uint32_t rate, int bits, int channels, double seconds,
                         double hz) {
    const Bytes tone = ToneWav(rate, bits, channels, seconds, hz);
    const Bytes inner(tone.begin() + 12, tone.end()); // the tone's format and data chunks
    const Bytes samples(tone.begin() + 44, tone.end());
    uint32_t size = 256; // the LIST the second reader sees: L / 256 bytes for the first
    while (1 + size / 256 + (size / 256 & 1) + inner.size() > size)
        size += 256;
    const uint32_t skip = size / 256;
    Bytes list(1 + skip + (skip & 1), 0);
    list.insert(list.end(), inner.begin(), inner.end());
    list.resize(size, 0);
    Bytes hidden;
    PutId(&hidden, "LIST");
    Put32(&hidden, size);
    hidden.insert(hidden.end(), list.begin(), list.end());
    // the one-byte LIST without its pad byte: the first reader takes the hidden LIST's "L" as that
    // pad byte
    Bytes odd = Chunk("LIST", Bytes(1, 'x'), false);
    return Riff({odd, hidden, Chunk("fmt ", other, false), Chunk("data", samples, false)});
}

// A stretch [first, last] of frames of a recording that is not silent.
struct Span {
    long first, last;
    double Seconds(int rate) const { return (double)(last - first + 1) / rate; }
};

// The stretches of interleaved 16-bit frames in which some channel's sample is louder than
// `threshold`, parted by at least `gap` frames of quieter samples.
inline std::vector<Span> Spans(const std::vector<int16_t> &v, int channels, long gap, int threshold = 600) {
    std::vector<Span> spans;
    const long frames = (long)v.size() / channels;
    for (long i = 0; i < frames; i++) {
        bool loud = false;
        for (int c = 0; c < channels; c++)
            loud = loud || std::abs((int)v[(size_t)i * channels + c]) > threshold;
        if (!loud) continue;
        if (!spans.empty() && i - spans.back().last <= gap)
            spans.back().last = i;
        else
            spans.push_back({i, i});
    }
    return spans;
}

// The frequency of one channel of interleaved 16-bit frames over [from, to), from the first and
// the last rising zero crossing in it (each placed between its two samples) and the cycles
// between them; 0 when there are fewer than two.
inline double Frequency(const std::vector<int16_t> &v, int channels, int channel, long from, long to,
                        int rate) {
    double first = -1, last = -1;
    long cycles = -1;
    for (long i = from + 1; i < to; i++) {
        const double a = v[(size_t)(i - 1) * channels + channel], b = v[(size_t)i * channels + channel];
        if (a < 0 && b >= 0) {
            const double at = (double)(i - 1) + (-a) / (b - a);
            if (first < 0) first = at;
            last = at;
            cycles++;
        }
    }
    if (cycles < 1) return 0;
    return cycles * (double)rate / (last - first);
}

} // namespace sfxtest
