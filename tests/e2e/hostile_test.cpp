// Hostile content: whole runs of the engine on copies of a game folder in which one file was
// damaged the way a downloaded character, stage or motif can be: numbers at the 32-bit limits,
// lines gone or repeated, files cut short, garbage bytes, announced sizes and counts far above
// the file, names of devices, FIFOs, folders and huge files, files replaced by a FIFO or a
// device, archives whose chain of subfiles goes round, controllers of many thousand trigger
// lines. Every run must end either in a finished match (the run's own end, exit code 0) or in
// a refusal written to tarko.log (exit code 1); never in a sanitizer report, a signal, a hang
// past 30 seconds or more than 1 GB; and it must not change any file of the folder but its
// status log and its learned-AI files. The cases come from a fixed seed and are spread over
// shards (separate test processes) so that they run in parallel.
//
// A few hundred runs fit in a minute or two of processor time under the sanitizers because
// each run costs little beyond the program's start and exit: the game folder is the kit's made
// light (every kind of file is there, but the sound archives hold two short sounds, the music
// lasts a tenth of a second, the pools are at their smallest), and the shards are few, each
// making its folders once.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/common/files.h"
#include "tests/common/sound_fixtures.h"
#include "tests/common/tool_runner.h"
#include "tests/common/zip_writer.h"

