// PalEditor, the advanced palette editor: a modal dialog with two palette
// grids side by side, each paired with an image swatch ("Character" on the
// left, "Image or palette" on the right). One side is current; the commands
// work on its palette and image: transfers of colours and selections between
// the sides, live hue/saturation and RGB adjustments, palette operations and
// effects, optimal and grayscale palettes, palette generation over image files,
// files, and, with a sprite archive, browsing its sprites and palettes and
// committing to them.
#ifndef PM3_EDITORS_PALETTES_PALEDITOR_H
#define PM3_EDITORS_PALETTES_PALEDITOR_H

#include <QColor>
#include <QDialog>
#include <QImage>
#include <QMap>
#include <QStringList>

#include "editor/model/qrgbpalette.h"
#include "editor/settings/shellhelpers.h"

class QActionManager;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QProgressDialog;
class QRadioButton;
class QScrollArea;
class QScrollBar;
class QSlider;
class QSprites;
class QToolButton;
class QImageWidget;
class QPaletteWidget;

class PalEditor : public QDialog {
    Q_OBJECT
  public:
    // `paths`: the remembered folders (not owned); `sprites`: the archive
    // browsed and committed to, null to edit palettes and images alone.
    PalEditor(QWidget *parent, QMap<QString, QString> *paths, QSprites *sprites);
    ~PalEditor() override;

    // The left image (converted to indexed when it is not) and, when given,
    // the left palette.
    void setImage(const QRGBPal *palette, QImage image);
    void leftPalette(QRGBPal *out) const;
    void selectImage(int index);
    void selectPalette(int index);
    // The image made indexed with an optimal palette, which the current
    // palette takes.
    QImage toIndexed(QImage image);
    // Shows the colours in the current image (the mask marking selected entries).
    void preview(const QRGBPal *colours, bool force);
    QString paletteFolder() const;
    QString imageFolder() const;
    // Whether the Character (left) palette differs from the one it was given (by the caller, or from
    // the archive's palette chosen) or last committed or saved: closing the dialog, or choosing
    // another sprite or palette of the archive, asks first to commit it (to the archive's palette,
    // to the image editor that opened the dialog, or alone to a palette file), drop it or keep it.
    bool hasChanges() const;

    // For the commands' owners and tests.
    QPaletteWidget *leftGrid() const { return left; }
    QPaletteWidget *rightGrid() const { return right; }
    QPaletteWidget *currentGrid() const { return current; }
    QImageWidget *leftImage() const { return leftImg; }
    QImageWidget *rightImage() const { return rightImg; }
    QImageWidget *currentImage() const { return currentImg; }
    QActionManager *actionManager() const { return actions; }
    const QRGBPal &baseColors() const { return base; }
    bool hueSatPending() const { return hsPending; }
    bool rgbPending() const { return rgbPending_; }
    QColor maskColor() const { return mask; }
    QColor gradientStart() const { return gradStart; }
    QColor gradientEnd() const { return gradEnd; }
    template <class T> T *part(const char *name) const { return findChild<T *>(QLatin1String(name)); }

  signals:
    void setSprite(QImage &image);
    void setPalette(QRGBPal *pal);

  public slots:
    void activeChar(bool on);
    void activeImgPal(bool on);
    void setCor1(ushort index);
    void setCor2(ushort index);
    void open();
    void save();
    void zoomOut();
    void zoomIn();
    void openImg();
    void saveImg();
    void swPos();
    void grad();
    void setCor();
    void delDupl();
    void addDiff();
    void optPal();
    void autoOrg();
    void grayScale();
    void genPal();
    void insPal();
    void undo();
    void redo();
    void adaptImg();
    void invertAll();
    void saveGrpIdx();
    void commChanges();
    void commSprChanges();
    void maskToggled(bool on);
    void maskCl();
    void effectApply();
    void resetEffect(bool hue = true, bool rgb = true);
    void hueSatChanged(int value = 0);
    void hueSatNo();
    void hueSatYes();
    void rgbChanged(int value = 0);
    void rgbNo();
    void rgbYes();
    void selToLeft();
    void selToRight();
    void corToLeft();
    void corToRight();
    void colorClicked(uchar index, bool left);
    void pal1SelChanged();
    void pal2SelChanged();
    void pal1Changed();
    void pal2Changed();
    void imgSelChanged(int index);
    void palSelChanged(int index);
    // Closing (Escape, the close button): changes of the Character palette are asked about first.
    void reject() override;

