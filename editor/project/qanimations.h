// The animation document of a project: a list model of the actions written in
// animation text, with their frames, collision-box declarations, collision
// boxes and inter-frame lines. The text is the only store: every model object
// is a text element standing for one line, every change made through the model
// edits lines, and the model follows every edit of the text (typed, undone,
// scripted or made by a model operation) through the element update.
//
// Element pointers live as long as their line: Qt keeps a line's block data
// with the upper half when a line is split, so an edit that inserts text at the
// start of a line makes a new element for that line. Callers look objects up
// again after an edit instead of keeping them across it.
#ifndef PM3_PROJECT_QANIMATIONS_H
#define PM3_PROJECT_QANIMATIONS_H

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QVector>

#include "editor/model/qprojectfile.h"
#include "editor/project/qtextelement.h"

class QSyntaxTextEditor;
class QAnimations;
class QAnimation;
class QAnimationFrame;
class QCollisionBoxes;
class QCollisionBox;

// Blend factors of an additive frame; 256 is full weight.
struct QBlendTarget {
    quint16 source = 256;
    quint16 destination = 256;
    QBlendTarget() = default;
    QBlendTarget(quint16 s, quint16 d) : source(s), destination(d) {}
    bool operator==(const QBlendTarget &o) const {
        return source == o.source && destination == o.destination;
    }
    bool operator!=(const QBlendTarget &o) const { return !(*this == o); }
};

// The four corners of a collision box as written: x1, y1, x2, y2.
struct QBoxRect {
    int x1 = 0, y1 = 0, x2 = -1, y2 = -1;
    QBoxRect() = default;
    QBoxRect(int a, int b, int c, int d) : x1(a), y1(b), x2(c), y2(d) {}
    bool operator==(const QBoxRect &o) const { return x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2; }
    bool operator!=(const QBoxRect &o) const { return !(*this == o); }
};

// An action header "[Begin Action n]"; its name comes from the comment above it.
class QAnimation : public QGroupHeader {
    Q_OBJECT
  public:
    int kind() const override { return AnimationElement; }
    void release() override;
    void parse(const QElementTokens &tokens) override;
    static QElementPool<QAnimation> &pool();

    int number() const { return number_; }
    int frameCount() const { return frames.size(); }
    QAnimationFrame *frameAt(int i) const { return frames.value(i); }
    int currentFrameIndex() const { return currentFrameIndex_; }
    void setCurrentFrameIndex(int i) { currentFrameIndex_ = i; }

    // Stores the number and rewrites the header line (a comment on it is dropped).
    void setNumber(int number);
    // A new frame "-1,0, 0,0, 10" after the last frame, box or inter-frame line
    // of the action (after the header when it has none); the new frame.
    QAnimationFrame *frameAdd();
    // A new frame above frame `index` and its collision-box section; the frame
    // now at `index`. Past the end: frameAdd.
    QAnimationFrame *frameInsert(int index);

    QList<QAnimationFrame *> frames;

  private:
    friend class QAnimations;
    int number_ = 0;
    int currentFrameIndex_ = 0;
    bool listed = false; // in the model's list of actions
};

// A frame line: sprite, offset, time and the optional flip, blend, scale and angle columns.
class QAnimationFrame : public QTextElement {
    Q_OBJECT
  public:
    enum Flip { None = 0, Vertically = 1, Horizontally = 2, Both = 3 };
    enum Blend { NoBlend = 0, Addition = 1, Subtraction = 2 };

    int kind() const override { return FrameElement; }
    // The first line of the run of declaration, box and inter-frame lines above it.
    int firstLine() const override;
    void release() override;
    void parse(const QElementTokens &tokens) override;
    static QElementPool<QAnimationFrame> &pool();

    int spriteGroup() const { return spriteGroup_; }
    int spriteIndex() const { return spriteIndex_; }
    int offsetX() const { return offsetX_; }
    int offsetY() const { return offsetY_; }
    int time() const { return time_; }
    int flip() const { return flip_; }
    int blend() const { return blend_; }
    QBlendTarget blendTarget() const { return blendTarget_; }
    double scaleX() const { return scaleX_; }
    double scaleY() const { return scaleY_; }
    double angle() const { return angle_; }
    // The declaration of that type (0 to 3) in the frame's section, or null.
    QCollisionBoxes *hitBoxes(int type) const { return type >= 0 && type < 4 ? hitBoxes_[type] : nullptr; }
    // Its position in its action's frames; -1 in none.
    int index() const;
    // Whether one of its inter-frame lines is of that kind.
    bool checkInterFrame(int kind) const;

