// Collects the engine's leveled diagnostics (Log_Printf) while it lives, for tests that check
// what a module reported.
#pragma once

#include <cstdio>
#include <string>

#include "engine/support/log.h"

namespace tkt {

class LogCapture {
  public:
    // Messages up to maxLevel are kept; the diagnostic log installed before comes back at the end.
    explicit LogCapture(int maxLevel = 9);
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;
    // Everything captured so far.
    std::string Text();

  private:
    FILE *file_;
    LogFile log_{};
    LogFile *previous_;
};

} // namespace tkt
