// The platform layer (platform.h): the clock, the heap's keeping of freed memory, the test of a
// folder's room for a file, scratch files, the terminal and the text dialogs. The reads, the
// writer, the operations by name and the output sets are in the platform_*.cpp beside it.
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
