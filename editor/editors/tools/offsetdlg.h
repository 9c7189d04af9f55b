// The offset viewer: a modal tool dialog that lines up an animation of the
// project being edited (animation 1) with an animation of any open project
// (animation 2) on one two-animation view, for a chosen screen resolution,
// and shows the offset between their axes in local units. Typing X or Y
// moves animation 2; dragging either animation updates X and Y. It changes no
// document.
//
// Use: OffsetDlg dialog(mainWindow, project); dialog.exec();
#ifndef PM3_EDITORS_TOOLS_OFFSETDLG_H
#define PM3_EDITORS_TOOLS_OFFSETDLG_H

#include <QDialog>
#include <QPointF>
#include <QSize>
#include <QString>

#include "editor/editors/tools/qsproffrender.h"

class QAnimation;
class QAnimations;
class QComboBox;
class QProject;

namespace Ui {
class OffsetDlg;
}

// The game resolution of a resolution list entry ("320x240" ... "1920x1080");
// any other index gives 320 x 240.
QSize toolResolution(int index);
// The size a tool dialog takes for a game resolution: the resolution's width
// and its height plus `extraHeight`, each kept inside the desktop less a
// margin (50 across, 150 down).
QSize toolDialogSize(const QSize &resolution, const QSize &desktop, int extraHeight);
// The character's constant scale of a project: "xscale" and "yscale" of the
// [Size] section, a later state file overriding an earlier one; 1 when absent.
QPointF characterScale(QProject *project);
// The local coordinate of the project's definition; 320 x 240 when it gives none.
QSize localCoordinate(QProject *project);
// Fills a list with the animations of a document: the action number, with
// " - " and the name when the animation has one.
void fillAnimationList(QComboBox *list, QAnimations *animations);
// Gives the view the gradient, background picture and crosshairs that the
// settings and the colour set choose.
void applyViewSettings(QSprOffRender &render);
// Fills a list with the frame numbers "0" ... count - 1 of an animation.
void fillFrameList(QComboBox *list, QAnimation *animation);

class OffsetDlg : public QDialog {
    Q_OBJECT
  public:
    // Animation 1 comes from `project` (borrowed for the dialog's life).
    OffsetDlg(QWidget *parent, QProject *project);
    ~OffsetDlg() override;

    QSprOffRender *renderer() { return &render; }
    QWidget *viewWidget() const { return view; }

  private slots:
    void on_flipv_toggled(bool on);
    void on_fliph_toggled(bool on);
    void on_yoff_valueChanged(double y);
    void on_xoff_valueChanged(double x);
    void on_frame2_currentIndexChanged(int index);
    void on_anim2_currentIndexChanged(int index);
    void on_projs_currentIndexChanged(int index);
    void on_frame1_currentIndexChanged(int index);
    void on_anim1_currentIndexChanged(int index);
    void on_res_currentIndexChanged(int index);
    // A drag in the view moved the offset: shown in X and Y, not written back.
    void offsetChanged(QPointF point);

  private:
    void computeScale(int slot, QProject *p);
    void flipsChanged();

    Ui::OffsetDlg *ui;
    QWidget *view = nullptr;
    QSprOffRender render;
    QProject *project;
    QProject *otherProject = nullptr;
    bool syncOffset = true;
};

#endif
