// The sprite archive's small dialogs: SaveSpr (the archive version to write),
// AddSpr (how image files are added as sprites) and DelGrp (which group or
// interval to delete). Their forms are built in code; every choice can be read
// without running the dialog.
#ifndef PM3_EDITORS_CANVAS_SPRITEDIALOGS_H
#define PM3_EDITORS_CANVAS_SPRITEDIALOGS_H

#include <QDialog>
#include <QList>
#include <QPoint>

#include "editor/model/qsubitem.h"

class QAbstractButton;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QRadioButton;
class QSpinBox;
class QCheckBox;
class QToolButton;

class SaveSpr : public QDialog {
    Q_OBJECT
  public:
    SaveSpr(QWidget *parent, quint32 version);
    quint32 version() const;
    // The choice of a version, or null for a version the editor does not write.
    QRadioButton *choiceOf(quint32 version) const;

    QLabel *label;
    // The choices of the versions the editor writes (QSprites::writableVersions, each named as
    // scripts name it: "Version_201"), each followed by the note of what its pictures become.
    QList<QRadioButton *> choices;
    QList<QLabel *> notes;
    QDialogButtonBox *buttonBox;
};

struct AddSprOptions {
    int axisX = 0, axisY = 0;
    int group = 0;
    int firstIndex = 0;
    int paletteGroup = 0, paletteIndex = 0;
    int paletteMode = 1;
    bool stepOfOne = true;
    quint8 axisPreset = 0;
    quint8 cropMode = 0;
    bool reversed = false;
};

class AddSpr : public QDialog {
    Q_OBJECT
  public:
    AddSpr(QWidget *parent, const QSubItem &palette, const QPoint &axis);
    AddSprOptions options() const;

    QSpinBox *Grp, *Img, *AxisX, *AxisY, *pGrp, *pIdx;
    QRadioButton *OneInc, *TenInc;
    // AxisNO, AxisN, AxisNL, AxisO, AxisC, AxisL, AxisSO, AxisS, AxisSL
    QToolButton *axis[9];
    QComboBox *pal, *cropImg;
    QCheckBox *reversed;
    QDialogButtonBox *buttonBox;

  public slots:
    void on_pal_currentIndexChanged(int index);
    void axisToggled(bool checked);
    void on_buttonBox_clicked(QAbstractButton *button);

  private:
    bool inToggle = true;
};

struct DelGrpSelection {
    int group = 0;
    int start = 0;
    int end = 0;
    bool wholeGroup = true;
};

class DelGrp : public QDialog {
    Q_OBJECT
  public:
    DelGrp(QWidget *parent, unsigned group);
    DelGrpSelection selection() const;

    QSpinBox *Grp, *Start, *End;
    QRadioButton *AllGroup, *Intervall;
    QDialogButtonBox *buttonBox;
};

#endif
