// Entry point of the engine.
#include "engine/runtime/startup/startup.h"
#include "engine/support/platform.h"

int main(int argc, char **argv) {
    // Matches free and load characters and stages again and again: their memory is kept for
    // the next ones.
    Platform_KeepFreedMemory();
    return EngineMain(argc, argv);
}
