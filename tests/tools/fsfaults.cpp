// Faults of the file system for a tool run, loaded into it ahead of everything else (LD_PRELOAD):
// the tests run the shipped programs as they are and make the calls they place their outputs with
// behave as on a FAT stick, or end the run as a kill would. What it does is set by the run's
// environment:
//   TK_FAULT_NO_LINKS=1       the folder takes no second name for a file: link() fails (EPERM)
//   TK_FAULT_KILL_AT_RENAME=n the run ends just before its n-th rename, as a kill ends it: no exit
//                             handler runs and nothing is cleaned up (exit status 70)
//   TK_FAULT_FAIL_RENAME=n    the n-th rename fails (EIO)
//   TK_FAULT_RENAMES=file     each rename of the run is written to that file, a line each
//   TK_FAULT_FIFO_NAME=name   a file of that name (the last part of a path) turns into a FIFO
//   TK_FAULT_FIFO_AFTER=n     right after the n-th call that looks at it or opens it by its name
//                             (stat, lstat, open, openat, fopen), as a hostile user would
//                             swap it between a program's look and its open; once a run
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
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

// After a call that looked at or opened `path`: the file there becomes a FIFO when this is the
// n-th such call on the name the run gives (the call's own result stands).
void MaybeSwap(const char *path) {
    static int count = 0;
    static bool done = false;
    const char *name = getenv("TK_FAULT_FIFO_NAME");
    if (done || !path || !name || !name[0]) return;
    const char *slash = strrchr(path, '/');
    if (strcmp(slash ? slash + 1 : path, name) != 0) return;
    if (++count != Number("TK_FAULT_FIFO_AFTER")) return;
    done = true;
    const int saved = errno;
    if (unlink(path) == 0) mkfifo(path, 0644);
    errno = saved;
}

template <class Fn> Fn Next(const char *name) {
    return (Fn)dlsym(RTLD_NEXT, name);
}

} // namespace

extern "C" {

int stat(const char *path, struct stat *st) {
    static const auto real = Next<int (*)(const char *, struct stat *)>("stat");
    const int r = real(path, st);
    MaybeSwap(path);
    return r;
}

int lstat(const char *path, struct stat *st) {
    static const auto real = Next<int (*)(const char *, struct stat *)>("lstat");
    const int r = real(path, st);
    MaybeSwap(path);
    return r;
}

int open(const char *path, int flags, ...) {
    static const auto real = Next<int (*)(const char *, int, ...)>("open");
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = (mode_t)va_arg(ap, int);
        va_end(ap);
    }
    const int r = real(path, flags, mode);
    MaybeSwap(path);
    return r;
}

int open64(const char *path, int flags, ...) {
    static const auto real = Next<int (*)(const char *, int, ...)>("open64");
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = (mode_t)va_arg(ap, int);
        va_end(ap);
    }
    const int r = real(path, flags, mode);
    MaybeSwap(path);
    return r;
}

int openat(int dir, const char *path, int flags, ...) {
    static const auto real = Next<int (*)(int, const char *, int, ...)>("openat");
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = (mode_t)va_arg(ap, int);
        va_end(ap);
    }
    const int r = real(dir, path, flags, mode);
    MaybeSwap(path);
    return r;
}

FILE *fopen(const char *path, const char *mode) {
    static const auto real = Next<FILE *(*)(const char *, const char *)>("fopen");
    FILE *f = real(path, mode);
    MaybeSwap(path);
    return f;
}

FILE *fopen64(const char *path, const char *mode) {
    static const auto real = Next<FILE *(*)(const char *, const char *)>("fopen64");
    FILE *f = real(path, mode);
    MaybeSwap(path);
    return f;
}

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
