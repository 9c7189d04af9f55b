// The advanced palette editor alone and over a small archive: the palette
// operations and effects, the live adjustments, the transfers between the two
// palettes, the commits, the palette and image files and the two batch
// commands over image files; and its image swatch.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <cstring>
#include <functional>
#include <string>

#include "editor/editors/palettes/paleditor.h"
#include "editor/editors/palettes/qimagewidget.h"
#include "editor/editors/palettes/qpalettewidget.h"
#include "editor/model/pcximage.h"
#include "editor/settings/qactionmanager.h"
#include "editor/settings/qtarkomodel.h"
#include "tests/editor-common/scriptedprompt.h"
#include "tests/editor-model/sprites_support.h"

namespace {

// The editor with its questions answered from queues.
class ScriptedPalEditor : public PalEditor {
  public:
    using PalEditor::PalEditor;
    QList<QColor> colours; // answers of the colour dialogs (invalid: Cancel)
    QStringList titles;    // titles the colour dialogs had
    QStringList openFiles; // answers of the open-file dialogs
    QString saveFile;
    QList<QColor> initials; // the colours the colour questions opened at
    int abortAfter = -1;    // the batch progress reports Abort from this value on

    QAction *action(const char *name) const { return actionManager()->findAction(QLatin1String(name)); }
    // The action is triggered directly and the result of the lookup is not checked, so the name
    // must be one that the action manager knows.
    void run(const char *name) const { action(name)->trigger(); }
    QRGBPal colors(QPaletteWidget *grid) const {
        QRGBPal out;
        grid->palette()->colors(&out);
        return out;
    }
    // Writes straight into the grid's palette. With reset the grid's history starts afresh, which
    // suits a starting palette; tests that need the colours to count as an unsaved change pass
    // false.
    void setColors(QPaletteWidget *grid, const QRGBPal &pal, bool reset = true) {
        grid->palette()->setColors(&pal);
        if (reset) grid->resetHistory();
    }

