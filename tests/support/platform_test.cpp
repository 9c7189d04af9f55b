// Platform layer: path resolution of content written on Windows, the clock, sleeping and
// shared libraries.
#include "engine/support/platform.h"
#include "engine/support/log.h"
#include "engine/support/txtparse.h"
#include "tests/common/file_access.h"
#include "tests/common/files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <elf.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <grp.h>
#include <unistd.h>

TEST(Platform, ResolvesSeparatorsAndLetterCase) {
    tkt::TempDir dir;
    tkt::WriteFile(dir / "Chars/Heroes/HERO.def", "x");
    tkt::WriteFile(dir / "data/System.DEF", "y");
    const std::string d = dir.path();
    ASSERT_EQ(symlink("nowhere", (d + "/Chars/Heroes/Gone.lnk").c_str()), 0);
    const struct {
        std::string in;
        int exists;
        std::string out;
    } cases[] = {
        {d + "/Chars/Heroes/HERO.def", 1, d + "/Chars/Heroes/HERO.def"},
        {d + "\\chars\\heroes\\hero.DEF", 1, d + "/Chars/Heroes/HERO.def"},
        {d + "/CHARS//heroes/hero.def", 1, d + "/Chars/Heroes/HERO.def"},
        {d + "\\data\\system.def", 1, d + "/data/System.DEF"},
        {d + "/chars/heroes/new.cfg", 0, d + "/Chars/Heroes/new.cfg"}, // the path to create
        // the folders as written: the name alone looked up, in another case or not there at all
        {d + "/Chars/Heroes/hero.DEF", 1, d + "/Chars/Heroes/HERO.def"},
        {d + "/Chars/Heroes/new.cfg", 0, d + "/Chars/Heroes/new.cfg"},
        // a link to nothing is found by its name (in any case), not taken for a missing name
        {d + "/Chars/Heroes/gone.LNK", 0, d + "/Chars/Heroes/Gone.lnk"},
        {d + "/nothing/Deeper/x.def", 0, d + "/nothing/Deeper/x.def"},
        {d + "/chars/heroes/", 1, d + "/Chars/Heroes/"},
        {"", 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        char out[512];
        EXPECT_EQ(Platform_ResolvePath(c.in.c_str(), out, sizeof out), c.exists);
        EXPECT_EQ(std::string(out), c.out);
    }
    char tiny[8];
    EXPECT_EQ(Platform_ResolvePath((d + "/chars/heroes/hero.def").c_str(), tiny, sizeof tiny), 0);
    EXPECT_STREQ(tiny, "");
}

TEST(Platform, CacheSeesNewFiles) {
    tkt::TempDir dir;
    tkt::WriteFile(dir / "Folder/a.txt", "a");
    char out[512];
    EXPECT_EQ(Platform_ResolvePath((dir / "folder/A.TXT").c_str(), out, sizeof out), 1);
    EXPECT_EQ(Platform_ResolvePath((dir / "folder/B.TXT").c_str(), out, sizeof out), 0);
    tkt::WriteFile(dir / "Folder/b.txt", "b");
    // The folder changed since its listing was read.
    EXPECT_EQ(Platform_ResolvePath((dir / "folder/B.TXT").c_str(), out, sizeof out), 1);
    EXPECT_EQ(std::string(out), dir / "Folder/b.txt");
}

// The folder listings behind the lookups are kept up to date rather than read again: whatever
// changes a folder (this process's safe replace, a plain write, a removal, a rename, another
// process), quickly enough that several changes share one time stamp of the folder, each lookup
// answers what a fresh listing of the folder answers (of names equal but for case, the first
// in byte order).
TEST(Platform, LookupsFollowEveryChangeOfTheFolder) {
    tkt::TempDir dir;
    const std::string folder = dir / "Folder";
    tkt::WriteFile(folder + "/keep.txt", "k");
    auto fresh = [&](const std::string &name, std::string *found) {
        std::string lower = name, best;
        for (char &c : lower)
            c = (char)std::tolower((unsigned char)c);
        for (const auto &e : std::filesystem::directory_iterator(folder)) {
            std::string n = e.path().filename().string(), l = n;
            for (char &c : l)
                c = (char)std::tolower((unsigned char)c);
            if (l == lower && (best.empty() || n < best)) best = n;
        }
        *found = best;
        return !best.empty();
    };
    auto safeWrite = [&](const std::string &name) {
        SafeOutput out;
        ASSERT_EQ(SafeOutput_Open(&out, (dir / "folder/" + name).c_str(), "w"), 1) << out.error;
        std::fputs("s", out.file);
        ASSERT_EQ(SafeOutput_Commit(&out), 1) << out.error;
    };
    const struct {
        const char *what, *name, *other;
    } steps[] = {
        {"safe", "One.txt", ""},   {"plain", "TWO.txt", ""},         {"safe", "one.TXT", ""},
        {"plain", "two.txt", ""},  {"remove", "TWO.txt", ""},        {"rename", "two.txt", "Three.txt"},
        {"safe", "four.txt", ""},  {"remove", "four.txt", ""},       {"child", "Five.txt", ""},
        {"plain", "FIVE.TXT", ""}, {"child-remove", "Five.txt", ""}, {"safe", "two.txt", ""},
    };
    const char *probes[] = {"ONE.TXT",  "Two.Txt",  "three.txt", "FOUR.txt",
                            "five.txt", "KEEP.TXT", "none.txt"};
    for (const auto &step : steps) {
        SCOPED_TRACE(std::string(step.what) + " " + step.name);
        const std::string path = folder + "/" + step.name;
        if (!std::strcmp(step.what, "safe")) {
            safeWrite(step.name);
        } else if (!std::strcmp(step.what, "plain")) {
            tkt::WriteFile(path, "p");
        } else if (!std::strcmp(step.what, "remove")) {
            ASSERT_EQ(unlink(path.c_str()), 0);
        } else if (!std::strcmp(step.what, "rename")) {
            ASSERT_EQ(rename(path.c_str(), (folder + "/" + step.other).c_str()), 0);
        } else {
            // another process changes the folder
            const std::string command =
                (std::strcmp(step.what, "child") == 0 ? "touch '" : "rm '") + path + "'";
            ASSERT_EQ(std::system(command.c_str()), 0);
        }
        for (const char *probe : probes) {
            SCOPED_TRACE(probe);
            std::string expected;
            const int exists = fresh(probe, &expected);
            char out[512];
            EXPECT_EQ(Platform_ResolvePath((dir / "folder/" + probe).c_str(), out, sizeof out), exists);
            EXPECT_EQ(std::string(out), folder + "/" + (exists ? expected : std::string(probe)));
        }
    }
    // A folder that fills with a thousand files through the safe replace, looked up in another
    // case after each file, then emptied by another process.
    for (int k = 0; k < 1000; k++) {
        char name[32];
        std::snprintf(name, sizeof name, "Frame%04d.PNG", k);
        safeWrite(name);
        char lower[32], out[512];
        std::snprintf(lower, sizeof lower, "frame%04d.png", k);
        ASSERT_EQ(Platform_ResolvePath((dir / "folder/" + lower).c_str(), out, sizeof out), 1) << lower;
        ASSERT_EQ(std::string(out), folder + "/" + name);
    }
    ASSERT_EQ(std::system(("rm '" + folder + "'/Frame*.PNG").c_str()), 0);
    char out[512];
    EXPECT_EQ(Platform_ResolvePath((dir / "folder/frame0500.png").c_str(), out, sizeof out), 0);
    EXPECT_EQ(Platform_ResolvePath((dir / "folder/KEEP.txt").c_str(), out, sizeof out), 1);
}

TEST(Platform, FOpenThroughResolver) {
    tkt::TempDir dir;
    tkt::WriteFile(dir / "Sub/File.txt", "content");
    FILE *f = Platform_FOpen((dir.path() + "\\SUB\\file.TXT").c_str(), "rt");
    ASSERT_NE(f, nullptr);
    char buf[16] = {0};
    EXPECT_EQ(fread(buf, 1, sizeof buf, f), 7u);
    fclose(f);
    // It only reads: a mode that would write (or empty) a file is refused, and the file or the
    // name is left as it was, be it the path of nothing or a file.
    for (const char *mode : {"wt", "wb", "w", "a", "ab", "r+", "rb+", "w+"}) {
        SCOPED_TRACE(mode);
        for (const std::string &path :
             {dir / "sub/New.txt", dir / "Sub/File.txt", std::string("/dev/null")}) {
            const std::string before = tkt::FileFingerprint(path);
            errno = 0;
            EXPECT_EQ(Platform_FOpen(path.c_str(), mode), nullptr) << path;
            EXPECT_EQ(errno, EINVAL);
            EXPECT_STREQ(Platform_FileError(), "opened for reading only");
            EXPECT_EQ(tkt::FileFingerprint(path), before) << path;
        }
    }
    EXPECT_FALSE(tkt::FileExists(dir / "Sub/New.txt"));
    EXPECT_EQ(Platform_FOpen((dir / "sub").c_str(), "rb"), nullptr); // a folder
    EXPECT_EQ(Platform_FOpen((dir / "missing.txt").c_str(), "rb"), nullptr);
    // Read as data, what is no regular file is refused, a FIFO without a writer included (its
    // open does not wait).
    const std::string fifo = dir / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string &path : {std::string("/dev/zero"), std::string("/dev/urandom"), fifo}) {
        for (const char *mode : {"rb", "rt", "r"}) {
            SCOPED_TRACE(path + " " + mode);
            errno = 0;
            EXPECT_EQ(Platform_FOpen(path.c_str(), mode), nullptr);
            EXPECT_EQ(errno, ENODEV);
        }
    }
}