    // Stores all values and rewrites the frame's own line when one of them changed.
    void setValues(int group, int index, int x, int y, int time, int flip, int blend, QBlendTarget target,
                   double scaleX, double scaleY, double angle);
    void setSpriteGroup(int group);
    void setSpriteIndex(int index);
    void setOffsetX(int x);
    void setOffsetY(int y);
    void setOffset(const QPoint &offset);
    void setTime(int time);
    void setFlip(int flip);
    void setTrans(int blend);
    void setBlendSource(quint16 source);
    void setBlendDestination(quint16 destination);
    void setBlend(int blend, QBlendTarget target);
    void setFrame(const QPoint &sprite, const QPoint &offset, int time);
    void setScaleX(double scale);
    void setScaleY(double scale);
    void setAngle(double angle);

    // A box of declaration type 0 to 3, the declaration made when the frame has
    // none of that type; one undo step. Null for a type outside 0 to 3.
    QCollisionBox *insertBox(int type, const QBoxRect &rect);
    // Adds or removes the frame's inter-frame line of that kind (0 to 4).
    void setInterFrame(int kind, bool on);
    // Adds every box of a piece of collision-box text (declaration lines each
    // followed by their box lines); one undo step.
    void pasteBoxes(const QString &text);
    // Selects the frame's box text above it: from its topmost declaration to the
    // end of the nearest box line above it; empty when there is no box line.
    QElementCursor clsnSectionCursor() const;

    // The frame line of these values.
    static QString lineText(int group, int index, int x, int y, int time, int flip, int blend,
                            QBlendTarget target, double scaleX, double scaleY, double angle);

    QAnimation *animation = nullptr;
    QCollisionBoxes *hitBoxes_[4] = {nullptr, nullptr, nullptr, nullptr};
    QList<class QInterFrameElement *> interFrames;

  private:
    int spriteGroup_ = 0, spriteIndex_ = 0;
    int offsetX_ = 0, offsetY_ = 0;
    int time_ = 0;
    int flip_ = None;
    int blend_ = NoBlend;
    QBlendTarget blendTarget_;
    double scaleX_ = 0, scaleY_ = 0, angle_ = 0;
};

// "LoopStart" and the "Interpolate ..." lines.
class QInterFrameElement : public QTextElement {
    Q_OBJECT
  public:
    enum Kind {
        LoopStart = 0,
        InterpolateBlend = 1,
        InterpolateOffset = 2,
        InterpolateScale = 3,
        InterpolateAngle = 4
    };
    int kind() const override { return InterFrameElement; }
    void release() override;
    void parse(const QElementTokens &tokens) override;
    static QElementPool<QInterFrameElement> &pool();

    QAnimationFrame *frame = nullptr;
    int interKind = LoopStart;
};

// The line of an inter-frame kind; empty for any other kind.
QString interFrameText(int kind);

// A collision-box declaration "Clsn1: n" (and Clsn2, Clsn1Default, Clsn2Default).
class QCollisionBoxes : public QTextElement {
    Q_OBJECT
  public:
    enum Type { Attack = 0, Collision = 1, AttackDefault = 2, CollisionDefault = 3 };
    int kind() const override { return CollisionDeclElement; }
    // The last box's line, or its own.
    int lastLine() const override;
    void release() override;
    void parse(const QElementTokens &tokens) override;
    static QElementPool<QCollisionBoxes> &pool();

    int count() const { return boxes.size(); }
    QCollisionBox *at(int i) const { return boxes.value(i); }
    int type() const { return type_; }

    // A box line after the declaration's last line; the new box.
    QCollisionBox *insert(const QBoxRect &rect);
    // Removes all its box lines; the count becomes 0.
    void clear();

    // The declaration line of a type with a count.
    static QString lineText(int type, int count);

    QAnimationFrame *frame = nullptr;
    QList<QCollisionBox *> boxes;

  private:
    friend class QAnimations;
    int type_ = Attack;
};

// A collision-box line "  Clsn1[i] = x1, y1, x2, y2".
class QCollisionBox : public QTextElement {
    Q_OBJECT
  public:
    int kind() const override { return CollisionBoxElement; }
    // Removes its line and, when its declaration has no box left, the declaration line; one undo step.
    void remove(bool whole) override;
    void release() override;
    void parse(const QElementTokens &tokens) override;
    static QElementPool<QCollisionBox> &pool();

    QBoxRect rect() const { return rect_; }
    int index() const;
    // Stores the corners in the caller's order and rewrites the line.
    void setRect(const QBoxRect &rect);
    // Rewrites the line from the box's values and position (nothing without a declaration).
    void writeLine();

    static QString lineText(int declarationType, int index, const QBoxRect &rect);
    // The index its line gives (for renumbering only: the position is the box's index).
    int writtenIndex() const { return writtenIndex_; }

    QCollisionBoxes *hitBoxes = nullptr;

  private:
    friend class QAnimations;
    QBoxRect rect_;
    int writtenIndex_ = 0;
};

// The line recognisers of animation text.
class AnimReg : public QTextElementReg {
  public:
    int kind() const override { return AnimationElement; }
    quint32 filter() const override { return 23299; }
    bool match(int index, const QElementToken &token) override;
    QTextElement *create() override { return QAnimation::pool().take(); }
};

