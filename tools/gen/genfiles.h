// Shared pieces of the data generators (gamegen, the character generator): the output
// folder and its file writers, little-endian byte writers, 8-bit pictures with their PCX
// encoding, synthesised WAV tones and the answer lists from which tolvek builds sound
// archives. Everything is made by code; nothing is read.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/graphics/pcx.h"

namespace gen {

// Every relative path below is taken inside this folder.
void SetOutputRoot(const std::string &root);
// Creates the folder (relative; "" the root itself) and its missing parents.
void MakeDir(const std::string &rel);
// Writes a file whole (through a temporary file renamed into place); a failure is printed
// and remembered.
void WriteBytes(const std::string &rel, const std::vector<uint8_t> &bytes);
void WriteText(const std::string &rel, const std::string &text);
// True once any write failed.
bool OutputFailed();

void Put16(std::vector<uint8_t> &b, unsigned v);
void Put32(std::vector<uint8_t> &b, uint32_t v);

struct Rgb {
    uint8_t r, g, b;
};

// An 8-bit indexed picture; drawing outside it is clipped.
struct Image {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    Image(int width, int height) : w(width), h(height), px((size_t)width * height, 0) {}
    void set(int x, int y, int v) {
        if (x >= 0 && y >= 0 && x < w && y < h) px[(size_t)y * w + x] = (uint8_t)v;
    }
    int get(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h ? px[(size_t)y * w + x] : 0; }
    void fill(int x1, int y1, int x2, int y2, int v) {
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x)
                set(x, y, v);
    }
    void frame(int x1, int y1, int x2, int y2, int v) {
        for (int x = x1; x <= x2; ++x)
            set(x, y1, v), set(x, y2, v);
        for (int y = y1; y <= y2; ++y)
            set(x1, y, v), set(x2, y, v);
    }
};

// 8-bit run-length PCX with its 256-colour palette, written as kGenPcxWrite says
// (engine/graphics/pcx.h).
extern const PcxWriteRules kGenPcxWrite;
std::vector<uint8_t> EncodePCX(const Image &img, const std::vector<Rgb> &pal);
// A 768-byte ACT palette: the colours written from the last to the first, as the engine reads them.
std::vector<uint8_t> EncodeACT(const std::vector<Rgb> &pal);

// The generator's one WAV writer: 16-bit mono plain PCM samples at `rate` Hz as a WAV file.
std::vector<uint8_t> MonoWav16(uint32_t rate, const std::vector<int16_t> &samples);
// 16-bit mono PCM at 22050 Hz: a tone gliding from f0 to f1 with a decaying envelope.
std::vector<uint8_t> ToneWav(double f0, double f1, double seconds, double volume);

// One picture of a sprite set: its (group, number), its PCX file under sprites/ and its axis.
struct SpriteEntry {
    int group, number;
    std::string file;
    int axisX, axisY;
};
// Writes the pictures as PCX files into <root>/sprites and the definition <name>-sff.def from
// which kelbin2, run in the root, builds <name>.sff (every picture with the palette pal).
void WriteSpriteSet(const std::string &name, const std::vector<std::pair<SpriteEntry, Image>> &sprites,
                    const std::vector<Rgb> &pal);

struct SoundEntry {
    std::string file;
    int group, number;
    std::vector<uint8_t> wav;
};
// Writes the WAV files into <folder>/sounds and the answer list <folder>/<name>-snd.txt from
// which tolvek, run in <folder>, builds <name>.snd.
void WriteSoundSet(const std::string &folder, const std::string &name, const std::vector<SoundEntry> &sounds);

} // namespace gen
