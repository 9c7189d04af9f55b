#include "engine/support/platform.h"

#include <ctype.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <malloc.h>
#include <stdarg.h>
#include <string.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <new>
#include <mutex>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/support/namehash.h"

// ---- Files read ----------------------------------------------------------------------------

namespace {
// A file read, by its identity and its last change: a file made later in the place of one that was
// deleted may take its inode, never its time of change as well.
struct KnownRead {
    uint64_t device, inode;
    int64_t changed, changedNs;
    bool operator<(const KnownRead &o) const {
        return std::tie(device, inode, changed, changedNs) <
               std::tie(o.device, o.inode, o.changed, o.changedNs);
    }
};
KnownRead KnownReadOf(const struct stat &st) {
    return {(uint64_t)st.st_dev, (uint64_t)st.st_ino, (int64_t)st.st_mtim.tv_sec,
            (int64_t)st.st_mtim.tv_nsec};
}
std::mutex g_readLock;
std::set<KnownRead> &FilesRead() {
    static std::set<KnownRead> files;
    return files;
}
void NoteReadFile(const struct stat &st) {
    if (!S_ISREG(st.st_mode)) return;
    std::lock_guard<std::mutex> lock(g_readLock);
    FilesRead().insert(KnownReadOf(st));
}
} // namespace

void Platform_NoteRead(const char *path) {
    char resolved[4096];
    struct stat st;
    if (path && Platform_ResolvePath(path, resolved, sizeof resolved) && stat(resolved, &st) == 0)
        NoteReadFile(st);
}

int Platform_WasRead(const char *path) {
    char resolved[4096];
    struct stat st;
    if (!path || !Platform_ResolvePath(path, resolved, sizeof resolved) || stat(resolved, &st) != 0) return 0;
    std::lock_guard<std::mutex> lock(g_readLock);
    return FilesRead().count(KnownReadOf(st)) ? 1 : 0;
}

