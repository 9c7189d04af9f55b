// The parts of the platform layer's writer that its files share: the safe replace
// (platform_replace.cpp) makes them, the output sets (platform_outputs.cpp) and the operations
// by name (platform_names.cpp) use them. Within the support layer only: callers outside it go
// through platform.h.
#ifndef TK_ENGINE_SUPPORT_PLATFORMPARTS_H
#define TK_ENGINE_SUPPORT_PLATFORMPARTS_H

#include <stddef.h>
#include <sys/types.h>

#include <string>

#include "engine/support/platform.h"

namespace platformparts {

// What a file had that the file put in its place takes: its owner and group, its permission bits
// (set-ID and sticky bits included) and its attributes that carry access.
struct FileAccess {
    uid_t uid;
    gid_t gid;
    mode_t mode;
    const unsigned char *attrs;
    unsigned attrsSize;
};

// The safe replace's own (platform_replace.cpp, where each is described).
void SetError(SafeOutput *out, const char *reason);
std::string TemporaryName(const std::string &folder);
int CreateTemporary(const std::string &folder, std::string *path, char *why, size_t size);
std::string FolderOf(const std::string &path);
int ReadAccessAttrs(const char *path, int fd, unsigned char *buf, size_t cap, unsigned *size, char *why,
                    size_t whySize);
int GiveAccess(int fd, const FileAccess &was, char *why, size_t size);
int FinishTemporary(SafeOutput *out);
const char *TargetProblemNow(const char *target, bool own, char *why, size_t size, int *exists);

// The operations by name's own (platform_names.cpp).
int KeepUnder(const char *from, const char *base, char *kept, size_t size, char *why, size_t whySize);

} // namespace platformparts

#endif
