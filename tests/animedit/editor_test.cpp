// The editor's commands without a display: the collision-box writer byte for byte, the
// working copies and saving, Open, Revert and Exit, the box slots and option dialogs, the
// configuration file and the palette of version-1 archives. The questions and the file
// selector are answered by the test.
#include <allegro.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "animedit/app/editor.h"
#include "animedit/base/lib.h"
#include "animedit/data/animset.h"
#include "animedit/data/sffread.h"
#include "animedit/data/spriteset.h"
#include "animedit/gfx/gfx.h"
#include "animedit/gfx/animplayer.h"
#include "animedit/gfx/target.h"
#include "animedit/tovrinplatform.h"
#include "engine/graphics/anim.h"
#include "engine/graphics/clsn.h"
#include "engine/support/log.h"
#include "engine/support/slotarray.h"
#include "tests/animedit/fixtures.h"
#include "tests/animedit/render_util.h"
#include "tests/common/file_access.h"
#include "tests/common/files.h"

using namespace aetest;

namespace {

std::deque<int> g_answers;         // alert and alert3 answers (1 when none is queued)
std::deque<std::string> g_selects; // file selector answers ("" cancels)
std::vector<std::string> g_asked;

int StubAlert(const char *s1, const char *s2, const char *s3, const char *, const char *, int, int) {
    g_asked.push_back(std::string(s1 ? s1 : "") + "|" + (s2 ? s2 : "") + (s3 ? std::string("|") + s3 : ""));
    int a = g_answers.empty() ? 1 : g_answers.front();
    if (!g_answers.empty()) g_answers.pop_front();
    return a;
}

int StubAlert3(const char *s1, const char *, const char *, const char *, const char *, const char *, int, int,
               int) {
    return StubAlert(s1, nullptr, nullptr, nullptr, nullptr, 0, 0);
}

int StubSelect(const char *, char *path, const char *, int size) {
    if (g_selects.empty()) return 0;
    std::string p = g_selects.front();
    g_selects.pop_front();
    if (p.empty()) return 0;
    snprintf(path, size_t(size), "%s", p.c_str());
    return 1;
}

std::string ReadText(const std::string &path) {
    Bytes b = ReadBytes(path);
    return std::string(b.begin(), b.end());
}

bool Exists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// A sprite archive of one sprite (0, 0) with its palette, as a set in memory.
SpriteSet *SmallArchive() {
    std::vector<uint8_t> px(16, 7), rgb(768, 200);
    return MakeSprite(4, 4, 2, 3, px, rgb);
}

class EditorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!g_gfx.sine) g_gfx.sine = Gfx_BuildSineTable();
        g_editor = (EditorState *)calloc(1, sizeof(EditorState));
        g_editor->zoom = 100;
        g_ui = EditorUi{
            .alert = StubAlert, .alert3 = StubAlert3, .fileSelect = StubSelect, .waitForInput = nullptr};
        g_answers.clear();
        g_selects.clear();
        g_asked.clear();
        StatusText[0] = 0;
    }
    // As the editor does when its dialog ends: the working copies go.
    void TearDown() override {
        if (g_editor) DiscardWorkingCopies();
        FreeEditorState();
    }

    // Opens `text` as walk.air (or the name given) over a small archive and goes to the
    // element, as navigation does.
    void Open(const std::string &text, int action, int element, const char *name = "walk.air") {
        WriteText(name, text);
        snprintf(g_editor->airPath, EDITOR_PATH, "%s", name);
        if (!g_editor->sprites) g_editor->sprites = SmallArchive();
        g_editor->anims = AnimationSet_Load(name);
        ASSERT_NE(g_editor->anims, nullptr) << Lib_Message();
        g_editor->player = AnimationPlayer_Create(g_editor->anims, g_editor->sprites);
        PrepareWorkingCopies();
        Go(action, element);
    }
    void Go(int action, int element) {
        g_editor->actionNumber = action;
        g_editor->elementIndex = element;
        SyncNavigation();
    }
    void Slots(const std::vector<std::vector<int>> &boxes) {
        memset(g_editor->slots, 0, sizeof g_editor->slots);
        for (size_t i = 0; i < boxes.size(); i++)
            for (int k = 0; k < 4; k++)
                g_editor->slots[i][k] = boxes[i][size_t(k)];
    }
};

struct WriteCase {
    const char *name;
    std::string before;
    int action, element, kind;
    std::vector<std::vector<int>> slots;
    int setDefault; // -1: Set; 0 or 1: the write of Set as Default, its box so
    std::string after;
    const char *status;
};

} // namespace

