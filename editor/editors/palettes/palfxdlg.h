// The PalFX editor: PalFXDlg designs the parameters of the engine's palette
// effect (per-channel addition, multiplication and sine addition with a
// period, colour saturation and inversion) while the effect animates, tick
// by tick, on the palette of any sprite of the archive. Parameters are typed
// in or taken from the template files of a folder, which QPalFXModel lists.
// The caller reads the parameters after exec() returned Accepted; an effect
// designed is not dropped by closing the dialog without a question.
#ifndef PM3_EDITORS_PALETTES_PALFXDLG_H
#define PM3_EDITORS_PALETTES_PALFXDLG_H

#include <QAbstractListModel>
#include <QDialog>
#include <QImage>
#include <QStringList>
#include <QTimer>

#include "editor/model/qrgbpalette.h"

class QCheckBox;
class QLabel;
class QListView;
class QPushButton;
class QScrollArea;
class QScrollBar;
class QSlider;
class QSpinBox;
class QSprites;

// The names of the readable files of a folder (without their last suffix,
// sorted by name), shown translated.
class QPalFXModel : public QAbstractListModel {
    Q_OBJECT
  public:
    QPalFXModel(QObject *parent, const QString &folder);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // The file base name of a row.
    QString name(int row) const { return names.value(row); }

  private:
    QStringList names;
};

// The effect's parameters; 256 stands for 1.0 in mul and color.
struct PalFXParams {
    int addR = 0, addG = 0, addB = 0;
    int mulR = 256, mulG = 256, mulB = 256;
    int sinR = 0, sinG = 0, sinB = 0;
    int period = 1;
    int color = 256;
    bool invert = false;
};

// The palette of tick `time` of the effect over the source palette (alpha kept).
void palFXApply(const QRGBPal &source, const PalFXParams &params, int time, QRGBPal *out);

class QImageWidget;

class PalFXDlg : public QDialog {
    Q_OBJECT
  public:
    // `sprites` (not owned) may be null or empty: the preview is then empty.
    PalFXDlg(QWidget *parent, QSprites *sprites, const QString &templates);

    PalFXParams params() const { return values; }
    // Whether the effect differs from the neutral one it starts with: closing the dialog without
    // inserting it asks first.
    bool hasChanges() const;
    int time() const { return tick; }
    QTimer *previewTimer() { return &timer; }
    QImageWidget *preview() const { return view; }
    QPalFXModel *templateModel() const { return model; }

  public slots:
    void on_horizontalSlider_valueChanged(int value);
    void on_pushButton_2_clicked();
    void templClick(const QModelIndex &index);
    void defClicked();
    void selChanged(int position);
    void timerOut();
    void aRChanged(int v) { values.addR = v; }
    void aGChanged(int v) { values.addG = v; }
    void aBChanged(int v) { values.addB = v; }
    void mRChanged(int v) { values.mulR = v; }
    void mGChanged(int v) { values.mulG = v; }
    void mBChanged(int v) { values.mulB = v; }
    void sRChanged(int v) { values.sinR = v; }
    void sGChanged(int v) { values.sinG = v; }
    void sBChanged(int v) { values.sinB = v; }
    void pChanged(int v) { values.period = v; }
    void cChanged(int v) { values.color = v; }
    void iChanged(bool v) { values.invert = v; }
    // Closing (Escape, the close button): an effect designed but not inserted is inserted (Save,
    // as "Insert in the editor" does), dropped or kept with the dialog, as the user chooses.
    void reject() override;

  private:
    void buildForm();

    QSprites *sprites;
    QString folder;
    QTimer timer;
    QImageWidget *view = nullptr;
    QPalFXModel *model = nullptr;
    QRGBPal sourcePal;
    PalFXParams values;
    int tick = 0;

    QScrollBar *sel = nullptr;
    QLabel *label = nullptr;
    QSpinBox *addR = nullptr, *addG = nullptr, *addB = nullptr;
    QSpinBox *mulR = nullptr, *mulG = nullptr, *mulB = nullptr;
    QSpinBox *sinR = nullptr, *sinG = nullptr, *sinB = nullptr;
    QSpinBox *period = nullptr, *color = nullptr;
    QCheckBox *invert = nullptr;
    QPushButton *def = nullptr;
    QListView *templates = nullptr;
    QScrollArea *box = nullptr;
    QSlider *horizontalSlider = nullptr;
    QPushButton *pushButton_2 = nullptr;
};

#endif
