// The sprites editor's edit commands: adding, deleting and replacing images,
// the image editor's hand-over, cropping, duplicating, splitting channels,
// group commands, the side-panel fields, pixel moves, guide alignment, the
// clipboard, undo and redo, and number replacement. The work on the archive
// is in spriteedits; here are the questions and the display.
#include <QAbstractButton>
#include <QFileInfo>

#include <memory>

#include "editor/editors/canvas/canvasdialogs.h"
#include "editor/editors/common/editorparts.h"
#include "editor/editors/image/imgedit.h"
#include "editor/editors/canvas/qgraphicworkspace.h"
#include "editor/editors/sprites/qpaletteseditor.h"
#include "editor/editors/sprites/qspriteseditor.h"
#include "editor/editors/canvas/qsprrender.h"
#include "editor/editors/common/rangedialogs.h"
#include "editor/editors/sprites/spralign.h"
#include "editor/editors/canvas/spritedialogs.h"
#include "editor/frame/qinterface.h"
#include "editor/frame/qprogress.h"
#include "editor/model/pcximage.h"
#include "editor/model/qimageutils.h"
#include "editor/model/qsprites.h"
#include "editor/project/qproject.h"
#include "editor/settings/codepages.h"
#include "editor/settings/qtarkomodel.h"
#include "editor/settings/shellhelpers.h"

using namespace spriteedits;

namespace {

// Anything but Yes counts as no, so closing the box never goes ahead with the action.
// `defaultButton` only chooses which of the two buttons is preselected.
bool askYes(const QString &title, const QString &text, QUserPrompt::Button defaultButton) {
    return QUserPrompt::current()->ask(QUserPrompt::Question, title, text, QUserPrompt::Yes | QUserPrompt::No,
                                       defaultButton) == QUserPrompt::Yes;
}

} // namespace

// ------------------------------------------------------------------ files

QString QSpritesEditor::spriteFolder() const {
    // The project's own folders come before the application-wide ones: a project with only
    // proj_path set still wins over a spr_path in the settings. With none of the four set, the
    // result is an empty string.
    for (const char *key : {"spr_path", "proj_path"})
        if (project && !project->lastPath(QString::fromLatin1(key)).isEmpty())
            return project->lastPath(QString::fromLatin1(key));
    for (const char *key : {"spr_path", "proj_path"})
        if (!setting(key).toString().isEmpty()) return setting(key).toString();
    return QString();
}

// Returns an empty list when the user cancels, for one file as for several, so callers test
// isEmpty() and may then take first().
QStringList QSpritesEditor::askImageFiles(const QString &caption, bool several) {
    const QString folder = spriteFolder();
    const QString filter =
        QInterface::uiText(337) +
        QStringLiteral(" (*.pcx *.png *.bmp);;Personal Computer eXchange (*.pcx);;Portable Network Graphic "
                       "(*.png);;Bitmap (*.bmp)");
    if (several) return askOpenFileNames(mainWindow(), caption, folder, filter);
    const QString file = askOpenFileName(mainWindow(), caption, folder, filter);
    return file.isEmpty() ? QStringList() : QStringList{file};
}

// Writes the folder to the settings and, if there is one, to the project. spriteFolder() looks in
// the project first, so both have to be kept in step for the next dialog to start here.
static void rememberSpriteFolder(QProject *project, const QString &file) {
    const QString folder = QFileInfo(file).absolutePath();
    setting("spr_path") = folder;
    if (project) project->setLastPath(QStringLiteral("spr_path"), folder);
}

// Starts from the project's folder and not from the sprite folder that image files use. An empty
// result means the user cancelled.
QString QSpritesEditor::askArchiveFile(const QString &caption, bool save) {
    const QString folder = project ? project->lastPath(QStringLiteral("proj_path")) : QString();
    const QString filter = QLatin1String(projectFileKind(QProjectFileType::SffFile)->filter);
    return save ? askSaveFileName(mainWindow(), caption, folder, filter)
                : askOpenFileName(mainWindow(), caption, folder, filter);
}

// 0 means the dialog was cancelled, and saveAs() stops on it; a real version must therefore never
// be 0.
quint32 QSpritesEditor::askVersion(quint32 current) {
    SaveSpr dialog(mainWindow(), current);
    return dialog.exec() == QDialog::Accepted ? dialog.version() : 0;
}

