/*
 * Builds three dialogs for working on animations and does the box arithmetic behind the last of
 * them. The first gathers a name, a number and a time and hands them back through values(). The
 * second shows text in an editor on its own document and emits that text when Apply is clicked,
 * leaving the parsing to whoever listens. The third shares a QAnimations model with its list view
 * and edits the selected animations in place, between beginChange() and endChange(). Its pure
 * helper transformBox() computes new rectangles, while apply() walks the frames and writes them
 * back.
 */
#include "editor/editors/animations/animdialogs.h"
#include "editor/language/qsyntaxprocessor.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSpacerItem>
#include <QSpinBox>
#include <QVBoxLayout>

#include <limits>

#include "editor/editors/common/editorparts.h"
#include "editor/project/qanimations.h"
#include "editor/project/qsyntaxtexteditor.h"
#include "editor/settings/dialogowner.h"
#include "editor/widgets/qtexteditor.h"

namespace {

// The range must be set before a negative or large value can be held, because a new QSpinBox
// accepts only 0 to 99. The parent owns the box.
QSpinBox *spinBox(QWidget *parent, const char *name, int minimum, int maximum) {
    auto *box = named(new QSpinBox(parent), name);
    box->setRange(minimum, maximum);
    box->setValue(0);
    return box;
}

// Box values are ints as the text writes them; sums and products run in 64
// bits and the result is held to the int range, so no box line overflows.
int clampInt(qint64 v) {
    // The caller must widen an operand before adding, as in qint64(b.x1) + x; a sum made in int
    // would already have overflowed before it got here.
    return int(qBound<qint64>(std::numeric_limits<int>::min(), v, std::numeric_limits<int>::max()));
}

// Rounds toward zero, as integer division does.
qint64 percentOf(qint64 value, int percent) {
    // Multiplying first keeps the precision: 7 at 50 percent is 350 / 100 = 3, whereas dividing 50
    // by 100 first would give 0. For negative input, -7 at 50 percent gives -3, not -4.
    return value * percent / 100;
}

} // namespace

// --- AddAnim ---------------------------------------------------------------------

AddAnim::AddAnim(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AddAnim"));
    setWindowTitle(tr("Add animation"));
    makeModal(this, Qt::WindowModal);
    setModal(true);
    resize(271, 133);
    setMinimumSize(271, 133);
    auto *grid = new QGridLayout(this);
    label = named(new QLabel(tr("Name:"), this), "label");
    name = named(new QLineEdit(this), "name");
    label_2 = named(new QLabel(tr("Number:"), this), "label_2");
    label_3 = named(new QLabel(tr("Time:"), this), "label_3");
    number = spinBox(this, "number", -300000, 300000);
    number->setMinimumWidth(125);
    time = spinBox(this, "time", -300000, 300000);
    buttonBox =
        named(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this),
              "buttonBox");
    grid->addWidget(label, 0, 0, 1, 2);
    grid->addWidget(name, 1, 0, 1, 2);
    grid->addWidget(label_2, 2, 0);
    grid->addWidget(label_3, 2, 1);
    grid->addWidget(number, 3, 0);
    grid->addWidget(time, 3, 1);
    grid->addWidget(buttonBox, 4, 0, 1, 2);
    setTabOrder(name, number);
    setTabOrder(number, time);
    // OK only closes the dialog with an accepted result and checks no field, so an empty name
    // reaches the caller as it is.
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Reads the widgets at the moment of the call, so the dialog must still exist; after a cancel it
// would return whatever was typed.
AddAnim::Values AddAnim::values() const {
    Values v;
    v.name = name->text();
    v.number = number->value();
    v.time = time->value();
    return v;
}

// --- AnimEditTxt -----------------------------------------------------------------

AnimEditTxt::AnimEditTxt(QWidget *parent)
    : QDialog(parent),
      doc(new QSyntaxTextEditor(nullptr, QProjectFileType::AirFile, false, kEngineVersion, false)),
      edit(new QTextEditor(this)) {
    setObjectName(QStringLiteral("AnimEditTxt"));
    setWindowTitle(tr("Edit animation as text"));
    resize(393, 342);
    edit->setObjectName(QStringLiteral("textEdit"));
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The view and doc now share one text document, which is why setText() can write to doc and
    // have the text appear in edit.
    edit->setDocument(doc->document());
    auto *column = new QVBoxLayout(this);
    column->addWidget(edit);
    auto *row = new QHBoxLayout;
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pushButton_2 = named(new QPushButton(tr("Apply"), this), "pushButton_2");
    pushButton = named(new QPushButton(tr("Close"), this), "pushButton");
    row->addWidget(pushButton_2);
    row->addWidget(pushButton);
    column->addLayout(row);
    // Apply leaves the dialog open, so the signal can fire repeatedly, with the whole current text
    // and not just the changes.
    connect(pushButton_2, &QPushButton::clicked, this, [this] { emit updateFromText(edit->toPlainText()); });
    connect(pushButton, &QPushButton::clicked, this, &QDialog::reject);
}

