// The animations editor: the document editor of a project's animation text.
// It shows one animation frame at a time on the graphic workspace's sprite
// canvas, drives the side-panel controls (the animation and frame selectors,
// the animation's number and name, every field of the current frame), owns the
// "Animations" menu of editing actions, plays the animation with a timer at
// 15 ms per tick, and in text mode shows the same document in the text
// workspace. It never owns the document: every change goes through the
// animation model's operations, each one edit block of the text, so undo and
// redo are the text document's.
#ifndef PM3_EDITORS_ANIMATIONS_QANIMATIONSEDITOR_H
#define PM3_EDITORS_ANIMATIONS_QANIMATIONSEDITOR_H

#include <QList>
#include <QPair>
#include <QPoint>
#include <QTimer>

#include "editor/frame/qinterfaceeditor.h"

class AnimEditTxt;
struct AnimImportOptions;
class QAction;
class QAnimation;
class QAnimationFrame;
class QAnimations;
class QGraphicWorkspace;
class QMenu;
class QOrganizableObject;
class QProject;
class QSprRender;

class QAnimationsEditor : public QTextDocumentEditor {
    Q_OBJECT
  public:
    // Takes both workspaces from the interface, which must have them registered.
    QAnimationsEditor();
    ~QAnimationsEditor() override;

    QProjectFileType type() override { return QProjectFileType::AirFile; }
    const char *panelKey() override { return "animations"; }
    bool isModified() override;
    QMenu *menu() override { return menu_; }
    unsigned panelFlags() override { return ExtraToolBar | LeftPanel | RightPanel; }
    QWorkspaceType workspaceType() override;
    void activate(bool current) override;
    void deactivate() override;
    void applyConfig() override;
    QProjectTypes projectTypes() override {
        return QProjectType::Character | QProjectType::Storyboard | QProjectType::Stage;
    }
    void setProject(QProject *project) override;
    unsigned textId() override { return 140; }
    void retranslate(QTranslationUnit *unit) override;
    void navigateTo(int fileIndex, int index, int line) override;
    QSyntaxTextEditor *document() override;

    // Moves the text editor to the current frame's line (text mode, while
    // following the selection).
    void syncTextCursor();
    void updateFrameControls();
    void reloadList();

    QAnimations *model() const { return model_; }
    AnimEditTxt *textDialog() const { return textDialog_; }
    QTimer *playTimer() { return &timer; }
    uint loopStart() const { return loopStart_; }
    QSprRender *canvas() const;
    // The next animation from `from` (exclusive) whose number or name matches,
    // backward with that option; -1 when none.
    int findAnimation(int from, const QString &text, const QMap<QQuickFindOption, bool> &options) const;
    // The start folder of the GIF export's file question.
    QString gifFolder() const;
    // Copies what the options select from the source project after the
    // current animation, in one change; the number of animations made, and
    // the sprites their frames show in `spriteKeys` (first seen first).
    int importFrom(const AnimImportOptions &options, QList<QPair<int, int>> &spriteKeys);

  signals:
    void enabled(bool);
    void enabled2(bool);
    void enableNew(bool);
    void frameEnabled(bool);
    void transEnabled(bool);
    void setSelPos(int);
    void setPosText(QString);
    void setNumber(int);
    void setName(QString);
    void setFrameSelPos(int);
    void setFramePosText(QString);
    void setFrameGrp(int);
    void setFrameNum(int);
    void setFrameX(int);
    void setFrameY(int);
    void setFrameTime(int);
    void setFrameFlip(int);
    void setFrameTrans(int);
    void setFrameSrc(int);
    void setFrameDst(int);
    void setFrameLoop(bool);
    void setFrameScaleX(double);
    void setFrameScaleY(double);
    void setFrameAngle(double);
    void setFrameIBlend(bool);
    void setFrameIOffset(bool);
    void setFrameIScale(bool);
    void setFrameIAngle(bool);

  public slots:
    // The document commands; outside text mode the clipboard works on the
    // canvas's selected boxes or whole animations, and the search on the
    // animations' numbers and names.
    void clear() override;
    void open() override;
    void save() override;
    void saveAs() override;
    void cut() override;
    void copy() override;
    void paste() override;
    void find(QString text, QMap<QQuickFindOption, bool> options) override;
    void replace(QString source, QString dest, QMap<QQuickFindOption, bool> options, bool all) override;

