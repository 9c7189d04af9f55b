// The small dialogs around the sprite canvas and the sprites editor: PalDlg
// (how the palette of an image added as a sprite is treated), ShareDlg (which
// sprites keep sharing one picture), OrderDlg (sprites that must move to receive
// the character palette), ExAxisDlg (the extra crosshair's position, a modeless
// tool window) and GtoToDlg (one positive number). ShareDlg and OrderDlg list
// sprites through QOrderModel. The forms are built in code with the object
// names their slots are connected by.
#ifndef PM3_EDITORS_CANVAS_CANVASDIALOGS_H
#define PM3_EDITORS_CANVAS_CANVASDIALOGS_H

#include <QAbstractTableModel>
#include <QDialog>
#include <QList>
#include <QPoint>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableView;
class QSprites;

// What PalDlg answers. Mode: 1 the image's own palette when not already added,
// 2 force the named palette (the image is adapted), 3 exchange with the named
// palette.
struct PalDlgChoice {
    int group = 0;
    int index = 0;
    int mode = 1;
    bool reversed = false;
};

class PalDlg : public QDialog {
    Q_OBJECT
  public:
    PalDlg(QWidget *parent, int group, int index);
    PalDlgChoice choice() const;

    QCheckBox *reversed;
    QComboBox *pal;
    QLabel *label, *label_2;
    QSpinBox *pGrp, *pIdx;
    QDialogButtonBox *buttonBox;

  public slots:
    void on_pal_currentIndexChanged(int index);
    void clicked(QAbstractButton *button);
};

// Rows: archive positions; columns: the position, the sprite's group and its index.
class QOrderModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    QOrderModel(QObject *parent, QSprites *sprites, QList<uint> items);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  private:
    QSprites *sprites;
    QList<uint> items;
};

class ShareDlg : public QDialog {
    Q_OBJECT
  public:
    ShareDlg(QWidget *parent, QSprites *sprites, QList<uint> items);
    // The archive position of the row of every selected cell, in the order the
    // selection reports them (a whole selected row appears once per column).
    QList<uint> selectedItems() const;

    QLabel *label;
    QTableView *tableView;
    QPushButton *share, *noShare;
};

class OrderDlg : public QDialog {
    Q_OBJECT
  public:
    OrderDlg(QWidget *parent, QSprites *sprites, QList<uint> items);

    QLabel *label;
    QTableView *tableView;
    QPushButton *pushButton, *pushButton_2;

  public slots:
    // "Auto organize": sorts the archive (one undoable change), then accepts.
    void on_pushButton_clicked();
    // "Ignore": accepts.
    void on_pushButton_2_clicked();

  private:
    QSprites *sprites;
};

class ExAxisDlg : public QDialog {
    Q_OBJECT
  public:
    explicit ExAxisDlg(QWidget *parent);
    // The texts in the current language.
    void retranslateUi();
    // Shows the position without emitting axisChanged.
    void setPosition(const QPoint &position);
    // The same, then shows the window.
    void showPosition(const QPoint &position);

    QLabel *label, *label_2;
    QSpinBox *xVal, *yVal;

  signals:
    void axisChanged(QPoint position);
    void axisClose();

  public slots:
    void valueChanged(int);

  public slots:
    void reject() override;

  protected:
    void closeEvent(QCloseEvent *event) override;

  private:
    bool feedback = false;
};

class GtoToDlg : public QDialog {
    Q_OBJECT
  public:
    GtoToDlg(QWidget *parent, int value);
    int value() const;

    QSpinBox *spinBox;
    QDialogButtonBox *buttonBox;
};

#endif
