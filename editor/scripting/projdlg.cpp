#include "editor/scripting/projdlg.h"

#include "editor/project/qproject.h"
#include "editor/scripting/luaconvert.h"
#include "editor/scripting/qscriptmanager.h"
#include "editor/settings/shellhelpers.h"

#include "ui_projdlg.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QIcon>
#include <QListWidget>
#include <QMap>
#include <QStringList>
#include <QVBoxLayout>

#include <exception>
#include <memory>

ProjDlg::ProjDlg(QWidget *parent) : QDialog(parent), ui(new Ui::ProjDlg) {
    ui->setupUi(this);
    if (!scriptManager) return;
    // Tabs in the order of the group names (code units: upper case first),
    // templates in the order the manager lists them.
    QMap<QString, QStringList> groups;
    for (const QString &listed : scriptManager->scripts(QStringLiteral("project"))) {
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
        auto *list = new QListWidget(page);
        list->setViewMode(QListView::IconMode);
        list->setResizeMode(QListView::Adjust);
        list->setIconSize(QSize(64, 64));
        list->setUniformItemSizes(true);
        list->setWordWrap(true);
        list->setSpacing(8);
        auto *layout = new QVBoxLayout;
        layout->addWidget(list);
        page->setLayout(layout);
        for (const QString &name : group.value()) {
            const QString path = QStringLiteral("project/") + group.key() + QLatin1Char('/') + name;
            const QString picture = folder + path + QStringLiteral(".png");
            auto *item = new QListWidgetItem(QFileInfo::exists(picture) ? QIcon(picture) : QIcon(),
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

namespace {

// Runs project/<name> and its `template` on the project: true keeps it.
// Throws what the run or the call throws; a result that is no boolean throws
// the binding library's cast error.
bool runTemplate(const QString &name, QProject *project) {
    scriptManager->runFile(QStringLiteral("project/") + name);
    return luabind::call_function<bool>(scriptManager->state(), "template", project);
}

} // namespace

QProject *projectFromTemplate(QWidget *mainWindow, const std::function<QProject *()> &create) {
    QString name;
    {
        ProjDlg dialog(mainWindow);
        if (dialog.exec() != QDialog::Accepted) return nullptr;
        name = dialog.templateName();
    }
    std::unique_ptr<QProject> project(create());
    if (!project || name.isEmpty() || !scriptManager) return project.release();
    bool keep = false;
    try {
        keep = runTemplate(name, project.get());
    } catch (const std::exception &e) {
        promptCritical(QCoreApplication::translate("QInterface", "Template script error"),
                       QString::fromUtf8(e.what()) + QLatin1Char(' ') + scriptManager->errorMessage());
        scriptManager->close();
        return nullptr;
    }
    scriptManager->close();
    return keep ? project.release() : nullptr;
}
