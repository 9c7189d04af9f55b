// The thumbnails panel beside the animations editor: the group list ordered by
// number, the pictures of one group, frames added to the animation being
// edited or gathered into a new one, the selected pictures saved as files,
// and the group remembered per project.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QSpinBox>

#include "editor/editors/animations/qthumbnailseditor.h"
#include "editor/model/pcximage.h"
#include "tests/editor-common/modaldriver.h"
#include "tests/editor-ui/animeditor_support.h"

using namespace animtest;

namespace {

class ScriptedThumbnails : public QThumbnailsEditor {
  public:
    QString name;
    QStringList folders;

  protected:
    QString askImageName(const QString &folder) override {
        folders << folder;
        return name;
    }
};

struct ThumbWindow : AnimWindow {
    ScriptedThumbnails *panel;
    ThumbWindow()
        : AnimWindow(fixtureText(), QString(), {},
                     []() -> QInterfaceExtraEditor * { return new ScriptedThumbnails; }),
          panel(static_cast<ScriptedThumbnails *>(extras[2])) {}
    QStringList groupTexts() const {
        QStringList out;
        for (int i = 0; i < panel->groupList()->count(); ++i)
            out << panel->groupList()->itemText(i);
        return out;
    }
    QList<int> labels() const {
        QList<int> out;
        for (int i = 0; i < panel->model()->rowCount(); ++i)
            out << panel->model()->data(panel->model()->index(i, 0), Qt::DisplayRole).toInt();
        return out;
    }
    void showGroup(const QString &text) {
        panel->groupList()->setCurrentIndex(panel->groupList()->findText(text));
    }
    void selectRows(const QList<int> &rows) {
        QItemSelectionModel *s = panel->view()->selectionModel();
        s->clearSelection();
        for (int r : rows)
            s->select(panel->model()->index(r, 0), QItemSelectionModel::Select);
    }
    QString frames(int animation) const {
        QStringList out;
        const QAnimation *a = model()->at(animation);
        for (int i = 0; a && i < a->frameCount(); ++i)
            out << QStringLiteral("%1,%2/%3")
                       .arg(a->frameAt(i)->spriteGroup())
                       .arg(a->frameAt(i)->spriteIndex())
                       .arg(a->frameAt(i)->time());
        return out.join(QLatin1Char(' '));
    }
};

QString thumbnailFolder(const QString &name) {
    const QString path = QDir::current().absoluteFilePath(name);
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

} // namespace

TEST(ThumbnailsPanel, ListsGroupsByNumberAndShowsOneGroup) {
    ThumbWindow w;
    ASSERT_TRUE(w.panel->isActive());
    EXPECT_EQ(w.groupTexts(), QStringList({"0", "1", "10"}));
    // group 0 is shown first: its three sprites, labelled by their numbers
    EXPECT_EQ(w.panel->shownGroup(), 0);
    EXPECT_EQ(w.labels(), QList<int>({0, 1, 2}));
    EXPECT_TRUE(w.action("thumb_add")->isEnabled());
    EXPECT_EQ(w.panel->view()->iconSize(), QSize(64, 64));
    // pictures fit the thumbnail's edge keeping their shape; small ones grow to it
    const QPixmap first =
        w.panel->model()->data(w.panel->model()->index(0, 0), Qt::DecorationRole).value<QPixmap>();
    EXPECT_EQ(first.size(), QSize(64, 58)); // 33 x 30
    w.showGroup(QStringLiteral("1"));
    const QPixmap thin =
        w.panel->model()->data(w.panel->model()->index(0, 0), Qt::DecorationRole).value<QPixmap>();
    EXPECT_EQ(thin.size(), QSize(19, 64)); // 3 x 10
    EXPECT_FALSE(w.panel->model()->data(w.panel->model()->index(1, 0), Qt::DisplayRole).isValid());

    // group 9 comes before group 10 whatever the archive's order
    QSprites *sprites = w.project()->sprites();
    canvastest::addSprite(*sprites, 9, 4, QPoint(0, 0), sprites->paletteAt(0),
                          canvastest::indexedPicture(5, 5));
    w.frame->switchExtraEditor(QExtraEditorType::None);
    w.frame->switchExtraEditor(QExtraEditorType::Thumbnails);
    EXPECT_EQ(w.groupTexts(), QStringList({"0", "1", "9", "10"}));
    // the group shown last comes back
    EXPECT_EQ(w.panel->shownGroup(), 1);
    EXPECT_EQ(w.labels(), QList<int>({0}));
}

TEST(ThumbnailsPanel, AddsFramesAfterTheCurrentOne) {
    ThumbWindow w;
    // Stand has four frames; with frame 2 current the group's three sprites go to 3, 4 and 5
    w.select(0, 2);
    w.panel->addAll();
    EXPECT_EQ(w.frames(0), QStringLiteral("0,0/5 0,1/6 0,2/4 0,0/10 0,1/10 0,2/10 0,1/4"));
    EXPECT_EQ(w.model()->at(0)->currentFrameIndex(), 5);
    // one undo step
    w.undo();
    EXPECT_EQ(w.frames(0), QStringLiteral("0,0/5 0,1/6 0,2/4 0,1/4"));

    // the selection in the order it was made, into an animation without frames: from 0
    w.model()->insert(3, 77);
    w.editor->reloadList();
    w.select(3);
    w.showGroup(QStringLiteral("10"));
    w.selectRows({1, 0});
    w.panel->add();
    EXPECT_EQ(w.frames(3), QStringLiteral("10,1/10 10,0/10"));
    // nothing selected: nothing added
    w.selectRows({});
    w.panel->add();
    EXPECT_EQ(w.frames(3), QStringLiteral("10,1/10 10,0/10"));
}

TEST(ThumbnailsPanel, GathersThumbnailsIntoANewAnimation) {
    ThumbWindow w;
    w.select(1);
    whenModal<AddAnim>([](AddAnim *d) {
        d->name->setText(QStringLiteral("Walk"));
        d->number->setValue(20);
        d->time->setValue(7);
        d->accept();
    });
    w.panel->newAnimAll();
    QApplication::processEvents();
    ASSERT_EQ(w.model()->count(), 4);
    EXPECT_EQ(w.model()->currentIndex(), 2);
    EXPECT_EQ(w.model()->at(2)->number(), 20);
    EXPECT_EQ(w.model()->at(2)->name(), QStringLiteral("Walk"));
    EXPECT_EQ(w.frames(2), QStringLiteral("0,0/7 0,1/7 0,2/7"));
    EXPECT_EQ(w.model()->at(3)->number(), 5000);

    // without a selection the dialog is not even shown; a rejected one changes nothing
    w.selectRows({});
    w.panel->newAnim();
    EXPECT_EQ(w.model()->count(), 4);
    whenModal<AddAnim>([](AddAnim *d) { d->reject(); });
    w.panel->newAnimAll();
    QApplication::processEvents();
    EXPECT_EQ(w.model()->count(), 4);
}

TEST(ThumbnailsPanel, SavesTheSelectedPictures) {
    ThumbWindow w;
    const QString folder = thumbnailFolder(QStringLiteral("thumbs"));
    w.panel->name = folder + QStringLiteral("/hit.pcx");
    w.selectRows({2, 1});
    w.panel->save();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList({"hit_0-1.pcx", "hit_0-2.pcx"}));
    const QSprite *s = w.project()->sprites()->at(1);
    EXPECT_EQ(loadImage(folder + QStringLiteral("/hit_0-1.pcx")).convertToFormat(QImage::Format_RGB32),
              s->image(QSpriteImagePalette::Remapped).convertToFormat(QImage::Format_RGB32));
    // the folder is remembered and offered next time
    EXPECT_EQ(w.project()->lastPath(QStringLiteral("spr_path")), folder);
    w.panel->save();
    EXPECT_EQ(w.panel->folders.value(1), folder);
    // nothing selected: no question
    w.selectRows({});
    w.panel->save();
    EXPECT_EQ(w.panel->folders.size(), 2);
}