  protected:
    // The questions of the commands; tests answer them without a dialog.
    // A colour (`title` empty: a plain dialog without options); invalid when cancelled.
    virtual QColor askColor(const QColor &initial, const QString &title, bool alpha);
    virtual QString askOpenFile(const QString &caption, const QString &folder, const QString &filter);
    virtual QStringList askOpenFiles(const QString &caption, const QString &folder, const QString &filter);
    virtual QString askSaveFile(const QString &caption, const QString &folder, const QString &filter);
    // Moves the batch progress to `value`; false once the user aborted.
    virtual bool progressTo(QProgressDialog *progress, int value);

  private:
    void buildForm();
    QToolButton *toolButton(QGridLayout *grid, const char *name, int row, int column);
    QRGBPalette *currentPal() const;
    QPaletteWidget *otherGrid() const;
    bool isLeftCurrent() const;
    void setCurrentColors(const QRGBPal &colours);
    void gridChanged(QPaletteWidget *grid);
    void gridSelChanged(QPaletteWidget *grid);
    void activate(bool leftSide);
    void setColourAt(QPaletteWidget *grid, ushort index);
    void colorsTo(QPaletteWidget *from, QPaletteWidget *to);
    void rememberFolder(const QString &key, const QString &file);
    QString folderFor(const char *key) const;
    void warnUnreadable(const QString &title, const QString &file);
    QStringList askBatchFiles();
    // The Character palette's colours become those it is compared with (hasChanges).
    void keepCommitted();
    // Writes the Character palette into the archive's palette at the position.
    void commitTo(int position);
    // The question about the Character palette's changes: what Save would do with them.
    QString changesQuestion() const;
    // Keeps the Character palette's changes as Save does: in the archive's palette shown, or alone
    // in a palette file the user names. True when they are kept.
    bool saveChanges();
    // Before an archive selector shows another sprite or palette: true when the Character palette
    // has no changes, or the user saves or drops them (dropped, it takes its colours back).
    bool mayDropChanges(const QString &command);

    QMap<QString, QString> *paths;
    QSprites *sprites;
    bool live = true;
    bool hsPending = false;
    bool rgbPending_ = false;
    QPaletteWidget *left = nullptr, *right = nullptr, *current = nullptr;
    QImageWidget *leftImg = nullptr, *rightImg = nullptr, *currentImg = nullptr;
    QRGBPal base;
    QRGBPal committed;                      // the Character palette as given, committed or saved last
    int shownImage = -1, shownPalette = -1; // the archive's sprite and palette shown
    QActionManager *actions = nullptr;
    QColor mask = Qt::magenta;
    // The colour of the first (or last) entry selected in the current grid; `none` when none is.
    QColor selectedColor(bool last, const QColor &none) const;
    QColor gradStart = Qt::black;
    QColor gradEnd = Qt::white;

    // The form.
    QComboBox *effects = nullptr;
    QCheckBox *maskBox = nullptr;
    QSlider *hueHue = nullptr, *hueSat = nullptr, *rgbR = nullptr, *rgbG = nullptr, *rgbB = nullptr;
    QRadioButton *charOpt = nullptr, *imgpalOpt = nullptr;
    QScrollArea *charArea = nullptr, *imgpalArea = nullptr;
    QScrollBar *imgSel = nullptr, *palSel = nullptr;
    QLabel *imgSelLb = nullptr, *palSelLb = nullptr;
};

#endif
