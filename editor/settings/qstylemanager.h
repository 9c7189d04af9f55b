// Style sheets: the look of the whole editor is one Qt style sheet chosen among
// the folders of "styles" in the program folder. Each folder is a style: a
// "Stylesheet.css" and the images it names. Pixel sizes are written as
// placeholders "[n]" for a 96-DPI screen and scaled to the screen's
// resolution; image URLs are written unquoted and relative to the style's
// folder, as url(images/a.png).
#ifndef PM3_SETTINGS_QSTYLEMANAGER_H
#define PM3_SETTINGS_QSTYLEMANAGER_H

#include <QString>
#include <QStringList>

class QStyleManager {
  public:
    // Lists the styles of the folder (the program folder + "/styles"); none is
    // current. The first manager made is the global one.
    explicit QStyleManager(const QString &folder);
    ~QStyleManager();
    // The global manager; null when none was made.
    static QStyleManager *instance();

    // Lists the subfolders again, sorted by name.
    void refresh();
    int count() const { return names.size(); }
    QString name(int index) const { return names.at(index); }
    QString currentName() const { return current; }
    QString styleFolder() const { return folder; }

    // Makes a style current and gives its sheet to the application. The current
    // style is not applied again. An unlisted name leaves no style current and
    // the application's sheet as it was; so does a style without a readable
    // "Stylesheet.css", which still becomes current.
    void apply(const QString &name);

    // The sheet of style `name` as the application gets it at `dpi` dots per
    // inch: every "[n]" becomes n * dpi / 96 (rounded toward zero), and every
    // "url(" points into the style's folder under `folder`.
    static QString prepare(const QString &text, const QString &folder, const QString &name, int dpi);

  private:
    QString folder;
    QStringList names;
    QString current;
};

#endif