class FrameReg : public QTextElementReg {
  public:
    int kind() const override { return FrameElement; }
    quint32 filter() const override { return 2; }
    bool match(int index, const QElementToken &token) override;
    QTextElement *create() override { return QAnimationFrame::pool().take(); }
};

class InterFrameReg : public QTextElementReg {
  public:
    int kind() const override { return InterFrameElement; }
    quint32 filter() const override { return 4803591; }
    bool match(int index, const QElementToken &token) override;
    QTextElement *create() override { return QInterFrameElement::pool().take(); }

  private:
    bool interpolate = false;
};

class CLSNDeclReg : public QTextElementReg {
  public:
    int kind() const override { return CollisionDeclElement; }
    quint32 filter() const override { return 17158; }
    bool match(int index, const QElementToken &token) override;
    QTextElement *create() override { return QCollisionBoxes::pool().take(); }
};

class CLSNReg : public QTextElementReg {
  public:
    int kind() const override { return CollisionBoxElement; }
    quint32 filter() const override { return 17158; }
    bool match(int index, const QElementToken &token) override;
    QTextElement *create() override { return QCollisionBox::pool().take(); }
};

class QAnimations : public QOrganizableObject, public QProjectFile {
    Q_OBJECT
    Q_INTERFACES(QProjectFile)
  public:
    QAnimations(QProject *project, QSyntaxTextEditor *document);
    ~QAnimations() override;

    // Registers the five line recognisers of animation text (once, at start-up).
    static void registerElements();
    // The record of the animations' kind of document (registerProjectFileKind):
    // the model, over the text its project keeps for it.
    static const QProjectFileKind &fileKind();
    // Deletes every pooled element object (at program exit).
    static void freeElementPools();

    QSyntaxTextEditor *document() const { return document_; }
    // Attaches the model to another document (not null). The model tells the
    // changes of the document it is attached to as its own, its items (the
    // animations) read again among them.
    void setDocument(QSyntaxTextEditor *document);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    int count() const { return animations.size(); }
    QAnimation *at(int i) const { return animations.value(i); }
    int currentIndex() const { return currentIndex_; }
    void setCurrentIndex(int i) { currentIndex_ = i; }

    // QOrganizableObject
    void beginChange() override;
    void endChange() override;
    void remove(uint i) override;
    void move(uint from, uint to) override;
    void autoOrganize() override;

    // QProjectFile
    bool canSave(quint32 version) override;
    bool confirmDiscard() override;
    bool isModified() override;
    bool isEmpty() override;
    void check() override;
    // The animation text's.
    void startHistory() override;
    // Through fromFile and toFile: the animation text's file.
    bool open(const QString &path, const OpenOptions &options, QString *error) override;
    bool save(const SaveOptions &options, QString *error) override;
    bool reload(int codePage, QString *error) override;
    QString filePath() override;

    bool fromFile(const QString &path, int codePage, bool keepName);
    bool toFile(const QString &path, bool forceUtf8, bool asCopy);
    // Empties the text the model reads, which becomes the empty, unnamed document.
    void clear() override;
    // It goes back to its own text.
    void projectLoadStarts() override;
    // In a character only: a stage's and a storyboard's animations are the
    // action groups of their definition itself, which the model is attached
    // to, and a font has none; its own text is emptied.
    bool readsOwnFile(QProjectType type, QProjectFile *projectFile) override;
    // Its own text takes the text of the backup's.
    bool takesBackup() const override { return true; }
    void takeBackup(QProjectFile *kept, const QString &backupFile) override;

    // Editing (text edits; the model follows through its update).
    QAnimation *add(int number);
    QAnimation *insert(int index, int number);
    void duplicate(int index, int number);
    int find(int start, const QString &text) const;
    void copyToClipboard(int index) const;
    bool pasteAnimation(int index);

    bool autoRenumber() const { return autoRenumber_; }
    // None of its own: what it holds settles with its text, a document of the
    // project itself.
    QProjectFileChanges settledBy() const override { return {}; }

  public slots:
    void update(QElementTextEditor *editor, QList<QTextElementChange> &changes);

  private:
    void attach();
    void detach();
    // Inserts text at the end of the document on lines of its own.
    void insertAtEnd(QString text);

    QList<QAnimation *> animations;
    int currentIndex_ = 0;
    QSyntaxTextEditor *document_ = nullptr;
    // The text it was made over.
    QPointer<QSyntaxTextEditor> ownText_;
    // The text's changes, told again as the model's.
    QMetaObject::Connection textChanges_;
    bool autoRenumber_ = true;
    // The elements the updates stepped over in the text: the work of the walks, which grows with
    // the lines of a load as long as no walk crosses the same run of lines again and again.
    quint64 walked_ = 0;
    friend struct QAnimationsTestAccess;
};

#endif
