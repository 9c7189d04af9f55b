// scripts/format: the check names every file that is not formatted, once, wherever it falls
// among the batches the files are checked in (and however many batches report at once), and
// changes nothing; without --check the files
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
    // a file not formatted in three places: three messages of clang-format
    const std::string kThreeFaults = "int  a=1 ;\nint  b=2 ;\nint  c=3 ;\n";
    struct Case {
        const char *name;
        int files;
        int badEvery; // every badEvery-th file is not formatted (0: the first, one in the middle and the
                      // last)
        std::string unformatted, formatted; // a bad file's text, and as formatting leaves it
    } const cases[] = {
        // Enough files for several batches; the unformatted ones are the first, one in the middle
        // and the last (a name with a space among them), so that every batch's report is read.
        {"three among several batches", 70, 0, kUnformatted, kFormatted},
        // Batches checked at once, each with many messages to report: no name is lost or mangled.
        {"half of them, batches at once", 200, 2, kThreeFaults, "int a = 1;\nint b = 2;\nint c = 3;\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string root = tkt::FreshDir("tree");
        ASSERT_TRUE(tkt::WriteFile(root + "/scripts/format", tkt::ReadFile(TK_SOURCE_DIR "/scripts/format")));
        ASSERT_TRUE(tkt::WriteFile(root + "/.clang-format", tkt::ReadFile(TK_SOURCE_DIR "/.clang-format")));
        tkt::ToolRun init = tkt::RunTool("/usr/bin/git", {"init", "-q", root}, root);
        ASSERT_EQ(init.exitCode, 0) << init.err;
        std::vector<std::string> files, bad;
        for (int i = 0; i < c.files; ++i) {
            std::string name = "src/f" + std::to_string(i) + (i % 2 ? ".cpp" : ".h");
            if (i == c.files / 2) name = "src/with space.cpp";
            const bool unformatted =
                c.badEvery ? i % c.badEvery == 0 : i == 0 || i == c.files / 2 || i == c.files - 1;
            ASSERT_TRUE(tkt::WriteFile(root + "/" + name, unformatted ? c.unformatted : kFormatted));
            files.push_back(name);
            if (unformatted) bad.push_back(name);
        }
        const std::string script = root + "/scripts/format";
        // the script's scratch folder under the test's own
        const std::string tmp = tkt::FreshDir("tmp");
        tkt::ToolOptions options;
        options.env = {"TK_JOBS=8", "TMPDIR=" + tmp};

        tkt::ToolRun check = tkt::RunTool("/bin/bash", {script, "--check"}, root, options);
        EXPECT_EQ(check.exitCode, 1) << check.out << check.err;
        EXPECT_EQ(Count(check.err, "not formatted (run scripts/format): "), bad.size()) << check.err;
        for (const std::string &name : files) {
            SCOPED_TRACE(name);
            const bool isBad = std::find(bad.begin(), bad.end(), name) != bad.end();
            EXPECT_EQ(Count(check.err, ": " + name + "\n"), isBad ? 1u : 0u) << check.err;
            EXPECT_EQ(tkt::ReadFile(root + "/" + name), isBad ? c.unformatted : kFormatted)
                << "the check changed it";
        }

        tkt::ToolRun apply = tkt::RunTool("/bin/bash", {script}, root, options);
        EXPECT_EQ(apply.exitCode, 0) << apply.out << apply.err;
        for (const std::string &name : files) {
            const bool isBad = std::find(bad.begin(), bad.end(), name) != bad.end();
            EXPECT_EQ(tkt::ReadFile(root + "/" + name), isBad ? c.formatted : kFormatted) << name;
        }
        tkt::ToolRun again = tkt::RunTool("/bin/bash", {script, "--check"}, root, options);
        EXPECT_EQ(again.exitCode, 0) << again.out << again.err;
        EXPECT_EQ(again.err, "");
        EXPECT_TRUE(tkt::ListDir(tmp).empty()) << "the batches' reports are left behind";
    }
}

} // namespace
