// Hostile settings: whole runs of the shipped pm3 over a program folder in which one of its
// settings files (config.xml, shortcuts.xml, history.xml) was damaged the way a crash, a full
// disk or a hand edit leaves it: numbers at the 32-bit limits, lines gone or repeated, cut
// short, garbage bytes, elements nested 50 000 deep, another root, replaced by a FIFO, a
// folder, a link to a device or a huge file, emptied. Each run must show the main window
// (every box on the way is answered as a person would: its default button), close when the
// window is asked to, and end with exit code 0: never with a signal, a sanitizer report or a
// hang. And it must change nothing in the folder but pm3's own outputs: the settings files it
// writes, and a file it could not read kept as "<file>.bad" with the bytes it had. The cases
// come from a fixed seed and are spread over shards that run side by side, each on an X
// display of its own.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "editor/settings/qtarkomodel.h"
#include "tests/common/files.h"
#include "tests/common/tool_runner.h"
#include "tests/e2e/xwindowclose.h"
#include "tests/common/virtualdisplay.h"
#include "tests/editor-common/xdotool.h"
#include "tests/editor-shell/mainwindow_support.h"

namespace {

const char *const kSettings[] = {"config.xml", "shortcuts.xml", "history.xml"};
const char *const kRoots[] = {"configuration", "shortcuts", "history"};
const int kFamilies = 12;
// every family of damage to every settings file, then numbers of the configuration at limits
const int kNumberCases = 12;
const int kCases = 3 * kFamilies + kNumberCases;
const int kShards = 4;
const char *const kMainTitle = "Nemquist Pelmora";
const char *const kNumbers[] = {"2147483647", "-2147483648", "4294967296", "-1", "16", "99999999999"};

// ---- the damage ------------------------------------------------------------------------------

struct Damage {
    std::string what;
    std::function<void(const std::string &file)> apply;
};

bool Replace(const std::string &file, const std::string &bytes) {
    return tkt::WriteFile(file, bytes);
}

// The family `family` of damage to settings file `which` (0 config, 1 shortcuts, 2 history).
Damage MakeDamage(int which, int family, std::mt19937 &rng) {
    const unsigned pick = rng(), seed = rng();
    switch (family) {
    case 0: {
        // a value at a limit: a number of the configuration, a shortcut's keys, a history path
        static const char *const kKeys[] = {"Ctrl+Ctrl+Q,,,,", "", "Ctrl+Q", "F5, F5, F5, F5, F5"};
        std::string value;
        if (which == 0)
            value = kNumbers[pick % (sizeof kNumbers / sizeof kNumbers[0])];
        else if (which == 1)
            value = kKeys[pick % 4];
        else
            value = pick % 2 ? std::string(100000, 'x') : std::string("/dev/zero");
        const char *attribute = which == 0 ? "value=\"" : which == 1 ? "keys=\"" : "file=\"";
        return {"a value becomes " + value.substr(0, 20), [value, attribute, pick](const std::string &file) {
                    std::string t = tkt::ReadFile(file);
                    std::vector<size_t> at;
                    for (size_t i = t.find(attribute); i != std::string::npos; i = t.find(attribute, i + 1))
                        if (std::string(attribute) != "value=\"" || std::isdigit((unsigned char)t[i + 7]) ||
                            t[i + 7] == '-')
                            at.push_back(i + std::strlen(attribute));
                    if (at.empty()) return;
                    const size_t start = at[pick % at.size()], end = t.find('"', start);
                    Replace(file, t.substr(0, start) + value + t.substr(end));
                }};
    }
    case 1:
        return {"a line goes", [pick](const std::string &file) {
                    std::vector<std::string> l = tkt::SplitLines(tkt::ReadFile(file));
                    if (!l.empty()) l.erase(l.begin() + pick % l.size());
                    Replace(file, tkt::JoinLines(l));
                }};
    case 2: {
        const unsigned times = 10 + seed % 3000;
        return {"a line repeated " + std::to_string(times) + " times",
                [pick, times](const std::string &file) {
                    std::vector<std::string> l = tkt::SplitLines(tkt::ReadFile(file));
                    if (l.empty()) return;
                    const size_t at = pick % l.size();
                    l.insert(l.begin() + at, times, l[at]);
                    Replace(file, tkt::JoinLines(l));
                }};
    }
    case 3:
        return {"cut short", [pick](const std::string &file) {
                    const std::string t = tkt::ReadFile(file);
                    Replace(file, t.substr(0, t.empty() ? 0 : pick % t.size()));
                }};
    case 4:
        return {"garbage bytes", [pick, seed](const std::string &file) {
                    const std::string t = tkt::ReadFile(file);
                    std::mt19937 g(seed);
                    std::string junk(1 + g() % 200, '\0');
                    for (char &c : junk)
                        c = (char)g();
                    const size_t at = t.empty() ? 0 : pick % t.size();
                    Replace(file, t.substr(0, at) + junk + t.substr(at));
                }};
    case 5:
        return {"elements nested 50 000 deep", [which](const std::string &file) {
                    std::string t = tkt::ReadFile(file);
                    const std::string root = std::string("<") + kRoots[which] + ">";
                    const size_t at = t.find(root);
                    if (at == std::string::npos) return;
                    std::string deep;
                    for (int i = 0; i < 50000; ++i)
                        deep += "<config>";
                    for (int i = 0; i < 50000; ++i)
                        deep += "</config>";
                    t.insert(at + root.size(), deep);
                    Replace(file, t);
                }};
    case 6:
        return {"replaced by a FIFO", [](const std::string &file) {
                    unlink(file.c_str());
                    mkfifo(file.c_str(), 0600);
                }};
    case 7:
        return {"replaced by a folder", [](const std::string &file) {
                    unlink(file.c_str());
                    mkdir(file.c_str(), 0755);
                }};
    case 8:
        return {"replaced by a link to /dev/zero", [](const std::string &file) {
                    unlink(file.c_str());
                    if (symlink("/dev/zero", file.c_str()) != 0) std::perror("symlink");
                }};
    case 9:
        return {"a sparse file of 300 MB", [](const std::string &file) {
                    if (truncate(file.c_str(), 300L << 20) != 0) std::perror("truncate");
                }};
    case 10:
        return {"emptied", [](const std::string &file) { Replace(file, ""); }};
    default:
        return {"another root element", [which](const std::string &file) {
                    std::string t = tkt::ReadFile(file);
                    const std::string root = kRoots[which];
                    size_t at = t.find("<" + root);
                    if (at != std::string::npos) t.replace(at + 1, root.size(), "settings");
                    at = t.rfind("</" + root);
                    if (at != std::string::npos) t.replace(at + 2, root.size(), "settings");
                    Replace(file, t);
                }};
    }
}

struct Case {
    std::string name;
    int which; // the settings file
    Damage damage;
};

// A number of the configuration that places, sizes or chooses something set to a limit.
Damage NumberDamage(std::mt19937 &rng) {
    static const char *const kKeys[] = {"main_toolbar",  "extra_toolbar", "action_list_area", "window_width",
                                        "window_height", "window_state",  "window_left",      "font_size",
                                        "thumb_size",    "zoom_level",    "undo_limit",       "calculator_x"};
    const std::string key = kKeys[rng() % (sizeof kKeys / sizeof kKeys[0])];
    const std::string number = kNumbers[rng() % (sizeof kNumbers / sizeof kNumbers[0])];
    return {key + " becomes " + number, [key, number](const std::string &file) {
                std::string t = tkt::ReadFile(file);
                const std::string name = "name=\"" + key + "\" value=\"";
                const size_t at = t.find(name);
                if (at == std::string::npos) return;
                const size_t start = at + name.size(), end = t.find('"', start);
                Replace(file, t.substr(0, start) + number + t.substr(end));
            }};
}

std::vector<Case> MakeCases() {
    std::vector<Case> cases;
    std::mt19937 rng(20260517);
    for (int i = 0; i < kCases; ++i) {
        const int which = i < 3 * kFamilies ? i % 3 : 0;
        Damage d = i < 3 * kFamilies ? MakeDamage(which, i / 3, rng) : NumberDamage(rng);
        cases.push_back({std::to_string(i) + " " + kSettings[which] + ": " + d.what, which, d});
    }
    return cases;
}

// ---- the program folder ------------------------------------------------------------------------

// What a path holds: its kind and, for a regular file, its bytes (a huge sparse one is not
// read; the program itself, a link of the build's, only by its size).
std::string Content(const std::string &path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return "none";
    if (S_ISDIR(st.st_mode)) return "folder";
    if (S_ISLNK(st.st_mode)) {
        char target[512] = "";
        const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
        return "link:" + std::string(target, n > 0 ? size_t(n) : 0);
    }
    if (!S_ISREG(st.st_mode)) return "special";
    if (st.st_size > (16 << 20)) return "file of " + std::to_string(st.st_size) + " bytes";
    return "file:" + tkt::ReadFile(path);
}

std::map<std::string, std::string> Snapshot(const std::string &root, const std::string &rel = "") {
    std::map<std::string, std::string> out;
    for (const std::string &name : tkt::ListDir(root + "/" + rel)) {
        const std::string path = rel.empty() ? name : rel + "/" + name;
        const std::string full = root + "/" + path;
        struct stat st;
        const bool folder = lstat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        if (path == "pm3") {
            out[path] = "program of " + std::to_string(st.st_size) + " bytes";
            continue;
        }
        out[path] = Content(full);
        if (folder)
            for (auto &inner : Snapshot(root, path))
                out.insert(inner);
    }
    return out;
}

// Whether the bytes are a settings file pm3 reads whole: well-formed, no deeper than its
// limit, under its size limit, with the root of its kind. (Walked by the stream reader, which
// keeps no stack: 50 000 levels do not hurt it.)
bool Readable(const std::string &content, int which) {
    if (content.compare(0, 5, "file:") != 0 || content.size() - 5 > (16u << 20)) return false;
    QXmlStreamReader reader(QByteArray::fromStdString(content.substr(5)));
    int depth = 0;
    QString root;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement) {
            if (++depth > 256) return false;
            if (root.isEmpty()) root = reader.name().toString();
        } else if (reader.tokenType() == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    return !reader.hasError() && root == QLatin1String(kRoots[which]);
}

std::string Tail(const std::string &text, size_t n = 3000) {
    return text.size() > n ? "..." + text.substr(text.size() - n) : text;
}

class HostileSettings : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        if (qgetenv("DISPLAY").isEmpty()) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        here = tkt::ScratchDir();
        display = std::make_unique<VirtualDisplay>(96, here + "/xvfb.log");
        ASSERT_FALSE(display->name().empty()) << "no virtual X display";
        previousDisplay = qgetenv("DISPLAY");
        qputenv("DISPLAY", QByteArray::fromStdString(display->name()));
        xdotool({"mousemove", "799", "599"});
        app = here + "/app";
        layOutProgramData(QString::fromStdString(app));
        if (::link(TK_BIN_DIR "/pm3", (app + "/pm3").c_str()) != 0)
            ASSERT_TRUE(QFile::copy(QStringLiteral(TK_BIN_DIR "/pm3"), QString::fromStdString(app + "/pm3")));
        runtime = here + "/runtime";
        tkt::MakeDirs(runtime);
        chmod(runtime.c_str(), 0700);