  protected:
    // The title and the opening colour are recorded before the answer is chosen, so a cancelled
    // question is recorded too. An empty queue answers with an invalid colour, which means Cancel.
    QColor askColor(const QColor &initial, const QString &title, bool) override {
        titles << title;
        initials << initial;
        return colours.isEmpty() ? QColor() : colours.takeFirst();
    }
    QString askOpenFile(const QString &, const QString &, const QString &) override {
        return openFiles.isEmpty() ? QString() : openFiles.takeFirst();
    }
    // Hands out the whole queue as one multiple selection and empties it, so a later question does
    // not get the same files again.
    QStringList askOpenFiles(const QString &, const QString &, const QString &) override {
        QStringList all = openFiles;
        openFiles.clear();
        return all;
    }
    QString askSaveFile(const QString &, const QString &, const QString &) override { return saveFile; }
    bool progressTo(QProgressDialog *progress, int value) override {
        progress->setValue(value);
        // False asks the batch to stop. With abortAfter at 1, value 0 goes on and value 1 stops; a
        // negative abortAfter never stops it.
        return abortAfter < 0 || value < abortAfter;
    }
};

// Returns the memcmp result, so 0 means equal and callers compare with 0. Alpha bytes take part.
// The first argument is a reference so that the temporary returned by colors() can be passed.
int samePal(const QRGBPal &a, const QRGBPal *b, size_t size) {
    return std::memcmp(&a, b, size);
}

QRGBPal filled(const QRGBAColor &c) {
    QRGBPal p;
    for (QRGBAColor &e : p.colors)
        e = c;
    return p;
}

// Replaces the selection by writing the mask, one byte for each of the 256 entries. Nothing is
// emitted here, so a test that needs the editor to react must emit selectionChanged itself.
void select(QPaletteWidget *grid, std::initializer_list<int> entries) {
    std::memset(grid->selectionMask(), 0, 256);
    for (int i : entries)
        grid->selectionMask()[i] = 1;
}

// Empties the directory before handing it out, so files left by an earlier run cannot make a test
// pass. The path is absolute, under the current directory.
QString scratch(const char *name) {
    const QString path = QDir::current().absoluteFilePath(QLatin1String(name));
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

// An RGB32 picture of `n` distinct colours, one per pixel in a row.
QImage distinctColours(int n, int salt = 0) {
    // The red value alone keeps pixels apart for n up to 256, because 37 is odd and its multiples
    // do not repeat modulo 256 before that. The salt shifts red only: pixel 1 is (37, 71, 95) with
    // salt 0 and (40, 71, 95) with salt 3.
    QImage img(n, 1, QImage::Format_RGB32);
    for (int i = 0; i < n; ++i)
        img.setPixel(i, 0, qRgb((i * 37 + salt) & 255, (i * 11 + 60) & 255, (i * 5 + 90) & 255));
    return img;
}

} // namespace

TEST(PalEditorEffects, EachEffectOnTheSelectedEntries) {
    struct Case {
        const char *effect;
        QRGBAColor in, out;
    };
    // The inputs are chosen to reach the limits as well. Lighter adds 32 and stops at 255, so 250
    // becomes 255 and 100 becomes 132; Darker takes 32 away and stops at 0, so 10 becomes 0.
    // Monochrome gives the mean: (10 + 20 + 33) / 3 = 21.
    const Case cases[] = {
        {"Blue to Red", {10, 20, 30}, {30, 20, 10}},   {"Blue to Green", {10, 20, 30}, {10, 30, 20}},
        {"Green to Blue", {10, 20, 30}, {10, 30, 20}}, {"Green to Red", {10, 20, 30}, {20, 10, 30}},
        {"Lighter", {250, 0, 100}, {255, 32, 132}},    {"Darker", {250, 10, 100}, {218, 0, 68}},
        {"Monochrome", {10, 20, 33}, {21, 21, 21}},    {"Fire", {255, 255, 255}, {255, 127, 0}},
        {"Sapphire", {255, 255, 255}, {123, 0, 187}},  {"Stone", {0, 0, 0}, {50, 50, 50}},
        {"Stone", {255, 255, 255}, {205, 205, 205}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.effect);
        ScriptedPalEditor e(nullptr, nullptr, nullptr);
        // An alpha of 77 matches no colour value in the table, so it shows that an effect changes
        // red, green and blue but leaves alpha as it was.
        e.setColors(e.leftGrid(), filled(QRGBAColor(c.in.red, c.in.green, c.in.blue, 77)));
        select(e.leftGrid(), {4});
        auto *combo = e.part<QComboBox>("effects");
        // The effect is found by its visible text, so renaming one in the combo box has to be
        // followed in the table above.
        combo->setCurrentIndex(combo->findText(QLatin1String(c.effect)));
        e.run("advpal_effect_apply");
        const QRGBPal now = e.colors(e.leftGrid());
        EXPECT_EQ(now[4], QRGBAColor(c.out.red, c.out.green, c.out.blue, 77));
        EXPECT_EQ(now[5], QRGBAColor(c.in.red, c.in.green, c.in.blue, 77)) << "not selected";
        EXPECT_EQ(e.baseColors()[4], now[4]) << "the base follows an applied change";
    }
}

TEST(PalEditorOperations, InvertGradientDuplicatesAndMerge) {
    ScriptedPalEditor e(nullptr, nullptr, nullptr);
    QRGBPal p = spr::rampPal();
    // The two end entries get alphas of their own because inverting mirrors the colours, entry i
    // taking those of 255 - i, while these alphas stay in place: entry 0 keeps 0 and entry 255
    // keeps 200.
    p[0].alpha = 0;
    p[255].alpha = 200;
    e.setColors(e.leftGrid(), p);
    e.run("advpal_invert_all");
    QRGBPal now = e.colors(e.leftGrid());
    EXPECT_EQ(now[0], QRGBAColor(p[255].red, p[255].green, p[255].blue, 0));
    EXPECT_EQ(now[255], QRGBAColor(p[0].red, p[0].green, p[0].blue, 200));
    EXPECT_EQ(now[1], p[254]);

    // gradient over three selected entries
    select(e.leftGrid(), {10, 20, 30});
    e.colours = {QColor(0, 0, 0), QColor(255, 255, 255)};
    // Taken after the inversion and before the gradient overwrites the entries, since the colour
    // questions must open at the colours that were there at that moment.
    const QRGBPal before = e.colors(e.leftGrid());
    e.run("advpal_gradient");
    now = e.colors(e.leftGrid());
    EXPECT_EQ(now[10], QRGBAColor(0, 0, 0));
    // The middle of three entries lies halfway, and 255 / 2 is cut down to 127.
    EXPECT_EQ(now[20], QRGBAColor(127, 127, 127));
    EXPECT_EQ(now[30], QRGBAColor(255, 255, 255));
    EXPECT_EQ(e.titles, QStringList({"Start color", "End color"}));
    // the start opened at the first colour selected, the end at the last
    ASSERT_EQ(e.initials.size(), 2);
    EXPECT_EQ(e.initials[0], QColor(before[10].red, before[10].green, before[10].blue));
    EXPECT_EQ(e.initials[1], QColor(before[30].red, before[30].green, before[30].blue));
    // Cancel on the end colour: nothing changes, the end colour remembers the invalid answer
    e.colours = {QColor(9, 9, 9)};
    // Only one answer is queued, so the second question finds the queue empty and gets the invalid
    // colour. Entry 10 then still has the black of the first gradient, not the new start colour.
    e.run("advpal_gradient");
    EXPECT_EQ(e.colors(e.leftGrid())[10], QRGBAColor(0, 0, 0));
    EXPECT_EQ(e.gradientStart(), QColor(9, 9, 9));
    EXPECT_FALSE(e.gradientEnd().isValid());

    // duplicates: 3 and 9 equal, 0 and 5 equal
    QRGBPal d = spr::rampPal();
    d[9] = d[3];
    d[5] = d[0];
    e.setColors(e.leftGrid(), d);
    e.colours = {QColor(255, 0, 255)};
    e.run("advpal_del_duplicate");
    now = e.colors(e.leftGrid());
    // Of the equal pair 3 and 9, the lower entry takes the colour asked for and the higher one
    // keeps its own. The pair 0 and 5 stays as it is on both sides, so a duplicate of entry 0 is
    // not replaced.
    EXPECT_EQ(now[3], QRGBAColor(255, 0, 255));
    EXPECT_EQ(now[9], d[9]);
    EXPECT_EQ(now[0], d[0]);
    EXPECT_EQ(now[5], d[5]);

    // two colours of the right palette missing on the left go to 255 and 254
    QRGBPal l = filled(QRGBAColor(1, 1, 1)), r = filled(QRGBAColor(1, 1, 1));
    // The left palette has one colour throughout, so exactly these two are missing from it. They
    // are placed from the top downwards in the order of the right palette: 7 goes to 255, 8 to
    // 254, and 253 is not touched.
    r[7] = QRGBAColor(50, 60, 70);
    r[8] = QRGBAColor(80, 90, 100);
    e.setColors(e.leftGrid(), l);
    e.setColors(e.rightGrid(), r);
    e.run("advpal_add_diff");
    now = e.colors(e.leftGrid());
    EXPECT_EQ(now[255], QRGBAColor(50, 60, 70));
    EXPECT_EQ(now[254], QRGBAColor(80, 90, 100));
    EXPECT_EQ(now[253], QRGBAColor(1, 1, 1));
}

// Hue preview on the selection only; Reset gives back the base without a
// history step; Apply makes one step and returns the sliders to 0.
TEST(PalEditorAdjustments, PreviewResetAndApply) {
    ScriptedPalEditor e(nullptr, nullptr, nullptr);
    QRGBPal p = filled(QRGBAColor(200, 40, 40));
    e.setColors(e.leftGrid(), p);
    select(e.leftGrid(), {2});
    // A preview must not add to the history, so the count is taken before any slider moves and
    // compared after the preview, after Reset and after Apply.
    const int steps = e.leftGrid()->historyCount();
    auto *hue = e.part<QSlider>("hueHue");
    hue->setValue(30);
    QRGBPal now = e.colors(e.leftGrid());
    EXPECT_NE(now[2], p[2]);
    EXPECT_EQ(now[3], p[3]);
    EXPECT_TRUE(e.hueSatPending());
    EXPECT_EQ(e.leftGrid()->historyCount(), steps);
    e.run("advpal_huesat_reset");
    EXPECT_EQ(samePal(e.colors(e.leftGrid()), &p, sizeof p), 0);
    EXPECT_EQ(e.leftGrid()->historyCount(), steps);
    EXPECT_EQ(hue->value(), 0);

    hue->setValue(30);
    // Apply has to keep exactly what the preview showed, so the previewed colour is remembered for
    // the comparison.
    const QRGBAColor previewed = e.colors(e.leftGrid())[2];
    e.run("advpal_huesat_apply");
    EXPECT_EQ(e.colors(e.leftGrid())[2], previewed);
    EXPECT_EQ(e.leftGrid()->historyCount(), steps + 1);
    EXPECT_EQ(hue->value(), 0);
    EXPECT_FALSE(e.hueSatPending());
    // The base moves along with Apply. The next preview is worked out from it, so without this
    // step the applied hue would be lost as soon as another slider moved.
    EXPECT_EQ(e.baseColors()[2], previewed);

    // an RGB preview follows a change of selection, from the base
    e.part<QSlider>("rgbR")->setValue(-100);
    select(e.leftGrid(), {7});
    // select() writes the mask silently, so the signal is sent by hand to make the editor redo its
    // preview. Entry 2 falls back to its base, the applied hue colour, and entry 7 goes from red
    // 200 to 200 - 100 = 100.
    emit e.leftGrid()->selectionChanged();
    now = e.colors(e.leftGrid());
    EXPECT_EQ(now[2], previewed);
    EXPECT_EQ(now[7].red, 100);

    // switching sides leaves the preview on the old side and zeroes the sliders
    e.part<QRadioButton>("imgpalOpt")->setChecked(true);
    EXPECT_EQ(e.currentGrid(), e.rightGrid());
    EXPECT_EQ(e.colors(e.leftGrid())[7].red, 100);
    EXPECT_EQ(e.part<QSlider>("rgbR")->value(), 0);
    // Nothing is pending once the sides are switched, even though the left palette still shows the
    // previewed red of 100.
    EXPECT_FALSE(e.rgbPending());
}

TEST(PalEditorTransfers, ColoursAndSelectionsBetweenThePalettes) {
    ScriptedPalEditor e(nullptr, nullptr, nullptr);
    QRGBPal l = filled(QRGBAColor(1, 1, 1)), r;
    // Red equals the index, so a copied entry tells which source entry it came from.
    for (int i = 0; i < 256; ++i)
        r[i] = QRGBAColor(quint8(i), 0, 0);
    e.setColors(e.leftGrid(), l);
    e.setColors(e.rightGrid(), r);
    select(e.rightGrid(), {10, 20, 30});
    // Three sources meet five targets. They are paired in order of index, 10 to 1, 20 to 2 and 30
    // to 3, and the surplus targets 4 and 5 keep their colours.
    select(e.leftGrid(), {1, 2, 3, 4, 5});
    e.run("advpal_colto_left");
    const QRGBPal now = e.colors(e.leftGrid());
    EXPECT_EQ(now[1], r[10]);
    EXPECT_EQ(now[2], r[20]);
    EXPECT_EQ(now[3], r[30]);
    EXPECT_EQ(now[4], l[4]);
    EXPECT_EQ(now[5], l[5]);
    e.run("advpal_selto_left");
    EXPECT_EQ(std::memcmp(e.leftGrid()->selectionMask(), e.rightGrid()->selectionMask(), 256), 0);

    // double click on the right palette while the left side is current
    e.colours = {QColor(9, 8, 7, 6)};
    // This sets an entry of the right palette whichever side is current. The alpha of the answer,
    // 6, is taken over too, and entry 20 on the left must not follow.
    e.setCor2(20);
    EXPECT_EQ(e.colors(e.rightGrid())[20], QRGBAColor(9, 8, 7, 6));
    EXPECT_EQ(e.colors(e.leftGrid())[20], l[20]);
}

TEST(PalEditorAlone, StartedWithoutAnArchive) {
    ScriptedPalEditor e(nullptr, nullptr, nullptr);
    // The dialog has not been shown yet, so isVisible() would be false for every child. isHidden()
    // is true only for those that were hidden explicitly.
    EXPECT_TRUE(e.part<QScrollBar>("imgSel")->isHidden());
    EXPECT_TRUE(e.part<QScrollBar>("palSel")->isHidden());
    EXPECT_FALSE(e.action("advpal_save_grpidx")->isEnabled());
    EXPECT_FALSE(e.action("advpal_commit_spr_changes")->isEnabled());
    EXPECT_TRUE(e.part<QRadioButton>("charOpt")->isChecked());
    // Without an archive to write to, the commit simply accepts the dialog. It is shown first so
    // that the check for its closing means something.
    e.show();
    e.run("advpal_commit_changes");
    EXPECT_EQ(e.result(), int(QDialog::Accepted));
    EXPECT_FALSE(e.isVisible());
}

// Committing writes through the archive: one undo step that gives the old
// colours back, the sharing question, and the colour count by the last
// distinct entry.
TEST(PalEditorArchive, CommitsAreUndoStepsOfTheArchive) {
    QSprites sprites(nullptr, 0, false);
    QRGBPal a = spr::rampPal(), b = spr::smallPal();
    QSpritePalette *pa = sprites.addRGBPalette(&a, false, 1, 1);
    sprites.addRGBPalette(&b, false, 2, 0);
    QSpritePalette *twin = sprites.addRGBPalette(&a, false, 3, 0); // shares (1,1)'s colours
    spr::addSprite(sprites, 0, 0, 0, 0, pa, spr::indexedImage(6, 4, 1));
    spr::addSprite(sprites, 4, 2, 0, 0, pa, spr::indexedImage(5, 3, 2));
    // Building the archive may leave steps behind. Clearing them makes sure that the undo calls
    // below only meet what the commits did.
    QSpritesTestAccess::history(sprites).clear();
    ScriptedPrompt prompt;
    QMap<QString, QString> paths;
    ScriptedPalEditor e(nullptr, &paths, &sprites);
    e.selectImage(1);
    e.selectPalette(0);
    // The labels show the pair of numbers that the sprite and the palette were added with, not
    // their positions 1 and 0 in the archive.
    EXPECT_EQ(e.part<QLabel>("imgSelLb")->text(), "4,2");
    EXPECT_EQ(e.part<QLabel>("palSelLb")->text(), "1,1");
    EXPECT_EQ(samePal(e.colors(e.leftGrid()), &a, sizeof a), 0);

    QRGBPal c = spr::smallPal(5); // entries 32..255 equal entry 255
    e.setColors(e.leftGrid(), c, false);
    prompt.answers = {QUserPrompt::No}; // only this palette
    e.run("advpal_commit_changes");
    ASSERT_EQ(prompt.boxes.size(), 1);
    EXPECT_EQ(prompt.boxes[0].title, "Palette changes");
    EXPECT_EQ(std::memcmp(pa->rgbPalette(), &c, sizeof c), 0);
    // Entries 32 to 255 are equal, so the last distinct one is 31 and the count is 32. Undoing the
    // commit must bring back the count of 256 together with the colours.
    EXPECT_EQ(pa->colorCount(), 32u);
    EXPECT_EQ(std::memcmp(twin->rgbPalette(), &a, sizeof a), 0) << "the twin keeps its colours";
    sprites.undo();
    sprites.undo();
    EXPECT_EQ(std::memcmp(pa->rgbPalette(), &a, sizeof a), 0) << "undo gives the colours back";
    EXPECT_EQ(pa->colorCount(), 256u);

    // One more distinct entry takes the expected count from 32 to 256, not to 33, so the count is
    // not simply the last distinct index plus one.
    c[32] = QRGBAColor(1, 2, 3);
    e.setColors(e.leftGrid(), c, false);
    prompt.answers = {QUserPrompt::Yes};
    e.run("advpal_commit_changes");
    EXPECT_EQ(pa->colorCount(), 256u);
    EXPECT_EQ(std::memcmp(twin->rgbPalette(), &c, sizeof c), 0) << "shared on Yes";

    // the sprite commit goes to the receiver with the browsed sprite current
    QSignalSpy spy(&e, SIGNAL(setSprite(QImage &)));
    // The archive's current sprite is set to a different one than the editor browses. The receiver
    // must find sprite 1 current while the signal runs, and afterwards sprite 0 must be current
    // again.
    sprites.setCurrentIndex(0);
    int seen = -1;
    QObject::connect(&e, &PalEditor::setSprite, [&](QImage &) { seen = sprites.currentIndex(); });
    e.run("advpal_commit_spr_changes");
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(sprites.currentIndex(), 0);
}

// ------------------------------------------------------------------ closing

// Closing the editor (Escape, its close button) with the Character palette changed asks first,
// whatever opened it: Save commits the palette where it goes (the archive's palette shown; the
// image editor that opened it, which takes it from an accepted dialog; alone, a palette file the
// user names), Discard closes without it, Cancel or the box closed keeps the dialog and the
// colours. A palette as it was given, or saved to a file, closes without a question.
TEST(PalEditorClosing, ChangesOfTheCharacterPaletteAreAskedAboutFirst) {
    const QString dir = scratch("palclosing");
    QRGBPal given = spr::rampPal(), changed = spr::smallPal(3);
    // Serves only as a parent. Having one is how the editor is told, in this test, that an image
    // editor opened it and will take the palette from an accepted result.
    QWidget imageEditor;
    struct Mode {
        const char *name;
        bool archive;
        QWidget *parent;
    } const modes[] = {{"alone", false, nullptr},
                       {"over the image editor", false, &imageEditor},
                       {"over an archive", true, nullptr}};
    struct Way {
        const char *name;
        std::function<void(PalEditor &)> close;
    } const ways[] = {{"Escape", [](PalEditor &e) { QTest::keyClick(&e, Qt::Key_Escape); }},
                      {"the close button", [](PalEditor &e) { e.close(); }}};
    // NoButton stands for the question box being closed without a choice and must act like Cancel.
    // Three modes, two ways of closing and four answers make 24 rounds.
    const QUserPrompt::Button answers[] = {QUserPrompt::Cancel, QUserPrompt::NoButton, QUserPrompt::Discard,
                                           QUserPrompt::Save};
    for (const Mode &mode : modes)
        for (const Way &way : ways)
            for (QUserPrompt::Button answer : answers) {
                SCOPED_TRACE(std::string(mode.name) + ", " + way.name + ", answer " +
                             std::to_string(int(answer)));
                // Built anew for each round, because Save over the archive rewrites the palette
                // and would spoil the starting point of the next round.
                QSprites sprites(nullptr, 0, false);
                QSpritePalette *kept = sprites.addRGBPalette(&given, false, 1, 1);
                spr::addSprite(sprites, 0, 0, 0, 0, kept, spr::indexedImage(6, 4, 1));
                ScriptedPrompt prompt;
                QMap<QString, QString> paths;
                ScriptedPalEditor e(mode.parent, &paths, mode.archive ? &sprites : nullptr);
                const QString file = dir + QStringLiteral("/kept.act");
                // The path is shared by all rounds, so a file written by an earlier Save has to go
                // before its absence or contents can be checked.
                QFile::remove(file);
                e.saveFile = file;
                if (mode.archive) {
                    e.selectImage(0);
                    e.selectPalette(0);
                } else {
                    // Loads the palette as the given one, so the editor starts without changes.
                    // The archive mode reaches the same state by selecting sprite and palette.
                    e.setImage(&given, spr::indexedImage(6, 4, 1));
                }
                e.show();
                ASSERT_FALSE(e.hasChanges());
                // The history is left alone here, so the new colours count as a change and closing
                // has to ask.
                e.setColors(e.leftGrid(), changed, false);
                ASSERT_TRUE(e.hasChanges());
                prompt.answers = {answer};
                way.close(e);
                ASSERT_EQ(prompt.boxes.size(), 1);
                EXPECT_EQ(prompt.boxes[0].buttons,
                          QUserPrompt::Save | QUserPrompt::Discard | QUserPrompt::Cancel);
                const bool open = answer == QUserPrompt::Cancel || answer == QUserPrompt::NoButton;
                EXPECT_EQ(e.isVisible(), open);
                // The colours stay in the grid whatever the answer was. Discard closes the dialog
                // but does not put the given palette back.
                EXPECT_EQ(samePal(e.colors(e.leftGrid()), &changed, sizeof changed), 0);
                // where the palette went: the archive's palette, the dialog's result, the file
                const bool saved = answer == QUserPrompt::Save;
                // Only Save over the archive may write to the archive's palette. The archive
                // exists in the other modes as well and must come through them unchanged.
                EXPECT_EQ(
                    samePal(*kept->rgbPalette(), saved && mode.archive ? &changed : &given, sizeof given), 0);
                if (!open) {
                    // Accepted tells the opener to take the palette, so it is expected only for
                    // Save with a parent. Saving to the archive or to a file still ends in
                    // Rejected, as Discard does.
                    EXPECT_EQ(e.result(), int(saved && mode.parent ? QDialog::Accepted : QDialog::Rejected));
                }
                if (saved && !mode.archive && !mode.parent) {
                    QRGBPal written;
                    QRGBPalette reader(&written);
                    ASSERT_TRUE(reader.fromFile(file)) << "nothing written to " << file.toStdString();
                    // Compared without alpha, since the ACT format stores only red, green and
                    // blue.
                    for (int i = 0; i < 256; ++i)
                        EXPECT_EQ(written[i].toRGB(), changed[i].toRGB()) << "entry " << i;
                } else {
                    // No other combination may write a file, not even Save when the palette goes
                    // to the archive or to the image editor.
                    EXPECT_FALSE(QFile::exists(file));
                }
            }

    // unchanged, or saved to a file: closed at once
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        ScriptedPrompt prompt;
        QMap<QString, QString> paths;
        ScriptedPalEditor unchanged(nullptr, &paths, nullptr), saved(nullptr, &paths, nullptr);
        saved.saveFile = dir + QStringLiteral("/saved.act");
        saved.setColors(saved.leftGrid(), changed, false);
        // Saving to a file settles the change, so this editor must close as quietly as the one
        // that was never edited.
        saved.run("advpal_save");
        for (ScriptedPalEditor *e : {&unchanged, &saved}) {
            e->show();
            way.close(*e);
            EXPECT_FALSE(e->isVisible());
        }
        EXPECT_TRUE(prompt.boxes.isEmpty());
    }
}

