// scripts/format: the check names every file that is not formatted, once, wherever it falls
// among the batches the files are checked in, and changes nothing; without --check the files
// are formatted and the check passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/common/files.h"
#include "tests/common/tool_runner.h"

namespace {

const std::string kFormatted = "int a = 1;\n";
const std::string kUnformatted = "int  a=1 ;\n";

// How many times `needle` occurs in `text`.
size_t Count(const std::string &text, const std::string &needle) {
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++n;
    return n;
}

TEST(FormatScript, CheckNamesEveryUnformattedFileAndFormatFixesThem) {
    const std::string root = tkt::FreshDir("tree");
    ASSERT_TRUE(tkt::WriteFile(root + "/scripts/format", tkt::ReadFile(TK_SOURCE_DIR "/scripts/format")));
    ASSERT_TRUE(tkt::WriteFile(root + "/.clang-format", tkt::ReadFile(TK_SOURCE_DIR "/.clang-format")));
    tkt::ToolRun init = tkt::RunTool("/usr/bin/git", {"init", "-q", root}, root);
    ASSERT_EQ(init.exitCode, 0) << init.err;
    // Enough files for several batches; the unformatted ones are the first, one in the middle and
    // the last (a name with a space among them), so that every batch's report is read.
    std::vector<std::string> files, bad;
    for (int i = 0; i < 70; ++i) {
        std::string name = "src/f" + std::to_string(i) + (i % 2 ? ".cpp" : ".h");
        if (i == 35) name = "src/with space.cpp";
        const bool unformatted = i == 0 || i == 35 || i == 69;
        ASSERT_TRUE(tkt::WriteFile(root + "/" + name, unformatted ? kUnformatted : kFormatted));
        files.push_back(name);
        if (unformatted) bad.push_back(name);
    }
    const std::string script = root + "/scripts/format";

    tkt::ToolRun check = tkt::RunTool("/bin/bash", {script, "--check"}, root);
    EXPECT_EQ(check.exitCode, 1) << check.out << check.err;
    for (const std::string &name : files) {
        SCOPED_TRACE(name);
        const bool isBad = std::find(bad.begin(), bad.end(), name) != bad.end();
        EXPECT_EQ(Count(check.err, ": " + name + "\n"), isBad ? 1u : 0u) << check.err;
        EXPECT_EQ(tkt::ReadFile(root + "/" + name), isBad ? kUnformatted : kFormatted)
            << "the check changed it";
    }

    tkt::ToolRun apply = tkt::RunTool("/bin/bash", {script}, root);
    EXPECT_EQ(apply.exitCode, 0) << apply.out << apply.err;
    for (const std::string &name : files)
        EXPECT_EQ(tkt::ReadFile(root + "/" + name), kFormatted) << name;
    tkt::ToolRun again = tkt::RunTool("/bin/bash", {script, "--check"}, root);
    EXPECT_EQ(again.exitCode, 0) << again.out << again.err;
    EXPECT_EQ(again.err, "");
}

} // namespace
