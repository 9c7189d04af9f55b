/*
 * Builds side-panel widgets from a numeric kind and wires them to a receiver through string-based
 * signals and slots. A widget control makes its widgets once, in its constructor; place() then
 * puts them on a page and detach() takes them back, so their connections and contents survive a
 * change of panel. The action control works the other way round: place() makes a new button each
 * time and detach() deletes them. The kind picks both the connections and the later casts, so it
 * must not change after construction. The maker for kind 12 is shared by all controls and has to
 * be set before such a control is constructed.
 */
#include "editor/widgets/qinterfacecontrol.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeView>

#include "editor/settings/qtranslationunit.h"

namespace {

// The change signal and the setter slot of each widget kind, in SIGNAL()/SLOT()
// form; null where the kind has none.
struct KindWiring {
    const char *changeSignal;
    const char *setterSlot;
};

// Qt resolves these strings at run time: a misspelt signature still compiles, and the connection
// then fails with no more than a warning. A null entry makes createWidget skip that direction.
KindWiring wiringOf(int kind) {
    switch (kind) {
    case 1:
        return {.changeSignal = SIGNAL(clicked()), .setterSlot = nullptr};
    case 2:
        return {.changeSignal = nullptr, .setterSlot = SLOT(setText(QString))};
    case 3:
    case 5:
        return {.changeSignal = SIGNAL(valueChanged(int)), .setterSlot = SLOT(setValue(int))};
    case 4:
        return {.changeSignal = SIGNAL(textChanged(QString)), .setterSlot = SLOT(setText(QString))};
    case 6:
        return {.changeSignal = SIGNAL(valueChanged(double)), .setterSlot = SLOT(setValue(double))};
    case 7:
        return {.changeSignal = SIGNAL(toggled(bool)), .setterSlot = SLOT(setChecked(bool))};
    case 8:
        return {.changeSignal = SIGNAL(currentIndexChanged(int)), .setterSlot = SLOT(setCurrentIndex(int))};
    case 9:
        return {.changeSignal = SIGNAL(editTextChanged(QString)), .setterSlot = SLOT(setEditText(QString))};
    case 10:
        return {.changeSignal = SIGNAL(doubleClicked(QModelIndex)), .setterSlot = nullptr};
    case 11:
        return {.changeSignal = SIGNAL(clicked(QModelIndex)), .setterSlot = nullptr};
    case 12:
        return {.changeSignal = SIGNAL(changed()), .setterSlot = SLOT(setColorCount(ushort))};
    default:
        return {.changeSignal = nullptr, .setterSlot = nullptr};
    }
}

QInterfaceControlWidgetBase::PaletteWidgetMaker paletteWidgetMaker = nullptr;

// The list has no length, so it must end with endOfItems or the loop runs past it. Items keep the
// order of the ids, which makes the combo's index the position in the list.
void fillCombo(QComboBox *combo, const unsigned *ids, const QTranslationUnit &unit) {
    for (; *ids != QInterfaceControlWidgetBase::endOfItems; ++ids)
        combo->addItem(unit.text(*ids));
}

} // namespace

QInterfaceControl::~QInterfaceControl() = default;

void QInterfaceControlWidgetBase::setPaletteWidgetMaker(PaletteWidgetMaker maker) {
    paletteWidgetMaker = maker;
}

// ---------------------------------------------------------------------------

QInterfaceControlAction::QInterfaceControlAction(QAction *action) : action(action) {
    kind = 1;
}

QInterfaceControlAction::~QInterfaceControlAction() {
    detach();
}

// The buttons belong to the control even while a panel is their parent. Deleting one also takes it
// out of that parent, so the panel does not delete it a second time. Indices for widget() start at
// 0 again afterwards.
void QInterfaceControlAction::detach() {
    qDeleteAll(buttons);
    buttons.clear();
}

QWidget *QInterfaceControlAction::widget(int i) {
    return i >= 0 && i < buttons.size() ? buttons.at(i) : nullptr;
}

QWidget *QInterfaceControlAction::place(QWidget *parent, const QString &objectName, QPoint pos, QSize size,
                                        QTranslationUnit *) {
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setGeometry(QRect(pos, button->sizeHint()));
    // Only a lower limit, unlike placeWidget, which fixes the size: a smaller button grows to it,
    // a larger one stays as it is.
    if (size.width() >= 0 && size.height() >= 0) button->setMinimumSize(size);
    button->setDefaultAction(action);
    buttons.append(button);
    return button;
}

// Nothing to do: a tool button takes its text from its default action and follows that action's
// changes.
void QInterfaceControlAction::retranslate(QTranslationUnit *) {}