TEST(Platform, ClockAndSleep) {
    EXPECT_EQ(Platform_CounterFrequency(), 1000000000LL);
    int64_t a = Platform_Counter();
    uint32_t ma = Platform_Milliseconds();
    Platform_Sleep(5);
    int64_t b = Platform_Counter();
    EXPECT_GE(b - a, 5 * 1000000LL); // slept at least the time asked
    EXPECT_GE(Platform_Milliseconds() - ma, 5u);
    Platform_Sleep(0);
    EXPECT_GE(Platform_Counter(), b);
}

TEST(Platform, SharedLibraries) {
    void *z = Platform_LoadLibrary("libz.so.1");
    ASSERT_NE(z, nullptr) << Platform_LibraryError();
    typedef const char *(*VersionFn)(void);
    VersionFn version = (VersionFn)Platform_GetProc(z, "zlibVersion");
    ASSERT_NE(version, nullptr);
    EXPECT_NE(version()[0], 0);
    EXPECT_EQ(Platform_GetProc(z, "no_such_symbol_here"), nullptr);
    EXPECT_STRNE(Platform_LibraryError(), "");
    Platform_FreeLibrary(z);

    tkt::TempDir dir;
    EXPECT_EQ(Platform_LoadLibrary((dir.path() + "\\plugins\\sonrel.so").c_str()), nullptr);
    EXPECT_STRNE(Platform_LibraryError(), "");
    EXPECT_EQ(Platform_LoadLibrary(nullptr), nullptr);
    Platform_FreeLibrary(nullptr);
}

// A library in a folder that is incomplete (an interrupted copy, cut at any length) or that is no
// library of this system is refused with what it is, before the loader reads it: the loader would
// read past the end of a file cut short (a bus error inside it). The whole one loads, and names its
// file; the same file loaded twice is the one library.
TEST(Platform, LibrariesCutShortOrForeignAreRefusedWithTheReason) {
    const std::string whole = tkt::ReadFile(TK_BIN_DIR "/libsonrel.so");
    ASSERT_GT(whole.size(), 4096u) << "libsonrel.so is not built";
    auto load = [](const std::string &bytes, std::string *why) -> void * {
        tkt::WriteFile("plugins/libtest.so", bytes);
        void *lib = Platform_LoadLibrary("plugins/libtest.so");
        *why = Platform_LibraryError();
        return lib;
    };
    std::string why;
    void *lib = load(whole, &why);
    ASSERT_NE(lib, nullptr) << why;
    EXPECT_NE(Platform_GetProc(lib, "getBGMSubsystem"), nullptr);
    EXPECT_STREQ(Platform_LibraryFile(lib), "plugins/libtest.so");
    void *again = Platform_LoadLibrary("plugins/libtest.so");
    EXPECT_EQ(again, lib);
    Platform_FreeLibrary(again);
    Platform_FreeLibrary(lib);

    // Cut at every length up to past the ELF header, then all along the file, and just short of
    // its end (where the section headers lie).
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 80; n++)
        lengths.push_back(n);
    for (size_t n = 81; n < whole.size(); n += 1009)
        lengths.push_back(n);
    for (size_t back : {4096, 64, 8, 1})
        lengths.push_back(whole.size() - back);
    lengths.push_back(whole.size() / 2);
    for (size_t n : lengths) {
        SCOPED_TRACE("cut at " + std::to_string(n) + " of " + std::to_string(whole.size()) + " bytes");
        ASSERT_EQ(load(whole.substr(0, n), &why), nullptr);
        const std::string expected =
            n == 0  ? "plugins/libtest.so: not a shared library: the file is empty"
            : n < 4 ? "plugins/libtest.so: not a shared library: the file has no ELF header"
                    : "plugins/libtest.so: the library is cut short: the file holds " + std::to_string(n) +
                          " bytes, its headers announce ";
        EXPECT_EQ(why.rfind(expected, 0), 0u) << why;
    }

