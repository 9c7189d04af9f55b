// The image editor's document commands over an archive the test builds:
// showing the current sprite, previous and next, a group as layers, saving
// to sprites, image files, the image commands that keep the axis on the
// content, layers, clipboard and palettes; and the faults mended in them.
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QListView>
#include <QMouseEvent>
#include <QShowEvent>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <cstring>
#include <functional>

#include "editor/editors/image/imgdialogs.h"
#include "editor/editors/image/imgedit.h"
#include "editor/editors/palettes/paleditor.h"
#include "editor/editors/palettes/qimagewidget.h"
#include "editor/editors/image/qimagerender.h"
#include "editor/editors/palettes/qpalettewidget.h"
#include "editor/editors/common/rangedialogs.h"
#include "editor/editors/common/shareddialogs.h"
#include "editor/model/pcximage.h"
#include "editor/settings/qactionmanager.h"
#include "editor/settings/qtarkomodel.h"
#include "tests/common/files.h"
#include "tests/common/tool_runner.h"
#include "tests/editor-common/modaldriver.h"
#include "tests/editor-common/scriptedprompt.h"
#include "tests/editor-model/image_support.h"
#include "tests/editor-model/sprites_support.h"

using namespace imagetest;

namespace {

// The window over an archive of the test's own.
class TestImgEdit : public ImgEdit {
  public:
    explicit TestImgEdit(QSprites *sprites) : ImgEdit(nullptr), sprites(sprites) { retranslate(); }
    void show() {
        QShowEvent e;
        showEvent(&e);
    }

  protected:
    QSprites *archive() const override { return sprites; }

  private:
    QSprites *sprites;
};

struct Doc {
    ScriptedPrompt prompt;
    QSprites sprites{nullptr, 0, false};
    TestImgEdit window{&sprites};

    QImageCanvas &canvas() { return window.renderer()->imageCanvas(); }
    QImageLayers &layers() { return canvas().layers(); }
    QImageLayer *layer(int row) { return layers().layer(row); }
    QStringList names() {
        QStringList out;
        for (int i = 0; i < layers().count(); ++i)
            out << layer(i)->name();
        return out;
    }
    QRGBAColor color(int i) { return window.paletteGrid()->palette()->color(quint8(i)); }
    // An indexed document of one layer filled with the value, a 16-grey palette.
    void indexed(QSize size, int value, const QString &name = QStringLiteral("Background")) {
        QImage img = filledIndexed(size.width(), size.height(), value);
        QVector<QRgb> table;
        for (int i = 0; i < 16; ++i)
            table << qRgb(i * 16, i * 16, i * 16);
        img.setColorTable(table);
        ASSERT_TRUE(window.openImage(img, name));
    }
};

QVector<QRgb> rampTable(int n, int step) {
    QVector<QRgb> t;
    for (int i = 0; i < n; ++i)
        t << qRgb((i * step) & 255, (i * step / 2) & 255, 255 - ((i * step) & 255));
    return t;
}

// Answers the next file dialog with the path; an empty path cancels it.
void answerFileDialog(const QString &path) {
    whenModal<QFileDialog>([path](QFileDialog *d) {
        if (path.isEmpty()) {
            d->reject();
            return;
        }
        d->selectFile(path);
        d->QDialog::accept(); // past the file dialog's own check of the name
    });
}

template <class T> void answerDialog(std::function<void(T *)> fill) {
    whenModal<T>([fill](T *d) {
        fill(d);
        d->accept();
    });
}

QSpinBox *spin(QWidget *d, const char *name) {
    return d->findChild<QSpinBox *>(QLatin1String(name));
}

QString abs(const QString &name) {
    return QDir::current().absoluteFilePath(name);
}

} // namespace

// ---------------------------------------------------------------------------
// Sprites