TEST_F(EditorTest, WriteElementBoxesByteForByte) {
    const std::string tenLines = " Clsn1[0] =   0,  0,  2,  1\n Clsn1[1] =   1,  0,  3,  1\n"
                                 " Clsn1[2] =   2,  0,  4,  1\n Clsn1[3] =   3,  0,  5,  1\n"
                                 " Clsn1[4] =   4,  0,  6,  1\n Clsn1[5] =   5,  0,  7,  1\n"
                                 " Clsn1[6] =   6,  0,  8,  1\n Clsn1[7] =   7,  0,  9,  1\n"
                                 " Clsn1[8] =   8,  0, 10,  1\n Clsn1[9] =   9,  0, 11,  1\n";
    std::vector<std::vector<int>> ten;
    for (int i = 0; i < 10; i++)
        ten.push_back({i, 0, i + 2, 1});
    // an action whose body box is the default of every element, as the kit's Stand
    const std::string stand = "[Begin Action 0]\nClsn2Default: 1\n Clsn2[0] = -13, -92, 14, 0\n; stand\n"
                              "0,0, 0,0, 12\n0,1, 0,0, 10\n0,2, 0,0, 12\n";
    const WriteCase cases[] = {
        {"the worked example",
         "[Begin Action 200]\nClsn2Default: 1\n Clsn2[0] = -10, 0, 10,-60\n200,0, 0,0, 5\nLoopstart\n200,1, "
         "0,0, 5\n",
         200,
         1,
         1,
         {{0, 0, 20, -40}, {-5, -50, 5, -60}},
         -1,
         "[Begin Action 200]\nClsn2Default: 1\n Clsn2[0] = -10, 0, 10,-60\n200,0, 0,0, 5\nLoopstart\nClsn1: "
         "2\n"
         " Clsn1[0] =   0,  0, 20,-40\n Clsn1[1] =  -5,-50,  5,-60\n200,1, 0,0, 5\n",
         "Set Clsn1: 2 boxes"},
        {"ten boxes: the count takes the blank", "[Begin Action 1]\n1,0, 0,0, 5\n", 1, 0, 1, ten, -1,
         "[Begin Action 1]\nClsn1:10\n" + tenLines + "1,0, 0,0, 5\n", "Set Clsn1: 10 boxes"},
        {"ten default boxes", "[Begin Action 1]\n1,0, 0,0, 5\n", 1, 0, 2, ten, 1,
         "[Begin Action 1]\nClsn2Default:10\n" +
             [&] {
                 std::string s = tenLines;
                 for (size_t p = s.find("Clsn1"); p != std::string::npos; p = s.find("Clsn1", p))
                     s[p + 4] = '2';
                 return s;
             }() +
             "1,0, 0,0, 5\n",
         "Set Clsn2: 10 boxes"},
        {"a slot with coinciding corners is skipped",
         "[Begin Action 1]\n1,0, 0,0, 5\n",
         1,
         0,
         1,
         {{1, 2, 3, 4}, {7, 7, 7, 7}, {-3, 9, 4, -1}},
         -1,
         "[Begin Action 1]\nClsn1: 2\n Clsn1[0] =   1,  2,  3,  4\n Clsn1[1] =  -3,  9,  4, -1\n1,0, 0,0, "
         "5\n",
         "Set Clsn1: 2 boxes"},
        {"cleared boxes fall back on the default",
         "[Begin Action 0]\nClsn1Default: 1\n Clsn1[0] = 0,0,1,1\n0,0, 0,0, 1\nClsn1: 1\n Clsn1[0] = "
         "5,5,6,6\n"
         "0,0, 0,0, 1\n",
         0,
         1,
         1,
         {},
         -1,
         "[Begin Action 0]\nClsn1Default: 1\n Clsn1[0] = 0,0,1,1\n0,0, 0,0, 1\n0,0, 0,0, 1\n",
         "Cleared Clsn1. Boxes inherited from ClsnDefault"},
        {"cleared boxes without a default",
         "[Begin Action 0]\nClsn2: 1\n Clsn2[0] = 5,5,6,6\n0,0, 0,0, 1\n",
         0,
         0,
         2,
         {},
         -1,
         "[Begin Action 0]\n0,0, 0,0, 1\n",
         "Cleared Clsn2"},
        {"an element line beginning with a minus sign counts",
         "[Begin Action 3]\n-1,0, 0,0, 10\nClsn1: 1\n Clsn1[0] = 1,1,2,2\n0,0, 0,0, 10\n",
         3,
         1,
         1,
         {{4, 4, 8, 8}},
         -1,
         "[Begin Action 3]\n-1,0, 0,0, 10\nClsn1: 1\n Clsn1[0] =   4,  4,  8,  8\n0,0, 0,0, 10\n",
         "Set Clsn1: 1 box"},
        {"a line beginning with another sign is no element line",
         "[Begin Action 6]\n6,0, 0,0, 4\n+6,1, 0,0, 4\nClsn1: 1\n Clsn1[0] = 1,1,2,2\n6,2, 0,0, 4\n",
         6,
         1,
         1,
         {{5, 6, 7, 8}},
         -1,
         "[Begin Action 6]\n6,0, 0,0, 4\nClsn1: 1\n Clsn1[0] =   5,  6,  7,  8\n+6,1, 0,0, 4\n6,2, 0,0, 4\n",
         "Set Clsn1: 1 box"},
        // The reader ends the lines before an element at one too, but counts the elements by the
        // lines that start one: the writer places boxes by that count.
        {"a line of L and a digit is no element line",
         "[Begin Action 6]\n6,0, 0,0, 4\nL6,1, 0,0, 4\nClsn1: 1\n Clsn1[0] = 1,1,2,2\n6,2, 0,0, 4\n",
         6,
         1,
         1,
         {{5, 6, 7, 8}},
         -1,
         "[Begin Action 6]\n6,0, 0,0, 4\nClsn1: 1\n Clsn1[0] =   5,  6,  7,  8\nL6,1, 0,0, 4\n6,2, 0,0, 4\n",
         "Set Clsn1: 1 box"},
        {"the lines before element 1 belong to it",
         "[Begin Action 3]\nClsn1: 1\n Clsn1[0] = 1,1,2,2\n0,0, 0,0, 10\nClsn1: 1\n Clsn1[0] = 3,3,4,4\n0,0, "
         "0,0, 10\n",
         3,
         0,
         1,
         {{9, 9, -9, -9}},
         -1,
         "[Begin Action 3]\nClsn1: 1\n Clsn1[0] =   9,  9, -9, -9\n0,0, 0,0, 10\nClsn1: 1\n Clsn1[0] = "
         "3,3,4,4\n"
         "0,0, 0,0, 10\n",
         "Set Clsn1: 1 box"},
        {"a Clsn2 block goes after the element's Clsn1 lines",
         "[Begin Action 4]\nClsn1: 1\n  Clsn1[0] = 1,1,2,2\nClsn2: 1\nClsn2[0] = 0,0,5,5\n4,0, 0,0, 2\n",
         4,
         0,
         2,
         {{-1, -2, 3, 4}},
         -1,
         "[Begin Action 4]\nClsn1: 1\n  Clsn1[0] = 1,1,2,2\nClsn2: 1\n Clsn2[0] =  -1, -2,  3,  4\n4,0, 0,0, "
         "2\n",
         "Set Clsn2: 1 box"},
        {"new Clsn2 lines go after the element's Clsn1 lines",
         "[Begin Action 4]\nClsn1: 1\n  Clsn1[0] = 1,1,2,2\n4,0, 0,0, 2\n",
         4,
         0,
         2,
         {{-1, -2, 3, 4}},
         -1,
         "[Begin Action 4]\nClsn1: 1\n  Clsn1[0] = 1,1,2,2\nClsn2: 1\n Clsn2[0] =  -1, -2,  3,  4\n4,0, 0,0, "
         "2\n",
         "Set Clsn2: 1 box"},
        {"a Clsn2 block goes after the Clsn1 lines wherever its old lines stood",
         "[Begin Action 4]\nClsn2: 1 ; body\n Clsn2[0] = 0,0,5,5\nClsn1: 1\n Clsn1[0] = 1,1,2,2\n4,0, 0,0, "
         "2\n",
         4,
         0,
         2,
         {{-1, -2, 3, 4}},
         -1,
         "[Begin Action 4]\nClsn1: 1\n Clsn1[0] = 1,1,2,2\nClsn2: 1 ; body\n Clsn2[0] =  -1, -2,  3,  "
         "4\n4,0, "
         "0,0, 2\n",
         "Set Clsn2: 1 box"},
        {"a Clsn1 block goes before the element's Clsn2 lines",
         "[Begin Action 4]\nClsn2: 1\n Clsn2[0] = 0,0,5,5\n4,0, 0,0, 2\n",
         4,
         0,
         1,
         {{1, 1, 2, 2}},
         -1,
         "[Begin Action 4]\nClsn1: 1\n Clsn1[0] =   1,  1,  2,  2\nClsn2: 1\n Clsn2[0] = 0,0,5,5\n4,0, 0,0, "
         "2\n",
         "Set Clsn1: 1 box"},
        {"the first of two actions of one number",
         "[Begin Action 7]\n7,0, 0,0, 2\n[begin action 7]\n7,1, 0,0, 2\n",
         7,
         0,
         1,
         {{0, 0, 1, 1}},
         -1,
         "[Begin Action 7]\nClsn1: 1\n Clsn1[0] =   0,  0,  1,  1\n7,0, 0,0, 2\n[begin action 7]\n7,1, 0,0, "
         "2\n",
         "Set Clsn1: 1 box"},
        {"comments and blank lines stay where they are",
         "; top\n[Begin Action 5] ; five\n5,0, 0,0, 4 ; stand\n\n; between\n5,1, 0,0, 4\n",
         5,
         1,
         1,
         {{1, 2, 3, 4}},
         -1,
         "; top\n[Begin Action 5] ; five\n5,0, 0,0, 4 ; stand\n\n; between\nClsn1: 1\n Clsn1[0] =   1,  2,  "
         "3,  "
         "4\n5,1, 0,0, 4\n",
         "Set Clsn1: 1 box"},
        // Set writes the element's own boxes: the defaults the action declares before its first
        // element (which that element declares) stay as and where they are.
        {"Set on the first element writes its own boxes after the action's defaults",
         stand,
         0,
         0,
         2,
         {{-20, -80, 20, 0}},
         -1,
         "[Begin Action 0]\nClsn2Default: 1\n Clsn2[0] = -13, -92, 14, 0\n; stand\nClsn2: 1\n"
         " Clsn2[0] = -20,-80, 20,  0\n0,0, 0,0, 12\n0,1, 0,0, 10\n0,2, 0,0, 12\n",
         "Set Clsn2: 1 box"},
        {"CLEAR then Set on the first element keeps the defaults",
         stand,
         0,
         0,
         2,
         {},
         -1,
         stand,
         "Cleared Clsn2. Boxes inherited from ClsnDefault"},
        {"Set on the first element replaces its own boxes, not the defaults",
         "[Begin Action 0]\nClsn2Default: 1\n Clsn2[0] = -13, -92, 14, 0\n; its own\nClsn2: 1 ; own\n"
         " Clsn2[0] = 1,1,2,2\n0,0, 0,0, 12\n0,1, 0,0, 10\n",
         0,
         0,
         2,
         {{-5, -5, 5, 5}},
         -1,
         "[Begin Action 0]\nClsn2Default: 1\n Clsn2[0] = -13, -92, 14, 0\n; its own\nClsn2: 1 ; own\n"
         " Clsn2[0] =  -5, -5,  5,  5\n0,0, 0,0, 12\n0,1, 0,0, 10\n",
         "Set Clsn2: 1 box"},
        {"CLEAR then Set on the first element takes out its own boxes alone",
         "[Begin Action 0]\nClsn2Default: 1\n Clsn2[0] = -13, -92, 14, 0\nClsn2: 1\n Clsn2[0] = 1,1,2,2\n"
         "0,0, 0,0, 12\n",
         0,
         0,
         2,
         {},
         -1,
         "[Begin Action 0]\nClsn2Default: 1\n Clsn2[0] = -13, -92, 14, 0\n0,0, 0,0, 12\n",
         "Cleared Clsn2. Boxes inherited from ClsnDefault"},
        // the reader gives an element the last boxes of a kind before it: boxes of its own above
        // the defaults were never its, and the new ones go below them
        {"own boxes above the defaults make way for the new ones below them",
         "[Begin Action 0]\nClsn2: 1\n Clsn2[0] = 1,1,2,2\nClsn2Default: 1\n Clsn2[0] = -13, -92, 14, 0\n"
         "0,0, 0,0, 12\n",
         0,
         0,
         2,
         {{-5, -5, 5, 5}},
         -1,
         "[Begin Action 0]\nClsn2Default: 1\n Clsn2[0] = -13, -92, 14, 0\nClsn2: 1\n"
         " Clsn2[0] =  -5, -5,  5,  5\n0,0, 0,0, 12\n",
         "Set Clsn2: 1 box"},
        {"Clsn1 on the first element goes after both defaults",
         "[Begin Action 0]\nClsn1Default: 1\n Clsn1[0] = 0,0,1,1\nClsn2Default: 1\n Clsn2[0] = -13, -92, 14, "
         "0\n"
         "0,0, 0,0, 12\n0,1, 0,0, 10\n",
         0,
         0,
         1,
         {{2, 2, 3, 3}},
         -1,
         "[Begin Action 0]\nClsn1Default: 1\n Clsn1[0] = 0,0,1,1\nClsn2Default: 1\n Clsn2[0] = -13, -92, 14, "
         "0\n"
         "Clsn1: 1\n Clsn1[0] =   2,  2,  3,  3\n0,0, 0,0, 12\n0,1, 0,0, 10\n",
         "Set Clsn1: 1 box"},
        {"a Loopstart before the first element stays before its boxes",
         "[Begin Action 180]\nClsn2Default: 1\n Clsn2[0] = -13, -92, 14, 0\nLoopstart\n180,0, 0,0, 8\n"
         "180,1, 0,0, 8\n",
         180,
         0,
         1,
         {{0, -80, 30, -60}},
         -1,
         "[Begin Action 180]\nClsn2Default: 1\n Clsn2[0] = -13, -92, 14, 0\nLoopstart\nClsn1: 1\n"
         " Clsn1[0] =   0,-80, 30,-60\n180,0, 0,0, 8\n180,1, 0,0, 8\n",
         "Set Clsn1: 1 box"},
        {"Clsn2 after a Loopstart before the first element",
         "[Begin Action 180]\nClsn2Default: 1\n Clsn2[0] = -13, -92, 14, 0\nLoopstart\n180,0, 0,0, 8\n",
         180,
         0,
         2,
         {{-9, -9, 9, 0}},
         -1,
         "[Begin Action 180]\nClsn2Default: 1\n Clsn2[0] = -13, -92, 14, 0\nLoopstart\nClsn2: 1\n"
         " Clsn2[0] =  -9, -9,  9,  0\n180,0, 0,0, 8\n",
         "Set Clsn2: 1 box"},
        // Set as Default, the one way to change the defaults
        {"Set as Default turned off on the first element makes the defaults its own boxes",
         stand,
         0,
         0,
         2,
         {{-13, -92, 14, 0}},
         0,
         "[Begin Action 0]\n; stand\nClsn2: 1\n Clsn2[0] = -13,-92, 14,  0\n0,0, 0,0, 12\n0,1, 0,0, 10\n"
         "0,2, 0,0, 12\n",
         "Set Clsn2: 1 box"},
        {"Set as Default on the second element",
         "[Begin Action 1]\n1,0, 0,0, 5\nClsn1: 1\n Clsn1[0] = 1,2,3,4\n1,1, 0,0, 5\n1,2, 0,0, 5\n",
         1,
         1,
         1,
         {{1, 2, 3, 4}},
         1,
         "[Begin Action 1]\n1,0, 0,0, 5\nClsn1Default: 1\n Clsn1[0] =   1,  2,  3,  4\n1,1, 0,0, 5\n"
         "1,2, 0,0, 5\n",
         "Set Clsn1: 1 box"},
        {"a file without a line end at its end keeps it so",
         "[Begin Action 5]\n5,0, 0,0, 4\nClsn1: 1\n Clsn1[0] = 0,0,1,1\n5,1, 0,0, 4",
         5,
         1,
         1,
         {{1, 2, 3, 4}, {5, 6, 7, 8}},
         -1,
         "[Begin Action 5]\n5,0, 0,0, 4\nClsn1: 2\n Clsn1[0] =   1,  2,  3,  4\n Clsn1[1] =   5,  6,  7,  "
         "8\n5,1, 0,0, 4",
         "Set Clsn1: 2 boxes"},
    };
    for (const WriteCase &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Open(c.before, c.action, c.element);
        Slots(c.slots);
        if (c.setDefault >= 0) (c.kind == 1 ? g_editor->clsn1Default : g_editor->clsn2Default) = c.setDefault;
        WriteElementBoxes(c.kind, c.setDefault >= 0 ? BOXES_DECLARED : BOXES_OWN);
        EXPECT_TRUE(g_asked.empty()) << g_asked.front();
        EXPECT_EQ(ReadText("walk.tmp"), c.after);
        EXPECT_EQ(ReadText("walk.air"), c.before) << "the animation file is never edited in place";
        EXPECT_STREQ(StatusText, c.status);
        EXPECT_EQ(g_editor->copyModified[0], 1);
        EXPECT_EQ(g_editor->actionNumber, c.action) << "the view comes back to the same action";
        EXPECT_EQ(g_editor->elementIndex, c.element);
    }
}