#if defined(__x86_64__)
    // What is no library of this system, each made from the whole one where it can be.
    auto patched = [&](size_t at, std::vector<unsigned char> bytes) {
        std::string b = whole;
        for (size_t i = 0; i < bytes.size(); i++)
            b[at + i] = (char)bytes[i];
        return b;
    };
    const struct {
        const char *what;
        std::string bytes;
        const char *why;
    } foreign[] = {
        {"a text file", "[Music]\nplugin = sonrel\n", "not a shared library: the file has no ELF header"},
        {"a Windows library", "MZ" + std::string(300, '\0'),
         "not a shared library of this system: a Windows library (DLL)"},
        {"a 32-bit library", patched(EI_CLASS, {ELFCLASS32}), "a 32-bit library: this program is 64-bit"},
        {"a big-endian library", patched(EI_DATA, {ELFDATA2MSB}),
         "a big-endian library: this program is little-endian"},
        {"a library for ARM64", patched(offsetof(Elf64_Ehdr, e_machine), {EM_AARCH64, 0}),
         "a library for another processor (ARM64): this program runs on x86-64"},
        {"a library for an unknown processor", patched(offsetof(Elf64_Ehdr, e_machine), {0x34, 0x12}),
         "a library for another processor (ELF machine 4660): this program runs on x86-64"},
        {"a program", patched(offsetof(Elf64_Ehdr, e_type), {ET_EXEC, 0}), "not a shared library: a program"},
        {"an object file", patched(offsetof(Elf64_Ehdr, e_type), {ET_REL, 0}),
         "not a shared library: an object file (.o)"},
        {"program headers of another size", patched(offsetof(Elf64_Ehdr, e_phentsize), {40, 0}),
         "a damaged library: its program headers cannot be read"},
        {"program headers far past the end",
         patched(offsetof(Elf64_Ehdr, e_phoff), {0, 0, 0, 0, 0, 0, 0, 0x7f}),
         "a damaged library: its headers announce "},
        {"program headers past any end",
         patched(offsetof(Elf64_Ehdr, e_phoff), {0xf0, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}),
         "a damaged library: its program headers lie past any end"},
        {"section headers of another size", patched(offsetof(Elf64_Ehdr, e_shentsize), {32, 0}),
         "a damaged library: its section headers cannot be read"},
    };
    for (const auto &f : foreign) {
        SCOPED_TRACE(f.what);
        EXPECT_EQ(load(f.bytes, &why), nullptr);
        EXPECT_EQ(why.rfind(std::string("plugins/libtest.so: ") + f.why, 0), 0u) << why;
    }
#endif
}

TEST(Platform, TextDialogWritesToStandardError) {
    testing::internal::CaptureStderr();
    ShowTextDialog("Something failed.", "T.A.R.K.O Error");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "==== T.A.R.K.O Error ====\nSomething failed.\n");
}

// A replaced file stays whole until the new one is complete; a planted link at a
// temporary-looking name is never followed, and no temporary file is left behind.
TEST(Platform, SafeOutputReplacesOnlyOnCommit) {
    tkt::TempDir dir;
    const std::string target = dir / "Out/Game.cfg";
    tkt::WriteFile(target, "old");
    tkt::WriteFile(dir / "victim", "victim");
    ASSERT_EQ(symlink((dir / "victim").c_str(), (dir / "Out/.tmp-XXXXXX").c_str()), 0);

    SafeOutput out;
    // (the folders found in any letter case; the file's own name is taken as written)
    ASSERT_EQ(SafeOutput_Open(&out, (dir.path() + "\\out\\Game.cfg").c_str(), "w"), 1);
    EXPECT_EQ(std::string(out.finalPath), target);
    fputs("new", out.file);
    SafeOutput_Discard(&out);
    EXPECT_EQ(tkt::ReadFile(target), "old");

    ASSERT_EQ(SafeOutput_Open(&out, target.c_str(), "w"), 1);
    fputs("new", out.file);
    EXPECT_EQ(tkt::ReadFile(target), "old");
    ASSERT_EQ(SafeOutput_Commit(&out), 1);
    EXPECT_EQ(tkt::ReadFile(target), "new");
    EXPECT_EQ(tkt::ReadFile(dir / "victim"), "victim");
    int entries = 0;
    for (const auto &e : std::filesystem::directory_iterator(dir / "Out")) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 2); // the file and the planted link: no temporary file left

    // A target in a folder that does not exist cannot be written: nothing is created.
    EXPECT_EQ(SafeOutput_Open(&out, (dir / "missing/x.cfg").c_str(), "w"), 0);
    EXPECT_EQ(SafeOutput_Open(&out, "", "w"), 0);
}

