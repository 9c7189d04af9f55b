#include "engine/support/platform.h"
#include "tools/dravik/dravik.h"

int main(int argc, char **argv) {
    // Each picture's encoder takes and frees the same large buffers: they are kept, not handed
    // back to the system and faulted in again for the next picture.
    Platform_KeepFreedMemory();
    return ExtractorMain(argc, argv);
}
