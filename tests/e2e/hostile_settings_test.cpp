// Hostile settings: whole runs of the shipped pm3 over a program folder in which one of its
// settings files (config.xml, shortcuts.xml, history.xml) was damaged the way a crash, a full
// disk or a hand edit leaves it: numbers at the 32-bit limits, lines gone or repeated, cut
// short, garbage bytes, elements nested 50 000 deep, another root, replaced by a FIFO, a
// folder, a link to a device or a huge file, emptied. And the cases a hostile user tried:
// config.xml naming a colour set, a background or a crosshair outside its folder that is a
// FIFO or a link to /dev/zero, numbers past 64 bits, a history of 200 000 entries, a program
// folder that cannot be written, and two windows over one folder whose config.xml is damaged.
// Each run must show the main window (every box on the way is answered as a person would: its
// default button), close when the window is asked to, and end with exit code 0: never with a
// signal, a sanitizer report or a hang. It must say what it refused in a box, and change nothing
// in the folder but pm3's own outputs: the settings files it writes, and a file it could not
// read kept as "<file>.bad" with the bytes it had. The cases come from a fixed seed and are
// spread over shards that run side by side, each on an X display of its own.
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
#include <cstdlib>
#include <fstream>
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
// every family of damage to every settings file, then numbers of the configuration at limits,
// then the cases of a hostile user's round (MakeCases)
const int kNumberCases = 12;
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

// How the windows of a case run.
enum class Flow {
    OneWindow,
    // The program folder cannot be written: made read-only, and the files pm3 writes cannot grow
    // (the only way to refuse a write to root, whom permissions do not stop).
    ReadOnlyFolder,
    // A second start without a file opens a window of its own over the same folder, once the
    // first one shows; the windows close in the order named.
    TwoWindowsFirstClosesFirst,
    TwoWindowsSecondClosesFirst,
};

