#include "engine/support/platform.h"

#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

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

static thread_local std::string t_libError;

void *Platform_LoadLibrary(const char *path) {
    if (!path || !path[0]) {
        t_libError = "no library name";
        return nullptr;
    }
    std::string name = path;
    if (strchr(path, '/') || strchr(path, '\\')) {
        char resolved[4096];
        Platform_ResolvePath(path, resolved, sizeof resolved);
        if (resolved[0]) name = resolved;
        // dlopen searches the library path unless the name holds a '/'.
        if (name.find('/') == std::string::npos) name = "./" + name;
    }
    void *h = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char *e = dlerror();
        t_libError = e ? e : "cannot load library";
    } else {
        t_libError.clear();
    }
    return h;
}

void *Platform_GetProc(void *library, const char *name) {
    if (!library || !name) return nullptr;
    dlerror();
    void *p = dlsym(library, name);
    if (!p) {
        const char *e = dlerror();
        t_libError = e ? e : "symbol not found";
    }
    return p;
}

void Platform_FreeLibrary(void *library) {
    if (library) dlclose(library);
}

const char *Platform_LibraryError(void) {
    return t_libError.c_str();
}

// Directory listings, keyed by device and inode so that a change of working directory does
// not confuse them, and re-read when the folder's modification time changes.
namespace {
struct DirListing {
    struct timespec mtime;
    struct timespec readTime; // wall clock when the listing was read
    std::vector<std::string> names;
};

// A listing read less than two seconds after the folder last changed may miss a change made in
// the same time-stamp tick; such listings are read again.
bool ListingFresh(const DirListing &l, const struct stat &st) {
    if (l.mtime.tv_sec != st.st_mtim.tv_sec || l.mtime.tv_nsec != st.st_mtim.tv_nsec) return false;
    return l.readTime.tv_sec - st.st_mtim.tv_sec >= 2;
}
std::mutex g_dirMutex;
std::map<std::pair<dev_t, ino_t>, DirListing> g_dirCache;

int LowerAscii(int c) {
    return (c >= 'A' && c <= 'Z') ? c + 32 : c;
}

bool EqualNoCase(const std::string &a, const char *b) {
    size_t n = strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (LowerAscii((unsigned char)a[i]) != LowerAscii((unsigned char)b[i])) return false;
    return true;
}

// Finds the entry of folder dir (as a path, "" meaning the working directory) that equals
// name without regard to ASCII case. Returns false when there is none.
bool FindNoCase(const std::string &dir, const char *name, std::string &found) {
    const char *d = dir.empty() ? "." : dir.c_str();
    struct stat st;
    if (stat(d, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    std::lock_guard<std::mutex> lock(g_dirMutex);
    auto key = std::make_pair(st.st_dev, st.st_ino);
    auto it = g_dirCache.find(key);
    if (it == g_dirCache.end() || !ListingFresh(it->second, st)) {
        DIR *dp = opendir(d);
        if (!dp) return false;
        DirListing listing;
        listing.mtime = st.st_mtim;
        clock_gettime(CLOCK_REALTIME, &listing.readTime);
        while (struct dirent *e = readdir(dp))
            listing.names.emplace_back(e->d_name);
        closedir(dp);
        std::sort(listing.names.begin(), listing.names.end());
        it = g_dirCache.insert_or_assign(key, std::move(listing)).first;
    }
    for (const std::string &n : it->second.names) {
        if (EqualNoCase(n, name)) {
            found = n;
            return true;
        }
    }
    return false;
}
} // namespace

int Platform_ResolvePath(const char *path, char *out, size_t outSize) {
    if (!out || outSize == 0) return 0;
    out[0] = 0;
    if (!path) return 0;
    // '\' is a separator, and repeated separators are one.
    std::string p;
    p.reserve(strlen(path));
    for (const char *c = path; *c; ++c) {
        char ch = *c == '\\' ? '/' : *c;
        if (ch == '/' && !p.empty() && p.back() == '/') continue;
        p += ch;
    }
    struct stat st;
    int exists = 0;
    std::string result;
    if (!p.empty() && stat(p.c_str(), &st) == 0) {
        result = p;
        exists = 1;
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

FILE *Platform_FOpen(const char *path, const char *mode) {
    if (!path || !mode) return nullptr;
    char m[16];
    size_t n = 0;
    for (const char *c = mode; *c && n + 1 < sizeof m; ++c)
        if (*c != 't') m[n++] = *c;
    m[n] = 0;
    char resolved[4096];
    Platform_ResolvePath(path, resolved, sizeof resolved);
    if (!resolved[0]) return nullptr;
    if (m[0] != 'r' || strchr(m, '+')) return fopen(resolved, m);
    // A file read as data is a regular file: a folder, a device (/dev/zero, /dev/urandom, a
    // terminal) or a FIFO would never end or would block. The file is opened without waiting
    // (a FIFO without a writer would block the open itself) and looked at before it is read.
    int fd = open(resolved, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st = {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int why = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
        close(fd);
        errno = why;
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE *f = fdopen(fd, m);
    if (!f) close(fd);
    return f;
}

int Platform_IsRegularFile(const char *path) {
    if (!path) return 0;
    char resolved[4096];
    if (!Platform_ResolvePath(path, resolved, sizeof resolved)) return 0;
    struct stat st;
    if (stat(resolved, &st) != 0) return 0;
    return S_ISREG(st.st_mode) ? 1 : -1;
}

void ShowTextDialog(const char *text, const char *title) {
    fprintf(stderr, "==== %s ====\n%s\n", title ? title : "", text ? text : "");
    fflush(stderr);
}

// ---- Safe replace ---------------------------------------------------------------------------

namespace {
const char *FileKind(mode_t mode) {
    if (S_ISDIR(mode)) return "not a regular file (folder)";
    if (S_ISCHR(mode)) return "not a regular file (character device)";
    if (S_ISBLK(mode)) return "not a regular file (block device)";
    if (S_ISFIFO(mode)) return "not a regular file (FIFO)";
    if (S_ISSOCK(mode)) return "not a regular file (socket)";
    return "not a regular file";
}

void SetError(SafeOutput *out, const char *reason) {
    snprintf(out->error, sizeof out->error, "%s", reason ? reason : "");
}
} // namespace

const char *SafeOutput_TargetProblem(const char *path) {
    struct stat st;
    // stat follows a symbolic link: a link to a device is refused like the device.
    if (!path || stat(path, &st) != 0) return nullptr;
    return S_ISREG(st.st_mode) ? nullptr : FileKind(st.st_mode);
}

int SafeOutput_Open(SafeOutput *out, const char *path, const char *mode) {
    memset(out, 0, sizeof *out);
    if (!path || !path[0]) {
        SetError(out, "no file name");
        return 0;
    }
    Platform_ResolvePath(path, out->finalPath, sizeof out->finalPath);
    if (!out->finalPath[0]) {
        SetError(out, "path too long");
        return 0;
    }
    struct stat st;
    mode_t keepMode = 0;
    if (stat(out->finalPath, &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            SetError(out, FileKind(st.st_mode));
            return 0;
        }
        out->targetExisted = 1;
        keepMode = st.st_mode & 0777;
    }
    const char *slash = strrchr(out->finalPath, '/');
    size_t dirLen = slash ? (size_t)(slash - out->finalPath) + 1 : 0;
    memcpy(out->tempPath, out->finalPath, dirLen);
    strcpy(out->tempPath + dirLen, ".tmp-XXXXXX");
    int fd = mkstemp(out->tempPath);
    if (fd < 0) {
        SetError(out, strerror(errno));
        out->tempPath[0] = 0;
        return 0;
    }
    // mkstemp gives 0600: a replaced file keeps its permission bits, a new one gets the usual ones.
    if (!out->targetExisted) {
        mode_t mask = umask(0);
        umask(mask);
        keepMode = 0666 & ~mask;
    }
    fchmod(fd, keepMode);
    out->file = fdopen(fd, mode);
    if (!out->file) {
        SetError(out, strerror(errno));
        close(fd);
        remove(out->tempPath);
        out->tempPath[0] = 0;
        return 0;
    }
    return 1;
}

void SafeOutput_Discard(SafeOutput *out) {
    if (out->file) fclose(out->file);
    out->file = nullptr;
    if (out->tempPath[0]) remove(out->tempPath);
    out->tempPath[0] = 0;
}

int SafeOutput_Commit(SafeOutput *out) {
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
    } else if (out->targetExisted && fsync(fileno(out->file)) != 0) {
        // The flush to disk protects the file being replaced: without it a crash soon after
        // the rename could leave an empty file in its place. A new file has nothing to lose.
        SetError(out, strerror(errno));
        ok = 0;
    }
    if (fclose(out->file) != 0 && ok) {
        SetError(out, strerror(errno));
        ok = 0;
    }
    out->file = nullptr;
    if (ok) {
        // The target may have been replaced by something else since Open.
        const char *problem = SafeOutput_TargetProblem(out->finalPath);
        if (problem) {
            SetError(out, problem);
            ok = 0;
        } else if (rename(out->tempPath, out->finalPath) != 0) {
            SetError(out, strerror(errno));
            ok = 0;
        }
    }
    if (!ok) remove(out->tempPath);
    out->tempPath[0] = 0;
    return ok;
}
