// The throw creator: a modal dialog in which the user lays out a throw (the
// attacker's state number, start and throwing animations, the victim's thrown
// animation and its velocity at the end) and, frame by frame of the thrown
// animation, where the victim is held relative to the attacker and with which
// sprite priority. A preview shows the attacker's throwing animation and the
// victim's thrown animation, mirrored to face it, at the current frame's bind;
// dragging the victim edits the bind. The dialog writes no text: the script
// "common/Throw" turns its values into state code (editor/scripting/throwscript.h).
#ifndef PM3_EDITORS_TOOLS_THRWDLG_H
#define PM3_EDITORS_TOOLS_THRWDLG_H

#include <QDialog>
#include <QList>
#include <QPointF>

#include "editor/editors/tools/qsproffrender.h"

class QProject;
class QShowEvent;

namespace Ui {
class ThrwDlg;
}

// Where the victim is held in one frame of the thrown animation.
struct ThrowBind {
    // The victim's axis relative to the attacker's, in local units (y down).
    double x = 75.0;
    double y = 0.0;
    int sprPriority = 0;
};

// What the throw creator hands back.
struct ThrowValues {
    int stateDef = 0;
    // Action numbers of the chosen animations.
    int p1AnimStart = 0;
    int p1Anim = 0;
    int p2Anim = 0;
    int xVelocity = 0;
    int yVelocity = 0;
    // One bind per frame of the thrown animation, in frame order.
    QList<ThrowBind> binds;
};

class ThrwDlg : public QDialog {
    Q_OBJECT
  public:
    // Works on `project` (borrowed for the dialog's life): both preview slots
    // show its animations. Insert stays disabled while it has no animation.
    ThrwDlg(QWidget *parent, QProject *project);
    ~ThrwDlg() override;

    ThrowValues values() const;

    QSprOffRender *renderer() { return &renderer_; }
    QWidget *viewWidget() const { return view; }

  protected:
    // Every show stands for 640 x 480 again and sizes the dialog for it; the
    // window system places the dialog.
    void showEvent(QShowEvent *event) override;

  private slots:
    void on_p1Anim_currentIndexChanged(int index);
    void on_p2Anim_currentIndexChanged(int index);
    void on_horizontalSlider_sliderMoved(int position);
    void on_bindX_valueChanged(double value);
    void on_bindY_valueChanged(double value);
    void on_bindPriority_valueChanged(int value);
    void on_res_currentIndexChanged(int index);
    // A drag in the preview moved the victim: the current bind follows.
    void offsetChanged(QPointF point);

  private:
    // The bind at the slider's position; null when there is none.
    ThrowBind *currentBind();
    int actionAt(int index) const;

    Ui::ThrwDlg *ui;
    QWidget *view = nullptr;
    QSprOffRender renderer_;
    QProject *project;
    QList<ThrowBind> binds;
    // Cleared while the dialog writes into its own editors.
    bool editorsLive = true;
};

#endif
