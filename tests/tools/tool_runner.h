// Helpers for the archive tool tests: run a program with given arguments and
// standard input, capture its output and exit status; scratch folders; files.
#ifndef TESTS_TOOLS_TOOL_RUNNER_H
#define TESTS_TOOLS_TOOL_RUNNER_H

#include <cstdint>
#include <string>
#include <vector>

namespace tooltest {

struct ToolRun {
    int exitCode = -1; // -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Runs bin/<program> (from the build's program folder) in `dir` with `args`,
// feeding `input` on standard input.
ToolRun RunTool(const std::string &program, const std::vector<std::string> &args, const std::string &dir,
                const std::string &input = std::string());

// A fresh, empty folder for the current test under the test's working folder.
std::string ScratchDir();

std::string ReadFile(const std::string &path);
bool FileExists(const std::string &path);
void WriteFile(const std::string &path, const std::string &bytes);
std::vector<std::string> ListDir(const std::string &dir);

inline uint32_t GetU32(const std::string &b, size_t off) {
    return uint32_t(uint8_t(b.at(off))) | uint32_t(uint8_t(b.at(off + 1))) << 8 |
           uint32_t(uint8_t(b.at(off + 2))) << 16 | uint32_t(uint8_t(b.at(off + 3))) << 24;
}
inline uint16_t GetU16(const std::string &b, size_t off) {
    return uint16_t(uint8_t(b.at(off)) | uint8_t(b.at(off + 1)) << 8);
}
inline int16_t GetS16(const std::string &b, size_t off) {
    return int16_t(GetU16(b, off));
}

} // namespace tooltest

#endif
