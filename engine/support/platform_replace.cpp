// The platform layer's writer (platform.h): a file replaced safely, through a temporary file
// beside it renamed into place.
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
#include "engine/support/platformparts.h"

using namespace platformparts;

// ---- Safe replace ---------------------------------------------------------------------------

void platformparts::SetError(SafeOutput *out, const char *reason) {
    snprintf(out->error, sizeof out->error, "%s", reason ? reason : "");
}

namespace {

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

} // namespace

std::string platformparts::TemporaryName(const std::string &folder) {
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

namespace {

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

} // namespace

// Creates a new temporary file in `folder` (ends with '/', or empty for the working folder), never
// opening anything that is there: its descriptor and name, or -1 with the reason in why (a name
// that is taken every time is named).
int platformparts::CreateTemporary(const std::string &folder, std::string *path, char *why, size_t size) {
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
std::string platformparts::FolderOf(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

namespace {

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

} // namespace

// Reads the attributes that carry access of the file open at fd (fd >= 0), else of what is at
// path (a link there is not followed), into buf (cap bytes: each a name ending in '\0', the
// value's size in 4 bytes and the value) and its size into *size: 1, or 0 with the reason in why.
// A file system that keeps no such attributes has none.
int platformparts::ReadAccessAttrs(const char *path, int fd, unsigned char *buf, size_t cap, unsigned *size,
                                   char *why, size_t whySize) {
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

namespace {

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

} // namespace

// Gives the file open at fd what `was` had, in the order that keeps it: the owner and group first
// (giving a file away clears its set-ID bits and its capabilities), then the permission bits, then
// the attributes. Where this user may not give the owner (a user replacing another's file), the
// file stays this user's, and keeps the group where this user may give it. 1, or 0 with the
// reason in why where something the file had cannot be kept and the file would be open to more
// than it was, or would lose a right it gave.
int platformparts::GiveAccess(int fd, const FileAccess &was, char *why, size_t size) {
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

namespace {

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
int platformparts::FinishTemporary(SafeOutput *out) {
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
const char *platformparts::TargetProblemNow(const char *target, bool own, char *why, size_t size,
                                            int *exists) {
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