// Only regular files are replaced: anything else at the target, or a symbolic link to it, is
// refused with its kind, left as it was and never opened (opening a FIFO would block).
TEST(Platform, SafeOutputRefusesTargetsThatAreNoRegularFiles) {
    ASSERT_EQ(mkdir("folder", 0777), 0);
    ASSERT_EQ(mkfifo("fifo", 0666), 0);
    ASSERT_EQ(symlink("fifo", "fifo-link"), 0);
    ASSERT_EQ(symlink("folder", "folder-link"), 0);
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", "sock");
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    tkt::WriteFile("file", "old");
    ASSERT_EQ(mkdir("elsewhere", 0777), 0);
    tkt::WriteFile("elsewhere/linked", "old");
    ASSERT_EQ(symlink("elsewhere/linked", "file-link"), 0);
    ASSERT_EQ(symlink("file-link", "link-to-link"), 0);
    ASSERT_EQ(symlink("elsewhere/nowhere", "dangling-link"), 0);
    // a relative link inside a folder names a file of that folder
    ASSERT_EQ(symlink("linked", "elsewhere/near-link"), 0);
    tkt::WriteFile("twin", "old");
    ASSERT_EQ(link("twin", "twin-2"), 0);
    ASSERT_EQ(symlink("twin", "twin-link"), 0);
    tkt::WriteFile("protected", "old");
    ASSERT_EQ(chmod("protected", 0444), 0);
    ASSERT_EQ(symlink("protected", "protected-link"), 0);
    ASSERT_EQ(symlink("loop-b", "loop-a"), 0);
    ASSERT_EQ(symlink("loop-a", "loop-b"), 0);
    const struct {
        const char *target;
        const char *error;   // null: replaced
        const char *written; // where the new bytes go (a link stays): the target itself when null
    } cases[] = {
        {"folder", "not a regular file (folder)", nullptr},
        {"fifo", "not a regular file (FIFO)", nullptr},
        {"fifo-link", "not a regular file (FIFO)", nullptr},
        {"folder-link", "not a regular file (folder)", nullptr},
        {"sock", "not a regular file (socket)", nullptr},
        {"twin", "it has other names (2 hard links), which would keep the old file", nullptr},
        {"twin-link", "it has other names (2 hard links), which would keep the old file", nullptr},
        {"protected", "it is write-protected (mode 0444)", nullptr},
        {"protected-link", "it is write-protected (mode 0444)", nullptr},
        {"loop-a", strerror(ELOOP), nullptr},
        {"file", nullptr, nullptr},
        {"file-link", nullptr, "elsewhere/linked"},
        {"link-to-link", nullptr, "elsewhere/linked"},
        {"dangling-link", nullptr, "elsewhere/nowhere"},
        {"elsewhere/near-link", nullptr, "elsewhere/linked"},
        {"new", nullptr, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.target);
        struct stat before;
        const bool existed = lstat(c.target, &before) == 0;
        SafeOutput out;
        const int opened = SafeOutput_Open(&out, c.target, "w");
        if (c.error) {
            EXPECT_EQ(opened, 0);
            EXPECT_STREQ(out.error, c.error);
            EXPECT_EQ(SafeOutput_Commit(&out), 0);
            struct stat after;
            ASSERT_EQ(lstat(c.target, &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mode, before.st_mode);
        } else {
            ASSERT_EQ(opened, 1) << out.error;
            EXPECT_EQ(out.targetExisted, existed && std::string(c.target) != "dangling-link" ? 1 : 0);
            fputs(c.target, out.file);
            ASSERT_EQ(SafeOutput_Commit(&out), 1) << out.error;
            EXPECT_STREQ(out.error, "");
            EXPECT_EQ(tkt::ReadFile(c.written ? c.written : c.target), c.target);
            struct stat after;
            ASSERT_EQ(lstat(c.target, &after), 0);
            EXPECT_EQ(S_ISLNK(after.st_mode), c.written != nullptr) << "a link stays a link";
        }
    }
    EXPECT_EQ(SafeOutput_TargetProblem("fifo-link"), std::string("not a regular file (FIFO)"));
    EXPECT_EQ(SafeOutput_TargetProblem("file"), nullptr);
    EXPECT_EQ(tkt::ReadFile("twin"), "old");
    EXPECT_EQ(tkt::ReadFile("protected"), "old");
    close(sock);
    // No temporary file was left anywhere.
    for (const char *folder : {".", "elsewhere"})
        for (const std::string &name : tkt::ListDir(folder))
            EXPECT_NE(name.rfind(".tmp-", 0), 0u) << name;
}

namespace {

// This program's name as its temporary files carry it.
std::string ProgramInNames() {
    std::string program;
    for (const char *c = program_invocation_short_name; *c && program.size() < 32; c++)
        program += (isalnum((unsigned char)*c) || *c == '_') ? *c : '_';
    return program;
}

// Another process of this program that opens outputs in the folders of `targets` and leaves
// their temporary files there: killed (it ends without a word) when `wait` is null, else still
// going until the byte `wait` reads arrives (its id in *pid). The names of the files it left.
std::vector<std::string> RunThatLeavesTemporaries(const std::vector<std::string> &targets,
                                                  int *wait = nullptr, pid_t *pid = nullptr) {
    int report[2], hold[2] = {-1, -1};
    EXPECT_EQ(pipe(report), 0);
    if (wait) {
        EXPECT_EQ(pipe(hold), 0);
    }
    fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(report[0]);
        for (const std::string &t : targets) {
            SafeOutput out;
            if (!SafeOutput_Open(&out, t.c_str(), "w")) _exit(1);
            fputs("what a run had written", out.file);
            fflush(out.file);
            const std::string line = std::string(out.tempPath) + "\n";
            if (write(report[1], line.data(), line.size()) < 0) _exit(1);
        }
        close(report[1]);
        char c;
        if (wait && read(hold[0], &c, 1) < 0) _exit(1);
        _exit(0);
    }
    close(report[1]);
    std::string names;
    char buffer[512];
    for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;)
        names.append(buffer, (size_t)n);
    close(report[0]);
    if (wait) {
        close(hold[0]);
        *wait = hold[1];
        *pid = child;
    } else {
        int status = 0;
        EXPECT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::vector<std::string> left = tkt::SplitLines(names);
    EXPECT_EQ(left.size(), targets.size());
    return left;
}

} // namespace

