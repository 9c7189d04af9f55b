// The titled panel of the side panels: a plain widget that draws a bold title,
// centred in a band across its width whose top and height a UI preset sets;
// and the scroll area in which each page of a side panel stands.
#ifndef PM3_WIDGETS_QPANELWIDGET_H
#define PM3_WIDGETS_QPANELWIDGET_H

#include <QScrollArea>
#include <QString>
#include <QWidget>

class QPanelWidget : public QWidget {
    Q_OBJECT
  public:
    // No title and an empty band; contents margins of 2, 30, 2, 2.
    explicit QPanelWidget(QWidget *parent = nullptr);
    // The band from `top` down, `height` pixels high; used at the next repaint.
    void setMetric(int top, int height);
    // The width a preset gives the panel: it is that wide, or wider while one
    // of its pages asks for more room (fitPages).
    void setPanelWidth(int width);
    // Widens the panel to what its widest page asks for (its controls and,
    // while it scrolls, a scroll bar), or narrows it back to its own width.
    void fitPages();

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
    int panelWidth = 0;
};

// One page of a side panel, in a scroll area of its own. A preset places the
// controls on the page at fixed places; the page is as large as they reach
// (their right edges, and their lowest edge with the page's left margin below
// it), so that a page taller than the panel scrolls. The area asks for the
// page's width, and for the vertical scroll bar's beside it while the page is
// taller than the room the panel has for it, so that the bar never covers a
// control. The wheel over the page scrolls it: a spin box or combo box under
// the pointer takes the wheel only while it has the keyboard focus.
class QPanelPageArea : public QScrollArea {
    Q_OBJECT
  public:
    // Makes the area and its empty page.
    explicit QPanelPageArea(QWidget *parent = nullptr);

    QWidget *page() const { return widget(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

  private:
    // Sizes the page to what its controls reach.
    void fitPage();
    bool pageScrolls() const;
    // Whether a control changes its value by the wheel (spin boxes, combo
    // boxes): over the panel it does so only while it has the focus.
    static bool takesWheel(const QWidget *control);
    void askForRoom();
};

#endif
