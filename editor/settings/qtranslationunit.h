// UI texts by id: every label, tool tip and menu title of the editor's commands
// comes from one table of 345 texts (ids 0 to 344), each passed through Qt's
// translation in the context "QTranslationUnit", so the installed translation of
// the interface language decides what the user sees. Ids that share an English
// text share its translation.
#ifndef PM3_SETTINGS_QTRANSLATIONUNIT_H
#define PM3_SETTINGS_QTRANSLATIONUNIT_H

#include <QObject>
#include <QString>

class QMenu;

class QTranslationUnit : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    // Number of ids in the table.
    static constexpr uint count = 345;

    // The translated text of an id; empty for ids past the table.
    QString text(uint id) const;
    // The translated tool tip; the text of the id when it has no tool tip of
    // its own (and for ids past the table).
    QString toolTip(uint id) const;
    // Always empty.
    QString whatsThis(uint id) const;
    // Titles the menu with the text of `id`, its tool tip and status tip with the
    // tool tip, and its what's-this with whatsThis.
    void translateMenu(QMenu *menu, uint id) const;
};

#endif
