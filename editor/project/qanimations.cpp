// The animation model: element pools, the links between actions, frames,
// declarations, boxes and inter-frame lines, and the update that keeps those
// links in step with the text after every edit.
//
// The links are a function of the text, so that the model after any sequence
// of edits equals the model of the same text loaded afresh:
// - a frame belongs to the nearest action header above it;
// - a box belongs to the nearest declaration above it, up to the nearest frame
//   or header (name comments and inter-frame lines between do not count);
// - the run of declaration, box and inter-frame lines directly above a frame is
//   its collision-box section: of each declaration type and of each
//   inter-frame kind the lowest line in the section is the frame's; any other
//   belongs to no frame.
// The update works from the change list: it fixes the links of the changed
// elements and rebuilds the sections and box lists next to them, nothing else.
#include "editor/project/qanimations.h"

#include <QHash>
#include <QSet>
#include <QTextBlock>
#include <QTextDocument>
#include <QVarLengthArray>

#include <climits>

#include "editor/settings/shellhelpers.h"
#include "editor/project/qproject.h"
#include "editor/project/qsyntaxtexteditor.h"

namespace {
const int RunKinds = CollisionDeclElement | CollisionBoxElement | InterFrameElement;
// A frame's section for its links: name comments do not end it, since whether
// a comment line is one depends on when it was last read.
const int SectionKinds = RunKinds | NameCommentElement;
// prev(64, 50): a box's declaration is searched up to a frame or a group header.
const int BoxStop = FrameElement | AnimationElement | GroupHeaderBit;

const QList<int> &modelKinds() {
    static const QList<int> kinds = {NameCommentElement,   AnimationElement,    FrameElement,
                                     CollisionDeclElement, CollisionBoxElement, InterFrameElement};
    return kinds;
}

// Takes a declaration out of whichever slot of its frame holds it.
void leaveFrame(QCollisionBoxes *d) {
    if (QAnimationFrame *f = d->frame)
        for (QCollisionBoxes *&slot : f->hitBoxes_)
            if (slot == d) slot = nullptr;
    d->frame = nullptr;
}

void leaveFrame(QInterFrameElement *i) {
    if (i->frame) i->frame->interFrames.removeOne(i);
    i->frame = nullptr;
}
} // namespace

// ------------------------------------------------------------------ pools and releases

QElementPool<QAnimation> &QAnimation::pool() {
    static QElementPool<QAnimation> p;
    return p;
}
QElementPool<QAnimationFrame> &QAnimationFrame::pool() {
    static QElementPool<QAnimationFrame> p;
    return p;
}
QElementPool<QInterFrameElement> &QInterFrameElement::pool() {
    static QElementPool<QInterFrameElement> p;
    return p;
}
QElementPool<QCollisionBoxes> &QCollisionBoxes::pool() {
    static QElementPool<QCollisionBoxes> p;
    return p;
}
QElementPool<QCollisionBox> &QCollisionBox::pool() {
    static QElementPool<QCollisionBox> p;
    return p;
}

void QAnimation::release() {
    frames.clear();
    currentFrameIndex_ = 0;
    nameComment = nullptr;
    listed = false;
    pool().put(this);
}

void QAnimationFrame::release() {
    animation = nullptr;
    for (QCollisionBoxes *&slot : hitBoxes_)
        slot = nullptr;
    interFrames.clear();
    pool().put(this);
}

void QInterFrameElement::release() {
    frame = nullptr;
    pool().put(this);
}

void QCollisionBoxes::release() {
    frame = nullptr;
    boxes.clear();
    pool().put(this);
}

void QCollisionBox::release() {
    hitBoxes = nullptr;
    pool().put(this);
}

// ------------------------------------------------------------------ element lines and lookups

int QAnimationFrame::firstLine() const {
    int result = block.blockNumber();
    for (const QTextElement *e = previousElement; e; e = e->previousElement) {
        if (!e->living) continue;
        if (!(e->kind() & RunKinds)) break;
        result = e->block.blockNumber();
    }
    return result;
}

int QCollisionBoxes::lastLine() const {
    int result = block.blockNumber();
    for (const QCollisionBox *b : boxes)
        if (b->living && b->editor) result = qMax(result, b->block.blockNumber());
    return result;
}