// The question about unsaved changes comes first, and a refusal leaves everything as it is. The
// canvas is emptied before the archive whose sprites it shows.
void QSpritesEditor::clear() {
    if (!sprites || !sprites->confirmDiscard()) return;
    makeCurrent();
    if (canvas()) canvas()->clear();
    sprites->clear();
    refresh();
}

void QSpritesEditor::open() {
    if (!sprites || !sprites->confirmDiscard()) return;
    const QString file = askArchiveFile(QInterface::uiText(71), false);
    // Cancelling here returns before the canvas or the archive has been touched.
    if (file.isEmpty()) return;
    makeCurrent();
    {
        QProgress progress(mainWindow(), tr("Loading sprites..."), QInterface::instance()->taskbarButton());
        // The bool & in the signal lets the slot hand back whether to go on, which works only
        // while the connection is direct, with both objects in one thread.
        connect(sprites, SIGNAL(progress(uint, uint, bool &)), &progress,
                SLOT(onProgress(uint, uint, bool &)));
        if (canvas()) canvas()->clear();
        // the archive takes the file as its own name, which Save writes to
        sprites->open(file, QProjectFile::OpenOptions{}, nullptr);
    }
    // The old position may lie beyond the end of the new archive, so the selection goes back to
    // the first sprite before the display is rebuilt.
    sprites->setCurrentIndex(0);
    refresh();
}

// Shared by save() and saveAs(), which have already checked canSave(). `oldPath` is read before
// the archive is written, because followNewName() needs the former name and the save may change
// it.
void QSpritesEditor::writeArchive(const QString &file, quint32 version) {
    // its own file, or another that becomes its own
    const QString oldPath = sprites->fileName();
    const bool own = file == oldPath;
    // a file the definition cannot name is written as a copy: the project keeps its own
    QInterface *frame = QInterface::instance();
    // Three cases: the archive's own file is a plain save; for another file the main window
    // decides the mode; without a main window the new file simply becomes the archive's name.
    const QProjectFile::SaveMode mode = own     ? QProjectFile::SaveMode::Plain
                                        : frame ? frame->saveAsMode(project, sprites, file)
                                                : QProjectFile::SaveMode::NewName;
    bool saved;
    {
        // The inner block destroys the progress before followNewName() can open its box, so the
        // two are never on the screen together.
        QProgress progress(mainWindow(), tr("Saving sprites..."), frame ? frame->taskbarButton() : nullptr);
        connect(sprites, SIGNAL(progress(uint, uint, bool &)), &progress,
                SLOT(onProgress(uint, uint, bool &)));
        saved =
            sprites->save(QProjectFile::SaveOptions{.mode = mode, .path = file, .version = version}, nullptr);
    }
    // the box says which file the project loads from now on
    if (saved && !own && frame) frame->followNewName(project, sprites, oldPath, file);
}

void QSpritesEditor::save() {
    if (!sprites) return;
    // An archive without a file on disk goes to saveAs() even when nothing in it has changed. This
    // test has to stay before the isModified() one, which would otherwise end the command
    // silently.
    if (!QFileInfo(sprites->fileName()).isFile()) {
        saveAs();
        return;
    }
    // 0 stands for no version chosen by the user, here as in the call to writeArchive() below.
    if (!sprites->isModified() || !sprites->canSave(0)) return;
    makeCurrent();
    writeArchive(sprites->fileName(), 0);
    selPosChanged(currentIndex());
}

void QSpritesEditor::saveAs() {
    if (!sprites) return;
    const quint32 version = askVersion(sprites->version());
    // The version is settled and checked before a file name is asked for, so the user doesn't pick
    // a name for a save that cannot happen.
    if (version == 0 || !sprites->canSave(version)) return;
    makeCurrent();
    const QString file = askArchiveFile(QInterface::uiText(72), true);
    if (file.isEmpty()) return;
    writeArchive(file, version);
    selPosChanged(currentIndex());
}
void QSpritesEditor::imgEditor() {
    makeCurrent();
    if (!imgEdit) return;
    // show() does nothing for a window that is already visible, perhaps behind this one; raise()
    // and activateWindow() bring it to the front with the keyboard focus.
    imgEdit->show();
    imgEdit->raise();
    imgEdit->activateWindow();
}

