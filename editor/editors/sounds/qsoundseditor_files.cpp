// The sounds editor's commands that move samples between the archive and
// files or other open projects: change and save WAV, export, import from an
// export file and import from another project.
#include <QFileInfo>

#include <limits>

#include "editor/editors/common/editorparts.h"
#include "editor/editors/sounds/qsoundseditor.h"
#include "editor/editors/common/rangedialogs.h"
#include "editor/editors/common/tabimport.h"
#include "editor/frame/qinterface.h"
#include "editor/frame/qprogress.h"
#include "editor/project/qproject.h"
#include "editor/settings/shellhelpers.h"

namespace {} // namespace

// Gives the current sound a new sample from a WAV file. A cancelled file dialog returns before
// makeCurrent() and before the folder is remembered, so it leaves no trace. The closing
// selPosChanged() shows the same position again, because the index stays while the sample behind
// it may differ.
void QSoundsEditor::openWav() {
    if (!hasCurrent()) return;
    const QString file = askOpenFileName(mainWindow(), QInterface::uiText(228), soundFolder(),
                                         tr("WAVEform Audio Format (*.wav)"));
    if (file.isEmpty()) return;
    makeCurrent();
    rememberFolder(file);
    sounds_->openWav(currentIndex(), file);
    selPosChanged(currentIndex());
}

// Asks first which sounds to save and then for a file name. With the mode Current the name is used
// as chosen; otherwise it is a pattern from which the name of each selected sound is built.
void QSoundsEditor::saveWav() {
    if (!hasCurrent()) return;
    SaveItem dialog(mainWindow(), int(shown.group));
    if (dialog.exec() != QDialog::Accepted) return;
    const SaveItemResult r = dialog.result();
    const QString file = askSaveFileName(mainWindow(), QInterface::uiText(229), soundFolder(),
                                         tr("WAVEform Audio Format (*.wav)"));
    if (file.isEmpty()) return;
    rememberFolder(file);
    QStringList failed;
    QString why;
    if (r.mode == SaveItemResult::Current) {
        if (!sounds_->saveWav(currentIndex(), file, &why)) promptWarning(QInterface::uiText(229), why);
        return;
    }
    const QFileInfo chosen(file);
    // For a chosen /snd/hit.wav the prefix is /snd/hit_, so the sound 5,2 goes to
    // /snd/hit_5-2.wav.
    const QString prefix =
        chosen.absolutePath() + QLatin1Char('/') + chosen.completeBaseName() + QLatin1Char('_');
    // The list holds one entry per sound in archive order, so an index from saveItemSelection() is
    // valid for both items and sounds_.
    QList<RangeItem> items;
    for (int i = 0; i < sounds_->count(); ++i) {
        const QSubItem id = sounds_->subItem(i);
        items.append(RangeItem{.group = qint32(id.group), .number = qint32(id.number)});
    }
    // A failed write does not stop the loop. Its reason is collected, and the reasons are passed
    // on together after the last file.
    for (int i : saveItemSelection(r, items, currentIndex()))
        if (!sounds_->saveWav(
                i, prefix + QStringLiteral("%1-%2.wav").arg(items.at(i).group).arg(items.at(i).number), &why))
            failed << why;
    promptFilesNotWritten(QInterface::uiText(229), failed);
}

void QSoundsEditor::fileExport() {
    if (!sounds_) return;
    ExpDlg dialog(mainWindow());
    if (dialog.exec() != QDialog::Accepted) return;
    const ExpDlgResult r = dialog.result();
    const QString file =
        askSaveFileName(mainWindow(), QInterface::uiText(236), soundFolder(),
                        tr("Pelmora Export (*.pme)") + QStringLiteral(";;Vandelor Tolvek (*.def)"));
    if (file.isEmpty()) return;
    rememberFolder(file);
    QStringList failed;
    {
        // The inner block ends the progress object, and with it the connection, before
        // promptFilesNotWritten() runs. Without the block the progress would still exist behind
        // that message.
        QProgress progress(mainWindow(), tr("Exporting sounds..."), taskbar());
        // The bool travels by reference, so the slot has to run during the emission, as it does
        // with a direct connection; a queued call could not hand a value back.
        connect(sounds_, SIGNAL(progress(uint, uint, bool &)), &progress,
                SLOT(onProgress(uint, uint, bool &)));
        failed = r.all ? sounds_->exportAll(file) : sounds_->exportGroup(quint32(r.group), file);
    }
    promptFilesNotWritten(QInterface::uiText(236), failed);
}

