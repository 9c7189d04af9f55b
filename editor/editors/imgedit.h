// ImgEdit, the layered raster image editor: a main window of its own in which
// one picture made of layers is painted with nine tools over a 256-colour
// palette. It holds the view (which owns the canvas and the tools), the
// palette grid with the editor palette and its swatches, the layer list with
// its blend-mode and opacity controls, and its own action set (context 7,
// names "imgedit_*") with menus, tool bar and shortcuts.
#ifndef PM3_EDITORS_IMGEDIT_H
#define PM3_EDITORS_IMGEDIT_H

#include <QItemSelection>
#include <QMainWindow>
#include <QPoint>
#include <QString>

class ImgEditPalette;
class QAction;
class QActionGroup;
class QActionManager;
class QComboBox;
class QDockWidget;
class QImageRender;
class QListView;
class QMenu;
class QPaletteWidget;
class QRenderWidget;
class QSpinBox;
class QToolBar;

class ImgEdit : public QMainWindow {
    Q_OBJECT
  public:
    static constexpr int actionContext = 7;

    explicit ImgEdit(QWidget *parent);
    ~ImgEdit() override;

    // The icons of every action from the current icon set.
    void applyConfig();
    // Texts of the window, its menus and actions in the current language.
    void retranslate();

    QImageRender *renderer() const { return render; }
    QRenderWidget *viewHost() const { return host; }
    ImgEditPalette *editorPalette() const { return pal; }
    QPaletteWidget *paletteGrid() const { return grid; }
    QActionManager *actions() const { return manager; }
    QComboBox *blendCombo() const { return blending; }
    QSpinBox *opacityBox() const { return opacity; }
    QListView *layerList() const { return layersList; }
    // Makes the tool of the index current, checking its action.
    void selectTool(int index);

  signals:
    void setSprite(QImage &image);
    void closed();
    void setLayerBlending(int index);
    void setLayerOpacity(int value);

  public slots:
    void fmtChanged();
    void toolChanged(QAction *action);
    void layerChanged(const QItemSelection &selected, const QItemSelection &deselected);
    void editUndo();
    void editRedo();
    void viewOrig(bool on);
    void viewZoomActual();
    void viewZoomOut();
    void viewZoomIn();
    void selAll();
    void selNone();
    void selInv();
    void layerBlending(int index);
    void layerOpacity(int value);

  protected:
    void closeEvent(QCloseEvent *event) override;

  private:
    void buildForm();
    void createActions();
    void retranslateForm();

    QActionManager *manager;
    QActionGroup *toolGroup;
    QAction *toolActions[9] = {};
    QAction *viewOriginal = nullptr;
    QMenu *openFromMenu = nullptr;
    QMenu *saveAsMenu = nullptr;
    QMenu *rotationMenu = nullptr;
    QPaletteWidget *grid = nullptr;
    QRenderWidget *host = nullptr;
    QImageRender *render = nullptr;
    ImgEditPalette *pal = nullptr;
    bool applyLayerProps = true;
    bool spriteMode = false;
    QString filePath;
    QPoint axis;
    QPoint groupExtent;

    // the form
    QWidget *centralWidget = nullptr;
    QToolBar *toolBar = nullptr;
    QMenu *menuFile = nullptr;
    QMenu *menuEdit = nullptr;
    QMenu *menuView = nullptr;
    QMenu *menuSelect = nullptr;
    QMenu *menuImage = nullptr;
    QMenu *menuLayer = nullptr;
    QMenu *menuPalette = nullptr;
    QDockWidget *layerDock = nullptr;
    QDockWidget *palDock = nullptr;
    QWidget *palDockWid = nullptr;
    QComboBox *blending = nullptr;
    QSpinBox *opacity = nullptr;
    QListView *layersList = nullptr;
    QAction *actionAll = nullptr;
    QAction *actionDeselect = nullptr;
    QAction *actionInvert = nullptr;
};

#endif