    void definePos(int index);
    void updateSel();
    void forceStop();
    void animChanged();

    // Navigation and selection.
    void selPosChanged(int index);
    void frameSelPosChanged(int index);
    void prevAnim();
    void nextAnim();
    void prevFrame();
    void nextFrame();

    // Animations.
    void add();
    void del();
    void duplicate();
    void editText();
    void updateFromText(QString text);
    void saveGIF();
    void projImport();
    void numChanged(int number);
    void nameChanged(QString name);

    // Playback and text mode.
    void playChanged(bool on);
    void stopChanged(bool on);
    void playTimeOut();
    void txtModeChanged(bool on);

    // Frames.
    void frameAdd();
    void frameDel();
    void frameAllTime();
    void frameAllFlip();
    void frameAllTrans();
    void frameAlign();
    void frameGrpChanged(int value);
    void frameNumChanged(int value);
    void frameXChanged(int value);
    void frameYChanged(int value);
    void frameTimeChanged(int value);
    void frameFlipChanged(int value);
    void frameTransChanged(int value);
    void frameSrcChanged(int value);
    void frameDstChanged(int value);
    void frameScaleXChanged(double value);
    void frameScaleYChanged(double value);
    void frameAngleChanged(double value);
    void frameLoopChanged(bool on);
    void frameIBlendChanged(bool on);
    void frameIOffsetChanged(bool on);
    void frameIScaleChanged(bool on);
    void frameIAngleChanged(bool on);
    void axisLeft();
    void axisUp();
    void axisRight();
    void axisDown();

    // Collision boxes.
    void clsnAdd1Changed(bool on);
    void clsnAdd2Changed(bool on);
    void clsnModeExit();
    void clsnDel();
    void clsnDelAll();
    void clsnDelAllAnim();
    void clsnSwType();
    void clsnSwDef();
    void clsnPrev();
    void clsnAllInst();

    // From the canvas, the crosshair dialog, the organizer and the model.
    void updated(bool full);
    // The model (its text) changed: its animations read again are shown
    // again (updated; the whole list when some were added or removed), and
    // the heading tells whether it is modified.
    void modelChanged(QProjectFileChanges what);
    void modified();
    void extraAxisChanged(QPoint position);
    void extraAxisMoved();
    void axisChanged(QPoint position);
    void orgChanged(bool on);
    QOrganizableObject *orgObject(bool on);

  protected slots:
    void cursorChanged(QPoint pos) override;

  private:
    // Raised around every change the editor makes to its own controls.
    struct Guard {
        explicit Guard(int &counter) : counter(counter) { ++counter; }
        ~Guard() { --counter; }
        int &counter;
    };

    void createActions();
    void createControls();
    void connectPeers(bool on);
    QAnimation *currentAnimation() const;
    QAnimationFrame *currentFrame() const;
    // The editor is active and a frame is current: the frame fields may act.
    QAnimationFrame *editableFrame() const;
    bool newFeatures() const;
    void emitFrameValues(QAnimationFrame *frame);
    // Shows "frame / frames - ticks" for frame `p` of `a`: the ticks up to the
    // end of that frame, -1 when one of them is shown forever.
    void emitFramePos(QAnimation *a, int p);
    void resetFrameValues();
    void reloadFrame();
    void applyPalette();
    void repaint();
    void removeDeclarations(QAnimationFrame *frame);
    void setScrollRange(const char *control, int maximum);
    QAction *action(const char *name) const;
    bool textMode() const;
    // Selects the animation through the side panel's selector.
    void selectAnimation(int index);

    QMenu *menu_ = nullptr;
    QGraphicWorkspace *graphic = nullptr;
    QProject *project = nullptr;
    QAnimations *model_ = nullptr;
    int guard = 0;
    bool followText = true;
    // While the text editor is being given the document, its cursor moves are
    // not the user's and are not remembered.
    bool showingText = false;
    QAction *textModeAction = nullptr;
    QAction *playAction = nullptr;
    QAction *stopAction = nullptr;
    QAction *clsnAdd1Action = nullptr;
    QAction *clsnAdd2Action = nullptr;
    uint loopStart_ = 0;
    QTimer timer;
    AnimEditTxt *textDialog_ = nullptr;
};

#endif
