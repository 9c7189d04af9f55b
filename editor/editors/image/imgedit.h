// ImgEdit, the layered raster image editor: a main window of its own in which
// one picture made of layers is painted with nine tools over a 256-colour
// palette. It holds the view (which owns the canvas and the tools), the
// palette grid with the editor palette and its swatches, the layer list with
// its blend-mode and opacity controls, and its own action set (context 7,
// names "imgedit_*") with menus, tool bar and shortcuts.
//
// Its document commands replace, save or transform the picture as a whole:
// new image, image files, the exchange with the current project's sprite
// archive (the current sprite when the window is shown, previous and next
// sprite, a whole group as layers, save to the current sprite, as a new
// sprite, layers as sprites), the image commands that keep the sprite axis on
// the content, the layer and clipboard commands and the palette commands.
#ifndef PM3_EDITORS_IMAGE_IMGEDIT_H
#define PM3_EDITORS_IMAGE_IMGEDIT_H

#include <QImage>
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
class QSprites;
struct QRGBPal;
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

    // The sprite axis in canvas pixels, the group's extent after "Current
    // group", whether Save goes to the current sprite, the image file of Save.
    QPoint spriteAxis() const { return axis; }
    QPoint spriteGroupExtent() const { return groupExtent; }
    bool isSpriteMode() const { return spriteMode; }
    QString imageFile() const { return filePath; }

    // Makes the document one layer holding the image. A null image, or one
    // the canvas cannot hold, is refused with a message (false) and the
    // document stays as it was.
    bool openImage(const QImage &image, const QString &name);
    // A zero-filled image named "Background" (an indexed one gets the default palette).
    bool newImage(int width, int height, QImage::Format format);
    // Adds the image as a new top layer (one undo step); the canvas grows to
    // hold it, keeping the existing layers centred.
    void pasteAsLayer(const QImage &image, const QString &name);
    // On an indexed canvas: asks whether the image is adapted to a new palette.
    bool askAdaptImage();
    // Remaps every layer from the current palette to the table and makes the
    // table the palette, as one undo step.
    void adaptImage(const QRGBPal &table);

  signals:
    void setSprite(QImage &image);
    void closed();
    void setLayerBlending(int index);
    void setLayerOpacity(int value);

  public slots:
    void fileNew();
    void fileOpen();
    void fileOpenGrp();
    void fileOpenPrev();
    void fileOpenNext();
    void fileSave();
    void fileSaveAs();
    void fileSaveSprGrp();
    void fileSaveSprNew();
    void editCut();
    void editCopy();
    void editPaste();
    void imgProps();
    void imgSize();
    void imgRotate();
    void imgFlipH();
    void imgFlipV();
    void imgCrop();
    void layerAdd();
    void layerAddSpr();
    void layerDel();
    void layerClone();
    void layerMergeVis();
    void layerMergeAll();
    void palNew();
    void palOpen();
    void palSave();
    void palEdit();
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
    void showEvent(QShowEvent *event) override;
    // The current project's sprite archive; null without a project.
    virtual QSprites *archive() const;

  private:
    // Asked before a command (its title `command`) replaces the picture, first
    // of the command's questions, and before the window closes: when it has
    // changes not saved into its sprite or a file, the user saves them (as Save
    // does), drops them or keeps the picture. True when the command may go on.
    bool mayReplaceImage(const QString &command);
    // Loads the sprite at the archive position into the document (sprite
    // mode unchanged); false when there is no such sprite or no image.
    bool loadSprite(int position);
    // Writes the flattened image to the file; a failure is reported.
    bool writeImage(const QString &path);
    // Makes the table the editor palette (no undo step) and shows it.
    void setEditorPalette(const QRGBPal &table);
    // Selects row 0 of the layer list and makes it current.
    void selectTopLayer();
    // Sets the current layer again, so that the current tool starts afresh.
    void resetTool();
    void layerMerge(bool all);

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