// ---------------------------------------------------------------------------

QWidget *QInterfaceControlWidgetBase::createWidget(QObject *receiver, const char *receiverSlot,
                                                   const char *receiverSignal, const char *enableSignal) {
    // The widget is returned without a parent. An unknown kind, or kind 12 with no maker set,
    // gives null before anything is connected.
    const QTranslationUnit unit;
    QWidget *w = nullptr;
    switch (kind) {
    case 1: {
        auto *button = new QToolButton;
        button->setText(unit.text(textId));
        w = button;
        break;
    }
    case 2:
        w = new QLabel(unit.text(textId));
        break;
    case 3:
        w = new QScrollBar;
        w->setFocusPolicy(Qt::StrongFocus);
        break;
    case 4:
        w = new QLineEdit;
        break;
    case 5: {
        auto *spin = new QSpinBox;
        spin->setRange(-99999, 99999);
        // The record is untyped and the kind alone decides how it is read, so the caller must pass
        // the struct or id list that belongs to this kind.
        if (params) {
            const auto *range = static_cast<const SpinBoxRange *>(params);
            spin->setRange(range->minimum, range->maximum);
        }
        w = spin;
        break;
    }
    case 6: {
        auto *spin = new QDoubleSpinBox;
        // Decimals come before the range because Qt rounds the bounds to the current decimals:
        // 0.0625 stays as it is at 4, but would become 0.06 at the default of 2.
        spin->setDecimals(4);
        spin->setRange(-99999.0, 99999.0);
        if (params) {
            const auto *range = static_cast<const DoubleSpinBoxRange *>(params);
            spin->setRange(range->minimum, range->maximum);
            spin->setSingleStep(range->singleStep);
        }
        w = spin;
        break;
    }
    case 7:
        w = new QCheckBox(unit.text(textId));
        break;
    case 8:
    case 9: {
        auto *combo = new QComboBox;
        combo->setEditable(kind == 9);
        if (params) fillCombo(combo, static_cast<const unsigned *>(params), unit);
        w = combo;
        break;
    }
    case 10: {
        auto *view = new QListView;
        if (params) {
            const auto *settings = static_cast<const ListViewSettings *>(params);
            view->setViewMode(QListView::ViewMode(settings->viewMode));
            view->setUniformItemSizes(settings->uniformItemSizes);
            view->setSelectionMode(settings->multiSelection ? QAbstractItemView::ExtendedSelection
                                                            : QAbstractItemView::SingleSelection);
        }
        w = view;
        break;
    }
    case 11: {
        auto *view = new QTreeView;
        view->header()->hide();
        w = view;
        break;
    }
    case 12:
        if (!paletteWidgetMaker || !(w = paletteWidgetMaker())) return nullptr;
        break;
    case 13: {
        auto *frame = new QFrame;
        frame->setFrameShadow(QFrame::Sunken);
        w = frame;
        break;
    }
    default:
        return nullptr;
    }

    // Connected only now, after ranges and items are set, so that the changes made while filling
    // the widget do not reach the receiver.
    const KindWiring wiring = wiringOf(kind);
    if (receiver && receiverSlot && wiring.changeSignal) {
        QObject::connect(w, wiring.changeSignal, receiver, receiverSlot);
        // Activation, such as by the Enter key, calls the same slot as a click, so the tree can be
        // used from the keyboard.
        if (kind == 11) QObject::connect(w, SIGNAL(activated(QModelIndex)), receiver, receiverSlot);
    }
    if (receiver && receiverSignal && wiring.setterSlot && kind != 1)
        QObject::connect(receiver, receiverSignal, w, wiring.setterSlot);
    // The signal must carry a bool. This works for each kind, also for those without a setter.
    if (receiver && enableSignal) QObject::connect(receiver, enableSignal, w, SLOT(setEnabled(bool)));
    return w;
}

void QInterfaceControlWidgetBase::placeWidget(QWidget *widget, QWidget *parent, const QString &objectName,
                                              QPoint pos, QSize size) {
    if (!widget) return;
    // Qt hides a widget that gets a new parent, and nothing here shows it again: on a parent
    // already visible it needs a show().
    widget->setParent(parent);
    widget->setObjectName(objectName);
    widget->setGeometry(QRect(pos, widget->sizeHint()));
    // Without a size the widget keeps its size hint.
    if (size.width() < 0 || size.height() < 0) return;
    // Equal limits fix the size and override the hint set above: with a hint of 80 x 24 and a size
    // of 60 x 20 the widget shrinks to 60 x 20.
    widget->setMinimumSize(size);
    widget->setMaximumSize(size);
}

