/*
 * Takes in number pairs and palette numbering, and shows a list of messages that stays in step
 * with its model. The two entry dialogs keep their state in the widgets alone and read it out in
 * result(). In the issue dialog, setModel() moves the signal connections from the old model to the
 * new one, and changes in the rows lead to showListOrNone(), which shows either the list or a
 * text. A double click fetches the message from the model and sends its place out as a signal; the
 * dialog itself does not navigate.
 */
#include "editor/editors/common/shareddialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "editor/model/qmessages.h"
#include "editor/widgets/qwrapanywheredelegate.h"

namespace {

QSpinBox *numberBox(QWidget *parent, const char *name) {
    auto *box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    // A spin box stops at 99 by default, so the range has to be widened. The lower limit of 0 also
    // matters to the result() methods, which cast the values to unsigned.
    box->setRange(0, 65535);
    box->setValue(0);
    return box;
}

} // namespace

// ---------------------------------------------------------------- GrpIdxDlg

GrpIdxDlg::GrpIdxDlg(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("GrpIdxDlg"));
    resize(213, 86);
    setWindowTitle(tr("Item"));
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    auto *group = new QLabel(tr("Group:"), this);
    group->setObjectName(QStringLiteral("label_2"));
    auto *index = new QLabel(tr("Index:"), this);
    index->setObjectName(QStringLiteral("label_3"));
    wid = numberBox(this, "wid");
    hei = numberBox(this, "hei");
    auto *buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    grid->addWidget(group, 0, 0);
    grid->addWidget(index, 0, 1);
    grid->addWidget(wid, 1, 0);
    grid->addWidget(hei, 1, 1);
    grid->addWidget(buttons, 2, 0, 1, 2);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    adjustSize();
}

QSubItem GrpIdxDlg::result() const {
    // The casts cannot wrap, as both boxes hold 0 to 65535.
    return QSubItem(quint32(wid->value()), quint32(hei->value()));
}

// ---------------------------------------------------------------- AddPal

AddPal::AddPal(QWidget *parent, bool enableIncrements, bool enableReversed) : QDialog(parent) {
    setObjectName(QStringLiteral("AddPal"));
    resize(261, 147);
    setMinimumSize(261, 123);
    setMaximumSize(65535, 65535);
    setWindowTitle(tr("Add"));
    auto *row = new QHBoxLayout(this);
    row->setObjectName(QStringLiteral("horizontalLayout"));
    auto *left = new QVBoxLayout;
    left->setObjectName(QStringLiteral("verticalLayout_2"));
    auto *label = new QLabel(tr("Group:"), this);
    label->setObjectName(QStringLiteral("label"));
    Grp = numberBox(this, "Grp");
    rev = new QCheckBox(tr("Reversed"), this);
    rev->setObjectName(QStringLiteral("rev"));
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    left->addWidget(label);
    left->addWidget(Grp);
    left->addWidget(rev);
    left->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    left->addWidget(buttonBox);
    auto *box = new QGroupBox(tr("Index:"), this);
    box->setObjectName(QStringLiteral("groupBox"));
    auto *right = new QVBoxLayout(box);
    right->setObjectName(QStringLiteral("verticalLayout"));
    Num = numberBox(box, "Num");
    OneInc = new QRadioButton(QStringLiteral("1,2,3,4,..."), box);
    OneInc->setObjectName(QStringLiteral("OneInc"));
    OneInc->setChecked(true);
    TenInc = new QRadioButton(QStringLiteral("10,20,30,..."), box);
    TenInc->setObjectName(QStringLiteral("TenInc"));
    right->addWidget(Num);
    right->addWidget(OneInc);
    right->addWidget(TenInc);
    row->addLayout(left);
    row->addWidget(box);
    // By default Tab follows the order in which widgets were made, which would lead to the buttons
    // before the index box. The chain runs group, index, the two steps, buttons; each call places
    // its second widget behind the one placed before, so the order of the calls matters.
    setTabOrder(Grp, Num);
    setTabOrder(Num, OneInc);
    setTabOrder(OneInc, TenInc);
    setTabOrder(TenInc, buttonBox);
    // Disabling does not change what is checked: without increments result() still reports oneInc
    // as true, and without the reversed option it reports reversed as false.
    OneInc->setEnabled(enableIncrements);
    TenInc->setEnabled(enableIncrements);
    rev->setEnabled(enableReversed);
    // Connects the box named "buttonBox" to on_buttonBox_clicked() by matching the names, so it
    // must run after the box has been made and named. It is the only link between the buttons and
    // this dialog: if the object name or the slot name changes alone, the code still compiles but
    // the buttons do nothing.
    QMetaObject::connectSlotsByName(this);
    adjustSize();
}