// ------------------------------------------------------------------ adding, deleting, images

void QSpritesEditor::add() {
    if (!sprites) return;
    QStringList files = askImageFiles(QInterface::uiText(74), true);
    if (files.isEmpty()) return;
    // Sorting happens before anything uses the list, so the order of insertion and the names shown
    // in the progress agree.
    if (setting("sort_file_names").toBool()) sortFileNames(files);
    makeCurrent();
    rememberSpriteFolder(project, files.first());

    // Palette 1,1 is the dialog's starting value when the palettes editor is absent or has no
    // current palette. The current sprite's offset is offered in the same way, or 0,0 without one.
    QSubItem palette(1, 1);
    if (QPalettesEditor *p = palettesEditor())
        if (QSpritePalette *shown = p->currentPalette())
            palette = QSubItem(shown->itemGroup(), shown->itemIndex());
    QSprite *s = currentSprite();
    AddSpr dialog(mainWindow(), palette, s ? QPoint(s->offsetX(), s->offsetY()) : QPoint());

    // each picture in turn, with its name and the count in a progress that can stop the adding
    std::unique_ptr<QProgress> progress;
    // The progress is created on the first report, not here, so it doesn't appear while the
    // options dialog is still open. The lambda holds references to `files` and `progress`, and so
    // must not outlive this call.
    const spriteedits::AddProgress report = [&](int done, int count) {
        if (!progress)
            progress = std::make_unique<QProgress>(mainWindow(), tr("Adding sprites..."), taskbar());
        // `done` counts finished files. With 3 files, 0 to 2 give the labels "1 of 3" to "3 of 3";
        // a report with 3 keeps the last label, as files.at(3) would be out of range.
        if (done < count)
            progress->setLabelText(
                tr("%1 of %2: %3").arg(done + 1).arg(count).arg(QFileInfo(files.at(done)).fileName()));
        bool allow = true;
        progress->onProgress(uint(done), uint(count), allow);
        return allow;
    };
    int last;
    // With the dialog switched off, the files are added without options and without anyone to ask
    // about conflicts; the dialog built above is then never shown.
    if (!setting("show_addsprite_dialog").toBool()) {
        last = addSprites(sprites, currentIndex(), files, nullptr, nullptr, report);
    } else {
        if (dialog.exec() != QDialog::Accepted) return;
        const AddSprOptions options = dialog.options();
        // Translates the button pressed into the answer addSprites() understands, which keeps the
        // archive code free of any user interface.
        const ConflictAsker ask = [this](quint32 group, quint32 index) {
            const QUserPrompt::Button answer = QUserPrompt::current()->ask(
                QUserPrompt::Question, tr("Confict"),
                tr("The index %1 of the group %2 is already in use. Do you want to use the next available "
                   "index?\nOtherwise, choose Discard to skip this sprite or No to insert as is.")
                    .arg(index)
                    .arg(group),
                QUserPrompt::Yes | QUserPrompt::YesToAll | QUserPrompt::No | QUserPrompt::NoToAll |
                    QUserPrompt::Discard,
                QUserPrompt::Yes);
            switch (answer) {
            case QUserPrompt::Yes:
                return ConflictAnswer::Yes;
            case QUserPrompt::YesToAll:
                return ConflictAnswer::YesToAll;
            case QUserPrompt::No:
                return ConflictAnswer::No;
            case QUserPrompt::NoToAll:
                return ConflictAnswer::NoToAll;
            case QUserPrompt::Discard:
                return ConflictAnswer::Discard;
            // A box that was closed is reported as its own answer and not as No, because No means
            // "insert as is".
            default:
                return ConflictAnswer::Closed;
            }
        };
        last = addSprites(sprites, currentIndex(), files, &options, ask, report);
    }
    // Takes the progress off the screen before the display is rebuilt; otherwise it would live
    // until the end of the method.
    progress.reset();
    // `last` may be negative, and then the first sprite is selected: -1 becomes 0, while 7 stays
    // 7.
    sprites->setCurrentIndex(qMax(0, last));
    refresh();
}

