// The sprites editor's commands that move sprites between the archive and
// files or other open projects: images written plain or aligned on a common
// canvas (with the common axis offered as axis.txt), export and import through
// a list file, import from another open project and the sprite-sheet viewer.
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include "editor/editors/common/editorparts.h"
#include "editor/editors/common/importdialogs.h"
#include "editor/editors/sprites/qspriteseditor.h"
#include "editor/editors/common/rangedialogs.h"
#include "editor/editors/sprites/sprsheetdlg.h"
#include "editor/frame/qinterface.h"
#include "editor/frame/qprogress.h"
#include "editor/model/pcximage.h"
#include "editor/model/qarchiveio.h"
#include "editor/model/qsprites.h"
#include "editor/project/qproject.h"
#include "editor/settings/qkitsavefile.h"
#include "editor/settings/qtarkomodel.h"
#include "editor/settings/shellhelpers.h"

namespace {

const char *const imageFilter =
    "Portable Network Graphic (*.png);;Personal Computer eXchange (*.pcx);;Bitmap (*.bmp)";

} // namespace

QString QSpritesEditor::askFileName(const QString &caption, const QString &folder, const QString &filter,
                                    bool save) {
    return save ? askSaveFileName(mainWindow(), caption, folder, filter)
                : askOpenFileName(mainWindow(), caption, folder, filter);
}

// Stores the folder under the same spr_path key that spriteFolder() reads, in the settings and in
// the project. Call it only with a name the user has confirmed, never with an empty one.
void QSpritesEditor::rememberFolder(const QString &file) {
    const QString folder = QFileInfo(file).absolutePath();
    tarkoModel()->settings[QStringLiteral("spr_path")] = folder;
    if (project) project->setLastPath(QStringLiteral("spr_path"), folder);
}

// Lists positions in archive order. Outside the Group mode it takes every sprite, so the callers
// deal with Current before they get here.
QList<int> QSpritesEditor::savedPositions(const SaveItemResult &r, bool interval) const {
    QList<int> out;
    for (int i = 0; i < sprites->count(); ++i) {
        const QSprite *s = sprites->at(uint(i));
        if (r.mode == SaveItemResult::Group) {
            if (qint64(s->itemGroup()) != r.group) continue;
            // Both ends belong to the interval: 3 to 5 keeps the indexes 3, 4 and 5. Indexes are
            // compared as qint64, so a negative bound is not turned into a huge unsigned number.
            if (interval && r.interval &&
                (qint64(s->itemIndex()) < r.start || qint64(s->itemIndex()) > r.end))
                continue;
        }
        out << i;
    }
    return out;
}

// Asks first what to save and then where. `r` and `file` may be used only after true, since a
// cancelled file dialog leaves `r` already filled. True also guarantees a current sprite, which
// both callers rely on.
bool QSpritesEditor::askSaveImages(unsigned captionId, SaveItemResult &r, QString &file) {
    if (!sprites || !currentSprite()) return false;
    makeCurrent();
    SaveItem dialog(mainWindow(), int(currentSprite()->itemGroup()));
    if (dialog.exec() != QDialog::Accepted) return false;
    r = dialog.result();
    file = askFileName(QInterface::uiText(captionId), spriteFolder(), QLatin1String(imageFilter), true);
    if (file.isEmpty()) return false;
    rememberFolder(file);
    return true;
}

// Says the images that could not be saved, each with its reason, in one box
// over the window (the first ten, and how many more).
static void reportUnsaved(const QStringList &failures) {
    if (failures.isEmpty()) return;
    // With 12 failures the box lists 10 and adds "... and 2 more"; with 10 or fewer the extra line
    // is left out.
    QStringList shown = failures.mid(0, 10);
    if (failures.size() > shown.size())
        shown << QObject::tr("... and %n more", "", failures.size() - shown.size());
    promptCritical(QObject::tr("Save images"),
                   QObject::tr("%n image(s) could not be saved:", "", failures.size()) + QLatin1Char('\n') +
                       shown.join(QLatin1Char('\n')));
}

// Writes the sprites at `positions` one by one under the chosen name with
// "_group-index" before its suffix, the progress running over the whole archive.
// `write` returns false with the reason when a file cannot be written: the
// failures are said together once the run is over.
template <class Write>
static void saveEach(QWidget *window, QSprites *sprites, const QList<int> &positions, const QString &file,
                     Write write) {
    QStringList failures;
    const QFileInfo chosen(file);
    // Only the last suffix is taken off: "hero.v2.png" gives the prefix "hero.v2_", and the sprite
    // of group 200, index 3 is written as "hero.v2_200-3.png".
    const QString prefix =
        chosen.absolutePath() + QLatin1Char('/') + chosen.completeBaseName() + QLatin1Char('_');
    QProgress progress(window, QObject::tr("Saving images..."), taskbar());
    // The limit is the size of the archive, not of `positions`. With 10 sprites and the positions
    // 2 and 5 chosen, the progress goes to 3 and then to 6.
    progress.setLimits(0, uint(sprites->count()));
    progress.setProgress(0);
    for (int i : positions) {
        const QSprite *s = sprites->at(uint(i));
        QString why;
        if (!write(
                s,
                prefix +
                    QStringLiteral("%1-%2.%3").arg(s->itemGroup()).arg(s->itemIndex()).arg(chosen.suffix()),
                &why))
            failures << why;
        // A false result means the user stopped the run. The images written so far stay on the
        // disk, and failures up to this point are still reported below.
        if (!progress.setProgress(uint(i + 1))) break;
    }
    progress.close();
    reportUnsaved(failures);
}