// Over an archive, choosing another palette or sprite loads its palette into the Character side:
// with changes there, the question comes first. Cancel keeps the colours and sets the selector
// back; Save commits them to the palette they were made on, then the other is shown; Discard
// shows the other.
TEST(PalEditorClosing, BrowsingTheArchiveAsksAboutChangesFirst) {
    QSprites sprites(nullptr, 0, false);
    QRGBPal a = spr::rampPal(), b = spr::smallPal(), changed = spr::smallPal(7);
    QSpritePalette *pa = sprites.addRGBPalette(&a, false, 1, 1);
    QSpritePalette *pb = sprites.addRGBPalette(&b, false, 2, 0);
    // Both sprites use the first palette. Choosing the other sprite therefore reloads that same
    // palette, while choosing the other palette shows different colours.
    spr::addSprite(sprites, 0, 0, 0, 0, pa, spr::indexedImage(6, 4, 1));
    spr::addSprite(sprites, 0, 1, 0, 0, pa, spr::indexedImage(5, 3, 2));
    // After Save through imgSel the Character side shows the changed colours again, because the
    // second sprite uses the palette just committed. Discard reloads that palette's old colours.
    // Through palSel both answers show the second palette, and only Save alters the first.
    struct Case {
        const char *selector;
        QUserPrompt::Button answer;
        const QRGBPal *shown; // the Character palette after the answer
        const QRGBPal *first; // the archive's first palette after it
    } const cases[] = {
        {"palSel", QUserPrompt::Cancel, &changed, &a}, {"palSel", QUserPrompt::Discard, &b, &a},
        {"palSel", QUserPrompt::Save, &b, &changed},   {"imgSel", QUserPrompt::Cancel, &changed, &a},
        {"imgSel", QUserPrompt::Discard, &a, &a},      {"imgSel", QUserPrompt::Save, &changed, &changed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.selector) + ", answer " + std::to_string(int(c.answer)));
        // The archive is shared by all cases and Save rewrites this palette, so it gets its first
        // colours back before each one.
        pa->setPal(&a, QSpriteShareMode::NoShare);
        ScriptedPrompt prompt;
        QMap<QString, QString> paths;
        ScriptedPalEditor e(nullptr, &paths, &sprites);
        e.selectImage(0);
        e.selectPalette(0);
        e.setColors(e.leftGrid(), changed, false);
        prompt.answers = {c.answer};
        // Moving the scroll bar raises the question inside this call, so the answer has to be
        // queued first and its effects can be checked right after. On Cancel the value goes back
        // from 1 to 0.
        e.part<QScrollBar>(c.selector)->setValue(1);
        ASSERT_EQ(prompt.boxes.size(), 1);
        EXPECT_EQ(prompt.boxes[0].buttons, QUserPrompt::Save | QUserPrompt::Discard | QUserPrompt::Cancel);
        EXPECT_EQ(e.part<QScrollBar>(c.selector)->value(), c.answer == QUserPrompt::Cancel ? 0 : 1);
        EXPECT_EQ(samePal(e.colors(e.leftGrid()), c.shown, sizeof changed), 0);
        EXPECT_EQ(samePal(*pa->rgbPalette(), c.first, sizeof a), 0);
        // The second palette is only ever looked at, so no answer may write the changed colours
        // into it.
        EXPECT_EQ(samePal(*pb->rgbPalette(), &b, sizeof b), 0);
    }
}

