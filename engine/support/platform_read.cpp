// The platform layer's reads (platform.h): the files read, the names found in any letter case,
// the file errors and the opening of a file to read.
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