        // The settings a person's program folder holds: every number the configuration keeps,
        // the shipped shortcuts and a few recent files.
        QTarkoModel settings;
        settings.addEntry("Tarko", "/games/tarko/tarko", "-p1 %0", QString());
        const std::pair<const char *, int> numbers[] = {
            {"window_left", 10},        {"window_top", 10},   {"window_width", 600}, {"window_height", 450},
            {"window_state", 0},        {"main_toolbar", 4},  {"extra_toolbar", 4},  {"action_list_area", 2},
            {"action_list_width", 180}, {"calculator_x", 20}, {"calculator_y", 30},  {"last_tarko", 0}};
        for (const auto &v : numbers)
            settings.settings[QLatin1String(v.first)] = v.second;
        for (const char *key : {"toolbar_first", "show_action_list"})
            settings.settings[QLatin1String(key)] = true;
        settings.settings[QStringLiteral("confirm_close")] = false;
        ASSERT_TRUE(settings.save(QString::fromStdString(app + "/config.xml")));
        ASSERT_TRUE(tkt::WriteFile(app + "/history.xml",
                                   "<!DOCTYPE ZWQHistoryML>\n<history>\n"
                                   "    <entry file=\"/home/maker/chars/hero/hero.def\"/>\n"
                                   "    <entry file=\"/home/maker/stages/dojo.def\"/>\n"
                                   "    <entry file=\"/home/maker/chars/rival/rival.def\"/>\n</history>\n"));
        for (const char *name : kSettings)
            pristine[name] = tkt::ReadFile(app + "/" + name);
    }
    void TearDown() override {
        if (display) {
            display.reset();
            qputenv("DISPLAY", previousDisplay);
        }
    }

    // The settings files as the folder had them before the case.
    void Restore() {
        for (const char *name : kSettings) {
            tkt::RemoveTree(app + "/" + name);
            tkt::RemoveTree(app + "/" + name + ".bad");
            ASSERT_TRUE(tkt::WriteFile(app + "/" + name, pristine[name]));
        }
    }

    // Runs pm3 until it ends: every box answered with its default button (the close question
    // with Yes), the main window asked to close once it shows. The boxes' titles go to `boxes`.
    void Run(const std::string &name, std::vector<std::string> *boxes) {
        const std::string output = here + "/pm3.out";
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime));
        env.insert("QT_QPA_PLATFORM", "xcb");
        // The windows are drawn by Qt's raster engine: no OpenGL driver is loaded (whose
        // allocations the leak checker cannot tell from the program's).
        env.insert("QT_XCB_GL_INTEGRATION", "none");
        for (const char *sanitizer : {"ASAN_OPTIONS", "UBSAN_OPTIONS"})
            env.insert(sanitizer, QString::fromStdString(tkt::SanitizerOptionsWithExitCode(sanitizer)));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(QString::fromStdString(here));
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.setStandardOutputFile(QString::fromStdString(output));
        p.start(QString::fromStdString(app + "/pm3"), QStringList());
        ASSERT_TRUE(p.waitForStarted(10000)) << "pm3 did not start";
        const QString pid = QString::number(p.processId());

        QElapsedTimer clock, sinceClose;
        clock.start();
        bool asked = false, shown = false;
        while (!p.waitForFinished(150)) {
            if (clock.elapsed() > 120000) {
                p.kill();
                p.waitForFinished(10000);
                FAIL() << name << ": pm3 still runs after two minutes; "
                       << (shown ? "its window showed" : "its window never showed") << "\n"
                       << Tail(tkt::ReadFile(output));
            }
            const QStringList windows =
                xdotool({"search", "--all", "--onlyvisible", "--pid", pid}).split('\n', Qt::SkipEmptyParts);
            QString main, box, boxTitle;
            for (const QString &id : windows) {
                const QString title = xdotool({"getwindowname", id}).trimmed();
                // the splash screen bears the program's name and takes no keys
                if (title == QLatin1String(kMainTitle))
                    main = id;
                else if (!title.isEmpty() && title != QLatin1String("pm3")) {
                    box = id;
                    boxTitle = title;
                }
            }
            if (!box.isEmpty()) {
                boxes->push_back(boxTitle.toStdString());
                // The questions on the way out are answered Yes: the person wants to close.
                const bool question =
                    boxTitle == QLatin1String("Close") || boxTitle == QLatin1String("Discard changes");
                int focused = -1;
                xdotool({"windowfocus", "--sync", box}, &focused);
                if (focused == 0) xdotool({"key", "--clearmodifiers", question ? "y" : "Return"});
                QThread::msleep(300);
                continue;
            }
            if (main.isEmpty()) continue;
            shown = true;
            // Asked again when a box took the first request.
            if (asked && sinceClose.elapsed() < 10000) continue;
            EXPECT_TRUE(AskWindowToClose(main.toStdString()));
            asked = true;
            sinceClose.start();
        }
        const std::string out = tkt::ReadFile(output);
        EXPECT_TRUE(shown) << name << ": the main window never showed\n" << Tail(out);
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << name << "\n" << Tail(out);
        EXPECT_EQ(p.exitCode(), 0) << name << "\n" << Tail(out);
        EXPECT_EQ(tkt::SanitizerReport(out), "") << name << "\n" << Tail(out);
    }

    // Nothing changed but pm3's own outputs: the settings files it writes (what is not a regular
    // file stays as it was), and for a file it could not read, "<file>.bad" holding its bytes.
    void CheckFolder(const std::string &name, const std::map<std::string, std::string> &before) {
        const std::map<std::string, std::string> after = Snapshot(app);
        for (const auto &b : before)
            EXPECT_TRUE(after.count(b.first)) << name << ": the run removed " << b.first;
        for (int which = 0; which < 3; ++which) {
            const std::string file = kSettings[which], bad = file + ".bad";
            const std::string was = before.at(file), now = after.count(file) ? after.at(file) : "none";
            const bool regular = was.compare(0, 4, "file") == 0;
            if (!regular) {
                EXPECT_EQ(now.substr(0, 40), was.substr(0, 40)) << name << ": " << file << " was replaced";
                EXPECT_FALSE(after.count(bad)) << name << ": " << bad << " beside what is no regular file";
                continue;
            }
            if (after.count(bad)) {
                EXPECT_TRUE(after.at(bad) == was)
                    << name << ": " << bad << " does not hold what " << file << " held";
            } else if (!Readable(was, which)) {
                EXPECT_TRUE(now == was) << name << ": " << file << ", which pm3 could not read, is lost";
            }
        }
        for (const auto &a : after) {
            bool own = false;
            for (const char *file : kSettings)
                own = own || a.first == file || a.first == std::string(file) + ".bad";
            if (own) continue;
            auto b = before.find(a.first);
            if (b == before.end())
                ADD_FAILURE() << name << ": the run made " << a.first;
            else
                EXPECT_TRUE(b->second == a.second) << name << ": the run changed " << a.first;
        }
    }

    std::string here, app, runtime;
    std::map<std::string, std::string> pristine;
    std::unique_ptr<VirtualDisplay> display;
    QByteArray previousDisplay;
};

