// The platform layer's operations on files and folders by name (platform.h).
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

// ---- Files and folders by name ---------------------------------------------------------------

// Gives the file at `from` the name `base`, else "<base>-2", "<base>-3" and on, the first that
// nothing has (never replacing anything there): 1 with that name in kept, or 0 with the reason.
int platformparts::KeepUnder(const char *from, const char *base, char *kept, size_t size, char *why,
                             size_t whySize) {
    // Only a name already taken leads to the next try; success or another error ends the loop. For
    // base "a.old" the tries are "a.old", "a.old-2", up to "a.old-1000".
    for (int n = 1; n <= 1000; n++) {
        const std::string name = n == 1 ? std::string(base) : std::string(base) + "-" + std::to_string(n);
        // Checked before the move, with room for the closing null, so that the file never goes to
        // a name the caller could not be told whole.
        if (name.size() >= size) {
            snprintf(why, whySize, "%s", strerror(ENAMETOOLONG));
            return 0;
        }
        // The test for a free name and the move are one step in the kernel. A separate look
        // beforehand would let another process take the name in between and lose its file.
        int placed = renameat2(AT_FDCWD, from, AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0;
        if (!placed && (errno == EINVAL || errno == ENOSYS)) {
            // a file system without that rename: a second name made only where nothing is
            placed = link(from, name.c_str()) == 0;
            // If the old name cannot go, the new one is taken back so that the file does not stay
            // under both. The second unlink may change errno, which the check below and the reason
            // given still need.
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

// Moves a regular file to its own path plus suffix, numbered by KeepUnder when taken: "a.txt" with
// ".bad" becomes "a.txt.bad", else "a.txt.bad-2". With a null suffix the file itself holds the
// first name, so the numbering starts at "a.txt-2".
int Platform_KeepAside(const char *path, const char *suffix, char *kept, size_t size, char *why,
                       size_t whySize) {
    if (kept && size) kept[0] = 0;
    if (why && whySize) why[0] = 0;
    if (!path || !path[0] || !kept || !size || !why || !whySize) {
        if (why && whySize) snprintf(why, whySize, "no file name");
        return 0;
    }
    struct stat st;
    // lstat looks at the name itself, so a symbolic link is refused rather than judged by what it
    // points to.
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

// A symbolic link is removed itself and its target stays. Folders, devices and the like are
// refused with their kind as the reason.
int Platform_RemoveFile(const char *path, char *why, size_t size) {
    if (why && size) why[0] = 0;
    struct stat st;
    if (!path || !path[0] || lstat(path, &st) != 0) return 1;
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
        if (why && size) snprintf(why, size, "%s", Platform_FileKind((unsigned)st.st_mode));
        return 0;
    }
    // ENOENT means that the file went between the lstat and here, which is the result asked for.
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
    // The listing below makes calls that overwrite errno, and the reason may still be needed after
    // it.
    const int e = errno;
    std::vector<std::string> names;
    // POSIX lets rmdir report a folder that is not empty with either code.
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
    // No names means that rmdir failed for another reason, or that the listing found nothing to
    // tell.
    if (names.empty()) {
        snprintf(left, size, "%s", strerror(e));
        return 0;
    }
    // readdir gives no set order; sorting makes the same contents read the same each time.
    std::sort(names.begin(), names.end());
    const size_t shown = std::min<size_t>(names.size(), 5);
    std::string text;
    // The " and " goes before the last name only when all are shown: three names give "a, b and
    // c", seven give "a, b, c, d, e and 2 more".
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
    // mkdtemp writes the chosen name over the six X's in place, so it needs the string's own
    // buffer.
    if (!mkdtemp(&path[0])) return 0;
    // A folder whose name cannot be handed back is removed again, and errno is set after rmdir,
    // which could change it.
    if (!out || path.size() >= size) {
        rmdir(path.c_str());
        errno = ENAMETOOLONG;
        return 0;
    }
    memcpy(out, path.c_str(), path.size() + 1);
    return 1;
}