int QAnimationFrame::index() const {
    return animation ? animation->frames.indexOf(const_cast<QAnimationFrame *>(this)) : -1;
}

bool QAnimationFrame::checkInterFrame(int kind) const {
    for (const QInterFrameElement *i : interFrames)
        if (i->interKind == kind) return true;
    return false;
}

int QCollisionBox::index() const {
    return hitBoxes ? hitBoxes->boxes.indexOf(const_cast<QCollisionBox *>(this)) : -1;
}

// ------------------------------------------------------------------ model

const QProjectFileKind &QAnimations::fileKind() {
    static const QProjectFileKind kind = {
        .type = QProjectFileType::AirFile,
        .suffix = "air",
        .filter = "Animations (*.air)",
        .captionText = 143,
        .caption = nullptr,
        .isProject = false,
        .characterOnly = true,
        .many = false,
        .versioned = false,
        .openedKeepsName = false,
        .make = [](const QProjectFileOwner &owner) -> QProjectFile * {
            return new QAnimations(owner.project, owner.project->animationText());
        },
        .editor = "editor_air",
        .keys = {{"files", "anim", false}},
        .namedOnce = 2,
        .what = QT_TRANSLATE_NOOP("QProject", "the animations"),
        .listedAs = QT_TRANSLATE_NOOP("QInterface", "animations"),
        .messageText = [](const QMessage &m,
                          int) { return QStringLiteral("AIR(%1): %2").arg(m.line + 1).arg(m.text); },
        .makeText = [](const QProjectFileOwner &owner) -> QProjectFile * {
            return new QSyntaxTextEditor(owner.project, QProjectFileType::AirFile, true, kEngineVersion,
                                         true);
        },
        .copyKey = nullptr,
    };
    return kind;
}

QAnimations::QAnimations(QProject *project, QSyntaxTextEditor *document)
    : QProjectFile(project, QProjectFileType::AirFile), ownText_(document) {
    if (document) {
        document_ = document;
        attach();
    }
}

QAnimations::~QAnimations() {
    // attached to another document (a stage's definition), it goes back to
    // its own text first: what it empties as it goes is its own
    if (ownText_) setDocument(ownText_);
    if (document_) {
        document_->document()->clear();
        detach();
    }
    QAnimation::pool().purge();
    QAnimationFrame::pool().purge();
    QInterFrameElement::pool().purge();
    QCollisionBoxes::pool().purge();
    QCollisionBox::pool().purge();
}

void QAnimations::registerElements() {
    QElementTextEditor::registerElement(new AnimReg);
    QElementTextEditor::registerElement(new FrameReg);
    QElementTextEditor::registerElement(new InterFrameReg);
    QElementTextEditor::registerElement(new CLSNDeclReg);
    QElementTextEditor::registerElement(new CLSNReg);
}

void QAnimations::freeElementPools() {
    QAnimation::pool().deleteAll();
    QAnimationFrame::pool().deleteAll();
    QInterFrameElement::pool().deleteAll();
    QCollisionBoxes::pool().deleteAll();
    QCollisionBox::pool().deleteAll();
}

void QAnimations::attach() {
    for (int kind : modelKinds())
        document_->enableElementKind(true, kind, 0);
    connect(document_, &QElementTextEditor::update, this, &QAnimations::update);
    textChanges_ = connect(document_->notifier(), &QProjectFileNotifier::changed, this,
                           [this](QProjectFileChanges what) { emitChanged(what); });
    document_->reparseAll();
}

void QAnimations::detach() {
    for (int kind : modelKinds())
        document_->enableElementKind(false, kind, 0);
    disconnect(document_, &QElementTextEditor::update, this, &QAnimations::update);
    disconnect(textChanges_);
    document_->reparseAll();
    beginResetModel();
    animations.clear();
    endResetModel();
}

void QAnimations::setDocument(QSyntaxTextEditor *document) {
    if (!document || document == document_) return;
    if (document_) detach();
    document_ = document;
    attach();
}

int QAnimations::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : animations.size();
}

QVariant QAnimations::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= animations.size() || role != Qt::DisplayRole) return QVariant();
    const QAnimation *a = animations.at(index.row());
    const QString name = a->name();
    if (name.isEmpty()) return QString::number(a->number());
    return QStringLiteral("%1 - %2").arg(a->number()).arg(name);
}