AnimEditTxt::~AnimEditTxt() {
    // The editor lets go of the document before the document goes.
    edit->setDocument(nullptr);
    delete doc;
}

void AnimEditTxt::setText(const QString &text) {
    // Replaces the whole content and, as setPlainText() does, drops the undo history. It does not
    // emit updateFromText, which comes only from the Apply button.
    doc->document()->setPlainText(text);
}

// Repeats the constructor's strings, so a caption changed in one place must be changed in the
// other too.
void AnimEditTxt::retranslate(QTranslationUnit *) {
    setWindowTitle(tr("Edit animation as text"));
    pushButton_2->setText(tr("Apply"));
    pushButton->setText(tr("Close"));
}

// --- AnimAlign -------------------------------------------------------------------

AnimAlign::AnimAlign(QWidget *parent, QAnimations *model) : QDialog(parent), model(model) {
    setObjectName(QStringLiteral("AnimAlign"));
    setWindowTitle(tr("Alignment tool"));
    makeModal(this, Qt::WindowModal);
    setModal(true);
    label_3 = named(new QLabel(tr("Operation:"), this), "label_3");
    mode = named(new QComboBox(this), "mode");
    // The order of these entries matters: apply() uses the current index directly as the operation
    // code that transformBox() switches on.
    mode->addItems({tr("Offset axis"), tr("Offset CLSNs"), tr("Resize CLSNs (top-left)"),
                    tr("Resize CLSNs (bottom-right)"), tr("Scale CLSNs")});
    label = named(new QLabel(tr("X:"), this), "label");
    xVal = spinBox(this, "xVal", -30000, 30000);
    label_2 = named(new QLabel(tr("Y:"), this), "label_2");
    yVal = spinBox(this, "yVal", -30000, 30000);
    list = named(new QListView(this), "list");
    list->setModel(model);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    pushButton = named(new QPushButton(tr("Apply"), this), "pushButton");
    pushButton_2 = named(new QPushButton(tr("Close"), this), "pushButton_2");
    pushButton_5 = named(new QPushButton(tr("Select all"), this), "pushButton_5");
    pushButton_3 = named(new QPushButton(tr("Inverse"), this), "pushButton_3");
    pushButton_4 = named(new QPushButton(tr("Clear selection"), this), "pushButton_4");

    auto *top = new QGridLayout;
    top->addWidget(label_3, 0, 0);
    top->addWidget(mode, 0, 1, 1, 3);
    top->addWidget(label, 1, 0);
    top->addWidget(xVal, 1, 1);
    top->addWidget(label_2, 1, 2);
    top->addWidget(yVal, 1, 3);
    auto *left = new QVBoxLayout;
    left->addWidget(list);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(pushButton);
    buttons->addWidget(pushButton_2);
    left->addLayout(buttons);
    auto *right = new QVBoxLayout;
    right->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    right->addWidget(pushButton_5);
    right->addWidget(pushButton_3);
    right->addWidget(pushButton_4);
    auto *middle = new QHBoxLayout;
    middle->addLayout(left);
    middle->addLayout(right);
    auto *column = new QVBoxLayout(this);
    column->addLayout(top);
    column->addLayout(middle);
    // Ties the dialog to its size hint, so the user cannot resize it.
    column->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(mode, xVal);
    setTabOrder(xVal, yVal);
    setTabOrder(yVal, list);
    setTabOrder(list, pushButton);
    setTabOrder(pushButton, pushButton_2);
    setTabOrder(pushButton_2, pushButton_5);
    setTabOrder(pushButton_5, pushButton_4);

    connect(pushButton, &QPushButton::clicked, this, &AnimAlign::apply);
    connect(pushButton_2, &QPushButton::clicked, this, &QDialog::reject);
    connect(pushButton_5, &QPushButton::clicked, this, &AnimAlign::selectAll);
    connect(pushButton_3, &QPushButton::clicked, this, &AnimAlign::inverse);
    connect(pushButton_4, &QPushButton::clicked, this, &AnimAlign::clearSelection);
}

