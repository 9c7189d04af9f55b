// SprAlign: the alignment tool. Shifts the axis of the sprites picked in a list
// of the whole archive by one offset, as often as the user applies it.
#ifndef PM3_EDITORS_SPRITES_SPRALIGN_H
#define PM3_EDITORS_SPRITES_SPRALIGN_H

#include <QDialog>
#include <QItemSelectionModel>

class QLabel;
class QListView;
class QPushButton;
class QSpinBox;
class QSprites;

class SprAlign : public QDialog {
    Q_OBJECT
  public:
    SprAlign(QWidget *parent, QSprites *sprites);

    QLabel *label, *label_2;
    QSpinBox *xVal, *yVal;
    QPushButton *pushButton, *pushButton_2, *pushButton_5, *pushButton_4, *pushButton_3;
    QListView *list;

  signals:
    void update();

  public slots:
    void on_pushButton_3_clicked(); // Inverse
    void on_pushButton_4_clicked(); // Clear selection
    void on_pushButton_5_clicked(); // Select all
    void on_pushButton_2_clicked(); // Close
    void on_pushButton_clicked();   // Apply

  private:
    void applyToAll(QItemSelectionModel::SelectionFlags flags);

    QSprites *sprites;
};

#endif