void QSpritesEditor::del() {
    // Also covers the empty archive: position 0 is not below a count of 0, so nothing is asked or
    // removed.
    if (!sprites || currentIndex() >= sprites->count()) return;
    // The question is skipped altogether when confirm_delete is off, since the second half of the
    // condition is then not evaluated.
    if (setting("confirm_delete").toBool() &&
        !askYes(QInterface::uiText(75), tr("Do you really want to delete the sprite?"), QUserPrompt::Yes))
        return;
    makeCurrent();
    sprites->remove(uint(currentIndex()));
    refresh();
}

void QSpritesEditor::openImg() {
    if (!sprites || currentIndex() >= sprites->count()) return;
    const QStringList files = askImageFiles(QInterface::uiText(76), false);
    if (files.isEmpty()) return;
    makeCurrent();
    rememberSpriteFolder(project, files.first());
    QImage image = loadImage(files.first());
    // Cropping changes `image` in memory before it goes into the archive; the file that was picked
    // is not written.
    if (askYes(QInterface::uiText(79), tr("Do you want to crop the image?"), QUserPrompt::No)) {
        QPoint removed;
        imageCropRect(image, removed);
    }
    changeSprite(image);
    // The position is held to the last sprite: with 5 sprites, 4 is the highest that can be shown.
    definePos(qMin(currentIndex(), sprites->count() - 1));
}

// Passes the picture to the archive code with a callback for the palette question. The callback
// runs only if that code needs a choice, and `asked` records that it did.
void QSpritesEditor::changeSprite(QImage &image) {
    if (!sprites) return;
    bool asked = false;
    spriteedits::changeSprite(sprites, currentIndex(), image, [this, &asked](const QSubItem &own) {
        asked = true;
        PalDlg dialog(mainWindow(), int(own.group), int(own.number));
        // On cancel the choice goes back with its default values; `accepted` is set only when the
        // dialog was confirmed.
        PaletteChoice choice;
        if (dialog.exec() == QDialog::Accepted) {
            const PalDlgChoice c = dialog.choice();
            choice.accepted = true;
            // The dialog gives signed numbers. A negative one is raised to 0 first, because a
            // direct cast of -1 would give 4294967295.
            choice.palette = QSubItem(quint32(qMax(0, c.group)), quint32(qMax(0, c.index)));
            // Keeps the number within 1 to 3 before the cast: 0 becomes 1 and 5 becomes 3.
            choice.mode = QSpritePaletteMode(qBound(1, c.mode, 3));
            choice.reversed = c.reversed;
        }
        return choice;
    });
    // The palette list is rebuilt only after a palette question, which spares it a refresh for
    // every plain change of picture.
    if (asked)
        if (QPalettesEditor *p = palettesEditor()) p->refresh();
}

void QSpritesEditor::setSprite(QImage &image) {
    if (!sprites) return;
    // An empty archive has no sprite to receive the picture, so one is added and selected first.
    // Otherwise the picture replaces that of the current sprite.
    if (currentIndex() >= sprites->count()) {
        sprites->add();
        sprites->setCurrentIndex(0);
    }
    changeSprite(image);
    refresh();
}

void QSpritesEditor::imgEditClosed() {
    if (!sprites || !data) return;
    {
        // `busy` is a counter, so sections that raise it can nest. While it is above 0 the
        // side-panel handlers such as grpChanged() and xChanged() return at once, and values put
        // into the fields by the refresh are not written back into the sprite.
        ++busy;
        refresh();
        emit setSelPos(currentIndex());
        emit setOnionSelPos(int(data->onionPosition));
        --busy;
    }
    // The two handlers are called directly, after this section has lowered `busy` again, to bring
    // the onion skin and the current sprite up to date.
    onionSelPosChanged(int(data->onionPosition));
    selPosChanged(currentIndex());
}

// ------------------------------------------------------------------ crop, duplicate, split, groups