// ------------------------------------------------------------------ files

TEST(PalEditorFiles, UnreadablePaletteLeavesThePaletteAlone) {
    const QString dir = scratch("palfiles");
    ScriptedPrompt prompt;
    QMap<QString, QString> paths;
    ScriptedPalEditor e(nullptr, &paths, nullptr);
    const QRGBPal p = spr::rampPal(4);
    e.setColors(e.leftGrid(), p);
    // A failed open must not leave a history step either, since it would undo nothing.
    const int steps = e.leftGrid()->historyCount();
    // The file starts with the RIFF signature but has no palette in it, so it gets past a look at
    // its name and its first bytes and fails on its contents.
    QFile junk(dir + "/junk.pal");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("RIFF\x04\0\0\0PAL ");
    junk.close();
    e.openFiles = QStringList{dir + "/junk.pal"};
    e.run("advpal_open");
    EXPECT_EQ(samePal(e.colors(e.leftGrid()), &p, sizeof p), 0);
    EXPECT_EQ(e.leftGrid()->historyCount(), steps);
    ASSERT_EQ(prompt.boxes.size(), 1);
    EXPECT_TRUE(prompt.boxes[0].text.contains("junk.pal"));
    // The directory is remembered even though the file could not be read.
    EXPECT_EQ(paths.value("pal_path"), dir);

    // a palette saved and opened again comes back (ACT keeps no alpha)
    e.saveFile = dir + "/back.act";
    e.run("advpal_save");
    // Blackens the palette first, so the colours found afterwards can only have come from the
    // file.
    e.setColors(e.leftGrid(), filled(QRGBAColor(0, 0, 0)));
    e.openFiles = QStringList{dir + "/back.act"};
    e.run("advpal_open");
    const QRGBPal now = e.colors(e.leftGrid());
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(now[i].toRGB(), p[i].toRGB()) << i;
}

