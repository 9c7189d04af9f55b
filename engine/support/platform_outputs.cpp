// The platform layer's outputs replaced together (platform.h).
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

#include "engine/support/platformparts.h"

using namespace platformparts;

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
