// Shared pieces of the character tests (see fixture.h).
#include "tests/characters/kitchar_fixture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <utility>
#include <vector>

#include "engine/characters/charload.h"
#include "engine/characters/sctrl/sctrl.h"
#include "engine/support/log.h"
#include "tests/common/files.h"
#include "tests/common/zip_writer.h"

namespace chartest {

namespace {
// Prepares character files in the working folder and records what a load reports about them. The
// helpers copy or zip the character found in kBasic, so a test edits a copy and leaves the game
// folder's files alone. Capture installs two fresh rings and opens the status log, so it has to
// exist before the load under test; its destructor detaches the rings before freeing them.
const std::string kBasic = std::string(TK_GAME_DIR) + "/chars/basic";

// The characters these tests load read their controllers as the match's roster makes them do.
const bool kControllersSet = (Char_SetControllerReader(SCtrl_Reader()), true);

// The tail is copied into a 1 MiB buffer and the result is cut at the first NUL, so the unused
// zero bytes do not reach comparisons.
std::string RingText(TextRing *ring) {
    std::string out(1 << 20, '\0');
    out[0] = 0;
    TextRing_CopyTail((int)out.size(), -1, ring, &out[0]);
    out.resize(std::char_traits<char>::length(out.c_str()));
    return out;
}
} // namespace

void CopyBasic(const std::string &to) {
    ASSERT_TRUE(tkt::CopyTree(kBasic, to)) << "no generated character in " << kBasic;
}

void CopyDataCommon() {
    ASSERT_TRUE(
        tkt::WriteFile("data/common.cns", tkt::ReadFile(std::string(TK_GAME_DIR) + "/data/common.cns")));
}

void ZipBasic(const std::string &zipPath, const std::string &skip) {
    std::vector<std::pair<std::string, std::string>> members;
    // Commas around both sides make only whole names match: with skip "common.cns", a member
    // "mon.cns" would stay. An empty skip leaves nothing out.
    for (const std::string &name : tkt::ListDir(kBasic))
        if (("," + skip + ",").find("," + name + ",") == std::string::npos)
            members.emplace_back(name, tkt::ReadFile(kBasic + "/" + name));
    ASSERT_TRUE(tkt::WriteZip(zipPath, members));
}

std::string ReadText(const std::string &path) {
    return tkt::ReadFile(path);
}

void WriteText(const std::string &path, const std::string &text) {
    ASSERT_TRUE(tkt::WriteFile(path, text));
}

void Replace(const std::string &path, const std::string &from, const std::string &to) {
    std::string text = tkt::ReadFile(path);
    size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from << " not in " << path;
    text.replace(at, from.size(), to);
    ASSERT_TRUE(tkt::WriteFile(path, text));
}

Capture::Capture() {
    errors_ = TextRing_Create(256, 512);
    messages_ = TextRing_Create(256, 512);
    Log_SetErrorRing(errors_);
    Log_SetMessageRing(messages_);
    StatusLog_Open();
    // The banner must be on disk before the file is measured, or its buffered bytes would count as
    // log text written later.
    if (StatusLog_Get()) std::fflush(StatusLog_Get()->file);
    bannerEnd_ = (long)tkt::ReadFile("tarko.log").size();
}

Capture::~Capture() {
    StatusLog_Close();
    Log_SetErrorRing(nullptr);
    Log_SetMessageRing(nullptr);
    TextRing_Free(errors_);
    TextRing_Free(messages_);
}

std::string Capture::Log() {
    return tkt::ReadFile("tarko.log").substr((size_t)bannerEnd_);
}

std::string Capture::Errors() {
    return RingText(errors_);
}

std::string Capture::Messages() {
    return RingText(messages_);
}

void Capture::ClearErrors() {
    TextRing_Free(errors_);
    errors_ = TextRing_Create(256, 512);
    Log_SetErrorRing(errors_);
}

} // namespace chartest