TEST(PalEditorFiles, OpeningAnIndexedImageAsksForItsPalette) {
    const QString dir = scratch("imgfiles");
    ScriptedPrompt prompt;
    QMap<QString, QString> paths;
    ScriptedPalEditor e(nullptr, &paths, nullptr);
    QImage img = spr::indexedImage(6, 4, 3);
    QVector<QRgb> table;
    // Red equals the index, which makes the picture's own table easy to tell from the editor's
    // palette.
    for (int i = 0; i < 256; ++i)
        table << qRgb(i, 3, 3);
    img.setColorTable(table);
    ASSERT_TRUE(img.save(dir + "/ix.png"));
    const QRGBPal p = spr::rampPal(2);
    e.setColors(e.leftGrid(), p);
    e.openFiles = QStringList{dir + "/ix.png"};
    // With No the picture is still loaded with its own colour table and only the Character palette
    // stays. Yes, further down, also brings the table into the palette.
    prompt.answers = {QUserPrompt::No};
    e.run("advpal_open_img");
    EXPECT_EQ(samePal(e.colors(e.leftGrid()), &p, sizeof p), 0);
    EXPECT_EQ(e.leftImage()->image().colorTable().value(5), qRgb(5, 3, 3));
    // Image files have a remembered directory of their own, apart from the pal_path used for
    // palette files.
    EXPECT_EQ(paths.value("spr_path"), dir);
    e.openFiles = QStringList{dir + "/ix.png"};
    prompt.answers = {QUserPrompt::Yes};
    e.run("advpal_open_img");
    EXPECT_EQ(e.colors(e.leftGrid())[5], QRGBAColor(5, 3, 3));
}