void QAnimations::beginChange() {
    if (document_) document_->beginEdit();
}

void QAnimations::endChange() {
    if (document_) document_->endEdit();
}

bool QAnimations::canSave(quint32) {
    if (!animations.isEmpty()) return true;
    promptWarning(tr("Save AIR"), tr("You can't save an empty AIR because T.A.R.K.O. will not open it."));
    return false;
}

bool QAnimations::confirmDiscard() {
    if (!isModified()) return true;
    return promptYesNo(tr("Discard changes"),
                       tr("Do you really want to discard the changes made in the animations?"));
}

bool QAnimations::isModified() {
    return document_ && document_->isModified();
}

bool QAnimations::isEmpty() {
    return animations.isEmpty();
}

void QAnimations::check() {
    if (document_) document_->check();
}

void QAnimations::startHistory() {
    if (document_) document_->startHistory();
}

bool QAnimations::fromFile(const QString &path, int codePage, bool keepName) {
    if (!document_) return false;
    // The animations are read anew from an empty text. A load that keeps the
    // name (a backup read into the project) empties only the text, so that
    // the next save writes the project's own file.
    if (keepName)
        document_->document()->clear();
    else
        document_->clear();
    autoRenumber_ = false;
    const bool ok = document_->fromFile(path, codePage, keepName);
    autoRenumber_ = true;
    return ok;
}

bool QAnimations::toFile(const QString &path, bool forceUtf8, bool asCopy) {
    return document_ && document_->toFile(path, forceUtf8, asCopy);
}

bool QAnimations::open(const QString &path, const OpenOptions &options, QString *error) {
    if (fromFile(path, options.codePage, options.keepName)) return true;
    return failed(error, document_ && !document_->errorString().isEmpty() ? document_->errorString()
                                                                          : readFailure(path));
}

bool QAnimations::save(const SaveOptions &options, QString *error) {
    return document_ ? document_->save(options, error) : failed(error, writeFailure(options.path));
}

bool QAnimations::reload(int codePage, QString *error) {
    if (!document_) return failed(error, readFailure(QString()));
    return open(filePath(),
                OpenOptions{.codePage = codePage < 0 ? document_->codePage() : codePage, .keepName = true},
                error);
}

QString QAnimations::filePath() {
    return document_ ? document_->fileName() : QString();
}

void QAnimations::projectLoadStarts() {
    if (ownText_) setDocument(ownText_);
}

bool QAnimations::readsOwnFile(QProjectType type, QProjectFile *projectFile) {
    if (type == QProjectType::Character) return true;
    // no animation file of its own: the text the model reads holds nothing of before
    if (ownText_) ownText_->clear();
    if (type == QProjectType::Stage || type == QProjectType::Storyboard)
        setDocument(dynamic_cast<QSyntaxTextEditor *>(projectFile));
    return false;
}

void QAnimations::takeBackup(QProjectFile *kept, const QString &backupFile) {
    const auto *from = static_cast<QAnimations *>(kept);
    if (ownText_ && from->ownText_) ownText_->takeBackupText(from->ownText_->toPlainText(), backupFile);
}

void QAnimations::clear() {
    if (document_) document_->clear();
}

// ------------------------------------------------------------------ update

