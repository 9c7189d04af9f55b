// Short looping tunes for the game's music, synthesised by code: a melody, a bass line and a
// light drum pattern on a grid of eighth notes, written as a 16-bit mono WAV at 22050 Hz.
// The tune's length is a whole number of eighths, every note fades out before its slot ends
// and the echo wraps round the end, so the file loops without a click or a gap.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gen {

// One voice's notes, one word per eighth separated by blanks: a note name with its octave
// ("C4", "F#3", "Bb5"), "-" to hold the note before, "." for a rest. Drums: "k" kick, "s"
// snare, "h" hi-hat, "." nothing.
struct Tune {
    int bpm = 120;
    std::string melody;
    std::string bass;
    std::string drums;
    // Melody timbre: 0 soft square (odd harmonics), 1 bright saw (all harmonics), 2 hollow
    // (first and third harmonics, like a flute).
    int timbre = 0;
    double echo = 0.25; // gain of the melody's echo, three sixteenths later
};

// The tune as a WAV file. Voices of different lengths are repeated up to the longest one.
std::vector<uint8_t> TuneWav(const Tune &tune);

// The MIDI number of a note name ("A4" = 69), or -1 when it is not one.
int NoteNumber(const std::string &name);

} // namespace gen
