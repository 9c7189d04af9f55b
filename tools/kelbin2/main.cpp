#include "engine/support/platform.h"
#include "tools/kelbin2/kelbin2.h"

#include <csignal>

int main(int argc, char **argv) {
    // A file-size limit (ulimit -f) makes a write fail with EFBIG instead of killing the
    // program: the failed write is reported and the temporary output removed, as on a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    // Each picture's decoder and encoder take and free the same large buffers: they are kept,
    // not handed back to the system and faulted in again for the next picture.
    Platform_KeepFreedMemory();
    return BuilderMain(argc, argv);
}