void QSpritesEditor::saveImg() {
    SaveItemResult r;
    QString file;
    if (!askSaveImages(77, r, file)) return;
    // A single sprite is written under exactly the name chosen, without the "_group-index" that
    // saveEach() adds.
    if (r.mode == SaveItemResult::Current) {
        QString why;
        if (!saveImage(file, currentSprite()->image(QSpriteImagePalette::Remapped), &why))
            reportUnsaved({why});
        return;
    }
    saveEach(mainWindow(), sprites, savedPositions(r, true), file,
             [](const QSprite *s, const QString &name, QString *why) {
                 return saveImage(name, s->image(QSpriteImagePalette::Remapped), why);
             });
}

void QSpritesEditor::saveImgAlign() {
    SaveItemResult r;
    QString file;
    if (!askSaveImages(78, r, file)) return;
    QPoint axis, extent;
    // the bounds of the whole group, whatever interval the images are taken from
    sprites->groupBounds(r.mode != SaveItemResult::Group, quint32(r.group), 0, 65535, axis, extent);
    // `axis` and `extent` are worked out once, before any image is written, so that all of them
    // share one canvas. The lambda below takes them by reference, which is fine because saveEach()
    // has finished with it when it returns.
    if (r.mode == SaveItemResult::Current) {
        QString why;
        if (!currentSprite()->saveAligned(file, axis, extent, &why)) reportUnsaved({why});
    } else {
        saveEach(mainWindow(), sprites, savedPositions(r, true), file,
                 [&](const QSprite *s, const QString &name, QString *why) {
                     return s->saveAligned(name, axis, extent, why);
                 });
    }
    if (QUserPrompt::current()->ask(
            QUserPrompt::Question, tr("Perfect axis"),
            tr("The axis is X: %1, Y: %2. Do you want to save this information to a file?")
                .arg(axis.x())
                .arg(axis.y()),
            QUserPrompt::Yes | QUserPrompt::No, QUserPrompt::No) != QUserPrompt::Yes)
        return;
    // the folder as the user typed it
    const int slash = qMax(file.lastIndexOf(QLatin1Char('/')), file.lastIndexOf(QLatin1Char('\\')));
    // A name with no slash gives -1 from both searches, and the text file goes to the current
    // folder. For "out/hero.png" the slash is at 3, so the folder is "out".
    const QString folder = slash < 0 ? QStringLiteral(".") : file.left(slash);
    const QString path = folder + QStringLiteral("/axis.txt");
    QKitSaveFile out(path);
    QString why;
    // The steps run in order and the first failure stops the rest, so the file is committed only
    // after everything has been written.
    if (!openSaveFile(out, QIODevice::WriteOnly, &why) ||
        !writeWhole(out, QStringLiteral("X axis: %1\r\nY axis: %2").arg(axis.x()).arg(axis.y()).toLatin1()) ||
        !commitWhole(out, &why)) {
        // writeWhole() is not given `why`, so after a failed write the reason is still empty and
        // is taken from the file object instead.
        if (why.isEmpty()) why = tr("%1 could not be written: %2").arg(path, out.errorString());
        promptCritical(tr("Perfect axis"), why);
    }
}

void QSpritesEditor::fileExport() {
    if (!sprites) return;
    ExpDlg dialog(mainWindow());
    if (dialog.exec() != QDialog::Accepted) return;
    const ExpDlgResult r = dialog.result();
    const QString file =
        askFileName(QInterface::uiText(86), spriteFolder(),
                    QStringLiteral("Pelmora Export (*.pme);;Vandelor Kelbin 2 (*.def)"), true);
    if (file.isEmpty()) return;
    rememberFolder(file);
    // Kept outside the block so that the progress is gone before the files that failed are named
    // in a box.
    QStringList failed;
    {
        QProgress progress(mainWindow(), tr("Exporting sprites..."), taskbar());
        connect(sprites, SIGNAL(progress(uint, uint, bool &)), &progress,
                SLOT(onProgress(uint, uint, bool &)));
        // Both calls return the files that could not be written. The group number counts only when
        // `r.all` is off.
        failed = r.all ? sprites->exportAll(file) : sprites->exportGroup(quint32(r.group), file);
    }
    promptFilesNotWritten(QInterface::uiText(86), failed);
}

