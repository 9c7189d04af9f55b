// The sprite-sheet importer: a dialog that shows a picture holding many
// figures in a zoomable, pannable view and outlines the separate figures it
// finds. The view is QSprSheetRender, hosted by the raster or OpenGL widget
// the setting use_opengl chooses.
#ifndef PM3_EDITORS_SPRITES_SPRSHEETDLG_H
#define PM3_EDITORS_SPRITES_SPRSHEETDLG_H

#include <QDialog>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>

#include "editor/editors/common/qrenderer.h"

class QPushButton;

class QSprSheetRender : public QRenderer {
    Q_OBJECT
  public:
    QSprSheetRender() = default;

    void setImage(const QImage &image);
    QImage image() const { return sheet; }
    void zoomIn();
    void zoomOut();
    int zoomLevel() const { return level; }
    // The zoom factor of a level (0 to 9): 0.25, 0.5, 1, 2 ... 8.
    static float zoomFactor(int level);
    QPoint origin() const { return origin_; }
    // The box as the view shows it at the current zoom and origin.
    QRect viewRect(const QRect &box) const;
    // 1 over a box as shown (the first one in list order is the hovered box), else 0.
    int hitTest(const QPoint &point);
    int zone() const { return zone_; }

    // The outlined figures, in sheet pixels.
    QList<QRect> boxes;

    void keyPress(QKeyEvent *) override {}
    void keyRelease(QKeyEvent *) override {}
    void mousePress(QMouseEvent *event) override;
    void mouseRelease(QMouseEvent *event) override;
    void mouseMove(QMouseEvent *event) override;
    void wheel(QWheelEvent *event) override;
    void resize() override {}
    void paint(QPainter *painter, QPaintEvent *event) override;

  private:
    void setCursor(Qt::CursorShape shape);

    QImage sheet;
    quint8 level = 2;
    QPoint origin_;
    bool dragging = false;
    bool moved = false;
    QPoint last;
    int zone_ = 0;
    int hovered = -1;
    // Box editing is not offered yet; the renderer keeps its state.
    int selected = -1;
    bool creating = false;
    QPoint handles[8];
};

class SprSheetDlg : public QDialog {
    Q_OBJECT
  public:
    explicit SprSheetDlg(QWidget *parent);

    QSprSheetRender *renderer() { return &render; }
    QWidget *host() const { return host_; }

    // The figures of a sheet: those of an indexed sheet as they are; on a
    // true-colour sheet every pixel unlike the one at (0, 0) counts as figure.
    static QList<QRect> detect(const QImage &sheet);

    QPushButton *open, *autoDet, *selTool, *zplus, *zminus;

  public slots:
    void on_open_clicked();
    void on_autoDet_clicked();
    void on_zplus_clicked();
    void on_zminus_clicked();
    void on_selTool_toggled(bool on);

  protected:
    // The sheet file to open, empty when cancelled; tests answer without a dialog.
    virtual QString askSheetFile();

  private:
    QSprSheetRender render;
    QWidget *host_ = nullptr;
};

#endif
