// Entry point of the engine.
#include "engine/runtime/startup/startup.h"
#include "engine/support/log.h"
#include "engine/support/platform.h"

int main(int argc, char **argv) {
    // Matches free and load characters and stages again and again: their memory is kept for
    // the next ones.
    Platform_KeepFreedMemory();
    // A crash ends the program at once, with a line in the status log; SIGTERM and SIGINT close
    // it as its window's close button does.
    Log_InstallSignalHandlers();
    return EngineMain(argc, argv);
}
