// The PalFX editor: the effect's arithmetic, the template list and files
// (the shipped ones too), the dialog over an archive and over none.
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include <functional>
#include <string>

#include "editor/editors/palettes/palfxdlg.h"
#include "editor/editors/palettes/qimagewidget.h"
#include "editor/model/qsprites.h"
#include "tests/editor-common/scriptedprompt.h"
#include "tests/editor-model/sprites_support.h"

namespace {

// Fills all 256 entries with the same colour, so a caller may read the result of an effect at
// whichever index it likes.
QRGBPal solid(QRGBAColor c) {
    QRGBPal p;
    for (int i = 0; i < 256; ++i)
        p[i] = c;
    return p;
}

// Runs the effect once, at the given time, over a palette of a single colour, then reads back
// entry 7. Every entry starts out equal, so the index itself has no meaning.
QRGBAColor tick(QRGBAColor source, const PalFXParams &params, int time) {
    QRGBPal out;
    palFXApply(solid(source), params, time, &out);
    return out[7];
}

// ASSERT_TRUE needs a void function and returns only from this helper: after a failed write the
// calling test is marked as failed but still runs on.
void writeText(const QString &path, const char *text) {
    ASSERT_TRUE(spr::writeFile(path, QByteArray(text)));
}

// Looks a control up by its object name. findChild gives null when nothing matches, and callers
// use the pointer at once, so the names here must follow those in the dialog.
QSpinBox *spinBox(PalFXDlg &d, const char *name) {
    return d.findChild<QSpinBox *>(QLatin1String(name));
}

} // namespace

// Closing the dialog (Escape, its close button) with an effect designed but not inserted asks
// first: Save inserts it (the dialog is accepted, as "Insert in the editor" does), Discard closes
// without it, Cancel (or the box closed) keeps the dialog and the effect. The neutral effect the
// dialog starts with, or one set back to it, closes without a question.
TEST(PalFX, ClosingWithAnEffectDesignedAsksToInsertItFirst) {
    // One archive without sprites serves every dialog below. It is declared outside the loops so
    // that it outlives them all.
    QSprites sprites(nullptr, 0, false);
    // QDialog handles Escape in its key handler and close() through a close event. These are
    // separate entries, so both are run against every answer.
    struct Way {
        const char *name;
        std::function<void(PalFXDlg &)> close;
    } const ways[] = {{"Escape", [](PalFXDlg &d) { QTest::keyClick(&d, Qt::Key_Escape); }},
                      {"the close button", [](PalFXDlg &d) { d.close(); }}};
    struct Case {
        QUserPrompt::Button answer;
        bool open;  // the dialog still shows
        // Compared only when the dialog has closed; the 0 in the rows that stay open is a filler.
        int result; // else how it ended
    } const cases[] = {{QUserPrompt::Cancel, true, 0},
                       {QUserPrompt::NoButton, true, 0},
                       {QUserPrompt::Discard, false, QDialog::Rejected},
                       {QUserPrompt::Save, false, QDialog::Accepted}};
    for (const Way &way : ways)
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(way.name) + ", answer " + std::to_string(int(c.answer)));
            // A fresh prompt for each case, so the count of boxes starts from zero. It takes its
            // replies from answers and keeps each question in boxes.
            ScriptedPrompt prompt;
            PalFXDlg d(nullptr, &sprites, QDir::currentPath());
            // The dialog has to be visible first, since isVisible() is what later tells closed
            // from kept open.
            d.show();
            // The neutral multiplier is 256, so 100 counts as a designed effect.
            spinBox(d, "mulG")->setValue(100);
            ASSERT_TRUE(d.hasChanges());
            prompt.answers = {c.answer};
            way.close(d);
            // Fatal, because the next check reads boxes[0]. Exactly one also means that a single
            // close must not ask twice.
            ASSERT_EQ(prompt.boxes.size(), 1);
            EXPECT_EQ(prompt.boxes[0].buttons,
                      QUserPrompt::Save | QUserPrompt::Discard | QUserPrompt::Cancel);
            EXPECT_EQ(d.isVisible(), c.open);
            if (!c.open) {
                EXPECT_EQ(d.result(), c.result);
            }
            // Whatever the answer, the parameters stay readable afterwards; after Save they are
            // what gets inserted.
            EXPECT_EQ(d.params().mulG, 100);
        }
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        ScriptedPrompt prompt;
        PalFXDlg d(nullptr, &sprites, QDir::currentPath());
        d.show();
        // Away from neutral and back again: hasChanges() must depend on the values as they stand,
        // not on whether a control was ever touched.
        spinBox(d, "sinB")->setValue(9);
        spinBox(d, "sinB")->setValue(0);
        EXPECT_FALSE(d.hasChanges());
        way.close(d);
        EXPECT_TRUE(prompt.boxes.isEmpty());
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.result(), int(QDialog::Rejected));
    }
}