namespace {

const std::string kGame = TK_GAME_DIR;
// 231 cases (every kind of file in each of seven rounds) in 8 shards of about 29 runs: each
// shard starts its test program and makes its folders once, and a machine with a few cores runs
// the shards side by side.
const int kCases = 231;
const int kShards = 8;
const long kMaxRssKb = 1024L * 1024;

// How a case starts the engine.
enum Mode {
    QUICK,  // a quick match of the kit's two characters on stage 0, both computer players
    FULL,   // the game from its start (intro, roster, title) until the title shows
    STRESS, // the game choosing by itself through select, versus and into a match
    OPTIONS // the game to its title, into Options, Save chosen, its box closed, back to the title
};

struct FileKind {
    const char *path; // in the game folder
    bool text;
    Mode mode;
};

// Every kind of file the engine reads, and the run that reads it.
const FileKind kFiles[] = {
    {"data/tarko.cfg", true, QUICK},         {"chars/basic/basic.def", true, QUICK},
    {"chars/basic/basic.cns", true, QUICK},  {"chars/basic/common.cns", true, QUICK},
    {"chars/basic/basic.cmd", true, QUICK},  {"chars/basic/basic.air", true, QUICK},
    {"chars/basic/basic.sff", false, QUICK}, {"chars/basic/basic.snd", false, QUICK},
    {"chars/basic/pal1.act", false, QUICK},  {"chars/second/second.cns", true, QUICK},
    {"stages/stage0.def", true, QUICK},      {"stages/stage0.sff", false, QUICK},
    {"sound/stage0.wav", false, QUICK},      {"data/system.def", true, QUICK},
    {"data/system.sff", false, QUICK},       {"data/system.snd", false, QUICK},
    {"data/fight.def", true, QUICK},         {"data/fight.sff", false, QUICK},
    {"data/fight.snd", false, QUICK},        {"data/fightfx.air", true, QUICK},
    {"data/fightfx.sff", false, QUICK},      {"data/common.snd", false, QUICK},
    {"font/menu.fnt", false, QUICK},         {"font/sys-small.def", false, QUICK},
    {"font/sys-small.fnt", false, QUICK},    {"font/sans.def", true, QUICK},
    {"font/DejaVuSans.ttf", false, QUICK},   {"init.lua", true, QUICK},
    {"data/select.def", true, FULL},         {"data/intro.sb", true, FULL},
    {"data/intro.sff", false, FULL},         {"sound/menu.wav", false, FULL},
    {"chars/basic.zip", false, STRESS},
};

const char *const kNumbers[] = {"2147483647", "-2147483648", "4294967296", "-1",  "0",     "99999999999999",
                                "1e38",       "-1e38",       "nan",        "inf", "65535", "-32769"};

bool Writable(const std::string &path, const std::string &bytes) {
    return tkt::WriteFile(path, bytes);
}

// ---- mutations ---------------------------------------------------------------------------

struct Mutation {
    std::string what;                                                            // for the report
    std::function<void(const std::string &game, const std::string &file)> apply; // file: full path
};

// A name in the file's folder for a FIFO, a huge sparse file or a folder made next to it.
void MakeSpecial(const std::string &path, int kind) {
    unlink(path.c_str());
    if (kind == 0) {
        mkfifo(path.c_str(), 0600);
    } else if (kind == 1) {
        FILE *f = std::fopen(path.c_str(), "wb");
        if (f) {
            if (ftruncate(fileno(f), 300L << 20) != 0) std::perror("ftruncate");
            std::fclose(f);
        }
    } else {
        mkdir(path.c_str(), 0755);
    }
}

std::string Folder(const std::string &file) {
    return file.substr(0, file.rfind('/'));
}

// Mutations of a text file: kind 0 and 1 a number at a limit, 2 a line gone, 3 a line repeated,
// 4 a value naming a device, a FIFO, a huge file, a folder or nothing, 5 cut short, 6 garbage.
Mutation TextMutation(int kind, std::mt19937 &rng) {
    switch (kind) {
    case 0:
    case 1: {
        const std::string number = kNumbers[rng() % (sizeof kNumbers / sizeof kNumbers[0])];
        const unsigned pick = rng();
        return {"a number becomes " + number, [number, pick](const std::string &, const std::string &file) {
                    std::string t = tkt::ReadFile(file);
                    std::vector<size_t> starts;
                    for (size_t i = 0; i < t.size(); ++i)
                        if (t[i] >= '0' && t[i] <= '9' && (i == 0 || !std::isalnum((unsigned char)t[i - 1])))
                            starts.push_back(i);
                    if (starts.empty()) return;
                    size_t at = starts[pick % starts.size()], end = at;
                    while (end < t.size() && (std::isdigit((unsigned char)t[end]) || t[end] == '.'))
                        ++end;
                    if (at > 0 && t[at - 1] == '-') --at;
                    Writable(file, t.substr(0, at) + number + t.substr(end));
                }};
    }
    case 2: {
        const unsigned pick = rng();
        return {"a line goes", [pick](const std::string &, const std::string &file) {
                    std::vector<std::string> l = tkt::SplitLines(tkt::ReadFile(file));
                    if (!l.empty()) l.erase(l.begin() + pick % l.size());
                    Writable(file, tkt::JoinLines(l));
                }};
    }
    case 3: {
        const unsigned pick = rng(), times = 10 + rng() % 3000;
        return {"a line repeated " + std::to_string(times) + " times",
                [pick, times](const std::string &, const std::string &file) {
                    std::vector<std::string> l = tkt::SplitLines(tkt::ReadFile(file));
                    if (l.empty()) return;
                    const size_t at = pick % l.size();
                    l.insert(l.begin() + at, times, l[at]);
                    Writable(file, tkt::JoinLines(l));
                }};
    }
    case 4: {
        // a value names a device, a FIFO, a huge file, a folder or nothing
        static const char *const kValues[] = {"/dev/zero",  "/dev/urandom", "fifo.pipe", "huge.bin",
                                              "folder.def", "missing.def",  "."};
        const std::string value = kValues[rng() % (sizeof kValues / sizeof kValues[0])];
        const unsigned pick = rng();
        return {"a value becomes " + value, [value, pick](const std::string &, const std::string &file) {
                    std::vector<std::string> l = tkt::SplitLines(tkt::ReadFile(file));
                    std::vector<size_t> keyed;
                    for (size_t i = 0; i < l.size(); ++i)
                        if (l[i].find('=') != std::string::npos && l[i][0] != ';') keyed.push_back(i);
                    if (keyed.empty()) return;
                    std::string &line = l[keyed[pick % keyed.size()]];
                    line = line.substr(0, line.find('=') + 1) + " " + value;
                    Writable(file, tkt::JoinLines(l));
                    if (value == "fifo.pipe") MakeSpecial(Folder(file) + "/fifo.pipe", 0);
                    if (value == "huge.bin") MakeSpecial(Folder(file) + "/huge.bin", 1);
                    if (value == "folder.def") MakeSpecial(Folder(file) + "/folder.def", 2);
                }};
    }
    case 5: {
        const unsigned pick = rng();
        return {"cut short", [pick](const std::string &, const std::string &file) {
                    std::string t = tkt::ReadFile(file);
                    Writable(file, t.substr(0, t.empty() ? 0 : pick % t.size()));
                }};
    }
    default: {
        const unsigned pick = rng(), seed = rng();
        return {"garbage bytes", [pick, seed](const std::string &, const std::string &file) {
                    std::string t = tkt::ReadFile(file);
                    std::mt19937 g(seed);
                    std::string junk(1 + g() % 200, '\0');
                    for (char &c : junk)
                        c = (char)g();
                    const size_t at = t.empty() ? 0 : pick % t.size();
                    Writable(file, t.substr(0, at) + junk + t.substr(at));
                }};
    }
    }
}

// Mutations of a binary file: kind 0 bytes changed, 1 cut short, 2 a field of the header (3:
// of the first kilobyte) set to a size, count or offset far above the file.
Mutation BinaryMutation(int kind, std::mt19937 &rng) {
    switch (kind) {
    case 0: {
        const unsigned seed = rng(), count = 1 + rng() % 16;
        return {std::to_string(count) + " bytes changed",
                [seed, count](const std::string &, const std::string &file) {
                    std::string t = tkt::ReadFile(file);
                    std::mt19937 g(seed);
                    for (unsigned i = 0; i < count && !t.empty(); ++i)
                        t[g() % t.size()] = (char)g();
                    Writable(file, t);
                }};
    }
    case 1: {
        const unsigned pick = rng();
        return {"cut short", [pick](const std::string &, const std::string &file) {
                    std::string t = tkt::ReadFile(file);
                    Writable(file, t.substr(0, t.empty() ? 0 : pick % t.size()));
                }};
    }
    default: {
        // a size, count or offset of the header or of the first nodes far above the file
        static const uint32_t kWords[] = {0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0x10000000u, 0xFFFFu, 0};
        const uint32_t word = kWords[rng() % (sizeof kWords / sizeof kWords[0])];
        const unsigned pick = rng(), span = kind == 3 ? 1024 : 64;
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08X", word);
        return {std::string("a field becomes ") + hex,
                [word, pick, span](const std::string &, const std::string &file) {
                    std::string t = tkt::ReadFile(file);
                    const size_t room = std::min<size_t>(t.size(), span);
                    if (room < 4) return;
                    size_t at = (pick % (room - 3)) & ~size_t(1);
                    for (int b = 0; b < 4; ++b)
                        t[at + b] = (char)(word >> (8 * b));
                    Writable(file, t);
                }};
    }
    }
}

// The file replaced: kind 0 by a FIFO, 1 by a link to /dev/zero, 2 to /dev/urandom, 3 emptied.
Mutation FileMutation(int kind) {
    switch (kind) {
    case 0:
        return {"replaced by a FIFO",
                [](const std::string &, const std::string &file) { MakeSpecial(file, 0); }};
    case 1:
        return {"replaced by a link to /dev/zero", [](const std::string &, const std::string &file) {
                    unlink(file.c_str());
                    if (symlink("/dev/zero", file.c_str()) != 0) std::perror("symlink");
                }};
    case 2:
        return {"replaced by a link to /dev/urandom", [](const std::string &, const std::string &file) {
                    unlink(file.c_str());
                    if (symlink("/dev/urandom", file.c_str()) != 0) std::perror("symlink");
                }};
    default:
        return {"emptied", [](const std::string &, const std::string &file) { Writable(file, ""); }};
    }
}

// ---- chains and many lines ---------------------------------------------------------------

std::string Le32Of(uint32_t v) {
    return {(char)v, (char)(v >> 8), (char)(v >> 16), (char)(v >> 24)};
}
std::string Le16Of(uint32_t v) {
    return {(char)v, (char)(v >> 8)};
}

// An 8-bit PCX picture of one colour, run-length coded, with its palette.
std::string OneColourPcx(int w, int h, uint8_t colour) {
    std::string out = {10, 5, 1, 8};
    out +=
        Le16Of(0) + Le16Of(0) + Le16Of((uint32_t)w - 1) + Le16Of((uint32_t)h - 1) + Le16Of(72) + Le16Of(72);
    out.resize(65, '\0');
    out += (char)1;
    out += Le16Of((uint32_t)(w + (w & 1)));
    out.resize(128, '\0');
    for (int y = 0; y < h; y++)
        for (int left = w + (w & 1); left > 0; left -= 63) {
            out += (char)(0xC0 | std::min(left, 63));
            out += (char)colour;
        }
    out += (char)0x0C;
    for (int i = 0; i < 768; i++)
        out += (char)i;
    return out;
}

// A version-1.01 sprite archive of two 1000 x 1000 pictures whose second subfile names itself
// as the next one, with as many subfiles announced as the file has room for: a reader that
// follows the chain reads the picture again for every one (a gigabyte from 64 KB).
std::string SelfLinkedSprites() {
    const std::string pcx = OneColourPcx(1000, 1000, 7);
    std::string out = "VandelorSpr";
    out += '\0';
    out += Le32Of(0x01000100u) + Le32Of(1) + Le32Of(0) + Le32Of(512) + Le32Of(32);
    out.resize(512, '\0');
    for (int k = 0; k < 2; k++) {
        const uint32_t at = (uint32_t)out.size();
        out += Le32Of(k == 0 ? at + 32 + (uint32_t)pcx.size() : at) + Le32Of((uint32_t)pcx.size());
        out += Le16Of(0) + Le16Of(0) + Le16Of(0) + Le16Of((uint32_t)k) + Le16Of(0);
        out += (char)0;
        out.resize(at + 32, '\0');
        out += pcx;
    }
    out.replace(20, 4, Le32Of((uint32_t)((out.size() - 512) / 32)));
    return out;
}

// A sound archive whose second sound, 400 KB of silence, names itself as the next one, with as
// many sounds announced as the file has room for: a reader that follows the chain loads the
// sound again for every one (gigabytes from 400 KB).
std::string SelfLinkedSounds() {
    auto wav = [](uint32_t frames) {
        const sfxtest::Bytes image = sfxtest::MakeWav(22050, 8, 1, sfxtest::Bytes(frames, 128));
        return std::string(image.begin(), image.end());
    };
    std::string out = "VandelorSnd";
    out += '\0';
    out += Le32Of(0x00010001u) + Le32Of(2) + Le32Of(512);
    out.resize(512, '\0');
    for (int k = 0; k < 2; k++) {
        const std::string w = wav(k == 0 ? 64 : 400000);
        const uint32_t at = (uint32_t)out.size();
        out += Le32Of(k == 0 ? at + 16 + (uint32_t)w.size() : at) + Le32Of((uint32_t)w.size()) + Le32Of(0) +
               Le32Of((uint32_t)k) + w;
    }
    out.replace(16, 4, Le32Of((uint32_t)((out.size() - 512) / 16)));
    return out;
}

// A state controller of 40 000 triggerall lines and 20 000 numbered groups (trigger1 ...
// trigger20000, every one false), put in the first state of the file, before its first
// controller.
void AddManyTriggerLines(const std::string &file) {
    std::string t = tkt::ReadFile(file);
    const size_t statedef = t.find("[Statedef ");
    if (statedef == std::string::npos) return;
    const size_t first = t.find("\n[State ", statedef);
    if (first == std::string::npos) return;
    std::string controller = "\n[State 0, many lines]\ntype = Null\n";
    for (int k = 0; k < 40000; k++)
        controller += "triggerall = 1\n";
    for (int k = 1; k <= 20000; k++)
        controller += "trigger" + std::to_string(k) + " = 0\n";
    t.insert(first, controller);
    Writable(file, t);
}

// The family of chains and many lines: a sound archive, a sprite archive or a state file whose
// cost a reader or the state runner would multiply; any other file gets a line repeated or a
// header field far above it.
Mutation ChainMutation(const FileKind &f, std::mt19937 &rng) {
    const std::string path = f.path;
    const std::string ext = path.size() > 4 ? path.substr(path.size() - 4) : "";
    if (ext == ".snd")
        return {"a sound that is its own next, 400 KB",
                [](const std::string &, const std::string &file) { Writable(file, SelfLinkedSounds()); }};
    if (ext == ".sff")
        return {"a version-1.01 archive whose 1000 x 1000 picture is its own next",
                [](const std::string &, const std::string &file) { Writable(file, SelfLinkedSprites()); }};
    if (ext == ".cns" || ext == ".cmd")
        return {"a controller of 40 000 triggerall lines and 20 000 numbered groups",
                [](const std::string &, const std::string &file) { AddManyTriggerLines(file); }};
    return f.text ? TextMutation(3, rng) : BinaryMutation(2, rng);
}

struct Case {
    std::string name;
    std::string file; // in the game folder
    Mode mode;
    Mutation mutation;
};

// The cases of the whole run, made from one seed: every kind of file in turn, and for each
// file, round after round, every family of damage (the seventh: chains and many lines).
std::vector<Case> MakeCases() {
    static const int kLineKinds[] = {2, 3, 6};
    std::vector<Case> cases;
    std::mt19937 rng(20261213);
    const int files = sizeof kFiles / sizeof kFiles[0];
    for (int i = 0; i < kCases; ++i) {
        const FileKind &f = kFiles[i % files];
        const int round = i / files; // the family of damage of this round
        Mutation m;
        switch (round % 7) {
        case 0: // numbers and announced sizes at the limits
            m = f.text ? TextMutation(0, rng) : BinaryMutation(2, rng);
            break;
        case 1: // a FIFO in the file's place
            m = FileMutation(0);
            break;
        case 2: // a device, a FIFO or a huge file by name, or in the file's place
            m = f.text ? TextMutation(4, rng) : FileMutation(1 + (int)(rng() % 2));
            break;
        case 3:
            m = f.text ? TextMutation(5, rng) : BinaryMutation(1, rng);
            break;
        case 4:
            m = f.text ? TextMutation(kLineKinds[rng() % 3], rng) : BinaryMutation(0, rng);
            break;
        case 5:
            m = rng() % 4 == 0 ? FileMutation(3) : f.text ? TextMutation(1, rng) : BinaryMutation(3, rng);
            break;
        default:
            m = ChainMutation(f, rng);
            break;
        }
        cases.push_back({std::to_string(i) + " " + f.path + ": " + m.what, f.path, f.mode, m});
    }
    return cases;
}

// ---- the light game folder ----------------------------------------------------------------

uint32_t Le32At(const std::string &b, size_t at) {
    if (at + 4 > b.size()) return 0;
    return (uint32_t)(uint8_t)b[at] | (uint32_t)(uint8_t)b[at + 1] << 8 | (uint32_t)(uint8_t)b[at + 2] << 16 |
           (uint32_t)(uint8_t)b[at + 3] << 24;
}

std::string Le32(uint32_t v) {
    return {(char)v, (char)(v >> 8), (char)(v >> 16), (char)(v >> 24)};
}

// A WAV image cut to its first `frames` frames; its other chunks are kept as they are.
std::string CutWav(const std::string &wav, uint32_t frames) {
    if (wav.size() < 12 || wav.compare(0, 4, "RIFF") != 0 || wav.compare(8, 4, "WAVE") != 0) return wav;
    std::vector<sfxtest::Bytes> chunks;
    uint32_t align = 0;
    for (size_t at = 12; at + 8 <= wav.size();) {
        const std::string id = wav.substr(at, 4);
        const uint32_t size = Le32At(wav, at + 4);
        std::string data = wav.substr(at + 8, size);
        if (id == "fmt " && data.size() >= 14) align = (uint8_t)data[12] | (uint8_t)data[13] << 8;
        if (id == "data" && align) data.resize(std::min<size_t>(data.size(), (size_t)frames * align));
        chunks.push_back(sfxtest::Chunk(id.c_str(), sfxtest::Bytes(data.begin(), data.end())));
        at += 8 + (size_t)size + (size & 1);
    }
    const sfxtest::Bytes cut = sfxtest::Riff(chunks);
    return std::string(cut.begin(), cut.end());
}

// A sound archive with only its first `keep` sounds, each cut to `frames` frames. Each sound
// costs a run a resampler of its own: the kit's archives would cost most of a run.
std::string LightSounds(const std::string &snd, uint32_t keep, uint32_t frames) {
    const uint32_t count = Le32At(snd, 16), first = Le32At(snd, 20);
    if (first < 24 || first > snd.size()) return snd;
    std::string out = snd.substr(0, first);
    uint32_t kept = 0;
    for (uint32_t at = first; kept < std::min(count, keep) && (size_t)at + 16 <= snd.size();) {
        const uint32_t next = Le32At(snd, at), size = Le32At(snd, at + 4);
        const std::string wav = CutWav(snd.substr(at + 16, size), frames);
        out += Le32((uint32_t)(out.size() + 16 + wav.size())) + Le32((uint32_t)wav.size()) +
               snd.substr(at + 8, 8) + wav;
        ++kept;
        if (next <= at) break;
        at = next;
    }
    out.replace(16, 4, Le32(kept));
    return out;
}

// The value of each `key = value` line of the configuration set to `value` (the comment stays).
void SetConfig(std::string *cfg, const std::vector<std::pair<std::string, std::string>> &values) {
    std::vector<std::string> lines = tkt::SplitLines(*cfg);
    for (const auto &kv : values) {
        int found = 0;
        for (std::string &line : lines) {
            if (line.compare(0, kv.first.size(), kv.first) != 0) continue;
            const size_t eq = line.find_first_not_of(' ', kv.first.size());
            if (eq == std::string::npos || line[eq] != '=') continue;
            const size_t comment = line.find(';');
            line = kv.first + " = " + kv.second +
                   (comment == std::string::npos ? "" : "  " + line.substr(comment));
            ++found;
        }
        EXPECT_EQ(found, 1) << kv.first;
    }
    *cfg = tkt::JoinLines(lines);
}

// The kit's game folder made light in `dir`: the same files, the same kinds of content, at a
// fraction of the cost to load. The sound archives keep two sounds of a few milliseconds, the
// music a tenth of a second; the configuration asks for the smallest pools (the screen stays:
// the fighters' moves on it are what the cases at the limits play); the zipped character is
// made again from the light character's files.
void MakeLightGame(const std::string &dir) {
    tkt::RemoveTree(dir);
    ASSERT_TRUE(tkt::CopyTree(kGame, dir));
    std::string cfg = tkt::ReadFile(dir + "/data/tarko.cfg");
    SetConfig(&cfg, {{"AfterImageMax", "1"},
                     {"LayeredSpriteMax", "32"},
                     {"SpriteDecompressionBufferSize", "128"},
                     {"ExplodMax", "8"},
                     {"SysExplodMax", "8"},
                     {"HelperMax", "4"},
                     {"PlayerProjectileMax", "5"},
                     {"WavChannels", "4"}});
    ASSERT_TRUE(tkt::WriteFile(dir + "/data/tarko.cfg", cfg));
    for (const char *folder : {"data", "chars/basic", "chars/second", "sound"}) {
        for (const std::string &name : tkt::ListDir(dir + "/" + folder)) {
            const std::string path = dir + "/" + folder + "/" + name;
            const std::string ext = name.size() > 4 ? name.substr(name.size() - 4) : "";
            std::string bytes = tkt::ReadFile(path);
            if (ext == ".snd") {
                bytes = LightSounds(bytes, 2, 64);
            } else if (ext == ".wav") {
                bytes = CutWav(bytes, 2205);
            } else {
                continue;
            }
            ASSERT_TRUE(tkt::WriteFile(path, bytes)) << path;
        }
    }
    std::vector<std::pair<std::string, std::string>> members;
    for (const std::string &name : tkt::ListDir(dir + "/chars/basic"))
        members.push_back({name, tkt::ReadFile(dir + "/chars/basic/" + name)});
    ASSERT_TRUE(tkt::WriteZip(dir + "/chars/basic.zip", members));
}

// ---- the run and its checks ------------------------------------------------------------------

// What the folder holds, path by path: its kind and the status that changes with any write to
// it (the change time moves on every write, so a file whose status is the same holds the same
// bytes). Bytes are read only where the status differs.
struct Entry {
    char kind = 0; // 'd' folder, 'f' regular file, 'l' link, 's' anything else
    struct stat st = {};
    std::string target; // a link's