// The temporary files of a run of this program that was killed (its process is gone) go with the
// first output a later run writes in their folder. Nothing else goes: the files of a run still
// going, a leftover's name given to a folder, a link or (run as root) another user's file, other
// programs' files and the user's files named like temporary files (the shape without its check,
// or a check that does not match).
TEST(Platform, SafeOutputRemovesTheTemporaryFilesOfAKilledRun) {
    ASSERT_EQ(mkdir("out", 0777), 0);
    tkt::WriteFile("victim.txt", "the user's notes");
    int release = -1;
    pid_t going = 0;
    const std::vector<std::string> alive = RunThatLeavesTemporaries({"out/alive.cfg"}, &release, &going);
    const std::vector<std::string> killed =
        RunThatLeavesTemporaries({"out/a.cfg", "out/b.cfg", "out/c.cfg", "out/d.cfg", "out/e.cfg"});
    // what is left at three of the killed run's names is no regular file of this user's
    ASSERT_EQ(unlink(killed[1].c_str()), 0);
    ASSERT_EQ(mkdir(killed[1].c_str(), 0700), 0);
    ASSERT_EQ(unlink(killed[2].c_str()), 0);
    ASSERT_EQ(symlink("../victim.txt", killed[2].c_str()), 0);
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(killed[3].c_str(), 65534, 65534), 0);
    }
    const std::string program = ProgramInNames();
    const std::string gone = std::to_string(std::stol(tkt::ReadFile("/proc/sys/kernel/pid_max")));
    const std::vector<std::string> users = {
        "out/.tmp-" + program + "-" + gone + "-notes",
        "out/.tmp-" + program + "-" + gone + "-a1B2c3",
        "out/.tmp-" + program + "-" + gone + "-a1B2c3-00000000",
        "out/.tmp-" + program + "-" + gone + "-old-7",
        "out/.tmp-otherprogram-" + gone + "-a1B2c3",
        "out/notes.txt",
    };
    for (const std::string &name : users)
        tkt::WriteFile(name, "the user's");
    SafeOutput out;
    ASSERT_EQ(SafeOutput_Open(&out, "out/result.cfg", "w"), 1) << out.error;
    fputs("new result", out.file);
    ASSERT_EQ(SafeOutput_Commit(&out), 1) << out.error;
    EXPECT_EQ(tkt::ReadFile("out/result.cfg"), "new result");
    EXPECT_FALSE(tkt::FileExists(killed[0])) << killed[0];
    EXPECT_FALSE(tkt::FileExists(killed[4])) << killed[4];
    struct stat st;
    EXPECT_TRUE(lstat(killed[1].c_str(), &st) == 0 && S_ISDIR(st.st_mode)) << killed[1];
    EXPECT_TRUE(lstat(killed[2].c_str(), &st) == 0 && S_ISLNK(st.st_mode)) << killed[2];
    EXPECT_EQ(tkt::ReadFile("victim.txt"), "the user's notes");
    EXPECT_EQ(tkt::FileExists(killed[3]), root) << killed[3];
    EXPECT_TRUE(tkt::FileExists(alive[0])) << "the temporary file of a run still going";
    for (const std::string &name : users)
        EXPECT_EQ(tkt::ReadFile(name), "the user's") << name;
    ASSERT_EQ(write(release, "x", 1), 1);
    close(release);
    int status = 0;
    EXPECT_EQ(waitpid(going, &status, 0), going);
    if (!root) return;
    // A second name of another user's output, which a killed run gave it while it placed it: left,
    // and named when it is in the way.
    ASSERT_EQ(mkdir("theirs", 0777), 0);
    tkt::WriteFile("theirs/result.cfg", "their result");
    const std::string spare = RunThatLeavesTemporaries({"theirs/other.cfg"})[0];
    ASSERT_EQ(unlink(spare.c_str()), 0);
    ASSERT_EQ(link("theirs/result.cfg", spare.c_str()), 0);
    ASSERT_EQ(chown("theirs/result.cfg", 65534, 65534), 0);
    EXPECT_EQ(SafeOutput_Open(&out, "theirs/result.cfg", "w"), 0);
    EXPECT_EQ(std::string(out.error),
              "it has other names (2 hard links), which would keep the old file; one is " + spare +
                  ", which a run that was killed left");
    EXPECT_EQ(tkt::ReadFile("theirs/result.cfg"), "their result");
    EXPECT_TRUE(tkt::FileExists(spare));
}

// A file the program writes under a name of its own (the engine's status log, match log, learned
// AI, screenshots and settings) is checked on what it opens and placed by the name itself: with a
// link to a victim (a symbolic link, or another name of it) put at the name and taken away again
// as fast as a thread can while the program writes there, over and over (until the links have met
// many writes), the victim keeps its bytes every time. A write refused for the link it met says so.
TEST(Platform, OwnOutputsNeverWriteThroughALinkPutAtTheirName) {
    tkt::WriteFile("source.cfg", "[Config]\nFirstRun = 0\n");
    TxtParse *settings = TP_OpenForWrite("source.cfg");
    ASSERT_NE(settings, nullptr);
    const struct {
        const char *what;
        const char *name;
        std::function<bool(const char *name, std::string *why)> write;
    } writers[] = {
        {"a safe replace of the program's own", "own.txt",
         [](const char *name, std::string *why) {
             SafeOutput out;
             if (!SafeOutput_OpenOwn(&out, name, "w")) return *why = out.error, false;
             fputs("written", out.file);
             return SafeOutput_Commit(&out) ? true : (*why = out.error, false);
         }},
        {"a new file of its own", "new.png",
         [](const char *name, std::string *why) {
             SafeOutput out;
             if (!SafeOutput_OpenOwn(&out, name, "w")) return *why = out.error, false;
             fputs("written", out.file);
             return SafeOutput_CommitNew(&out) ? true : (*why = out.error, false);
         }},
        {"settings written back", "settings.cfg",
         [settings](const char *name, std::string *why) {
             return TP_WriteFile(settings, name) ? true : (*why = Platform_FileError(), false);
         }},
        {"the status log", "tarko.log",
         [](const char *, std::string *why) {
             testing::internal::CaptureStderr();
             const int opened = StatusLog_Open();
             StatusLog_Close();
             *why = testing::internal::GetCapturedStderr();
             return opened == 1;
         }},
    };
    tkt::WriteFile("victim.txt", "the user's notes");
    const std::string victim = tkt::FileFingerprint("victim.txt");
    for (const auto kind : {tkt::LinkSwapLoop::SymbolicLink, tkt::LinkSwapLoop::HardLink})
        for (const auto &w : writers) {
            const bool hard = kind == tkt::LinkSwapLoop::HardLink;
            SCOPED_TRACE(std::string(w.what) + (hard ? ", hard link" : ", symbolic link"));
            tkt::LinkSwapLoop swap(w.name, "victim.txt", kind);
            // The writes go on until the loop's links have met them again and again and a write
            // went through: on a busy machine the loop may get no turn for many writes.
            int written = 0, refused = 0;
            for (int i = 0; i < 300 || ((refused < 30 || written == 0) && i < 30000); i++) {
                std::string why;
                if (w.write(w.name, &why)) {
                    ++written;
                } else {
                    ++refused;
                    EXPECT_TRUE(why.find(hard ? "a hard link" : "a symbolic link") != std::string::npos ||
                                why.find("the name is taken") != std::string::npos)
                        << why;
                }
                ASSERT_EQ(tkt::FileFingerprint("victim.txt"), victim)
                    << "written through the link, write " << i;
                // the name is free again for the link
                struct stat st, v;
                if (lstat(w.name, &st) == 0 && S_ISREG(st.st_mode) && stat("victim.txt", &v) == 0 &&
                    st.st_ino != v.st_ino)
                    unlink(w.name);
            }
            EXPECT_GT(swap.planted(), 0);
            EXPECT_GE(refused, 30) << "the links met too few writes (" << swap.planted() << " planted)";
            EXPECT_GT(written, 0) << "no write went through (" << refused << " refused)";
        }
    TP_Free(settings);
    for (const std::string &name : tkt::ListDir("."))
        EXPECT_NE(name.rfind(".tmp-", 0), 0u) << "a temporary file was left: " << name;
}

