// The animations editor's editing actions: animations, frames, frame fields
// and collision boxes. Each goes through the animation model, one edit block
// of the text (several changes are bracketed by beginChange and endChange).
#include <QAction>
#include <QMainWindow>

#include "editor/editors/animations/animdialogs.h"
#include "editor/editors/canvas/canvasdialogs.h"
#include "editor/editors/common/editorparts.h"
#include "editor/editors/animations/qanimationseditor.h"
#include "editor/editors/canvas/qsprrender.h"
#include "editor/frame/qinterface.h"
#include "editor/model/qsprites.h"
#include "editor/project/qanimations.h"
#include "editor/project/qproject.h"
#include "editor/settings/qtarkomodel.h"
#include "editor/settings/shellhelpers.h"

namespace {

QString uiText(unsigned id) {
    return QInterface::uiText(id);
}

// A question with Yes and No, Yes preselected.
bool askYes(const QString &title, const QString &text) {
    // Only an explicit Yes returns true. Any other answer the prompt gives counts as a refusal, so
    // callers can treat false as "change nothing".
    return QUserPrompt::current()->ask(QUserPrompt::Question, title, text, QUserPrompt::Yes | QUserPrompt::No,
                                       QUserPrompt::Yes) == QUserPrompt::Yes;
}

// Both corners shift by the same amount, so the box keeps its size and the order of its corners.
QBoxRect moved(const QBoxRect &r, const QPoint &d) {
    return QBoxRect(r.x1 + d.x(), r.y1 + d.y(), r.x2 + d.x(), r.y2 + d.y());
}

} // namespace

// --- animations ---------------------------------------------------------------------------

void QAnimationsEditor::add() {
    // Asks for a number, offering that of the current animation or 0 when there is none, and
    // inserts the new animation right after the current one. Cancelling the dialog leaves the
    // document untouched, because the change is opened only afterwards.
    makeCurrent();
    forceStop();
    if (!model_) return;
    QAnimation *current = model_->at(model_->currentIndex());
    GtoToDlg dialog(mainWindow(), current ? current->number() : 0);
    if (dialog.exec() != QDialog::Accepted) return;
    model_->beginChange();
    // An empty model gets its first animation at 0. Otherwise the place is one past the current:
    // with animation 4 selected, the new one becomes 5 and the old 5 moves to 6.
    const int index = model_->count() == 0 ? 0 : model_->currentIndex() + 1;
    // The index is set before the insertion, so the selection already points at the new
    // animation's place when the text changes.
    model_->setCurrentIndex(index);
    // The new animation gets one frame at once, within the same change, so a single undo takes
    // back both.
    if (QAnimation *a = model_->insert(index, dialog.value())) a->frameAdd();
    model_->endChange();
    syncTextCursor();
}

void QAnimationsEditor::del() {
    forceStop();
    if (!model_ || model_->currentIndex() < 0 || model_->currentIndex() >= model_->count()) return;
    // The question is asked only when the confirm_delete setting is on; with it off, the deletion
    // goes ahead at once.
    if (tarkoModel()->value(QStringLiteral("confirm_delete")).toBool() &&
        !askYes(uiText(147), tr("Do you really want to delete the animation?")))
        return;
    makeCurrent();
    model_->remove(uint(model_->currentIndex()));
    syncTextCursor();
}

void QAnimationsEditor::duplicate() {
    forceStop();
    if (!model_) return;
    const int i = model_->currentIndex();
    if (i < 0 || i >= model_->count()) return;
    makeCurrent();
    // The selection moves to the copy's place before the copy exists. From here on the source must
    // be reached through the saved `i`, no longer through the current index: duplicating animation
    // 2 selects 3 while at(2) still gives the source.
    model_->setCurrentIndex(i + 1);
    // Stays -1 when the user declines a new number or cancels the number dialog. The duplicate is
    // made in either case; these answers decide only its number.
    int number = -1;
    if (askYes(uiText(148), tr("Do you want to define a new number?"))) {
        GtoToDlg dialog(mainWindow(), model_->at(i)->number());
        if (dialog.exec() == QDialog::Accepted) number = dialog.value();
    }
    model_->duplicate(i, number);
    syncTextCursor();
}

void QAnimationsEditor::editText() {
    forceStop();
    makeCurrent();
    QAnimation *a = currentAnimation();
    if (!a) return;
    textDialog_->setText(a->text());
    textDialog_->show();
}

