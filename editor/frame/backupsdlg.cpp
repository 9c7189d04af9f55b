#include "editor/frame/backupsdlg.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QVBoxLayout>

QBakManager::QBakManager(const QString &definitionFile) {
    const QFileInfo info(definitionFile);
    folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    fileName = info.fileName();
    const QStringList names = QDir(folder + QStringLiteral("/backup")).entryList(QDir::Dirs, QDir::Name);
    for (const QString &name : names)
        if (!name.startsWith(QLatin1Char('.'))) backups.append(name);
}

int QBakManager::rowCount(const QModelIndex &) const {
    return backups.size();
}

QVariant QBakManager::data(const QModelIndex &index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() < 0 || index.row() >= backups.size())
        return QVariant();
    return backups.at(index.row());
}

QString QBakManager::backupFile(int row) const {
    return folder + QStringLiteral("/backup/") + backups.value(row) + QLatin1Char('/') + fileName;
}

BakDlg::BakDlg(QWidget *parent, const QString &definitionFile) : QDialog(parent), manager(definitionFile) {
    if (objectName().isEmpty()) setObjectName(QStringLiteral("BakDlg"));
    resize(280, 260);
    setMinimumSize(280, 260);
    setMaximumSize(65535, 65535);
    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    label = new QLabel(this);
    label->setObjectName(QStringLiteral("label"));
    verticalLayout->addWidget(label);
    listView = new QListView(this);
    listView->setObjectName(QStringLiteral("listView"));
    verticalLayout->addWidget(listView);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    verticalLayout->addWidget(buttonBox);
    setTabOrder(listView, buttonBox);
    setWindowTitle(tr("Load backup"));
    label->setText(tr("Choose a backup to be loaded:"));
    connect(buttonBox, SIGNAL(accepted()), this, SLOT(accept()));
    connect(buttonBox, SIGNAL(rejected()), this, SLOT(reject()));
    QMetaObject::connectSlotsByName(this);
    adjustSize();
    listView->setModel(&manager);
}

QString BakDlg::selectedFile() const {
    const QModelIndex current = listView->selectionModel()->currentIndex();
    return current.isValid() ? manager.backupFile(current.row()) : QString();
}

#include "moc_backupsdlg.cpp"
