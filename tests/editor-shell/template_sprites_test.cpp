// The character template's sprites as the editor's window shows them. Colour 0
// is the colour the game leaves transparent: with "Show transparency color"
// off the canvas shows what lies behind it, with the box on it shows its own
// colour, exactly as for the kit's characters; and so for a picture added with
// the template's palette forced, in the animations editor and its thumbnails,
// in the palette grid, and after the archive was saved and read again. The
// sprites editor's picture is a golden (TK_UPDATE_GOLDEN=1 makes it anew).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QTabWidget>

#include "editor/editors/animations/qthumbnailseditor.h"
#include "editor/editors/canvas/qanimspriteworkspace.h"
#include "editor/editors/canvas/qsprrender.h"
#include "editor/model/qsprites.h"
#include "editor/project/qdefinitions.h"
#include "editor/project/qproject.h"
#include "editor/scripting/projdlg.h"
#include "tests/editor-common/modaldriver.h"
#include "tests/editor-common/scriptedprompt.h"
#include "tests/editor-shell/mainwindow_support.h"
#include "tests/editor-ui/golden_support.h"

namespace {

struct TemplateWindow {
    ScriptedPrompt prompt;
    ProgramSetup program;
    std::unique_ptr<MainWindow> window;
    QInterface *frame = nullptr;
    QProject *project = nullptr;