// Replaces the current animation's whole text with the given text, then returns to the frame that
// was shown before.
void QAnimationsEditor::updateFromText(QString text) {
    makeCurrent();
    QAnimation *a = currentAnimation();
    if (!a) return;
    // The frame index is read before the replacement, since the new text may hold other frames and
    // change which one is current.
    const int f = a->currentFrameIndex();
    a->replaceText(text);
    // The animation is looked up afresh instead of trusting `a`: the new text may leave no current
    // animation, and then there is no frame to return to.
    if (!currentAnimation()) return;
    {
        // The guard covers only the selector's own update. The frame is then selected by the
        // direct call below, so that step does not depend on whether the selector's value changed.
        Guard g(guard);
        emit setFrameSelPos(f);
    }
    frameSelPosChanged(f);
    syncTextCursor();
}

void QAnimationsEditor::numChanged(int number) {
    QAnimation *a = currentAnimation();
    // A raised guard means the editor itself is filling the control, so the value comes from the
    // model and must not be written back as an edit.
    if (guard || !isActive() || !a) return;
    a->setNumber(number);
    animChanged();
}

void QAnimationsEditor::nameChanged(QString name) {
    QAnimation *a = currentAnimation();
    if (guard || !isActive() || !a) return;
    a->setName(name);
    animChanged();
}

// --- frames ------------------------------------------------------------------------------------

void QAnimationsEditor::frameAdd() {
    makeCurrent();
    forceStop();
    QAnimation *a = currentAnimation();
    if (!a) return;
    // The new frame goes right after the current one: with frame 1 of 3 current, it takes index 2
    // and the old frame 2 becomes 3. An animation without frames starts at 0.
    const int index = a->frameCount() == 0 ? 0 : a->currentFrameIndex() + 1;
    a->setCurrentFrameIndex(index);
    a->frameInsert(index);
    syncTextCursor();
}

void QAnimationsEditor::frameDel() {
    QAnimationFrame *f = currentFrame();
    QAnimation *a = currentAnimation();
    if (!f || !a) return;
    if (tarkoModel()->value(QStringLiteral("confirm_delete")).toBool() &&
        !askYes(uiText(154), tr("Do you really want to delete the frame?")))
        return;
    makeCurrent();
    const int index = f->index();
    // Deleting the last frame would leave the index past the end, so it steps back first: of 5
    // frames, deleting index 4 selects 3, and deleting the only frame gives -1. For an earlier
    // frame the index stays, and the following frame moves into it.
    if (index == a->frameCount() - 1) a->setCurrentFrameIndex(index - 1);
    f->remove(true);
    syncTextCursor();
}

void QAnimationsEditor::frameAllTime() {
    QAnimation *a = currentAnimation();
    QAnimationFrame *f = currentFrame();
    if (!a || !f || a->frameCount() < 2) return;
    makeCurrent();
    const int time = f->time();
    model_->beginChange();
    // Only the frames after the current one take its time. With frame 2 of 5 current, frames 3 and
    // 4 change while 0 and 1 keep theirs.
    for (int i = f->index() + 1; i < a->frameCount(); ++i)
        a->frameAt(i)->setTime(time);
    model_->endChange();
    syncTextCursor();
}

void QAnimationsEditor::frameAllFlip() {
    QAnimation *a = currentAnimation();
    QAnimationFrame *f = currentFrame();
    if (!a || !f || a->frameCount() < 2) return;
    makeCurrent();
    const int flip = f->flip();
    model_->beginChange();
    for (int i = f->index() + 1; i < a->frameCount(); ++i)
        a->frameAt(i)->setFlip(flip);
    model_->endChange();
    reloadFrame();
    repaint();
    syncTextCursor();
}

void QAnimationsEditor::frameAllTrans() {
    QAnimation *a = currentAnimation();
    QAnimationFrame *f = currentFrame();
    if (!a || !f || a->frameCount() < 2) return;
    makeCurrent();
    const int blend = f->blend();
    // The blend and its target are read together, before the change begins, and written as a pair
    // to each later frame.
    const QBlendTarget target = f->blendTarget();
    model_->beginChange();
    for (int i = f->index() + 1; i < a->frameCount(); ++i)
        a->frameAt(i)->setBlend(blend, target);
    model_->endChange();
    syncTextCursor();
}

void QAnimationsEditor::frameAlign() {
    forceStop();
    if (!model_) return;
    makeCurrent();
    AnimAlign dialog(mainWindow(), model_);
    // The dialog runs modally on the model itself, so its update signal is what redraws the
    // selection while it is still open.
    connect(&dialog, &AnimAlign::update, this, &QAnimationsEditor::updateSel);
    dialog.exec();
}