    bool Same(const Entry &o) const {
        return kind == o.kind && st.st_ino == o.st.st_ino && st.st_size == o.st.st_size &&
               st.st_mode == o.st.st_mode && st.st_mtim.tv_sec == o.st.st_mtim.tv_sec &&
               st.st_mtim.tv_nsec == o.st.st_mtim.tv_nsec && st.st_ctim.tv_sec == o.st.st_ctim.tv_sec &&
               st.st_ctim.tv_nsec == o.st.st_ctim.tv_nsec && target == o.target;
    }
};
using Listing = std::map<std::string, Entry>;

// What the path is now; false when there is nothing.
bool StatEntry(const std::string &full, Entry *e) {
    if (lstat(full.c_str(), &e->st) != 0) return false;
    if (S_ISDIR(e->st.st_mode)) {
        e->kind = 'd';
    } else if (S_ISREG(e->st.st_mode)) {
        e->kind = 'f';
    } else if (S_ISLNK(e->st.st_mode)) {
        e->kind = 'l';
        char target[512] = "";
        const ssize_t n = readlink(full.c_str(), target, sizeof target - 1);
        e->target.assign(target, n > 0 ? (size_t)n : 0);
    } else {
        e->kind = 's';
    }
    return true;
}

Listing List(const std::string &root, const std::string &rel = "") {
    Listing out;
    for (const std::string &name : tkt::ListDir(root + "/" + rel)) {
        const std::string path = rel.empty() ? name : rel + "/" + name;
        Entry e;
        if (!StatEntry(root + "/" + path, &e)) continue;
        if (e.kind == 'd') {
            for (auto &inner : List(root, path))
                out.insert(inner);
        }
        out[path] = e;
    }
    return out;
}

// The listing with the given paths, and what they hold, read again (listing a whole folder
// costs each run a great deal more than the few paths a case touches).
Listing Relist(const std::string &root, Listing listing, const std::vector<std::string> &paths) {
    for (const std::string &path : paths) {
        listing.erase(path);
        const std::string inside = path + "/";
        auto from = listing.lower_bound(inside), to = from;
        while (to != listing.end() && to->first.compare(0, inside.size(), inside) == 0)
            ++to;
        listing.erase(from, to);
        Entry e;
        if (!StatEntry(root + "/" + path, &e)) continue;
        listing[path] = e;
        if (e.kind == 'd') {
            for (auto &inner : List(root, path))
                listing[inner.first] = inner.second;
        }
    }
    return listing;
}

// What a path holds, to compare: its kind and, for a regular file, its bytes (a huge sparse file
// is not read).
std::string Content(const std::string &full, const Entry &e) {
    switch (e.kind) {
    case 'd':
        return "folder";
    case 'l':
        return "link:" + e.target;
    case 'f':
        return "file:" + (e.st.st_size > (1 << 20) && e.st.st_blocks == 0 ? std::string("sparse")
                                                                          : tkt::ReadFile(full));
    default:
        return "special";
    }
}

bool IsAIFile(const std::string &bytes) {
    return bytes.compare(0, 5 + 12, std::string("file:VandelorAIB\0", 17)) == 0;
}

// The run's own output: its status log, learned AI (a new AI file, or an AI file replaced) and
// the match log it was asked for (`matchLog`), which is an empty file.
bool OwnOutput(const std::string &path, const std::string *before, const std::string *after,
               const std::string &matchLog) {
    if (path == "tarko.log") return true;
    if (!matchLog.empty() && path == matchLog && after && *after == "file:") return true;
    return after && IsAIFile(*after) && (!before || IsAIFile(*before));
}

std::string Tail(const std::string &text, size_t n = 3000) {
    return text.size() > n ? "..." + text.substr(text.size() - n) : text;
}

// A copy of a game folder (`source`) that the cases of one test share: made once, and after
// each case only what the case changed is put back from the source.
class GameCopy {
  public:
    GameCopy(const std::string &dir, const std::string &source) : dir_(dir), source_(source) {
        tkt::RemoveTree(dir_);
        EXPECT_TRUE(tkt::CopyTree(source_, dir_));
        pristine_ = List(dir_);
    }
    const std::string &dir() const { return dir_; }