TEST(PalEditorImages, OptimalAndGrayscalePalettes) {
    ScriptedPalEditor e(nullptr, nullptr, nullptr);
    // No palette is passed, so the editor has to make one from the picture. Its 40 colours fill
    // entries 0 to 39 as opaque, and entry 40 is the first zero entry.
    e.setImage(nullptr, distinctColours(40));
    // the true-colour picture came in indexed, with its 40 colours as the palette
    EXPECT_EQ(e.leftImage()->image().format(), QImage::Format_Indexed8);
    QRGBPal now = e.colors(e.leftGrid());
    EXPECT_EQ(now[39].alpha, 255);
    EXPECT_EQ(now[40], QRGBAColor(0, 0, 0, 0));

    // all pixels of the transparent colour: that one colour, then zero entries
    QImage flat(4, 4, QImage::Format_RGB32);
    flat.fill(qRgb(10, 200, 30));
    QRGBPal base = filled(QRGBAColor(0, 0, 0));
    // Entry 0 has alpha 0 and the same colour as every pixel. The result must keep that colour as
    // it is, not turned grey, but with alpha 255.
    base[0] = QRGBAColor(10, 200, 30, 0);
    e.setImage(&base, flat);
    e.setColors(e.leftGrid(), base);
    e.run("advpal_grayscale");
    now = e.colors(e.leftGrid());
    EXPECT_EQ(now[0], QRGBAColor(10, 200, 30, 255));
    EXPECT_EQ(now[1], QRGBAColor(0, 0, 0, 0));
}

