// The advanced palette editor's palette operations, effects, file commands and
// the two batch commands over image files.
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>

#include <cstring>

#include "editor/editors/common/editorparts.h"
#include "editor/editors/palettes/paleditor.h"
#include "editor/editors/palettes/palettebatch.h"
#include "editor/editors/palettes/qimagewidget.h"
#include "editor/editors/palettes/qpalettewidget.h"
#include "editor/frame/qinterface.h"
#include "editor/imaging/qoctreequantizer.h"
#include "editor/model/pcximage.h"
#include "editor/model/qimageutils.h"
#include "editor/settings/dialogowner.h"
#include "editor/settings/shellhelpers.h"

namespace {

// The combined pattern stands first because a Qt file dialog starts on the first entry of a ";;"
// list, so all three formats are listed until the user narrows the choice.
QString imageFilter() {
    return QInterface::uiText(337) + QStringLiteral(" (*.pcx *.png *.bmp);;"
                                                    "Personal Computer eXchange (*.pcx);;"
                                                    "Portable Network Graphic (*.png);;Bitmap (*.bmp)");
}

} // namespace

// ------------------------------------------------------------------ palette operations

void PalEditor::swPos() {
    resetEffect(true, true);
    current->palette()->reverse(current->selectionMask(), false);
}

// Scans the 256-entry selection mask from the bottom, or from the top when `last` is set, and
// stops at the first hit. With entries 3 and 7 selected, `last` false ends at i = 3, while `last`
// true ends at n = 248, which is i = 255 - 248 = 7.
QColor PalEditor::selectedColor(bool last, const QColor &none) const {
    QColor found = none;
    const quint8 *selection = current->selectionMask();
    for (int n = 0; n < 256; ++n) {
        const int i = last ? 255 - n : n;
        if (selection[i]) {
            // Fills `found` in place. Until a selected entry is met it still holds `none`, which
            // is therefore the result for an empty selection.
            current->palette()->color(quint8(i)).toQColor(found);
            break;
        }
    }
    return found;
}

// The lowest selected entry proposes the start colour and the highest the end colour. The gradient
// is written only once both answers are valid, so cancelling either question means no gradient is
// applied.
void PalEditor::grad() {
    resetEffect(true, true);
    // the colours the gradient goes between open at those of its ends
    gradStart = askColor(selectedColor(false, gradStart), tr("Start color"), true);
    if (!gradStart.isValid()) return;
    gradEnd = askColor(selectedColor(true, gradEnd), tr("End color"), true);
    if (!gradEnd.isValid()) return;
    current->palette()->gradientSelection(current->selectionMask(), QRGBColor(gradStart), QRGBColor(gradEnd));
}

// One colour goes to the whole selection. The question opens at the lowest selected entry, or at
// white when nothing is selected, and it offers alpha because the fill takes a colour with an
// alpha channel.
void PalEditor::setCor() {
    const quint8 *selection = current->selectionMask();
    const QColor chosen = askColor(selectedColor(false, Qt::white), tr("Color"), true);
    if (!chosen.isValid()) return;
    current->palette()->fill(selection, QRGBAColor(chosen));
}

// The colour asked for is the one that takes the place of duplicates, with magenta proposed. The
// empty title requests the plain dialog without options.
void PalEditor::delDupl() {
    resetEffect(true, true);
    const QColor chosen = askColor(Qt::magenta, QString(), false);
    if (!chosen.isValid()) return;
    current->palette()->replaceDuplicates(QRGBColor(chosen));
}

// The other side's colours are copied out and merged from that copy, so only the current palette
// is written.
void PalEditor::addDiff() {
    resetEffect(true, true);
    QRGBPal other;
    otherGrid()->palette()->colors(&other);
    current->palette()->mergeColors(&other);
}

void PalEditor::optPal() {
    resetEffect(true, true);
    const QImage image = currentImg->sourceImage();
    if (image.isNull()) return;
    // 256 is the number of entries a palette holds, so the resulting table fits in it.
    QOctreeQuantizer quantizer(256, 8);
    quantizer.addImage(image);
    QRGBPal colours;
    colorTableToPal(quantizer.palette(), &colours);
    current->palette()->setColors(&colours);
}

void PalEditor::autoOrg() {
    resetEffect(true, true);
    current->palette()->sortBySimilarity();
}

