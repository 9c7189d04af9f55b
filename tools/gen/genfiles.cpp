// Shared pieces of the data generators (see genfiles.h).
#include "tools/gen/genfiles.h"

#include <cmath>
#include <cstdio>
#include <sys/stat.h>

namespace gen {

namespace {
std::string g_root = ".";
// Set by a failed write and never cleared, so a generator can write all its files and ask
// OutputFailed once at the end.
bool g_failed = false;
} // namespace

void SetOutputRoot(const std::string &root) {
    g_root = root;
}

void MakeDir(const std::string &rel) {
    std::string path = rel.empty() ? g_root : g_root + "/" + rel;
    // Cuts the path at each slash and at its end, parents first: root "out" with "a/b" makes
    // "out", "out/a", "out/a/b". Starting at 1 skips the leading slash of an absolute root. The
    // result of mkdir is ignored because it also fails for a folder that already exists.
    for (size_t i = 1; i <= path.size(); ++i)
        if (i == path.size() || path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
}

// Does not create folders: the one that holds the file must exist already.
void WriteBytes(const std::string &rel, const std::vector<uint8_t> &bytes) {
    std::string path = g_root + "/" + rel;
    std::string tmp = path + ".tmp";
    FILE *f = std::fopen(tmp.c_str(), "wb");
    bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Buffered bytes may reach the disk only here, so a full disk can first show as a failed
    // close.
    if (f && std::fclose(f) != 0) ok = false;
    // The rename comes only after a complete write and close, so a failure leaves any earlier file
    // at this path as it was.
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "gamegen: cannot write %s\n", path.c_str());
        std::remove(tmp.c_str());
        g_failed = true;
    }
}

void WriteText(const std::string &rel, const std::string &text) {
    WriteBytes(rel, std::vector<uint8_t>(text.begin(), text.end()));
}

bool OutputFailed() {
    return g_failed;
}

// Low byte first, higher bits dropped: 0x1234 gives 34 12.
void Put16(std::vector<uint8_t> &b, unsigned v) {
    b.push_back((uint8_t)(v & 0xFF));
    b.push_back((uint8_t)((v >> 8) & 0xFF));
}
void Put32(std::vector<uint8_t> &b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back((uint8_t)((v >> (8 * i)) & 0xFF));
}

// The generator's PCX writing: plane lines of an even number of bytes, 72 dots per inch.
const PcxWriteRules kGenPcxWrite = {
    .evenLines = 1,
    .resolution = 72,
};

// 8-bit run-length PCX with its 256-colour palette.
std::vector<uint8_t> EncodePCX(const Image &img, const std::vector<Rgb> &pal) {
    std::vector<uint8_t> rgb;
    for (size_t i = 0; i < pal.size() && i < 256; ++i)
        rgb.insert(rgb.end(), {pal[i].r, pal[i].g, pal[i].b});
    const PcxSource source = {img.px.data(), (size_t)img.w, 1, {0, 0, 0, 0}, img.w, img.h, 1};
    std::vector<uint8_t> b;
    Pcx_Encode(source, rgb.data(), (int)(rgb.size() / 3), kGenPcxWrite, &b);
    return b;
}

std::vector<uint8_t> EncodeACT(const std::vector<Rgb> &pal) {
    std::vector<uint8_t> b;
    // Counts down so that colour 0 lands in the last three bytes. Missing colours become black: a
    // palette of 16 starts with 240 black entries, then colours 15 to 0.
    for (int i = 255; i >= 0; --i) {
        Rgb c = i < (int)pal.size() ? pal[(size_t)i] : Rgb{0, 0, 0};
        b.push_back(c.r), b.push_back(c.g), b.push_back(c.b);
    }
    return b;
}

std::vector<uint8_t> MonoWav16(uint32_t rate, const std::vector<int16_t> &samples) {
    const uint32_t bytes = (uint32_t)(samples.size() * 2);
    std::vector<uint8_t> b;
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the fmt chunk, 8 for
    // the data header. 100 samples give 236, in a file of 244 bytes.
    Put32(b, 36 + bytes);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(b, 16);
    Put16(b, 1); // plain PCM
    Put16(b, 1); // mono
    Put32(b, rate);
    // Bytes per second, then bytes per sample frame and bits per sample; the three must agree with
    // the mono 16-bit layout.
    Put32(b, rate * 2);
    Put16(b, 2);
    Put16(b, 16);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    Put32(b, bytes);
    for (int16_t v : samples)
        Put16(b, (unsigned)(uint16_t)v);
    return b;
}

// 16-bit mono PCM at 22050 Hz: a tone gliding from f0 to f1 with a decaying envelope.
std::vector<uint8_t> ToneWav(double f0, double f1, double seconds, double volume) {
    const int rate = 22050;
    int n = (int)(rate * seconds);
    std::vector<int16_t> samples;
    samples.reserve((size_t)n);
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        double t = (double)i / n;
        double f = f0 + (f1 - f0) * t;
        // The phase is summed step by step, so the wave stays continuous while the frequency
        // changes.
        phase += 2 * M_PI * f / rate;
        // A linear fade to the end, with a rise over the first 200 samples (about 9 ms) that
        // avoids a click at the start.
        double env = (1 - t) * (i < 200 ? i / 200.0 : 1.0);
        // The volume must stay within 0 to 1 for the sample to fit 16 bits.
        samples.push_back((int16_t)(int)(std::sin(phase) * env * volume * 32767));
    }
    return MonoWav16(rate, samples);
}

// The sprites folder must exist before the call, unlike the sounds folder, which WriteSoundSet
// makes itself.
void WriteSpriteSet(const std::string &name, const std::vector<std::pair<SpriteEntry, Image>> &sprites,
                    const std::vector<Rgb> &pal) {
    std::string def = "; Built by kelbin2 from the pictures gamegen draws.\n[Output]\nfilename = " + name +
                      ".sff\n\n[Sprite]\n";
    for (const auto &s : sprites) {
        WriteBytes("sprites/" + s.first.file, EncodePCX(s.second, pal));
        char line[256];
        std::snprintf(line, sizeof line, "%i,%i, sprites/%s, %i,%i\n", s.first.group, s.first.number,
                      s.first.file.c_str(), s.first.axisX, s.first.axisY);
        def += line;
    }
    WriteText(name + "-sff.def", def);
}

void WriteSoundSet(const std::string &folder, const std::string &name,
                   const std::vector<SoundEntry> &sounds) {
    const std::string prefix = folder.empty() ? "" : folder + "/";
    MakeDir(prefix + "sounds");
    // The archive's name comes first, then three lines per sound: file, group, number. The paths
    // lack the prefix because they are relative to the folder itself.
    std::string answers = name + ".snd\n";
    for (const SoundEntry &s : sounds) {
        WriteBytes(prefix + "sounds/" + s.file, s.wav);
        answers +=
            "sounds/" + s.file + "\n" + std::to_string(s.group) + "\n" + std::to_string(s.number) + "\n";
    }
    answers += "\n";
    WriteText(prefix + name + "-snd.txt", answers);
}

} // namespace gen