void QAnimationsEditor::frameGrpChanged(int value) {
    QAnimationFrame *f = editableFrame();
    if (guard || !f) return;
    f->setSpriteGroup(value);
    // Another group means another sprite: the frame is reloaded first, then the palette is
    // applied, and the canvas is painted last so that it shows both.
    reloadFrame();
    applyPalette();
    repaint();
    animChanged();
}

void QAnimationsEditor::frameNumChanged(int value) {
    QAnimationFrame *f = editableFrame();
    if (guard || !f) return;
    f->setSpriteIndex(value);
    reloadFrame();
    applyPalette();
    repaint();
    animChanged();
}

void QAnimationsEditor::frameXChanged(int value) {
    QAnimationFrame *f = editableFrame();
    if (guard || !f) return;
    f->setOffsetX(value);
    // An offset moves the same sprite, so a canvas refresh is enough; neither the frame nor its
    // palette is reloaded.
    if (QSprRender *c = canvas()) c->refresh();
    animChanged();
}

void QAnimationsEditor::frameYChanged(int value) {
    QAnimationFrame *f = editableFrame();
    if (guard || !f) return;
    f->setOffsetY(value);
    if (QSprRender *c = canvas()) c->refresh();
    animChanged();
}

void QAnimationsEditor::frameTimeChanged(int value) {
    QAnimationFrame *f = editableFrame();
    if (guard || !f) return;
    f->setTime(value);
    // the ticks up to this frame follow its new time
    if (QAnimation *a = currentAnimation()) emitFramePos(a, a->currentFrameIndex());
    animChanged();
}

void QAnimationsEditor::frameFlipChanged(int value) {
    QAnimationFrame *f = editableFrame();
    if (guard || !f) return;
    f->setFlip(value);
    reloadFrame();
    repaint();
    animChanged();
}

void QAnimationsEditor::frameTransChanged(int value) {
    // Emitted ahead of the guard check on purpose: the controls depending on the blend mode must
    // follow it also when the editor, not the user, sets the mode.
    emit transEnabled(value == QAnimationFrame::Addition);
    QAnimationFrame *f = editableFrame();
    if (guard || !f) return;
    f->setTrans(value);
    repaint();
    animChanged();
}

void QAnimationsEditor::frameSrcChanged(int value) {
    QAnimationFrame *f = editableFrame();
    if (guard || !f) return;
    f->setBlendSource(quint16(value));
    repaint();
    animChanged();
}

void QAnimationsEditor::frameDstChanged(int value) {
    QAnimationFrame *f = editableFrame();
    if (guard || !f) return;
    f->setBlendDestination(quint16(value));
    repaint();
    animChanged();
}

void QAnimationsEditor::frameScaleXChanged(double value) {
    QAnimationFrame *f = editableFrame();
    if (guard || !f) return;
    f->setScaleX(value);
    repaint();
    animChanged();
}

void QAnimationsEditor::frameScaleYChanged(double value) {
    QAnimationFrame *f = editableFrame();
    if (guard || !f) return;
    f->setScaleY(value);
    repaint();
    animChanged();
}

void QAnimationsEditor::frameAngleChanged(double value) {
    QAnimationFrame *f = editableFrame();
    if (guard || !f) return;
    f->setAngle(value);
    repaint();
    animChanged();
}

void QAnimationsEditor::frameLoopChanged(bool on) {
    QAnimationFrame *f = editableFrame();
    if (guard || !f) return;
    // The loop and interpolation slots share this setter and differ only in the element kind they
    // pass.
    f->setInterFrame(QInterFrameElement::LoopStart, on);
}

void QAnimationsEditor::frameIBlendChanged(bool on) {
    QAnimationFrame *f = editableFrame();
    if (guard || !f) return;
    f->setInterFrame(QInterFrameElement::InterpolateBlend, on);
}

void QAnimationsEditor::frameIOffsetChanged(bool on) {
    QAnimationFrame *f = editableFrame();
    if (guard || !f) return;
    f->setInterFrame(QInterFrameElement::InterpolateOffset, on);
}

void QAnimationsEditor::frameIScaleChanged(bool on) {
    QAnimationFrame *f = editableFrame();
    if (guard || !f) return;
    f->setInterFrame(QInterFrameElement::InterpolateScale, on);
}

