#include "tests/common/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace tkt {

void RemoveTree(const std::string &path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
        if (DIR *d = opendir(path.c_str())) {
            while (dirent *e = readdir(d)) {
                std::string n = e->d_name;
                if (n == "." || n == "..") continue;
                RemoveTree(path + "/" + n);
            }
            closedir(d);
        }
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

void MakeDirs(const std::string &path) {
    std::string acc;
    for (size_t i = 0; i <= path.size(); ++i) {
        if ((i == path.size() || path[i] == '/') && !acc.empty()) mkdir(acc.c_str(), 0755);
        if (i < path.size()) acc += path[i];
    }
}

bool CopyTree(const std::string &from, const std::string &to) {
    std::error_code ec;
    std::filesystem::create_directories(to, ec);
    std::filesystem::copy(from, to,
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing |
                              std::filesystem::copy_options::copy_symlinks,
                          ec);
    return !ec;
}

std::string ReadFile(const std::string &path) {
    std::string out;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    std::fclose(f);
    return out;
}

bool WriteFile(const std::string &path, const std::string &bytes) {
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0) MakeDirs(path.substr(0, slash));
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

bool WriteFile(const std::string &path, const std::vector<uint8_t> &bytes) {
    return WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

bool FileExists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

bool IsUtf8(const std::string &text) {
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = (unsigned char)text[i];
        const size_t n = c < 0x80                ? 1
                         : c >= 0xC2 && c < 0xE0 ? 2
                         : c >= 0xE0 && c < 0xF0 ? 3
                         : c >= 0xF0 && c < 0xF5 ? 4
                                                 : 0;
        if (n == 0 || i + n > text.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if (((unsigned char)text[i + k] & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

std::vector<std::string> SplitLines(const std::string &text) {
    std::vector<std::string> v;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        v.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return v;
}

std::string JoinLines(const std::vector<std::string> &lines) {
    std::string t;
    for (const std::string &l : lines)
        t += l + "\n";
    return t;
}

std::vector<std::string> ListDir(const std::string &dir) {
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string CurrentDir() {
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return ".";
    return cwd;
}

std::string TempFolder() {
    const char *dir = std::getenv("TMPDIR");
    return dir && *dir ? dir : CurrentDir();
}

int MakeTempFile(const std::string &pattern, std::string *path) {
    std::string name = TempFolder() + "/" + pattern;
    const int fd = mkstemp(&name[0]);
    if (path) *path = fd >= 0 ? name : std::string();
    return fd;
}

std::string FreshDir(const std::string &name) {
    const std::string dir = CurrentDir() + "/" + name;
    RemoveTree(dir);
    MakeDirs(dir);
    return dir;
}

int OpenFdCount() {
    int n = 0;
    DIR *d = opendir("/proc/self/fd");
    if (!d) return -1;
    while (dirent *e = readdir(d))
        if (e->d_name[0] != '.') ++n;
    closedir(d);
    return n - 1; // the listing itself
}

TempDir::TempDir() : path_("tmp") {
    RemoveTree(path_);
    mkdir(path_.c_str(), 0755);
}

TempDir::~TempDir() {
    RemoveTree(path_);
}

} // namespace tkt

namespace tkt {

struct LinkSwapLoop::State {
    std::string name, victim;
    LinkSwapLoop::Kind kind = LinkSwapLoop::SymbolicLink;
    std::atomic<bool> stop{false};
    std::atomic<long> planted{0};
    std::thread thread;
};

// Whether the name holds the loop's link (not what the program put there).
static bool HoldsLink(const std::string &name, const std::string &victim, LinkSwapLoop::Kind kind) {
    struct stat st, v;
    if (lstat(name.c_str(), &st) != 0) return false;
    if (kind == LinkSwapLoop::SymbolicLink) return S_ISLNK(st.st_mode);
    return stat(victim.c_str(), &v) == 0 && st.st_dev == v.st_dev && st.st_ino == v.st_ino;
}

// Takes the loop's link away from the name, and nothing else. A look and then an unlink would
// race with the program: a file it puts at the name by a rename between the two would be
// removed in the link's stead (a run that ends without its output for no fault of its own). So
// whatever is at the name goes to a name of the loop's own in one step, is removed there when it
// is the link, and else goes back to its name (where nothing is, or the program put something
// newer there meanwhile, and then it is left under the loop's name, for the test to see).
static void TakeLink(const std::string &name, const std::string &victim, LinkSwapLoop::Kind kind) {
    if (!HoldsLink(name, victim, kind)) return;
    const std::string taken = name + ".taken-by-the-link-loop";
    if (rename(name.c_str(), taken.c_str()) != 0) return;
    if (HoldsLink(taken, victim, kind))
        unlink(taken.c_str());
    else
        renameat2(AT_FDCWD, taken.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE);
}

LinkSwapLoop::LinkSwapLoop(const std::string &name, const std::string &victim, Kind kind)
    : state_(new State) {
    state_->name = name;
    state_->victim = victim;
    state_->kind = kind;
    State *s = state_;
    s->thread = std::thread([s] {
        while (!s->stop.load(std::memory_order_relaxed)) {
            const int made = s->kind == SymbolicLink ? symlink(s->victim.c_str(), s->name.c_str())
                                                     : link(s->victim.c_str(), s->name.c_str());
            if (made == 0) s->planted.fetch_add(1, std::memory_order_relaxed);
            sched_yield();
            // the link goes again (not what the program put at the name)
            TakeLink(s->name, s->victim, s->kind);
            sched_yield();
        }
    });
}

LinkSwapLoop::~LinkSwapLoop() {
    state_->stop = true;
    state_->thread.join();
    TakeLink(state_->name, state_->victim, state_->kind);
    delete state_;
}

long LinkSwapLoop::planted() const {
    return state_->planted.load();
}

std::string FileFingerprint(const std::string &path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return "";
    // (only a regular file is read: a FIFO would never end)
    return std::to_string(st.st_mode) + " " + std::to_string(st.st_ino) + " " + std::to_string(st.st_size) +
           " " + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " " +
           (S_ISREG(st.st_mode) ? ReadFile(path) : std::string());
}

} // namespace tkt