namespace {

using Boxes = std::vector<std::vector<int>>;

Boxes BoxesOf(const ClsnList *list) {
    Boxes out;
    for (int i = 0; list && i < list->count; i++)
        out.push_back({list->boxes[i].x1, list->boxes[i].y1, list->boxes[i].x2, list->boxes[i].y2});
    return out;
}

// Every element's boxes as the engine reads the file: by action, element, and kind (0 for Clsn1).
struct GameBoxes {
    std::map<std::pair<int, int>, Boxes> of[2];
    std::string error;
};

GameBoxes ReadGameBoxes(const std::string &path, const std::vector<int> &actions) {
    GameBoxes out;
    LibError_Clear();
    AnimSet *set = AIR_Load(path.c_str());
    if (!set) {
        out.error = LibError_Text();
        return out;
    }
    for (int number : actions) {
        AnimAction *a = AnimSet_FindAction(set, number);
        for (int i = 0; a && i < a->elementCount; i++) {
            auto *e = static_cast<AnimElem *>(SlotArray_Find(a->elements, 0, i));
            out.of[0][{number, i}] = BoxesOf(e->clsn1);
            out.of[1][{number, i}] = BoxesOf(e->clsn2);
        }
    }
    AnimSet_Free(set);
    return out;
}

} // namespace

// Set changes the boxes of the element it is on and nothing else the game reads, on every element
// of every kind of action (defaults declared before the first element, or mid-way, after a
// Loopstart, boxes of its own or none): the element gets the boxes set, or with every slot empty
// the defaults that hold where it stands; every other element keeps its boxes of both kinds, as
// the engine reads the file.
TEST_F(EditorTest, SetChangesTheBoxesOfItsElementAlone) {
    const std::string text =
        "; every kind of action\n"
        "[Begin Action 0] ; stand\n"
        "Clsn2Default: 1\n Clsn2[0] = -13, -92, 14, 0\n"
        "; breathe in\n0,0, 0,0, 12\n0,1, 0,0, 10\n"
        "Clsn1: 1\n Clsn1[0] = 10,-60,30,-50\n0,2, 0,0, 12\n\n"
        "[Begin Action 180]\n"
        "Clsn2Default: 1\n Clsn2[0] = -13, -92, 14, 0\nLoopstart\n180,0, 0,0, 8\n180,1, 0,0, 8\n\n"
        "[Begin Action 200]\n"
        "Clsn2: 1\n Clsn2[0] = -10, -80, 10, 0\n200,0, 0,0, 5\nLoopstart\n"
        "Clsn1: 1\n Clsn1[0] = 0,-50,25,-40\nClsn2: 1\n Clsn2[0] = -10, -80, 12, 0\n200,1, 0,0, 5\n\n"
        "[Begin Action 5]\n"
        "5,0, 0,0, 6\nClsn1Default: 1\n Clsn1[0] = 1,1,2,2\nClsn2Default: 1\n Clsn2[0] = -9,-9,9,0\n"
        "5,1, 0,0, 6\n5,2, 0,0, 6\n";
    const std::vector<int> actions = {0, 180, 200, 5};
    WriteText("before.air", text);
    const GameBoxes before = ReadGameBoxes("before.air", actions);
    ASSERT_EQ(before.error, "");
    // the boxes that hold for an element without its own: those of the last default declared at or
    // before it
    auto defaultAt = [&](int kind, int action, int element) {
        Boxes held;
        if (action == 0 && kind == 1) held = {{-13, -92, 14, 0}};
        if (action == 180 && kind == 1) held = {{-13, -92, 14, 0}};
        if (action == 5 && element >= 1) held = kind == 0 ? Boxes{{1, 1, 2, 2}} : Boxes{{-9, -9, 9, 0}};
        return held;
    };
    const Boxes set = {{-20, -70, 5, -30}, {3, -90, 15, -75}};
    for (int action : actions)
        for (int element = 0; element < (action == 0 || action == 5 ? 3 : 2); element++)
            for (int kind = 1; kind <= 2; kind++)
                for (bool clear : {false, true}) {
                    SCOPED_TRACE("action " + std::to_string(action) + " element " +
                                 std::to_string(element + 1) + " Clsn" + std::to_string(kind) +
                                 (clear ? " cleared" : " set"));
                    TearDown();
                    SetUp();
                    Open(text, action, element);
                    Slots(clear ? Boxes{} : set);
                    WriteElementBoxes(kind);
                    EXPECT_TRUE(g_asked.empty()) << g_asked.front();
                    const GameBoxes after = ReadGameBoxes("walk.tmp", actions);
                    ASSERT_EQ(after.error, "") << ReadText("walk.tmp");
                    for (int k = 0; k < 2; k++)
                        for (const auto &[at, boxes] : before.of[k]) {
                            Boxes want = boxes;
                            if (at == std::make_pair(action, element) && k == kind - 1)
                                want = clear ? defaultAt(k, action, element) : set;
                            EXPECT_EQ(after.of[k].at(at), want)
                                << "Clsn" << k + 1 << " of action " << at.first << " element "
                                << at.second + 1 << "\n"
                                << ReadText("walk.tmp");
                        }
                }
}

// An animation annotated by hand: trailing comments, comment lines between the elements, tab
// indents, CR LF line ends and a last line without one. Setting boxes takes out the lines of the
// boxes set and puts the new ones in their place, ended as the file's lines are; every other
// byte stays where it was, through the working copy and Save, and the engine reads the result.
TEST_F(EditorTest, SettingBoxesKeepsEveryOtherLineByteForByte) {
    const std::string head = "; the hero's walk\r\n"
                             "[Begin Action 20] ; walk\r\n"
                             "\tClsn2Default: 1 ; body\r\n"
                             "\t\tClsn2[0] = -10, 0, 10, -60\r\n"
                             "; windup\r\n"
                             "\t20,0, 0,0, 5 ; first step\r\n"
                             "\r\n"
                             "; the punch\r\n";
    const std::string punch = "\tClsn1: 1 ; fist\r\n"
                              "\t\tClsn1[0] = 10, -50, 30, -40 ; knuckles\r\n";
    const std::string middle = "\t20,1, 0,0, 5, , A ; hit, additive\r\n"
                               "\tLoopstart ; again\r\n";
    const std::string tail = "\t20,2, 0,0, 5\r\n"
                             "; end of the walk\r\n"
                             "\r\n"
                             "[Begin Action 21]\r\n";
    const std::string last = "21,0, 0,0, -1 ; stand";
    Open(head + punch + middle + tail + last, 20, 1);
    Slots({{12, -52, 32, -38}, {0, -20, 8, -10}});
    WriteElementBoxes(1);
    Go(20, 2);
    Slots({{-12, 0, 12, -62}});
    WriteElementBoxes(2);
    Go(21, 0);
    Slots({{1, 2, 3, 4}});
    WriteElementBoxes(1);
    EXPECT_TRUE(g_asked.empty()) << g_asked.front();
    const std::string want = head +
                             "Clsn1: 2 ; fist\r\n"
                             " Clsn1[0] =  12,-52, 32,-38\r\n"
                             " Clsn1[1] =   0,-20,  8,-10\r\n" +
                             middle +
                             "Clsn2: 1\r\n"
                             " Clsn2[0] = -12,  0, 12,-62\r\n" +
                             tail +
                             "Clsn1: 1\r\n"
                             " Clsn1[0] =   1,  2,  3,  4\r\n" +
                             last;
    EXPECT_EQ(ReadText("walk.tmp"), want);
    SaveAnimationFile();
    EXPECT_STREQ(StatusText, "File saved: walk.air");
    ASSERT_EQ(ReadText("walk.air"), want);

    // the engine reads what was saved: the boxes set, and the default boxes of the first element
    LibError_Clear();
    AnimSet *set = AIR_Load("walk.air");
    ASSERT_NE(set, nullptr) << LibError_Text();
    AnimAction *walk = AnimSet_FindAction(set, 20);
    ASSERT_NE(walk, nullptr);
    ASSERT_EQ(walk->elementCount, 3);
    auto boxes = [](const ClsnList *list) {
        std::vector<std::vector<int>> out;
        for (int i = 0; list && i < list->count; i++)
            out.push_back({list->boxes[i].x1, list->boxes[i].y1, list->boxes[i].x2, list->boxes[i].y2});
        return out;
    };
    auto element = [](AnimAction *a, int i) {
        return static_cast<AnimElem *>(SlotArray_Find(a->elements, 0, i));
    };
    EXPECT_EQ(boxes(element(walk, 0)->clsn2), (std::vector<std::vector<int>>{{-10, -60, 10, 0}}));
    EXPECT_EQ(boxes(element(walk, 1)->clsn1),
              (std::vector<std::vector<int>>{{12, -52, 32, -38}, {0, -20, 8, -10}}));
    EXPECT_NE(element(walk, 1)->params.blendOp, element(walk, 0)->params.blendOp)
        << "the element line kept its blend";
    EXPECT_EQ(boxes(element(walk, 2)->clsn2), (std::vector<std::vector<int>>{{-12, -62, 12, 0}}));
    EXPECT_EQ(walk->loopStartElement, 2);
    AnimAction *stand = AnimSet_FindAction(set, 21);
    ASSERT_NE(stand, nullptr);
    EXPECT_EQ(boxes(element(stand, 0)->clsn1), (std::vector<std::vector<int>>{{1, 2, 3, 4}}));
    EXPECT_EQ(element(stand, 0)->ticks, -1);
    AnimSet_Free(set);
}

