// The organizer panel: the items of the current document as a list, which the
// user moves one or ten places up or down, to the top or the bottom, sorts
// automatically or deletes. It asks the current document editor for the
// organizable object when it is shown and changes it only through the
// object's organizable operations, so every command is one undo step.
#ifndef PM3_EDITORS_COMMON_QORGANIZEREDITOR_H
#define PM3_EDITORS_COMMON_QORGANIZEREDITOR_H

#include <QModelIndex>
#include <QPointer>

#include "editor/editors/common/qorganizerplan.h"
#include "editor/frame/qinterfaceeditor.h"
#include "editor/model/qprojectfile.h"

class QAction;
class QListView;

class QOrganizerEditor : public QInterfaceExtraEditor {
    Q_OBJECT
  public:
    // Made after the interface, which gets its actions and controls.
    QOrganizerEditor();

    QExtraEditorType type() override { return QExtraEditorType::Organizer; }
    const char *name() override { return "organizer"; }
    bool isModified() override { return false; }
    void activate(bool current) override;
    void applyConfig() override {}
    void setProject(QProject *project) override { Q_UNUSED(project); }
    unsigned textId() override { return 245; }
    void retranslate(QTranslationUnit *unit) override { Q_UNUSED(unit); }

    // Enables the move commands exactly when the organizer is switched on and
    // the object has at least one row.
    void refreshEnabled();

    QOrganizableObject *object() const { return shown; }
    QListView *list() const { return view; }
    QAction *paletteAction() const { return palettes; }

  signals:
    void changed(bool palettes);
    QOrganizableObject *object(bool palettes);
    void enabled(bool on);
    void itemClicked(int row);

  public slots:
    void moveUp() { run(OrganizerMove::Up); }
    void moveDown() { run(OrganizerMove::Down); }
    void moveUp10() { run(OrganizerMove::Up10); }
    void moveDown10() { run(OrganizerMove::Down10); }
    void moveTop() { run(OrganizerMove::Top); }
    void moveBottom() { run(OrganizerMove::Bottom); }
    void moveAuto();
    void palToggled(bool on);
    void itemDblClick(QModelIndex index);

  protected:
    // Delete in the list asks, then removes the selected rows.
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void run(OrganizerMove command);
    QList<int> selectedRows() const;
    bool paletteMode() const;

    QPointer<QOrganizableObject> shown;
    QListView *view = nullptr;
    QAction *palettes = nullptr;
};

#endif
