// Entry point of the engine.
#include "engine/runtime/startup/startup.h"
#include "engine/support/log.h"
#include "engine/support/platform.h"

namespace {

// A crash ends the program at once, with a line in the status log; SIGTERM and SIGINT close it as
// its window's close button does, tarko.log saying so. The signals are taken before anything of
// the program runs, its static constructors included (in a sanitizer build they take a few tenths
// of a second): a SIGTERM at the start is noted like any other and answered by the main loop, not
// left to end the program without a word. Log_InstallSignalHandlers reads only constant data.
void TakeSignalsAtStart(int, char **, char **) {
    Log_InstallSignalHandlers();
}

// Run by the loader before the program's constructors (after the sanitizers' own start).
__attribute__((section(".preinit_array"),
               used)) void (*const g_takeSignalsAtStart)(int, char **, char **) = TakeSignalsAtStart;

} // namespace

int main(int argc, char **argv) {
    // Matches free and load characters and stages again and again: their memory is kept for
    // the next ones.
    Platform_KeepFreedMemory();
    return EngineMain(argc, argv);
}