// Boxes of no width or no height are boxes: a slot is empty only when both corners are the same
// point. The count line always names as many boxes as there are lines after it, and the copy
// reads back with those boxes on the element (the reader puts each box's corners in order).
TEST_F(EditorTest, DegenerateBoxesAreCountedAsTheyAreWritten) {
    struct Case {
        const char *name;
        int kind;
        std::vector<std::vector<int>> slots;
        std::string block;                   // the lines written before the element line
        std::vector<std::vector<int>> boxes; // read back from the copy
        const char *status;
    };
    std::vector<std::vector<int>> tenLines;
    std::string tenBlock = "Clsn2:10\n";
    for (int i = 0; i < 10; i++) {
        tenLines.push_back(i % 2 ? std::vector<int>{i, -9, i, 9} : std::vector<int>{-9, i, 9, i});
        char line[64];
        snprintf(line, sizeof line, " Clsn2[%d] = %3d,%3d,%3d,%3d\n", i, tenLines.back()[0],
                 tenLines.back()[1], tenLines.back()[2], tenLines.back()[3]);
        tenBlock += line;
    }
    const Case cases[] = {
        {"no width, some height",
         1,
         {{5, -10, 5, 20}},
         "Clsn1: 1\n Clsn1[0] =   5,-10,  5, 20\n",
         {{5, -10, 5, 20}},
         "Set Clsn1: 1 box"},
        {"some width, no height",
         1,
         {{12, 3, -8, 3}},
         "Clsn1: 1\n Clsn1[0] =  12,  3, -8,  3\n",
         {{-8, 3, 12, 3}},
         "Set Clsn1: 1 box"},
        {"a point is no box", 1, {{4, 4, 4, 4}}, "", {}, "Cleared Clsn1"},
        {"both kinds among boxes and points",
         2,
         {{0, 0, 0, 9}, {7, 7, 7, 7}, {1, 2, 3, 4}, {0, 0, 0, 0}, {-5, 6, 5, 6}},
         "Clsn2: 3\n Clsn2[0] =   0,  0,  0,  9\n Clsn2[1] =   1,  2,  3,  4\n Clsn2[2] =  -5,  6,  5,  6\n",
         {{0, 0, 0, 9}, {1, 2, 3, 4}, {-5, 6, 5, 6}},
         "Set Clsn2: 3 boxes"},
        {"ten lines of no width or no height", 2, tenLines, tenBlock, tenLines, "Set Clsn2: 10 boxes"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const std::string before = "[Begin Action 1]\n1,0, 0,0, 5\n";
        Open(before, 1, 0);
        Slots(c.slots);
        WriteElementBoxes(c.kind);
        EXPECT_TRUE(g_asked.empty()) << g_asked.front();
        EXPECT_EQ(ReadText("walk.tmp"), "[Begin Action 1]\n" + c.block + "1,0, 0,0, 5\n");
        EXPECT_STREQ(StatusText, c.status);
        const AnimationElement *e = CurrentElement();
        ASSERT_NE(e, nullptr) << "the copy reads back";
        const BoxList *list = c.kind == 1 ? e->clsn1 : e->clsn2;
        std::vector<std::vector<int>> read;
        for (int i = 0; list && i < list->count; i++) {
            const Box &b = list->boxes[i];
            read.push_back({b.x1, b.y1, b.x2, b.y2});
        }
        std::vector<std::vector<int>> ordered;
        for (const std::vector<int> &b : c.boxes)
            ordered.push_back(
                {std::min(b[0], b[2]), std::min(b[1], b[3]), std::max(b[0], b[2]), std::max(b[1], b[3])});
        EXPECT_EQ(read, ordered);
        EXPECT_EQ(e->ticks, 5) << "the element line follows the boxes";
    }
}

// Successive writes accumulate in the working copy; the failures leave both files alone.
TEST_F(EditorTest, WritesAccumulateAndFailuresAlert) {
    std::string text = "[Begin Action 0]\n0,0, 0,0, 5\n0,0, 0,0, 5\n";
    Open(text, 0, 0);
    Slots({{1, 1, 2, 2}});
    WriteElementBoxes(1);
    Go(0, 1);
    Slots({{3, 3, 4, 4}});
    WriteElementBoxes(2);
    EXPECT_EQ(ReadText("walk.tmp"),
              "[Begin Action 0]\nClsn1: 1\n Clsn1[0] =   1,  1,  2,  2\n0,0, 0,0, 5\nClsn2: 1\n"
              " Clsn2[0] =   3,  3,  4,  4\n0,0, 0,0, 5\n");
    AnimationElement *e = CurrentElement();
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->clsn2, nullptr);
    EXPECT_EQ(e->clsn2->boxes[0].x2, 4) << "the player is rebuilt from the copy";

    std::string copy = ReadText("walk.tmp");
    g_editor->actionNumber = 9;
    WriteElementBoxes(1);
    EXPECT_EQ(g_asked.back(), "Action not found|");
    g_editor->actionNumber = 0;
    g_editor->copyModified[0] = 0;
    snprintf(g_editor->copyPath[0], EDITOR_PATH, "%s", "no/such/folder/walk.tmp");
    WriteElementBoxes(1);
    EXPECT_EQ(g_asked.back(), "Error Writing File: no/such/folder/walk.tmp|No such file or directory");
    EXPECT_EQ(g_editor->copyModified[0], 0) << "a failed write leaves the flag as it was";
    snprintf(g_editor->copyPath[0], EDITOR_PATH, "%s", "gone.tmp");
    g_editor->copyModified[0] = 1;
    WriteElementBoxes(1);
    EXPECT_EQ(g_asked.back(), "File not found|gone.tmp: No such file or directory");
    EXPECT_EQ(ReadText("walk.tmp"), copy);
    EXPECT_EQ(ReadText("walk.air"), text);
}

// A disk that fills up while the boxes are written: the working copy is written beside itself
// and renamed into place only once complete, so the one written before stays whole, the file
// stays as it was, the failure is shown, and no temporary file is left.
TEST_F(EditorTest, AFullDiskKeepsTheWorkingCopyWhole) {
    std::string text = "[Begin Action 0]\n";
    for (int i = 0; i < 200; i++)
        text += "0,0, 0,0, 5\n";
    Open(text, 0, 0);
    Slots({{1, 1, 2, 2}});
    WriteElementBoxes(1);
    const std::string copy = ReadText("walk.tmp");
    ASSERT_NE(copy.find("Clsn1[0]"), std::string::npos);
    Slots({{3, 3, 4, 4}});
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    small.rlim_cur = 512; // less than the action's text
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    WriteElementBoxes(1);
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(g_asked.back(), "Error Writing File: walk.tmp|File too large");
    EXPECT_EQ(ReadText("walk.tmp"), copy);
    EXPECT_EQ(ReadText("walk.air"), text);
    std::vector<std::string> temporary;
    for (const auto &e : std::filesystem::directory_iterator("."))
        if (e.path().filename().string().rfind(".tmp-", 0) == 0) temporary.push_back(e.path().string());
    EXPECT_EQ(temporary, std::vector<std::string>{});
    SaveAnimationFile();
    EXPECT_EQ(ReadText("walk.air"), copy) << "the copy written whole is what Save puts in place";
}

// An action longer than 32 767 characters keeps all of its lines around the new block.
TEST_F(EditorTest, LongActionsAreWrittenWhole) {
    std::string text = "[Begin Action 0]\n", lines;
    for (int i = 0; i < 4000; i++)
        lines += "0,0, 0,0, " + std::to_string(i + 1) + "\n";
    Open(text + lines, 0, 0);
    Slots({{1, 2, 3, 4}});
    WriteElementBoxes(1);
    EXPECT_EQ(ReadText("walk.tmp"), text + "Clsn1: 1\n Clsn1[0] =   1,  2,  3,  4\n" + lines);
}