int64_t Platform_Counter(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

int64_t Platform_CounterFrequency(void) {
    return 1000000000LL;
}

uint32_t Platform_Milliseconds(void) {
    return (uint32_t)(Platform_Counter() / 1000000LL);
}

void Platform_Sleep(int ms) {
    if (ms <= 0) {
        sched_yield();
        return;
    }
    struct timespec req = {ms / 1000, (long)(ms % 1000) * 1000000L}, rem;
    while (nanosleep(&req, &rem) != 0 && errno == EINTR)
        req = rem;
}

void Platform_KeepFreedMemory(void) {
    // No block is mapped on its own (a freed mapping is gone: the next block of its size would be
    // faulted in afresh); the heap gives back only what lies above 256 MB of free memory.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
}

// Directory listings, keyed by device and inode so that a change of working directory does
// not confuse them. A listing is read once and then kept up to date: an inotify watch, set
// before the folder is read, reports every name that comes or goes (this process's files and
// anyone else's), so a folder that fills with thousands of new files is never read again. A
// change of the folder's modification time that no event explains (a file system whose changes
// inotify does not see) has it read again. Without a watch (inotify unavailable, or out of
// watches) a listing is read again whenever the folder's modification time changes.
namespace {
struct DirListing {
    struct timespec mtime;    // the folder's modification time when the listing was last current
    struct timespec readTime; // wall clock when the listing was read
    int watch = -1;           // inotify watch descriptor; -1: none
    bool changed = false;     // events arrived since the modification time was recorded
    bool stale = false;       // events were lost: read it again
    // The names by their ASCII lower-case form; the real names (usually one).
    std::unordered_map<std::string, std::vector<std::string>> byLower;
};

using DirKey = std::pair<dev_t, ino_t>;

std::mutex g_dirMutex;
std::map<DirKey, DirListing> g_dirCache;
std::unordered_map<int, DirKey> g_watchDirs; // watch descriptor -> folder
int g_inotify = -2;                          // -2: not tried yet; -1: unavailable

int LowerAscii(int c) {
    return (c >= 'A' && c <= 'Z') ? c + 32 : c;
}

std::string LowerName(const char *name) {
    std::string s(name);
    for (char &c : s)
        c = (char)LowerAscii((unsigned char)c);
    return s;
}

bool SameTime(const struct timespec &a, const struct timespec &b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

void AddName(DirListing &l, const char *name) {
    std::vector<std::string> &names = l.byLower[LowerName(name)];
    if (std::find(names.begin(), names.end(), name) == names.end()) names.emplace_back(name);
}

void RemoveName(DirListing &l, const char *name) {
    auto it = l.byLower.find(LowerName(name));
    if (it == l.byLower.end()) return;
    std::vector<std::string> &names = it->second;
    names.erase(std::remove(names.begin(), names.end(), name), names.end());
    if (names.empty()) l.byLower.erase(it);
}

void DropListing(std::map<DirKey, DirListing>::iterator it) {
    if (it->second.watch >= 0) {
        g_watchDirs.erase(it->second.watch);
        inotify_rm_watch(g_inotify, it->second.watch);
    }
    g_dirCache.erase(it);
}

// Applies the events waiting on the inotify descriptor to the listings they concern.
void DrainEvents() {
    if (g_inotify < 0) return;
    alignas(struct inotify_event) char buf[16384];
    for (;;) {
        ssize_t n = read(g_inotify, buf, sizeof buf);
        if (n <= 0) return; // EAGAIN: nothing more
        for (ssize_t at = 0; at < n;) {
            const struct inotify_event *e = (const struct inotify_event *)(buf + at);
            at += (ssize_t)sizeof *e + e->len;
            if (e->mask & IN_Q_OVERFLOW) {
                for (auto &entry : g_dirCache)
                    entry.second.stale = true;
                continue;
            }
            auto w = g_watchDirs.find(e->wd);
            if (w == g_watchDirs.end()) continue;
            auto it = g_dirCache.find(w->second);
            if (it == g_dirCache.end()) continue;
            DirListing &l = it->second;
            if (e->mask & IN_IGNORED) {
                // the watch is gone (the folder was removed): so is what it kept current
                l.watch = -1;
                g_watchDirs.erase(w);
                g_dirCache.erase(it);
                continue;
            }
            if (e->mask & (IN_DELETE_SELF | IN_UNMOUNT)) {
                DropListing(it);
                continue;
            }
            if (e->len == 0) continue;
            if (e->mask & (IN_CREATE | IN_MOVED_TO)) AddName(l, e->name);
            if (e->mask & (IN_DELETE | IN_MOVED_FROM)) RemoveName(l, e->name);
            l.changed = true;
        }
    }
}

// Whether the listing may be used as it is for a folder whose status is st.
bool ListingCurrent(DirListing &l, const struct stat &st) {
    if (l.stale) return false;
    if (SameTime(l.mtime, st.st_mtim)) {
        // Without a watch, a listing read less than two seconds after the folder last changed
        // may miss a change made in the same time-stamp tick; such listings are read again.
        return l.watch >= 0 || l.readTime.tv_sec - st.st_mtim.tv_sec >= 2;
    }
    if (l.watch >= 0 && l.changed) {
        // the events seen account for the new time
        l.mtime = st.st_mtim;
        l.changed = false;
        return true;
    }
    return false;
}

// Reads the folder's names into the listing, with a watch set first when there is none yet, so
// that no change made during the read is missed.
bool ReadListing(const char *dir, const DirKey &key, const struct stat &st, DirListing &l) {
    if (g_inotify == -2) g_inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (g_inotify >= 0 && l.watch < 0) {
        int wd = inotify_add_watch(g_inotify, dir,
                                   IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                       IN_ONLYDIR);
        struct stat again;
        if (wd >= 0 && stat(dir, &again) == 0 && again.st_dev == key.first && again.st_ino == key.second &&
            !g_watchDirs.count(wd)) {
            l.watch = wd;
            g_watchDirs[wd] = key;
        } else if (wd >= 0 && !g_watchDirs.count(wd)) {
            inotify_rm_watch(g_inotify, wd); // the path names another folder by now
        }
    }
    DIR *dp = opendir(dir);
    if (!dp) return false;
    l.byLower.clear();
    l.mtime = st.st_mtim;
    l.changed = false;
    l.stale = false;
    clock_gettime(CLOCK_REALTIME, &l.readTime);
    while (struct dirent *e = readdir(dp))
        AddName(l, e->d_name);
    closedir(dp);
    return true;
}

// Finds the entry of folder dir (as a path, "" meaning the working directory) that equals
// name without regard to ASCII case; of several such entries, the first in byte order. Returns
// false when there is none (*listed, when given: the folder is there and its listing was looked
// at).
bool FindNoCase(const std::string &dir, const char *name, std::string &found, bool *listed = nullptr) {
    const char *d = dir.empty() ? "." : dir.c_str();
    std::lock_guard<std::mutex> lock(g_dirMutex);
    DrainEvents();
    struct stat st;
    if (stat(d, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    const DirKey key(st.st_dev, st.st_ino);
    auto it = g_dirCache.find(key);
    if (it == g_dirCache.end()) it = g_dirCache.emplace(key, DirListing()).first;
    if (!ListingCurrent(it->second, st) && !ReadListing(d, key, st, it->second)) {
        DropListing(it);
        return false;
    }
    if (listed) *listed = true;
    auto names = it->second.byLower.find(LowerName(name));
    if (names == it->second.byLower.end() || names->second.empty()) return false;
    found = *std::min_element(names->second.begin(), names->second.end());
    return true;
}

// Whether the last name of path (which is not there as written) is in no letter case in its
// folder, a folder that is there: the common case of a file not made yet or left out. The walk
// of the components would keep every folder on the way as written (each is there) and end on the
// name as given; this finds that out with one look at the folder's listing (read once and kept
// current), not a look at every folder from the root.
bool NotInItsFolder(const std::string &p) {
    const size_t slash = p.rfind('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 >= p.size()) return false;
    std::string found;
    bool listed = false;
    return !FindNoCase(p.substr(0, slash), p.c_str() + slash + 1, found, &listed) && listed;
}

// The path with '\' as a separator too, and repeated separators as one.
std::string WithForwardSeparators(const char *path) {
    std::string p;
    p.reserve(strlen(path));
    for (const char *c = path; *c; ++c) {
        char ch = *c == '\\' ? '/' : *c;
        if (ch == '/' && !p.empty() && p.back() == '/') continue;
        p += ch;
    }
    return p;
}
} // namespace

int Platform_ResolvePath(const char *path, char *out, size_t outSize) {
    if (!out || outSize == 0) return 0;
    out[0] = 0;
    if (!path) return 0;
    const std::string p = WithForwardSeparators(path);
    struct stat st;
    int exists = 0;
    std::string result;
    if (!p.empty() && stat(p.c_str(), &st) == 0) {
        result = p;
        exists = 1;
    } else if (!p.empty() && NotInItsFolder(p)) {
        result = p; // what the walk below gives such a name
    } else if (!p.empty()) {
        // Walk the components: keep those that exist, look the others up without case.
        std::string base = (p[0] == '/') ? "/" : "";
        size_t pos = (p[0] == '/') ? 1 : 0;
        bool resolving = true;
        bool first = true;
        while (pos <= p.size()) {
            size_t slash = p.find('/', pos);
            std::string comp = p.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
            bool last = (slash == std::string::npos);
            pos = last ? p.size() + 1 : slash + 1;
            if (comp.empty()) {
                if (last) {
                    // A trailing separator: keep it.
                    if (!base.empty() && base.back() != '/') base += '/';
                }
                continue;
            }
            if (!first && !base.empty() && base.back() != '/') base += '/';
            first = false;
            std::string candidate = base + comp;
            if (resolving) {
                if (lstat(candidate.c_str(), &st) == 0) {
                    base = candidate;
                    continue;
                }
                std::string found;
                std::string dir = base;
                if (FindNoCase(dir, comp.c_str(), found)) {
                    base += found;
                    continue;
                }
                resolving = false;
            }
            base = candidate;
        }
        result = base;
        exists = resolving && stat(result.c_str(), &st) == 0;
    }
    if (result.size() + 1 > outSize) {
        out[0] = 0;
        return 0;
    }
    memcpy(out, result.c_str(), result.size() + 1);
    return exists;
}

int Platform_ResolveOutputPath(const char *path, char *out, size_t outSize) {
    if (!out || outSize == 0) return 0;
    out[0] = 0;
    if (!path) return 0;
    const std::string p = WithForwardSeparators(path);
    struct stat st;
    const size_t slash = p.rfind('/');
    std::string result = p;
    // What is at the name as written is the target; else the folders on the way are found as a
    // reader finds them, and the name itself stays as given: a name that differs from a file
    // there only in letter case is a new file, never that one.
    if (lstat(p.c_str(), &st) != 0 && slash != std::string::npos && slash + 1 < p.size() && slash > 0) {
        std::string folder(4096, '\0');
        Platform_ResolvePath(p.substr(0, slash).c_str(), &folder[0], folder.size());
        folder.resize(strlen(folder.c_str()));
        if (folder.empty()) return 0;
        result = folder + p.substr(slash);
    }
    if (result.empty() || result.size() + 1 > outSize) return 0;
    memcpy(out, result.c_str(), result.size() + 1);
    return 1;
}

static thread_local char t_fileError[512];

const char *Platform_FileError(void) {
    return t_fileError[0] ? t_fileError : "it cannot be read";
}

int Platform_HasFileError(void) {
    return t_fileError[0] != 0;
}

void Platform_SetFileError(const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    vsnprintf(t_fileError, sizeof t_fileError, format, ap);
    va_end(ap);
}

void Platform_ClearFileError(void) {
    t_fileError[0] = 0;
}

const char *Platform_FileKind(unsigned mode) {
    if (S_ISDIR(mode)) return "not a regular file (folder)";
    if (S_ISCHR(mode)) return "not a regular file (character device)";
    if (S_ISBLK(mode)) return "not a regular file (block device)";
    if (S_ISFIFO(mode)) return "not a regular file (FIFO)";
    if (S_ISSOCK(mode)) return "not a regular file (socket)";
    return "not a regular file";
}

// "a symbolic link (to <target>)" for the link at path, into why.
static void DescribeLink(const char *path, char *why, size_t size) {
    char target[4096];
    const ssize_t n = path ? readlink(path, target, sizeof target - 1) : -1;
    if (n > 0) {
        target[n] = 0;
        snprintf(why, size, "a symbolic link (to %s)", target);
    } else {
        snprintf(why, size, "a symbolic link");
    }
}

const char *Platform_OwnFileProblem(const char *path, int fd, char *why, size_t size) {
    if (!why || size == 0) return nullptr;
    why[0] = 0;
    if (fd < 0 && (!path || !path[0])) return nullptr;
    struct stat st;
    if (fd >= 0 ? fstat(fd, &st) != 0 : lstat(path, &st) != 0) return nullptr;
    if (S_ISLNK(st.st_mode)) {
        DescribeLink(path, why, size);
    } else if (!S_ISREG(st.st_mode)) {
        snprintf(why, size, "%s", Platform_FileKind((unsigned)st.st_mode));
    } else if (st.st_nlink > 1) {
        snprintf(why, size, "a hard link: the file has %lu names", (unsigned long)st.st_nlink);
    }
    return why[0] ? why : nullptr;
}

int Platform_OpenOwnFile(const char *path, int flags, unsigned mode, char *why, size_t size) {
    if (!why || size == 0) {
        errno = EINVAL;
        return -1;
    }
    why[0] = 0;
    if (!path || !path[0]) {
        snprintf(why, size, "no file name");
        errno = ENOENT;
        return -1;
    }
    // The look first: what is no file of its own is named as what it is (a FIFO, a link) before
    // anything opens it.
    if (Platform_OwnFileProblem(path, -1, why, size)) {
        errno = EPERM;
        return -1;
    }
    const int fd = open(path, flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, (mode_t)mode);
    if (fd < 0) {
        const int e = errno;
        if (e == ELOOP)
            DescribeLink(path, why, size); // put there after the look
        else if (e != ENOENT || (flags & O_CREAT))
            snprintf(why, size, "%s", strerror(e));
        errno = e;
        return -1;
    }
    // What was opened is what counts: anything put at the name between the look and the open.
    if (Platform_OwnFileProblem(path, fd, why, size)) {
        close(fd);
        errno = EPERM;
        return -1;
    }
    if (!(flags & O_PATH)) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Platform_FOpen's failure: its reason for Platform_FileError, errno kept for the caller.
static FILE *OpenFailed(const char *reason) {
    const int why = errno;
    Platform_SetFileError("%s", reason ? reason : strerror(why));
    errno = why;
    return nullptr;
}

int Platform_OpenForReading(const char *path, int64_t *size) {
    if (!path) {
        errno = EINVAL;
        OpenFailed("no file name");
        return -1;
    }
    // A file read as data is a regular file: a folder, a device (/dev/zero, /dev/urandom, a
    // terminal) or a FIFO would never end or would block. The file is opened without waiting
    // (a FIFO without a writer would block the open itself) and looked at, once, on what was
    // opened, before it is read.
    // A file opened by its exact name needs no lookup: the resolver would give that name back.
    // Only when it is not there (or the name has '\' separators) is it looked up.
    const bool exact = !strchr(path, '\\');
    int fd = exact ? open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    if (fd < 0 && (!exact || errno == ENOENT || errno == ENOTDIR)) {
        char resolved[4096];
        Platform_ResolvePath(path, resolved, sizeof resolved);
        if (!resolved[0]) {
            errno = ENAMETOOLONG;
            OpenFailed(nullptr);
            return -1;
        }
        fd = open(resolved, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    if (fd < 0) {
        OpenFailed(nullptr);
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        const int why = errno;
        close(fd);
        errno = why;
        OpenFailed(nullptr);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        errno = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
        OpenFailed(Platform_FileKind((unsigned)st.st_mode));
        return -1;
    }
    // (Reads of a regular file never wait: the flag the open took is left as it is.)
    NoteReadFile(st);
    if (size) *size = (int64_t)st.st_size;
    Platform_ClearFileError();
    return fd;
}

FILE *Platform_FOpen(const char *path, const char *mode) {
    if (!path || !mode) {
        errno = EINVAL;
        return OpenFailed("no file name");
    }
    char m[16];
    size_t n = 0;
    for (const char *c = mode; *c && n + 1 < sizeof m; ++c)
        if (*c != 't') m[n++] = *c;
    m[n] = 0;
    // Only reading: every file written goes through SafeOutput and its checks.
    if (m[0] != 'r' || strchr(m, '+') || strchr(m, 'w') || strchr(m, 'a')) {
        errno = EINVAL;
        return OpenFailed("opened for reading only");
    }
    const int fd = Platform_OpenForReading(path, nullptr);
    if (fd < 0) return nullptr;
    FILE *f = fdopen(fd, m);
    if (!f) {
        const int why = errno;
        close(fd);
        errno = why;
        return OpenFailed(nullptr);
    }
    return f;
}

int Platform_IsRegularFile(const char *path) {
    if (!path) return 0;
    char resolved[4096];
    if (!Platform_ResolvePath(path, resolved, sizeof resolved)) return 0;
    struct stat st;
    if (stat(resolved, &st) != 0) return 0;
    if (!S_ISREG(st.st_mode)) return -1;
    NoteReadFile(st);
    return 1;
}

int Platform_FileIdentity(const char *path, PlatformFileId *id) {
    char resolved[4096];
    struct stat st;
    if (!path || !Platform_ResolvePath(path, resolved, sizeof resolved) || stat(resolved, &st) != 0) return 0;
    if (id) {
        id->device = (uint64_t)st.st_dev;
        id->inode = (uint64_t)st.st_ino;
    }
    return 1;
}

int Platform_NamesFile(const char *path, const PlatformFileId *id) {
    PlatformFileId other;
    return id && Platform_FileIdentity(path, &other) && other.device == id->device &&
           other.inode == id->inode;
}

int Platform_SameFile(const char *a, const char *b) {
    if (!a || !b) return 0;
    char ra[4096], rb[4096];
    Platform_ResolvePath(a, ra, sizeof ra);
    Platform_ResolvePath(b, rb, sizeof rb);
    if (ra[0] && strcmp(ra, rb) == 0) return 1;
    PlatformFileId ia;
    return Platform_FileIdentity(a, &ia) && Platform_NamesFile(b, &ia);
}

int Platform_FolderIsWritable(const char *folder) {
    const std::string dir = folder && folder[0] ? std::string(folder) + "/" : std::string();
    // "_tarko__.tmp" is made only where nothing is (a file of the user's of that name is neither
    // emptied nor deleted, a FIFO never waited on); when the name is taken, another one beside it
    // is tried.
    std::string name = dir + "_tarko__.tmp";
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) {
        name += "-XXXXXX";
        fd = mkostemp(&name[0], O_CLOEXEC);
    }
    if (fd < 0) return 0;
    close(fd);
    unlink(name.c_str());
    return 1;
}

int Platform_OpenScratchFile(const char *folder, const char *prefix, char *name, size_t size) {
    std::string path =
        std::string(folder && folder[0] ? folder : ".") + "/" + (prefix ? prefix : "scratch") + "-XXXXXX";
    // made exclusively (never an existing file or a link planted there), and gone from the folder
    // at once: nothing of it is left however the program ends
    const int fd = mkostemp(&path[0], O_CLOEXEC);
    if (fd < 0) return -1;
    unlink(path.c_str());
    if (name && size) snprintf(name, size, "%s", path.c_str());
    return fd;
}

FILE *Platform_OpenTerminal(void) {
    const int fd = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    if (!isatty(fd)) {
        close(fd);
        return nullptr;
    }
    FILE *f = fdopen(fd, "w");
    if (!f) close(fd);
    return f;
}

namespace {
void WriteTextDialog(FILE *to, const char *text, const char *title) {
    fprintf(to, "==== %s ====\n%s\n", title ? title : "", text ? text : "");
    fflush(to);
}
} // namespace

void ShowTextDialog(const char *text, const char *title) {
    WriteTextDialog(stderr, text, title);
}

void ShowAskedTextDialog(const char *text, const char *title) {
    WriteTextDialog(stdout, text, title);
}

// ---- Safe replace ---------------------------------------------------------------------------

namespace {
void SetError(SafeOutput *out, const char *reason) {
    snprintf(out->error, sizeof out->error, "%s", reason ? reason : "");
}

// The beginning of every temporary name this program gives a file beside its outputs:
// ".tmp-<program>-" (the program's name in letters, digits and '_'), then its process id.
const std::string &TemporaryPrefix() {
    static const std::string prefix = [] {
        std::string name;
        for (const char *c = program_invocation_short_name; c && *c && name.size() < 32; c++)
            name += (isalnum((unsigned char)*c) || *c == '_') ? *c : '_';
        return ".tmp-" + (name.empty() ? std::string("program") : name) + "-";
    }();
    return prefix;
}

// A temporary name goes on after the process id with a random part of six letters and digits and
// the check of all that comes before it: "-" and eight hex digits of a hash no name a user types
// matches by chance.
const char kPartLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
const size_t kPartSize = 6;

uint32_t NameCheck(const char *text, size_t n) {
    static constexpr uint32_t kKey = NameHash_Of("tarko kit temporary file ");
    return NameHash_Of(text, n, kKey);
}

std::string TemporaryName(const std::string &folder) {
    static std::mutex lock;
    static uint64_t state = (uint64_t)Platform_Counter() ^ ((uint64_t)getpid() << 40);
    std::string name = TemporaryPrefix() + std::to_string((long)getpid()) + "-";
    {
        std::lock_guard<std::mutex> hold(lock);
        for (size_t i = 0; i < kPartSize; i++) {
            // a step of splitmix64
            uint64_t z = (state += 0x9E3779B97F4A7C15ull);
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            name += kPartLetters[(z ^ (z >> 31)) % (sizeof kPartLetters - 1)];
        }
    }
    char check[16];
    snprintf(check, sizeof check, "-%08x", (unsigned)NameCheck(name.data(), name.size()));
    return folder + name + check;
}

// The process id a temporary name of this program holds, or 0 when name is no such name (a file
// a user named alike, whatever its digits).
long TemporaryOwner(const char *name) {
    const std::string &prefix = TemporaryPrefix();
    if (strncmp(name, prefix.c_str(), prefix.size()) != 0) return 0;
    const char *p = name + prefix.size();
    const char *digits = p;
    long pid = 0;
    while (*p >= '0' && *p <= '9' && p - digits < 9)
        pid = pid * 10 + (*p++ - '0');
    if (p == digits || *digits == '0' || *p != '-') return 0;
    ++p;
    for (size_t i = 0; i < kPartSize; i++, p++)
        if (!*p || !strchr(kPartLetters, *p)) return 0;
    if (*p != '-') return 0;
    char check[16];
    snprintf(check, sizeof check, "-%08x", (unsigned)NameCheck(name, (size_t)(p - name)));
    return strcmp(p, check) == 0 ? pid : 0;
}

// Creates a new temporary file in `folder` (ends with '/', or empty for the working folder), never
// opening anything that is there: its descriptor and name, or -1 with the reason in why (a name
// that is taken every time is named).
int CreateTemporary(const std::string &folder, std::string *path, char *why, size_t size) {
    for (int attempt = 0; attempt < 100; attempt++) {
        *path = TemporaryName(folder);
        const int fd = open(path->c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) return fd;
        if (errno != EEXIST) {
            snprintf(why, size, "%s", strerror(errno));
            return -1;
        }
    }
    snprintf(why, size, "the temporary name %s is taken", path->c_str());
    return -1;
}

// The folder part of path: up to its last '/', which it keeps ("" for a name alone).
std::string FolderOf(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Removes from the folder (`folder` ends with '/', or is empty for the working folder) the
// temporary files a run of this program left when it was killed: regular files of this user
// whose name is a temporary name of this program (TemporaryOwner) and whose process is gone.
// Anything else is left. A folder is swept once a process.
void SweepTemporaries(const std::string &folder) {
    static std::mutex lock;
    static std::set<std::string> swept;
    {
        std::lock_guard<std::mutex> hold(lock);
        if (!swept.insert(folder).second) return;
    }
    DIR *d = opendir(folder.empty() ? "." : folder.c_str());
    if (!d) return;
    std::vector<std::string> gone;
    while (struct dirent *e = readdir(d)) {
        const long pid = TemporaryOwner(e->d_name);
        if (pid <= 0 || pid == (long)getpid()) continue;
        if (kill((pid_t)pid, 0) == 0 || errno != ESRCH) continue; // its run is alive (or not ours to judge)
        gone.push_back(folder + e->d_name);
    }
    closedir(d);
    const uid_t me = geteuid();
    for (const std::string &path : gone) {
        struct stat st;
        if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == me) unlink(path.c_str());
    }
}

// Another name of the file at target that a killed run of this program left in its folder (a
// second name it gave an old output while it placed its outputs) and that the sweep left, as no
// file of this user's: its path, or "" when the file has no such name.
std::string LeftoverNameOf(const std::string &target) {
    struct stat st;
    if (stat(target.c_str(), &st) != 0 || st.st_nlink < 2) return "";
    const std::string folder = FolderOf(target);
    DIR *d = opendir(folder.empty() ? "." : folder.c_str());
    if (!d) return "";
    std::string found;
    while (struct dirent *e = readdir(d)) {
        struct stat other;
        if (TemporaryOwner(e->d_name) > 0 && lstat((folder + e->d_name).c_str(), &other) == 0 &&
            other.st_dev == st.st_dev && other.st_ino == st.st_ino) {
            found = folder + e->d_name;
            break;
        }
    }
    closedir(d);
    return found;
}

// Follows the symbolic links at path (each relative one from its own folder) to the name they
// end at, which may name nothing yet: 1 and that name, or 0 with the reason.
int FollowLinks(const char *path, char *out, size_t size, const char **why) {
    std::string at = path;
    for (int hops = 0;; hops++) {
        struct stat st;
        if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        if (hops == 40) {
            *why = strerror(ELOOP);
            return 0;
        }
        char target[4096];
        const ssize_t n = readlink(at.c_str(), target, sizeof target - 1);
        if (n <= 0) {
            *why = strerror(n < 0 ? errno : ENOENT);
            return 0;
        }
        target[n] = 0;
        const size_t slash = at.rfind('/');
        at = target[0] == '/' || slash == std::string::npos ? std::string(target)
                                                            : at.substr(0, slash + 1) + target;
    }
    if (at.size() >= size) {
        *why = "path too long";
        return 0;
    }
    memcpy(out, at.c_str(), at.size() + 1);
    return 1;
}

// ---- What a replaced file keeps ----

const char kAccessList[] = "system.posix_acl_access";

// Whether an extended attribute carries access to its file: its access list and its security
// attributes (labels, capabilities), but for the records of its bytes the system computes itself
// (ima, evm), which the new bytes would not match.
bool CarriesAccess(const char *name) {
    if (strcmp(name, kAccessList) == 0) return true;
    return strncmp(name, "security.", 9) == 0 && strcmp(name, "security.ima") != 0 &&
           strcmp(name, "security.evm") != 0;
}

// Reads the attributes that carry access of the file open at fd (fd >= 0), else of what is at
// path (a link there is not followed), into buf (cap bytes: each a name ending in '\0', the
// value's size in 4 bytes and the value) and its size into *size: 1, or 0 with the reason in why.
// A file system that keeps no such attributes has none.
int ReadAccessAttrs(const char *path, int fd, unsigned char *buf, size_t cap, unsigned *size, char *why,
                    size_t whySize) {
    *size = 0;
    auto list = [&](char *names, size_t n) {
        return fd >= 0 ? flistxattr(fd, names, n) : llistxattr(path, names, n);
    };
    auto get = [&](const char *name, void *value, size_t n) {
        return fd >= 0 ? fgetxattr(fd, name, value, n) : lgetxattr(path, name, value, n);
    };
    std::vector<char> names;
    ssize_t got;
    for (int attempt = 0;; attempt++) {
        got = list(nullptr, 0);
        if (got > 0) {
            names.resize((size_t)got);
            got = list(names.data(), names.size());
        }
        if (got >= 0 || errno != ERANGE || attempt == 4) break; // (ERANGE: the list grew meanwhile)
    }
    if (got < 0) {
        const int e = errno;
        if (e == ENOTSUP) return 1;
        snprintf(why, whySize, "its extended attributes cannot be read: %s", strerror(e));
        errno = e;
        return 0;
    }
    std::vector<unsigned char> value;
    for (size_t at = 0; at < (size_t)got;) {
        const char *name = names.data() + at;
        const size_t nameSize = strnlen(name, (size_t)got - at);
        at += nameSize + 1;
        if (!CarriesAccess(name)) continue;
        ssize_t n = get(name, nullptr, 0);
        if (n > 0) {
            value.resize((size_t)n);
            n = get(name, value.data(), value.size());
        }
        if (n < 0 && errno == ENODATA) continue; // gone meanwhile
        if (n < 0) {
            const int e = errno;
            snprintf(why, whySize, "its attribute %s cannot be read: %s", name, strerror(e));
            errno = e;
            return 0;
        }
        const uint32_t valueSize = (uint32_t)n;
        if (*size + nameSize + 1 + sizeof valueSize + valueSize > cap) {
            snprintf(why, whySize,
                     "its extended attributes that carry access are too large to keep (more than %zu bytes)",
                     cap);
            return 0;
        }
        memcpy(buf + *size, name, nameSize + 1);
        *size += (unsigned)(nameSize + 1);
        memcpy(buf + *size, &valueSize, sizeof valueSize);
        *size += (unsigned)sizeof valueSize;
        memcpy(buf + *size, value.data(), valueSize);
        *size += valueSize;
    }
    return 1;
}

// Calls each(name, value, size) for the attributes read by ReadAccessAttrs, up to the first that
// answers false: whether every one did.
template <class Each> bool EachAccessAttr(const unsigned char *buf, unsigned size, Each each) {
    for (unsigned at = 0; at < size;) {
        const char *name = (const char *)buf + at;
        at += (unsigned)strlen(name) + 1;
        uint32_t valueSize;
        memcpy(&valueSize, buf + at, sizeof valueSize);
        at += (unsigned)sizeof valueSize;
        if (!each(name, buf + at, (size_t)valueSize)) return false;
        at += valueSize;
    }
    return true;
}

// What a file had that the file put in its place takes: its owner and group, its permission bits
// (set-ID and sticky bits included) and its attributes that carry access.
struct FileAccess {
    uid_t uid;
    gid_t gid;
    mode_t mode;
    const unsigned char *attrs;
    unsigned attrsSize;
};

// What the owning group of a file may do (read 4, write 2, run 1): its access list's entry for the
// group, within the list's mask, or the permission bits of the group.
unsigned OwningGroupRights(const FileAccess &was) {
    unsigned rights = (unsigned)(was.mode >> 3) & 07;
    EachAccessAttr(was.attrs, was.attrsSize, [&](const char *name, const unsigned char *value, size_t n) {
        if (strcmp(name, kAccessList) != 0) return true;
        // a version word, then entries of 8 bytes: tag, rights (16 bits each), id; little-endian
        unsigned group = rights, mask = 07;
        for (size_t at = 4; at + 8 <= n; at += 8) {
            const unsigned tag = value[at] | value[at + 1] << 8,
                           perm = (value[at + 2] | value[at + 3] << 8) & 07;
            if (tag == 0x04) group = perm; // the owning group
            if (tag == 0x10) mask = perm;  // the mask
        }
        rights = group & mask;
        return false;
    });
    return rights;
}

// Gives the file open at fd what `was` had, in the order that keeps it: the owner and group first
// (giving a file away clears its set-ID bits and its capabilities), then the permission bits, then
// the attributes. Where this user may not give the owner (a user replacing another's file), the
// file stays this user's, and keeps the group where this user may give it. 1, or 0 with the
// reason in why where something the file had cannot be kept and the file would be open to more
// than it was, or would lose a right it gave.
int GiveAccess(int fd, const FileAccess &was, char *why, size_t size) {
    struct stat now;
    if (fstat(fd, &now) != 0) {
        snprintf(why, size, "%s", strerror(errno));
        return 0;
    }
    if ((now.st_uid != was.uid || now.st_gid != was.gid) && fchown(fd, was.uid, was.gid) != 0 &&
        fchown(fd, (uid_t)-1, was.gid) != 0) {
        // stays this user's, of this user's group
    }
    if (fstat(fd, &now) != 0) {
        snprintf(why, size, "%s", strerror(errno));
        return 0;
    }
    const mode_t mode = was.mode & 07777;
    const bool ownerKept = now.st_uid == was.uid, groupKept = now.st_gid == was.gid;
    if ((mode & S_ISUID) && !ownerKept) {
        snprintf(why, size, "it is set-user-ID (mode %04o) and its owner (uid %u) cannot be kept",
                 (unsigned)mode, (unsigned)was.uid);
        return 0;
    }
    if ((mode & S_ISGID) && !groupKept) {
        snprintf(why, size, "it is set-group-ID (mode %04o) and its group (gid %u) cannot be kept",
                 (unsigned)mode, (unsigned)was.gid);
        return 0;
    }
    // What the file's group may do goes to this user's group: only where it is no more than what
    // others may.
    if (!groupKept && (OwningGroupRights(was) & ~(mode & 07)) != 0) {
        snprintf(why, size,
                 "its group (gid %u) cannot be kept, and its group may do more than others (mode %04o)",
                 (unsigned)was.gid, (unsigned)mode);
        return 0;
    }
    // An access list the new file took from its folder's default one is none of the file's.
    bool hadList = false;
    EachAccessAttr(was.attrs, was.attrsSize, [&](const char *name, const unsigned char *, size_t) {
        hadList = hadList || strcmp(name, kAccessList) == 0;
        return true;
    });
    if (!hadList && fremovexattr(fd, kAccessList) != 0 && errno != ENODATA && errno != ENOTSUP) {
        snprintf(why, size, "the access list its folder gives a new file cannot be taken off: %s",
                 strerror(errno));
        return 0;
    }
    if (fchmod(fd, mode) != 0) {
        snprintf(why, size, "its permission bits (mode %04o) cannot be kept: %s", (unsigned)mode,
                 strerror(errno));
        return 0;
    }
    if (fstat(fd, &now) == 0 && (now.st_mode & 07777) != mode) {
        snprintf(why, size, "its permission bits (mode %04o) cannot be kept: they would be %04o",
                 (unsigned)mode, (unsigned)(now.st_mode & 07777));
        return 0;
    }
    return EachAccessAttr(was.attrs, was.attrsSize,
                          [&](const char *name, const unsigned char *value, size_t n) {
                              if (fsetxattr(fd, name, value, n, 0) == 0) return true;
                              if (strcmp(name, kAccessList) == 0)
                                  snprintf(why, size, "its access list cannot be kept: %s", strerror(errno));
                              else
                                  snprintf(why, size, "its attribute %s cannot be kept: %s", name,
                                           strerror(errno));
                              return false;
                          })
               ? 1
               : 0;
}

// Whether a regular file of this mode at path may not be written by this user: the reason in
// why, or null.
const char *WriteProtection(const char *path, mode_t mode, char *why, size_t size) {
    // No write permission bit (which a user with every right, root, would pass over), or none
    // for this user.
    if ((mode & 0222) == 0 || (access(path, W_OK) != 0 && errno == EACCES)) {
        snprintf(why, size, "it is write-protected (mode %04o)", (unsigned)(mode & 07777));
        return why;
    }
    return nullptr;
}

// Why the name of an output of the program's own (SafeOutput_OpenOwn) cannot take a new file:
// what lies there, looked at as it is opened without following a link; null when nothing is
// there or a regular file of one name that may be written (then *exists is 1 and *mode holds its
// permission bits).
const char *OwnTargetProblem(const char *path, char *why, size_t size, int *exists, struct stat *found) {
    *exists = 0;
    const int fd = Platform_OpenOwnFile(path, O_PATH, 0, why, size);
    if (fd < 0) return why[0] ? why : nullptr;
    struct stat st;
    const int got = fstat(fd, &st);
    const int e = errno;
    close(fd);
    if (got != 0) {
        snprintf(why, size, "%s", strerror(e));
        return why;
    }
    *exists = 1;
    if (found) *found = st;
    return WriteProtection(path, st.st_mode, why, size);
}
} // namespace

const char *SafeOutput_TargetProblem(const char *path) {
    struct stat st;
    // stat follows a symbolic link: a link to a device is refused like the device.
    if (!path || stat(path, &st) != 0) return nullptr;
    if (!S_ISREG(st.st_mode)) return Platform_FileKind((unsigned)st.st_mode);
    static thread_local char why[96];
    // A new file takes the place of one name only: the others would keep the old bytes.
    if (st.st_nlink > 1) {
        snprintf(why, sizeof why, "it has other names (%lu hard links), which would keep the old file",
                 (unsigned long)st.st_nlink);
        return why;
    }
    return WriteProtection(path, st.st_mode, why, sizeof why);
}

// Makes the temporary file of out beside out->finalPath (this user's alone while it is written);
// what a replaced file had that the new one takes (its owner and group, its permission bits, its
// attributes that carry access) is kept for the commit, as `replaced` shows it and as its
// attributes are now.
static int OpenTemporary(SafeOutput *out, const struct stat &replaced, const char *mode) {
    if (out->targetExisted && !ReadAccessAttrs(out->finalPath, -1, out->keepAttrs, sizeof out->keepAttrs,
                                               &out->keepAttrsSize, out->error, sizeof out->error)) {
        // Removed since it was looked at (another program took it away meanwhile): nothing of it
        // is left to keep, and the new file is placed as a new one is.
        if (errno != ENOENT) return 0;
        out->targetExisted = 0;
        out->keepAttrsSize = 0;
        out->error[0] = 0;
    }
    if (out->targetExisted) {
        out->keepMode = (unsigned)(replaced.st_mode & 07777);
        out->ownerUid = (unsigned)replaced.st_uid;
        out->ownerGid = (unsigned)replaced.st_gid;
        out->keepOwner = replaced.st_uid != geteuid() || replaced.st_gid != getegid();
    } else {
        // a new file gets the usual bits
        const mode_t mask = umask(0);
        umask(mask);
        out->keepMode = (unsigned)(0666 & ~mask);
    }
    std::string temp;
    const int fd = CreateTemporary(FolderOf(out->finalPath), &temp, out->error, sizeof out->error);
    if (fd < 0) return 0;
    if (temp.size() >= sizeof out->tempPath) {
        close(fd);
        unlink(temp.c_str());
        SetError(out, "path too long");
        return 0;
    }
    memcpy(out->tempPath, temp.c_str(), temp.size() + 1);
    out->file = fdopen(fd, mode);
    if (!out->file) {
        SetError(out, strerror(errno));
        close(fd);
        unlink(out->tempPath);
        out->tempPath[0] = 0;
        return 0;
    }
    return 1;
}

int SafeOutput_Open(SafeOutput *out, const char *path, const char *mode) {
    memset(out, 0, sizeof *out);
    if (!path || !path[0]) {
        SetError(out, "no file name");
        return 0;
    }
    char named[sizeof out->finalPath];
    if (!Platform_ResolveOutputPath(path, named, sizeof named)) {
        SetError(out, "path too long");
        return 0;
    }
    // A symbolic link stays: the new file takes the place of the file it names.
    const char *why = nullptr;
    if (!FollowLinks(named, out->finalPath, sizeof out->finalPath, &why)) {
        SetError(out, why);
        return 0;
    }
    // first, as a run killed while it placed its outputs left spare files beside them
    SweepTemporaries(FolderOf(out->finalPath));
    if (const char *problem = SafeOutput_TargetProblem(out->finalPath)) {
        // a spare the sweep had to leave in the way is named
        const std::string left = LeftoverNameOf(out->finalPath);
        if (left.empty())
            SetError(out, problem);
        else
            snprintf(out->error, sizeof out->error, "%s; one is %s, which a run that was killed left",
                     problem, left.c_str());
        return 0;
    }
    struct stat st = {};
    if (stat(out->finalPath, &st) == 0) out->targetExisted = 1;
    return OpenTemporary(out, st, mode);
}

int SafeOutput_OpenOwn(SafeOutput *out, const char *path, const char *mode) {
    memset(out, 0, sizeof *out);
    out->own = 1;
    if (!path || !path[0]) {
        SetError(out, "no file name");
        return 0;
    }
    // The name as given (its folders found as a reader finds them), never followed.
    if (!Platform_ResolveOutputPath(path, out->finalPath, sizeof out->finalPath)) {
        SetError(out, "path too long");
        return 0;
    }
    SweepTemporaries(FolderOf(out->finalPath));
    struct stat st = {};
    if (OwnTargetProblem(out->finalPath, out->error, sizeof out->error, &out->targetExisted, &st)) return 0;
    return OpenTemporary(out, st, mode);
}

void SafeOutput_Discard(SafeOutput *out) {
    if (out->file) fclose(out->file);
    out->file = nullptr;
    if (out->tempPath[0]) unlink(out->tempPath);
    out->tempPath[0] = 0;
}

// Gives the new file of out what the file it replaces had (GiveAccess), once its bytes are written
// (so that the other user never holds a file the program is still writing, and no write after
// clears a set-ID bit); a new file its usual bits. 1, or 0 with the reason in out->error.
static int KeepAccess(SafeOutput *out) {
    const int fd = fileno(out->file);
    if (!out->targetExisted) {
        if (fchmod(fd, (mode_t)out->keepMode) == 0) return 1;
        SetError(out, strerror(errno));
        return 0;
    }
    const FileAccess was = {(uid_t)out->ownerUid, (gid_t)out->ownerGid, (mode_t)out->keepMode, out->keepAttrs,
                            out->keepAttrsSize};
    char why[sizeof out->error];
    if (GiveAccess(fd, was, why, sizeof why)) return 1;
    SetError(out, why);
    return 0;
}

// Flushes and closes the temporary file of out (to disk when it replaces a file): 1 when its bytes
// are all there, else 0 with the reason in out->error and the temporary file removed.
static int FinishTemporary(SafeOutput *out) {
    if (!out->file) {
        if (!out->error[0]) SetError(out, "not open");
        return 0;
    }
    // A write that failed earlier left its reason in errno, unless a later call replaced it.
    int earlier = errno;
    int ok = 1;
    if (ferror(out->file)) {
        SetError(out, earlier ? strerror(earlier) : "write error");
        ok = 0;
    } else if (fflush(out->file) != 0) {
        SetError(out, strerror(errno));
        ok = 0;
    } else if (!KeepAccess(out)) {
        // every byte is written: the file takes what the one it replaces had, or is not placed
        ok = 0;
    } else {
        if (out->targetExisted && fsync(fileno(out->file)) != 0) {
            // The flush to disk protects the file being replaced: without it a crash soon after
            // the rename could leave an empty file in its place. A new file has nothing to lose.
            SetError(out, strerror(errno));
            ok = 0;
        }
    }
    if (fclose(out->file) != 0 && ok) {
        SetError(out, strerror(errno));
        ok = 0;
    }
    out->file = nullptr;
    if (!ok) {
        unlink(out->tempPath);
        out->tempPath[0] = 0;
    }
    return ok;
}

// Why the target of an output cannot take its new file now: null, or the reason (in why for an
// output of the program's own).
static const char *TargetProblemNow(const char *target, bool own, char *why, size_t size, int *exists) {
    if (own) return OwnTargetProblem(target, why, size, exists, nullptr);
    struct stat st;
    *exists = stat(target, &st) == 0;
    return SafeOutput_TargetProblem(target);
}

// Puts the temporary file of out at its name: 1, or 0 with the reason in out->error. The target
// may have been replaced by something else since Open. (For an output of the program's own, the
// rename takes the name itself: whatever is put there after this look is replaced, and a link is
// never followed.)
static int RenameIntoPlace(SafeOutput *out) {
    char why[sizeof out->error];
    int exists = 0;
    if (const char *problem = TargetProblemNow(out->finalPath, out->own != 0, why, sizeof why, &exists)) {
        SetError(out, problem);
        return 0;
    }
    if (rename(out->tempPath, out->finalPath) != 0) {
        SetError(out, strerror(errno));
        return 0;
    }
    return 1;
}

int SafeOutput_Commit(SafeOutput *out) {
    if (!FinishTemporary(out)) return 0;
    const int ok = RenameIntoPlace(out);
    if (!ok) unlink(out->tempPath);
    out->tempPath[0] = 0;
    return ok;
}

int SafeOutput_Place(SafeOutput *out) {
    if (!out->file) {
        if (!out->error[0]) SetError(out, "not open");
        return 0;
    }
    int ok = 1;
    if (ferror(out->file) || fflush(out->file) != 0) {
        SetError(out, errno ? strerror(errno) : "write error");
        ok = 0;
    }
    if (ok) ok = KeepAccess(out);
    if (ok) ok = RenameIntoPlace(out);
    if (!ok) {
        fclose(out->file);
        out->file = nullptr;
        unlink(out->tempPath);
    }
    out->tempPath[0] = 0;
    return ok;
}

int SafeOutput_CommitNew(SafeOutput *out) {
    if (!FinishTemporary(out)) return 0;
    // Placed only where nothing is, in one step: a name taken meanwhile (by a file, a link,
    // anything) keeps what it has.
    int placed = renameat2(AT_FDCWD, out->tempPath, AT_FDCWD, out->finalPath, RENAME_NOREPLACE) == 0;
    if (!placed && (errno == EINVAL || errno == ENOSYS)) {
        // a file system without that rename: a second name made only where nothing is
        placed = link(out->tempPath, out->finalPath) == 0;
        if (placed) unlink(out->tempPath);
    }
    if (!placed) SetError(out, errno == EEXIST ? "the name is taken" : strerror(errno));
    if (!placed) unlink(out->tempPath);
    out->tempPath[0] = 0;
    return placed;
}

// ---- Files and folders by name ---------------------------------------------------------------

// Gives the file at `from` the name `base`, else "<base>-2", "<base>-3" and on, the first that
// nothing has (never replacing anything there): 1 with that name in kept, or 0 with the reason.
static int KeepUnder(const char *from, const char *base, char *kept, size_t size, char *why, size_t whySize) {
    for (int n = 1; n <= 1000; n++) {
        const std::string name = n == 1 ? std::string(base) : std::string(base) + "-" + std::to_string(n);
        if (name.size() >= size) {
            snprintf(why, whySize, "%s", strerror(ENAMETOOLONG));
            return 0;
        }
        int placed = renameat2(AT_FDCWD, from, AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0;
        if (!placed && (errno == EINVAL || errno == ENOSYS)) {
            // a file system without that rename: a second name made only where nothing is
            placed = link(from, name.c_str()) == 0;
            if (placed && unlink(from) != 0) {
                const int e = errno;
                unlink(name.c_str());
                errno = e;
                placed = 0;
            }
        }
        if (placed) {
            snprintf(kept, size, "%s", name.c_str());
            return 1;
        }
        if (errno != EEXIST) {
            snprintf(why, whySize, "%s", strerror(errno));
            return 0;
        }
    }
    snprintf(why, whySize, "every name from %s to %s-1000 is taken", base, base);
    return 0;
}

int Platform_KeepAside(const char *path, const char *suffix, char *kept, size_t size, char *why,
                       size_t whySize) {
    if (kept && size) kept[0] = 0;
    if (why && whySize) why[0] = 0;
    if (!path || !path[0] || !kept || !size || !why || !whySize) {
        if (why && whySize) snprintf(why, whySize, "no file name");
        return 0;
    }
    struct stat st;
    if (lstat(path, &st) != 0) {
        snprintf(why, whySize, "%s", strerror(errno));
        return 0;
    }
    if (!S_ISREG(st.st_mode)) {
        snprintf(why, whySize, "%s",
                 S_ISLNK(st.st_mode) ? "a symbolic link" : Platform_FileKind((unsigned)st.st_mode));
        return 0;
    }
    return KeepUnder(path, (std::string(path) + (suffix ? suffix : "")).c_str(), kept, size, why, whySize);
}

int Platform_RemoveFile(const char *path, char *why, size_t size) {
    if (why && size) why[0] = 0;
    struct stat st;
    if (!path || !path[0] || lstat(path, &st) != 0) return 1;
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
        if (why && size) snprintf(why, size, "%s", Platform_FileKind((unsigned)st.st_mode));
        return 0;
    }
    if (unlink(path) == 0 || errno == ENOENT) return 1;
    if (why && size) snprintf(why, size, "%s", strerror(errno));
    return 0;
}

int Platform_RemoveFolder(const char *path, char *left, size_t size) {
    if (left && size) left[0] = 0;
    struct stat st;
    if (!path || !path[0] || lstat(path, &st) != 0) return 1;
    if (!S_ISDIR(st.st_mode)) {
        if (left && size)
            snprintf(left, size, "%s", S_ISLNK(st.st_mode) ? "a symbolic link" : "not a folder");
        return 0;
    }
    // rmdir takes a folder that holds nothing, and only such a one
    if (rmdir(path) == 0 || errno == ENOENT) return 1;
    const int e = errno;
    std::vector<std::string> names;
    if (e == ENOTEMPTY || e == EEXIST) {
        if (DIR *d = opendir(path)) {
            while (struct dirent *entry = readdir(d)) {
                if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
                std::string name = entry->d_name;
                struct stat inner;
                if (lstat((std::string(path) + "/" + name).c_str(), &inner) == 0 && S_ISDIR(inner.st_mode))
                    name += "/";
                names.push_back(name);
            }
            closedir(d);
        }
    }
    if (!left || !size) return 0;
    if (names.empty()) {
        snprintf(left, size, "%s", strerror(e));
        return 0;
    }
    std::sort(names.begin(), names.end());
    const size_t shown = std::min<size_t>(names.size(), 5);
    std::string text;
    for (size_t i = 0; i < shown; i++)
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    if (names.size() > shown) text += " and " + std::to_string(names.size() - shown) + " more";
    snprintf(left, size, "%s", text.c_str());
    return 0;
}

int Platform_MakeTemporaryFolder(const char *folder, const char *prefix, char *out, size_t size) {
    const char *base = folder && folder[0] ? folder : getenv("TMPDIR");
    if (!base || !base[0]) base = "/tmp";
    std::string path = std::string(base) + "/" + (prefix ? prefix : "tmp") + "XXXXXX";
    if (!mkdtemp(&path[0])) return 0;
    if (!out || path.size() >= size) {
        rmdir(path.c_str());
        errno = ENAMETOOLONG;
        return 0;
    }
    memcpy(out, path.c_str(), path.size() + 1);
    return 1;
}

// ---- Outputs replaced together -------------------------------------------------------------

namespace {
struct PendingOutput {
    std::string temp, target;
    std::string backup; // the replaced file's other name, or a copy of it, while the set is placed
    bool existed;
    bool own; // an output of the program's own (SafeOutput_OpenOwn)
};
} // namespace

struct SafeOutputSet {
    std::vector<PendingOutput> pending;
    char error[256];
    char failedPath[4096];
};

SafeOutputSet *SafeOutputSet_Create(void) {
    SafeOutputSet *set = new (std::nothrow) SafeOutputSet();
    if (set) set->error[0] = set->failedPath[0] = 0;
    return set;
}

int SafeOutputSet_Add(SafeOutputSet *set, SafeOutput *out) {
    if (!set) {
        SafeOutput_Discard(out);
        SetError(out, "no output set");
        return 0;
    }
    const int existed = out->targetExisted;
    if (!FinishTemporary(out)) return 0;
    try {
        set->pending.push_back({out->tempPath, out->finalPath, std::string(), existed != 0, out->own != 0});
    } catch (...) {
        unlink(out->tempPath);
        out->tempPath[0] = 0;
        SetError(out, "out of memory");
        return 0;
    }
    out->tempPath[0] = 0;
    return 1;
}

static void SetSetError(SafeOutputSet *set, const std::string &path, const char *reason) {
    snprintf(set->error, sizeof set->error, "%s", reason ? reason : "");
    snprintf(set->failedPath, sizeof set->failedPath, "%s", path.c_str());
}

// Gives the file at target a second name (a hard link) under a temporary name in its folder: 1
// and the name, or 0 with errno when no link can be made.
static int LinkAside(const std::string &target, std::string *name) {
    for (int attempt = 0; attempt < 100; attempt++) {
        *name = TemporaryName(FolderOf(target));
        if (link(target.c_str(), name->c_str()) == 0) return 1;
        if (errno != EEXIST) return 0;
    }
    return 0;
}

// Copies the file at target to a new temporary file beside it, with what it had that a file put in
// its place takes (its owner and group, permission bits and attributes that carry access, as
// GiveAccess gives them) and its times, flushed to disk: 1 and the copy's name, or 0 with the
// reason in why (a copy that cannot keep them all would not stand for the file).
static int CopyAside(const std::string &target, std::string *name, char *why, size_t size) {
    const int in = open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) {
        snprintf(why, size, "%s", strerror(errno));
        return 0;
    }
    struct stat st;
    if (fstat(in, &st) != 0) {
        snprintf(why, size, "%s", strerror(errno));
        close(in);
        return 0;
    }
    if (!S_ISREG(st.st_mode)) {
        snprintf(why, size, "%s", Platform_FileKind((unsigned)st.st_mode));
        close(in);
        return 0;
    }
    const int out = CreateTemporary(FolderOf(target), name, why, size);
    if (out < 0) {
        close(in);
        return 0;
    }
    int ok = 1;
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            if (got < 0) ok = 0;
            break;
        }
        for (ssize_t done = 0; ok && done < got;) {
            const ssize_t put = write(out, buffer + done, (size_t)(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) {
                if (put == 0) errno = ENOSPC;
                ok = 0;
            } else {
                done += put;
            }
        }
        if (!ok) break;
    }
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (!ok) snprintf(why, size, "%s", strerror(errno));
    unsigned char attrs[4096];
    unsigned attrsSize = 0;
    if (ok) ok = ReadAccessAttrs(nullptr, in, attrs, sizeof attrs, &attrsSize, why, size);
    if (ok) ok = GiveAccess(out, FileAccess{st.st_uid, st.st_gid, st.st_mode, attrs, attrsSize}, why, size);
    if (ok && (futimens(out, times) != 0 || fsync(out) != 0)) {
        snprintf(why, size, "%s", strerror(errno));
        ok = 0;
    }
    close(in);
    if (close(out) != 0 && ok) {
        snprintf(why, size, "%s", strerror(errno));
        ok = 0;
    }
    if (!ok) unlink(name->c_str());
    return ok;
}

// Gives the old file of target, at `spare` when it cannot go back, a name that is no temporary
// one (which a next run would remove): "<target>.old", else "<target>.old-2" and on, whichever
// nothing has. That name, or spare when none could be given.
static std::string KeepOld(const std::string &spare, const std::string &target) {
    char kept[4096 + 16], why[256];
    if (!KeepUnder(spare.c_str(), (target + ".old").c_str(), kept, sizeof kept, why, sizeof why))
        return spare;
    return kept;
}

int SafeOutputSet_Commit(SafeOutputSet *set) {
    if (!set) return 0;
    set->error[0] = set->failedPath[0] = 0;
    std::vector<PendingOutput> &all = set->pending;
    // 1. Every target is still a regular file or nothing, and every file being replaced keeps a
    //    second name, so that a failure on the way can put it back: a hard link where the folder
    //    takes one and the file is this user's (so that what a killed run leaves is this user's
    //    to remove), else a copy. Each target always holds the old file or the new one.
    int ok = 1;
    for (PendingOutput &p : all) {
        char why[256];
        int exists = 0;
        if (const char *problem = TargetProblemNow(p.target.c_str(), p.own, why, sizeof why, &exists)) {
            SetSetError(set, p.target, problem);
            ok = 0;
            break;
        }
        p.existed = exists != 0;
        if (!p.existed) continue;
        struct stat st;
        if (stat(p.target.c_str(), &st) == 0 && st.st_uid == geteuid() && LinkAside(p.target, &p.backup))
            continue;
        p.backup.clear();
        if (!CopyAside(p.target, &p.backup, why, sizeof why)) {
            p.backup.clear();
            SetSetError(set, p.target, why);
            ok = 0;
            break;
        }
    }
    // 2. The new files take their places, one rename each.
    size_t placed = 0;
    for (; ok && placed < all.size(); placed++) {
        PendingOutput &p = all[placed];
        if (rename(p.temp.c_str(), p.target.c_str()) != 0) {
            SetSetError(set, p.target, strerror(errno));
            ok = 0;
            break;
        }
        p.temp.clear();
    }
    // 3. On a failure the files placed so far give way to the old ones again. An old file that
    //    cannot go back is kept under a name of its own beside its target, and said.
    if (!ok) {
        for (size_t i = placed; i-- > 0;) {
            PendingOutput &p = all[i];
            if (p.existed && !p.backup.empty()) {
                if (rename(p.backup.c_str(), p.target.c_str()) != 0) {
                    const std::string kept = KeepOld(p.backup, p.target);
                    const size_t said = strlen(set->error);
                    snprintf(set->error + said, sizeof set->error - said,
                             "; the file that was at %s is kept as %s", p.target.c_str(), kept.c_str());
                }
                p.backup.clear();
            } else if (!p.existed) {
                unlink(p.target.c_str());
            }
        }
    }
    // 4. What is left: the old files' second names or copies, and the temporary files of a failure.
    for (PendingOutput &p : all) {
        if (!p.backup.empty()) unlink(p.backup.c_str());
        if (!p.temp.empty()) unlink(p.temp.c_str());
    }
    all.clear();
    return ok;
}

const char *SafeOutputSet_Error(const SafeOutputSet *set) {
    return set ? set->error : "";
}

const char *SafeOutputSet_FailedPath(const SafeOutputSet *set) {
    return set ? set->failedPath : "";
}

void SafeOutputSet_Free(SafeOutputSet *set) {
    if (!set) return;
    for (const PendingOutput &p : set->pending)
        unlink(p.temp.c_str());
    delete set;
}
