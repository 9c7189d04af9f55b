// Loaded into a run of tarko ahead of everything else (LD_PRELOAD): the run gets the signal
// TK_START_SIGNAL names (its number) as it starts, as a kill right after the start sends it. The
// library's constructor sends it; the loader runs it after the program's pre-initialisation and
// before the program's own constructors and main. Built without the sanitizers: it is loaded
// ahead of their runtime.
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

__attribute__((constructor)) void SendTheSignalAtTheStart() {
    const char *number = getenv("TK_START_SIGNAL");
    const int signal = number ? atoi(number) : 0;
    // once: a program the run starts in its turn does not get it again
    unsetenv("TK_START_SIGNAL");
    if (signal > 0) kill(getpid(), signal);
}

} // namespace