// Turns both the image and the palette of the current side to gray. The palette is built from the
// gray pixels, not by graying the old entries.
void PalEditor::grayScale() {
    resetEffect(true, true);
    if (currentImg->sourceImage().isNull()) return;
    const QRGBAColor t = base[0];
    // RGB32 stores each pixel as one QRgb, which the cast of the scan line below relies on. The
    // edits go to this separate image, not to the widget's source.
    QImage gray = currentImg->sourceImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < gray.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(gray.scanLine(y));
        for (int x = 0; x < gray.width(); ++x) {
            const QRgb p = line[x];
            // Pixels with the colour of base entry 0 keep it, so that colour is not lost among the
            // grays. The match is by red, green and blue, not by index, so it holds for every
            // pixel of that colour.
            if (qRed(p) == t.red && qGreen(p) == t.green && qBlue(p) == t.blue) continue;
            // A plain average of the channels: (200, 100, 30) gives 330 / 3 = 110.
            const int g = (qRed(p) + qGreen(p) + qBlue(p)) / 3;
            line[x] = qRgb(g, g, g);
        }
    }
    QOctreeQuantizer quantizer(256, 3);
    quantizer.addImage(gray);
    const QVector<QRgb> table = quantizer.palette();
    // The image is indexed with the same table that the palette takes below, so a pixel's index
    // means the same entry in both.
    currentImg->setImage(gray.convertToFormat(QImage::Format_Indexed8, table));
    QRGBPal colours;
    colorTableToPal(table, &colours);
    current->palette()->setColors(&colours);
}

void PalEditor::undo() {
    resetEffect(true, true);
    current->undo();
}

void PalEditor::redo() {
    resetEffect(true, true);
    current->redo();
}

// The counterpart of optPal: here the palette stays and the image is indexed anew to fit it.
void PalEditor::adaptImg() {
    resetEffect(true, true);
    if (currentImg->sourceImage().isNull()) return;
    QRGBPal colours;
    current->palette()->colors(&colours);
    currentImg->setImage(convertToIndexed(currentImg->sourceImage(), &colours));
    preview(&colours, true);
}

void PalEditor::invertAll() {
    QRGBPal colours;
    current->palette()->colors(&colours);
    // Alpha in the two end entries belongs to the position, not to the colour. It is saved before
    // reversePal and put back after, so an entry 0 with alpha 0 still has alpha 0 afterwards.
    const quint8 first = colours[0].alpha, last = colours[255].alpha;
    reversePal(&colours);
    colours[0].alpha = first;
    colours[255].alpha = last;
    current->palette()->setColors(&colours);
}

void PalEditor::effectApply() {
    resetEffect(true, true);
    // The combo box counts from 0 and swapChannels is given numbers from 1, so the first effect in
    // the list is passed as 1. The order of the list must match that numbering.
    current->palette()->swapChannels(effects->currentIndex() + 1, current->selectionMask());
}

// ------------------------------------------------------------------ files

void PalEditor::open() {
    const QString file = askOpenFile(tr("Open palette"), paletteFolder(), paletteFilter());
    if (file.isEmpty()) return;
    // The folder is remembered before the file is read, so it is kept even when loading fails.
    rememberFolder(QStringLiteral("pal_path"), file);
    resetEffect(true, true);
    // read apart first: an unreadable file leaves the palette as it was
    QRGBPal table;
    // Each entry starts as opaque black, so one that the loader does not write still has a defined
    // colour.
    for (QRGBAColor &c : table.colors)
        c = QRGBAColor(0, 0, 0, 255);
    // The loader works on `table` itself, which is why `table` is handed to setColors after the
    // load.
    QRGBPalette loader(&table);
    if (!loader.fromFile(file)) {
        warnUnreadable(tr("Open palette"), file);
        return;
    }
    current->palette()->setColors(&table);
}

void PalEditor::save() {
    const QString file =
        askSaveFile(tr("Save palette"), paletteFolder(), QStringLiteral("ACT palette (*.act)"));
    if (file.isEmpty()) return;
    rememberFolder(QStringLiteral("pal_path"), file);
    QString why;
    // A failed save returns before keepCommitted, so unsaved changes of the Character palette
    // still count as changes.
    if (!current->palette()->toFile(file, &why)) {
        promptWarning(tr("Save palette"), why);
        return;
    }
    // the Character palette saved is kept: closing no longer asks about it
    if (current == left) keepCommitted();
}

