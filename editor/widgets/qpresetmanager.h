// UI presets: the arrangement of the editor's window as data. A preset is an XML
// file of the "presets" folder (document type "ZWQPresetML", root "preset")
// naming the default style sheet, icon set and colour set, the widths and title
// bands of the two side panels, the commands of each tool bar and where every
// side-panel control stands in its panel page. Pixel values are written for a
// 96-DPI screen and scaled by the screen's horizontal resolution.
#ifndef PM3_WIDGETS_QPRESETMANAGER_H
#define PM3_WIDGETS_QPRESETMANAGER_H

#include <QList>
#include <QString>
#include <QStringList>

class QAction;
class QActionManager;
class QInterfaceControl;
class QPanelWidget;
class QToolBar;
class QWidget;

// The contents of one tool bar: actions in order, null for a separator.
struct ToolBarList {
    int iconSize = 16;
    QList<QAction *> actions;

    void append(QAction *action) { actions.append(action); }
    void clear() { actions.clear(); }
    bool contains(QAction *action) const { return actions.lastIndexOf(action) >= 0; }
    int count() const { return actions.size(); }
};

// One tool bar of the window, filled from a content.
class QToolbarHolder {
  public:
    explicit QToolbarHolder(QToolBar *bar) : bar(bar) {}
    QToolBar *toolBar() const { return bar; }
    // Replaces what the bar shows by the content (its icon size too), or adds the
    // content after it with `append`. The bar is shown exactly when it then holds
    // something; without a content and without `append` it is emptied and hidden.
    void fill(const ToolBarList *list, bool append);

  private:
    QToolBar *bar;
};

// What a preset arranges: the interface's parts, reached by name.
class QPresetHost {
  public:
    virtual ~QPresetHost();
    virtual QActionManager *actionManager() = 0;
    // Every tool bar content, and the one of a name ("main", "extra", a
    // workspace's name, an editor's panel key), null for an unknown name.
    virtual QList<ToolBarList *> toolBarLists() = 0;
    virtual ToolBarList *toolBarList(const QString &name) = 0;
    // The left (document editors') or right (extra editors') side panel.
    virtual QPanelWidget *sidePanel(bool extra) = 0;
    // The page of a document editor by panel key, or of an extra editor by name;
    // null when there is none.
    virtual QWidget *panelPage(const QString &name, bool extra) = 0;
    // Every registered side-panel control, and the one of a name (null if none).
    virtual QList<QInterfaceControl *> controls() = 0;
    virtual QInterfaceControl *control(const QString &name) = 0;
};

class QPresetManager {
  public:
    // Lists the presets of the folder `programFolder` + "/presets". The first
    // manager made is the global one.
    explicit QPresetManager(const QString &programFolder);
    ~QPresetManager();
    static QPresetManager *instance();

    // The interface a preset arranges; null (the palette editor on its own) sets
    // only the style sheet, icon set and colour set.
    void setHost(QPresetHost *host) { this->host = host; }

    void refresh();
    int count() const { return names.size(); }
    QString name(int index) const { return names.at(index); }

    // Applies the preset; a non-empty icon set, style sheet or colour set name
    // takes the place of the preset's own. Tool bar contents are emptied and
    // controls detached first, whatever the file holds; a name that is not
    // listed applies nothing more.
    void apply(const QString &preset, const QString &iconset, const QString &stylesheet,
               const QString &colorset);

    // A pixel value for a 96-DPI screen on this screen (rounded toward zero).
    int scaled(int value) const { return value * dpi / 96; }
    int screenDpi() const { return dpi; }

  private:
    void measureDpi();

    QString folder;
    QStringList names;
    int dpi = 96;
    QPresetHost *host = nullptr;
};

#endif