// Works on values only and touches no model. Corners are inclusive, so a box from 0 to 9 is 10
// wide. An operation not handled here, such as OffsetAxis, returns the box unchanged.
QBoxRect AnimAlign::transformBox(int op, const QBoxRect &b, int x, int y) {
    switch (op) {
    case OffsetBoxes:
        return QBoxRect(clampInt(qint64(b.x1) + x), clampInt(qint64(b.y1) + y), clampInt(qint64(b.x2) + x),
                        clampInt(qint64(b.y2) + y));
    case ResizeTopLeft:
        // The amounts are subtracted so that positive values grow the box outward: x1 = -10 with x
        // = 5 becomes -15 while x2 stays put.
        return QBoxRect(clampInt(qint64(b.x1) - x), clampInt(qint64(b.y1) - y), b.x2, b.y2);
    case ResizeBottomRight:
        return QBoxRect(b.x1, b.y1, clampInt(qint64(b.x2) + x), clampInt(qint64(b.y2) + y));
    case ScaleBoxes: {
        // Positions scale about the frame's axis; a negative percentage would
        // turn the size negative (a box inside out), so sizes stop at 0.
        const qint64 w = qint64(b.x2) - b.x1 + 1, h = qint64(b.y2) - b.y1 + 1;
        // Here x and y are percentages. With x1 = -10, x2 = 9 and x = 50, the width 20 becomes 10
        // and x1 becomes -5, so x2 is -5 + 10 - 1 = 4. A size of 0 puts x2 one below x1.
        const qint64 nx1 = percentOf(b.x1, x), ny1 = percentOf(b.y1, y);
        const qint64 nw = qMax<qint64>(0, percentOf(w, x)), nh = qMax<qint64>(0, percentOf(h, y));
        return QBoxRect(clampInt(nx1), clampInt(ny1), clampInt(nx1 + nw - 1), clampInt(ny1 + nh - 1));
    }
    default:
        return b;
    }
}

// Edits start from the current values, so repeated clicks add up: an offset of 5 applied twice
// moves things by 10. Scaling also loses its rounded part, so a width of 7 at 50 and then 200
// percent ends at 6.
void AnimAlign::apply() {
    const QModelIndexList rows = list->selectionModel()->selectedRows();
    const int op = mode->currentIndex();
    model->beginChange();
    for (const QModelIndex &row : rows) {
        QAnimation *animation = model->at(row.row());
        if (!animation) continue;
        // Frames and boxes are looked up again after each edit: an edit may
        // give a line a new element.
        for (int f = 0; f < animation->frameCount(); ++f) {
            QAnimationFrame *frame = animation->frameAt(f);
            if (!frame) continue;
            if (op == OffsetAxis) {
                frame->setOffset(QPoint(clampInt(qint64(frame->offsetX()) + xVal->value()),
                                        clampInt(qint64(frame->offsetY()) + yVal->value())));
                // Moving the axis changes the frame offset alone; the collision boxes keep their
                // coordinates.
                continue;
            }
            for (int kind = 0; kind < 4; ++kind) {
                QCollisionBoxes *boxes = frame->hitBoxes(kind);
                // A null list, whether from the first lookup or the one below, ends the loop
                // before count() is called on it.
                for (int i = 0; boxes && i < boxes->count(); ++i) {
                    QCollisionBox *box = boxes->at(i);
                    box->setRect(transformBox(op, box->rect(), xVal->value(), yVal->value()));
                    frame = animation->frameAt(f);
                    boxes = frame ? frame->hitBoxes(kind) : nullptr;
                }
            }
        }
    }
    model->endChange();
    // Listeners hear of the change only after endChange(), and not at all when nothing was
    // selected.
    if (!rows.isEmpty()) emit update();
}

void AnimAlign::selectAll() {
    const int n = model->rowCount();
    // With no rows, n - 1 would be -1 and give an invalid index for the end of the range.
    if (n == 0) return;
    list->selectionModel()->select(QItemSelection(model->index(0), model->index(n - 1)),
                                   QItemSelectionModel::Select);
}

void AnimAlign::inverse() {
    const int n = model->rowCount();
    if (n == 0) return;
    // Toggle flips the rows in the range: with rows 0 and 2 of four selected, rows 1 and 3 end up
    // selected.
    list->selectionModel()->select(QItemSelection(model->index(0), model->index(n - 1)),
                                   QItemSelectionModel::Toggle);
}

void AnimAlign::clearSelection() {
    // The Clear flag does the work and the empty selection adds nothing back, so no row count
    // check is needed.
    list->selectionModel()->select(QItemSelection(), QItemSelectionModel::Clear);
}

#include "moc_animdialogs.cpp"
