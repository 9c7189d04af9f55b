// The titled panel of the side panels: a plain widget that draws a bold title,
// centred in a band across its width whose top and height a UI preset sets.
#ifndef PM3_WIDGETS_QPANELWIDGET_H
#define PM3_WIDGETS_QPANELWIDGET_H

#include <QString>
#include <QWidget>

class QPanelWidget : public QWidget {
    Q_OBJECT
  public:
    // No title and an empty band; contents margins of 2, 30, 2, 2.
    explicit QPanelWidget(QWidget *parent = nullptr);
    // The band from `top` down, `height` pixels high; used at the next repaint.
    void setMetric(int top, int height);

    QString panelTitle() const { return title; }
    int bandTop() const { return titleTop; }
    int bandHeight() const { return titleHeight; }

  public slots:
    // Shows the title at once.
    void setTitle(const QString &text);

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    QString title;
    int titleTop = 0;
    int titleHeight = 0;
};

#endif