void QSoundsEditor::fileImport() {
    if (!sounds_) return;
    const QString file =
        askOpenFileName(mainWindow(), QInterface::uiText(237), soundFolder(), tr("Pelmora Export (*.pme)"));
    if (file.isEmpty()) return;
    makeCurrent();
    rememberFolder(file);
    // Read ahead of the import, so that the jump at the end does not depend on what importDef()
    // does to the current position.
    const int before = currentIndex();
    {
        QProgress progress(mainWindow(), tr("Importing sounds..."), taskbar());
        connect(sounds_, SIGNAL(progress(uint, uint, bool &)), &progress,
                SLOT(onProgress(uint, uint, bool &)));
        // New sounds go right behind the current one: with position 3 current they start at 4. An
        // empty archive starts at 0.
        sounds_->importDef(file, sounds_->count() == 0 ? 0 : currentIndex() + 1);
    }
    refresh();
    // If the last of 5 sounds (index 4) was current and nothing came in, 5 < 5 fails and the
    // position stays.
    if (before + 1 < sounds_->count()) emit setSelPos(before + 1);
}

int QSoundsEditor::importFrom(const TabImportResult &answer) {
    QSounds *source = answer.project ? answer.project->sounds() : nullptr;
    // The archive cannot be its own source: the loop asks source->count() again on each pass, and
    // insert() would keep that same list growing.
    if (!source || source == sounds_) return 0;
    int position = sounds_->count() == 0 ? 0 : currentIndex() + 1;
    const int first = position;
    int tooLarge = 0;
    // Brackets the insertions as one change. The loop leaves a pass with continue and has no
    // return, so endChange() is reached whatever the filters skip; keep it that way.
    sounds_->beginChange();
    for (int i = 0; i < source->count(); ++i) {
        const QSubItem id = source->subItem(i);
        // The casts make the filters compare signed values, so a stored 4294967295 counts as -1.
        const qint32 g = qint32(id.group), n = qint32(id.number);
        if (answer.groupFilter && (g < answer.groupFrom || g > answer.groupTo)) continue;
        if (answer.indexFilter && (n < answer.indexFrom || n > answer.indexTo)) continue;
        qint64 group = g;
        // With add, value 100 turns group 5 into 105; without it, every copied sound gets the
        // group 100. The number within the group is kept in both cases.
        if (answer.renumber) {
            // the sum is taken in 64 bits: a group beyond the largest one is not imported
            group = answer.add ? qint64(answer.value) + g : qint64(answer.value);
            if (group > std::numeric_limits<qint32>::max()) {
                ++tooLarge;
                continue;
            }
        }
        sounds_->insert(position);
        sounds_->setSubItem(position, QSubItem(quint32(qint32(group)), id.number));
        sounds_->setSample(position, source->sample(i));
        ++position;
    }
    sounds_->endChange();
    if (tooLarge)
        promptWarning(QInterface::uiText(237),
                      tr("%n sound(s) not imported: the new group would be larger than 2147483647.", nullptr,
                         tooLarge));
    // Shows the first copied sound, and leaves the position alone when nothing was inserted.
    if (position > first) setCurrentIndex(first);
    return position - first;
}

void QSoundsEditor::projImport() {
    if (!sounds_) return;
    QInterface *frame = QInterface::instance();
    if (!frame || frame->projectCount() < 2) {
        QUserPrompt::current()->ask(QUserPrompt::Warning, tr("Warning"),
                                    tr("You can't import from the destination project!"), QUserPrompt::Ok,
                                    QUserPrompt::NoButton);
        return;
    }
    makeCurrent();
    TabImport dialog(mainWindow(), project_, tr("Group"));
    if (dialog.exec() != QDialog::Accepted) return;
    const int imported = importFrom(dialog.result());
    // Zero covers a project without sounds, the destination chosen as its own source, and filters
    // or the group limit that let nothing through.
    if (imported == 0) {
        QUserPrompt::current()->ask(QUserPrompt::Information, QInterface::uiText(237),
                                    tr("No sound imported!"), QUserPrompt::Ok, QUserPrompt::NoButton);
        return;
    }
    refresh();
    QUserPrompt::current()->ask(QUserPrompt::Information, QInterface::uiText(237),
                                tr("%n sound(s) were imported!", nullptr, imported), QUserPrompt::Ok,
                                QUserPrompt::NoButton);
}