AddPalValues AddPal::result() const {
    AddPalValues v;
    v.group = quint32(Grp->value());
    v.index = quint32(Num->value());
    v.oneInc = OneInc->isChecked();
    v.reversed = rev->isChecked();
    return v;
}

void AddPal::on_buttonBox_clicked(QAbstractButton *button) {
    // The box holds just Ok and Cancel, so whatever is not Cancel accepts.
    if (buttonBox->standardButton(button) == QDialogButtonBox::Cancel)
        reject();
    else
        accept();
}

// ---------------------------------------------------------------- ErrorDlg

ErrorDlg::ErrorDlg(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ErrorDlg"));
    resize(400, 300);
    setMinimumSize(400, 300);
    setMaximumSize(65535, 65535);
    setWindowTitle(tr("Issues"));
    auto *column = new QVBoxLayout(this);
    column->setObjectName(QStringLiteral("verticalLayout"));
    listView = new QListView(this);
    listView->setObjectName(QStringLiteral("listView"));
    // an issue is read whole: a long one wraps over as many lines as it takes, never cut (a name
    // longer than the line broken where the line ends), laid out again when the box's width
    // changes; the rows are measured for the width beside a scroll bar, so it always stands there
    listView->setWordWrap(true);
    // A view does not take ownership of its delegate; the list is passed as parent so that the
    // delegate is deleted with it.
    listView->setItemDelegate(new QWrapAnywhereDelegate(listView));
    listView->setTextElideMode(Qt::ElideNone);
    listView->setResizeMode(QListView::Adjust);
    listView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    noIssues = new QLabel(tr("No issues found: the project has no errors and no warnings."), this);
    noIssues->setObjectName(QStringLiteral("noIssues"));
    noIssues->setAlignment(Qt::AlignCenter);
    noIssues->setWordWrap(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, Qt::Horizontal, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    column->addWidget(listView);
    // The stretch gives the text the free height when the list is hidden, so it stands centred in
    // the dialog.
    column->addWidget(noIssues, 1);
    column->addWidget(buttons);
    setTabOrder(listView, buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // Close has the reject role, so this is the connection that closes the dialog.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(listView, &QListView::doubleClicked, this, &ErrorDlg::dblClick);
    // No model is set yet, so the dialog starts with the text showing.
    showListOrNone();
    adjustSize();
}

void ErrorDlg::setModel(QAbstractItemModel *model) {
    // Drops only the connections from the old model to this dialog; those of the view are its own
    // business. Without this, a replaced model would go on triggering the check, and setting the
    // same model twice would double the connections.
    if (QAbstractItemModel *old = listView->model()) disconnect(old, nullptr, this, nullptr);
    listView->setModel(model);
    if (model) {
        connect(model, &QAbstractItemModel::rowsInserted, this, &ErrorDlg::showListOrNone);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &ErrorDlg::showListOrNone);
        connect(model, &QAbstractItemModel::modelReset, this, &ErrorDlg::showListOrNone);
        connect(model, &QAbstractItemModel::layoutChanged, this, &ErrorDlg::showListOrNone);
    }
    // A model that already has rows sends no signal on being set, so the first check is made by
    // hand.
    showListOrNone();
}

void ErrorDlg::showListOrNone() {
    // The row count is read afresh each time instead of being tracked from the signals, and a
    // missing model counts as empty.
    const bool none = !listView->model() || listView->model()->rowCount() == 0;
    listView->setHidden(none);
    noIssues->setHidden(!none);
}

void ErrorDlg::dblClick(const QModelIndex &index) {
    // setModel() takes any item model, but only a QMessageList can supply a message. The row is
    // used directly as the message's number, so a sorting or filtering model in between would fail
    // this cast and the double click would do nothing.
    auto *messages = qobject_cast<QMessageList *>(listView->model());
    if (!messages || !index.isValid()) return;
    int document = 0;
    const QMessage m = messages->message(index.row(), document);
    emit navigateTo(QProjectFileType(m.file), document, m.position, m.line);
}

#include "moc_shareddialogs.cpp"