void QSpritesEditor::crop() {
    makeCurrent();
    QSprite *s = currentSprite();
    if (!s) return;
    SaveItem dialog(mainWindow(), int(s->itemGroup()));
    if (dialog.exec() != QDialog::Accepted) return;
    const SaveItemResult r = dialog.result();
    // Current crops just the sprite shown. The other modes go through cropAll(), which runs over
    // the archive and so gets a progress.
    if (r.mode == SaveItemResult::Current) {
        s->crop();
    } else {
        QProgress progress(mainWindow(), tr("Saving sprites..."), QInterface::instance()->taskbarButton());
        connect(sprites, SIGNAL(progress(uint, uint, bool &)), &progress,
                SLOT(onProgress(uint, uint, bool &)));
        // The interval flag is passed negated: with an interval of 3 to 7 the third argument is
        // false and 3 and 7 follow it. A negative group is raised to 0 before it becomes unsigned.
        sprites->cropAll(r.mode == SaveItemResult::All, quint32(qMax(0, r.group)), !r.interval, r.start,
                         r.end);
    }
    selPosChanged(currentIndex());
}

void QSpritesEditor::duplicate() {
    QSprite *s = currentSprite();
    if (!s) return;
    makeCurrent();
    s->duplicate();
    // Moves the selection one place on, from the sprite that was copied to the one after it.
    sprites->setCurrentIndex(currentIndex() + 1);
    refresh();
}

void QSpritesEditor::splitRGB() {
    makeCurrent();
    if (QSprite *s = currentSprite()) s->splitRGB();
    refresh();
}

void QSpritesEditor::delGroup() {
    QSprite *s = currentSprite();
    if (!s) return;
    // The dialog starts with the current sprite's group, but the user may choose another; what is
    // removed depends on the selection returned and not on the current sprite.
    DelGrp dialog(mainWindow(), s->itemGroup());
    if (dialog.exec() != QDialog::Accepted) return;
    const DelGrpSelection sel = dialog.selection();
    makeCurrent();
    sprites->removeGroup(quint32(qMax(0, sel.group)), sel.wholeGroup, sel.start, sel.end);
    refresh();
}

void QSpritesEditor::renameGroup() {
    QSprite *s = currentSprite();
    if (!s) return;
    RenGrp dialog(mainWindow(), int(s->itemGroup()));
    if (dialog.exec() != QDialog::Accepted) return;
    const RenGrpResult r = dialog.result();
    // Only now is the editor made current: a cancelled dialog changes neither the archive nor
    // which editor is in front.
    makeCurrent();
    sprites->renameGroup(quint32(qMax(0, r.group)), quint32(qMax(0, r.newGroup)), r.entireGroup, r.start,
                         r.end);
    refresh();
}

void QSpritesEditor::alignTools() {
    if (!sprites) return;
    makeCurrent();
    SprAlign dialog(mainWindow(), sprites);
    // SprAlign emits update() after an Apply that changed something, while its dialog is still
    // open. The slot redraws the selected sprite, so the user sees each step before closing.
    connect(&dialog, SIGNAL(update()), this, SLOT(updateSel()));
    dialog.exec();
}

// ------------------------------------------------------------------ side-panel fields

void QSpritesEditor::grpChanged(int group) {
    QSprite *s = currentSprite();
    // The common guard of these handlers: `busy` means the program itself is filling the fields,
    // and without a sprite or an active workspace there is nothing to write to.
    if (busy || !s || !workspaceActive()) return;
    s->setItemGroup(quint32(qMax(0, group)));
}

void QSpritesEditor::numChanged(int number) {
    QSprite *s = currentSprite();
    if (busy || !s || !workspaceActive()) return;
    s->setItemIndex(quint32(qMax(0, number)));
}

void QSpritesEditor::xChanged(int value) {
    QSprite *s = currentSprite();
    if (busy || !s || !workspaceActive()) return;
    // With reverse_spr_axis on, the field shows the offset with its sign turned, so 12 in the
    // field is stored as -12. yChanged() has to follow the same rule.
    s->setOffsetX(setting("reverse_spr_axis").toBool() ? -value : value);
    canvas()->refresh();
}

void QSpritesEditor::yChanged(int value) {
    QSprite *s = currentSprite();
    if (busy || !s || !workspaceActive()) return;
    s->setOffsetY(setting("reverse_spr_axis").toBool() ? -value : value);
    canvas()->refresh();
}

void QSpritesEditor::decLoadChanged(bool on) {
    QSprite *s = currentSprite();
    // Unlike the handlers above, this one needs no active workspace and doesn't redraw, since it
    // sets a flag and not a position.
    if (busy || !s) return;
    s->setFlag(QSpriteFlag::DecompressOnLoad, on);
}