// ------------------------------------------------------------------ batch commands

TEST(PalEditorBatch, GeneratesOnePaletteFromImageFiles) {
    const QString dir = scratch("genpal");
    ScriptedPrompt prompt;
    QMap<QString, QString> paths;
    ScriptedPalEditor e(nullptr, &paths, nullptr);
    ASSERT_TRUE(distinctColours(40).save(dir + "/a.png"));
    // The two pictures differ in their number of colours, 40 against 10, so the count of opaque
    // entries later tells which files were read.
    ASSERT_TRUE(distinctColours(10, 3).save(dir + "/b.png"));
    QFile bad(dir + "/bad.png");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a picture");
    bad.close();

    e.openFiles = QStringList{dir + "/a.png"};
    e.run("advpal_gen_pal_imgs");
    QRGBPal now = e.colors(e.leftGrid());
    // Entries in use have alpha 255 and the unused rest alpha 0, so counting opaque entries gives
    // the number of colours found.
    int opaque = 0;
    for (const QRGBAColor &c : now.colors)
        opaque += c.alpha == 255;
    EXPECT_EQ(opaque, 40);
    EXPECT_EQ(now[40], QRGBAColor(0, 0, 0, 0));
    EXPECT_EQ(paths.value("spr_path"), dir);

    // Abort after the first file: the palette of what was read
    e.openFiles = QStringList{dir + "/b.png", dir + "/a.png"};
    // b.png comes first and is read, then the progress value 1 stops the batch before a.png. Ten
    // opaque entries show that a.png added nothing.
    e.abortAfter = 1;
    e.run("advpal_gen_pal_imgs");
    opaque = 0;
    for (const QRGBAColor &c : e.colors(e.leftGrid()).colors)
        opaque += c.alpha == 255;
    EXPECT_EQ(opaque, 10);
    e.abortAfter = -1;

    // an unreadable file is counted; with nothing readable the palette stays
    e.openFiles = QStringList{dir + "/bad.png", dir + "/a.png"};
    e.run("advpal_gen_pal_imgs");
    ASSERT_EQ(prompt.boxes.size(), 1);
    EXPECT_EQ(prompt.boxes[0].text, "1 of 2 failed");
    // Taken after the batch that read a.png, so the next one, with no readable file at all, can be
    // shown to leave this palette in place.
    const QRGBPal before = e.colors(e.leftGrid());
    e.openFiles = QStringList{dir + "/bad.png"};
    e.run("advpal_gen_pal_imgs");
    EXPECT_EQ(samePal(e.colors(e.leftGrid()), &before, sizeof before), 0);
    ASSERT_EQ(prompt.boxes.size(), 2);
    // When the only file fails, the message names it; the mixed batch above reported a count
    // instead.
    EXPECT_TRUE(prompt.boxes[1].text.contains("bad.png"));
}

