// A label that reports clicks: the text fields of the status bar.
#ifndef PM3_FRAME_QCLICKABLELABEL_H
#define PM3_FRAME_QCLICKABLELABEL_H

#include <QLabel>

class QClickableLabel : public QLabel {
    Q_OBJECT
  public:
    explicit QClickableLabel(QWidget *parent = nullptr) : QLabel(parent) {}

  signals:
    // A press of the left button.
    void clicked();

  protected:
    void mousePressEvent(QMouseEvent *event) override;
};

#endif