struct Case {
    std::string name;
    int which; // the settings file
    Damage damage;
    Flow flow = Flow::OneWindow;
    // Titles of boxes the run must show, each at least once, beyond what the damage to the
    // settings file itself calls for.
    std::vector<std::string> told;
    // pm3 never holds more than this many MB (resident): 0, unchecked.
    long peakMb = 0;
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

// Sets `key` of the configuration file to `value`, adding the element when the file lacks it.
void SetConfig(const std::string &file, const std::string &key, const std::string &value) {
    std::string t = tkt::ReadFile(file);
    const std::string name = "name=\"" + key + "\" value=\"";
    const size_t at = t.find(name);
    if (at != std::string::npos) {
        const size_t start = at + name.size(), end = t.find('"', start);
        t = t.substr(0, start) + value + t.substr(end);
    } else {
        const size_t end = t.rfind("</configuration>");
        if (end == std::string::npos) return;
        t.insert(end, "    <config name=\"" + key + "\" value=\"" + value + "\"/>\n");
    }
    Replace(file, t);
}

// A FIFO or a link to /dev/zero at `path`, beside the program folder.
void MakeFifo(const std::string &path) {
    unlink(path.c_str());
    mkfifo(path.c_str(), 0600);
}
void MakeZero(const std::string &path) {
    unlink(path.c_str());
    if (symlink("/dev/zero", path.c_str()) != 0) std::perror("symlink");
}

// The cases of a hostile user's round: paths of the configuration that lead out of their folder
// to what never ends, numbers past 64 bits, a history far longer than its maximum, a folder
// that cannot be written, two windows over one damaged configuration. The configuration file
// lies in the program folder "app", which lies in the test's folder: "../../x" in the colour set
// folder "app/colorsets" names the test's folder's "x".
std::vector<Case> HostileRound() {
    auto inConfig = [](const std::vector<std::pair<std::string, std::string>> &values,
                       void (*make)(const std::string &), const std::string &made) {
        return [values, make, made](const std::string &file) {
            const std::string test = file.substr(0, file.rfind("/app/"));
            if (make) make(test + "/" + made);
            for (const auto &v : values) {
                std::string value = v.second;
                const size_t at = value.find("@");
                if (at != std::string::npos) value.replace(at, 1, test + "/");
                SetConfig(file, v.first, value);
            }
        };
    };
    std::vector<Case> cases;
    auto add = [&cases](const std::string &what, int which, std::function<void(const std::string &)> apply,
                        std::vector<std::string> told) {
        Case c;
        c.name = what;
        c.which = which;
        c.damage = Damage{what, apply};
        c.told = told;
        cases.push_back(c);
        return &cases.back();
    };
    add("colorset names a FIFO outside its folder", 0,
        inConfig({{"colorset", "../../somefifo"}}, MakeFifo, "somefifo.xml"), {"Configuration"});
    add("colorset names a link to /dev/zero outside its folder", 0,
        inConfig({{"colorset", "../../zero"}}, MakeZero, "zero.xml"), {"Configuration"});
    add("the background picture is a FIFO", 0,
        inConfig({{"background_type", "5"}, {"background_file", "@back.png"}}, MakeFifo, "back.png"),
        {"Configuration"});
    add("the background picture is a link to /dev/zero", 0,
        inConfig({{"background_type", "5"}, {"background_file", "@backzero.png"}}, MakeZero, "backzero.png"),
        {"Configuration"});
    add("a crosshair picture is a FIFO", 0,
        inConfig({{"crosshair_type", "2"}, {"crosshair_extra", "@cross.png"}}, MakeFifo, "cross.png"),
        {"Configuration"});
    add("max_history is 2^63", 0, inConfig({{"max_history", "9223372036854775808"}}, nullptr, ""),
        {"Configuration"});
    add("window_width is 2^32", 0, inConfig({{"window_width", "4294967296"}}, nullptr, ""),
        {"Configuration"});
    Case *history =
        add("200 000 entries (6.5 MB) over a maximum of 30", 2,
            [](const std::string &file) {
                std::string xml = "<!DOCTYPE ZWQHistoryML>\n<history>\n";
                for (int i = 0; i < 200000; ++i)
                    xml += "    <entry file=\"/home/maker/chars/c" + std::to_string(i) + "/c.def\"/>\n";
                Replace(file, xml + "</history>\n");
            },
            {});
    // Read whole, it took 1.1 GB (and a minute); a run over the pristine folder holds about 210 MB
    // under the sanitizers. That the reading stops at the maximum and never looks past it is
    // shown by RecentFiles.ALongHistoryIsReadOnlyToTheMaximum (a damaged end past it is never
    // read).
    history->peakMb = 400;
    add("the program folder cannot be written", 0, [](const std::string &) {}, {"Settings"})->flow =
        Flow::ReadOnlyFolder;
    const auto cut = [](const std::string &file) {
        const std::string t = tkt::ReadFile(file);
        Replace(file, t.substr(0, t.size() / 2));
    };
    add("two windows over it cut short, the first closes first", 0, cut, {"Configuration", "Settings"})
        ->flow = Flow::TwoWindowsFirstClosesFirst;
    add("two windows over it cut short, the second closes first", 0, cut, {"Configuration", "Settings"})
        ->flow = Flow::TwoWindowsSecondClosesFirst;
    return cases;
}

std::vector<Case> MakeCases() {
    std::vector<Case> cases;
    std::mt19937 rng(20260517);
    for (int i = 0; i < 3 * kFamilies + kNumberCases; ++i) {
        const int which = i < 3 * kFamilies ? i % 3 : 0;
        Damage d = i < 3 * kFamilies ? MakeDamage(which, i / 3, rng) : NumberDamage(rng);
        Case c;
        c.name = std::to_string(i) + " " + kSettings[which] + ": " + d.what;
        c.which = which;
        c.damage = d;
        cases.push_back(c);
    }
    for (Case c : HostileRound()) {
        c.name = std::to_string(cases.size()) + " " + kSettings[c.which] + ": " + c.name;
        cases.push_back(c);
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
        if (::link(TK_BIN_DIR "/pm3", (app + "/pm3").c_str()) != 0) {
            ASSERT_TRUE(QFile::copy(QStringLiteral(TK_BIN_DIR "/pm3"), QString::fromStdString(app + "/pm3")));
        }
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

    // One pm3 of a run: its process, what it printed, the boxes it showed (titles), whether its
    // main window showed, the most memory it held.
    struct Pm3 {
        std::unique_ptr<QProcess> process;
        QString pid;
        std::string out;
        std::vector<std::string> boxes;
        bool shown = false, asked = false;
        QElapsedTimer sinceClose;
        long peakKb = 0;
        bool running() const { return process && process->state() != QProcess::NotRunning; }
    };

    // Starts pm3 from its folder, on the test's display, with the sanitizers' options of the tool
    // runner. Its output comes through a pipe (a file it writes could not grow in a folder that
    // cannot be written). In that folder it also runs with no file allowed to grow, SIGXFSZ
    // ignored, so that a write fails as it would for a user without write permission.
    void Start(Pm3 &w, Flow flow) {
        w.process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime));
        env.insert("QT_QPA_PLATFORM", "xcb");
        // The windows are drawn by Qt's raster engine: no OpenGL driver is loaded (whose
        // allocations the leak checker cannot tell from the program's).
        env.insert("QT_XCB_GL_INTEGRATION", "none");
        for (const char *sanitizer : {"ASAN_OPTIONS", "UBSAN_OPTIONS"})
            env.insert(sanitizer, QString::fromStdString(tkt::SanitizerOptionsWithExitCode(sanitizer)));
        w.process->setProcessEnvironment(env);
        w.process->setWorkingDirectory(QString::fromStdString(here));
        w.process->setProcessChannelMode(QProcess::MergedChannels);
        const QString program = QString::fromStdString(app + "/pm3");
        if (flow == Flow::ReadOnlyFolder)
            w.process->start("/bin/sh", {"-c", "trap '' XFSZ; ulimit -f 0; exec \"$0\"", program});
        else
            w.process->start(program, QStringList());
        ASSERT_TRUE(w.process->waitForStarted(10000)) << "pm3 did not start";
        w.pid = QString::number(w.process->processId());
    }