void PalEditor::openImg() {
    const QString file = askOpenFile(tr("Open image"), imageFolder(), imageFilter());
    if (file.isEmpty()) return;
    rememberFolder(QStringLiteral("spr_path"), file);
    QImage image = loadImage(file);
    if (image.isNull()) {
        warnUnreadable(tr("Open image"), file);
        return;
    }
    // An indexed image is shown whichever answer is given; the answer only decides whether its
    // colour table replaces the current palette. Any other image goes through toIndexed, which
    // gives the current palette an optimal one without asking.
    if (image.format() == QImage::Format_Indexed8) {
        if (QUserPrompt::current()->ask(QUserPrompt::Question, tr("Open palette"),
                                        tr("This image is color indexed. Do you want to load the palette?"),
                                        QUserPrompt::Yes | QUserPrompt::No,
                                        QUserPrompt::No) == QUserPrompt::Yes) {
            resetEffect(true, true);
            QRGBPal colours;
            // A colour table may have fewer than 256 entries, so the palette is zeroed first to
            // leave no entry undefined. The cast to void pointer keeps compilers from warning
            // about memset on a class type.
            std::memset(static_cast<void *>(&colours), 0, sizeof colours);
            colorTableToPal(image.colorTable(), &colours);
            current->palette()->setColors(&colours);
        }
    } else {
        image = toIndexed(image);
    }
    currentImg->setImage(image);
}

void PalEditor::saveImg() {
    const QString file = askSaveFile(
        tr("Save image"), imageFolder(),
        QStringLiteral(
            "Portable Network Graphic (*.png);;Personal Computer eXchange (*.pcx);;Bitmap (*.bmp)"));
    if (file.isEmpty()) return;
    rememberFolder(QStringLiteral("spr_path"), file);
    QString why;
    if (!saveImage(file, currentImg->image(), &why)) promptWarning(tr("Save image"), why);
}

// ------------------------------------------------------------------ batch commands over image files

QStringList PalEditor::askBatchFiles() {
    const QStringList files = askOpenFiles(tr("Open image"), imageFolder(), imageFilter());
    // Only the first file sets the remembered folder. An empty list means the question was
    // cancelled, and both batch commands stop on it.
    if (!files.isEmpty()) rememberFolder(QStringLiteral("spr_path"), files.first());
    return files;
}

void PalEditor::genPal() {
    resetEffect(true, true);
    const QStringList files = askBatchFiles();
    if (files.isEmpty()) return;
    // One quantizer gathers the colours of all the files, so the palette is a compromise for the
    // whole set.
    QOctreeQuantizer quantizer(256, 8);
    QProgressDialog progress(tr("Generating palette... please wait!"), tr("Abort"), 0, files.size(), this);
    makeModal(&progress, Qt::WindowModal);
    QStringList failed;
    int read = 0;
    for (int i = 0; i < files.size(); ++i) {
        // Abort is checked before and after each file. Stopping keeps what was gathered: after 3
        // readable files of 10, the palette is still built from those 3.
        if (!progressTo(&progress, i)) break;
        if (addImageFileColors(quantizer, files.at(i)))
            ++read;
        else
            failed << files.at(i);
        if (progress.wasCanceled()) break;
    }
    progress.setValue(files.size());
    // without a single image read the palette stays as it was
    if (read > 0) {
        QRGBPal colours;
        colorTableToPal(quantizer.palette(), &colours);
        current->palette()->setColors(&colours);
    }
    // A single chosen file is named in the warning; otherwise only counts are given, such as "2 of
    // 10 failed". The total is the number of files chosen, even after an abort.
    if (failed.size() == 1 && files.size() == 1)
        warnUnreadable(tr("Generate palette"), failed.first());
    else if (!failed.isEmpty())
        promptWarning(tr("Generate palette"), tr("%1 of %2 failed").arg(failed.size()).arg(files.size()));
}

void PalEditor::insPal() {
    const QStringList files = askBatchFiles();
    if (files.isEmpty()) return;
    QProgressDialog progress(tr("Inserting palette in the images... please wait!"), tr("Abort"), 0,
                             files.size(), this);
    makeModal(&progress, Qt::WindowModal);
    QStringList failed;
    for (int i = 0; i < files.size(); ++i) {
        if (!progressTo(&progress, i)) break;
        QRGBPal colours;
        // Copied out anew for each file, so nothing done to one copy carries over to the next
        // image.
        current->palette()->colors(&colours);
        // The image files themselves are rewritten one at a time. Aborting only skips the
        // remaining ones; those already done keep the new palette.
        if (!insertPaletteIntoImageFile(files.at(i), &colours)) failed << files.at(i);
        if (progress.wasCanceled()) break;
    }
    progress.setValue(files.size());
    if (failed.size() == 1 && files.size() == 1)
        promptWarning(tr("Insert palette"), tr("The image file \"%1\" cannot be read or written.")
                                                .arg(QDir::toNativeSeparators(failed.first())));
    else if (!failed.isEmpty())
        promptWarning(tr("Insert palette"), tr("%1 of %2 failed").arg(failed.size()).arg(files.size()));
}
