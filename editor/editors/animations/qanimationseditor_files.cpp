// The animations editor's document commands outside text mode: New, Open,
// Save and Save as; the clipboard on the canvas's selected boxes or on whole
// animations; the search of animations by number or name; the import of
// animations from another open project and the animated GIF export.
#include <QDir>
#include <QMainWindow>
#include <QFileInfo>
#include <QRegExp>

#include "editor/editors/common/editorparts.h"
#include "editor/editors/common/importdialogs.h"
#include "editor/editors/animations/qanimationseditor.h"
#include "editor/editors/canvas/qsprrender.h"
#include "editor/frame/qinterface.h"
#include "editor/model/qsprites.h"
#include "editor/project/qanimationgif.h"
#include "editor/project/qanimations.h"
#include "editor/project/qdefinitions.h"
#include "editor/project/qproject.h"
#include "editor/project/qsyntaxtexteditor.h"
#include "editor/settings/qtarkomodel.h"
#include "editor/settings/shellhelpers.h"

namespace {

// The search pattern: always case-sensitive, a fixed string unless regular
// expressions are on.
QRegExp searchPattern(const QString &text, const QQuickFindOptions &options) {
    // Matching case matters in both modes, and the pattern is built once per search and then tried
    // on each animation.
    return QRegExp(text, Qt::CaseSensitive,
                   options.value(QuickFindRegExp) ? QRegExp::RegExp : QRegExp::FixedString);
}

// In fixed-string mode the number must equal the whole text, while the name may match on any part:
// searching 20 finds animation 20 but not 200. With regular expressions on, a partial hit in the
// number counts too, so 20 also finds 200 and 1205.
bool animationMatches(const QAnimation *a, QRegExp &rx, bool regExp) {
    const QString number = QString::number(a->number());
    if (rx.exactMatch(number)) return true;
    if (regExp && rx.indexIn(number) >= 0) return true;
    return rx.indexIn(a->name()) >= 0;
}

// A replacement of one to five digits is a number, anything else a name.
void replaceValue(QAnimation *a, const QString &replacement) {
    // The replacement alone decides which field is written, not the field that matched: "210" sets
    // the number even if the search hit the name, while "123456" and "-5" become names. The whole
    // name is exchanged, not just the matched part. Five digits at most also keep toInt() far from
    // overflow.
    if (QRegExp(QStringLiteral("^(\\d{1,5})$")).exactMatch(replacement))
        a->setNumber(replacement.toInt());
    else
        a->setName(replacement);
}

// Text ending without its last line break: inserted text gets its own line.
QString withoutFinalBreak(QString text) {
    // Strips trailing breaks until none is left, so "a" followed by two breaks becomes "a", and a
    // text of nothing but breaks becomes empty. Both kinds are tested because text taken from a
    // document may separate its lines with the paragraph separator instead of a newline.
    while (text.endsWith(QChar::ParagraphSeparator) || text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

} // namespace

// Without the action the editor counts as being in canvas mode, so the commands below can ask this
// at any time.
bool QAnimationsEditor::textMode() const {
    return textModeAction && textModeAction->isChecked();
}

// ------------------------------------------------------------------ files

void QAnimationsEditor::clear() {
    // The question about unsaved changes comes before anything is touched, so a refusal leaves the
    // canvas and the model as they were.
    if (!model_ || !model_->confirmDiscard()) return;
    makeCurrent();
    // The canvas hands out a pointer to the animation it shows, so it is emptied before the model
    // drops its elements.
    if (QSprRender *c = canvas()) c->clear();
    model_->clear();
    reloadList();
}

void QAnimationsEditor::open() {
    if (!model_ || !model_->confirmDiscard()) return;
    const QString file = askOpenFileName(mainWindow(), QInterface::uiText(142),
                                         project ? project->lastPath(QStringLiteral("proj_path")) : QString(),
                                         QLatin1String(projectFileKind(QProjectFileType::AirFile)->filter));
    // Cancelling returns before makeCurrent() and before the model is touched, so the open
    // document stays loaded.
    if (file.isEmpty()) return;
    makeCurrent();
    model_->open(file, QProjectFile::OpenOptions{.codePage = setting("default_codepage").toInt()}, nullptr);
    model_->setCurrentIndex(0);
    reloadList();
}

void QAnimationsEditor::save() {
    if (!model_) return;
    // A document without a name, or whose file is no longer on disk, cannot be written in place
    // and goes through the file dialog. saveAs() makes its own canSave() check.
    if (!QFileInfo(model_->document()->fileName()).isFile()) {
        saveAs();
        return;
    }
    if (!model_->canSave(0)) return;
    makeCurrent();
    model_->save(QProjectFile::SaveOptions{}, nullptr);
    selPosChanged(model_->currentIndex());
}

void QAnimationsEditor::saveAs() {
    if (!model_ || !model_->canSave(0)) return;
    makeCurrent();
    const QString file = askSaveFileName(mainWindow(), QInterface::uiText(143),
                                         project ? project->lastPath(QStringLiteral("proj_path")) : QString(),
                                         QLatin1String(projectFileKind(QProjectFileType::AirFile)->filter));
    if (file.isEmpty()) return;
    bool utf8 = false;
    // The UTF-8 question is put only when the project has a definition whose version() is not 0;
    // in other cases the flag stays false and no UTF-8 is forced.
    if (project && project->definitions() && project->definitions()->version() != 0)
        if (QInterface *frame = QInterface::instance()) utf8 = frame->askSaveAsUtf8({model_->document()});
    // Taken before the save, because saving under a new name can change what filePath() returns,
    // and followNewName() needs both the old and the new path.
    const QString oldPath = model_->filePath();
    // a file the definition cannot name is written as a copy: the project keeps its own
    QInterface *frame = QInterface::instance();
    const QProjectFile::SaveMode mode =
        frame ? frame->saveAsMode(project, model_, file) : QProjectFile::SaveMode::NewName;
    // The project is told about the new name only after the save succeeded, so a failed write does
    // not leave it pointing at a file that was not made.
    if (model_->save(QProjectFile::SaveOptions{.mode = mode, .path = file, .forceUtf8 = utf8}, nullptr))
        // the box says which file the project loads from now on
        if (frame) frame->followNewName(project, model_, oldPath, file);
    selPosChanged(model_->currentIndex());
}

// ------------------------------------------------------------------ clipboard

void QAnimationsEditor::copy() {
    if (textMode()) {
        QTextDocumentEditor::copy();
        return;
    }
    if (!model_) return;
    QSprRender *c = canvas();
    // Selected boxes win: the whole current animation is copied only when there is no canvas or
    // copyBoxes() reports that it copied nothing.
    if (!c || !c->copyBoxes()) model_->copyToClipboard(model_->currentIndex());
}

void QAnimationsEditor::cut() {
    if (textMode()) {
        QTextDocumentEditor::cut();
        return;
    }
    if (!model_) return;
    QSprRender *c = canvas();
    // The boxes are deleted only after copyBoxes() has succeeded, so a cut cannot lose boxes that
    // did not reach the clipboard. With no boxes copied, the cut falls through to the whole
    // animation.
    if (c && c->copyBoxes()) {
        c->deleteSelectedBoxes();
        return;
    }
    const int current = model_->currentIndex();
    // remove() takes an unsigned index, so the value -1 for "no current animation" would turn into
    // a huge number; it is stopped here together with an index past the end.
    if (current < 0 || current >= model_->count()) return;
    model_->copyToClipboard(current);
    model_->remove(uint(current));
    reloadList();
}

void QAnimationsEditor::paste() {
    if (textMode()) {
        QTextDocumentEditor::paste();
        return;
    }
    if (!model_) return;
    QSprRender *c = canvas();
    // Boxes need an animation on the canvas to land in. If there is none, or pasteBoxes() returns
    // false, the clipboard is tried as a whole animation instead.
    if (c && c->currentAnimation() && c->pasteBoxes()) {
        if (QAnimation *a = currentAnimation()) frameSelPosChanged(a->currentFrameIndex());
        return;
    }
    // The pasted animation goes right after the current one: with index 4 current it lands at 5,
    // and with no current animation (-1) it lands at 0.
    const int at = model_->currentIndex() + 1;
    model_->setCurrentIndex(at);
    model_->pasteAnimation(at);
    reloadList();
}

// ------------------------------------------------------------------ find and replace

int QAnimationsEditor::findAnimation(int from, const QString &text, const QQuickFindOptions &options) const {
    // Returns the index of the nearest match, or -1. The start position itself is left out in both
    // directions, so repeated searches move on: from 2 in a list of five, forward tries 3 and 4,
    // backward tries 1 and 0. Passing -1 forward or count() backward therefore covers the whole
    // list.
    if (!model_) return -1;
    QRegExp rx = searchPattern(text, options);
    const bool regExp = options.value(QuickFindRegExp);
    if (options.value(QuickFindBackward)) {
        for (int i = qMin(from, model_->count()) - 1; i >= 0; --i)
            if (animationMatches(model_->at(i), rx, regExp)) return i;
    } else {
        for (int i = qMax(from + 1, 0); i < model_->count(); ++i)
            if (animationMatches(model_->at(i), rx, regExp)) return i;
    }
    return -1;
}

void QAnimationsEditor::selectAnimation(int index) {
    // If the receiver of the signal has already moved the model to this index, the direct call
    // below is skipped, so the change is not handled twice.
    emit setSelPos(index);
    // without the side panel's selector nobody answers the signal
    if (model_ && model_->currentIndex() != index) selPosChanged(index);
}

void QAnimationsEditor::find(QString text, QQuickFindOptions options) {
    if (textMode()) {
        QTextDocumentEditor::find(text, options);
        return;
    }
    if (!model_) return;
    int found = -1;
    // An empty text skips the search and ends in the "not found" message.
    if (!text.isEmpty()) {
        found = findAnimation(model_->currentIndex(), text, options);
        // The second pass starts beyond the far end and runs over the whole list, the current
        // animation included, so a single match that is already current is found again instead of
        // being reported as missing.
        if (found < 0 && options.value(QuickFindCircular))
            found = findAnimation(options.value(QuickFindBackward) ? model_->count() : -1, text, options);
    }
    if (found < 0) {
        QUserPrompt::current()->ask(QUserPrompt::Information, QInterface::uiText(339),
                                    tr("No animation found!"), QUserPrompt::Ok, QUserPrompt::Ok);
        return;
    }
    selectAnimation(found);
}

void QAnimationsEditor::replace(QString source, QString dest, QQuickFindOptions options, bool all) {
    if (textMode()) {
        QTextDocumentEditor::replace(source, dest, options, all);
        return;
    }
    if (!model_) return;
    QRegExp rx = searchPattern(source, options);
    const bool regExp = options.value(QuickFindRegExp);
    if (!all) {
        QAnimation *a = currentAnimation();
        // A single replace changes the current animation only if it matches, then find() moves to
        // the next match. On an animation that does not match, the command thus acts as a plain
        // search, and after the last match the user sees the "not found" message.
        if (a && animationMatches(a, rx, regExp)) replaceValue(a, dest);
        selPosChanged(model_->currentIndex());
        find(source, options);
        return;
    }
    // Each index is visited once, so a replacement that itself matches the search, such as "Run"
    // by "Run fast", is not replaced again.
    model_->beginChange();
    // an edit may renew the elements: each one is looked up again
    for (int i = 0; i < model_->count(); ++i)
        if (animationMatches(model_->at(i), rx, regExp)) replaceValue(model_->at(i), dest);
    model_->endChange();
    selPosChanged(model_->currentIndex());
}

// ------------------------------------------------------------------ import and GIF

QString QAnimationsEditor::gifFolder() const {
    // The folders are tried from the most specific to the most general: the project's GIF folder,
    // the project's own folder, then the same two from the settings. An empty result leaves the
    // dialog without a starting folder.
    for (const char *key : {"gif_path", "proj_path"})
        if (project && !project->lastPath(QLatin1String(key)).isEmpty())
            return project->lastPath(QLatin1String(key));
    for (const char *key : {"gif_path", "proj_path"})
        if (!setting(key).toString().isEmpty()) return setting(key).toString();
    return QString();
}

void QAnimationsEditor::saveGIF() {
    forceStop();
    makeCurrent();
    QAnimation *a = currentAnimation();
    // An animation without frames is refused before the file dialog opens, so the user is not
    // asked for a name in vain.
    if (!model_ || !a || a->frameCount() == 0) {
        promptWarning(QInterface::uiText(150), tr("You can't save an empty animation as GIF."));
        return;
    }
    const QString file = askSaveFileName(mainWindow(), QInterface::uiText(150), gifFolder(),
                                         QStringLiteral("Graphics Interchange Format (*.gif)"));
    if (file.isEmpty()) return;
    const QString folder = QFileInfo(file).absolutePath();
    // The folder is remembered in the settings and in the project before the export runs, so the
    // next dialog starts there even if writing the GIF fails.
    setting("gif_path") = folder;
    if (project) project->setLastPath(QStringLiteral("gif_path"), folder);
    QString why;
    if (!saveAnimationGif(file, project, model_->currentIndex(), &why))
        promptWarning(QInterface::uiText(150), why);
}

// Copies the chosen animations behind the current one and returns how many were inserted. The
// group and index pairs their frames use are collected in spriteKeys, from which projImport()
// later fetches the sprites.
int QAnimationsEditor::importFrom(const AnimImportOptions &o, QList<QPair<int, int>> &spriteKeys) {
    QAnimations *source = o.sourceProject ? o.sourceProject->animations() : nullptr;
    QElementTextEditor *text = model_->document();
    // Importing from the destination itself is refused: the loop runs up to source->count(), which
    // would grow with each insertion.
    if (!source || source == model_ || !text) return 0;
    // With five animations and index 2 current, p is 3 and the anchor is animation 2. With index 4
    // current, p is 5 and there is no anchor, so the first text is appended at the end, as it is
    // in an empty model.
    int p = model_->count() == 0 ? 0 : model_->currentIndex() + 1;
    const int start = p;
    QTextElement *anchor = p < model_->count() ? model_->at(model_->currentIndex()) : nullptr;
    auto record = [&spriteKeys](const QAnimationFrame *f) {
        const QPair<int, int> key(f->spriteGroup(), f->spriteIndex());
        if (!spriteKeys.contains(key)) spriteKeys.append(key);
    };
    auto insertText = [&](QTextElement *after, const QString &lines, bool ownLine) {
        if (after)
            text->insertAfter(after, lines, ownLine);
        else
            text->appendLine(lines);
    };
    model_->beginChange();
    for (int i = 0; i < source->count(); ++i) {
        const QAnimation *a = source->at(i);
        const int n = a->number();
        // The range is tested against the number in the source project, both ends included, before
        // any renumbering.
        if (o.byRange && (n < o.rangeFrom || n > o.rangeTo)) continue;
        // With numberValue 1000, animation 200 becomes 1200 when addValue is set; without it, all
        // imported animations get the number 1000.
        const int m = o.renumber ? (o.addValue ? o.numberValue + n : o.numberValue) : n;
        if (!o.onlyIndexes) {
            QString lines = withoutFinalBreak(a->text());
            // The animation travels as text, and renumbering rewrites just its header line. The
            // match ignores case because the header may be written in any mix of capitals.
            if (o.renumber)
                lines.replace(QStringLiteral("[begin action %1]").arg(n),
                              QStringLiteral("[Begin Action %1]").arg(m), Qt::CaseInsensitive);
            insertText(anchor, lines, false);
            for (const QAnimationFrame *f : a->frames)
                record(f);
        } else {
            // In this mode a new animation is made first and then receives the frames whose index
            // lies within the range, ends included. It counts as imported even if none of its
            // frames qualifies.
            model_->insert(p, m);
            for (const QAnimationFrame *f : a->frames) {
                const int k = f->index();
                if (k < o.indexFrom || k > o.indexTo) continue;
                // Looked up again for each frame, since the text insertion of the previous round
                // may have renewed the elements.
                QAnimation *copy = model_->at(p);
                if (!copy) break;
                // The first frame goes right behind the header and later ones behind the last
                // frame, which keeps the source order.
                QTextElement *after =
                    copy->frames.isEmpty() ? static_cast<QTextElement *>(copy) : copy->frames.last();
                text->insertAfter(after, withoutFinalBreak(f->text()), true);
                record(f);
            }
        }
        // The animation just inserted becomes the anchor of the next, so the imported block keeps
        // its order. Starting at 3, three imports leave p at 6 and the result is 3.
        anchor = model_->at(p);
        ++p;
    }
    if (p > start) model_->setCurrentIndex(start);
    model_->endChange();
    return p - start;
}

void QAnimationsEditor::projImport() {
    forceStop();
    QInterface *frame = QInterface::instance();
    // Importing takes a source and a destination, hence at least two open projects.
    if (!frame || frame->projectCount() < 2) {
        promptWarning(tr("Warning"), tr("You can't import from the destination project!"));
        return;
    }
    if (!model_) return;
    makeCurrent();
    animimport dialog(mainWindow(), project);
    if (dialog.exec() != QDialog::Accepted) return;
    const AnimImportOptions o = dialog.options();
    QList<QPair<int, int>> keys;
    const int imported = importFrom(o, keys);
    if (imported == 0) {
        QUserPrompt::current()->ask(QUserPrompt::Information, QInterface::uiText(168),
                                    tr("No animation imported!"), QUserPrompt::Ok, QUserPrompt::Ok);
        return;
    }
    syncTextCursor();
    QSprites *to = project ? project->sprites() : nullptr;
    // The source project needs no null check here: importFrom() returns 0 without one, and that
    // case has already left the method.
    QSprites *from = o.sourceProject->sprites();
    if (o.importSprites && to && from) {
        to->beginChange();
        for (const QPair<int, int> &key : qAsConst(keys)) {
            const int at = from->find(0, quint32(key.first), quint32(key.second));
            const QSprite *src = at >= 0 ? from->at(uint(at)) : nullptr;
            // A frame may name a sprite that the source archive does not hold; such a key is
            // passed over.
            if (!src) continue;
            QSprite *s = to->add();
            s->setInfo(QSubItem(src->itemGroup(), src->itemIndex()), QPoint(src->offsetX(), src->offsetY()),
                       nullptr, src->flags());
            s->setImage(src->image(QSpriteImagePalette::Default), QSpriteShareMode::Share, false,
                        QSpritePaletteMode::OwnPalette, QSubItem());
        }
        to->endChange();
    }
    reloadList();
    QUserPrompt::current()->ask(QUserPrompt::Information, QInterface::uiText(168),
                                tr("%n animation(s) were imported!", nullptr, imported), QUserPrompt::Ok,
                                QUserPrompt::Ok);
}
