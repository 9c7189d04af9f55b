// scripts/check-layers: the tree passes; a copy of the tree with planted wrong-way includes
// fails, and every planted include is named with its file and line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/common/files.h"
#include "tests/common/tool_runner.h"

namespace fs = std::filesystem;

namespace {

const std::string kScript = TK_SOURCE_DIR "/scripts/check-layers";

TEST(Layers, TreeFollowsTheTable) {
    tkt::ToolRun r = tkt::RunTool(kScript, {TK_SOURCE_DIR}, tkt::CurrentDir());
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("every include goes the allowed way"), std::string::npos) << r.out;
}

// Appends an include line to a file of the copy; its line number.
int Plant(const std::string &root, const std::string &file, const std::string &include) {
    const std::string path = root + "/" + file;
    std::string text = tkt::ReadFile(path);
    EXPECT_FALSE(text.empty()) << path;
    if (!text.empty() && text.back() != '\n') text += '\n';
    int lines = 0;
    for (char c : text)
        lines += c == '\n';
    EXPECT_TRUE(tkt::WriteFile(path, text + "#include \"" + include + "\"\n"));
    return lines + 1;
}

TEST(Layers, PlantedWrongWayIncludesFail) {
    const std::string root = tkt::FreshDir("tree");
    for (const char *top : {"engine", "tools", "plugins", "animedit", "editor", "tests", "bench"})
        fs::copy(std::string(TK_SOURCE_DIR) + "/" + top, root + "/" + top, fs::copy_options::recursive);
    struct Case {
        const char *file;
        const char *include;
        const char *edge; // what the report says, or null when the include is allowed
    };
    const Case cases[] = {
        {"engine/graphics/video.cpp", "engine/runtime/gamevars.h", "engine/graphics -> engine/runtime"},
        {"engine/support/log.cpp", "engine/graphics/sprite.h", "engine/support -> engine/graphics"},
        {"engine/statelang/expr.cpp", "engine/runtime/gamevars.h", "engine/statelang -> engine/runtime"},
        {"tools/tolvek/tolvek.cpp", "../../engine/graphics/sprite.h", "tools/tolvek -> engine/graphics"},
        {"editor/scalers/hqx.cpp", "editor/model/qsprites.h", "editor/scalers -> editor/model"},
        {"engine/runtime/config.cpp", "engine/graphics/sprite.h", nullptr},
        {"tests/support/util_test.cpp", "engine/runtime/gamevars.h", nullptr},
    };
    std::vector<int> lines;
    for (const Case &c : cases)
        lines.push_back(Plant(root, c.file, c.include));
    tkt::MakeDirs(root + "/engine/elsewhere");
    ASSERT_TRUE(tkt::WriteFile(root + "/engine/elsewhere/lost.cpp", "int lost;\n"));

    tkt::ToolRun r = tkt::RunTool(kScript, {root}, tkt::CurrentDir());
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.file);
        const std::string at = std::string(c.file) + ":" + std::to_string(lines[i]) + ":";
        if (c.edge) {
            EXPECT_NE(r.out.find(at), std::string::npos) << r.out;
            EXPECT_NE(r.out.find(std::string("(") + c.edge + " is not allowed)"), std::string::npos) << r.out;
        } else {
            EXPECT_EQ(r.out.find(at), std::string::npos) << r.out;
        }
    }
    EXPECT_NE(r.out.find("engine/elsewhere/lost.cpp: folder not in the layer table"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("check-layers: 6 wrong-way include(s)"), std::string::npos) << r.out;
}

} // namespace