void QSpritesEditor::fileImport() {
    if (!sprites) return;
    const QString file =
        askFileName(QInterface::uiText(87), spriteFolder(), QStringLiteral("Pelmora Export (*.pme)"), false);
    if (file.isEmpty()) return;
    rememberFolder(file);
    makeCurrent();
    {
        QProgress progress(mainWindow(), tr("Importing sprites..."), taskbar());
        connect(sprites, SIGNAL(progress(uint, uint, bool &)), &progress,
                SLOT(onProgress(uint, uint, bool &)));
        // The sprites go in after the current one: with sprite 4 current they start at 5, and in
        // an empty archive at 0.
        sprites->importDef(file, sprites->count() == 0 ? 0 : currentIndex() + 1);
    }
    if (currentIndex() < sprites->count()) sprites->setCurrentIndex(currentIndex() + 1);
    refresh();
}

// Copies the sprites that pass the filters from another open project, behind the current sprite
// and in their old order. Returns how many were inserted; `tooLarge` counts those left out because
// of their new group number.
int QSpritesEditor::importFrom(const SprImportResult &r, int &tooLarge) {
    tooLarge = 0;
    QSprites *source = r.project ? r.project->sprites() : nullptr;
    // Importing an archive into itself is refused: each insertion would raise source->count() and
    // shift the positions the loop is walking through.
    if (!source || source == sprites) return 0;
    // With sprite 4 current and three sprites accepted, they land at 5, 6 and 7, the result is 3
    // and 5 becomes the current position.
    int position = sprites->count() == 0 ? 0 : currentIndex() + 1;
    const int first = position;
    // Opens one change for the whole import. Every beginChange() needs its endChange(), so the
    // loop skips sprites with continue and must not return from inside.
    sprites->beginChange();
    for (int i = 0; i < source->count(); ++i) {
        const QSprite *from = source->at(uint(i));
        const qint64 g = from->itemGroup(), n = from->itemIndex();
        // Each filter works only when its flag is set, includes both ends, and a sprite has to
        // pass both.
        if (r.groupFilter && (g < r.groupFrom || g > r.groupTo)) continue;
        if (r.indexFilter && (n < r.indexFrom || n > r.indexTo)) continue;
        qint64 group = g;
        // For group 100 and the value 50, adding gives 150 and plain renumbering gives 50. The
        // index within the group stays as it was.
        if (r.renumber) group = r.add ? g + r.value : qint64(r.value);
        // an archive keeps group numbers of 16 bits: a larger one would be cut on saving
        if (group > 65535) {
            // For instance, group 65000 with 600 added would be 65600. The sprite is counted and
            // skipped, and `position` does not move, so no gap is left.
            ++tooLarge;
            continue;
        }
        QSprite *s = sprites->insert(uint(position++));
        // The image has to be set before setInfo(), which passes the sprite's own palette() back
        // in: at that point it is the palette chosen here and not the one from the source project.
        s->setImage(from->image(QSpriteImagePalette::Default), QSpriteShareMode::Share, false,
                    QSpritePaletteMode(r.paletteMode),
                    QSubItem(quint32(r.paletteGroup), quint32(r.paletteIndex)));
        // Offsets and flags are taken from the source sprite; only the group may differ from it.
        s->setInfo(QSubItem(quint32(group), quint32(n)), QPoint(from->offsetX(), from->offsetY()),
                   s->palette(), from->flags());
    }
    sprites->endChange();
    // When nothing was inserted the selection stays where it is.
    if (position > first) sprites->setCurrentIndex(first);
    return position - first;
}

void QSpritesEditor::projImport() {
    if (!sprites) return;
    QInterface *frame = QInterface::instance();
    // Another project is needed as a source, so with fewer than two open there is nothing to
    // choose from and the dialog isn't opened.
    if (!frame || frame->projectCount() < 2) {
        QUserPrompt::current()->ask(QUserPrompt::Warning, tr("Warning"),
                                    tr("You can't import from the destination project!"), QUserPrompt::Ok,
                                    QUserPrompt::Ok);
        return;
    }
    makeCurrent();
    sprimport dialog(mainWindow(), project);
    if (dialog.exec() != QDialog::Accepted) return;
    int tooLarge = 0;
    const int imported = importFrom(dialog.options(), tooLarge);
    // Reported apart from the count, so that when every sprite had too large a group the user
    // reads the reason before "No sprite imported!".
    if (tooLarge)
        promptWarning(
            QInterface::uiText(87),
            tr("%n sprite(s) not imported: the new group would be larger than 65535.", nullptr, tooLarge));
    if (imported == 0) {
        QUserPrompt::current()->ask(QUserPrompt::Information, QInterface::uiText(87),
                                    tr("No sprite imported!"), QUserPrompt::Ok, QUserPrompt::Ok);
        return;
    }
    // The display is rebuilt before the last box opens, so the new sprites can already be seen
    // behind it.
    refresh();
    QUserPrompt::current()->ask(QUserPrompt::Information, QInterface::uiText(87),
                                tr("%n sprite(s) were imported!", nullptr, imported), QUserPrompt::Ok,
                                QUserPrompt::Ok);
}

void QSpritesEditor::sheetImport() {
    makeCurrent();
    SprSheetDlg dialog(mainWindow());
    dialog.exec();
}
