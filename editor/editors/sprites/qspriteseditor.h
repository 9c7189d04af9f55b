// QSpritesEditor: the document editor of a project's sprite archive (editor
// type 1). It shows one sprite at a time on the graphic workspace's canvas,
// carries the "Sprites" menu and the side-panel controls (position slider,
// group, index and axis, display options, onion skin, guide alignment,
// navigation), and runs the edit commands on the archive, whose own
// operations record every undo step. It owns no document: the current sprite
// and palette positions are the archive's, and the onion-skin state is kept
// with each archive (QSpritesEditorData), so every open project keeps its own.
#ifndef PM3_EDITORS_SPRITES_QSPRITESEDITOR_H
#define PM3_EDITORS_SPRITES_QSPRITESEDITOR_H

#include <QImage>
#include <QList>
#include <QPointer>
#include <QStringList>

#include "editor/editors/canvas/qspriteseditordata.h"
#include "editor/editors/common/rangedialogs.h"
#include "editor/editors/sprites/spriteedits.h"
#include "editor/frame/qinterfaceeditor.h"

class ImgEdit;
class QAction;
class QGraphicWorkspace;
class QPalettesEditor;
class QSprRender;
class QSprite;
class QSprites;
struct SprImportResult;

class QSpritesEditor : public QInterfaceEditor {
    Q_OBJECT
  public:
    // Creates the menu, actions and side-panel controls with the interface,
    // which must exist and have the graphic workspace registered.
    QSpritesEditor();
    ~QSpritesEditor() override;

    QProjectFileType type() override { return QProjectFileType::SffFile; }
    const char *panelKey() override { return "sprites"; }
    bool isModified() override;
    QMenu *menu() override { return menu_; }
    unsigned panelFlags() override { return ExtraToolBar | LeftPanel | RightPanel; }
    QWorkspaceType workspaceType() override { return QWorkspaceType::Graphic; }
    void registered() override;
    void activate(bool current) override;
    void deactivate() override;
    void applyConfig() override;
    QProjectTypes projectTypes() override { return AllProjectTypes; }
    void setProject(QProject *project) override;
    unsigned textId() override { return 69; }
    void retranslate(QTranslationUnit *unit) override;
    // kind 1: palette position `index`; any other kind: sprite position `index`.
    void navigateTo(int tab, int index, int kind) override;

    QSprites *archive() const { return sprites; }
    QSpritesEditorData *editorData() const { return data; }
    // The image editor window, made with the main window as parent.
    ImgEdit *imageEditor() const;
    // The axis shown in the spin boxes (negated with reverse_spr_axis).
    void showAxisX(int x);
    void showAxisY(int y);
    void showAxis(int x, int y);
    // Rebuilds the slider ranges and the display after the sprite list changed.
    void refresh();
    void refreshOnion();
    // True when the sprite's "group,index" key matches (see spriteedits).
    static bool findSprite(const QSprite *sprite, const QString &text, bool regExp);

  signals:
    void enabled(bool on);
    void setSelPos(int position);
    void setPosText(QString text);
    void setGroup(int group);
    void setNumber(int number);
    void setX(int x);
    void setY(int y);
    void setDecLoad(bool on);
    void setSwitchPal(bool on);
    void setTrans(bool on);
    void setInfoText(QString text);
    void setOnionSkin(bool on);
    void setOnionSelPos(int position);
    void setOnionText(QString text);

  public slots:
    void clear() override;
    void open() override;
    void save() override;
    void saveAs() override;
    void undo() override;
    void redo() override;
    void cut() override;
    void copy() override;
    void paste() override;
    void find(QString text, QMap<QQuickFindOption, bool> options) override;
    void replace(QString source, QString dest, QMap<QQuickFindOption, bool> options, bool all) override;
    void definePos(int position);

  private slots:
    void updateSel();
    void orderMustBeChanged(QList<uint> positions);
    void dataSharing(QList<uint> &positions);
    void axisChanged(QPoint value);
    void cursorChanged(QPoint position);
    void orgChanged(bool palettes);
    QObject *orgObject(bool palettes);
    void setSprite(QImage &image);
    void changeSprite(QImage &image);
    void imgEditClosed();
    void prevSpr();
    void nextSpr();
    void add();
    void del();
    void openImg();
    void saveImg();
    void saveImgAlign();
    void crop();
    void imgEditor();
    void splitRGB();
    void duplicate();
    void delGroup();
    void renameGroup();
    void fileExport();
    void fileImport();
    void projImport();
    void sheetImport();
    void alignTools();
    void frameSpr(bool on);
    void selPosChanged(int position);
    void prevGrp();
    void grpChanged(int group);
    void nextGrp();
    void numChanged(int number);
    void xChanged(int value);
    void yChanged(int value);
    void axisLeft();
    void axisUp();
    void axisRight();
    void axisDown();
    void decLoadChanged(bool on);
    void transChanged(bool on);
    void switchPalChanged(bool on);
    void onionSkinChanged(bool on);
    void onionSelPosChanged(int position);
    void alignTopLeft();
    void alignTopRight();
    void alignBotLeft();
    void alignBotRight();
    void alignTopCenter();
    void alignBotCenter();
    void alignCenterCenter();
    void alignCenterLeft();
    void alignCenterRight();

    // The folder the sprite file dialogs start in.
    QString spriteFolder() const;

  protected:
    // The file questions of the commands; tests answer them without a dialog.
    virtual QStringList askImageFiles(const QString &caption, bool several);
    // An archive file to open (`save` false) or to write; empty when cancelled.
    virtual QString askArchiveFile(const QString &caption, bool save);
    // The archive version to write (SaveSpr), 0 when cancelled.
    virtual quint32 askVersion(quint32 current);
    // A file to write (`save`) or to read for the export and image commands; empty when cancelled.
    virtual QString askFileName(const QString &caption, const QString &folder, const QString &filter,
                                bool save);

  private:
    QSprRender *canvas() const;
    QSprite *currentSprite() const;
    QPalettesEditor *palettesEditor() const;
    QObject *organizer() const;
    QWidget *mainWindow() const;
    bool workspaceActive() const;
    int currentIndex() const;
    void align(spriteedits::Align how);
    void moveAxis(int dx, int dy);
    void writeArchive(const QString &file, quint32 version);
    // Stores the chosen file's folder as the project's and the settings' spr_path.
    void rememberFolder(const QString &file);
    // The range and file questions of the image saves; false when one was cancelled.
    bool askSaveImages(unsigned captionId, SaveItemResult &r, QString &file);
    // Positions of the sprites a range selects (the interval only when `interval`).
    QList<int> savedPositions(const SaveItemResult &r, bool interval) const;
    // Imports the sprites the answer selects after the current one; the number
    // imported, `tooLarge` those whose new group would exceed 65535.
    int importFrom(const SprImportResult &r, int &tooLarge);
    void connectOrganizer(bool on);

    QMenu *menu_ = nullptr;
    QGraphicWorkspace *workspace = nullptr;
    QProject *project = nullptr;
    QSprites *sprites = nullptr;
    QSpritesEditorData *data = nullptr;
    quint32 busy = 0;
    // The interface owns the action and may go first.
    QPointer<QAction> frameSprAction;
    // The main window owns the image editor window as its child and may go first.
    QPointer<ImgEdit> imgEdit;
};

#endif