void QInterfaceControlWidgetBase::retranslateWidget(QWidget *widget, QTranslationUnit *unit) {
    // Ids from noText up carry no text: 345 is looked up, 346 returns here.
    if (!widget || !unit || textId >= noText) return;
    switch (kind) {
    case 1:
    case 7:
        // Tool button and check box share QAbstractButton, so one cast serves both kinds.
        static_cast<QAbstractButton *>(widget)->setText(unit->text(textId));
        break;
    case 2:
        static_cast<QLabel *>(widget)->setText(unit->text(textId));
        break;
    case 8:
        if (params) {
            auto *combo = static_cast<QComboBox *>(widget);
            combo->clear();
            fillCombo(combo, static_cast<const unsigned *>(params), *unit);
        }
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------

QInterfaceControlWidget::QInterfaceControlWidget(int kind, unsigned textId, QObject *receiver,
                                                 const char *receiverSlot, const char *receiverSignal,
                                                 const char *enableSignal, const void *params) {
    // Set before createWidget, which reads all three from the members. The params pointer is kept,
    // not copied, and a combo box's id list is read again on retranslation, so the list must
    // outlive the control.
    this->kind = kind;
    this->textId = textId;
    this->params = params;
    widget_ = createWidget(receiver, receiverSlot, receiverSignal, enableSignal);
}

QInterfaceControlWidget::~QInterfaceControlWidget() {
    // A widget with a parent is left to that parent, which deletes its children.
    if (widget_ && !widget_->parent()) delete widget_;
}

// Without a parent the widget is no longer deleted along with the panel, and the same one can be
// placed again.
void QInterfaceControlWidget::detach() {
    if (widget_) widget_->setParent(nullptr);
}

QWidget *QInterfaceControlWidget::widget(int) {
    return widget_;
}

QWidget *QInterfaceControlWidget::place(QWidget *parent, const QString &objectName, QPoint pos, QSize size,
                                        QTranslationUnit *) {
    placeWidget(widget_, parent, objectName, pos, size);
    return widget_;
}

void QInterfaceControlWidget::retranslate(QTranslationUnit *unit) {
    retranslateWidget(widget_, unit);
}

// ---------------------------------------------------------------------------

QInterfaceControlWidget2::QInterfaceControlWidget2(int kind, unsigned textId, QObject *receiver,
                                                   const char *receiverSlot, const char *receiverSignal,
                                                   const char *enableSignal, const void *params) {
    this->kind = kind;
    this->textId = textId;
    this->params = params;
    first = createWidget(receiver, receiverSlot, receiverSignal, enableSignal);
    if (kind >= 3 && kind <= 9) {
        const KindWiring wiring = wiringOf(kind);
        // Here the first widget plays the receiver. For kind 5, a 7 entered in the second calls
        // setValue(7) on the first, whose valueChanged informs the real receiver and sets the
        // second to 7 again; that is no change, so the exchange ends there.
        second = createWidget(first, wiring.setterSlot, wiring.changeSignal, nullptr);
        // The first widget has no enable signal to pass on, so the second listens to the real
        // receiver directly.
        if (receiver && enableSignal && second)
            QObject::connect(receiver, enableSignal, second, SLOT(setEnabled(bool)));
    } else {
        // These kinds cannot mirror each other: they lack a signal or a setter, or, as with kind
        // 12, the signal carries no value for the setter. Both widgets are therefore wired to the
        // receiver itself.
        second = createWidget(receiver, receiverSlot, receiverSignal, enableSignal);
    }
}

QInterfaceControlWidget2::~QInterfaceControlWidget2() {
    // Each widget is checked on its own, since one may stand in a panel while the other was not
    // placed.
    if (second && !second->parent()) delete second;
    if (first && !first->parent()) delete first;
}

void QInterfaceControlWidget2::detach() {
    if (first) first->setParent(nullptr);
    if (second) second->setParent(nullptr);
    // The next preset starts with the first widget again.
    placeFirst = true;
}

QWidget *QInterfaceControlWidget2::widget(int i) {
    return i != 0 ? second : first;
}

QWidget *QInterfaceControlWidget2::place(QWidget *parent, const QString &objectName, QPoint pos, QSize size,
                                         QTranslationUnit *) {
    // The first call after construction or detach() places the first widget, later calls the
    // second; a third call thus moves the second to the new place.
    QWidget *w = placeFirst ? first : second;
    placeFirst = false;
    placeWidget(w, parent, objectName, pos, size);
    return w;
}

void QInterfaceControlWidget2::retranslate(QTranslationUnit *unit) {
    retranslateWidget(first, unit);
    retranslateWidget(second, unit);
}