    // One look at a running pm3: its output and memory taken in, a box answered with its default
    // button (the questions on the way out with Yes, the person wants to close) and its title
    // noted. Gives the main window's id when it shows and no box does; empty otherwise.
    QString Look(Pm3 &w) {
        w.process->waitForFinished(50);
        w.out += w.process->readAllStandardOutput().toStdString();
        std::ifstream status("/proc/" + w.pid.toStdString() + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.compare(0, 6, "VmHWM:") == 0) w.peakKb = std::max(w.peakKb, std::atol(line.c_str() + 6));
        if (!w.running()) return QString();
        const QStringList windows =
            xdotool({"search", "--all", "--onlyvisible", "--pid", w.pid}).split('\n', Qt::SkipEmptyParts);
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
            w.boxes.push_back(boxTitle.toStdString());
            const bool question =
                boxTitle == QLatin1String("Close") || boxTitle == QLatin1String("Discard changes");
            int focused = -1;
            xdotool({"windowfocus", "--sync", box}, &focused);
            if (focused == 0) xdotool({"key", "--clearmodifiers", question ? "y" : "Return"});
            QThread::msleep(300);
            return QString();
        }
        if (!main.isEmpty()) w.shown = true;
        return main;
    }

    // Runs the case's pm3 windows until they end: each window's boxes answered, the main windows
    // asked to close once every window showed, in the case's order, each once the one before it
    // has ended. The boxes' titles of every window go to `boxes`.
    void Run(const Case &c, std::vector<std::string> *boxes) {
        const bool two =
            c.flow == Flow::TwoWindowsFirstClosesFirst || c.flow == Flow::TwoWindowsSecondClosesFirst;
        std::vector<Pm3> windows(two ? 2 : 1);
        const std::vector<size_t> order = c.flow == Flow::TwoWindowsSecondClosesFirst
                                              ? std::vector<size_t>{1, 0}
                                              : std::vector<size_t>{0, 1};
        if (c.flow == Flow::ReadOnlyFolder) chmod(app.c_str(), 0555);
        ASSERT_NO_FATAL_FAILURE(Start(windows[0], c.flow));
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            bool any = false;
            std::vector<QString> mains(windows.size());
            for (size_t i = 0; i < windows.size(); ++i) {
                if (!windows[i].process) continue;
                mains[i] = Look(windows[i]);
                any = any || windows[i].running();
            }
            // The second start, once the first window shows.
            if (two && !windows[1].process && !mains[0].isEmpty()) {
                ASSERT_NO_FATAL_FAILURE(Start(windows[1], c.flow));
                continue;
            }
            if (!any) break;
            if (clock.elapsed() > 180000) {
                std::string state;
                for (Pm3 &w : windows) {
                    state += std::string(w.shown ? " a window showed;" : " a window never showed;") + "\n" +
                             Tail(w.out);
                    if (w.process) {
                        w.process->kill();
                        w.process->waitForFinished(10000);
                    }
                }
                if (c.flow == Flow::ReadOnlyFolder) chmod(app.c_str(), 0755);
                FAIL() << c.name << ": pm3 still runs after three minutes;" << state;
            }
            bool allShown = true;
            for (const Pm3 &w : windows)
                allShown = allShown && w.process && (w.shown || !w.running());
            if (!allShown) continue;
            for (size_t i : order) {
                Pm3 &w = windows[i];
                if (!w.running()) continue;
                // Asked again when a box took the first request.
                if (!mains[i].isEmpty() && (!w.asked || w.sinceClose.elapsed() > 10000)) {
                    EXPECT_TRUE(AskWindowToClose(mains[i].toStdString()));
                    w.asked = true;
                    w.sinceClose.start();
                }
                break; // the next closes once this one has ended
            }
        }
        if (c.flow == Flow::ReadOnlyFolder) chmod(app.c_str(), 0755);
        for (Pm3 &w : windows) {
            if (!w.process) {
                ADD_FAILURE() << c.name << ": the second window never started";
                continue;
            }
            w.out += w.process->readAllStandardOutput().toStdString();
            EXPECT_TRUE(w.shown) << c.name << ": the main window never showed\n" << Tail(w.out);
            EXPECT_EQ(w.process->exitStatus(), QProcess::NormalExit) << c.name << "\n" << Tail(w.out);
            EXPECT_EQ(w.process->exitCode(), 0) << c.name << "\n" << Tail(w.out);
            EXPECT_EQ(tkt::SanitizerReport(w.out), "") << c.name << "\n" << Tail(w.out);
            boxes->insert(boxes->end(), w.boxes.begin(), w.boxes.end());
            std::printf("%s: pm3 held at most %ld MB\n", c.name.c_str(), w.peakKb / 1024);
            if (c.peakMb) {
                EXPECT_LE(w.peakKb / 1024, c.peakMb) << c.name << ": pm3 held too much memory";
            }
        }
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
        // What the configuration's load finds to change (numbers out of range, paths that lead
        // out of their folder), which the window must tell.
        QTarkoModel probe;
        const bool configWarns = c.which == 0 && probe.load(QString::fromStdString(app + "/config.xml")) &&
                                 !probe.warnings().isEmpty();
        std::vector<std::string> boxes;
        Run(c, &boxes);
        CheckFolder(c.name, before);
        // Nothing fails in silence: a settings file that cannot be read has its box at the start
        // (the configuration's in the window once it shows, the others' as they load); a
        // regular file of the three that could not be read is said to be kept aside when the
        // window closes, and one that is no regular file could not be saved, which is said too.
        const std::string was = before.at(kSettings[c.which]);
        auto said = [&boxes](const std::string &title) {
            return std::find(boxes.begin(), boxes.end(), title) != boxes.end();
        };
        if (!Readable(was, c.which)) {
            EXPECT_TRUE(said(c.which == 0 ? "Configuration" : "XML")) << c.name;
            static const char *const kKept[] = {"Configuration", "Shortcuts", "History"};
            if (was.compare(0, 4, "file") == 0)
                EXPECT_TRUE(said(kKept[c.which])) << c.name;
            else
                EXPECT_TRUE(said("Settings")) << c.name << ": the failed save is not told";
        }
        if (configWarns) {
            EXPECT_TRUE(said("Configuration")) << c.name << ": the changed values are not told";
        }
        for (const std::string &title : c.told)
            EXPECT_TRUE(said(title)) << c.name << ": no box \"" << title << "\"";
        std::string titles;
        for (const std::string &b : boxes)
            titles += " \"" + b + "\"";
        std::printf("%s: boxes%s\n", c.name.c_str(), titles.empty() ? " none" : titles.c_str());
        if (HasFailure()) break; // the folder of the first failing case stays for a look
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, HostileSettings, ::testing::Range(0, kShards));

} // namespace
