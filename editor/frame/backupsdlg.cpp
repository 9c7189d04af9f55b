/*
 * Lists the backups of one definition file in time order and lets the user choose one. QBakManager
 * reads the folder names once in its constructor, has stampOf turn each into a Stamp, sorts by
 * that and then keeps the names alone; from then on it is a plain list model. BakDlg owns the
 * model, and selectedFile maps the view's current row to the path of the definition inside that
 * folder. Backups made while the dialog is open do not appear.
 */
#include "editor/frame/backupsdlg.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// When a backup folder's name says it was made, and the number of a second
// backup of the same second (1 for the first).
struct Stamp {
    QDateTime made; // invalid for a name that is no stamp
    int copy = 1;
};

// Tries the present naming first, then the older one. The two cannot be confused, since one starts
// with four digits and the other with two.
Stamp stampOf(const QString &name) {
    // "2026-12-15 18-43-08", as backups are named now
    static const QRegularExpression now(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2}) (\\d{2})-(\\d{2})-(\\d{2})(?: \\((\\d+)\\))?$"));
    // "15-12-2026 6-43-8 pm", as they were named before
    static const QRegularExpression before(QStringLiteral(
        "^(\\d{2})-(\\d{2})-(\\d{4}) (\\d{1,2})-(\\d{1,2})-(\\d{1,2}) (\\S+)(?: \\((\\d+)\\))?$"));
    Stamp stamp;
    int year, month, day, hour, minute, second;
    QString copy;
    QRegularExpressionMatch m = now.match(name);
    // Group 7 stays empty when the name has no number in brackets, which counts as copy 1 below.
    if (m.hasMatch()) {
        year = m.captured(1).toInt();
        month = m.captured(2).toInt();
        day = m.captured(3).toInt();
        hour = m.captured(4).toInt();
        minute = m.captured(5).toInt();
        second = m.captured(6).toInt();
        copy = m.captured(7);
    } else {
        m = before.match(name);
        if (!m.hasMatch()) return stamp;
        day = m.captured(1).toInt();
        month = m.captured(2).toInt();
        year = m.captured(3).toInt();
        hour = m.captured(4).toInt();
        minute = m.captured(5).toInt();
        second = m.captured(6).toInt();
        // written with the words of the system's language, or of none
        const QString half = m.captured(7).toLower();
        const bool pm = half == QLatin1String("pm") || half == QLocale::system().pmText().toLower();
        const bool am = half == QLatin1String("am") || half == QLocale::system().amText().toLower();
        if ((!pm && !am) || hour < 1 || hour > 12) return stamp;
        // Turns the 12-hour clock into 24 hours: 6 pm gives 6 + 12 = 18, 12 am gives 0 and 12 pm
        // gives 12.
        hour = hour % 12 + (pm ? 12 : 0);
        copy = m.captured(8);
    }
    // Digits that form no real date, such as month 13, leave made invalid, so the folder sorts
    // with those that carry no stamp.
    stamp.made = QDateTime(QDate(year, month, day), QTime(hour, minute, second));
    stamp.copy = copy.isEmpty() ? 1 : copy.toInt();
    return stamp;
}

} // namespace

QBakManager::QBakManager(const QString &definitionFile) {
    const QFileInfo info(definitionFile);
    folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    fileName = info.fileName();
    // The order by name matters later: the stable sort keeps it for folders that compare equal.
    // QDir::Dirs also returns "." and "..", which the test for a leading dot drops.
    const QStringList names = QDir(folder + QStringLiteral("/backup")).entryList(QDir::Dirs, QDir::Name);
    QList<QPair<Stamp, QString>> listed;
    for (const QString &name : names)
        if (!name.startsWith(QLatin1Char('.'))) listed.append({stampOf(name), name});
    // by the time they were made, whichever way they are named; other folders after them, by name
    std::stable_sort(listed.begin(), listed.end(), [](const auto &a, const auto &b) {
        // Stamped folders come before the others, and two unstamped ones compare equal. The copy
        // is compared as a number, so " (2)" comes before " (10)", which plain text order would
        // reverse.
        const bool da = a.first.made.isValid(), db = b.first.made.isValid();
        if (da != db) return da;
        if (!da) return false;
        if (a.first.made != b.first.made) return a.first.made < b.first.made;
        return a.first.copy < b.first.copy;
    });
    for (const auto &entry : listed)
        backups.append(entry.second);
}

int QBakManager::rowCount(const QModelIndex &) const {
    return backups.size();
}

QVariant QBakManager::data(const QModelIndex &index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() < 0 || index.row() >= backups.size())
        return QVariant();
    return backups.at(index.row());
}

// The row has to exist: one out of range raises no error but gives a path without a backup folder
// in it.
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
    // The view does not take ownership of the model, which is a member and goes with the dialog.
    listView->setModel(&manager);
}

// OK is enabled even with no row chosen, so a caller has to expect the empty string after an
// accepted dialog too.
QString BakDlg::selectedFile() const {
    const QModelIndex current = listView->selectionModel()->currentIndex();
    return current.isValid() ? manager.backupFile(current.row()) : QString();
}

#include "moc_backupsdlg.cpp"
