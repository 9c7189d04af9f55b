/*
 * Makes a log of its own the diagnostic log and puts the former one back when destroyed, so nested
 * captures must end in reverse order. Messages go to a temporary file, which Text reads back.
 */
#include "tests/common/log_capture.h"

#include <unistd.h>

#include "tests/common/files.h"

namespace tkt {

LogCapture::LogCapture(int maxLevel) {
    // An unnamed file in the test's temporary folder (tmpfile() would use the system's).
    std::string path;
    const int fd = MakeTempFile("tklog-XXXXXX", &path);
    // The open file outlives its name and vanishes once closed.
    if (fd >= 0) unlink(path.c_str());
    file_ = fd >= 0 ? fdopen(fd, "w+") : nullptr;
    log_.file = file_;
    log_.flush = 1;
    log_.maxLevel = maxLevel;
    log_.closeOnFree = 0;
    log_.ring = nullptr;
    log_.ringOwned = 0;
    previous_ = Log_DiagnosticLog();
    Log_SetDiagnosticLog(&log_);
}

LogCapture::~LogCapture() {
    // Restored before closing, so that no message reaches a closed file.
    Log_SetDiagnosticLog(previous_);
    if (file_) std::fclose(file_);
}

std::string LogCapture::Text() {
    if (!file_) return {};
    std::fflush(file_);
    // Writing left the position at the end, so it is the size; the last seek returns there.
    const long end = std::ftell(file_);
    std::string s(size_t(end > 0 ? end : 0), '\0');
    std::rewind(file_);
    const size_t got = s.empty() ? 0 : std::fread(&s[0], 1, s.size(), file_);
    s.resize(got);
    std::fseek(file_, 0, SEEK_END);
    return s;
}

} // namespace tkt
