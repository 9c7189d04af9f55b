// QPalettesEditor: the side panel of the palettes of the current project's
// sprite archive (extra editor 1). It shows one palette at a time in a palette
// grid, steps through the palettes, renumbers, edits colours (grid, colour
// dialog, picker on the sprite canvas, exchange of selected colours, the
// grid's history), adds, deletes, clears and de-duplicates palettes, changes
// colours from a file, saves palettes, switches the colour count, opens the
// remap table and the advanced palette editor, and gives the current palette
// to sprites or sprite groups. The archive's current palette index is its
// position; every change goes through the archive's own undo steps.
#ifndef PM3_EDITORS_SPRITES_QPALETTESEDITOR_H
#define PM3_EDITORS_SPRITES_QPALETTESEDITOR_H

#include <QColor>
#include <QModelIndex>
#include <QPointer>
#include <QStringList>

#include "editor/frame/qinterfaceeditor.h"
#include "editor/model/qrgbpalette.h"

class QAction;
class QMenu;
class QGraphicWorkspace;
class QPaletteWidget;
class QProject;
class QSprites;
class QSpritePalette;
class QSprRender;
class RemapDlg;

class QPalettesEditor : public QInterfaceExtraEditor {
    Q_OBJECT
  public:
    // Made after the interface and the graphic workspace: creates the menu,
    // the actions and the side-panel controls.
    QPalettesEditor();
    ~QPalettesEditor() override;

    QExtraEditorType type() override { return QExtraEditorType::Palettes; }
    const char *name() override { return "palettes"; }
    bool isModified() override { return false; }
    void activate(bool current) override;
    void deactivate() override;
    void applyConfig() override {}
    void setProject(QProject *project) override;
    unsigned textId() override { return 116; }
    void retranslate(QTranslationUnit *unit) override;

    // Palette `index` becomes current and is shown (the sprites editor follows
    // its sprite's palette through it).
    void selectPalette(int index);
    // Ranges, clamps and shows the archive's current palette again.
    void refresh();
    // The palette shown; null when there is none.
    QSpritePalette *currentPalette() const { return current; }
    QPaletteWidget *view() const { return grid; }
    RemapDlg *remapDialog() const { return remapDlg; }
    QMenu *menu() const { return menu_; }

  signals:
    void enabled(bool on);
    void setSelPos(int position);
    void setPosText(QString text);
    void setGroup(int group);
    void setNumber(int number);
    void setColorCount(ushort count);

  public slots:
    void prevPal();
    void nextPal();
    void clear();
    void clearUnused();
    void add();
    void del();
    void delDupl();
    void open();
    void save();
    void switchCount();
    void remap();
    void undo();
    void redo();
    void switchColor();
    void pickColor(bool on);
    void setColor();
    void setSprPal();
    void setGrpPal();
    void advanced();
    void selPosChanged(int index);
    void prevGrp();
    void grpChanged(int group);
    void nextGrp();
    void numChanged(int number);
    void remapChanged(QModelIndex topLeft, QModelIndex bottomRight);
    void changed();
    void colorCaptured(uchar index);
    void colorMoved(ushort from, ushort to);
    void setPalette(QRGBPal *pal);

  protected:
    // The questions of the commands; tests answer them without a dialog.
    // Palette files to load (`several` false: at most one); empty when cancelled.
    virtual QStringList askPaletteFiles(const QString &caption, bool several);
    // The ACT file to write; empty when cancelled.
    virtual QString askSaveFile(const QString &caption);
    // A colour; invalid when cancelled.
    virtual QColor askColor(const QColor &initial);
    // Runs a modal dialog (the range, add-palettes, apply-palette and advanced
    // palette editor dialogs); tests fill and answer it.
    virtual int runDialog(QDialog *dialog);

  private:
    QSprRender *canvas() const;
    QWidget *mainWindow() const;
    int currentIndex() const;
    bool validIndex() const;
    void toSpritesEditor();
    void repaintCanvas();
    void showCurrentSprite();
    void writeView();
    // Loads a palette file into `out`; false (after a warning naming the file)
    // when it cannot be read.
    bool loadPaletteFile(const QString &path, QRGBPal *out);

    QMenu *menu_ = nullptr;
    QPointer<QAction> pickAction;
    QGraphicWorkspace *workspace = nullptr;
    QProject *project = nullptr;
    QSprites *sprites = nullptr;
    RemapDlg *remapDlg = nullptr;
    QPaletteWidget *grid = nullptr;
    QRGBPalette *viewPal = nullptr;
    QSpritePalette *current = nullptr;
    int busy = 0;
};

#endif
