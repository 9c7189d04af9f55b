/*
 * Builds a dialog that offers the project scripts by group and reports which one was picked. The
 * constructor makes a tab per group and stores the untranslated keys as What's This text, the
 * group on the page and the script name on the list item. templateName joins the two again, so the
 * translated captions the user sees do not end up in the returned name. chooseProjectTemplate runs
 * the dialog modally and reads the selection while the dialog still exists.
 */
#include "editor/scripting/projdlg.h"

#include "editor/scripting/qscriptmanager.h"
#include "editor/settings/qkitsavefile.h"
#include "editor/widgets/qwrapanywheredelegate.h"

#include "ui_projdlg.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QIcon>
#include <QListWidget>
#include <QMap>
#include <QStringList>
#include <QVBoxLayout>

ProjDlg::ProjDlg(QWidget *parent) : QDialog(parent), ui(new Ui::ProjDlg) {
    ui->setupUi(this);
    if (!scriptManager) return;
    // Tabs in the order of the group names (code units: upper case first),
    // templates in the order the manager lists them.
    QMap<QString, QStringList> groups;
    scriptManager->scanScripts();
    for (const QString &listed : scriptManager->scripts(QStringLiteral("project"))) {
        // Just two parts are kept: "a/b" gives group "a" and template "b", while "a/b/c" gives
        // three and is skipped.
        const QStringList parts = listed.split(QLatin1Char('/'));
        // A script lying directly in the project folder belongs to no group.
        if (parts.size() != 2) continue;
        groups[parts.at(0)].append(parts.at(1));
    }
    // The pictures lie beside the scripts (the program's own scripts folder).
    const QString folder = scriptManager->scriptsFolder() + QLatin1Char('/');
    for (auto group = groups.constBegin(); group != groups.constEnd(); ++group) {
        auto *page = new QWidget(ui->tabs);
        page->setWhatsThis(group.key());
        ui->tabs->addTab(page, QScriptManager::translate(group.key(), QStringLiteral("project")));
        // The list has to be the page's first child, because templateName looks for it there; the
        // layout becomes a child only in setLayout below.
        auto *list = new QListWidget(page);
        list->setViewMode(QListView::IconMode);
        list->setResizeMode(QListView::Adjust);
        list->setIconSize(QSize(64, 64));
        list->setUniformItemSizes(true);
        list->setWordWrap(true);
        list->setItemDelegate(new QWrapAnywhereDelegate(list));
        list->setSpacing(8);
        auto *layout = new QVBoxLayout;
        layout->addWidget(list);
        page->setLayout(layout);
        for (const QString &name : group.value()) {
            const QString path = QStringLiteral("project/") + group.key() + QLatin1Char('/') + name;
            const QString picture = folder + path + QStringLiteral(".png");
            // Giving the list as parent also inserts the item and makes the list its owner; a
            // template without a picture gets an empty icon.
            auto *item = new QListWidgetItem(QFileInfo::exists(picture) ? readKitIcon(picture) : QIcon(),
                                             QScriptManager::translate(name, path), list, 0);
            item->setWhatsThis(name);
        }
    }
}

ProjDlg::~ProjDlg() {
    delete ui;
}

QString ProjDlg::templateName() const {
    QWidget *page = ui->tabs->currentWidget();
    if (!page || page->children().isEmpty()) return QString();
    auto *list = qobject_cast<QListWidget *>(page->children().first());
    if (!list) return QString();
    const QList<QListWidgetItem *> selected = list->selectedItems();
    if (selected.isEmpty()) return QString();
    return page->whatsThis() + QLatin1Char('/') + selected.first()->whatsThis();
}

bool chooseProjectTemplate(QWidget *mainWindow, QString *name) {
    ProjDlg dialog(mainWindow);
    // On cancel `name` keeps the value it had.
    if (dialog.exec() != QDialog::Accepted) return false;
    *name = dialog.templateName();
    return true;
}

#include "moc_projdlg.cpp"
