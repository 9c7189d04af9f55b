// The image editor's three small dialogs: ImgInfoDlg chooses the canvas format
// and size (New and Image > Properties), ImgResizeDlg a new size and a scaling
// filter (Image > Resize), RotImgDlg an angle and a filter (Image > Rotation >
// Rotate). Each only collects values: the caller runs it with exec() and reads
// its result when exec() returned Accepted.
#ifndef PM3_EDITORS_IMAGE_IMGDIALOGS_H
#define PM3_EDITORS_IMAGE_IMGDIALOGS_H

#include <QDialog>
#include <QImage>
#include <QSize>

class QComboBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QSpinBox;

class ImgInfoDlg : public QDialog {
    Q_OBJECT
  public:
    struct Result {
        int format = QImage::Format_Indexed8; // 3 indexed or 5 ARGB32
        int width = 0;
        int height = 0;
    };
    // formatIndex: 0 indexed, 1 RGBA.
    ImgInfoDlg(QWidget *parent, int formatIndex, const QSize &size);
    Result result() const;
    void accept() override;

  private:
    QComboBox *fmt;
    QSpinBox *wid;
    QSpinBox *hei;
    QDialogButtonBox *buttons;
};

class ImgResizeDlg : public QDialog {
    Q_OBJECT
  public:
    struct Result {
        QSize size;
        int filter = 0; // the image resize mode, 0 to 5
    };
    // format: the canvas's picture format, for the size check on OK.
    ImgResizeDlg(QWidget *parent, const QSize &size, QImage::Format format = QImage::Format_ARGB32);
    Result result() const;
    void accept() override;

  private:
    QSpinBox *iW;
    QSpinBox *iH;
    QComboBox *filter;
    QDialogButtonBox *buttons;
    QImage::Format pictureFormat;
};

class RotImgDlg : public QDialog {
    Q_OBJECT
  public:
    struct Result {
        float angle = 0; // degrees
        int filter = 0;  // resize mode: 0 nearest, 1 bilinear, 2 EPX, 4 HQ
    };
    explicit RotImgDlg(QWidget *parent);
    Result result() const;

  private:
    QDoubleSpinBox *angle;
    QComboBox *filter;
    QDialogButtonBox *buttons;
};

#endif