// Element offsets at the 32-bit limits are held within a million pixels as the file is read,
// so that every view adds and scales them without overflowing.
TEST_F(EditorTest, ElementOffsetsAtTheLimitsAreHeldAsRead) {
    Open("[Begin Action 0]\n0,0, -2147483648,2147483647, 5\n0,0, 2147483647,-2147483648, 5\n", 0, 0);
    const AnimationElement *e = CurrentElement();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->x, -(1 << 20));
    EXPECT_EQ(e->y, 1 << 20);
    Target16 t(20, 20);
    for (int32_t facing : {0, 1, 2, 3}) {
        AnimationPlayer_Draw(g_editor->player, 10, 10, facing);
        AnimationPlayer_DrawScaled(g_editor->player, 10, 10, 4.0f, 4.0f, facing);
        AnimationPlayer_DrawRotated(g_editor->player, 10, 10, 30.0f, 4.0f, 4.0f, facing);
    }
    Go(0, 1);
    ASSERT_NE(CurrentElement(), nullptr);
    EXPECT_EQ(CurrentElement()->x, 1 << 20);
    AnimationPlayer_Draw(g_editor->player, 10, 10, 1);
}

TEST_F(EditorTest, WorkingCopyNamesNeverNameTheFile) {
    struct {
        const char *air, *copy0, *copy1;
    } cases[] = {
        {"walk.air", "walk.tmp", "walk.tm1"},
        {"walk.tmp", "walk.twp", "walk.tm1"},
        {"WALK.TM1", "WALK.tmp", "WALK.tw1"},
        {"ab", "ab.tmp", "ab.tm1"},
        // a short name in a folder: the copies stay in that folder
        {"chars/tv3/ab", "chars/tv3/ab.tmp", "chars/tv3/ab.tm1"},
        {"chars\\tv3\\a", "chars\\tv3\\a.tmp", "chars\\tv3\\a.tm1"},
        {"chars/tv3/abc", "chars/tv3/tmp", "chars/tv3/tm1"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.air);
        char name[EDITOR_PATH];
        WorkingCopyName(c.air, 0, name, sizeof name);
        EXPECT_STREQ(name, c.copy0);
        WorkingCopyName(c.air, 1, name, sizeof name);
        EXPECT_STREQ(name, c.copy1);
    }
    // the working copy of a file of a short name is written in the file's folder, and saved there
    std::string text = "[Begin Action 0]\n0,0, 0,0, 5\n";
    std::filesystem::remove_all("tv3");
    std::filesystem::remove("tv3tmp");
    mkdir("tv3", 0755);
    Open(text, 0, 0, "tv3/ab");
    Slots({{1, 1, 2, 2}});
    WriteElementBoxes(1);
    EXPECT_TRUE(g_asked.empty()) << g_asked.front();
    EXPECT_TRUE(Exists("tv3/ab.tmp"));
    EXPECT_FALSE(Exists("tv3tmp"));
    SaveAnimationFile();
    EXPECT_STREQ(StatusText, "File saved: tv3/ab");
    EXPECT_NE(ReadText("tv3/ab").find("Clsn1[0]"), std::string::npos);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("tv3"), {}), 1)
        << "nothing else is left in the folder";
    TearDown();
    SetUp();

    // a file named like a working copy keeps its content when its edits are discarded
    Open(text, 0, 0, "walk.tmp");
    Slots({{1, 1, 2, 2}});
    WriteElementBoxes(1);
    DiscardWorkingCopies();
    EXPECT_EQ(ReadText("walk.tmp"), text);
}

// A file of the user's that bears the working copy's name (walk.tmp, and walk.t01 too) is
// neither written over nor deleted: the working copy takes a name that exists nowhere yet,
// both when the edits are saved and when they are thrown away.
TEST_F(EditorTest, WorkingCopiesNeverTakeAUsersFile) {
    std::string text = "[Begin Action 0]\n0,0, 0,0, 5\n";
    for (bool save : {true, false}) {
        SCOPED_TRACE(save ? "save" : "revert");
        TearDown();
        SetUp();
        WriteText("walk.tmp", "the user's notes");
        WriteText("walk.t01", "more notes");
        Open(text, 0, 0);
        Slots({{1, 1, 2, 2}});
        WriteElementBoxes(1);
        EXPECT_STREQ(g_editor->copyPath[0], "walk.t02");
        EXPECT_EQ(g_editor->copyModified[0], 1);
        if (save) {
            SaveAnimationFile();
            EXPECT_STREQ(StatusText, "File saved: walk.air");
            EXPECT_NE(ReadText("walk.air").find("Clsn1[0]"), std::string::npos);
        } else {
            g_answers = {1};
            RevertCommand();
            EXPECT_EQ(ReadText("walk.air"), text);
        }
        EXPECT_EQ(ReadText("walk.tmp"), "the user's notes");
        EXPECT_EQ(ReadText("walk.t01"), "more notes");
        EXPECT_FALSE(Exists("walk.t02"));
    }
}

// Throwing the edits away removes the working copy the editor wrote, and only a file: a folder
// put at its name meanwhile (empty, so that a plain remove would take it) stays, and is said.
TEST_F(EditorTest, ThrowingTheEditsAwayRemovesOnlyTheWorkingCopy) {
    const std::string text = "[Begin Action 0]\n0,0, 0,0, 5\n";
    Open(text, 0, 0);
    Slots({{1, 1, 2, 2}});
    WriteElementBoxes(1);
    ASSERT_STREQ(g_editor->copyPath[0], "walk.tmp");
    ASSERT_TRUE(std::filesystem::remove("walk.tmp"));
    ASSERT_TRUE(std::filesystem::create_directory("walk.tmp"));
    testing::internal::CaptureStderr();
    g_answers = {1};
    RevertCommand();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReadText("walk.air"), text);
    EXPECT_TRUE(std::filesystem::is_directory("walk.tmp"));
    EXPECT_EQ(said, "tovrin: the working copy walk.tmp is left: not a regular file (folder)\n");
    std::filesystem::remove("walk.tmp");
}

TEST_F(EditorTest, SavingPutsTheCopyInTheFilesPlace) {
    std::string text = "[Begin Action 0]\n0,0, 0,0, 5\n";
    Open(text, 0, 0);
    SaveAnimationFile();
    EXPECT_STREQ(StatusText, "Nothing to save: walk.air is as it was read")
        << "nothing written since opening";
    EXPECT_TRUE(g_asked.empty());
    EXPECT_EQ(ReadText("walk.air"), text);

    // the copy is gone when Save comes: the file stays, and the user is told why
    g_editor->copyModified[0] = 1;
    SaveAnimationFile();
    EXPECT_STREQ(StatusText, "Error saving: walk.air: its working copy walk.tmp: No such file or directory");
    EXPECT_EQ(g_asked.back(), "Error saving: walk.air|its working copy walk.tmp: No such file or directory");
    EXPECT_EQ(ReadText("walk.air"), text);
    EXPECT_EQ(g_editor->copyModified[0], 1) << "the copy stays modified";

    g_editor->copyModified[0] = 0;
    g_asked.clear();
    Slots({{1, 1, 2, 2}});
    WriteElementBoxes(1);
    std::string edited = ReadText("walk.tmp");
    g_answers = {2};
    SaveCommand();
    EXPECT_EQ(ReadText("walk.air"), text) << "Save answered with Cancel";
    g_answers = {1};
    SaveCommand();
    EXPECT_STREQ(StatusText, "File saved: walk.air");
    EXPECT_EQ(ReadText("walk.air"), edited);
    EXPECT_FALSE(Exists("walk.tmp"));
    EXPECT_EQ(g_editor->copyModified[0], 0);
    EXPECT_EQ(g_asked, (std::vector<std::string>{"Save file?|", "Save file?|"}));
}