void QAnimations::update(QElementTextEditor *, QList<QTextElementChange> &changes) {
    QList<QAnimationFrame *> frames; // sections to rebuild
    QSet<QAnimationFrame *> frameSet;
    QList<QCollisionBoxes *> decls; // box lists to rebuild
    QSet<QCollisionBoxes *> declSet;
    QHash<QCollisionBoxes *, int> rewriteFrom; // declarations to renumber from that box on
    QList<QCollisionBox *> addedBoxes, parsedBoxes;

    auto markFrame = [&](QTextElement *e) {
        auto *f = static_cast<QAnimationFrame *>(e);
        if (!frameSet.contains(f)) {
            frameSet.insert(f);
            frames.append(f);
        }
    };
    auto markDecl = [&](QTextElement *e) {
        auto *d = static_cast<QCollisionBoxes *>(e);
        if (!declSet.contains(d)) {
            declSet.insert(d);
            decls.append(d);
        }
    };
    // The nearest living element before (after) e. A run of removed elements
    // is crossed once: when a whole text goes, no walk goes over it again.
    QHash<QTextElement *, QTextElement *> livingBeforeDead, livingAfterDead;
    auto livingNear = [this](QTextElement *e, bool forward, QHash<QTextElement *, QTextElement *> &memo) {
        QTextElement *x = forward ? e->nextElement : e->previousElement;
        QVarLengthArray<QTextElement *, 16> crossed;
        while (x && !x->living) {
            ++walked_;
            const auto it = memo.constFind(x);
            if (it != memo.constEnd()) {
                x = *it;
                break;
            }
            crossed.append(x);
            x = forward ? x->nextElement : x->previousElement;
        }
        for (QTextElement *d : crossed)
            memo.insert(d, x);
        return x;
    };
    auto livingBefore = [&](QTextElement *e) { return livingNear(e, false, livingBeforeDead); };
    auto livingAfter = [&](QTextElement *e) { return livingNear(e, true, livingAfterDead); };
    // The frame whose section holds the lines after e (up to the next other element). As
    // above, the section lines a walk crosses keep its answer for the walks that reach them.
    QHash<QTextElement *, QTextElement *> frameFrom; // a section line crossed -> the element after the run
    auto markFrameAfter = [&](QTextElement *e) {
        QVarLengthArray<QTextElement *, 16> crossed;
        QTextElement *x = livingAfter(e);
        for (; x; x = livingAfter(x)) {
            ++walked_;
            const auto known = frameFrom.constFind(x);
            if (known != frameFrom.constEnd()) {
                x = *known;
                break;
            }
            if (!(x->kind() & SectionKinds)) break;
            crossed.append(x);
        }
        for (QTextElement *c : crossed)
            frameFrom.insert(c, x);
        if (x && x->kind() == FrameElement) markFrame(x);
    };
    // The declaration whose boxes may run past e: prev(64, 50). The elements a walk crosses
    // keep its answer, so that the box lines of one long run (each added box asks) are crossed
    // once, not once for every box below them.
    QHash<QTextElement *, QTextElement *>
        declFrom; // an element crossed -> the declaration above it (or null)
    auto markDeclAbove = [&](QTextElement *e) {
        QVarLengthArray<QTextElement *, 16> crossed;
        QTextElement *found = nullptr;
        for (QTextElement *x = livingBefore(e); x; x = livingBefore(x)) {
            ++walked_;
            const auto known = declFrom.constFind(x);
            if (known != declFrom.constEnd()) {
                found = *known;
                break;
            }
            if (x->kind() & CollisionDeclElement) {
                found = x;
                break;
            }
            if (x->kind() & BoxStop) break;
            crossed.append(x);
        }
        for (QTextElement *x : crossed)
            declFrom.insert(x, found);
        if (found) markDecl(found);
    };
    // The nearest action above e: prev(18, 0).
    auto actionAbove = [&](QTextElement *e) -> QAnimation * {
        for (QTextElement *x = livingBefore(e); x; x = livingBefore(x)) {
            ++walked_;
            if (x->kind() == AnimationElement) return static_cast<QAnimation *>(x);
        }
        return nullptr;
    };
    auto renumber = [&](QCollisionBoxes *d, int from) {
        auto it = rewriteFrom.find(d);
        if (it == rewriteFrom.end())
            rewriteFrom.insert(d, from);
        else
            *it = qMin(*it, from);
    };

    for (const QTextElementChange &c : qAsConst(changes)) {
        QTextElement *e = c.element;
        switch (e->kind()) {
        case NameCommentElement: {
            auto *comment = static_cast<QNameComment *>(e);
            if (c.change == QTextElementChange::Parsed) {
                auto *a = dynamic_cast<QAnimation *>(comment->header);
                const int row = a && a->listed ? animations.indexOf(a) : -1;
                if (row >= 0) emit dataChanged(index(row), index(row));
            }
            break;
        }
        case AnimationElement: {
            auto *a = static_cast<QAnimation *>(e);
            if (c.change == QTextElementChange::Removed) {
                QAnimation *to = actionAbove(a);
                for (QAnimationFrame *f : qAsConst(a->frames)) {
                    if (!f->living || f->animation != a) continue;
                    f->animation = to;
                    if (to) to->frames.append(f);
                }
                a->frames.clear();
                if (a->listed) {
                    const int row = animations.lastIndexOf(a);
                    beginRemoveRows(QModelIndex(), row, row);
                    animations.removeAt(row);
                    a->listed = false;
                    endRemoveRows();
                }
            } else if (c.change == QTextElementChange::Added) {
                // after the nearest action above it that is listed (actions added
                // by the same edit come in text order and are listed one by one)
                QAnimation *above = actionAbove(a);
                while (above && !above->listed)
                    above = actionAbove(above);
                const int row = above ? animations.lastIndexOf(above) + 1 : 0;
                // the frames down to the next action are this one's, in text order
                QList<QAnimationFrame *> frames;
                for (QTextElement *x = a->nextElement; x; x = x->nextElement) {
                    ++walked_;
                    if (!x->living) continue;
                    if (x->kind() == AnimationElement) break;
                    if (x->kind() != FrameElement) continue;
                    auto *f = static_cast<QAnimationFrame *>(x);
                    if (f->animation && f->animation != a) f->animation->frames.removeOne(f);
                    f->animation = a;
                    frames.append(f);
                }
                a->frames = frames;
                beginInsertRows(QModelIndex(), row, row);
                animations.insert(row, a);
                a->listed = true;
                endInsertRows();
            }
            if (c.change != QTextElementChange::Parsed) {
                markFrameAfter(e);
                markDeclAbove(e);
            }
            break;
        }
        case FrameElement: {
            auto *f = static_cast<QAnimationFrame *>(e);
            if (c.change == QTextElementChange::Removed) {
                for (QCollisionBoxes *&slot : f->hitBoxes_) {
                    if (slot && slot->frame == f) slot->frame = nullptr;
                    slot = nullptr;
                }
                for (QInterFrameElement *i : qAsConst(f->interFrames))
                    if (i->frame == f) i->frame = nullptr;
                f->interFrames.clear();
                if (f->animation && f->animation->living) f->animation->frames.removeOne(f);
            } else if (c.change == QTextElementChange::Added) {
                if (!f->animation) {
                    QAnimation *a = actionAbove(f);
                    if (a) {
                        // before the next frame in the text that is already the action's
                        auto *n = static_cast<QAnimationFrame *>(f->next(FrameElement, AnimationElement));
                        while (n && n->animation != a) {
                            ++walked_;
                            n = static_cast<QAnimationFrame *>(n->next(FrameElement, AnimationElement));
                        }
                        const int at = n ? a->frames.indexOf(n) : -1;
                        if (at >= 0)
                            a->frames.insert(at, f);
                        else
                            a->frames.append(f);
                        f->animation = a;
                    }
                }
                markFrame(f);
            }
            if (c.change != QTextElementChange::Parsed) {
                markFrameAfter(e);
                markDeclAbove(e);
            }
            break;
        }
        case CollisionDeclElement: {
            auto *d = static_cast<QCollisionBoxes *>(e);
            if (c.change == QTextElementChange::Removed) {
                leaveFrame(d);
                for (QCollisionBox *b : qAsConst(d->boxes))
                    if (b->hitBoxes == d) b->hitBoxes = nullptr;
                d->boxes.clear();
                markDeclAbove(e);
            } else if (c.change == QTextElementChange::Added) {
                markDecl(d);
                markDeclAbove(e);
            }
            markFrameAfter(e);
            break;
        }
        case CollisionBoxElement: {
            auto *b = static_cast<QCollisionBox *>(e);
            if (c.change == QTextElementChange::Removed) {
                QCollisionBoxes *d = b->hitBoxes;
                if (d && d->living) {
                    const int at = d->boxes.indexOf(b);
                    if (at >= 0) d->boxes.removeAt(at);
                    renumber(d, qMax(at, 0));
                }
                b->hitBoxes = nullptr;
            } else if (c.change == QTextElementChange::Added) {
                markDeclAbove(e);
                addedBoxes.append(b);
            } else {
                parsedBoxes.append(b);
            }
            break;
        }
        case InterFrameElement: {
            auto *i = static_cast<QInterFrameElement *>(e);
            if (c.change == QTextElementChange::Removed) leaveFrame(i);
            markFrameAfter(e);
            break;
        }
        default:
            break;
        }
    }

    // Box lists: the living boxes after each declaration, up to the next
    // declaration, frame or header.
    for (QCollisionBoxes *d : qAsConst(decls)) {
        if (!d->living) continue;
        QList<QCollisionBox *> list;
        for (QTextElement *x = d->nextElement; x; x = x->nextElement) {
            ++walked_;
            if (!x->living) continue;
            const int k = x->kind();
            if (k == CollisionBoxElement)
                list.append(static_cast<QCollisionBox *>(x));
            else if (k != NameCommentElement && k != InterFrameElement)
                break;
        }
        for (QCollisionBox *b : qAsConst(d->boxes))
            if (b->hitBoxes == d) b->hitBoxes = nullptr;
        for (QCollisionBox *b : qAsConst(list)) {
            if (b->hitBoxes && b->hitBoxes != d) b->hitBoxes->boxes.removeOne(b);
            b->hitBoxes = d;
        }
        d->boxes = list;
    }
    // A typed box line renumbers the boxes after it and the declaration's
    // count. Text typed at the start of a box line keeps that line's element for
    // its own first line, so a box read again in place whose written index is
    // not its position counts as typed too.
    if (autoRenumber_ && !addedBoxes.isEmpty()) {
        QHash<QCollisionBoxes *, int> typedFrom;
        for (QCollisionBox *b : qAsConst(addedBoxes))
            if (b->living && b->hitBoxes) typedFrom.insert(b->hitBoxes, INT_MAX);
        for (const QList<QCollisionBox *> &list : {addedBoxes, parsedBoxes})
            for (QCollisionBox *b : list) {
                auto it = typedFrom.find(b->hitBoxes);
                if (!b->living || it == typedFrom.end()) continue;
                const int at = b->index();
                if (&list == &addedBoxes || b->writtenIndex() != at) *it = qMin(*it, at + 1);
            }
        for (auto it = typedFrom.constBegin(); it != typedFrom.constEnd(); ++it)
            renumber(it.key(), it.value());
    }

    // Sections: the lowest declaration of each type and the lowest inter-frame
    // line of each kind directly above the frame are its own.
    for (QAnimationFrame *f : qAsConst(frames)) {
        if (!f->living || f->editor != document_) continue;
        for (QCollisionBoxes *&slot : f->hitBoxes_) {
            if (slot && slot->frame == f) slot->frame = nullptr;
            slot = nullptr;
        }
        for (QInterFrameElement *i : qAsConst(f->interFrames))
            if (i->frame == f) i->frame = nullptr;
        f->interFrames.clear();
        for (QTextElement *x = f->previousElement; x; x = x->previousElement) {
            ++walked_;
            if (!x->living) continue;
            const int k = x->kind();
            if (k == CollisionDeclElement) {
                auto *d = static_cast<QCollisionBoxes *>(x);
                if (d->frame) leaveFrame(d);
                if (!f->hitBoxes_[d->type()]) {
                    f->hitBoxes_[d->type()] = d;
                    d->frame = f;
                }
            } else if (k == InterFrameElement) {
                auto *i = static_cast<QInterFrameElement *>(x);
                if (i->frame) leaveFrame(i);
                if (!f->checkInterFrame(i->interKind)) {
                    f->interFrames.append(i);
                    i->frame = f;
                }
            } else if (k != CollisionBoxElement && k != NameCommentElement) {
                break;
            }
        }
    }

    // Renumbering writes the lines that changed; they are not parsed again.
    QList<QCollisionBoxes *> rewrite;
    for (auto it = rewriteFrom.constBegin(); it != rewriteFrom.constEnd(); ++it)
        if (it.key()->living) rewrite.append(it.key());
    if (rewrite.isEmpty()) return;
    auto write = [](QTextElement *e, const QString &text) {
        if (e->block.text() != text) e->setText(text);
    };
    document_->beginEdit();
    for (QCollisionBoxes *d : qAsConst(rewrite)) {
        write(d, QCollisionBoxes::lineText(d->type(), d->count()));
        for (int i = rewriteFrom.value(d); i < d->boxes.size(); ++i) {
            QCollisionBox *b = d->boxes.at(i);
            write(b, QCollisionBox::lineText(d->type(), i, b->rect()));
            b->writtenIndex_ = i;
        }
    }
    document_->endEdit();
}

#include "moc_qanimations.cpp"