// Each row starts from default parameters, changes a few and checks one colour at one time.
// Multipliers and color count in 256ths, so 256 leaves a channel as it is; results are held within
// 0 to 255.
TEST(PalFX, TheEffectsArithmetic) {
    struct Case {
        const char *what;
        QRGBAColor source;
        std::function<void(PalFXParams &)> set;
        int time;
        QRGBAColor expected;
    };
    // For the color rows the grey is the average of the channels: (200 + 100 + 0) / 3 = 100. At
    // 128 each channel keeps half its distance from it: 100 + 100 / 2 = 150 for red, 100 - 100 / 2
    // = 50 for blue. Invert takes each channel from 255, so 10 becomes 245. The neutral row also
    // shows alpha 77 passing through.
    const Case cases[] = {
        {"neutral", QRGBAColor(200, 100, 3, 77), [](PalFXParams &) {}, 5, QRGBAColor(200, 100, 3, 77)},
        {"color 0 is grey", QRGBAColor(200, 100, 0), [](PalFXParams &p) { p.color = 0; }, 0,
         QRGBAColor(100, 100, 100)},
        {"color 128 halves the saturation", QRGBAColor(200, 100, 0), [](PalFXParams &p) { p.color = 128; }, 0,
         QRGBAColor(150, 100, 50)},
        {"invert", QRGBAColor(10, 20, 30), [](PalFXParams &p) { p.invert = true; }, 0,
         QRGBAColor(245, 235, 225)},
        {"sine up at a quarter period", QRGBAColor(100, 100, 100),
         [](PalFXParams &p) {
             // Time 15 of period 60 is a quarter turn, where the sine is 1: the whole amplitude is
             // added, 100 + 100 = 200.
             p.period = 60;
             p.sinR = 100;
         },
         15, QRGBAColor(200, 100, 100)},
        {"sine down at three quarters", QRGBAColor(100, 100, 100),
         [](PalFXParams &p) {
             // Time 45 of 60 is three quarters of a turn, where the sine is -1: 100 - 100 = 0.
             p.period = 60;
             p.sinR = 100;
         },
         45, QRGBAColor(0, 100, 100)},
        {"sine clamped at 255", QRGBAColor(200, 0, 0),
         [](PalFXParams &p) {
             // The same peak on a brighter source: 200 + 100 = 300, which must stop at 255 and not
             // wrap round to 44.
             p.period = 60;
             p.sinR = 100;
         },
         15, QRGBAColor(255, 0, 0)},
        {"negative multiplier", QRGBAColor(250, 9, 9), [](PalFXParams &p) { p.mulR = -256; }, 0,
         QRGBAColor(0, 9, 9)},
        {"add then multiply", QRGBAColor(10, 20, 30),
         [](PalFXParams &p) {
             // Green shows the order: (20 + 20) * 128 / 256 = 20, whereas multiplying first would
             // give 10 + 20 = 30. Blue goes below zero, 30 - 40 = -10, and is held at 0.
             p.addG = 20;
             p.mulG = 128;
             p.addB = -40;
         },
         0, QRGBAColor(10, 20, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PalFXParams p;
        c.set(p);
        const QRGBAColor got = tick(c.source, p, c.time);
        // The casts to int make a failure print the channels as numbers, even where their type is
        // character-sized.
        EXPECT_EQ(got, c.expected) << int(got.red) << "," << int(got.green) << "," << int(got.blue) << ","
                                   << int(got.alpha);
    }
}

TEST(PalFX, TheTemplateListNamesEveryReadableFile) {
    // A folder whose name ends in .xml must not be taken for a template, so it is missing from the
    // expected rows.
    QDir().mkpath(QStringLiteral("fx/sub.xml"));
    writeText(QStringLiteral("fx/Ice.xml"), "<palfx/>");
    writeText(QStringLiteral("fx/notes.txt"), "hello");
    // Written after Ice, yet expected before it: the list is sorted by name and does not follow
    // the order of creation.
    writeText(QStringLiteral("fx/Fire.xml"), "<palfx/>");
    // The target is absolute because a relative one would be resolved from the link's own folder
    // and dangle. The link therefore points at a real template and is still left out of the list.
    QFile::link(QDir::current().absoluteFilePath(QStringLiteral("fx/Ice.xml")),
                QStringLiteral("fx/link.xml"));
    QPalFXModel model(nullptr, QStringLiteral("fx"));
    QStringList rows;
    for (int i = 0; i < model.rowCount(); ++i)
        rows << model.data(model.index(i)).toString();
    EXPECT_EQ(rows, (QStringList{"Fire", "Ice", "notes"}));
    // The name is offered for display only; asking for the edit role gives an invalid value.
    EXPECT_FALSE(model.data(model.index(0), Qt::EditRole).isValid());
}

TEST(PalFX, TemplatesSetTheParametersTheyName) {
    ScriptedPrompt prompt;
    QDir().mkpath(QStringLiteral("fx"));
    writeText(QStringLiteral("fx/Color.xml"), "<palfx><color value=\"64\"/></palfx>");
    writeText(QStringLiteral("fx/Green.xml"), "<palfx><add green=\"7\"/><mul red=\"999\"/></palfx>");
    writeText(QStringLiteral("fx/Other.xml"), "<other><color value=\"1\"/></other>");
    writeText(QStringLiteral("fx/Broken.xml"), "<palfx><color");
    writeText(QStringLiteral("fx/notes.txt"), "<palfx><color value=\"2\"/></palfx>");
    writeText(QStringLiteral("fx/Sin.xml"), "<palfx><sin red=\"5\" period=\"x\"/><invert/></palfx>");
    // No archive is passed: templates act on the parameters alone and need no sprite.
    PalFXDlg d(nullptr, nullptr, QStringLiteral("fx"));
    // Finds the row by its listed name and passes it to templClick(), as a click in the list
    // would. A name that is not listed clicks nothing and reports nothing, so it has to match a
    // row exactly.
    auto click = [&d](const QString &name) {
        QPalFXModel *m = d.templateModel();
        for (int i = 0; i < m->rowCount(); ++i)
            if (m->name(i) == name) d.templClick(m->index(i));
    };
    // Values set by hand beforehand, to show which of them a template leaves alone and which it
    // resets.
    spinBox(d, "addR")->setValue(50);
    spinBox(d, "addB")->setValue(60);
    click(QStringLiteral("Color"));
    EXPECT_EQ(d.params().color, 64);
    // Color.xml has no add element, so the hand-set 50 stays.
    EXPECT_EQ(d.params().addR, 50);
    click(QStringLiteral("Green"));
    // Green.xml does have an add element, but it names green only: the channels it omits fall back
    // to the neutral 0. In the same way mul without green gives 256, while color, having no
    // element at all, keeps 64.
    EXPECT_EQ(d.params().addR, 0);
    EXPECT_EQ(d.params().addG, 7);
    EXPECT_EQ(d.params().addB, 0);
    EXPECT_EQ(d.params().mulR, 512); // clamped by its spinBox box
    EXPECT_EQ(d.params().mulG, 256);
    EXPECT_EQ(d.params().color, 64);
    // another root, a file that does not parse, a name without its .xml: nothing changes
    const PalFXParams before = d.params();
    for (const char *name : {"Other", "Broken", "notes"}) {
        SCOPED_TRACE(name);
        click(QString::fromLatin1(name));
        EXPECT_EQ(d.params().color, before.color);
        EXPECT_EQ(d.params().addG, before.addG);
        // A click that changes no parameter still leaves the preview running, with its time at 0.
        EXPECT_TRUE(d.previewTimer()->isActive());
        EXPECT_EQ(d.time(), 0);
    }
    // Of all the clicks so far just one has raised a box, so a wrong root or a file that is not
    // found passes silently.
    ASSERT_EQ(prompt.boxes.size(), 1);
    EXPECT_EQ(prompt.boxes[0].title, QStringLiteral("XML"));
    click(QStringLiteral("Sin"));
    EXPECT_EQ(d.params().sinR, 5);
    EXPECT_EQ(d.params().period, 1); // no number reads as 0, clamped to 1
    // The invert element carries no value here; its presence is enough to switch the effect on.
    EXPECT_TRUE(d.params().invert);
    d.defClicked();
    EXPECT_EQ(d.params().sinR, 0);
    EXPECT_FALSE(d.params().invert);
    EXPECT_EQ(d.params().mulR, 256);
}

TEST(PalFX, TheShippedTemplatesAreTheTwelveNamedOnes) {
    // TK_BIN_DIR must expand to a string literal, since it is joined to the folder name at compile
    // time.
    const QString folder = QStringLiteral(TK_BIN_DIR "/palFX");
    QPalFXModel model(nullptr, folder);
    QStringList names;
    for (int i = 0; i < model.rowCount(); ++i)
        names << model.name(i);
    QStringList expected{"Blue - Violet - Crimson Burn",
                         "Shock (bluish)",
                         "Shock (Black & White)",
                         "Dust - Gray Burn",
                         "Evil (purple)",
                         "Evil (red)",
                         "Fire",
                         "Ice",
                         "Red - Blood Burn",
                         "Poison (purple)",
                         "Poison (green)",
                         "Yellow - Orange Burn"};
    // Sorted by character code, so capitals come before small letters: "Shock (Black & White)"
    // goes ahead of "Shock (bluish)". The model has to order its rows the same way.
    expected.sort();
    EXPECT_EQ(names, expected);
    ScriptedPrompt prompt;
    PalFXDlg d(nullptr, nullptr, folder);
    for (int i = 0; i < model.rowCount(); ++i) {
        SCOPED_TRACE(model.name(i).toStdString());
        // Templates set only what they name, so without this reset the values of the previous one
        // could make a template that does nothing look effective.
        d.defClicked();
        // The dialog has a model of its own, but it lists the same folder, so row i is the same
        // template in both.
        d.templClick(d.templateModel()->index(i));
        // The period is left out of the check below, because without a sine amplitude it has no
        // visible effect.
        const PalFXParams p = d.params();
        // each changes the neutral effect
        EXPECT_TRUE(p.addR || p.addG || p.addB || p.mulR != 256 || p.mulG != 256 || p.mulB != 256 || p.sinR ||
                    p.sinG || p.sinB || p.color != 256 || p.invert);
    }
    EXPECT_TRUE(prompt.boxes.isEmpty());
}

TEST(PalFX, TheDialogPreviewsTheCurrentSpriteWithTheEffect) {
    QSprites sprites(nullptr, 0, false);
    QRGBPal p = spr::rampPal();
    QSpritePalette *pal = sprites.addRGBPalette(&p, false, 1, 1);
    // The widths are 8, 9 and 10, so the size of the preview image tells which sprite is shown.
    for (quint32 n = 0; n < 3; ++n)
        spr::addSprite(sprites, 0, n, 0, 0, pal, spr::indexedImage(8 + int(n), 6, int(n)));
    // Set before the dialog is built, which opens on the archive's current sprite.
    sprites.setCurrentIndex(1);
    PalFXDlg d(nullptr, &sprites, QStringLiteral("none"));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("PalFX editor"));
    // The scroll bar counts from 0, so three sprites end at 2, while the label counts from 1.
    EXPECT_EQ(d.findChild<QScrollBar *>(QStringLiteral("sel"))->maximum(), 2);
    EXPECT_EQ(d.findChild<QLabel *>(QStringLiteral("label"))->text(), QStringLiteral("2 / 3"));
    EXPECT_EQ(d.preview()->image().size(), QSize(9, 6));
    EXPECT_TRUE(d.previewTimer()->isActive());
    // 16 ms is about 60 ticks a second.
    EXPECT_EQ(d.previewTimer()->interval(), 16);
    // neutral: the preview shows the sprite's own colours
    d.timerOut();
    EXPECT_EQ(d.time(), 1);
    EXPECT_EQ(d.preview()->image().color(40), p[40].toQRgb());
    spinBox(d, "color")->setValue(0);
    d.timerOut();
    // The average as a whole number, the fraction dropped; alpha takes no part in it and is kept.
    const int grey = (p[40].red + p[40].green + p[40].blue) / 3;
    EXPECT_EQ(d.preview()->image().color(40), qRgba(grey, grey, grey, p[40].alpha));
    // the pixels are untouched
    EXPECT_EQ(d.preview()->image().pixelIndex(3, 2), spr::indexedImage(9, 6, 1).pixelIndex(3, 2));
    // the slider's scale: 0.25, 0.5, then 1 to 8
    auto *slider = d.findChild<QSlider *>(QStringLiteral("horizontalSlider"));
    EXPECT_EQ(slider->value(), 2);
    EXPECT_EQ(d.preview()->zoom(), 1.0f);
    // From 2 upwards the zoom is the slider value less one, so 9 gives 8. These factors are powers
    // of two, which a float holds exactly, so comparing them with EXPECT_EQ is sound.
    for (auto c : {std::make_pair(9, 8.0f), std::make_pair(0, 0.25f), std::make_pair(1, 0.5f)}) {
        slider->setValue(c.first);
        EXPECT_EQ(d.preview()->zoom(), c.second);
    }
    slider->setValue(9);
    // The widget grows with the zoom: 9 x 6 pixels at 8 make 72 x 48.
    EXPECT_EQ(d.preview()->size(), QSize(72, 48));
    d.findChild<QScrollBar *>(QStringLiteral("sel"))->setValue(2);
    // Choosing another sprite starts the effect's time again, dropping the two ticks counted
    // above.
    EXPECT_EQ(d.time(), 0);
    EXPECT_EQ(d.findChild<QLabel *>(QStringLiteral("label"))->text(), QStringLiteral("3 / 3"));
    EXPECT_EQ(d.preview()->image().size(), QSize(10, 6));
}

TEST(PalFX, AnEmptyArchiveGivesAnEmptyPreviewAndEditableParameters) {
    QSprites sprites(nullptr, 0, false);
    // The cast gives both list elements the same type; a bare nullptr would stop the loop's type
    // from being deduced.
    for (QSprites *archive : {&sprites, static_cast<QSprites *>(nullptr)}) {
        SCOPED_TRACE(archive ? "empty archive" : "no archive");
        PalFXDlg d(nullptr, archive, QStringLiteral("none"));
        EXPECT_TRUE(d.preview()->image().isNull());
        EXPECT_EQ(d.findChild<QLabel *>(QStringLiteral("label"))->text(), QStringLiteral("0 / 0"));
        EXPECT_EQ(d.findChild<QScrollBar *>(QStringLiteral("sel"))->maximum(), 0);
        // A tick with no sprite to draw must pass without needing an image or a palette.
        d.timerOut();
        spinBox(d, "addR")->setValue(12);
        d.findChild<QCheckBox *>(QStringLiteral("invert"))->setChecked(true);
        EXPECT_TRUE(spinBox(d, "addR")->isEnabled());
        EXPECT_EQ(d.params().addR, 12);
        EXPECT_TRUE(d.params().invert);
    }
}