    // The folder as the source has it: what is new goes, what changed is copied again. What the
    // last run left is known from its check.
    void Restore() {
        const Listing now = lastValid_ ? last_ : List(dir_);
        lastValid_ = false;
        std::vector<std::string> redo;
        for (const auto &n : now) {
            auto p = pristine_.find(n.first);
            if (p == pristine_.end() || !p->second.Same(n.second)) redo.push_back(n.first);
        }
        for (const auto &p : pristine_)
            if (!now.count(p.first)) redo.push_back(p.first);
        std::sort(redo.begin(), redo.end()); // a folder before what it holds
        for (const std::string &path : redo) {
            auto p = pristine_.find(path);
            // a folder that is still one keeps what it holds: what changed in it is in the list
            struct stat st;
            if (p != pristine_.end() && p->second.kind == 'd' &&
                lstat((dir_ + "/" + path).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                continue;
            tkt::RemoveTree(dir_ + "/" + path);
            if (p == pristine_.end()) continue;
            if (p->second.kind == 'd') {
                ASSERT_TRUE(tkt::CopyTree(source_ + "/" + path, dir_ + "/" + path)) << path;
            } else {
                std::error_code ec;
                std::filesystem::copy_file(source_ + "/" + path, dir_ + "/" + path, ec);
                ASSERT_FALSE(ec) << path << ": " << ec.message();
            }
        }
        const Listing restored = Relist(dir_, now, redo);
        ASSERT_EQ(restored.size(), pristine_.size());
        for (const auto &r : restored) {
            auto p = pristine_.find(r.first);
            ASSERT_TRUE(p != pristine_.end()) << r.first;
            ASSERT_EQ(p->second.kind, r.second.kind) << r.first;
            if (r.second.kind == 'f') {
                ASSERT_EQ(p->second.st.st_size, r.second.st.st_size) << r.first;
            }
        }
        pristine_ = restored;
    }

    // Runs the engine in the folder and checks how the run ended and what it left; returns
    // the exit code and the status log.
    // extraArgs go before the mode's own; matchLog is the match log a run may write (an empty
    // file of that path); `during` is made just before the run starts and destroyed as soon as
    // it has ended (what runs beside the engine: a thread that swaps links).
    std::pair<int, std::string> Check(const std::string &name, Mode mode, int seed, int quitTick = 240,
                                      const std::vector<std::string> &extraArgs = {},
                                      const std::string &matchLog = "",
                                      const std::function<std::shared_ptr<void>()> &during = nullptr);

  private:
    std::string dir_;
    std::string source_;
    Listing pristine_; // the folder as the source has it
    Listing last_;     // the folder as the last check left it
    bool lastValid_ = false;
};

void Prepare(GameCopy &game, Mode mode) {
    game.Restore();
    const std::string &dir = game.dir();
    if (mode == STRESS) {
        // the zipped character takes both cells of the roster
        std::string select = tkt::ReadFile(dir + "/data/select.def");
        const std::string from = "basic, stages/stage0.def\nsecond, stages/stage0.def";
        ASSERT_NE(select.find(from), std::string::npos);
        select.replace(select.find(from), from.size(),
                       "basic.zip, stages/stage0.def\nbasic.zip, stages/stage0.def");
        tkt::WriteFile(dir + "/data/select.def", select);
    }
}

std::pair<int, std::string> GameCopy::Check(const std::string &name, Mode mode, int seed, int quitTick,
                                            const std::vector<std::string> &extraArgs,
                                            const std::string &matchLog,
                                            const std::function<std::shared_ptr<void>()> &during) {
    // What the case made of the folder: the bytes of what differs from the source are read
    // now, those of the rest are the source's.
    const Listing before = List(dir_);
    std::map<std::string, std::string> damaged;
    for (const auto &b : before) {
        auto p = pristine_.find(b.first);
        if (p == pristine_.end() || !p->second.Same(b.second))
            damaged[b.first] = Content(dir_ + "/" + b.first, b.second);
    }
    auto contentBefore = [&](const std::string &path) {
        auto d = damaged.find(path);
        if (d != damaged.end()) return d->second;
        return Content(source_ + "/" + path, pristine_.at(path));
    };

    tkt::ToolOptions options;
    options.env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
    options.mergeErr = true;
    // a hang's guard, far above a run's few seconds even on a busy machine
    options.timeoutSeconds = 120;
    std::vector<std::string> args;
    if (mode == QUICK) {
        options.env.push_back("TK_TEST_QUIT_TICK=" + std::to_string(quitTick));
        args = {"-p1",     "basic",  "-p2",        "second",       "-p1.ai",
                "1",       "-p2.ai", "1",          "-s",           "stage0",
                "-rounds", "1",      "-speedtest", "-sessionseed", std::to_string(seed)};
    } else if (mode == FULL) {
        options.env.push_back("TK_TEST_QUIT_TICK=300");
        args = {"-speedtest", "-sessionseed", std::to_string(seed)};
    } else if (mode == OPTIONS) {
        // up twice to Options (the menu goes round), chosen; up three times to Load/Save, right to
        // Save, chosen; a button closes the box, Escape goes back to the title
        options.env.push_back("TK_TEST_QUIT_TICK=700");
        options.env.push_back("TK_TEST_KEYS=300:273,310:273,320:122,400:273,410:273,420:273,430:275,440:122,"
                              "480:122,500:27");
        args = {"-speedtest", "-sessionseed", std::to_string(seed)};
    } else {
        options.env.push_back("TK_TEST_QUIT_TICK=900");
        options.env.push_back("TK_TEST_KEYS=300:274,320:122");
        args = {"-stresstest", "1", "-speedtest", "-sessionseed", std::to_string(seed)};
    }
    args.insert(args.begin(), extraArgs.begin(), extraArgs.end());
    std::shared_ptr<void> beside = during ? during() : nullptr;
    const tkt::ToolRun run = tkt::RunTool("tarko", args, dir_, options);
    beside.reset();
    SCOPED_TRACE(name);
    // A run beside a loop that puts a second name of a game file at tarko.log may find it there
    // and go on without its status log, saying why: the file is refused, never written through
    // (the listing below). Else the status log is there, whole.
    const size_t refusedLog = during ? run.out.find("Can't write tarko.log: ") : std::string::npos;
    if (refusedLog != std::string::npos) {
        const std::string refusal = "Can't write tarko.log: a hard link: the file has 2 names; the run goes "
                                    "on without its status log\n";
        EXPECT_EQ(run.out.compare(refusedLog, refusal.size(), refusal), 0) << Tail(run.out);
    }
    const std::string log =
        refusedLog != std::string::npos ? std::string() : tkt::ReadFile(dir_ + "/tarko.log");
    // The tool runner has already failed the test for a signal, a sanitizer report or a hang.
    if (refusedLog != std::string::npos) {
        EXPECT_EQ(run.exitCode, 0) << Tail(run.out);
    } else if (run.exitCode == 0) {
        EXPECT_NE(log.find("Successful program termination.\n"), std::string::npos) << Tail(log);
    } else {
        EXPECT_EQ(run.exitCode, 1) << Tail(run.out);
        EXPECT_NE(log.find("Error detected."), std::string::npos) << "a refusal says why in the log\n"
                                                                  << Tail(log) << Tail(run.out);
        EXPECT_NE(log.find("Exit with an error.\n"), std::string::npos) << Tail(log);
    }
    EXPECT_LE(run.maxRssKb, kMaxRssKb) << "memory";
    const Listing after = List(dir_);
    for (const auto &a : after) {
        auto b = before.find(a.first);
        if (b != before.end() && b->second.Same(a.second)) continue;
        const std::string now = Content(dir_ + "/" + a.first, a.second);
        if (b == before.end()) {
            EXPECT_TRUE(OwnOutput(a.first, nullptr, &now, matchLog)) << "the run made " << a.first;
            continue;
        }
        const std::string was = contentBefore(a.first);
        if (was == now) continue;
        EXPECT_TRUE(OwnOutput(a.first, &was, &now, matchLog)) << "the run changed " << a.first;
    }
    for (const auto &b : before)
        EXPECT_TRUE(after.count(b.first)) << "the run removed " << b.first;
    last_ = after;
    lastValid_ = true;
    return {run.exitCode, log};
}

// The light folder undamaged: every way a case starts the engine plays to its end (the
// zipped character's match included), so that what refuses a damaged case is its damage.
TEST(HostileContentFolder, TheLightGamePlaysInEveryMode) {
    const std::string light = tkt::CurrentDir() + "/light";
    ASSERT_NO_FATAL_FAILURE(MakeLightGame(light));
    GameCopy game(tkt::CurrentDir() + "/game", light);
    for (Mode mode : {QUICK, FULL, STRESS}) {
        SCOPED_TRACE(mode);
        Prepare(game, mode);
        const std::pair<int, std::string> end = game.Check("undamaged", mode, 1);
        EXPECT_EQ(end.first, 0) << Tail(end.second);
        if (mode != FULL) {
            EXPECT_NE(end.second.find("Round 1 state 2"), std::string::npos) << Tail(end.second);
        }
        if (mode == STRESS) {
            EXPECT_NE(end.second.find("Loading zipped character chars/basic.zip:basic.def"),
                      std::string::npos)
                << Tail(end.second);
        }
    }
}

class HostileContent : public ::testing::TestWithParam<int> {};

TEST_P(HostileContent, RunsEndInAMatchOrALoggedRefusal) {
    static const std::vector<Case> cases = MakeCases();
    const std::string light = tkt::CurrentDir() + "/light";
    ASSERT_NO_FATAL_FAILURE(MakeLightGame(light));
    GameCopy game(tkt::CurrentDir() + "/game", light);
    const std::string &dir = game.dir();
    for (size_t i = (size_t)GetParam(); i < cases.size(); i += kShards) {
        const Case &c = cases[i];
        Prepare(game, c.mode);
        c.mutation.apply(dir, dir + "/" + c.file);
        game.Check(c.name, c.mode, (int)i);
        if (HasFailure()) break; // the folder of the first failing case stays for a look
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, HostileContent, ::testing::Range(0, kShards));

// The match log named in every way a user can name it: after a file of the game (by its name,
// another letter case, '\\' separators, a symbolic or a hard link), as a FIFO, a folder, a device,
// in a folder that is not there, as a file of the user's (with something in it, or empty), as a
// new file, with a name of 5 000 bytes of UTF-8 characters (its command line is the longest line
// of the status log), or as a name where a link to a file of the game comes and goes while the
// engine runs (the file is never written through it; the log is written or refused), or with a second
// name of a game file (a hard link) put at the status log's name tarko.log and taken away again while
// the engine runs (the game's file never receives the status log). Nothing but the run's
// own outputs changes: the log is made empty only where nothing is or an empty file was and the run ended
// well; every other name is refused with the reason (exit code 1). The status log stays UTF-8, its long line
// cut between characters.
enum LogKind {
    LOG_GAME_FILE,
    LOG_GAME_FILE_CASE,
    LOG_GAME_FILE_WINDOWS,
    LOG_GAME_FILE_LINK,
    LOG_GAME_FILE_HARD_LINK,
    LOG_FIFO,
    LOG_FOLDER,
    LOG_DEVICE,
    LOG_MISSING_FOLDER,
    LOG_USER_FILE,
    LOG_EMPTY_FILE,
    LOG_NEW_FILE,
    LOG_LONG_UTF8_NAME,
    LOG_SWAPPED,
    LOG_STATUS_LOG_HARD_SWAPPED,
    kLogKinds
};

class HostileMatchLog : public ::testing::TestWithParam<int> {};
const int kLogShards = 2;

TEST_P(HostileMatchLog, TheLogTakesThePlaceOfNothingButAnEmptyFile) {
    static const char *const kinds[] = {"a game file",
                                        "a game file in another letter case",
                                        "a game file with '\\' separators",
                                        "a link to a game file",
                                        "a hard link to a game file",
                                        "a FIFO",
                                        "a folder",
                                        "a link to a device",
                                        "in a missing folder",
                                        "a file of the user's",
                                        "an empty file",
                                        "a new file",
                                        "a long name of UTF-8 characters",
                                        "a name a link to a game file is put at and taken from while the "
                                        "engine runs",
                                        "a new file, with a hard link to a game file put at tarko.log and "
                                        "taken from while the engine runs"};
    static_assert(sizeof kinds / sizeof kinds[0] == kLogKinds, "a name for every kind");
    const std::string light = tkt::CurrentDir() + "/light";
    ASSERT_NO_FATAL_FAILURE(MakeLightGame(light));
    GameCopy game(tkt::CurrentDir() + "/game", light);
    const std::string &dir = game.dir();
    std::mt19937 rng(20261215);
    // every kind twice, each time with another file of the quick match
    for (int i = 0; i < 2 * kLogKinds; ++i) {
        const LogKind kind = (LogKind)(i % kLogKinds);
        std::vector<const char *> files;
        for (const FileKind &f : kFiles)
            if (f.mode == QUICK) files.push_back(f.path);
        const std::string file = files[rng() % files.size()];
        if (i % kLogShards != GetParam()) continue;
        Prepare(game, QUICK);
        std::string log, upper = file, windows = file;
        for (char &ch : upper)
            ch = (char)std::toupper((unsigned char)ch);
        std::replace(windows.begin(), windows.end(), '/', '\\');
        bool written = false;
        switch (kind) {
        case LOG_GAME_FILE:
            log = file;
            break;
        case LOG_GAME_FILE_CASE:
            log = upper;
            break;
        case LOG_GAME_FILE_WINDOWS:
            log = windows;
            break;
        case LOG_GAME_FILE_LINK:
            log = "link.log";
            ASSERT_EQ(symlink(file.c_str(), (dir + "/" + log).c_str()), 0);
            break;
        case LOG_GAME_FILE_HARD_LINK:
            log = "hard.log";
            ASSERT_EQ(link((dir + "/" + file).c_str(), (dir + "/" + log).c_str()), 0);
            break;
        case LOG_FIFO:
            log = "pipe.log";
            MakeSpecial(dir + "/" + log, 0);
            break;
        case LOG_FOLDER:
            log = "folder.log";
            MakeSpecial(dir + "/" + log, 2);
            break;
        case LOG_DEVICE:
            log = "device.log";
            ASSERT_EQ(symlink("/dev/null", (dir + "/" + log).c_str()), 0);
            break;
        case LOG_MISSING_FOLDER:
            log = "nofolder/match.log";
            break;
        case LOG_USER_FILE:
            log = "notes.log";
            tkt::WriteFile(dir + "/" + log, "the user's notes");
            break;
        case LOG_EMPTY_FILE:
            log = "old.log";
            tkt::WriteFile(dir + "/" + log, "");
            written = true;
            break;
        case LOG_NEW_FILE:
            log = "match.log";
            written = true;
            break;
        case LOG_SWAPPED:
            log = "swapped.log";
            break;
        case LOG_STATUS_LOG_HARD_SWAPPED:
            log = "match.log";
            written = true;
            break;
        default:
            for (int k = 0; k < 2500; ++k)
                log += "\xC3\xA9"; // é
            log += "/match.log";
            break;
        }
        const std::string name = std::to_string(i) + " the match log " + kinds[kind] + " (" + file + ")";
        // a link to the game's file comes and goes at the log's name while the engine runs
        const std::string swapped = dir + "/" + log, linked = file;
        std::function<std::shared_ptr<void>()> swap;
        if (kind == LOG_SWAPPED)
            swap = [swapped, linked]() -> std::shared_ptr<void> {
                return std::make_shared<tkt::LinkSwapLoop>(swapped, linked);
            };
        if (kind == LOG_STATUS_LOG_HARD_SWAPPED)
            swap = [dir, file]() -> std::shared_ptr<void> {
                return std::make_shared<tkt::LinkSwapLoop>(dir + "/tarko.log", dir + "/" + file,
                                                           tkt::LinkSwapLoop::HardLink);
            };
        const std::pair<int, std::string> end =
            game.Check(name, QUICK, i, 120, {"-log", log},
                       kind == LOG_NEW_FILE || kind == LOG_EMPTY_FILE || kind == LOG_SWAPPED ||
                               kind == LOG_STATUS_LOG_HARD_SWAPPED
                           ? log
                           : "",
                       swap);
        SCOPED_TRACE(name);
        if (kind == LOG_SWAPPED) {
            // written, or refused for what it met (the link, or the game's file it names): the
            // game's file is as it was (Check)
            if (end.first == 1) {
                EXPECT_NE(end.second.find("Can't write the match log swapped.log: "), std::string::npos)
                    << Tail(end.second);
            }
        } else {
            EXPECT_EQ(end.first, written ? 0 : 1) << Tail(end.second);
        }
        if (!written && kind != LOG_SWAPPED) {
            EXPECT_NE(end.second.find("Can't write the match log "), std::string::npos) << Tail(end.second);
        }
        EXPECT_TRUE(tkt::IsUtf8(end.second)) << "the status log is no longer UTF-8";
        if (kind == LOG_LONG_UTF8_NAME) {
            EXPECT_NE(end.second.find(" bytes]\n"), std::string::npos) << "the command line's line is cut";
        }
        if (HasFailure()) break; // the folder of the first failing case stays for a look
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, HostileMatchLog, ::testing::Range(0, kLogShards));

// The Options screen's Save where the configuration file is no file of one name that may be
// written: a symbolic link (by a relative or a full path), another name of the file (a hard link)
// or a write-protected file. Each run (its session seed from a fixed seed) comes to the title, saves
// from Options, closes the box and goes back to the title: the save is refused with its reason in
// the status log, every file stays as it was (Check), and the game goes on to its own end.
TEST(HostileSettingsSave, ARefusedSaveLeavesTheGameRunning) {
    const struct SaveCase {
        const char *what;
        std::function<void(const std::string &data)> make;
        std::string reason; // after "Can't write data/tarko.cfg: "; "<data>" is the data folder's path
    } cases[] = {
        {"a symbolic link",
         [](const std::string &data) {
             ASSERT_EQ(rename((data + "/tarko.cfg").c_str(), (data + "/real.cfg").c_str()), 0);
             ASSERT_EQ(symlink("real.cfg", (data + "/tarko.cfg").c_str()), 0);
         },
         "a symbolic link (to real.cfg)"},
        {"a symbolic link by its full path",
         [](const std::string &data) {
             ASSERT_EQ(rename((data + "/tarko.cfg").c_str(), (data + "/real.cfg").c_str()), 0);
             ASSERT_EQ(symlink((data + "/real.cfg").c_str(), (data + "/tarko.cfg").c_str()), 0);
         },
         "a symbolic link (to <data>/real.cfg)"},
        {"a hard link",
         [](const std::string &data) {
             ASSERT_EQ(link((data + "/tarko.cfg").c_str(), (data + "/twin.cfg").c_str()), 0);
         },
         "a hard link: the file has 2 names"},
        {"write-protected",
         [](const std::string &data) { ASSERT_EQ(chmod((data + "/tarko.cfg").c_str(), 0444), 0); },
         "it is write-protected (mode 0444)"},
    };
    const std::string light = tkt::CurrentDir() + "/light";
    ASSERT_NO_FATAL_FAILURE(MakeLightGame(light));
    GameCopy game(tkt::CurrentDir() + "/game", light);
    std::mt19937 rng(20261216);
    for (const SaveCase &c : cases) {
        const int seed = (int)(rng() % 1000);
        SCOPED_TRACE(std::string(c.what) + ", session seed " + std::to_string(seed));
        Prepare(game, OPTIONS);
        ASSERT_NO_FATAL_FAILURE(c.make(game.dir() + "/data"));
        const std::pair<int, std::string> end = game.Check(c.what, OPTIONS, seed);
        EXPECT_EQ(end.first, 0) << Tail(end.second);
        std::string refusal = "Can't write data/tarko.cfg: " + c.reason;
        if (refusal.find("<data>") != std::string::npos)
            refusal.replace(refusal.find("<data>"), 6, game.dir() + "/data");
        const size_t refused = end.second.find(refusal);
        ASSERT_NE(refused, std::string::npos) << Tail(end.second);
        // the line ends as a refused save's does, and the game goes on: the screen ends as asked and
        // the title comes again
        const std::string
            notSaved = "; the options are not saved\n",
            goesOn = "End of options screen loop\nGameflow 4\nEntering mode select.\nMode select init\n";
        const size_t next = end.second.find('\n', refused) + 1;
        ASSERT_GT(next, notSaved.size());
        EXPECT_EQ(end.second.compare(next - notSaved.size(), notSaved.size(), notSaved), 0)
            << Tail(end.second);
        EXPECT_EQ(end.second.compare(next, goesOn.size(), goesOn), 0) << Tail(end.second);
        if (HasFailure()) break; // the folder of the first failing case stays for a look
    }
}

// The storyboard of -storyboard named in the ways a user can name it: the kit's intro as it is or
// damaged (a number at a limit, lines gone, repeated or cut short, garbage, values naming devices
// and FIFOs), replaced by a FIFO, a device or nothing, or naming another file of the game (its
// configuration, a character's definition, a sprite archive), a folder or nothing at all. A run
// either plays the storyboard to its end (exit code 0, "Finished playing storyboard" in the log)
// or cannot, and then ends with exit code 1 saying why on standard error; never the game flow,
// never a silent exit.
class HostileStoryboard : public ::testing::TestWithParam<int> {};
const int kStoryboardShards = 2;
const int kStoryboardCases = 24;

TEST_P(HostileStoryboard, APlayedStoryboardOrARefusalWithItsReason) {
    const std::string light = tkt::CurrentDir() + "/light";
    ASSERT_NO_FATAL_FAILURE(MakeLightGame(light));
    GameCopy game(tkt::CurrentDir() + "/game", light);
    const std::string &dir = game.dir();
    static const char *const kNamed[] = {
        "data/tarko.cfg", "chars/basic/basic.def", "data/system.sff", "nosuch.sb", "data", "sound/menu.wav"};
    std::mt19937 rng(20261216);
    for (int i = 0; i < kStoryboardCases; ++i) {
        // the damage is drawn for every case, so that each shard's cases are those of the whole run
        const int kind = i % 4;
        const Mutation text = TextMutation((int)(rng() % 7), rng);
        const Mutation replaced = FileMutation((int)(rng() % 4));
        const std::string named = kNamed[rng() % (sizeof kNamed / sizeof kNamed[0])];
        if (i % kStoryboardShards != GetParam()) continue;
        Prepare(game, FULL);
        std::string storyboard = "data/hostile.sb", what;
        tkt::WriteFile(dir + "/" + storyboard, tkt::ReadFile(dir + "/data/intro.sb"));
        if (kind == 0) {
            what = "the intro";
        } else if (kind == 1) {
            what = "the intro, " + text.what;
            text.apply(dir, dir + "/" + storyboard);
        } else if (kind == 2) {
            what = "the intro " + replaced.what;
            replaced.apply(dir, dir + "/" + storyboard);
        } else {
            storyboard = named;
            what = "another file, " + named;
        }
        const std::string name = std::to_string(i) + " -storyboard " + what;
        const std::pair<int, std::string> end = game.Check(name, FULL, i, 300, {"-storyboard", storyboard});
        SCOPED_TRACE(name);
        EXPECT_EQ(end.second.find("Entering gameflow loop"), std::string::npos) << Tail(end.second);
        if (end.first == 0) {
            EXPECT_NE(end.second.find("Finished playing storyboard " + storyboard + ": scene\n"),
                      std::string::npos)
                << Tail(end.second);
        } else {
            EXPECT_NE(end.second.find("Can't play the storyboard " + storyboard + ": "), std::string::npos)
                << Tail(end.second);
        }
        if (kind == 0) {
            EXPECT_EQ(end.first, 0) << Tail(end.second);
        }
        if (kind == 3 || (kind == 2 && replaced.what != "emptied")) {
            EXPECT_EQ(end.first, 1) << Tail(end.second);
        }
        if (HasFailure()) break; // the folder of the first failing case stays for a look
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, HostileStoryboard, ::testing::Range(0, kStoryboardShards));

// Content at the 32-bit limits where the engine computes with it: damage, life, power, juggle
// points, widths, positions, timer counts, font offsets and explod positions. Each run plays
// a match of two computer players (or shows the title) under UndefinedBehaviorSanitizer, which
// ends the run at the first overflow.
struct Edit {
    const char *file;
    const char *from; // replaced once; empty: appended
    const char *to;
};
struct LimitCase {
    const char *name;
    std::vector<Edit> edits;
};

void ApplyEdit(const std::string &dir, const Edit &e) {
    const std::string path = dir + "/" + e.file;
    std::string t = tkt::ReadFile(path);
    if (!e.from[0]) {
        t += e.to;
    } else {
        const size_t at = t.find(e.from);
        ASSERT_NE(at, std::string::npos) << e.file << ": " << e.from;
        t.replace(at, std::strlen(e.from), e.to);
    }
    tkt::WriteFile(path, t);
}

const std::vector<LimitCase> &LimitCases() {
    static const std::vector<LimitCase> cases = {
        {"hit damage",
         {{"chars/basic/basic.cns", "damage = ", "damage = -2147483648, -2147483648 ;"},
          {"chars/second/second.cns", "damage = ", "damage = -2147483648, -2147483648 ;"}}},
        {"life", {{"chars/basic/basic.cns", "life = ", "life = 2147483647 ;"}}},
        {"round timer", {{"data/fight.def", "framespercount = ", "framespercount = 2147483647 ;"}}},
        {"state power",
         {{"chars/basic/common.cns", "[Statedef 0]\n", "[Statedef 0]\npoweradd = 2147483647\n"}}},
        {"pause power",
         {{"chars/basic/common.cns", "[State 0, anim]",
           "[State 0, pause]\ntype = SuperPause\ntrigger1 = 1\ntime = 1\npoweradd = 2147483647\n\n"
           "[State 0, anim]"}}},
        {"juggle",
         {{"chars/basic/basic.cns", "airjuggle = ", "airjuggle = -2147483648 ;"},
          {"chars/second/second.cns", "airjuggle = ", "airjuggle = -2147483648 ;"}}},
        {"width",
         {{"chars/basic/basic.cns", "ground.front = ", "ground.front = 2147483647 ;"},
          {"chars/basic/common.cns", "[State 0, anim]",
           "[State 0, wide]\ntype = Width\ntrigger1 = 1\nvalue = 10, 10\n\n[State 0, anim]"}}},
        {"stage start",
         {{"stages/stage0.def", "p1startx = -30", "p1startx = -2147483648"},
          {"stages/stage0.def", "p2startx = 30", "p2startx = 2147483647"}}},
        {"font offset", {{"font/sys-small.def", "offset = ", "offset = -2147483648,-2147483648 ;"}}},
        {"explod position",
         {{"chars/basic/common.cns", "[State 0, anim]",
           "[State 0, far]\ntype = GameMakeAnim\ntrigger1 = 1\nvalue = 0\npos = 2147483647, 2147483647\n"
           "random = 2147483647\n\n[State 0, anim]"}}},
        {"super pause time",
         {{"chars/basic/common.cns", "[State 0, anim]",
           "[State 0, pause]\ntype = SuperPause\ntrigger1 = time = 5\ntime = 2147483647\nunhittable = 1\n\n"
           "[State 0, anim]"}}},
        {"screen colour time",
         {{"chars/basic/common.cns", "[State 0, anim]",
           "[State 0, colour]\ntype = EnvColor\ntrigger1 = 1\ntime = 2147483647\nvalue = 255, 0, 0\n\n"
           "[State 0, anim]"}}},
        {"player width",
         {{"chars/basic/common.cns", "[State 0, anim]",
           "[State 0, wide]\ntype = Width\ntrigger1 = 1\nvalue = 10, 10\nplayer = -2147483648, -2147483648\n"
           "edge = -2147483648, -2147483648\n\n[State 0, anim]"}}},
        {"settings",
         {{"data/tarko.cfg", "GameSpeed = 60", "GameSpeed = 2147483647"},
          {"data/tarko.cfg", "PlayerCache = 8", "PlayerCache = 2147483647"},
          {"data/tarko.cfg", "Time = 99", "Time = 2147483647"}}},
    };
    return cases;
}

// One test per case, so that the cases run side by side.
class HostileContentLimits : public ::testing::TestWithParam<size_t> {};

TEST_P(HostileContentLimits, NumbersAtTheLimitsNeverOverflow) {
    const LimitCase &c = LimitCases()[GetParam()];
    const std::string light = tkt::CurrentDir() + "/light";
    ASSERT_NO_FATAL_FAILURE(MakeLightGame(light));
    GameCopy game(tkt::CurrentDir() + "/game", light);
    const std::string &dir = game.dir();
    Prepare(game, QUICK);
    // the fighters start close: they hit each other early
    ApplyEdit(dir, {"stages/stage0.def", "p1startx = -140", "p1startx = -30"});
    ApplyEdit(dir, {"stages/stage0.def", "p2startx = 140", "p2startx = 30"});
    for (const Edit &e : c.edits)
        ApplyEdit(dir, e);
    game.Check(c.name, QUICK, 7, 900);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileContentLimits, ::testing::Range<size_t>(0, LimitCases().size()),
                         [](const ::testing::TestParamInfo<size_t> &info) {
                             std::string name = LimitCases()[info.param].name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

} // namespace
