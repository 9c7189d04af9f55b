// Tones for the sound tests: WAV images of sine tones made by code (any rate, 8 or 16 bits, mono or
// stereo with another pitch on the right), and what a recording of 16-bit frames holds: where each
// tone sounds and at what frequency.
#pragma once

#include <algorithm>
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

// How strongly one pitch sounds in one channel of interleaved 16-bit frames over the window of
// `length` frames from `from`: the amplitude of `hz` in it, weighted by a Hann window (a tone of
// amplitude A that fills the window gives A; one that covers half its weight, A / 2; a pitch
// 120 Hz or more away, in a window of 30 ms or more, under a thirtieth of its own).
inline double AmplitudeAt(const std::vector<int16_t> &v, int channels, int channel, long from, long length,
                          double hz, int rate) {
    const double pi = 3.14159265358979323846;
    const double step = 2 * pi * hz / rate;
    double re = 0, im = 0, weight = 0;
    for (long k = 0; k < length; k++) {
        const double w = 0.5 - 0.5 * std::cos(2 * pi * ((double)k + 0.5) / (double)length);
        const double x = v[(size_t)(from + k) * channels + channel];
        re += w * x * std::cos(step * (double)k);
        im -= w * x * std::sin(step * (double)k);
        weight += w;
    }
    return 2 * std::sqrt(re * re + im * im) / weight;
}

// The longest stretch of a recording over which one pitch sounds, whatever else sounds with it:
// where it starts and how long it lasts in seconds, and its amplitude (0 and 0 when the pitch
// never rises above `floor`). The pitch's amplitude is followed in windows of 30 ms a millisecond
// apart. Each stretch where it rises above `floor` is measured at half its own peak, from where
// the amplitude rises through that to where it falls through it again: a tone's start and end
// (the window's middle on them, the window holds half its weight), each placed between two steps,
// however loud the tone is against the other sounds of the mix. A sweep that passes the pitch (at
// 650 Hz a second or faster) sounds at it for a tenth of a second at most.
struct PitchStretch {
    double start = 0, seconds = 0, amplitude = 0;
};
inline PitchStretch LongestAtPitch(const std::vector<int16_t> &v, int channels, int channel, double hz,
                                   int rate, double floor = 600) {
    const long window = std::lround(0.03 * rate), hop = rate / 1000;
    const long frames = (long)v.size() / channels;
    // AmplitudeAt for each window, its weights and the pitch's phases worked out once
    const double pi = 3.14159265358979323846;
    std::vector<double> re(window), im(window);
    double weight = 0;
    for (long k = 0; k < window; k++) {
        const double w = 0.5 - 0.5 * std::cos(2 * pi * ((double)k + 0.5) / (double)window);
        re[k] = w * std::cos(2 * pi * hz / rate * (double)k);
        im[k] = -w * std::sin(2 * pi * hz / rate * (double)k);
        weight += w;
    }
    std::vector<double> amp;
    for (long from = 0; from + window <= frames; from += hop) {
        double a = 0, b = 0;
        for (long k = 0; k < window; k++) {
            const double x = v[(size_t)(from + k) * channels + channel];
            a += re[k] * x;
            b += im[k] * x;
        }
        amp.push_back(2 * std::sqrt(a * a + b * b) / weight);
    }
    // a step's position: the middle of its window; an edge between the two steps around it
    const auto at = [&](size_t i) { return (double)i * hop + (double)window / 2; };
    const auto cross = [&](size_t below, size_t above, double level) {
        return at(below) + (at(above) - at(below)) * (level - amp[below]) / (amp[above] - amp[below]);
    };
    PitchStretch best;
    for (size_t i = 0; i < amp.size();) {
        if (amp[i] < floor) {
            ++i;
            continue;
        }
        size_t last = i;
        while (last + 1 < amp.size() && amp[last + 1] >= floor)
            ++last;
        double own = 0;
        for (size_t k = i; k <= last; k++)
            own = std::max(own, amp[k]);
        // the runs above half the stretch's own peak, each from its crossings
        for (size_t k = i; k <= last;) {
            if (amp[k] < own / 2) {
                ++k;
                continue;
            }
            size_t end = k;
            while (end + 1 <= last && amp[end + 1] >= own / 2)
                ++end;
            const double from = k > 0 ? cross(k - 1, k, own / 2) : at(k);
            const double to = end + 1 < amp.size() ? cross(end + 1, end, own / 2) : at(end);
            if ((to - from) / rate > best.seconds) {
                best.start = from / rate;
                best.seconds = (to - from) / rate;
                best.amplitude = own;
            }
            k = end + 1;
        }
        i = last + 1;
    }
    return best;
}

// The pitch that sounds in one channel over [from, to) of a recording, looked for within 3 % of
// `hz` in steps of 0.05 %: the one of greatest amplitude over that stretch (a tone of its own
// there is found to within the step, whatever sounds with it further away).
inline double PitchNear(const std::vector<int16_t> &v, int channels, int channel, long from, long to,
                        double hz, int rate) {
    double best = hz, bestAmplitude = -1;
    for (int k = -60; k <= 60; k++) {
        const double f = hz * (1 + 0.0005 * k);
        const double a = AmplitudeAt(v, channels, channel, from, to - from, f, rate);
        if (a > bestAmplitude) bestAmplitude = a, best = f;
    }
    return best;
}

} // namespace sfxtest