// Save goes through the kit's writer as the tools and pm3 do: through a symbolic link to the file
// it names (the link stays), never over a file with other names or a write-protected one (also
// for root), whose refusal names the reason; a file changed on disk since its working copy was
// made is replaced only when the user says so. Whatever is refused leaves every name as it was
// and the edits in the working copy.
TEST_F(EditorTest, SaveGoesThroughTheKitsWriter) {
    const std::string text = "[Begin Action 0]\n0,0, 0,0, 5\n",
                      edited = "[Begin Action 0]\nClsn1: 1\n Clsn1[0] =   1,  1,  2,  2\n0,0, 0,0, 5\n";
    struct Case {
        const char *name;
        std::function<void()> prepare; // after the boxes were set
        std::vector<int> answers;
        const char *status;
        std::vector<std::string> asked;
        std::vector<std::pair<std::string, std::string>> files; // name, content after the save
        bool linkStays;
    };
    const std::string changed = "[Begin Action 0]\n0,0, 0,0, 9\n";
    const Case cases[] = {
        {"a symbolic link: the file it names takes the edits",
         [] {
             std::filesystem::rename("walk.air", "real.air");
             std::filesystem::create_symlink("real.air", "walk.air");
         },
         {},
         "File saved: walk.air",
         {},
         {{"real.air", edited}},
         true},
        {"a hard link: refused, both names keep the file",
         [] { std::filesystem::create_hard_link("walk.air", "other.air"); },
         {},
         "Error saving: walk.air: it has other names (2 hard links), which would keep the old file",
         {"Error saving: walk.air|it has other names (2 hard links), which would keep the old file"},
         {{"walk.air", text}, {"other.air", text}},
         false},
        {"write-protected: refused for root too",
         [] { chmod("walk.air", 0444); },
         {},
         "Error saving: walk.air: it is write-protected (mode 0444)",
         {"Error saving: walk.air|it is write-protected (mode 0444)"},
         {{"walk.air", text}},
         false},
        {"changed on disk, kept",
         [&] { WriteText("walk.air", changed); },
         {2},
         "Not saved: walk.air changed on disk",
         {"walk.air|has changed on disk since the boxes were first set.|Replace it with the edited copy?"},
         {{"walk.air", changed}},
         false},
        {"changed on disk, replaced",
         [&] { WriteText("walk.air", changed); },
         {1},
         "File saved: walk.air",
         {"walk.air|has changed on disk since the boxes were first set.|Replace it with the edited copy?"},
         {{"walk.air", edited}},
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        for (const char *f : {"walk.air", "real.air", "other.air"})
            std::filesystem::remove(f);
        Open(text, 0, 0);
        Slots({{1, 1, 2, 2}});
        WriteElementBoxes(1);
        ASSERT_EQ(ReadText("walk.tmp"), edited);
        c.prepare();
        g_answers = std::deque<int>(c.answers.begin(), c.answers.end());
        SaveAnimationFile();
        EXPECT_STREQ(StatusText, c.status);
        EXPECT_EQ(g_asked, c.asked);
        for (const auto &f : c.files)
            EXPECT_EQ(ReadText(f.first), f.second) << f.first;
        EXPECT_EQ(std::filesystem::is_symlink("walk.air"), c.linkStays);
        const bool saved = strncmp(c.status, "File saved", 10) == 0;
        EXPECT_EQ(Exists("walk.tmp"), !saved);
        EXPECT_EQ(g_editor->copyModified[0], saved ? 0 : 1);
        for (const auto &e : std::filesystem::directory_iterator("."))
            EXPECT_NE(e.path().filename().string().rfind(".tmp-", 0), 0u) << e.path();
        chmod("walk.air", 0644);
    }
}

// The animation file Save replaces keeps who may do what with it: its access list (a named user or
// group keeps the access it gives them, the owning group none more), its owner and group (tovrin
// run as root leaves another user's file that user's), its set-user-ID, set-group-ID and sticky
// bits.
TEST_F(EditorTest, ASavedAnimationKeepsWhoMayDoWhatWithIt) {
    if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
    if (!tkt::FolderTakesAccessLists(tkt::CurrentDir()))
        GTEST_SKIP() << "the file system of " << tkt::CurrentDir() << " keeps no access lists";
    const std::string text = "[Begin Action 0]\n0,0, 0,0, 5\n",
                      edited = "[Begin Action 0]\nClsn1: 1\n Clsn1[0] =   1,  1,  2,  2\n0,0, 0,0, 5\n";
    const struct {
        const char *what;
        mode_t mode;
        unsigned uid, gid;
        const char *list;
    } cases[] = {
        {"an access list with a named user", 0660, 0, 0,
         "user::rw- user:1:rw- group::--- mask::rw- other::---"},
        {"set-user-ID, another user's", 04755, 4321, 4322, nullptr},
        {"set-group-ID and sticky, another group's, with a list", 03664, 0, 4322,
         "user::rw- group::r-- group:7:rw- mask::rw- other::r--"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        std::filesystem::remove("walk.air");
        Open(text, 0, 0);
        Slots({{1, 1, 2, 2}});
        WriteElementBoxes(1);
        ASSERT_EQ(chown("walk.air", c.uid, c.gid), 0);
        ASSERT_EQ(chmod("walk.air", c.mode), 0);
        if (c.list) {
            ASSERT_TRUE(tkt::SetAccessList("walk.air", c.list)) << strerror(errno);
        }
        const std::string before = tkt::AccessOf("walk.air");
        SaveAnimationFile();
        EXPECT_STREQ(StatusText, "File saved: walk.air");
        EXPECT_EQ(ReadText("walk.air"), edited);
        EXPECT_EQ(tkt::AccessOf("walk.air"), before);
    }
    std::filesystem::remove("walk.air");
}

// The working copy is the editor's own file: a link put at its name is replaced by nothing and
// written through never; the write is refused with the reason and the file the link names stays.
TEST_F(EditorTest, TheWorkingCopyIsNeverWrittenThroughALink) {
    Open("[Begin Action 0]\n0,0, 0,0, 5\n", 0, 0);
    Slots({{1, 1, 2, 2}});
    WriteElementBoxes(1);
    const std::string copy = ReadText("walk.tmp");
    WriteText("victim.txt", copy);
    std::filesystem::remove("walk.tmp");
    std::filesystem::create_symlink("victim.txt", "walk.tmp");
    Slots({{3, 3, 4, 4}});
    WriteElementBoxes(1);
    EXPECT_EQ(g_asked,
              std::vector<std::string>{"Error Writing File: walk.tmp|a symbolic link (to victim.txt)"});
    EXPECT_EQ(ReadText("victim.txt"), copy);
    EXPECT_TRUE(std::filesystem::is_symlink("walk.tmp"));
    std::filesystem::remove("walk.tmp");
    std::filesystem::remove("victim.txt");
    g_editor->copyModified[0] = 0;
}

// "Yes" to "Save changes?" with a save that fails keeps the program and the edits.
TEST_F(EditorTest, AFailedSaveAnswersAsCancel) {
    Open("[Begin Action 0]\n0,0, 0,0, 5\n", 0, 0);
    Slots({{1, 1, 2, 2}});
    WriteElementBoxes(1);
    chmod("walk.air", 0444);
    g_answers = {1};
    EXPECT_EQ(ExitCommand(), D_REDRAW);
    EXPECT_EQ(g_asked, (std::vector<std::string>{
                           "Save changes?|", "Error saving: walk.air|it is write-protected (mode 0444)"}));
    EXPECT_STREQ(StatusText, "Error saving: walk.air: it is write-protected (mode 0444)");
    EXPECT_TRUE(Exists("walk.tmp"));
    EXPECT_EQ(g_editor->copyModified[0], 1);
    g_answers = {3};
    EXPECT_EQ(ExitCommand(), D_REDRAW) << "Cancel";
    g_answers = {2};
    EXPECT_EQ(ExitCommand(), D_CLOSE) << "No";
    chmod("walk.air", 0644);
}

// Revert asks whether to throw the edits away and never saves them: Cancel keeps them, the first
// answer (Enter's) shows the file as it is on disk again and leaves it so.
TEST_F(EditorTest, RevertAndExit) {
    std::string text = "[Begin Action 0]\n0,0, 0,0, 5\n";
    const std::string question =
        "Revert to walk.air as it is on disk?|The boxes set since it was last saved are thrown away.";
    Open(text, 0, 0);
    EXPECT_EQ(ExitCommand(), D_CLOSE) << "nothing to ask";
    EXPECT_TRUE(g_asked.empty());
    Slots({{1, 1, 2, 2}});
    WriteElementBoxes(1);
    ASSERT_NE(CurrentElement()->clsn1, nullptr);
    g_answers = {2};
    RevertCommand();
    EXPECT_EQ(g_asked, std::vector<std::string>{question});
    EXPECT_TRUE(Exists("walk.tmp")) << "Cancel keeps the edits";
    EXPECT_EQ(g_editor->copyModified[0], 1);
    ASSERT_NE(CurrentElement(), nullptr) << "the view stays on the edits";
    EXPECT_NE(CurrentElement()->clsn1, nullptr);
    g_answers = {1};
    RevertCommand();
    EXPECT_EQ(ReadText("walk.air"), text) << "Revert never saves";
    EXPECT_EQ(CurrentElement(), nullptr) << "the view is rebuilt";
    SyncNavigation();
    EXPECT_EQ(CurrentElement()->clsn1, nullptr) << "the file's own content is back";
    EXPECT_FALSE(Exists("walk.tmp"));
    EXPECT_EQ(g_editor->copyModified[0], 0);
    EXPECT_STREQ(StatusText, "File reloaded: walk.air");
    g_asked.clear();
    RevertCommand();
    EXPECT_TRUE(g_asked.empty()) << "nothing to throw away, nothing to ask";
    WriteElementBoxes(1);
    g_answers = {1};
    EXPECT_EQ(ExitCommand(), D_CLOSE) << "Yes saves and ends";
    EXPECT_NE(ReadText("walk.air"), text);

    // a file that cannot be read back keeps the edits and the view on them
    Slots({{5, 5, 6, 6}});
    WriteElementBoxes(2);
    std::filesystem::rename("walk.air", "away.air");
    g_asked.clear();
    g_answers = {1, 1};
    RevertCommand();
    EXPECT_EQ(g_asked,
              (std::vector<std::string>{question, "Error:|Can't open file|No such file or directory"}));
    EXPECT_TRUE(Exists("walk.tmp"));
    EXPECT_EQ(g_editor->copyModified[0], 1);
    SyncNavigation();
    ASSERT_NE(CurrentElement(), nullptr);
    EXPECT_NE(CurrentElement()->clsn2, nullptr) << "the view still shows the edits";
    std::filesystem::rename("away.air", "walk.air");
}

// Runs f in a child process: what it gives, or "(still waiting)" when it has not ended within
// 30 seconds (it is then killed).
static std::string InChild(const std::function<std::string()> &f) {
    int fd[2];
    if (pipe(fd) != 0) return "(no pipe)";
    pid_t pid = fork();
    if (pid == 0) {
        close(fd[0]);
        std::string r = f();
        if (write(fd[1], r.data(), r.size()) < 0) _exit(2);
        _exit(0);
    }
    close(fd[1]);
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        pollfd p = {fd[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, (int)left.count()) <= 0) {
            kill(pid, SIGKILL);
            out = "(still waiting)";
            break;
        }
        char buf[512];
        ssize_t n = read(fd[0], buf, sizeof buf);
        if (n <= 0) break;
        out.append(buf, (size_t)n);
    }
    close(fd[0]);
    waitpid(pid, nullptr, 0);
    return out;
}

static std::string Joined(const std::vector<std::string> &lines) {
    std::string s;
    for (const std::string &l : lines)
        s += l + "\n";
    return s;
}

// Nothing the editor reads waits on a FIFO (or reads a device): each file is looked at once it is
// open and refused, in the words every tool uses, when it is not a regular file; the screenshot
// passes over a name that anything has (a FIFO, a link) without opening it, and writes its picture
// through the kit's writer.
TEST_F(EditorTest, NothingTheEditorReadsWaitsOnAFifo) {
    const std::string text = "[Begin Action 0]\n0,0, 0,0, 5\n";
    struct Case {
        const char *name;
        std::function<std::string()> run;
        std::string want;
    };
    auto fifo = [](const char *path) {
        std::filesystem::remove(path);
        return mkfifo(path, 0644) == 0;
    };
    const Case cases[] = {
        {"the configuration",
         [&] {
             mkdir("data", 0755);
             fifo("data/fifo.cfg");
             ReadVideoConfig("data/fifo.cfg");
             return std::string(g_editor->errorText);
         },
         "Can't open data/fifo.cfg: not a regular file (FIFO). Make sure you have extracted with "
         "directories"},
        {"the archive chosen to open",
         [&] {
             fifo("fifo.sff");
             g_selects = {"fifo.sff", ""};
             OpenCommand();
             return Joined(g_asked);
         },
         "Error:|Can't open file|not a regular file (FIFO)\n"},
        {"the animation chosen to open",
         [&] {
             WriteBytes("b.sff", MakeSffV2({{1, 0, 256, Bytes(1024, 90)}},
                                           {{0, 0, 3, 3, 0, 0, 0, 8, Bytes(9, 4), 0, 0}}));
             fifo("fifo.air");
             g_selects = {"b.sff", "fifo.air", ""};
             OpenCommand();
             return Joined(g_asked);
         },
         "Error:|Can't open file|not a regular file (FIFO)\n"},
        {"the working copy read by Set",
         [&] {
             Slots({{1, 1, 2, 2}});
             WriteElementBoxes(1);
             fifo("walk.tmp");
             WriteElementBoxes(1);
             return Joined(g_asked);
         },
         "File not found|walk.tmp: not a regular file (FIFO)\n"},
        {"the working copy read by Save",
         [&] {
             Slots({{1, 1, 2, 2}});
             WriteElementBoxes(1);
             fifo("walk.tmp");
             SaveAnimationFile();
             return Joined(g_asked);
         },
         "Error saving: walk.air|its working copy walk.tmp: not a regular file (FIFO)\n"},
        {"the animation file compared by Save",
         [&] {
             Slots({{1, 1, 2, 2}});
             WriteElementBoxes(1);
             fifo("walk.air");
             SaveAnimationFile();
             return Joined(g_asked);
         },
         "walk.air|has changed on disk since the boxes were first set.|Replace it with the edited copy?\n"
         "Error saving: walk.air|not a regular file (FIFO)\n"},
        {"the animation file read by Revert",
         [&] {
             Slots({{1, 1, 2, 2}});
             WriteElementBoxes(1);
             fifo("walk.air");
             g_answers = {1};
             RevertCommand();
             return Joined(g_asked);
         },
         "Revert to walk.air as it is on disk?|The boxes set since it was last saved are thrown away.\n"
         "Error:|Can't open file|not a regular file (FIFO)\n"},
        {"the screenshot's names",
         [&] {
             for (const auto &e : std::filesystem::directory_iterator("."))
                 if (e.path().filename().string().rfind("tovrin", 0) == 0) std::filesystem::remove(e.path());
             fifo("tovrin0.pcx");
             std::filesystem::create_symlink("victim.txt", "tovrin1.pcx");
             BITMAP *b = create_bitmap_ex(16, 8, 6);
             clear_to_color(b, makecol16(255, 0, 0));
             char name[64];
             SaveScreenshot(b, name, sizeof name);
             destroy_bitmap(b);
             set_color_conversion(COLORCONV_NONE);
             BITMAP *read = load_pcx(name, nullptr);
             std::string got = std::string(StatusText) + "\n";
             if (read) {
                 const int depth = bitmap_color_depth(read), c = getpixel(read, 3, 3);
                 got += std::to_string(read->w) + "x" + std::to_string(read->h) + " " +
                        std::to_string(getr_depth(depth, c)) + "," + std::to_string(getg_depth(depth, c)) +
                        "," + std::to_string(getb_depth(depth, c)) + "\n";
                 destroy_bitmap(read);
             }
             got += Exists("victim.txt") ? "victim written\n" : "";
             std::filesystem::remove("tovrin0.pcx");
             std::filesystem::remove("tovrin1.pcx");
             std::filesystem::remove("tovrin2.pcx");
             return got;
         },
         "Screenshot saved: tovrin2.pcx\n8x6 255,0,0\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        for (const char *f : {"walk.air", "walk.tmp", "fifo.sff", "fifo.air"})
            std::filesystem::remove(f);
        Open(text, 0, 0);
        EXPECT_EQ(InChild(c.run), c.want);
        std::filesystem::remove("walk.tmp");
        g_editor->copyModified[0] = 0;
    }
    std::filesystem::remove("walk.air");
}

// Open: the archive is chosen, then the animation; when the animation is not chosen the new
// archive stays installed while the old player goes on drawing from the old one.
TEST_F(EditorTest, OpenKeepsTheArchiveTheViewDrawsFrom) {
    Open("[Begin Action 0]\n0,0, 0,0, 5\n", 0, 0);
    SpriteSet *old = g_editor->sprites;
    std::vector<V2Palette> pals = {{1, 0, 256, Bytes(1024, 90)}};
    std::vector<V2Sprite> sprs = {{0, 0, 3, 3, 0, 0, 0, 8, Bytes(9, 4), 0, 0}};
    WriteBytes("b.sff", MakeSffV2(pals, sprs));
    g_selects = {"b.sff", ""};
    EXPECT_EQ(OpenCommand(), D_REDRAW);
    EXPECT_NE(g_editor->sprites, old);
    EXPECT_EQ(g_editor->player->sprites, old);
    EXPECT_STREQ(g_editor->airPath, "walk.air") << "the animation path stays until one is chosen";
    Target16 t(20, 20);
    AnimationPlayer_DrawAt(g_editor->player, 10, 10);
    EXPECT_NE(t.At(10, 10), 0) << "the view still draws the old archive's sprite";
    // the next reload puts the player on the new archive; the old one goes
    WriteElementBoxes(1);
    EXPECT_EQ(g_editor->player->sprites, g_editor->sprites);
    EXPECT_EQ(g_editor->retiredSprites, nullptr);

    // a full Open: archive, then animation; the rubber band drawn over the previous animation
    // goes with it
    WriteText("c.air", "[Begin Action 4]\n0,0, 0,0, 5\n");
    g_editor->selStartX = 10, g_editor->selStartY = 20, g_editor->selEndX = 30, g_editor->selEndY = 40;
    g_selects = {"missing.sff", "b.sff", "c.air"};
    g_answers = {1};
    OpenCommand();
    EXPECT_EQ(g_editor->selStartX, g_editor->selEndX);
    EXPECT_EQ(g_editor->selStartY, g_editor->selEndY);
    EXPECT_EQ(SelectionChanged, 1) << "the Info box follows";
    EXPECT_EQ(g_asked.back(), "Error:|Can't open file|No such file or directory");
    EXPECT_STREQ(StatusText, "File opened: c.air");
    EXPECT_STREQ(g_editor->sffPath, "b.sff");
    EXPECT_STREQ(g_editor->copyPath[0], "c.tmp");
    EXPECT_STREQ(ActionIdField(), "4") << "the file's first action, which is not action 0";
    EXPECT_STREQ(ElementField(), "1");
    EXPECT_EQ(NavChanged, 1);
    EXPECT_FALSE(Exists("walk.tmp")) << "the old working copy is discarded";
    SyncNavigation();
    EXPECT_STREQ(StatusText, "File opened: c.air") << "the view shows it";
    ASSERT_NE(CurrentElement(), nullptr);
    EXPECT_EQ(AnimationPlayer_ActionNumber(g_editor->player), 4);
}

TEST_F(EditorTest, ZoomSlotsAndOptions) {
    for (int i = 0; i < 5; i++)
        ZoomOutCommand();
    EXPECT_EQ(g_editor->zoom, 25);
    ZoomInCommand();
    ZoomInCommand();
    ZoomInCommand();
    ZoomInCommand();
    ZoomInCommand();
    EXPECT_EQ(g_editor->zoom, 400);

    BoxList *twelve = BoxList_Create(12);
    for (int i = 0; i < 12; i++)
        BoxList_AddBox(twelve, i, -i, i + 1, 2 * i);
    GetElementBoxes(twelve);
    EXPECT_EQ(g_editor->slots[9][0], 9);
    EXPECT_EQ(g_editor->slots[9][3], 18);
    GetElementBoxes(nullptr);
    for (auto &s : g_editor->slots)
        EXPECT_EQ(s[0] | s[1] | s[2] | s[3], 0);
    BoxList_Release(twelve);

    // toggling Set as Default and closing with Cancel rewrites the boxes with the new header
    Open("[Begin Action 0]\nClsn1: 1\n Clsn1[0] = 1,2,3,4\n0,0, 0,0, 5\n", 0, 0);
    Slots({{7, 7, 8, 8}});
    DIALOG *ok = &Clsn1OptionsDialog[3];
    ClsnOptionsOkProc(MSG_START, ok, 0);
    g_editor->clsn1Default = 1;
    ClsnOptionsOkProc(MSG_END, ok, 0);
    EXPECT_EQ(ReadText("walk.tmp"),
              "[Begin Action 0]\nClsn1Default: 1\n Clsn1[0] =   1,  2,  3,  4\n0,0, 0,0, 5\n");
    EXPECT_EQ(g_editor->slots[0][0], 7) << "the slots are what they were";
    EXPECT_STREQ(StatusText, "");

    // Action/Elem Select applies its fields however it ends
    SetField(ActionIdField(), 0);
    SetField(ElementField(), 3);
    SelectOkProc(MSG_END, &ActionElemDialog[6], 0);
    EXPECT_EQ(g_editor->elementIndex, 2);
    EXPECT_EQ(g_editor->actionIndex, 0);
    SyncNavigation();
    EXPECT_STREQ(StatusText, "Invalid action/elem: 0 e3");
}

// The questions' lines: broken at blanks to fit the width, a word wider than a line (a path)
// wherever the line is full; no line is wider than the width and no character is lost.
TEST(EditorQuestions, LinesBreakToFitTheWidth) {
    auto eight = [](const std::string &t) { return 8 * (int)t.size(); }; // the 8-pixel font
    const struct {
        const char *text;
        int width;
        std::vector<std::string> lines;
    } cases[] = {
        {"Save changes?", 296, {"Save changes?"}},
        {"has changed on disk since the boxes were first set.",
         296,
         {"has changed on disk since the boxes", "were first set."}},
        {"Revert to /home/someone/games/chars/a-long-name/a-long-name.air as it is on disk?",
         296,
         {"Revert to", "/home/someone/games/chars/a-long-name", "/a-long-name.air as it is on disk?"}},
        {"  two  blanks  ", 296, {"two blanks"}},
        {"", 296, {}},
        {"abc", 8, {"a", "b", "c"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<std::string> lines = BreakLines(c.text, c.width, eight);
        EXPECT_EQ(lines, c.lines);
        for (const std::string &line : lines)
            EXPECT_LE(eight(line), c.width) << line;
    }
}

TEST_F(EditorTest, VideoConfiguration) {
    mkdir("data", 0755);
    struct {
        const char *text;
        int ok;
        int32_t driver;
        const char *error;
    } cases[] = {
        {"[Video Win]\nwidth = 640\nheight = 480\ndepth = 16\n", 1, TOVRIN_GFX_DIRECTX_ACCEL, ""},
        {"[Video Win]\nwidth = 640\nheight = 480\ndepth = 16\ndxmode = Window\n", 1, TOVRIN_GFX_DIRECTX_WIN,
         ""},
        {"[Video Win]\nwidth = 640\nheight = 480\ndepth = 16\ndxmode = w\n", 1, TOVRIN_GFX_DIRECTX_WIN, ""},
        {"[Video Win]\nwidth = 640\nheight = 480\ndepth = 16\ndxmode = nogdi\n", 1, TOVRIN_GFX_GDI, ""},
        {"[Video Win]\nwidth = 640\nheight = 480\ndepth = 16\ndxmode = x\n", 0, 0, "Unrecognised DXmode: x"},
        {"[Video Win]\nwidth = 640\ndepth = 16\n", 0, 0,
         "Can't read video config: height is missing in [Video Win]"},
        {"[Video]\nwidth = 640\n", 0, 0, "Can't load video config: data/tovrin.cfg has no [Video Win] group"},
        // sizes the dialogs or the screen buffer cannot take, and values that are no numbers: the
        // key, its value and what it must be
        {"[Video Win]\nwidth = 0\nheight = 480\ndepth = 16\n", 0, 0,
         "Can't read video config: width = 0 is not a whole number from 320 to 7680"},
        {"[Video Win]\nwidth = 319\nheight = 480\ndepth = 16\n", 0, 0,
         "Can't read video config: width = 319 is not a whole number from 320 to 7680"},
        {"[Video Win]\nwidth = 640\nheight = 239\ndepth = 16\n", 0, 0,
         "Can't read video config: height = 239 is not a whole number from 240 to 4320"},
        {"[Video Win]\nwidth = 100000\nheight = 100000\ndepth = 16\n", 0, 0,
         "Can't read video config: width = 100000 is not a whole number from 320 to 7680"},
        {"[Video Win]\nwidth = 7681\nheight = 480\ndepth = 16\n", 0, 0,
         "Can't read video config: width = 7681 is not a whole number from 320 to 7680"},
        {"[Video Win]\nwidth = 640\nheight = 4321\ndepth = 16\n", 0, 0,
         "Can't read video config: height = 4321 is not a whole number from 240 to 4320"},
        {"[Video Win]\nwidth = -640\nheight = 480\ndepth = 16\n", 0, 0,
         "Can't read video config: width = -640 is not a whole number from 320 to 7680"},
        {"[Video Win]\nwidth = 99999999999999999999\nheight = 480\ndepth = 16\n", 0, 0,
         "Can't read video config: width = 99999999999999999999 is not a whole number from 320 to 7680"},
        {"[Video Win]\nwidth = wide\nheight = 480\ndepth = 16\n", 0, 0,
         "Can't read video config: width = wide is not a whole number from 320 to 7680"},
        {"[Video Win]\nwidth = 640x\nheight = 480\ndepth = 16\n", 0, 0,
         "Can't read video config: width = 640x is not a whole number from 320 to 7680"},
        {"[Video Win]\nwidth = 640\nheight = 480\ndepth = deep\n", 0, 0,
         "Can't read video config: depth = deep is not a whole number"},
        {"[Video Win]\nwidth = 640\nheight = 480\ndepth = 16 \n", 1, TOVRIN_GFX_DIRECTX_ACCEL, ""},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.text);
        g_editor->errorText[0] = 0;
        WriteText("data/tovrin.cfg", c.text);
        EXPECT_EQ(ReadVideoConfig("data/tovrin.cfg"), c.ok);
        EXPECT_STREQ(g_editor->errorText, c.error);
        if (c.ok) {
            EXPECT_EQ(g_editor->driver, c.driver);
            EXPECT_EQ(g_editor->width, 640);
            EXPECT_EQ(g_editor->frameSkip, -1);
        }
    }
    EXPECT_EQ(ReadVideoConfig("data/missing.cfg"), 0);
    EXPECT_STREQ(g_editor->errorText,
                 "Can't open data/missing.cfg: No such file or directory. Make sure you have "
                 "extracted with directories");
    // 640 x 480 moves the objects by (320, 240), once
    EXPECT_EQ(MainDialog[4].x, 239 + 320);
    EXPECT_EQ(MainDialog[3].w, 237 + 320);
    EXPECT_EQ(MainDialog[3].h, 215 + 240);
    EXPECT_EQ(MainDialog[27].y, 230 + 240);
    EXPECT_EQ(MainDialog[1].x, 1);
    EXPECT_EQ(ActionSelectDialog[1].x, 201 + 320);
    EXPECT_EQ(PlayDialog[0].w, 237 + 320);
    EXPECT_EQ(PlayDialog[1].x, 242 + 320);
}

TEST_F(EditorTest, FatalReportSections) {
    char report[2048];
    Lib_SetError(1);
    snprintf(g_editor->errorText, sizeof g_editor->errorText, "%s",
             "Couldn't load fonts.\nYou must run this in the same directory as TARKO.");
    Lib_ClearMessage();
    ComposeFatalReport(report, sizeof report);
    EXPECT_STREQ(
        report, "Library (built in) message: Can't load fonts.\n\n"
                "Error message: Couldn't load fonts.\nYou must run this in the same directory as TARKO.\n\n");
    Lib_SetError(0);
    g_editor->errorText[0] = 0;
    Lib_SetMessage("Need at least one action");
    ComposeFatalReport(report, sizeof report);
    EXPECT_STREQ(report, "Error detected.\n\nLibrary error message: Need at least one action\n\n");
    Lib_ClearMessage();
}

TEST_F(EditorTest, Version1PaletteFix) {
    Bytes rgbA = MakeRgbPalette(1), rgbB = MakeRgbPalette(2);
    Bytes px = MakePixels(4, 4, 3, 256);
    struct {
        const char *name;
        std::vector<V1Sprite> sprites;
        bool copied;
    } cases[] = {
        {"9000,1 first",
         {{9000, 1, 0, 0, MakePcx(4, 4, px, rgbA)}, {0, 0, 0, 0, MakePcx(4, 4, px, rgbB)}},
         false},
        {"no 9000,1", {{5, 0, 0, 0, MakePcx(4, 4, px, rgbA)}, {0, 0, 0, 0, MakePcx(4, 4, px, rgbB)}}, true},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes("v1.sff", MakeSffV1(c.sprites));
        SpriteSet *set = SpriteSet_LoadFile("v1.sff");
        ASSERT_NE(set, nullptr);
        FixVersion1Palette(set);
        SpriteEntry *first = SpriteSet_SpriteAt(set, 0), *zero = SpriteSet_GetSprite(set, 0, 0);
        PaletteEntry *a = SpriteSet_PaletteAt(set, first->palette),
                     *b = SpriteSet_PaletteAt(set, zero->palette);
        ASSERT_NE(a, b);
        EXPECT_EQ(memcmp(a->colours, b->colours, 256 * 4) == 0, c.copied);
        SpriteSet_Free(set);
    }
}

// Paths written on Windows ('\' and any letter case) name the files they mean: the animation
// opens, its working copy is written beside it and Save puts it in the file's place.
TEST_F(EditorTest, WindowsPathsNameTheFiles) {
    mkdir("chars", 0755);
    mkdir("chars/hero", 0755);
    std::string text = "[Begin Action 0]\n0,0, 0,0, 5\n";
    WriteText("chars/hero/walk.air", text);
    snprintf(g_editor->airPath, EDITOR_PATH, "%s", "CHARS\\HERO\\Walk.AIR");
    g_editor->sprites = SmallArchive();
    g_editor->anims = AnimationSet_Load(g_editor->airPath);
    ASSERT_NE(g_editor->anims, nullptr);
    g_editor->player = AnimationPlayer_Create(g_editor->anims, g_editor->sprites);
    PrepareWorkingCopies();
    Go(0, 0);
    Slots({{1, 2, 3, 4}});
    WriteElementBoxes(1);
    EXPECT_TRUE(g_asked.empty());
    EXPECT_TRUE(Exists("chars/hero/Walk.tmp"));
    SaveAnimationFile();
    EXPECT_STREQ(StatusText, "File saved: CHARS\\HERO\\Walk.AIR");
    EXPECT_EQ(ReadText("chars/hero/walk.air"),
              "[Begin Action 0]\nClsn1: 1\n Clsn1[0] =   1,  2,  3,  4\n0,0, 0,0, 5\n");
    EXPECT_FALSE(Exists("chars/hero/Walk.tmp"));
}