TEST_P(HostileSettings, RunsShowTheWindowCloseAndKeepWhatTheyCannotRead) {
    static const std::vector<Case> cases = MakeCases();
    for (size_t i = size_t(GetParam()); i < cases.size(); i += kShards) {
        const Case &c = cases[i];
        ASSERT_NO_FATAL_FAILURE(Restore());
        c.damage.apply(app + "/" + kSettings[c.which]);
        const std::map<std::string, std::string> before = Snapshot(app);
        std::vector<std::string> boxes;
        Run(c.name, &boxes);
        CheckFolder(c.name, before);
        // Nothing fails in silence: a shortcuts or history file that cannot be read has its box
        // at the start, and a regular file of the three that could not be read is said to be
        // kept aside when the window closes.
        const std::string was = before.at(kSettings[c.which]);
        auto said = [&boxes](const char *title) {
            return std::find(boxes.begin(), boxes.end(), title) != boxes.end();
        };
        if (!Readable(was, c.which)) {
            if (c.which != 0) EXPECT_TRUE(said("XML")) << c.name;
            static const char *const kKept[] = {"Configuration", "Shortcuts", "History"};
            if (was.compare(0, 4, "file") == 0) EXPECT_TRUE(said(kKept[c.which])) << c.name;
        }
        std::string titles;
        for (const std::string &b : boxes)
            titles += " \"" + b + "\"";
        std::printf("%s: boxes%s\n", c.name.c_str(), titles.empty() ? " none" : titles.c_str());
        if (HasFailure()) break; // the folder of the first failing case stays for a look
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, HostileSettings, ::testing::Range(0, kShards));

} // namespace
