// The colours of a character as pm3 shows them and as tarko draws them. A character whose sprites
// are figures of colour 1 in blue, of a version-1.01 and of a version-2.01 archive, beside a
// definition that names some of the palette files (pal2 alone; pal3, pal5 and pal12; pal1 and
// pal2): pm3 opens it in its window, the palette list is looked through, and for each colour the
// list holds (palette 1,n) the sprite view shows the first sprite with that palette chosen, as the
// user picks it; the picture of the view is compared with tarko's frame of a match in colour n.
// A colour the list does not hold is drawn by tarko as the list's colour 1 is shown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QMap>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editor/editors/canvas/qanimspriteworkspace.h"
#include "editor/editors/canvas/qsprrender.h"
#include "editor/editors/sprites/qpaletteseditor.h"
#include "editor/editors/sprites/qspriteseditor.h"
#include "editor/frame/qinterface.h"
#include "editor/model/qsprites.h"
#include "editor/project/qdefinitions.h"
#include "editor/project/qproject.h"
#include "editor/settings/qtarkomodel.h"
#include "tests/common/files.h"
#include "tests/e2e/fight_fixtures.h"
#include "tests/editor-common/scriptedprompt.h"
#include "tests/editor-shell/mainwindow_support.h"

namespace {

using namespace fightfixtures;

const int kColoursOfACharacter = 12;

const std::pair<const char *, Rgb> kColours[] = {
    {"blue", kBlue}, {"green", kGreen}, {"pink", kPink}, {"violet", kViolet}};

// The test colour a pixel is (within 12 in each channel), -1 for none.
int ColourAt(int r, int g, int b) {
    for (int k = 0; k < 4; ++k) {
        const Rgb &c = kColours[k].second;
        if (std::abs(r - c.r) <= 12 && std::abs(g - c.g) <= 12 && std::abs(b - c.b) <= 12) return k;
    }
    return -1;
}

// The test colours a picture shows, as "blue 1200 green 0 ...", and the one of them it shows most
// (-1 when it shows none).
struct Seen {
    long count[4] = {0, 0, 0, 0};
    int most() const {
        int best = -1;
        for (int k = 0; k < 4; ++k)
            if (count[k] > 0 && (best < 0 || count[k] > count[best])) best = k;
        return best;
    }
    int shown() const {
        int n = 0;
        for (long c : count)
            n += c > 0;
        return n;
    }
    std::string text() const {
        std::string out;
        for (int k = 0; k < 4; ++k)
            out += std::string(kColours[k].first) + " " + std::to_string(count[k]) + " ";
        return out;
    }
};

Seen SeenIn(const tkt::Picture &shot) {
    Seen s;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width / 2; ++x) { // the first player's side
            const uint8_t *c = At(shot, x, y);
            const int k = ColourAt(c[0], c[1], c[2]);
            if (k >= 0) ++s.count[k];
        }
    return s;
}

Seen SeenIn(const QImage &picture) {
    Seen s;
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb c = rgb.pixel(x, y);
            const int k = ColourAt(qRed(c), qGreen(c), qBlue(c));
            if (k >= 0) ++s.count[k];
        }
    return s;
}

// The main window over a program folder, with the character's project open in the sprites editor.
struct ColoursWindow {
    ScriptedPrompt prompt;
    ProgramSetup program;
    std::unique_ptr<MainWindow> window;
    QInterface *frame = nullptr;
    QProject *project = nullptr;

    explicit ColoursWindow(const QString &definition) {
        QMap<QString, QVariant> &s = tarkoModel()->settings;
        s["preset"] = QStringLiteral("Classic");
        s["show_trans_color"] = false;
        s["switch_to_imgpal"] = false; // the palette shown is the one chosen in the list
        s["background_type"] = 0;
        s["window_left"] = 0;
        s["window_top"] = 0;
        s["window_width"] = 780;
        s["window_height"] = 560;
        window = std::make_unique<MainWindow>();
        frame = window->frame();
        window->show();
        frame->openProject(definition);
        // the project opened takes the place of the untouched one of the start
        if (frame->current() && QFileInfo(frame->current()->definitions()->filePath()).canonicalFilePath() ==
                                    QFileInfo(definition).canonicalFilePath())
            project = frame->current();
        frame->switchEditor(QProjectFileType::SffFile);
        QApplication::processEvents();
    }
    QSprites *sprites() const { return project->sprites(); }
    // The boxes the open put up, one a line.
    std::string said() const {
        std::string out;
        for (const ScriptedPrompt::Box &b : prompt.boxes)
            out += (b.title + ": " + b.text).toStdString() + "\n";
        return out;
    }
    // The sprite view showing the first sprite in the palette at `position` of the list.
    QImage showing(int position) {
        auto *editor = qobject_cast<QSpritesEditor *>(frame->editor(QProjectFileType::SffFile));
        auto *palettes = dynamic_cast<QPalettesEditor *>(frame->extraEditor(QExtraEditorType::Palettes));
        EXPECT_TRUE(editor && palettes);
        if (!editor || !palettes) return QImage();
        editor->definePos(0);
        palettes->selectPalette(position);
        auto *graphic = qobject_cast<QAnimSpriteWorkspace *>(frame->workspace(QWorkspaceType::Graphic));
        EXPECT_NE(graphic, nullptr);
        if (!graphic) return QImage();
        QApplication::processEvents();
        return graphic->renderHost()->grab().toImage();
    }
};

} // namespace