    TemplateWindow() {
        tkt::CopyTree(TK_BIN_DIR "/scripts/project", program.folder.toStdString() + "/scripts/project");
        QMap<QString, QVariant> &s = tarkoModel()->settings;
        s["preset"] = QStringLiteral("Classic");
        s["show_left_panel"] = true;
        s["show_right_panel"] = true;
        s["show_organizer"] = false;
        s["show_trans_color"] = false;
        s["background_type"] = 0; // the canvas's gradient alone behind the sprites
        s["window_left"] = 0;
        s["window_top"] = 0;
        s["window_width"] = 780;
        s["window_height"] = 560;
        window = std::make_unique<MainWindow>();
        frame = window->frame();
        window->show();
        // File, New, the template Character/Basic
        whenModal<ProjDlg>([](ProjDlg *dialog) {
            auto *tabs = dialog->findChild<QTabWidget *>(QStringLiteral("tabs"));
            for (int t = 0; t < tabs->count(); ++t)
                if (tabs->widget(t)->whatsThis() == QLatin1String("Character")) tabs->setCurrentIndex(t);
            auto *list = qobject_cast<QListWidget *>(tabs->currentWidget()->children().first());
            for (int i = 0; i < list->count(); ++i)
                if (list->item(i)->whatsThis() == QLatin1String("Basic")) list->item(i)->setSelected(true);
            dialog->accept();
        });
        const int before = frame->projectCount();
        frame->actions()->findAction(QStringLiteral("file_new"))->trigger();
        if (frame->projectCount() > before) project = frame->project(before);
    }
    QAnimSpriteWorkspace *graphic() const {
        return qobject_cast<QAnimSpriteWorkspace *>(frame->workspace(QWorkspaceType::Graphic));
    }
    QSprRender *canvas() const { return graphic()->canvas(); }
    void showTransparencyColour(bool on) {
        auto *box =
            qobject_cast<QAbstractButton *>(frame->controlWidget(QStringLiteral("spr_trans_color"), 0));
        ASSERT_NE(box, nullptr);
        if (box->isChecked() != on) box->click();
        QApplication::processEvents();
    }
    QImage canvasPicture() const {
        QApplication::processEvents();
        return graphic()->renderHost()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
};

// How the canvas shows colour 0 of what it shows: the pictures with the box
// "Show transparency color" off and on differ exactly where colour 0 lies;
// there the picture with the box off shows the canvas without its content,
// and the one with the box on colour 0's own colour. Returns the pixels of
// colour 0 found (0 when both pictures are the same).
int checkColourZero(TemplateWindow &w, QRgb colourZero) {
    w.canvas()->setZoomLevel(3); // a whole number of screen pixels per sprite pixel: no edge is blended
    w.showTransparencyColour(false);
    const QImage off = w.canvasPicture();
    w.canvas()->setContentHidden(true);
    const QImage behind = w.canvasPicture();
    w.canvas()->setContentHidden(false);
    w.showTransparencyColour(true);
    const QImage on = w.canvasPicture();
    w.showTransparencyColour(false);
    EXPECT_EQ(off.size(), on.size());
    if (off.size() != on.size() || off.size() != behind.size()) return 0;
    int zero = 0, wrong = 0;
    for (int y = 0; y < off.height(); ++y)
        for (int x = 0; x < off.width(); ++x) {
            if (off.pixel(x, y) == on.pixel(x, y)) continue;
            ++zero;
            if (off.pixel(x, y) != behind.pixel(x, y) || on.pixel(x, y) != (colourZero | 0xff000000u))
                ++wrong;
        }
    EXPECT_EQ(wrong, 0) << "of " << zero;
    return zero;
}

// A picture drawn elsewhere: a red square on black.
QImage drawnPicture() {
    QImage picture(30, 30, QImage::Format_RGB32);
    picture.fill(qRgb(0, 0, 0));
    for (int y = 8; y < 22; ++y)
        for (int x = 8; x < 22; ++x)
            picture.setPixel(x, y, qRgb(200, 40, 30));
    return picture;
}

} // namespace

TEST(TemplateSprites, ColourZeroShowsAsTransparencyWhereverTheTemplatesSpritesAreShown) {
    TemplateWindow w;
    ASSERT_NE(w.project, nullptr);
    QSprites *sprites = w.project->sprites();
    ASSERT_GT(sprites->count(), 3);
    const QRgb colourZero = sprites->at(0)->image(QSpriteImagePalette::Default).color(0);

    // the sprites editor with the template's standing sprite
    w.frame->switchEditor(QProjectFileType::SffFile);
    w.canvas()->setZoomLevel(3);
    w.canvas()->setAxisPos(130, 330);
    // the tab takes the character's name from its definition at once, not a moment later
    w.project->definitions()->updateHierarchy();
    QApplication::processEvents();
    goldentest::expectGolden(w.window->grab().toImage().convertToFormat(QImage::Format_RGB32),
                             QStringLiteral("template_sprites_editor"),
                             QStringLiteral("editor-shell/golden"));
    // what the canvas draws over the sprites, some of it see-through, is left out from here on
    for (const char *over :
         {"view_spr_cross", "view_anim_cross", "view_extra_cross", "view_guide_lines", "view_attack_clsn",
          "view_collision_clsn", "view_default_clsn1", "view_default_clsn2"})
        if (QAction *a = w.frame->actions()->findAction(QLatin1String(over)))
            if (a->isChecked()) a->trigger();
    EXPECT_GT(checkColourZero(w, colourZero), 0);

    // the palette grid shows colour 0 over its checks, as any colour the game leaves see-through
    QWidget *grid = w.frame->controlWidget(QStringLiteral("pal_view"), 0);
    ASSERT_NE(grid, nullptr);
    const QImage cells = grid->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QSet<QRgb> cellZero;
    for (int y = 2; y < 10; ++y)
        for (int x = 2; x < 10; ++x)
            cellZero << cells.pixel(x, y);
    EXPECT_GE(cellZero.size(), 2) << "colour 0 is drawn as a solid colour";

    // a picture added with the template's palette forced
    QSprite *added = sprites->add();
    added->setSubItem(QSubItem(7000, 0));
    added->setImage(drawnPicture(), QSpriteShareMode::NoShare, false, QSpritePaletteMode::AdaptImage,
                    QSubItem(sprites->at(0)->palette()->itemGroup(), sprites->at(0)->palette()->itemIndex()));
    sprites->setCurrentIndex(sprites->count() - 1);
    w.frame->rebindProject();
    w.frame->switchEditor(QProjectFileType::SffFile);
    EXPECT_GT(checkColourZero(w, colourZero), 0);

    // saved and read again
    const QString saved = QDir::currentPath() + "/basic.sff";
    ASSERT_TRUE(sprites->save(QProjectFile::SaveOptions{.mode = QProjectFile::SaveMode::NewName,
                                                        .path = saved,
                                                        .version = QSprites::Version_201},
                              nullptr));
    ASSERT_TRUE(sprites->fromFile(saved, true));
    sprites->setCurrentIndex(0);
    w.frame->rebindProject();
    w.frame->switchEditor(QProjectFileType::SffFile);
    EXPECT_GT(checkColourZero(w, colourZero), 0);

    // the animations editor shows the standing action's frame the same way, and its thumbnails
    // leave colour 0 see-through
    w.frame->switchEditor(QProjectFileType::AirFile);
    EXPECT_GT(checkColourZero(w, colourZero), 0);
    auto *thumbnails = qobject_cast<QThumbnailsEditor *>(w.frame->extraEditor(QExtraEditorType::Thumbnails));
    ASSERT_NE(thumbnails, nullptr);
    ASSERT_GT(thumbnails->model()->rowCount(), 0);
    const QImage thumbnail = thumbnails->model()
                                 ->data(thumbnails->model()->index(0, 0), Qt::DecorationRole)
                                 .value<QPixmap>()
                                 .toImage();
    ASSERT_FALSE(thumbnail.isNull());
    EXPECT_EQ(qAlpha(thumbnail.pixel(0, 0)), 0);
    EXPECT_TRUE(w.prompt.boxes.isEmpty()) << w.prompt.boxes.value(0).text.toStdString();
}
