#include "engine/support/platform.h"
#include "tools/kelbin2/kelbin2.h"

int main(int argc, char **argv) {
    // Each picture's decoder and encoder take and free the same large buffers: they are kept,
    // not handed back to the system and faulted in again for the next picture.
    Platform_KeepFreedMemory();
    return BuilderMain(argc, argv);
}
