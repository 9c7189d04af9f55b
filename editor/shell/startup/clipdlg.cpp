/*
 * Keeps named copies of clipboard contents in a list model and shows them in a small dialog. Cut
 * and copy both run through store(), which empties the clipboard, has the editor act on
 * execAction, then asks for a name and lets the model take in what arrived. Paste goes the other
 * way: the chosen item returns to the clipboard before execAction is emitted. The model owns its
 * items as raw pointers and frees them on removal or in its destructor.
 */
#include "editor/settings/dialogowner.h"
#include "clipdlg.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QImage>
#include <QListView>
#include <QMimeData>
#include <QPushButton>

QClipboardManager::~QClipboardManager() {
    qDeleteAll(items);
}

int QClipboardManager::rowCount(const QModelIndex &) const {
    return items.size();
}

QVariant QClipboardManager::data(const QModelIndex &index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= items.size()) return QVariant();
    return items[index.row()]->name;
}

// Text wins when the clipboard offers both text and an image; the image is then not stored.
void QClipboardManager::addFromClipboard(const QString &name) {
    const QMimeData *mime = QApplication::clipboard()->mimeData(QClipboard::Clipboard);
    auto *item = new ClipboardItem{.name = name, .data = QVariant()};
    if (mime && mime->hasText())
        item->data = mime->text();
    else if (mime)
        item->data = mime->imageData();
    // First and last new row both equal the old size: with 3 items, the new one is announced as
    // row 3. The append has to stay between the begin and end calls, or the view loses step with
    // the list.
    beginInsertRows(QModelIndex(), items.size(), items.size());
    items.append(item);
    endInsertRows();
}

void QClipboardManager::copyToClipboard(uint row) {
    // A row of -1 converted to uint becomes a huge number, so this one test turns away negative
    // rows as well as those past the end.
    if (row >= uint(items.size())) return;
    const QVariant &data = items[int(row)]->data;
    if (data.type() == QVariant::String)
        QApplication::clipboard()->setText(data.toString());
    else
        QApplication::clipboard()->setImage(data.value<QImage>());
}

void QClipboardManager::removeItem(uint row) {
    if (row >= uint(items.size())) return;
    beginRemoveRows(QModelIndex(), int(row), int(row));
    delete items.takeAt(int(row));
    endRemoveRows();
}

ClipDlg::ClipDlg(QWidget *parent) : QDialog(parent) {
    setObjectName("ClipDlg");
    resize(200, 300);
    auto *grid = new QGridLayout(this);
    grid->setObjectName("gridLayout");
    auto button = [this](const char *name) {
        auto *b = new QPushButton(this);
        b->setObjectName(name);
        return b;
    };
    bCut = button("bCut");
    bCopy = button("bCopy");
    bPaste = button("bPaste");
    bRemove = button("bRemove");
    list = new QListView(this);
    list->setObjectName("list");
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->addWidget(bCut, 0, 0);
    grid->addWidget(bCopy, 0, 1);
    grid->addWidget(bPaste, 1, 0);
    grid->addWidget(bRemove, 1, 1);
    grid->addWidget(list, 2, 0, 1, 2);
    retranslate();
    QMetaObject::connectSlotsByName(this);
    adjustSize();
    list->setModel(&clips);
}

void ClipDlg::retranslate() {
    setWindowTitle(tr("Clipboard"));
    bCut->setText(tr("Cut"));
    bCopy->setText(tr("Copy"));
    bPaste->setText(tr("Paste"));
    bRemove->setText(tr("Remove"));
}

void ClipDlg::store(QClipboardAction action) {
    QClipboard *clipboard = QApplication::clipboard();
    clipboard->clear();
    // The receiver has to fill the clipboard before this emit returns, since the check below runs
    // at once; with a queued connection it would still find it empty.
    emit execAction(action);
    // Whatever is on the clipboard now was put there by the editor, as it
    // was emptied just before.
    const QMimeData *mime = clipboard->mimeData(QClipboard::Clipboard);
    if (!mime || mime->formats().isEmpty()) return;
    bool ok = false;
    const QString name = askText(this, tr("Cut"), tr("Item name:"), &ok);
    if (ok && !name.isEmpty()) clips.addFromClipboard(name);
}

void ClipDlg::on_bCut_clicked() {
    store(ClipboardCut);
}
void ClipDlg::on_bCopy_clicked() {
    store(ClipboardCopy);
}

void ClipDlg::on_bPaste_clicked() {
    // The list allows several selected rows, but just the first index of the selection is pasted.
    const QModelIndexList selected = list->selectionModel()->selectedIndexes();
    if (selected.isEmpty()) return;
    clips.copyToClipboard(uint(selected.first().row()));
    emit execAction(ClipboardPaste);
}

void ClipDlg::on_bRemove_clicked() {
    const QModelIndexList selected = list->selectionModel()->selectedIndexes();
    if (!selected.isEmpty()) clips.removeItem(uint(selected.first().row()));
}

#include "moc_clipdlg.cpp"