// Closing the window asks only about changes not saved: an image opened and
// left as it was, or changed and saved (into its sprite or to a file), or
// changed and undone, closes without a question.
TEST(ImageDocument, ClosingAsksOnlyAboutChangesNotSaved) {
    QVariant &setting = tarkoModel()->settings[QStringLiteral("confirm_close")];
    const QVariant kept = setting;
    setting = true;
    const QString file = abs(QStringLiteral("closing.png"));
    const struct {
        const char *what;
        std::function<void(Doc &)> work;
        bool asked;
    } cases[] = {
        {"opened, nothing changed", [](Doc &) {}, false},
        {"flipped", [](Doc &d) { d.window.actions()->findAction("imgedit_image_fliph")->trigger(); }, true},
        {"flipped and undone",
         [](Doc &d) {
             d.window.actions()->findAction("imgedit_image_fliph")->trigger();
             d.window.actions()->findAction("imgedit_undo")->trigger();
         },
         false},
        {"flipped and saved into the sprite",
         [](Doc &d) {
             d.window.actions()->findAction("imgedit_image_fliph")->trigger();
             d.window.actions()->findAction("imgedit_save")->trigger();
         },
         false},
        {"flipped and saved to a file",
         [&](Doc &d) {
             d.window.actions()->findAction("imgedit_image_fliph")->trigger();
             answerFileDialog(file);
             d.window.actions()->findAction("imgedit_save_file")->trigger();
         },
         false},
        {"saved, then flipped again",
         [](Doc &d) {
             d.window.actions()->findAction("imgedit_image_fliph")->trigger();
             d.window.actions()->findAction("imgedit_save")->trigger();
             d.window.actions()->findAction("imgedit_image_flipv")->trigger();
         },
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Doc d;
        QRGBPal p = spr::rampPal();
        QSpritePalette *pal = d.sprites.addRGBPalette(&p, false, 1, 1);
        spr::addSprite(d.sprites, 7, 3, 4, 9, pal, spr::indexedImage(6, 5, 1));
        d.sprites.setCurrentIndex(0);
        d.window.show();
        c.work(d);
        ASSERT_TRUE(d.prompt.boxes.isEmpty());
        // answered No: the window stays with its work
        d.prompt.answers = {QUserPrompt::No};
        EXPECT_EQ(d.window.close(), !c.asked);
        ASSERT_EQ(d.prompt.boxes.size(), c.asked ? 1 : 0);
        if (c.asked) {
            EXPECT_EQ(d.prompt.boxes[0].title, QStringLiteral("Close"));
            EXPECT_EQ(d.layers().count(), 1);
        }
    }
    setting = kept;
}

// A pen stroke from canvas pixel (1, 1) to (3, 1) in the foreground colour,
// drawn through the view as the mouse draws it.
void penStroke(Doc &d) {
    d.window.viewHost()->resize(400, 300);
    d.canvas().setZoom(10.0);
    d.window.renderer()->resize();
    d.window.selectTool(5);
    const QRect z = d.window.renderer()->zoomedRect();
    auto at = [&](int x) { return QPointF(z.left() + 10 * x + 5, z.top() + 15); };
    QMouseEvent press(QEvent::MouseButtonPress, at(1), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    d.window.renderer()->mousePress(&press);
    QMouseEvent move(QEvent::MouseMove, at(3), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    d.window.renderer()->mouseMove(&move);
    QMouseEvent release(QEvent::MouseButtonRelease, at(3), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    d.window.renderer()->mouseRelease(&release);
}

// Every command that puts another picture in the editor's place asks first
// about a stroke not saved: Cancel keeps the picture with its stroke (and the
// sprite the archive shows), Discard goes on, Save stores the stroke in its
// sprite first and goes on. A picture without changes is replaced at once.
TEST(ImageDocument, ReplacingThePictureAsksBeforeDroppingAStroke) {
    const QString file = abs(QStringLiteral("replacing.png"));
    ASSERT_TRUE(filledIndexed(5, 4, 2).save(file));
    // (`on`: the question lets the command go on to its own dialog, which is answered then)
    const struct {
        const char *title;
        std::function<void(Doc &, bool on)> command;
        int index;         // the archive's current index once it went on
        const char *layer; // the top layer's name once it went on
    } commands[] = {
        {"New",
         [](Doc &d, bool on) {
             if (on) answerDialog<ImgInfoDlg>([](ImgInfoDlg *) {});
             d.window.actions()->findAction("imgedit_new")->trigger();
         },
         1, "Background"},
        {"Open image",
         [&](Doc &d, bool on) {
             if (on) answerFileDialog(file);
             d.window.actions()->findAction("imgedit_open_file")->trigger();
         },
         1, "replacing"},
        {"Previous sprite",
         [](Doc &d, bool) { d.window.actions()->findAction("imgedit_open_prev")->trigger(); }, 0,
         "Sprite 6, 0"},
        {"Next sprite", [](Doc &d, bool) { d.window.actions()->findAction("imgedit_open_next")->trigger(); },
         2, "Sprite 6, 2"},
        {"Current group", [](Doc &d, bool) { d.window.actions()->findAction("imgedit_open_grp")->trigger(); },
         1, "Sprite 6, 2"},
    };
    for (const auto &c : commands) {
        for (QUserPrompt::Button answer :
             {QUserPrompt::NoButton, QUserPrompt::Cancel, QUserPrompt::Discard, QUserPrompt::Save}) {
            SCOPED_TRACE(testing::Message() << c.title << ", answered " << int(answer));
            Doc d;
            QRGBPal p = spr::rampPal();
            QSpritePalette *pal = d.sprites.addRGBPalette(&p, false, 1, 1);
            for (quint32 n = 0; n < 3; ++n)
                spr::addSprite(d.sprites, 6, n, 0, 0, pal, filledIndexed(6, 4, 1));
            d.sprites.setCurrentIndex(1);
            d.window.show();
            QImage sent;
            QObject::connect(&d.window, &ImgEdit::setSprite, [&](QImage &img) { sent = img; });
            if (answer != QUserPrompt::NoButton) {
                penStroke(d);
                ASSERT_EQ(d.layer(0)->image().pixelIndex(2, 1), 255);
            }
            d.prompt.answers = {answer};
            c.command(d, answer != QUserPrompt::Cancel);
            if (answer == QUserPrompt::NoButton) {
                EXPECT_TRUE(d.prompt.boxes.isEmpty());
            } else {
                ASSERT_EQ(d.prompt.boxes.size(), 1);
                EXPECT_EQ(d.prompt.boxes[0].title.toStdString(), c.title);
                EXPECT_EQ(d.prompt.boxes[0].text.toStdString(),
                          "The image has changes not saved into its sprite or a file. Save them first?");
                EXPECT_EQ(d.prompt.boxes[0].buttons,
                          QUserPrompt::Save | QUserPrompt::Discard | QUserPrompt::Cancel);
            }
            if (answer == QUserPrompt::Cancel) {
                EXPECT_EQ(d.names(), QStringList{"Sprite 6, 1"});
                EXPECT_EQ(d.layer(0)->image().pixelIndex(2, 1), 255);
                EXPECT_EQ(d.sprites.currentIndex(), 1);
                EXPECT_FALSE(d.canvas().undoStack().isClean());
                continue;
            }
            EXPECT_EQ(d.sprites.currentIndex(), c.index);
            EXPECT_EQ(d.layer(0)->name().toStdString(), c.layer);
            // saved: the stroke went to the sprite shown before
            EXPECT_EQ(!sent.isNull(), answer == QUserPrompt::Save);
            if (!sent.isNull()) {
                EXPECT_EQ(sent.pixelIndex(2, 1), 255);
                EXPECT_EQ(sent.pixelIndex(2, 2), 1);
            }
        }
    }
}

TEST(ImageDocument, ShowingTheWindowLoadsTheCurrentSpriteOrABlankImage) {
    Doc d;
    QRGBPal p = spr::rampPal();
    QSpritePalette *pal = d.sprites.addRGBPalette(&p, false, 1, 1);
    spr::addSprite(d.sprites, 7, 3, 4, 9, pal, spr::indexedImage(6, 5, 1));
    d.sprites.setCurrentIndex(0);
    d.window.show();
    EXPECT_TRUE(d.window.isSpriteMode());
    EXPECT_EQ(d.window.spriteAxis(), QPoint(4, 9));
    EXPECT_EQ(d.names(), QStringList{"Sprite 7, 3"});
    EXPECT_EQ(d.canvas().size(), QSize(6, 5));
    EXPECT_EQ(d.canvas().format(), QImageCanvas::Indexed);
    EXPECT_EQ(d.color(5), p[5]);
    EXPECT_EQ(d.canvas().undoStack().count(), 0);

    // no sprite at the current index: a blank indexed picture with the default palette
    d.sprites.setCurrentIndex(3);
    d.window.show();
    EXPECT_EQ(d.names(), QStringList{"Background"});
    EXPECT_EQ(d.canvas().size(), QSize(320, 240));
    EXPECT_EQ(d.canvas().format(), QImageCanvas::Indexed);
    QRGBPal def;
    imageEditorDefaultPalette(&def);
    EXPECT_EQ(d.color(255), def[255]);
    EXPECT_EQ(d.color(1), def[1]);
}

TEST(ImageDocument, PreviousAndNextWalkTheArchiveAndStopAtItsEnds) {
    Doc d;
    for (int n = 0; n < 3; ++n)
        spr::addSprite(d.sprites, 1, quint32(n), n, 10 * n, nullptr, spr::indexedImage(4 + n, 3, n));
    struct Step {
        const char *command;
        int index;
        const char *layer; // null: the document is unchanged
        const char *box;   // null: no box
    };
    const Step steps[] = {
        {"next", 2, "Sprite 1, 2", nullptr},      {"next", 2, nullptr, "End of sprites"},
        {"prev", 1, "Sprite 1, 1", nullptr},      {"prev", 0, "Sprite 1, 0", nullptr},
        {"prev", 0, nullptr, "First of sprites"},
    };
    d.sprites.setCurrentIndex(1);
    d.indexed(QSize(2, 2), 1);
    for (const Step &s : steps) {
        SCOPED_TRACE(testing::Message() << s.command << " to " << s.index);
        const QStringList before = d.names();
        d.prompt.boxes.clear();
        if (QLatin1String(s.command) == QLatin1String("next"))
            d.window.fileOpenNext();
        else
            d.window.fileOpenPrev();
        EXPECT_EQ(d.sprites.currentIndex(), s.index);
        EXPECT_EQ(d.names(), s.layer ? QStringList{QString::fromLatin1(s.layer)} : before);
        if (s.layer) {
            EXPECT_EQ(d.window.spriteAxis(), QPoint(s.index, 10 * s.index));
        }
        ASSERT_EQ(d.prompt.boxes.size(), s.box ? 1 : 0);
        if (s.box) {
            EXPECT_EQ(d.prompt.boxes[0].title, QString::fromLatin1(s.box));
        }
    }
    // an empty archive has no next sprite either
    Doc empty;
    empty.window.fileOpenNext();
    ASSERT_EQ(empty.prompt.boxes.size(), 1);
    EXPECT_EQ(empty.prompt.boxes[0].title, QStringLiteral("End of sprites"));
    EXPECT_EQ(empty.prompt.boxes[0].text,
              QStringLiteral("Can't open the next sprite because the end has been reached."));
}

TEST(ImageDocument, CurrentGroupPlacesEverySpriteOnItsAxis) {
    Doc d;
    QRGBPal p = spr::rampPal();
    QSpritePalette *pal = d.sprites.addRGBPalette(&p, false, 1, 1);
    spr::addSprite(d.sprites, 4, 0, 0, 0, pal, filledIndexed(3, 3, 9)); // another group
    spr::addSprite(d.sprites, 5, 0, 10, 20, pal, filledIndexed(40, 40, 7));
    spr::addSprite(d.sprites, 5, 1, 30, 5, pal, filledIndexed(50, 30, 8));
    d.sprites.setCurrentIndex(1);
    d.indexed(QSize(4, 4), 1);
    d.window.fileOpenGrp();

    EXPECT_TRUE(d.window.isSpriteMode());
    EXPECT_EQ(d.window.spriteAxis(), QPoint(30, 20));
    EXPECT_EQ(d.window.spriteGroupExtent(), QPoint(30, 25));
    EXPECT_EQ(d.canvas().size(), QSize(60, 45));
    // added in archive order, so the last one is on top; only the first shows
    EXPECT_EQ(d.names(), (QStringList{"Sprite 5, 1", "Sprite 5, 0"}));
    EXPECT_FALSE(d.layer(0)->isVisible());
    EXPECT_TRUE(d.layer(1)->isVisible());
    const QImage &first = d.layer(1)->image(), &second = d.layer(0)->image();
    // the first sprite's top-left at (20, 0), the second's at (0, 15)
    EXPECT_EQ(first.pixelIndex(20, 0), 7);
    EXPECT_EQ(first.pixelIndex(19, 0), 0);
    EXPECT_EQ(first.pixelIndex(59, 39), 7);
    EXPECT_EQ(first.pixelIndex(20, 40), 0);
    EXPECT_EQ(second.pixelIndex(0, 15), 8);
    EXPECT_EQ(second.pixelIndex(0, 14), 0);
    EXPECT_EQ(second.pixelIndex(49, 44), 8);
    EXPECT_EQ(second.pixelIndex(50, 44), 0);
    EXPECT_EQ(d.color(200), p[200]);
    EXPECT_EQ(d.canvas().currentLayer(), d.layer(0));
    EXPECT_EQ(d.canvas().undoStack().count(), 0);
}

TEST(ImageDocument, SavingToTheCurrentSpriteSendsTheImageAndSetsTheAxis) {
    Doc d;
    QRGBPal p = spr::rampPal();
    spr::addSprite(d.sprites, 2, 2, 0, 0, d.sprites.addRGBPalette(&p, false, 1, 1), filledIndexed(5, 5, 3));
    d.sprites.setCurrentIndex(0);
    d.window.show();
    ASSERT_TRUE(d.window.isSpriteMode());
    d.window.imgFlipH(); // the axis moves to 5 - 0 - 1
    QImage sent;
    QObject::connect(&d.window, &ImgEdit::setSprite, [&](QImage &img) { sent = img; });
    d.window.fileSave();
    EXPECT_EQ(sent.size(), QSize(5, 5));
    EXPECT_EQ(sent.pixelIndex(2, 2), 3);
    EXPECT_EQ(QPoint(d.sprites.at(0)->offsetX(), d.sprites.at(0)->offsetY()), QPoint(4, 0));
}

TEST(ImageDocument, NewSpriteAndLayersAsSpritesStoreIntoTheArchiveAsOneStep) {
    Doc d;
    spr::addSprite(d.sprites, 3, 4, 1, 1, nullptr, filledIndexed(2, 2, 1));
    QSpritesTestAccess::history(d.sprites).clear();
    d.indexed(QSize(6, 4), 2, QStringLiteral("Background"));
    d.sprites.setCurrentIndex(5);
    d.window.fileOpenGrp(); // no current sprite: nothing happens
    EXPECT_EQ(d.names(), QStringList{"Background"});
    d.window.pasteAsLayer(filledIndexed(6, 4, 5), QStringLiteral("Sprite 3,4"));
    d.window.pasteAsLayer(filledIndexed(6, 4, 6), QStringLiteral("Sprite 12, 5"));
    d.window.pasteAsLayer(filledIndexed(6, 4, 6), QStringLiteral("Sprite 1, 99999")); // not storable
    d.window.imgFlipV();                                                              // axis (0, 3)

    d.window.fileSaveSprGrp();
    // the layer whose number an archive cannot hold is named in one warning
    ASSERT_EQ(d.prompt.boxes.size(), 1);
    EXPECT_EQ(d.prompt.boxes[0].icon, QUserPrompt::Warning);
    EXPECT_EQ(d.prompt.boxes[0].text,
              QStringLiteral("1 layer(s) not stored: a group or a number is larger than 65535."));
    d.prompt.boxes.clear();
    ASSERT_EQ(d.sprites.count(), 2);
    const int added = d.sprites.find(0, 12, 5);
    ASSERT_GE(added, 0);
    for (int i : {0, added}) {
        const QSprite *s = d.sprites.at(uint(i));
        EXPECT_EQ(QPoint(s->offsetX(), s->offsetY()), QPoint(0, 3));
        EXPECT_EQ(s->image(0).size(), QSize(6, 4));
    }
    EXPECT_EQ(d.sprites.at(0)->image(0).pixelIndex(0, 0), 5);
    EXPECT_EQ(d.sprites.at(uint(added))->image(0).pixelIndex(0, 0), 6);
    d.sprites.undo();
    EXPECT_EQ(d.sprites.count(), 1);
    EXPECT_EQ(d.sprites.at(0)->image(0).size(), QSize(2, 2));

    answerDialog<AddSom>([](AddSom *dlg) {
        dlg->Grp->setValue(9);
        dlg->Num->setValue(1);
    });
    d.window.fileSaveSprNew();
    ASSERT_EQ(d.sprites.count(), 2);
    EXPECT_EQ(d.sprites.currentIndex(), 1);
    EXPECT_EQ(d.sprites.at(1)->itemGroup(), 9u);
    EXPECT_EQ(d.sprites.at(1)->itemIndex(), 1u);
    EXPECT_EQ(d.sprites.at(1)->image(0).pixelIndex(0, 0), 6); // the flattened picture
    d.sprites.undo();
    EXPECT_EQ(d.sprites.count(), 1);
}

// ---------------------------------------------------------------------------
// Image commands

TEST(ImageDocument, ImageCommandsKeepTheAxisOnTheContent) {
    struct Case {
        const char *what;
        QSize from;
        QPoint axis;
        std::function<void(Doc &)> run;
        QSize size;
        QPoint expected;
    };
    auto props = [](QSize to) {
        return [to](Doc &d) {
            answerDialog<ImgInfoDlg>([to](ImgInfoDlg *dlg) {
                spin(dlg, "wid")->setValue(to.width());
                spin(dlg, "hei")->setValue(to.height());
            });
            d.window.imgProps();
        };
    };
    auto resize = [](QSize to) {
        return [to](Doc &d) {
            answerDialog<ImgResizeDlg>([to](ImgResizeDlg *dlg) {
                spin(dlg, "iW")->setValue(to.width());
                spin(dlg, "iH")->setValue(to.height());
            });
            d.window.imgSize();
        };
    };
    const Case cases[] = {
        {"properties grow by one", QSize(100, 80), QPoint(5, 6), props(QSize(101, 81)), QSize(101, 81),
         QPoint(5, 6)},
        {"properties shrink by three", QSize(100, 80), QPoint(5, 6), props(QSize(97, 80)), QSize(97, 80),
         QPoint(3, 6)},
        {"resize by half", QSize(100, 100), QPoint(33, 67), resize(QSize(50, 50)), QSize(50, 50),
         QPoint(16, 33)},
        {"flip horizontally", QSize(64, 8), QPoint(10, 2), [](Doc &d) { d.window.imgFlipH(); }, QSize(64, 8),
         QPoint(53, 2)},
        {"flip vertically", QSize(64, 8), QPoint(10, 2), [](Doc &d) { d.window.imgFlipV(); }, QSize(64, 8),
         QPoint(10, 5)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Doc d;
        spr::addSprite(d.sprites, 0, 0, c.axis.x(), c.axis.y(), nullptr,
                       filledIndexed(c.from.width(), c.from.height(), 4));
        d.sprites.setCurrentIndex(0);
        d.window.show();
        c.run(d);
        EXPECT_EQ(d.canvas().size(), c.size);
        EXPECT_EQ(d.window.spriteAxis(), c.expected);
        EXPECT_EQ(d.canvas().undoStack().count(), 1);
    }
    // crop: the axis follows the content by the removed borders
    Doc d;
    QImage framed = filledIndexed(10, 8, 0);
    for (int y = 3; y < 5; ++y)
        for (int x = 2; x < 7; ++x)
            framed.scanLine(y)[x] = 9;
    spr::addSprite(d.sprites, 0, 0, 4, 4, nullptr, framed);
    d.sprites.setCurrentIndex(0);
    d.window.show();
    d.window.imgCrop();
    EXPECT_EQ(d.canvas().size(), QSize(5, 2));
    EXPECT_EQ(d.window.spriteAxis(), QPoint(2, 1));
}

// ---------------------------------------------------------------------------
// Layers and clipboard

TEST(ImageDocument, LayerCommandsNameTheirLayersAndUndoInOneStep) {
    Doc d;
    d.indexed(QSize(4, 4), 1);
    d.window.layerAdd();
    EXPECT_EQ(d.names(), (QStringList{"Layer 2", "Background"}));
    EXPECT_EQ(d.canvas().currentLayer(), d.layer(0));
    d.window.layerClone();
    EXPECT_EQ(d.names(), (QStringList{"Layer 2 copy", "Layer 2", "Background"}));
    d.layer(1)->setVisible(false);
    d.window.layerMergeVis();
    // the hidden layer stays, below the merged one, which takes the bottom-most visible name
    EXPECT_EQ(d.names(), (QStringList{"Background", "Layer 2"}));
    EXPECT_FALSE(d.layer(1)->isVisible());
    d.window.editUndo();
    QStringList restored = d.names();
    restored.sort();
    EXPECT_EQ(restored, (QStringList{"Background", "Layer 2", "Layer 2 copy"}));
    QString bottomVisible;
    for (int row = d.layers().count() - 1; row >= 0 && bottomVisible.isEmpty(); --row)
        if (d.layer(row)->isVisible()) bottomVisible = d.layer(row)->name();
    d.window.layerMergeAll();
    EXPECT_EQ(d.names(), QStringList{bottomVisible});
    d.window.editUndo();
    EXPECT_EQ(d.layers().count(), 3);

    // delete: the current layer goes, the last one never does
    d.window.layerList()->selectionModel()->select(d.layers().index(0), QItemSelectionModel::ClearAndSelect);
    while (d.layers().count() > 1)
        d.window.layerDel();
    d.window.layerDel();
    EXPECT_EQ(d.layers().count(), 1);
    EXPECT_EQ(d.canvas().currentLayer(), d.layer(0));

    // a pasted layer in a one-layer document is "Layer 1"
    QApplication::clipboard()->setImage(filledRGBA(2, 2, 0xFF102030));
    d.window.editPaste();
    EXPECT_EQ(d.names().first(), QStringLiteral("Layer 1"));
    EXPECT_EQ(d.window.renderer()->currentToolIndex(), 1);
}

TEST(ImageDocument, PastingPlacesTheImageTopLeftAndGrowsTheCanvasToHoldIt) {
    Doc d;
    QImage base = filledRGBA(100, 100, 0xFF00FF00);
    base.setPixel(99, 99, 0xFFFF0000);
    ASSERT_TRUE(d.window.openImage(base, QStringLiteral("Background")));
    d.window.pasteAsLayer(filledRGBA(40, 30, 0xFF0000FF), QStringLiteral("small"));
    EXPECT_EQ(d.canvas().size(), QSize(100, 100));
    const QImage &small = d.layer(0)->image();
    EXPECT_EQ(small.size(), QSize(100, 100));
    EXPECT_EQ(small.pixel(0, 0), 0xFF0000FFu);
    EXPECT_EQ(small.pixel(39, 29), 0xFF0000FFu);
    EXPECT_EQ(small.pixel(40, 29), 0u);
    EXPECT_EQ(small.pixel(39, 30), 0u);

    // wider but lower: the canvas takes the larger size in each dimension
    // and keeps the old layers whole, centred
    d.window.pasteAsLayer(filledRGBA(120, 50, 0xFF0000FF), QStringLiteral("wide"));
    EXPECT_EQ(d.canvas().size(), QSize(120, 100));
    EXPECT_EQ(d.layer(2)->image().size(), QSize(120, 100));
    EXPECT_EQ(d.layer(2)->image().pixel(109, 99), 0xFFFF0000u);
    EXPECT_EQ(d.layer(2)->image().pixel(10, 0), 0xFF00FF00u);
    d.window.editUndo();
    EXPECT_EQ(d.canvas().size(), QSize(100, 100));
    EXPECT_EQ(d.layers().count(), 2);
}

TEST(ImageDocument, CutAndCopyTakeTheSelectionAndFillWithTheBackground) {
    Doc d;
    d.indexed(QSize(4, 2), 5);
    d.window.editorPalette()->setBackground(2);
    d.canvas().selection().setRect(QRect(1, 0, 2, 1));
    d.window.editCut();
    const QImage clip = QApplication::clipboard()->image().convertToFormat(
        QImage::Format_Indexed8, paletteColorTable(d.window.editorPalette()));
    EXPECT_EQ(rowsOf(clip), "2 5 5 2/2 2 2 2");
    EXPECT_EQ(rowsOf(d.layer(0)->image()), "5 2 2 5/5 5 5 5");
    d.window.editUndo();
    EXPECT_EQ(rowsOf(d.layer(0)->image()), "5 5 5 5/5 5 5 5");
}

// ---------------------------------------------------------------------------
// Files

TEST(ImageDocument, OpenReadsPCXWithTheProgramsDecoderAndRefusesWhatItCannotRead) {
    Doc d;
    QImage pcx = filledIndexed(7, 3, 4);
    pcx.setColorTable(rampTable(256, 1));
    {
        QFile f(QStringLiteral("picture.PCX"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(encodePCX(pcx, &f));
    }
    answerFileDialog(abs(QStringLiteral("picture.PCX")));
    d.window.fileOpen();
    EXPECT_TRUE(d.prompt.boxes.isEmpty());
    EXPECT_EQ(d.names(), QStringList{"picture"});
    EXPECT_EQ(d.canvas().size(), QSize(7, 3));
    EXPECT_EQ(d.layer(0)->image().pixelIndex(6, 2), 4);
    EXPECT_EQ(d.window.imageFile(), abs(QStringLiteral("picture.PCX")));
    EXPECT_FALSE(d.window.isSpriteMode());

    // a file no reader takes: a message naming it, the document as it was
    for (const char *name : {"broken.png", "broken.pcx"}) {
        SCOPED_TRACE(name);
        QFile f(QString::fromLatin1(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture at all");
        f.close();
        d.prompt.boxes.clear();
        answerFileDialog(abs(QString::fromLatin1(name)));
        d.window.fileOpen();
        ASSERT_EQ(d.prompt.boxes.size(), 1);
        EXPECT_TRUE(d.prompt.boxes[0].text.contains(QString::fromLatin1(name)))
            << d.prompt.boxes[0].text.toStdString();
        EXPECT_EQ(d.names(), QStringList{"picture"});
        EXPECT_EQ(d.canvas().size(), QSize(7, 3));
        EXPECT_EQ(d.window.imageFile(), abs(QStringLiteral("picture.PCX")));
    }
    // a null image is refused too, and zooming an empty canvas does nothing
    Doc empty;
    EXPECT_FALSE(empty.window.openImage(QImage(), QStringLiteral("none")));
    EXPECT_EQ(empty.prompt.boxes.size(), 1);
    EXPECT_EQ(empty.canvas().size(), QSize(0, 0));
    for (auto zoom : {&ImgEdit::viewZoomIn, &ImgEdit::viewZoomOut}) {
        (empty.window.*zoom)();
        EXPECT_EQ(empty.canvas().zoom(), 1.0);
    }
}

// File, Open reads the picture from the file it opened and looked at, never by its name again: a
// hostile user who swaps the file for a FIFO right after any call that looks at it or opens it by
// its name (faults of the file system preloaded into a run of this program of its own, the child
// below: tests/tools/fsfaults.cpp) never makes the window wait: each run ends, the picture opened
// or refused with a box.
TEST(ImageDocument, APictureSwappedForAFIFOAtAnyMomentIsNeverWaitedOn) {
    if (!qEnvironmentVariableIsEmpty("TK_IMAGE_OPEN_CHILD")) GTEST_SKIP() << "(the child's own run)";
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE("swapped after call " + std::to_string(n));
        const QString picture = abs(QStringLiteral("swap%1.png").arg(n));
        ASSERT_TRUE(filledRGBA(3, 3, 0xFF112233).save(picture));
        tkt::ToolOptions options;
        options.env = {std::string("LD_PRELOAD=") + TK_FSFAULTS, "ASAN_OPTIONS=verify_asan_link_order=0",
                       "TK_FAULT_FIFO_NAME=" + QFileInfo(picture).fileName().toStdString(),
                       "TK_FAULT_FIFO_AFTER=" + std::to_string(n),
                       "TK_IMAGE_OPEN_CHILD=" + picture.toStdString()};
        options.timeoutSeconds = 120; // a FIFO waited on would end the run here (a crash)
        const tkt::ToolRun run = tkt::RunTool(QCoreApplication::applicationFilePath().toStdString(),
                                              {"--gtest_filter=ImageDocument.OpensThePictureItIsGiven"},
                                              tkt::CurrentDir(), options);
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    }
}

// The child of the test above: File, Open of the picture its parent names, which opens it or
// refuses it with a box.
TEST(ImageDocument, OpensThePictureItIsGiven) {
    const QString picture = qEnvironmentVariable("TK_IMAGE_OPEN_CHILD");
    if (picture.isEmpty()) GTEST_SKIP() << "run by APictureSwappedForAFIFOAtAnyMomentIsNeverWaitedOn";
    Doc d;
    answerFileDialog(picture);
    d.window.fileOpen();
    EXPECT_TRUE(d.canvas().size() == QSize(3, 3) || d.prompt.boxes.size() == 1) << d.prompt.boxes.size();
}

TEST(ImageDocument, NewForgetsTheFileSoSaveAsksForOne) {
    Doc d;
    QImage png = filledRGBA(3, 3, 0xFF112233);
    ASSERT_TRUE(png.save(QStringLiteral("kept.png")));
    const QByteArray before = spr::readFile(QStringLiteral("kept.png"));
    answerFileDialog(abs(QStringLiteral("kept.png")));
    d.window.fileOpen();
    ASSERT_EQ(d.window.imageFile(), abs(QStringLiteral("kept.png")));

    answerDialog<ImgInfoDlg>([](ImgInfoDlg *dlg) {
        spin(dlg, "wid")->setValue(5);
        spin(dlg, "hei")->setValue(4);
    });
    d.window.fileNew();
    EXPECT_EQ(d.canvas().size(), QSize(5, 4));
    EXPECT_TRUE(d.window.imageFile().isEmpty());
    // Save now asks where to write (cancelled here): the opened file is untouched
    answerFileDialog(QString());
    d.window.fileSave();
    EXPECT_EQ(spr::readFile(QStringLiteral("kept.png")), before);

    // Save as writes the file and Save then writes there again
    answerFileDialog(abs(QStringLiteral("new.png")));
    d.window.fileSaveAs();
    EXPECT_EQ(QImage(QStringLiteral("new.png")).size(), QSize(5, 4));
    EXPECT_EQ(d.window.imageFile(), abs(QStringLiteral("new.png")));
}

// Save as writes the type chosen in the dialog's list of types: a name typed without a suffix
// gets the suffix of that type, and the file on disk is of that type.
TEST(ImageDocument, SaveAsWritesTheTypeChosenInTheDialog) {
    const struct {
        int type; // its row in the dialog's list of types
        const char *suffix;
        QByteArray head; // the file's first bytes
    } cases[] = {
        {0, "png", QByteArray("\x89PNG", 4)},
        {1, "pcx", QByteArray("\x0a", 1)},
        {2, "bmp", QByteArray("BM")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.suffix);
        Doc d;
        d.indexed(QSize(5, 3), 2);
        const QString typed = abs(QStringLiteral("hero%1").arg(c.type));
        whenModal<QFileDialog>([&c, typed](QFileDialog *dialog) {
            // the type picked from the list as a user does, a row at a time
            auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
            ASSERT_NE(types, nullptr);
            types->setFocus();
            for (int row = 0; row < c.type; ++row)
                QTest::keyClick(types, Qt::Key_Down);
            dialog->selectFile(typed);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        d.window.fileSaveAs();
        const QString written = typed + QLatin1Char('.') + QLatin1String(c.suffix);
        EXPECT_EQ(d.window.imageFile(), written);
        for (const char *other : {"", ".png", ".pcx", ".bmp"}) {
            if (typed + QLatin1String(other) != written) {
                EXPECT_FALSE(QFile::exists(typed + QLatin1String(other))) << other;
            }
        }
        const QByteArray bytes = spr::readFile(written);
        EXPECT_TRUE(bytes.startsWith(c.head)) << bytes.left(8).toHex().toStdString();
        EXPECT_EQ(loadImage(written).size(), QSize(5, 3));
    }
}

TEST(ImageDocument, AnImageThatCannotBeWrittenIsReportedByName) {
    Doc d;
    d.indexed(QSize(3, 3), 1);
    const QString path = abs(QStringLiteral("missing-folder/out.png"));
    answerFileDialog(path);
    d.window.fileSaveAs();
    ASSERT_EQ(d.prompt.boxes.size(), 1);
    EXPECT_TRUE(d.prompt.boxes[0].text.contains(QDir::toNativeSeparators(path)));
    EXPECT_TRUE(d.window.imageFile().isEmpty());
    EXPECT_FALSE(QFile::exists(path));
}

// ---------------------------------------------------------------------------
// Palettes

TEST(ImageDocument, AdaptingToAPaletteIsOneUndoStep) {
    Doc d;
    d.indexed(QSize(3, 1), 0);
    // indices 0, 1, 2 over the 16 greys: 0, 16, 32
    for (int x = 0; x < 3; ++x)
        d.layer(0)->image().scanLine(0)[x] = uchar(x);
    d.window.layerAdd();
    d.layer(0)->image().scanLine(0)[0] = 2;
    QRGBPal old;
    d.window.paletteGrid()->palette()->colors(&old);

    // a palette whose entry 7 is the grey 16 and entry 9 the grey 32
    QRGBPal file;
    for (int i = 0; i < 256; ++i)
        file[i] = QRGBAColor(200, 100, quint8(i), 255);
    file[0] = QRGBAColor(0, 0, 0);
    file[7] = QRGBAColor(16, 16, 16);
    file[9] = QRGBAColor(32, 32, 32);
    ASSERT_TRUE(QRGBPalette(&file).toFile(QStringLiteral("new.act")));
    answerFileDialog(abs(QStringLiteral("new.act")));
    d.prompt.answers = {QUserPrompt::Yes};
    const int steps = d.canvas().undoStack().count();
    d.window.palOpen();
    ASSERT_EQ(d.prompt.boxes.size(), 1);
    EXPECT_EQ(d.prompt.boxes[0].title, QStringLiteral("Adapt image"));
    EXPECT_EQ(d.prompt.boxes[0].defaultButton, QUserPrompt::Yes);
    EXPECT_EQ(rowsOf(d.layer(1)->image()), "0 7 9");
    EXPECT_EQ(rowsOf(d.layer(0)->image()), "9 0 0");
    EXPECT_EQ(d.color(7), file[7]);
    EXPECT_EQ(d.canvas().undoStack().count(), steps + 1);
    EXPECT_EQ(tarkoModel()->settings[QStringLiteral("pal_path")].toString(), QDir::currentPath());

    d.window.editUndo();
    EXPECT_EQ(rowsOf(d.layer(1)->image()), "0 1 2");
    EXPECT_EQ(rowsOf(d.layer(0)->image()), "2 0 0");
    EXPECT_EQ(d.color(1), old[1]);
    EXPECT_EQ(d.color(7), old[7]);
    d.window.editRedo();
    EXPECT_EQ(rowsOf(d.layer(1)->image()), "0 7 9");
    EXPECT_EQ(d.color(9), file[9]);
}

// Palette, Edit: the advanced palette editor gets the palette and the picture;
// its left palette comes back only when it is accepted (or, closed with its
// changes, when the user saves them), adapting the picture to it in one undo
// step when the user says so.
TEST(ImageDocument, ThePaletteEditorWorksOnTheImagesPalette) {
    struct Case {
        const char *name;
        bool accept;
        QList<QUserPrompt::Button> answers; // the palette editor's question when closed, then Adapt image
        const char *pixels;
        int steps;
        bool paletteChanged;
    } cases[] = {
        {"closed, its changes dropped", false, {QUserPrompt::Discard}, "0 1 2", 0, false},
        {"closed, its changes saved", false, {QUserPrompt::Save, QUserPrompt::Yes}, "0 7 9", 1, true},
        {"kept, picture left", true, {QUserPrompt::No}, "0 1 2", 0, true},
        {"kept and adapted", true, {QUserPrompt::Yes}, "0 7 9", 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Doc d;
        d.indexed(QSize(3, 1), 0);
        for (int x = 0; x < 3; ++x)
            d.layer(0)->image().scanLine(0)[x] = uchar(x);
        QRGBPal old;
        d.window.paletteGrid()->palette()->colors(&old);
        QAction *edit = d.window.actions()->findAction(QStringLiteral("imgedit_palette_edit"));
        ASSERT_NE(edit, nullptr);
        EXPECT_TRUE(edit->isEnabled());
        d.prompt.answers = c.answers;
        QRGBPal shown;
        QSize picture;
        whenModal<PalEditor>([&](PalEditor *dialog) {
            dialog->leftPalette(&shown);
            picture = dialog->leftImage()->image().size();
            // entry 7 the grey 16 and entry 9 the grey 32, the rest far from them
            for (int i = 1; i < 256; ++i)
                dialog->leftGrid()->palette()->setColor(quint8(i), QRGBAColor(200, 100, quint8(i), 255));
            dialog->leftGrid()->palette()->setColor(7, QRGBAColor(16, 16, 16));
            dialog->leftGrid()->palette()->setColor(9, QRGBAColor(32, 32, 32));
            if (c.accept)
                dialog->accept();
            else
                dialog->reject();
        });
        edit->trigger();
        EXPECT_EQ(std::memcmp(&shown, &old, sizeof shown), 0);
        EXPECT_EQ(picture, QSize(3, 1));
        EXPECT_EQ(rowsOf(d.layer(0)->image()), c.pixels);
        EXPECT_EQ(d.canvas().undoStack().count(), c.steps);
        EXPECT_EQ(d.color(7) == QRGBAColor(16, 16, 16), c.paletteChanged);
        EXPECT_EQ(d.prompt.boxes.size(), c.answers.size());
    }
}

TEST(ImageDocument, AnUnreadablePaletteFileIsRefusedAndChangesNothing) {
    Doc d;
    d.indexed(QSize(3, 1), 3);
    QRGBPal old;
    d.window.paletteGrid()->palette()->colors(&old);
    ASSERT_TRUE(spr::writeFile(QStringLiteral("short.act"), QByteArray(10, '\x7f')));
    for (const char *name : {"short.act", "absent.act"}) {
        SCOPED_TRACE(name);
        d.prompt.boxes.clear();
        d.prompt.answers = {QUserPrompt::Yes};
        answerFileDialog(abs(QString::fromLatin1(name)));
        d.window.palOpen();
        ASSERT_EQ(d.prompt.boxes.size(), 1); // the warning only, no adapt question
        EXPECT_EQ(d.prompt.boxes[0].icon, QUserPrompt::Warning);
        EXPECT_TRUE(d.prompt.boxes[0].text.contains(QString::fromLatin1(name)));
        QRGBPal now;
        d.window.paletteGrid()->palette()->colors(&now);
        EXPECT_EQ(std::memcmp(&now, &old, sizeof now), 0);
        EXPECT_EQ(rowsOf(d.layer(0)->image()), "3 3 3");
        EXPECT_EQ(d.canvas().undoStack().count(), 0);
    }
}

TEST(ImageDocument, NewPaletteOnATrueColourCanvasDoesNotAsk) {
    Doc d;
    ASSERT_TRUE(d.window.openImage(filledRGBA(2, 2, 0xFF808080), QStringLiteral("Background")));
    d.window.palNew();
    EXPECT_TRUE(d.prompt.boxes.isEmpty());
    QRGBPal def;
    imageEditorDefaultPalette(&def);
    EXPECT_EQ(d.color(20), def[20]);
    EXPECT_EQ(d.layer(0)->image().pixel(1, 1), 0xFF808080u);
}
