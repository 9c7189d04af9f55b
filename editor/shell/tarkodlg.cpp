/*
 * Builds two dialogs in code: one edits a single engine entry, the other picks an entry from the
 * store to run. In the editing dialog the parameter line holds the real value, while the preset
 * box is a shortcut kept in step with it in both directions. The run dialog shows the store's
 * model directly, starts on the row used last, and its getters read whichever row is selected when
 * they are called. Both rely on object names for their automatic slot connections.
 */
#include "editor/shell/tarkodlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

#include "editor/settings/shellhelpers.h"
#include "editor/shell/qenginerun.h"
#include "editor/widgets/qwrapanywheredelegate.h"

// The default engine icon lives in this library's resources.
void initEngineIcon() {
    // Q_INIT_RESOURCE cannot be used inside a namespace, so this function stays outside the
    // unnamed one below.
    Q_INIT_RESOURCE(engineicon);
}

namespace {

// The text is the untranslated source string, merely marked for translation under the context
// "TarkoDlg"; the dialog's constructor translates it with tr() when it fills the box.
struct Preset {
    const char *text;
    const char *parameters;
};

// A preset's position here is also its index in the combo box and in presetParameters(). The
// parameter strings have to differ from one another: a typed line is matched back to the first
// equal one, so a duplicate further down could not stay selected.
const Preset presets[] = {
    {.text = QT_TRANSLATE_NOOP("TarkoDlg", "Current char vs current char"), .parameters = "%0 %0"},
    {.text = QT_TRANSLATE_NOOP("TarkoDlg", "Current char vs current char AI"),
     .parameters = "%0 %0 -p2.ai 1"},
    // "basic" is the kit's default character, in every game folder the kit lays out
    {.text = QT_TRANSLATE_NOOP("TarkoDlg", "Current char vs Basic"), .parameters = "%0 basic"},
    {.text = QT_TRANSLATE_NOOP("TarkoDlg", "Current char vs Basic AI"), .parameters = "%0 basic -p2.ai 1"},
    {.text = QT_TRANSLATE_NOOP("TarkoDlg", "Basic vs Basic on current Stage"),
     .parameters = "basic basic -s %0"},
};
const int presetTotal = int(sizeof presets / sizeof presets[0]);

QPushButton *browseButton(QWidget *parent, const char *name) {
    auto *b = new QPushButton(QStringLiteral("..."), parent);
    b->setObjectName(QLatin1String(name));
    b->setMaximumWidth(50);
    return b;
}

QLabel *label(QWidget *parent, const char *name, const QString &text) {
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

QLineEdit *lineEdit(QWidget *parent, const char *name) {
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

QDialogButtonBox *okCancel(QDialog *dialog) {
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, dialog);
    box->setObjectName(QStringLiteral("buttonBox"));
    // accept() is virtual, so although the base class is named here, OK in a TarkoDlg reaches its
    // override and the check made there.
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return box;
}

} // namespace

// ------------------------------------------------------------------ TarkoDlg

TarkoDlg::TarkoDlg(QWidget *parent, const QTarkoEntry *entry) : QDialog(parent), ui(new Form) {
    initEngineIcon();
    setObjectName(QStringLiteral("TarkoDlg"));
    setWindowTitle(tr("T.A.R.K.O."));
    resize(380, 232);
    setMinimumSize(320, 182);
    auto *layout = new QVBoxLayout(this);

    ui->label = label(this, "label", tr("Name:"));
    ui->tarkoName = lineEdit(this, "tarkoName");
    ui->label_2 = label(this, "label_2", tr("Executable:"));
    ui->tarkoExe = lineEdit(this, "tarkoExe");
    ui->pushButton = browseButton(this, "pushButton");
    ui->label_4 = label(this, "label_4", tr("Icon:"));
    ui->tarkoIcon = lineEdit(this, "tarkoIcon");
    ui->pushButton_2 = browseButton(this, "pushButton_2");
    ui->label_3 = label(this, "label_3", tr("Parameters:"));
    ui->comboBox = new QComboBox(this);
    ui->comboBox->setObjectName(QStringLiteral("comboBox"));
    // Adding the first item makes index 0 current. The slots are not connected yet, so this does
    // not write to the parameter line, which gets the matching "%0 %0" by hand below.
    for (const Preset &p : presets)
        ui->comboBox->addItem(tr(p.text));
    ui->tarkoParams = lineEdit(this, "tarkoParams");
    ui->tarkoParams->setText(QStringLiteral("%0 %0"));
    ui->label_5 = label(this, "label_5", tr("Parameters for a stage:"));
    ui->tarkoStageParams = lineEdit(this, "tarkoStageParams");
    ui->tarkoStageParams->setText(QLatin1String(defaultStageParameters));
    ui->tarkoStageParams->setToolTip(
        tr("For a project under test that is a stage (the engine takes it after -s), unless the line "
           "above names it with -s %0 itself; empty: the line above serves stages too."));
    ui->buttonBox = okCancel(this);

    // The row layout is created without a parent; addLayout() below hands it over to the main
    // layout.
    auto row = [this](const char *name, QWidget *a, QWidget *b) {
        auto *h = new QHBoxLayout;
        h->setObjectName(QLatin1String(name));
        h->addWidget(a);
        h->addWidget(b);
        return h;
    };
    layout->addWidget(ui->label);
    layout->addWidget(ui->tarkoName);
    layout->addWidget(ui->label_2);
    layout->addLayout(row("horizontalLayout", ui->tarkoExe, ui->pushButton));
    layout->addWidget(ui->label_4);
    layout->addLayout(row("horizontalLayout_3", ui->tarkoIcon, ui->pushButton_2));
    layout->addWidget(ui->label_3);
    layout->addLayout(row("horizontalLayout_2", ui->comboBox, ui->tarkoParams));
    layout->addWidget(ui->label_5);
    layout->addWidget(ui->tarkoStageParams);
    layout->addWidget(ui->buttonBox);
    setTabOrder(ui->tarkoName, ui->tarkoExe);
    setTabOrder(ui->tarkoExe, ui->pushButton);
    setTabOrder(ui->pushButton, ui->buttonBox);
    // Finds slots such as on_pushButton_clicked by the children's object names, so it has to come
    // after all of them are created and named. Renaming a child without its slot silently breaks
    // the link.
    QMetaObject::connectSlotsByName(this);

    // Filled in after the slots are connected, so that setting the parameters also moves the
    // preset box: "%0 basic" selects index 2, while a line that equals no preset leaves the box
    // without a selection.
    if (entry) {
        ui->tarkoName->setText(entry->name);
        ui->tarkoExe->setText(entry->exe);
        ui->tarkoIcon->setText(entry->icon);
        ui->tarkoParams->setText(entry->params);
        ui->tarkoStageParams->setText(entry->stageParams);
    }
    adjustSize();
}

TarkoDlg::~TarkoDlg() {
    // Frees only the struct of pointers; the widgets are children of the dialog and are deleted by
    // its base class.
    delete ui;
}

// Texts are taken as typed. The preset choice is not part of the entry, since it can be found
// again from the parameter line.
QTarkoEntry TarkoDlg::entry() const {
    return QTarkoEntry{.name = ui->tarkoName->text(),
                       .exe = ui->tarkoExe->text(),
                       .params = ui->tarkoParams->text(),
                       .icon = ui->tarkoIcon->text(),
                       .stageParams = ui->tarkoStageParams->text()};
}

// A reported problem with the executable keeps the dialog open with its input intact, so exec()
// returns Accepted only once this check has passed.
void TarkoDlg::accept() {
    const QString problem = engineFolderProblem(ui->tarkoExe->text(), true);
    if (!problem.isEmpty()) {
        promptWarning(tr("T.A.R.K.O."), problem);
        return;
    }
    QDialog::accept();
}

int TarkoDlg::presetCount() {
    return presetTotal;
}

QString TarkoDlg::presetParameters(int index) {
    // Any index outside the table, including the -1 of an empty selection, gives a null string.
    return index >= 0 && index < presetTotal ? QString::fromLatin1(presets[index].parameters) : QString();
}

void TarkoDlg::on_pushButton_clicked() {
    const QString path = askOpenFileName(this, tr("T.A.R.K.O. executable"), QString(),
                                         tr("T.A.R.K.O. executable (tarko *.exe)"));
    if (!path.isEmpty()) ui->tarkoExe->setText(path);
}

void TarkoDlg::on_pushButton_2_clicked() {
    const QString path =
        askOpenFileName(this, tr("T.A.R.K.O. icon"), QString(), tr("Portable Network Graphic (*.png)"));
    if (!path.isEmpty()) ui->tarkoIcon->setText(path);
}

void TarkoDlg::on_comboBox_currentIndexChanged(int index) {
    // The index is -1 when a hand-written line matches no preset; that line must then be left
    // alone, not overwritten.
    if (index >= 0 && index < presetTotal) ui->tarkoParams->setText(presetParameters(index));
}

// Compares the whole line exactly, so one extra space already means no preset. The two slots do
// not call each other endlessly: a match makes the box write back the same text, and a line edit
// emits no textChanged for unchanged text.
void TarkoDlg::on_tarkoParams_textChanged(const QString &line) {
    int shown = -1;
    for (int i = 0; i < presetTotal && shown < 0; ++i)
        if (line == QLatin1String(presets[i].parameters)) shown = i;
    ui->comboBox->setCurrentIndex(shown);
}

// For a new entry the dialog opens with its defaults and ignores what the entry holds. The entry
// is written only after OK; cancelling leaves it as it was.
bool editEngineEntry(QWidget *parent, QTarkoEntry &entry, bool isNew) {
    TarkoDlg dialog(parent, isNew ? nullptr : &entry);
    if (dialog.exec() != QDialog::Accepted) return false;
    entry = dialog.entry();
    return true;
}

// ------------------------------------------------------------------ TarkoRunDlg

TarkoRunDlg::TarkoRunDlg(QWidget *parent, QTarkoModel *store) : QDialog(parent), ui(new Form), store(store) {
    initEngineIcon();
    setObjectName(QStringLiteral("TarkoRunDlg"));
    setWindowTitle(tr("Run in T.A.R.K.O."));
    resize(299, 280);
    setMinimumSize(299, 123);
    auto *layout = new QVBoxLayout(this);

    ui->label = label(this, "label", tr("Choose the target:"));
    ui->list = new QListView(this);
    ui->list->setObjectName(QStringLiteral("list"));
    ui->list->setViewMode(QListView::IconMode);
    ui->list->setIconSize(QSize(48, 48));
    ui->list->setUniformItemSizes(false);
    ui->list->setWordWrap(true);
    // A view does not take ownership of its delegate, so the list is made its parent to have it
    // freed.
    ui->list->setItemDelegate(new QWrapAnywhereDelegate(ui->list));
    ui->list->setEditTriggers(QAbstractItemView::DoubleClicked);
    // Setting the model gives the view a new selection model, so the preselection further down has
    // to come later. The view does not own the store, which must outlive the dialog.
    ui->list->setModel(store);
    ui->label_2 = label(this, "label_2",
                        tr("T.A.R.K.O. will fail if you try to test a char created with a new format in an "
                           "older version (default format is 1.1)."));
    ui->label_2->setWordWrap(true);
    ui->buttonBox = okCancel(this);
    ui->buttonBox->setFixedSize(280, 32);
    layout->addWidget(ui->label);
    layout->addWidget(ui->list);
    layout->addWidget(ui->label_2);
    layout->addWidget(ui->buttonBox);
    QMetaObject::connectSlotsByName(this);

    // With nothing stored yet the value converts to 0, the first row. If the index is invalid, for
    // example because the store is empty, nothing is preselected.
    const QModelIndex last = store->index(store->value(QStringLiteral("last_tarko")).toInt(), 0);
    if (last.isValid())
        ui->list->selectionModel()->select(last, QItemSelectionModel::Select | QItemSelectionModel::Current);
    // NoUpdate moves the keyboard position to the row without touching the selection made just
    // above.
    if (last.isValid()) ui->list->selectionModel()->setCurrentIndex(last, QItemSelectionModel::NoUpdate);
    adjustSize();
}

TarkoRunDlg::~TarkoRunDlg() {
    delete ui;
}

int TarkoRunDlg::selectedRow() const {
    const QModelIndexList selected = ui->list->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

// Besides returning the path, this remembers the row for the next time the dialog opens. The row
// number is stored, not the entry, so it points to another entry if the list is reordered.
QString TarkoRunDlg::executable() {
    const int row = selectedRow();
    if (row < 0) return QString();
    store->setValue(QStringLiteral("last_tarko"), row);
    return store->entry(row).exe;
}

QString TarkoRunDlg::parameters() const {
    // The selection is looked up afresh on each call, so executable, parameters and stage
    // parameters belong together only if it does not change between the calls.
    const int row = selectedRow();
    return row < 0 ? QString() : store->entry(row).params;
}

QString TarkoRunDlg::stageParameters() const {
    const int row = selectedRow();
    return row < 0 ? QString() : store->entry(row).stageParams;
}

void TarkoRunDlg::on_list_doubleClicked(const QModelIndex &index) {
    if (index.isValid()) accept();
}

#include "moc_tarkodlg.cpp"