void QAnimationsEditor::frameIAngleChanged(bool on) {
    QAnimationFrame *f = editableFrame();
    if (guard || !f) return;
    f->setInterFrame(QInterFrameElement::InterpolateAngle, on);
}

// The axis steps change the offset by one unit: left and up subtract, right and down add. They act
// on the frame directly, then bring the side panel's field in line.
void QAnimationsEditor::axisLeft() {
    QAnimationFrame *f = editableFrame();
    if (!f) return;
    f->setOffsetX(f->offsetX() - 1);
    {
        // Without the guard, the field's new value would come back through frameXChanged and be
        // written to the frame a second time.
        Guard g(guard);
        emit setFrameX(f->offsetX());
    }
    if (QSprRender *c = canvas()) c->refresh();
    animChanged();
}

void QAnimationsEditor::axisRight() {
    QAnimationFrame *f = editableFrame();
    if (!f) return;
    f->setOffsetX(f->offsetX() + 1);
    {
        Guard g(guard);
        emit setFrameX(f->offsetX());
    }
    if (QSprRender *c = canvas()) c->refresh();
    animChanged();
}

void QAnimationsEditor::axisUp() {
    QAnimationFrame *f = editableFrame();
    if (!f) return;
    f->setOffsetY(f->offsetY() - 1);
    {
        Guard g(guard);
        emit setFrameY(f->offsetY());
    }
    if (QSprRender *c = canvas()) c->refresh();
    animChanged();
}

void QAnimationsEditor::axisDown() {
    QAnimationFrame *f = editableFrame();
    if (!f) return;
    f->setOffsetY(f->offsetY() + 1);
    {
        Guard g(guard);
        emit setFrameY(f->offsetY());
    }
    if (QSprRender *c = canvas()) c->refresh();
    animChanged();
}

// --- collision boxes --------------------------------------------------------------------------

void QAnimationsEditor::clsnAdd1Changed(bool on) {
    if (guard) return;
    makeCurrent();
    if (on) {
        // Unchecking the other action triggers its slot. Under the guard that slot returns at
        // once, so it cannot switch the canvas's draw mode off.
        Guard g(guard);
        if (clsnAdd2Action) clsnAdd2Action->setChecked(false);
    }
    if (QSprRender *c = canvas()) c->setClsnDrawMode(on, 0);
}

void QAnimationsEditor::clsnAdd2Changed(bool on) {
    if (guard) return;
    makeCurrent();
    if (on) {
        Guard g(guard);
        if (clsnAdd1Action) clsnAdd1Action->setChecked(false);
    }
    if (QSprRender *c = canvas()) c->setClsnDrawMode(on, 1);
}

// Only unchecks the two actions. Under the guard their slots do nothing, so the canvas's draw mode
// is not set from here.
void QAnimationsEditor::clsnModeExit() {
    Guard g(guard);
    if (clsnAdd1Action) clsnAdd1Action->setChecked(false);
    if (clsnAdd2Action) clsnAdd2Action->setChecked(false);
}

void QAnimationsEditor::clsnDel() {
    makeCurrent();
    if (QSprRender *c = canvas()) c->deleteSelectedBoxes();
}

void QAnimationsEditor::clsnSwType() {
    makeCurrent();
    if (QSprRender *c = canvas()) c->convertSelectedBoxes(false);
}

void QAnimationsEditor::clsnSwDef() {
    makeCurrent();
    if (QSprRender *c = canvas()) c->convertSelectedBoxes(true);
}

void QAnimationsEditor::removeDeclarations(QAnimationFrame *f) {
    // A frame can hold up to four separate box declarations, one for each kind. Missing ones are
    // skipped. Callers bracket this with beginChange and endChange, so the removals form one undo
    // step.
    for (int kind = 0; kind < 4; ++kind)
        if (QCollisionBoxes *boxes = f->hitBoxes(kind)) boxes->remove(true);
}

void QAnimationsEditor::clsnDelAll() {
    makeCurrent();
    QAnimationFrame *f = currentFrame();
    if (!f || !model_) return;
    model_->beginChange();
    removeDeclarations(f);
    model_->endChange();
    syncTextCursor();
}

void QAnimationsEditor::clsnDelAllAnim() {
    makeCurrent();
    QAnimation *a = currentAnimation();
    if (!a || !model_) return;
    model_->beginChange();
    for (int i = 0; i < a->frameCount(); ++i)
        removeDeclarations(a->frameAt(i));
    model_->endChange();
    syncTextCursor();
}

