// The built game folder's own data agrees with itself: every music track the motif and the
// stages name is there and loops cleanly through the WAV plug-in the game ships with, and
// every sound the motif, the fight screen and the characters of the roster name is in the
// sound archive it is looked up in.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/audio/bgm.h"
#include "engine/audio/sndload.h"
#include "engine/audio/sound.h"
#include "engine/support/platform.h"
#include "engine/support/slotarray.h"
#include "engine/support/stream.h"

namespace {

const std::string kGame = TK_GAME_DIR;

std::string Lower(std::string s) {
    for (char &c : s)
        c = (char)std::tolower((unsigned char)c);
    return s;
}

std::string Trim(const std::string &s) {
    size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// The lines of a definition file as (group, key, value), comments removed, group and key in
// lower case; lines without "=" get an empty key and the line as their value.
struct Entry {
    std::string group, key, value;
};
std::vector<Entry> ReadDef(const std::string &path) {
    std::ifstream in(path);
    EXPECT_TRUE(in.good()) << "cannot read " << path;
    std::vector<Entry> out;
    std::string line, group;
    while (std::getline(in, line)) {
        line = Trim(line.substr(0, line.find(';')));
        if (line.empty()) continue;
        if (line[0] == '[') {
            group = Lower(Trim(line.substr(1, line.find(']') - 1)));
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            out.push_back({group, "", line});
        else
            out.push_back({group, Lower(Trim(line.substr(0, eq))), Trim(line.substr(eq + 1))});
    }
    return out;
}

std::string Value(const std::vector<Entry> &def, const std::string &group, const std::string &key) {
    for (const Entry &e : def)
        if (e.group == group && e.key == key) return e.value;
    return "";
}

bool Exists(const std::string &path) {
    std::ifstream in(path);
    return in.good();
}

// The characters' definition files and the stages of data/select.def.
struct Roster {
    std::vector<std::string> characters; // paths of the .def files
    std::vector<std::string> stages;     // paths from the game folder
};
Roster ReadRoster() {
    Roster r;
    std::set<std::string> seen;
    auto addStage = [&](const std::string &s) {
        if (!s.empty() && Lower(s) != "random" && seen.insert(s).second) r.stages.push_back(s);
    };
    for (const Entry &e : ReadDef(kGame + "/data/select.def")) {
        if (e.group == "characters" && e.key.empty()) {
            std::stringstream cells(e.value);
            std::string name, stage;
            std::getline(cells, name, ',');
            std::getline(cells, stage, ',');
            name = Trim(name);
            if (Lower(name) == "randomselect") continue;
            std::string def = name.find(".def") != std::string::npos
                                  ? kGame + "/chars/" + name
                                  : kGame + "/chars/" + name + "/" + name + ".def";
            r.characters.push_back(def);
            addStage(Trim(stage));
        } else if (e.group == "extrastages" && e.key.empty()) {
            addStage(e.value);
        }
    }
    return r;
}

// Each side's cursor starts on a cell that can be chosen (a character or the random-select
// cell): in Watch and Training the second side's cursor is where its fighter is chosen.
TEST(GameData, EachSideStartsOnACellThatCanBeChosen) {
    int cells = 0;
    for (const Entry &e : ReadDef(kGame + "/data/select.def"))
        if (e.group == "characters" && e.key.empty() && !Trim(e.value).empty()) {
            const std::string name = Lower(Trim(e.value.substr(0, e.value.find(','))));
            ASSERT_NE(name, "emptyslot") << "the kit's roster has no empty cells between its characters";
            ++cells;
        }
    const std::vector<Entry> motif = ReadDef(kGame + "/data/system.def");
    const int columns = std::atoi(Value(motif, "select info", "columns").c_str());
    ASSERT_GT(columns, 0);
    for (const char *key : {"p1.cursor.startcell", "p2.cursor.startcell"}) {
        SCOPED_TRACE(key);
        int row = -1, column = -1;
        ASSERT_EQ(std::sscanf(Value(motif, "select info", key).c_str(), "%d , %d", &row, &column), 2);
        EXPECT_GE(row, 0);
        EXPECT_GE(column, 0);
        EXPECT_LT(column, columns);
        EXPECT_LT(row * columns + column, cells) << "the cell holds no character";
    }
}

// ---- music -------------------------------------------------------------------------------

const BGMSubsystem *WavPlugin() {
    static const BGMSubsystem *plugin = nullptr;
    if (!plugin) {
        void *lib = Platform_LoadLibrary((kGame + "/libsonrel.so").c_str());
        EXPECT_NE(lib, nullptr) << Platform_LibraryError();
        if (!lib) return nullptr;
        auto get = reinterpret_cast<BGMGetSubsystemFn>(Platform_GetProc(lib, "getBGMSubsystem"));
        plugin = get ? get() : nullptr;
    }
    return plugin;
}

// Every track of the motif's [Music] and of the stages' [Music]: the file is there, the WAV
// plug-in plays it as a loop (a few seconds long, audible), and the step from its last sample
// back to its first is no bigger than the steps inside the tune (no click at the loop).
TEST(GameData, MusicTracksLoopThroughTheWavPlugin) {
    std::vector<std::string> tracks;
    auto add = [&](const std::string &t) {
        if (!t.empty() && std::find(tracks.begin(), tracks.end(), t) == tracks.end()) tracks.push_back(t);
    };
    const std::vector<Entry> motif = ReadDef(kGame + "/data/system.def");
    for (const char *key : {"title.bgm", "select.bgm", "vs.bgm", "victory.bgm"}) {
        SCOPED_TRACE(key);
        std::string t = Value(motif, "music", key);
        EXPECT_FALSE(t.empty()) << "the menus have no music";
        add(t);
    }
    const Roster roster = ReadRoster();
    ASSERT_GE(roster.stages.size(), 2u);
    for (const std::string &stage : roster.stages) {
        SCOPED_TRACE(stage);
        std::string t = Value(ReadDef(kGame + "/" + stage), "music", "bgmusic");
        EXPECT_FALSE(t.empty()) << "the stage has no music";
        add(t);
    }

    const BGMSubsystem *wav = WavPlugin();
    ASSERT_NE(wav, nullptr);
    BGMSettings *settings = BGMSettings_Create();
    BGMHostFormat host{44100, BGM_FORMAT_S16, 2, settings};
    BGMHostHelpers helpers{BGMHost_FileExtension, BGMHost_LoopInfo, nullptr};
    ASSERT_EQ(wav->init(&host, &helpers, BGMSettings_Get), 0);
    BGMSettings_Clear(settings);
    for (const std::string &track : tracks) {
        SCOPED_TRACE(track);
        const std::string path = kGame + "/" + track;
        ASSERT_TRUE(Exists(path)) << "missing " << path;
        EXPECT_TRUE(BGMExtensionListHas(BGMHost_FileExtension(track.c_str()), wav->getExtensions()));
        Stream *stream = Stream_OpenFile(path.c_str(), "rb");
        ASSERT_NE(stream, nullptr);
        void *inst = wav->create();
        ASSERT_NE(inst, nullptr);
        BGMStreamIO io;
        BGMHost_StreamIO(stream, &io);
        BGMDesc desc;
        BGMDesc_Clear(&desc);
        std::snprintf(desc.path, sizeof desc.path, "%s", track.c_str());
        BGMOutFormat out{};
        ASSERT_EQ(wav->open(inst, &io, &desc, &out), 0);
        ASSERT_EQ(out.mode, BGM_MODE_DECODER);
        ASSERT_EQ(out.format, BGM_FORMAT_FLOAT);
        ASSERT_GE(out.channels, 1);
        wav->setVolume(inst, 100);
        wav->play(inst);
        // One pass and a quarter: a looping track never reports its end.
        std::vector<float> samples;
        const double seconds = 15;
        const size_t limit = (size_t)(out.rate * seconds) * (size_t)out.channels;
        std::vector<float> buf(8192);
        int status = BGM_STATUS_DATA;
        while (samples.size() < limit) {
            uint32_t got = 0;
            ASSERT_EQ(wav->read(inst, buf.data(), (uint32_t)(buf.size() * 4), &got, &status), 0);
            ASSERT_NE(status, BGM_STATUS_END) << "the track does not loop";
            samples.insert(samples.end(), buf.begin(), buf.begin() + got / 4);
        }
        wav->destroy(inst);
        Stream_Close(stream);
        // The file's own length, from its data chunk: the loop repeats it exactly.
        Stream *again = Stream_OpenFile(path.c_str(), "rb");
        WavInfo info;
        ASSERT_EQ(Wav_Parse(again, &info), WAV_OK);
        Stream_Close(again);
        const size_t frames = (size_t)info.frames, ch = (size_t)out.channels;
        EXPECT_GE(frames / info.rate, 2.0);
        EXPECT_LE(frames / info.rate, 12.0);
        ASSERT_GT(samples.size(), frames * ch + ch);
        for (size_t i = 0; i < ch * 64; ++i)
            ASSERT_EQ(samples[frames * ch + i], samples[i]) << "the second pass differs at sample " << i;
        double sum = 0, largestStep = 0;
        for (size_t i = 0; i < frames * ch; ++i) {
            sum += (double)samples[i] * samples[i];
            if (i >= ch) largestStep = std::max(largestStep, (double)std::fabs(samples[i] - samples[i - ch]));
        }
        EXPECT_GT(std::sqrt(sum / (double)(frames * ch)), 0.05) << "too quiet";
        for (size_t c = 0; c < ch; ++c) {
            double join = std::fabs(samples[c] - samples[(frames - 1) * ch + c]);
            EXPECT_LE(join, largestStep * 0.25) << "a click where the loop joins";
        }
    }
    wav->deinit();
}

// ---- sounds ------------------------------------------------------------------------------

// A sound reference "[F|S]group, number" of a definition or state file.
struct SoundRef {
    char prefix; // 'F', 'S' or 0
    int group, number;
};
bool ParseSoundRef(const std::string &text, SoundRef *ref) {
    std::string t = Trim(text);
    ref->prefix = 0;
    if (!t.empty() && (t[0] == 'F' || t[0] == 'f' || t[0] == 'S' || t[0] == 's')) {
        ref->prefix = (char)std::toupper((unsigned char)t[0]);
        t = t.substr(1);
    }
    char tail = 0;
    return std::sscanf(t.c_str(), " %d , %d %c", &ref->group, &ref->number, &tail) == 2;
}

bool Has(SoundSet *set, int group, int number) {
    return set && SlotArray_FindIndex(set->sounds, group, number) >= 0;
}

class GameSounds : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_EQ(Sound_Init(8, 44100, SOUND_RESAMPLE_LIBRESAMPLE, 0, 11, 2, 16), 1);
    }
    void TearDown() override {
        for (auto &s : sets)
            SoundSet_Free(s.second);
        Sound_Shutdown();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    SoundSet *Load(const std::string &path) {
        auto it = sets.find(path);
        if (it != sets.end()) return it->second;
        SoundSet *set = Sound_LoadFile(path.c_str());
        EXPECT_NE(set, nullptr) << "cannot load " << path;
        sets[path] = set;
        return set;
    }
    std::map<std::string, SoundSet *> sets;
};

TEST_F(GameSounds, EverySoundTheDataNamesExists) {
    // The motif's, the fight screen's and the intro's sounds: every key ending in ".snd", and
    // the storyboard's "sound<n>.value", whose value is a pair.
    struct Screen {
        const char *def;
        const char *archive;
    } screens[] = {{"system.def", "system.snd"}, {"fight.def", "fight.snd"}, {"intro.sb", "intro.snd"}};
    auto namesSound = [](const std::string &key) {
        auto endsWith = [&](const char *tail) {
            size_t n = std::strlen(tail);
            return key.size() >= n && key.compare(key.size() - n, n, tail) == 0;
        };
        return endsWith(".snd") || (key.compare(0, 5, "sound") == 0 && endsWith(".value"));
    };
    int checked = 0;
    for (const Screen &s : screens) {
        SoundSet *set = Load(kGame + "/data/" + s.archive);
        for (const Entry &e : ReadDef(kGame + "/data/" + s.def)) {
            SoundRef ref;
            if (!namesSound(e.key)) continue;
            if (!ParseSoundRef(e.value, &ref) || ref.group < 0) continue;
            EXPECT_TRUE(Has(set, ref.group, ref.number))
                << s.def << " [" << e.group << "] " << e.key << " = " << e.value << ": not in " << s.archive;
            ++checked;
        }
    }
    EXPECT_GT(checked, 20);

    // The characters: PlaySnd values (own sounds, F: the fight's common sounds) and the hit
    // and guard sounds of their attacks (the fight's common sounds, S: their own).
    SoundSet *common =
        Load(kGame + "/data/" + Value(ReadDef(kGame + "/data/fight.def"), "files", "common.snd"));
    const Roster roster = ReadRoster();
    ASSERT_FALSE(roster.characters.empty());
    for (const std::string &defPath : roster.characters) {
        SCOPED_TRACE(defPath);
        const std::string folder = defPath.substr(0, defPath.find_last_of('/') + 1);
        const std::vector<Entry> def = ReadDef(defPath);
        SoundSet *own = Load(folder + Value(def, "files", "sound"));
        std::vector<std::string> files;
        for (const Entry &e : def)
            if (e.group == "files" && (e.key == "cmd" || e.key == "cns" || e.key.compare(0, 2, "st") == 0) &&
                !e.value.empty()) {
                std::string f = Exists(folder + e.value) ? folder + e.value : kGame + "/data/" + e.value;
                if (std::find(files.begin(), files.end(), f) == files.end()) files.push_back(f);
            }
        int refs = 0;
        for (const std::string &file : files) {
            bool playSnd = false;
            for (const Entry &e : ReadDef(file)) {
                if (e.key == "type") playSnd = Lower(e.value) == "playsnd";
                SoundRef ref;
                const bool hitKey = e.key == "hitsound" || e.key == "guardsound";
                if (!(hitKey || (playSnd && e.key == "value"))) continue;
                if (!ParseSoundRef(e.value, &ref) || ref.group < 0) continue;
                const bool fight = hitKey ? ref.prefix != 'S' : ref.prefix == 'F';
                EXPECT_TRUE(Has(fight ? common : own, ref.group, ref.number))
                    << file << " [" << e.group << "] " << e.key << " = " << e.value << ": not in the "
                    << (fight ? "fight's common sounds" : "character's sounds");
                ++refs;
            }
        }
        EXPECT_GT(refs, 0) << "no sound references found";
    }
}

// ---- the moves the README gives -----------------------------------------------------------

// A move's command as sets of commands that meet it, all of the sets needed (the throw: Y and
// forward held): each command as the command files write it, in lower case, without blanks and
// without the marks that do not change what a player presses ("~", "$"); the README's
// "hold F" is "/f".
using Needs = std::set<std::set<std::string>>;

std::string CommandKey(const std::string &text) {
    std::string key;
    for (char c : Lower(text))
        if (c != ' ' && c != '\t' && c != '~' && c != '$') key += c;
    return key;
}

// Splits `text` at each `separator`.
std::vector<std::string> Split(const std::string &text, const std::string &separator) {
    std::vector<std::string> parts;
    size_t from = 0, at;
    while ((at = text.find(separator, from)) != std::string::npos) {
        parts.push_back(text.substr(from, at - from));
        from = at + separator.size();
    }
    parts.push_back(text.substr(from));
    return parts;
}

// The README's notation: " + " between commands needed together, " or " between commands that
// are each enough.
Needs ReadmeNeeds(const std::string &command) {
    Needs needs;
    for (const std::string &together : Split(command, " + ")) {
        std::set<std::string> either;
        for (std::string one : Split(together, " or ")) {
            one = Trim(one);
            if (one.rfind("hold ", 0) == 0) one = "/" + one.substr(5);
            either.insert(CommandKey(one));
        }
        needs.insert(either);
    }
    return needs;
}

struct Move {
    std::string name, command;
};

// The rows of the moves table under "### The characters' moves" in the README.
std::vector<Move> ReadmeMoves() {
    std::ifstream in(TK_SOURCE_DIR "/README.md");
    EXPECT_TRUE(in.good());
    std::vector<Move> moves;
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        if (line.rfind("#", 0) == 0) inSection = line == "### The characters' moves";
        if (!inSection || line.rfind("| ", 0) != 0) continue;
        const std::vector<std::string> cells = Split(line, "|");
        if (cells.size() < 4 || cells[2].find('`') == std::string::npos) continue; // the header
        std::string command = Trim(cells[2]);
        command.erase(std::remove(command.begin(), command.end(), '`'), command.end());
        moves.push_back({Trim(cells[1]), command});
    }
    return moves;
}

// What a character's files say of its commands: each command name's command keys, and for
// each controller name (lower case) the commands its triggers need, one set per trigger line
// that asks for a command (the commands of one line are each enough), as often as a controller
// of that name occurs.
struct CharacterCommands {
    std::map<std::string, std::set<std::string>> keys;
    std::map<std::string, std::vector<std::set<std::set<std::string>>>> controllers;
    std::set<std::string> startedByCommand; // the controllers of [Statedef -1]
};

CharacterCommands ReadCharacterCommands(const std::string &defPath) {
    CharacterCommands c;
    const std::string folder = defPath.substr(0, defPath.find_last_of('/') + 1);
    std::set<std::string> files;
    for (const Entry &e : ReadDef(defPath))
        if (e.group == "files" && (e.key == "cmd" || e.key == "cns" || e.key.compare(0, 2, "st") == 0))
            files.insert(Exists(folder + e.value) ? folder + e.value : kGame + "/data/" + e.value);
    const std::regex asked("command\\s*=\\s*\"([^\"]*)\"");
    for (const std::string &file : files) {
        std::ifstream in(file);
        EXPECT_TRUE(in.good()) << file;
        std::string line, group, controller, commandName;
        std::set<std::set<std::string>> needs;
        bool minusOne = false;
        auto close = [&] {
            if (!controller.empty()) c.controllers[controller].push_back(needs);
            controller.clear();
            needs.clear();
        };
        while (std::getline(in, line)) {
            line = Trim(line.substr(0, line.find(';')));
            if (line.empty()) continue;
            if (line[0] == '[') {
                close();
                group = Lower(Trim(line.substr(1, line.find(']') - 1)));
                if (group.rfind("statedef ", 0) == 0) minusOne = Trim(group.substr(9)) == "-1";
                commandName.clear();
                if (group.rfind("state ", 0) == 0 && group.find(',') != std::string::npos) {
                    controller = Trim(group.substr(group.find(',') + 1));
                    if (minusOne) c.startedByCommand.insert(controller);
                }
                continue;
            }
            const size_t eq = line.find('=');
            if (eq == std::string::npos) continue;
            const std::string key = Lower(Trim(line.substr(0, eq))), value = Trim(line.substr(eq + 1));
            if (!controller.empty() && key.rfind("trigger", 0) == 0) {
                std::set<std::string> either;
                for (std::sregex_iterator m(value.begin(), value.end(), asked), end; m != end; ++m)
                    either.insert((*m)[1]);
                if (!either.empty()) needs.insert(either);
            } else if (group == "command" && key == "name") {
                commandName = value;
                commandName.erase(std::remove(commandName.begin(), commandName.end(), '"'),
                                  commandName.end());
            } else if (group == "command" && key == "command" && !commandName.empty()) {
                c.keys[commandName].insert(CommandKey(value));
            }
        }
        close();
    }
    return c;
}

// The README's moves of the kit's characters are their commands: every move it gives is a
// controller of each character's files started by exactly the commands the README writes, and
// every controller the command file starts by a command is a move the README gives.
TEST(GameData, TheMovesOfTheReadmeAreTheCharactersCommands) {
    const std::vector<Move> moves = ReadmeMoves();
    ASSERT_GE(moves.size(), 5u) << "no moves table in the README";
    const Roster roster = ReadRoster();
    ASSERT_FALSE(roster.characters.empty());
    for (const std::string &defPath : roster.characters) {
        SCOPED_TRACE(defPath);
        const CharacterCommands c = ReadCharacterCommands(defPath);
        std::set<std::string> documented;
        for (const Move &m : moves) {
            SCOPED_TRACE(m.name + ": " + m.command);
            const std::string name = Lower(m.name);
            documented.insert(name);
            const auto found = c.controllers.find(name);
            ASSERT_NE(found, c.controllers.end()) << "no controller of this name in the character's files";
            // The controllers of this name that a command starts (a throw's own state may have
            // a controller of the same name that none does).
            int started = 0;
            for (const std::set<std::set<std::string>> &names : found->second) {
                if (names.empty()) continue;
                ++started;
                Needs needs;
                for (const std::set<std::string> &either : names) {
                    std::set<std::string> keys;
                    for (const std::string &command : either) {
                        const auto k = c.keys.find(command);
                        EXPECT_NE(k, c.keys.end()) << "no command \"" << command << "\"";
                        if (k != c.keys.end()) keys.insert(k->second.begin(), k->second.end());
                    }
                    needs.insert(keys);
                }
                EXPECT_EQ(ReadmeNeeds(m.command), needs) << "the README's command is not the character's";
            }
            EXPECT_GT(started, 0) << "no controller of this name is started by a command";
        }
        for (const std::string &started : c.startedByCommand)
            EXPECT_TRUE(documented.count(started))
                << "the README does not give the move \"" << started << "\"";
    }
}

} // namespace