TEST(PalEditorBatch, InsertsThePaletteIntoImageFiles) {
    const QString dir = scratch("inspal");
    ScriptedPrompt prompt;
    ScriptedPalEditor e(nullptr, nullptr, nullptr);
    // Black everywhere except entries 1 and 2, which gives a reddish and a bluish pixel one clear
    // nearest entry each: (240, 10, 10) goes to 1 and (5, 5, 240) to 2.
    QRGBPal p = filled(QRGBAColor(0, 0, 0));
    p[1] = QRGBAColor(250, 0, 0);
    p[2] = QRGBAColor(0, 0, 250);
    e.setColors(e.leftGrid(), p);
    QImage rgb(3, 1, QImage::Format_RGB888);
    rgb.setPixel(0, 0, qRgb(240, 10, 10));
    rgb.setPixel(1, 0, qRgb(5, 5, 240));
    rgb.setPixel(2, 0, qRgb(0, 0, 0));
    ASSERT_TRUE(rgb.save(dir + "/rgb.png"));
    QImage ix = spr::indexedImage(4, 2, 9);
    // Every index has the same colour, (250, 1, 1), which is nearest to entry 1. Finding index 1
    // afterwards shows that pixels are matched by colour and do not keep their old index.
    ix.setColorTable(QVector<QRgb>(256, qRgb(250, 1, 1)));
    ASSERT_TRUE(saveImage(dir + "/old.pcx", ix));
    // A directory with a picture's name cannot be read as an image. It supplies the one failure
    // out of three, and it must still be a directory at the end.
    QDir().mkpath(dir + "/folder.png");

    e.openFiles = QStringList{dir + "/rgb.png", dir + "/old.pcx", dir + "/folder.png"};
    e.run("advpal_insert_pal_imgs");
    const QImage back = QImage(dir + "/rgb.png");
    ASSERT_EQ(back.format(), QImage::Format_Indexed8);
    EXPECT_EQ(back.pixelIndex(0, 0), 1);
    EXPECT_EQ(back.pixelIndex(1, 0), 2);
    EXPECT_EQ(back.colorTable().value(2), qRgb(0, 0, 250));
    // Read with loadImage because QImage has no PCX reader of its own.
    const QImage pcx = loadImage(dir + "/old.pcx");
    ASSERT_EQ(pcx.format(), QImage::Format_Indexed8);
    EXPECT_EQ(pcx.pixelIndex(0, 0), 1) << "still PCX, with the palette";
    ASSERT_EQ(prompt.boxes.size(), 1);
    EXPECT_EQ(prompt.boxes[0].text, "1 of 3 failed");
    EXPECT_TRUE(QFileInfo(dir + "/folder.png").isDir());
}

// ------------------------------------------------------------------ the image swatch

TEST(ImageSwatch, PicksIndexesAtTheZoom) {
    QImageWidget w;
    QImage img(4, 2, QImage::Format_Indexed8);
    img.setColorTable(QVector<QRgb>(256, qRgb(1, 1, 1)));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            img.setPixel(x, y, uint(10 * y + x));
    w.setImage(img);
    w.setZoom(4);
    EXPECT_EQ(w.size(), QSize(16, 8));
    QSignalSpy spy(&w, SIGNAL(colorClicked(uchar, bool)));
    // At zoom 4 the point (9.9, 3.0) falls in column 9.9 / 4 = 2 and row 0, which has index 2.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(9.9, 3.0), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&w, &press);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<uchar>(), 2);
    EXPECT_TRUE(spy.at(0).at(1).toBool());
    // A move names no button of its own, but the left one is held, so dragging goes on picking.
    // (5, 5) is column 1, row 1, index 11.
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &move);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(0).value<uchar>(), 11);
    // The widget is 16 wide, so x = 16.0 is the first position outside: 16 / 4 = 4, and the
    // columns end at 3. Dragging out must report nothing.
    QMouseEvent outside(QEvent::MouseMove, QPointF(16.0, 2), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &outside);
    EXPECT_EQ(spy.count(), 2);
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(1, 1), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&w, &right);
    ASSERT_EQ(spy.count(), 3);
    // The signal's second argument is true for the left button and false for the right.
    EXPECT_FALSE(spy.at(2).at(1).toBool());

    // a new palette changes what is shown, not what is picked
    QRGBPal red = filled(QRGBAColor(255, 0, 0));
    w.setPalette(&red);
    EXPECT_EQ(w.image().colorTable().value(2), qRgb(255, 0, 0));
    EXPECT_EQ(w.sourceImage().colorTable().value(2), qRgb(1, 1, 1));

    // a true-colour picture never reports
    QImageWidget t;
    t.setImage(distinctColours(3));
    QSignalSpy none(&t, SIGNAL(colorClicked(uchar, bool)));
    QMouseEvent p2(QEvent::MouseButtonPress, QPointF(1, 0), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&t, &p2);
    EXPECT_EQ(none.count(), 0);
}