// What an output of the program's own meets at its name when it opens and when it commits: a
// link, a file with other names, anything but a regular file or a write-protected file is
// refused with the reason and left as it was; nothing is followed.
TEST(Platform, OwnOutputsTakeNoLinkAndNoOtherFile) {
    tkt::WriteFile("notes.txt", "the user's notes");
    ASSERT_EQ(symlink("notes.txt", "link"), 0);
    ASSERT_EQ(symlink("nothing-here", "dangling"), 0);
    tkt::WriteFile("twin", "old");
    ASSERT_EQ(link("twin", "twin-2"), 0);
    ASSERT_EQ(mkfifo("fifo", 0666), 0);
    ASSERT_EQ(mkdir("folder", 0777), 0);
    tkt::WriteFile("protected", "old");
    ASSERT_EQ(chmod("protected", 0444), 0);
    tkt::WriteFile("plain", "old");
    const struct {
        const char *name;
        const char *error; // null: written
    } cases[] = {
        {"link", "a symbolic link (to notes.txt)"},
        {"dangling", "a symbolic link (to nothing-here)"},
        {"twin", "a hard link: the file has 2 names"},
        {"fifo", "not a regular file (FIFO)"},
        {"folder", "not a regular file (folder)"},
        {"protected", "it is write-protected (mode 0444)"},
        {"plain", nullptr},
        {"new", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = tkt::FileFingerprint(c.name);
        SafeOutput out;
        const int opened = SafeOutput_OpenOwn(&out, c.name, "w");
        if (c.error) {
            EXPECT_EQ(opened, 0);
            EXPECT_STREQ(out.error, c.error);
            EXPECT_EQ(tkt::FileFingerprint(c.name), before);
            continue;
        }
        ASSERT_EQ(opened, 1) << out.error;
        fputs("new", out.file);
        ASSERT_EQ(SafeOutput_Commit(&out), 1) << out.error;
        EXPECT_EQ(tkt::ReadFile(c.name), "new");
    }
    // a link put at the name after the open is refused by the commit, and stays
    SafeOutput out;
    ASSERT_EQ(SafeOutput_OpenOwn(&out, "later", "w"), 1) << out.error;
    fputs("new", out.file);
    ASSERT_EQ(symlink("notes.txt", "later"), 0);
    EXPECT_EQ(SafeOutput_Commit(&out), 0);
    EXPECT_STREQ(out.error, "a symbolic link (to notes.txt)");
    // a file put at a new file's name before it is placed keeps its place
    ASSERT_EQ(SafeOutput_OpenOwn(&out, "taken", "w"), 1) << out.error;
    fputs("new", out.file);
    tkt::WriteFile("taken", "made meanwhile");
    EXPECT_EQ(SafeOutput_CommitNew(&out), 0);
    EXPECT_STREQ(out.error, "the name is taken");
    EXPECT_EQ(tkt::ReadFile("taken"), "made meanwhile");
    EXPECT_EQ(tkt::ReadFile("notes.txt"), "the user's notes");
    EXPECT_EQ(tkt::ReadFile("twin"), "old");
    for (const std::string &name : tkt::ListDir("."))
        EXPECT_NE(name.rfind(".tmp-", 0), 0u) << "a temporary file was left: " << name;
}

// The new file keeps the permission bits of the one it replaces; a new target gets the usual
// ones (0666 less the umask).
TEST(Platform, SafeOutputKeepsPermissionBits) {
    const mode_t mask = umask(022);
    const struct {
        const char *name;
        mode_t before; // 0: no file yet
        mode_t after;
    } cases[] = {{"private", 0600, 0600},
                 {"shared", 0664, 0664},
                 {"script", 0750, 0750},
                 {"readable", 0644, 0644},
                 {"fresh", 0, 0644}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.before) {
            tkt::WriteFile(c.name, "old");
            ASSERT_EQ(chmod(c.name, c.before), 0);
        }
        SafeOutput out;
        ASSERT_EQ(SafeOutput_Open(&out, c.name, "w"), 1) << out.error;
        fputs("new", out.file);
        ASSERT_EQ(SafeOutput_Commit(&out), 1) << out.error;
        struct stat st;
        ASSERT_EQ(stat(c.name, &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.after);
        EXPECT_EQ(tkt::ReadFile(c.name), "new");
    }
    umask(mask);
}

namespace {

// A replace of the file at path with "new", as SafeOutput_Open (or, own, SafeOutput_OpenOwn) and
// Commit make it, in a process of its own run as the user uid of the group gid and of the groups
// besides (root may give them): "" when it was saved, else the reason, or "cannot run" when the
// process could not take that user.
std::string SaveAs(unsigned uid, unsigned gid, const std::vector<gid_t> &groups, const std::string &path,
                   bool own = false) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return "cannot run";
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        std::string said;
        if (setgroups(groups.size(), groups.data()) != 0 || setgid(gid) != 0 || setuid(uid) != 0) {
            said = "cannot run";
        } else {
            SafeOutput out;
            if (!(own ? SafeOutput_OpenOwn : SafeOutput_Open)(&out, path.c_str(), "w")) {
                said = out.error;
            } else {
                fputs("new", out.file);
                if (!SafeOutput_Commit(&out)) said = out.error;
            }
        }
        if (write(pipeFds[1], said.data(), said.size()) < 0) {
        }
        _exit(0);
    }
    close(pipeFds[1]);
    std::string said;
    char buffer[512];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, (size_t)n);
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return said;
}

