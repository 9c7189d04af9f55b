// Faults of the file system for a tool run, loaded into it ahead of everything else (LD_PRELOAD):
// the tests run the shipped programs as they are and make the calls they place their outputs with
// behave as on a FAT stick, or end the run as a kill would. What it does is set by the run's
// environment:
//   TK_FAULT_NO_LINKS=1       the folder takes no second name for a file: link() fails (EPERM)
//   TK_FAULT_KILL_AT_RENAME=n the run ends just before its n-th rename, as a kill ends it: no exit
//                             handler runs and nothing is cleaned up (exit status 70)
//   TK_FAULT_FAIL_RENAME=n    the n-th rename fails (EIO)
//   TK_FAULT_RENAMES=file     each rename of the run is written to that file, a line each
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <initializer_list>

namespace {

int Number(const char *name) {
    const char *value = getenv(name);
    return value ? atoi(value) : 0;
}

void Note(const char *from, const char *to) {
    const char *file = getenv("TK_FAULT_RENAMES");
    if (!file || !file[0]) return;
    const int fd = open(file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    for (const char *part : {from, " -> ", to, "\n"})
        if (write(fd, part, strlen(part)) < 0) break;
    close(fd);
}

} // namespace

extern "C" {

int link(const char *from, const char *to) {
    if (Number("TK_FAULT_NO_LINKS")) {
        errno = EPERM;
        return -1;
    }
    using Link = int (*)(const char *, const char *);
    static const Link real = (Link)dlsym(RTLD_NEXT, "link");
    return real(from, to);
}

int rename(const char *from, const char *to) {
    static int count = 0;
    ++count;
    if (count == Number("TK_FAULT_KILL_AT_RENAME")) _exit(70);
    Note(from, to);
    if (count == Number("TK_FAULT_FAIL_RENAME")) {
        errno = EIO;
        return -1;
    }
    using Rename = int (*)(const char *, const char *);
    static const Rename real = (Rename)dlsym(RTLD_NEXT, "rename");
    return real(from, to);
}

} // extern "C"
