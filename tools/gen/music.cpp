// Short looping tunes (see music.h).
#include "tools/gen/music.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "tools/gen/genfiles.h"

namespace gen {

namespace {

const int kRate = 22050;

std::vector<std::string> Words(const std::string &text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    std::string w;
    while (in >> w)
        out.push_back(w);
    return out;
}

// A tune is written in the generator's own source: a word it cannot read is a mistake there,
// and the build stops rather than leave a note out.
[[noreturn]] void Refuse(const char *what, const std::string &word) {
    std::fprintf(stderr, "gamegen: not a %s: \"%s\"\n", what, word.c_str());
    std::exit(1);
}

// A note of a voice: its first eighth, its length in eighths and its MIDI number.
struct Note {
    int start, length, midi;
};

std::vector<Note> Notes(const std::vector<std::string> &words) {
    std::vector<Note> notes;
    for (int i = 0; i < (int)words.size(); ++i) {
        const std::string &w = words[(size_t)i];
        if (w == "-") {
            if (!notes.empty() && notes.back().start + notes.back().length == i) notes.back().length++;
            continue;
        }
        if (w == ".") continue;
        int m = NoteNumber(w);
        if (m < 0) Refuse("note", w);
        notes.push_back({i, 1, m});
    }
    return notes;
}

double Frequency(int midi) {
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// Attack, a decay to the sustain level, and a release that reaches 0 at the note's end.
double Envelope(int i, int n, double sustain) {
    const int attack = kRate / 200, decay = kRate / 12, release = kRate / 40;
    double e;
    if (i < attack)
        e = (double)i / attack;
    else if (i < attack + decay)
        e = 1.0 - (1.0 - sustain) * (i - attack) / decay;
    else
        e = sustain;
    int left = n - i;
    if (left < release) e *= (double)left / release;
    return e;
}

// One sample of the melody's wave at phase p (radians) with the timbre's harmonics, kept
// below the Nyquist frequency for the note's pitch f.
double Wave(double p, double f, int timbre) {
    double v = 0;
    for (int k = 1; k <= 9; ++k) {
        if (f * k >= kRate / 2.0) break;
        double a = 0;
        if (timbre == 0)
            a = k % 2 ? 1.0 / k : 0;
        else if (timbre == 1)
            a = 0.8 / k;
        else
            a = k == 1 ? 1.0 : k == 3 ? 0.25 : 0;
        if (a != 0) v += a * std::sin(k * p);
    }
    return v;
}

} // namespace

int NoteNumber(const std::string &name) {
    static const int kSteps[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    if (name.size() < 2) return -1;
    char letter = name[0];
    if (letter < 'A' || letter > 'G') return -1;
    int step = kSteps[letter - 'A'];
    size_t at = 1;
    if (name[at] == '#')
        step++, at++;
    else if (name[at] == 'b')
        step--, at++;
    if (at + 1 != name.size() || name[at] < '0' || name[at] > '8') return -1;
    return (name[at] - '0' + 1) * 12 + step;
}

std::vector<uint8_t> TuneWav(const Tune &tune) {
    const std::vector<std::string> melody = Words(tune.melody), bass = Words(tune.bass),
                                   drums = Words(tune.drums);
    const int slots = (int)std::max(melody.size(), std::max(bass.size(), drums.size()));
    const double eighth = 30.0 * kRate / (tune.bpm > 0 ? tune.bpm : 120);
    const int total = (int)std::lround(slots * eighth);
    auto at = [&](int slot) { return (int)std::lround(slot * eighth); };
    std::vector<double> lead((size_t)total, 0.0), mix((size_t)total, 0.0);

    // The voices repeat up to the longest one.
    auto repeatNotes = [&](const std::vector<std::string> &words) {
        std::vector<Note> out;
        if (words.empty()) return out;
        std::vector<Note> once = Notes(words);
        for (int base = 0; base < slots; base += (int)words.size())
            for (Note n : once)
                if (base + n.start < slots) {
                    n.start += base;
                    n.length = std::min(n.length, slots - n.start);
                    out.push_back(n);
                }
        return out;
    };

    for (const Note &n : repeatNotes(melody)) {
        const int s0 = at(n.start), len = at(n.start + n.length) - s0;
        const double f = Frequency(n.midi);
        for (int i = 0; i < len && s0 + i < total; ++i) {
            double t = (double)i / kRate;
            double vibrato = i > kRate / 5 ? 0.004 * std::sin(2 * M_PI * 5.5 * t) : 0;
            double p = 2 * M_PI * f * t * (1 + vibrato);
            lead[(size_t)(s0 + i)] += 0.22 * Envelope(i, len, 0.7) * Wave(p, f, tune.timbre);
        }
    }
    for (const Note &n : repeatNotes(bass)) {
        const int s0 = at(n.start), len = at(n.start + n.length) - s0;
        const double f = Frequency(n.midi);
        for (int i = 0; i < len && s0 + i < total; ++i) {
            double p = 2 * M_PI * f * i / kRate;
            // A rounded triangle: the fundamental with a little of the third harmonic.
            double v = std::sin(p) - std::sin(3 * p) / 9.0;
            mix[(size_t)(s0 + i)] += 0.30 * Envelope(i, len, 0.8) * v;
        }
    }
    uint32_t seed = 0x2468ace1u;
    auto noise = [&]() {
        seed = seed * 1664525u + 1013904223u;
        return (double)(seed >> 8) / (1u << 23) - 1.0;
    };
    for (const std::string &w : drums)
        if (w != "k" && w != "s" && w != "h" && w != ".") Refuse("drum", w);
    for (int slot = 0; slot < slots && !drums.empty(); ++slot) {
        const std::string &w = drums[(size_t)(slot % drums.size())];
        const int s0 = at(slot), len = at(slot + 1) - s0;
        double last = 0;
        for (int i = 0; i < len && s0 + i < total; ++i) {
            double t = (double)i / kRate, v = 0;
            double fade = std::min(1.0, (len - i) / (kRate / 100.0));
            if (w == "k") {
                // A falling sine: 120 Hz down to 50 Hz.
                double f = 50 + 70 * std::exp(-t * 30);
                v = 0.45 * std::exp(-t * 18) * std::sin(2 * M_PI * f * t);
            } else if (w == "s") {
                v = 0.16 * std::exp(-t * 22) * noise() +
                    0.08 * std::exp(-t * 30) * std::sin(2 * M_PI * 190 * t);
            } else if (w == "h") {
                // Differenced noise is bright: a closed hi-hat.
                double n = noise();
                v = 0.07 * std::exp(-t * 90) * (n - last);
                last = n;
            }
            mix[(size_t)(s0 + i)] += v * fade;
        }
    }

    // The melody's echo wraps round the end, so that the loop's start hears the end's echo.
    const int delay = (int)std::lround(eighth * 1.5);
    for (int i = 0; i < total; ++i) {
        double e = tune.echo * lead[(size_t)((i - delay + total) % total)] +
                   tune.echo * tune.echo * lead[(size_t)((i - 2 * delay + 2 * total) % total)];
        mix[(size_t)i] += lead[(size_t)i] + e;
    }

    std::vector<int16_t> samples;
    samples.reserve(mix.size());
    for (double v : mix) {
        // A soft limit keeps loud chords from clipping hard.
        int s = (int)std::lround(std::tanh(v) * 0.85 * 32767);
        samples.push_back((int16_t)s);
    }
    return MonoWav16(kRate, samples);
}

} // namespace gen