// The bytes of a file's attribute ("" when it has none).
std::string Attribute(const std::string &path, const char *name) {
    char value[256];
    const ssize_t n = getxattr(path.c_str(), name, value, sizeof value);
    return n > 0 ? std::string(value, (size_t)n) : std::string();
}

} // namespace

// A replaced file keeps what it had that the writer may give: its owner and group, its permission
// bits with the set-user-ID, set-group-ID and sticky bits, its access list (whose mask the group
// bits show) and its capabilities; an access list the folder would give a new file is none of a
// replaced file's. Run as root, which may give each of them.
TEST(Platform, SafeOutputKeepsWhatTheReplacedFileHad) {
    if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user and set a capability";
    tkt::TempDir dir;
    if (!tkt::FolderTakesAccessLists(dir.path()))
        GTEST_SKIP() << "the file system of " << dir.path() << " keeps no access lists";
    // a capability: the version-2 record, binding a low port (bit 10) allowed
    const std::string capability(
        "\x00\x00\x00\x02\x00\x04\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 20);
    const struct Case {
        const char *what;
        mode_t mode;
        unsigned uid, gid;
        const char *list; // the access list it carries, or null
        bool own = false; // written under a name of the program's own
        bool capability = false;
    } cases[] = {
        {"an access list with a named user", 0660, 0, 0,
         "user::rw- user:1:rw- group::--- mask::rw- other::---"},
        {"set-user-ID, another user's", 04755, 4321, 4322, nullptr},
        {"set-group-ID, another group's", 02775, 0, 4322, nullptr},
        {"sticky", 01644, 0, 0, nullptr},
        {"another user's access list", 0640, 4321, 4322,
         "user::rw- group::r-- group:7:rw- mask::rw- other::---"},
        {"a capability", 0755, 0, 0, nullptr, false, true},
        {"a file of the program's own name with an access list", 0640, 0, 0,
         "user::rw- user:1:r-- group::r-- mask::r-- other::---", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir / "file";
        unlink(path.c_str());
        ASSERT_TRUE(tkt::WriteFile(path, "old"));
        ASSERT_EQ(chown(path.c_str(), c.uid, c.gid), 0);
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        if (c.list) {
            ASSERT_TRUE(tkt::SetAccessList(path, c.list)) << strerror(errno);
        }
        if (c.capability) {
            ASSERT_EQ(setxattr(path.c_str(), "security.capability", capability.data(), capability.size(), 0),
                      0)
                << strerror(errno);
        }
        const std::string before = tkt::AccessOf(path);
        SafeOutput out;
        ASSERT_EQ((c.own ? SafeOutput_OpenOwn : SafeOutput_Open)(&out, path.c_str(), "w"), 1) << out.error;
        fputs("new", out.file);
        ASSERT_EQ(SafeOutput_Commit(&out), 1) << out.error;
        EXPECT_EQ(tkt::ReadFile(path), "new");
        EXPECT_EQ(tkt::AccessOf(path), before);
        if (c.capability) {
            EXPECT_EQ(Attribute(path, "security.capability"), capability);
        }
    }

    // A file without an access list in a folder that gives new files one stays without.
    const std::string plain = dir / "plain";
    ASSERT_TRUE(tkt::WriteFile(plain, "old"));
    ASSERT_EQ(chmod(plain.c_str(), 0644), 0);
    ASSERT_TRUE(tkt::SetAccessList(dir.path(), "user::rwx user:1:rwx group::r-x mask::rwx other::r-x", true));
    SafeOutput out;
    ASSERT_EQ(SafeOutput_Open(&out, plain.c_str(), "w"), 1) << out.error;
    fputs("new", out.file);
    ASSERT_EQ(SafeOutput_Commit(&out), 1) << out.error;
    EXPECT_EQ(tkt::AccessOf(plain), "mode 0644 uid 0 gid 0");
}

// A user who may replace another user's file but may not give it back to its owner or group
// saves only where the file is left open to no more than it was: a set-ID bit that would go to
// this user or group, and rights of the file's group that would go to this user's group, refuse
// the save with the reason and leave the file as it was; a file open to others and one whose list
// names this user become this user's, their bits and list kept.
TEST(Platform, SafeOutputRefusesWhatItCannotKeepRatherThanOpenTheFile) {
    if (geteuid() != 0) GTEST_SKIP() << "only root may run a save as other users";
    tkt::TempDir dir;
    if (!tkt::FolderTakesAccessLists(dir.path()))
        GTEST_SKIP() << "the file system of " << dir.path() << " keeps no access lists";
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    const struct Case {
        const char *what;
        mode_t mode;
        const char *list;
        std::vector<gid_t> groups; // the writer's groups besides its own (4322)
        const char *refusal;       // null: saved
        const char *after;         // what the saved file lets whom do
    } cases[] = {
        {"set-user-ID",
         04766,
         nullptr,
         {},
         "it is set-user-ID (mode 4766) and its owner (uid 4400) cannot be kept",
         nullptr},
        {"set-group-ID",
         02766,
         nullptr,
         {},
         "it is set-group-ID (mode 2766) and its group (gid 4401) cannot be kept",
         nullptr},
        {"a group that may do more than others",
         0664,
         "user::rw- user:4321:rw- group::rw- mask::rw- other::r--",
         {},
         "its group (gid 4401) cannot be kept, and its group may do more than others (mode 0664)",
         nullptr},
        {"open to others", 0666, nullptr, {}, nullptr, "mode 0666 uid 4321 gid 4322"},
        {"a list that names this user",
         0660,
         "user::rw- user:4321:rw- group::--- mask::rw- other::---",
         {},
         nullptr,
         "mode 0660 uid 4321 gid 4322 acl user::rw- user:4321:rw- group::--- mask::rw- other::---"},
        {"set-group-ID of a group this user is in",
         02664,
         nullptr,
         {4401},
         nullptr,
         "mode 2664 uid 4321 gid 4401"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir / "theirs";
        unlink(path.c_str());
        ASSERT_TRUE(tkt::WriteFile(path, "old"));
        ASSERT_EQ(chown(path.c_str(), 4400, 4401), 0);
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        if (c.list) {
            ASSERT_TRUE(tkt::SetAccessList(path, c.list)) << strerror(errno);
        }
        const std::string before = tkt::AccessOf(path);
        const std::string said = SaveAs(4321, 4322, c.groups, path);
        ASSERT_NE(said, "cannot run");
        if (c.refusal) {
            EXPECT_EQ(said, c.refusal);
            EXPECT_EQ(tkt::ReadFile(path), "old");
            EXPECT_EQ(tkt::AccessOf(path), before);
        } else {
            EXPECT_EQ(said, "");
            EXPECT_EQ(tkt::ReadFile(path), "new");
            EXPECT_EQ(tkt::AccessOf(path), c.after);
        }
        for (const std::string &name : tkt::ListDir(dir.path()))
            EXPECT_NE(name.rfind(".tmp-", 0), 0u) << "a temporary file was left: " << name;
    }
}

namespace {

// Each output of the set, written through its own safe replace and handed to the set.
void AddOutputs(SafeOutputSet *set, const std::vector<std::pair<std::string, std::string>> &outputs) {
    for (const auto &o : outputs) {
        SafeOutput out;
        ASSERT_EQ(SafeOutput_Open(&out, o.first.c_str(), "w"), 1) << o.first << ": " << out.error;
        fputs(o.second.c_str(), out.file);
        ASSERT_EQ(SafeOutputSet_Add(set, &out), 1) << o.first << ": " << out.error;
    }
}

// The names of the folder that begin like the temporary files and the old files kept aside.
std::vector<std::string> TemporaryNames(const std::string &dir) {
    std::vector<std::string> names;
    for (const std::string &name : tkt::ListDir(dir))
        if (name.rfind(".tmp-", 0) == 0) names.push_back(name);
    return names;
}

} // namespace

// The outputs of a set take their places together at its commit, and only then; a set given up
// before its commit replaces nothing; a commit that cannot place one of them puts back what the
// ones placed before it replaced (the old file, or no file). Nothing temporary is left.
TEST(Platform, SafeOutputSetReplacesAllOrNothing) {
    const struct Case {
        const char *what;
        bool commit;
        const char *lost;       // the output whose temporary file is gone before the commit
        const char *becomesDir; // the target that becomes a folder before the commit
        bool placed;            // the outputs are in place afterwards
        const char *failed;     // the target named by the failure
        const char *reason;
    } cases[] = {
        {"a commit", true, nullptr, nullptr, true, "", ""},
        {"a set given up", false, nullptr, nullptr, false, "", ""},
        {"a target that became a folder", true, nullptr, "c.txt", false, "c.txt",
         "not a regular file (folder)"},
        {"a rename that fails after others", true, "c.txt", nullptr, false, "c.txt",
         "No such file or directory"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        tkt::TempDir dir;
        // a and c are there already, b and d are new
        tkt::WriteFile(dir / "a.txt", "old a");
        tkt::WriteFile(dir / "c.txt", "old c");
        SafeOutputSet *set = SafeOutputSet_Create();
        ASSERT_NE(set, nullptr);
        ASSERT_NO_FATAL_FAILURE(AddOutputs(set, {{dir / "a.txt", "new a"},
                                                 {dir / "b.txt", "new b"},
                                                 {dir / "c.txt", "new c"},
                                                 {dir / "d.txt", "new d"}}));
        EXPECT_EQ(tkt::ReadFile(dir / "a.txt"), "old a") << "nothing is placed before the commit";
        EXPECT_FALSE(tkt::FileExists(dir / "b.txt"));
        if (c.lost) {
            // the temporary file that holds the output's bytes
            for (const std::string &name : TemporaryNames(dir.path()))
                if (tkt::ReadFile(dir / name) == std::string("new ") + c.lost[0])
                    unlink((dir / name).c_str());
        }
        if (c.becomesDir) {
            ASSERT_EQ(unlink((dir / c.becomesDir).c_str()), 0);
            ASSERT_EQ(mkdir((dir / c.becomesDir).c_str(), 0777), 0);
        }
        if (c.commit) {
            EXPECT_EQ(SafeOutputSet_Commit(set), c.placed ? 1 : 0);
            EXPECT_EQ(std::string(SafeOutputSet_Error(set)), c.reason);
            EXPECT_EQ(std::string(SafeOutputSet_FailedPath(set)), *c.failed ? dir / c.failed : "");
        }
        SafeOutputSet_Free(set);
        if (c.placed) {
            for (const char *n : {"a", "b", "c", "d"})
                EXPECT_EQ(tkt::ReadFile(dir / (std::string(n) + ".txt")), std::string("new ") + n) << n;
        } else {
            EXPECT_EQ(tkt::ReadFile(dir / "a.txt"), "old a");
            EXPECT_FALSE(tkt::FileExists(dir / "b.txt"));
            if (!c.becomesDir) {
                EXPECT_EQ(tkt::ReadFile(dir / "c.txt"), "old c");
            }
            EXPECT_FALSE(tkt::FileExists(dir / "d.txt"));
        }
        EXPECT_EQ(TemporaryNames(dir.path()), std::vector<std::string>{});
    }
}

// A file read through the platform layer, by whatever name, is known as read; a file only
// written, or not read yet, is not.
TEST(Platform, FilesReadAreKnownByIdentity) {
    tkt::TempDir dir;
    tkt::WriteFile(dir / "Chars/Hero.def", "hero");
    tkt::WriteFile(dir / "font.ttf", "font");
    tkt::WriteFile(dir / "other.txt", "other");
    ASSERT_EQ(link((dir / "Chars/Hero.def").c_str(), (dir / "hard.def").c_str()), 0);
    ASSERT_EQ(symlink("Chars/Hero.def", (dir / "soft.def").c_str()), 0);
    EXPECT_EQ(Platform_WasRead((dir / "Chars/Hero.def").c_str()), 0);
    FILE *f = Platform_FOpen((dir / "chars/hero.DEF").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_EQ(Platform_IsRegularFile((dir / "font.ttf").c_str()), 1);
    tkt::WriteFile(dir / "written.txt", "");
    const struct {
        std::string path;
        int read;
    } cases[] = {
        {dir / "Chars/Hero.def", 1}, {dir.path() + "\\CHARS\\HERO.DEF", 1},
        {dir / "hard.def", 1},       {dir / "soft.def", 1},
        {dir / "font.ttf", 1},       {dir / "other.txt", 0},
        {dir / "written.txt", 0},    {dir / "nothing.txt", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Platform_WasRead(c.path.c_str()), c.read) << c.path;
}
