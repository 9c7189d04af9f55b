// The graphic workspace: the page that holds the one sprite canvas the
// sprites, animations and sounds editors draw into, inside its render host
// (the raster or the OpenGL one, as the settings choose). Everything about
// that canvas that does not depend on the current editor is decided here: the
// background, crosshair images, box colours, drawing order and zoom behaviour
// from the settings and the colour set; the View menu toggles for the
// crosshairs, rulers, guide lines and the four box classes with the side-panel
// controls that mirror them; the zoom commands; the extra crosshair's
// position dialog; and the archive-version question behind the status bar.
// The axis, the zoom level and the toggles are kept in the settings between
// runs.
#ifndef PM3_EDITORS_CANVAS_QANIMSPRITEWORKSPACE_H
#define PM3_EDITORS_CANVAS_QANIMSPRITEWORKSPACE_H

#include <QPoint>
#include <QPointer>

#include "editor/editors/canvas/canvasdialogs.h"
#include "editor/editors/canvas/qcanvasworkspace.h"
#include "editor/editors/canvas/qgraphicworkspace.h"

class QAction;
class QMenu;
class QVBoxLayout;

class QAnimSpriteWorkspace : public QGraphicWorkspace, public QCanvasWorkspace {
    Q_OBJECT
  public:
    // The toggles kept in the settings.
    static constexpr int keptCount = 8;

    // `parent`: the widget the page is made in (the main window's central widget);
    // null when the interface places the page itself. With an interface, the
    // actions and side-panel controls are registered with it and the View
    // menu (the third of the main window's menu bar) gets its entries.
    explicit QAnimSpriteWorkspace(QWidget *parent);
    // Writes the axis, the zoom level and the toggles to the settings.
    ~QAnimSpriteWorkspace() override;

    QWorkspaceType type() override { return QWorkspaceType::Graphic; }
    const char *name() override { return "animsprites"; }
    QWidget *widget() override { return page; }
    // Shows the extra crosshair and its dialog when the canvas is in the
    // animation view with "Extra cross" checked, hides them otherwise.
    void activate() override;
    // Hides the dialog, remembering where it stood.
    void deactivate() override;
    // A new render host (so a changed use_opengl takes effect at once), then
    // the canvas's look and zoom behaviour from the settings and colour set.
    void applyConfig() override;
    void setProject(QProject *project) override;
    void retranslate(QTranslationUnit *unit) override;

    QSprRender *renderer() override { return render; }
    QSprRender *canvas() override { return render; }
    ExAxisDlg *extraCrossDialog() override { return crossDialog; }
    // The widget the canvas is shown in (QRenderWidget or QOGLRenderWidget).
    QWidget *renderHost() const { return host; }
    QMenu *zoomMenu() const { return zoom; }

    // Replaces the render host by the kind the setting use_opengl names.
    void createRenderWidget();
    // Shows the dialog at the position (put back where it was last hidden) or
    // hides it, remembering its place; a shown dialog is left as it stands.
    void showExtraCrossDialog(bool show, const QPoint &position);

  public slots:
    // In the sprites editor: asks which archive version the next save writes.
    void statusClicked() override;
    void centerAxis();
    void showCLSN(bool on);
    void showCross(bool on);
    void showExtraCross(bool on);
    void showGuideLns(bool on);
    void zoomActual();
    void zoomOut();
    void zoomIn();
    void extraCrossClosed();

  private:
    bool checked(QAction *action) const;

    QSprRender *render;
    QPointer<QWidget> page;
    QVBoxLayout *layout = nullptr;
    QPointer<QWidget> host;
    QMenu *zoom = nullptr;
    // The interface's action manager owns the actions and may go first.
    QPointer<QAction> sprCross, animCross, extraCross, rulers, guides, clsn1, clsn2, clsn1Default,
        clsn2Default;
    // The kept toggles, in the order of their settings.
    QPointer<QAction> kept[keptCount];
    QPoint dialogPlace;
    QPointer<ExAxisDlg> crossDialog;
    QProject *project = nullptr;
};

#endif