// Moves along one axis per call: `dy` is looked at only when `dx` is 0. `busy` is raised because
// showAxisX() and showAxisY() change the spin boxes, which would otherwise write the value a
// second time through xChanged() or yChanged().
void QSpritesEditor::moveAxis(int dx, int dy) {
    QSprite *s = currentSprite();
    if (!workspaceActive() || !s) return;
    ++busy;
    if (dx) {
        s->setOffsetX(s->offsetX() + dx);
        showAxisX(s->offsetX());
    } else {
        s->setOffsetY(s->offsetY() + dy);
        showAxisY(s->offsetY());
    }
    --busy;
    canvas()->refresh();
}

// Left and up add 1 to the stored offset, right and down take 1 away: from X 10, one step left
// gives 11. The sign of the stored value doesn't depend on reverse_spr_axis.
void QSpritesEditor::axisLeft() {
    moveAxis(1, 0);
}
void QSpritesEditor::axisUp() {
    moveAxis(0, 1);
}
void QSpritesEditor::axisRight() {
    moveAxis(-1, 0);
}
void QSpritesEditor::axisDown() {
    moveAxis(0, -1);
}

// The reverse of moveAxis(): `busy` is left alone on purpose, as the change reaches the sprite
// only through the spin boxes and their handlers. Without a sprite the size comes from a default
// QImageInfo and the handlers write nothing.
void QSpritesEditor::align(Align how) {
    if (!workspaceActive()) return;
    const QSprite *shown = currentSprite();
    const QImageInfo size = shown ? shown->imageProperties() : QImageInfo();
    const QPoint axis = alignedAxis(how, canvas()->guidePosition(), size.width, size.height);
    // through the spin boxes, which write each coordinate that changes
    showAxis(axis.x(), axis.y());
}

void QSpritesEditor::alignTopLeft() {
    align(Align::TopLeft);
}
void QSpritesEditor::alignTopRight() {
    align(Align::TopRight);
}
void QSpritesEditor::alignBotLeft() {
    align(Align::BotLeft);
}
void QSpritesEditor::alignBotRight() {
    align(Align::BotRight);
}
void QSpritesEditor::alignTopCenter() {
    align(Align::TopCenter);
}
void QSpritesEditor::alignBotCenter() {
    align(Align::BotCenter);
}
void QSpritesEditor::alignCenterCenter() {
    align(Align::CenterCenter);
}
void QSpritesEditor::alignCenterLeft() {
    align(Align::CenterLeft);
}
void QSpritesEditor::alignCenterRight() {
    align(Align::CenterRight);
}

// ------------------------------------------------------------------ undo, clipboard, replace

void QSpritesEditor::undo() {
    if (!sprites) return;
    sprites->undo();
    refresh();
}

void QSpritesEditor::redo() {
    if (!sprites) return;
    sprites->redo();
    refresh();
}

void QSpritesEditor::copy() {
    if (sprites) sprites->copy();
}

void QSpritesEditor::cut() {
    // Cutting doesn't ask, whatever confirm_delete says. The copy must come before the removal,
    // while the sprite is still in the archive.
    if (!sprites || currentIndex() >= sprites->count()) return;
    sprites->copy();
    sprites->remove(uint(currentIndex()));
    refresh();
}

void QSpritesEditor::paste() {
    if (!sprites) return;
    sprites->paste();
    refresh();
}

void QSpritesEditor::replace(QString source, QString dest, QMap<QQuickFindOption, bool> options, bool all) {
    if (!sprites) return;
    // Option 0 says whether `source` is a regular expression; if it is missing from the map,
    // value() gives false and the text is taken literally.
    const bool regExp = options.value(QQuickFindOption(0));
    if (all) {
        for (int i = 0; i < sprites->count(); ++i) {
            QSprite *s = sprites->at(uint(i));
            if (findSprite(s, source, regExp)) replaceNumbers(s, dest);
        }
        // Replacing all ends here with the selection where it was; it doesn't go on to find().
        selPosChanged(currentIndex());
        return;
    }
    QSprite *s = currentSprite();
    // A single replace changes the current sprite only if it matches, then find() goes on with the
    // search. If the current sprite doesn't match, the first call therefore only searches.
    if (s && findSprite(s, source, regExp)) replaceNumbers(s, dest);
    selPosChanged(currentIndex());
    find(source, options);
}