TEST(EditorColours, EachColourPm3ShowsIsTheColourTarkoDraws) {
    struct Case {
        const char *name;
        int body; // the archive's version: 1 (1.01) or 2 (2.01)
        std::vector<std::pair<std::string, Rgb>> pals;
        std::vector<int> colours; // those played: 1, each file's, one without a file
    } cases[] = {
        {"1.01, pal2 alone", 1, {{"pal2", kGreen}}, {1, 2, 3}},
        {"1.01, pal3, pal5 and pal12",
         1,
         {{"pal3", kGreen}, {"pal5", kPink}, {"pal12", kViolet}},
         {1, 4, 5, 12}},
        {"1.01, pal1 and pal2", 1, {{"pal1", kPink}, {"pal2", kGreen}}, {1, 2, 3}},
        {"2.01, pal2 alone", 2, {{"pal2", kGreen}}, {1, 2, 3}},
        {"2.01, pal3, pal5 and pal12",
         2,
         {{"pal3", kGreen}, {"pal5", kPink}, {"pal12", kViolet}},
         {1, 4, 5, 12}},
        {"2.01, pal1 and pal2", 2, {{"pal1", kPink}, {"pal2", kGreen}}, {1, 2, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "colours" + std::to_string(&c - cases);
        const std::string dir = MakeGame(name, false);
        AddBlueCharacter(dir, "hero", c.pals, c.body);
        // what pm3 shows for each colour its palette list holds
        Seen shown[kColoursOfACharacter + 1];
        bool listed[kColoursOfACharacter + 1] = {};
        {
            ColoursWindow w(QString::fromStdString(dir + "/chars/hero/hero.def"));
            ASSERT_NE(w.project, nullptr) << w.said();
            ASSERT_EQ(QSprites::versionBody(w.sprites()->version()), c.body);
            for (int n = 1; n <= kColoursOfACharacter; ++n) {
                const int at = w.sprites()->findPalette(0, 1, quint32(n));
                if (at < 0) continue;
                listed[n] = true;
                const QImage view = w.showing(at);
                ASSERT_FALSE(view.isNull());
                view.save(QString::fromStdString(dir + "/pm3_colour" + std::to_string(n) + ".png"));
                shown[n] = SeenIn(view);
            }
        }
        ASSERT_TRUE(listed[1]) << "the list holds colour 1";
        for (int n : c.colours) {
            SCOPED_TRACE("colour " + std::to_string(n));
            const Seen &expected = listed[n] ? shown[n] : shown[1];
            // the view shows the figure in one of the colours
            ASSERT_EQ(expected.shown(), 1) << expected.text() << "see " << dir;
            const int frame = 200;
            tkt::RemoveTree(dir + "/tarko000.png");
            const GameRun r = RunTarko(dir,
                                       {"-p1", "hero", "-p1.color", std::to_string(n), "-p2", "basic", "-s",
                                        "stage0", "-rounds", "1", "-sessionseed", "7", "-nosound"},
                                       false,
                                       {"TK_TEST_QUIT_TICK=" + std::to_string(frame + 60),
                                        "TK_TEST_CAPTURE=4:" + std::to_string(frame + 1)});
            ASSERT_EQ(r.exitCode, 0) << r.output;
            ASSERT_EQ(r.shots.size(), 1u) << r.output;
            const Seen drawn = SeenIn(r.shots[0]);
            tkt::WritePNG(dir + "/tarko_colour" + std::to_string(n) + ".png", r.shots[0]);
            EXPECT_EQ(drawn.shown(), 1) << drawn.text();
            EXPECT_EQ(drawn.most(), expected.most())
                << "pm3 shows " << expected.text() << "; tarko draws " << drawn.text() << "; see " << dir;
        }
    }
}
