#include "tools/tolvek/tolvek.h"

#include <csignal>

int main(int argc, char **argv) {
    // A file-size limit (ulimit -f) makes a write fail with EFBIG instead of killing the
    // program: the failed write is reported and the temporary output removed, as on a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    return SoundBuilderMain(argc, argv);
}