void QAnimationsEditor::clsnPrev() {
    QAnimation *a = currentAnimation();
    QAnimationFrame *f = currentFrame();
    // The first frame has no predecessor to copy from.
    if (!a || !f || f->index() <= 0) return;
    makeCurrent();
    // The boxes are taken over as text, the whole section at once, instead of box by box. When the
    // previous frame's section is empty, the current frame is left as it is.
    const QString text = a->frameAt(f->index() - 1)->clsnSectionCursor().selectedText();
    if (!text.isEmpty()) {
        QElementCursor target = f->clsnSectionCursor();
        target.insertText(text);
    }
    syncTextCursor();
}

// Copies the current frame's boxes to each other frame, in all animations, that shows the same
// image, shifted so that they sit on the same part of it.
void QAnimationsEditor::clsnAllInst() {
    QAnimation *current = currentAnimation();
    QAnimationFrame *f = currentFrame();
    if (!f || !current || !model_) return;
    if (!promptYesNo(tr("Confirmation"),
                     tr("Do you really want to replicate the CLSNs of the current frame in all instances of "
                        "it? All existing CLSNs in these frames will be replaced.")))
        return;
    QSprRender *c = canvas();
    QSprite *s0 = c ? c->currentSprite() : nullptr;
    QSprites *sprites = project ? project->sprites() : nullptr;
    // Frames are matched by the image of the sprite on the canvas, so without a sprite or its
    // image record there is nothing to compare.
    if (!s0 || !sprites || !s0->imageRecord()) return;
    makeCurrent();
    // The reference position: the frame's offset less the sprite's own axis. With frame offset
    // (10, 5) and sprite axis (2, 1), d0 is (8, 4).
    const QPoint d0(f->offsetX() - s0->offsetX(), f->offsetY() - s0->offsetY());
    // The source boxes by kind, taken before any line moves.
    QList<QBoxRect> source[4];
    for (int kind = 0; kind < 4; ++kind)
        if (QCollisionBoxes *boxes = f->hitBoxes(kind))
            for (QCollisionBox *b : boxes->boxes)
                source[kind] << b->rect();
    const int currentIndex = model_->currentIndex();
    const int currentFrameIndex = f->index();
    model_->beginChange();
    for (int ai = 0; ai < model_->count(); ++ai) {
        QAnimation *a = model_->at(ai);
        for (int fi = 0; a && fi < a->frameCount(); ++fi) {
            // The source frame is skipped by its position, as its boxes are already right.
            if (ai == currentIndex && fi == currentFrameIndex) continue;
            QAnimationFrame *other = a->frameAt(fi);
            // Negative numbers name no sprite here, and the unsigned casts below would turn -1
            // into a huge number.
            if (other->spriteGroup() < 0 || other->spriteIndex() < 0) continue;
            const int at = sprites->find(0, quint32(other->spriteGroup()), quint32(other->spriteIndex()));
            QSprite *s = at >= 0 ? sprites->at(uint(at)) : nullptr;
            // The image record is compared, not group and number, so sprites with different
            // numbers that share one image count as the same.
            if (!s || s->imageRecord() != s0->imageRecord()) continue;
            // How far this frame's image lies from the source's. Following the example of d0 = (8,
            // 4), a frame at offset (13, 5) with the same sprite axis gives (11, 4), hence a delta
            // of (3, 0): a box from x -10 to 20 is written as -7 to 23.
            const QPoint delta(other->offsetX() - s->offsetX() - d0.x(),
                               other->offsetY() - s->offsetY() - d0.y());
            for (int kind = 0; kind < 4; ++kind) {
                // The frame is fetched again for each step, not reached through `other`, since
                // every removal and insertion changes the text the frames are read from.
                if (QCollisionBoxes *old = a->frameAt(fi)->hitBoxes(kind)) old->remove(true);
                // The old boxes of this kind are already gone, so a kind the source lacks ends up
                // empty in the target too.
                if (source[kind].isEmpty()) continue;
                // The first box goes in through the frame and yields the declaration; the
                // remaining ones are then added to that declaration. If it yields none, the rest
                // of this kind is skipped.
                QCollisionBox *first = a->frameAt(fi)->insertBox(kind, moved(source[kind].first(), delta));
                QCollisionBoxes *declaration = first ? first->hitBoxes : nullptr;
                for (int i = 1; declaration && i < source[kind].size(); ++i)
                    declaration->insert(moved(source[kind].at(i), delta));
            }
        }
    }
    // Closes the change opened before the loop, so one undo restores the boxes of all the frames.
    model_->endChange();
}
