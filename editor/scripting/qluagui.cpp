/*
 * Gives Lua scripts a set of Qt widgets, layouts and dialogs together with colour, point,
 * rectangle and regular expression helpers. registerGuiBindings ties Lua names to the small
 * adapter functions above it, which among other things turn numbers into enumerations and returned
 * children into QPointer references. Two concerns run through the layout code. Checks throw before
 * Qt is called when a widget or layout would end up inside itself, and ScriptLayoutWidgets
 * remembers parentless widgets so that a layout destroyed without being installed can delete them.
 */
#include "editor/scripting/qluagui.h"

#include "editor/scripting/luaconvert.h"
#include "editor/settings/dialogowner.h"

#include <QCheckBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPoint>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QRegExp>
#include <QSlider>
#include <QSpinBox>
#include <QWizard>
#include <QWizardPage>

#include <luabind/operator.hpp>

#include <stdexcept>

namespace {

// Whether the layout, or a layout nested in it, holds `target` or a widget that
// contains `target`: putting the layout on `target` would make `target` its own
// parent.
bool holdsAncestorOf(const QLayout *layout, const QWidget *target) {
    // Items that are spacers have neither a widget nor a layout and are passed over; nested
    // layouts are searched to any depth.
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *widget = item->widget())
            if (widget == target || widget->isAncestorOf(target)) return true;
        if (QLayout *nested = item->layout())
            if (holdsAncestorOf(nested, target)) return true;
    }
    return false;
}

// Every caller runs this before its Qt call, so a refused request leaves the layout and the widget
// as they were. luabind passes a std::exception on to the script as a Lua error.
void refuseCycle(bool cycle) {
    if (cycle) throw std::invalid_argument("a widget or layout cannot be put inside itself");
}

void checkWidgetFits(const QLayout *layout, const QWidget *widget) {
    if (!widget) return;
    // parentWidget() is null as long as neither this layout nor one around it is installed on a
    // widget. There is nothing to compare with yet, so a cycle made in that state is caught later,
    // in checkLayoutFits or setWidgetLayout, by holdsAncestorOf.
    const QWidget *top = layout->parentWidget();
    refuseCycle(top && (widget == top || widget->isAncestorOf(top)));
}

void checkLayoutFits(const QLayout *layout, const QLayout *nested) {
    if (!nested) return;
    // Climbs from this layout through the layouts around it. Starting with the layout itself
    // catches adding it to itself; with `inner` placed in `outer`, inner.addLayout(outer) is
    // caught one step later. The climb ends at the first parent that is not a layout.
    for (const QObject *p = layout; p; p = p->parent()) {
        refuseCycle(p == nested);
        if (!qobject_cast<const QLayout *>(p)) break;
    }
    // The layout chain can be free of cycles and the widgets still form one: `nested` may hold a
    // widget that contains the widget this layout is installed on.
    if (const QWidget *top = layout->parentWidget()) refuseCycle(holdsAncestorOf(nested, top));
}

void checkCell(int row, int column, int rowSpan, int columnSpan) {
    const int cells = 4096;
    // Position and span are checked separately, so the last cell covered can be 4095 + 4096 - 1 =
    // 8190.
    if (row < 0 || row >= cells || column < 0 || column >= cells)
        throw std::invalid_argument("grid cells run from 0 to 4095");
    if (rowSpan < 1 || rowSpan > cells || columnSpan < 1 || columnSpan > cells)
        throw std::invalid_argument("grid spans run from 1 to 4096");
}

} // namespace

void ScriptLayoutWidgets::hold(QLayout *layout, QWidget *widget) {
    // Must run after the widget was added. A layout on a widget has given its new widget a parent
    // by then, and a widget with a parent is deleted by that parent; a parentless widget in an
    // uninstalled layout has no such owner and is recorded.
    if (!widget || layout->parentWidget() || widget->parent()) return;
    widget->setProperty(scriptLayoutHeld(), true);
    held.append(widget);
}

void ScriptLayoutWidgets::release() {
    // QPointer turns null when a widget is deleted elsewhere, and a widget that has found a parent
    // since belongs to that parent, so both are skipped. A widget added twice is listed twice; the
    // first pass deletes it and the second finds null.
    for (const QPointer<QWidget> &widget : held)
        if (widget && !widget->parent()) delete widget.data();
    held.clear();
}

BoxLayout::BoxLayout(int direction) : QBoxLayout(QBoxLayout::LeftToRight) {
    // The base needs a direction before the number can be checked, so it starts from LeftToRight.
    // The four directions are the numbers 0 to 3 without gaps, which is why comparing with the
    // first and the last is enough.
    if (direction < QBoxLayout::LeftToRight || direction > QBoxLayout::BottomToTop)
        throw std::invalid_argument("unknown box direction");
    setDirection(static_cast<QBoxLayout::Direction>(direction));
}

BoxLayout::~BoxLayout() {
    // A Qt layout does not delete the widgets it arranges, so the ones still without a parent have
    // to be deleted here.
    widgets.release();
}

QWidget *BoxLayout::addWidget(QWidget *widget) {
    if (!widget) return nullptr;
    checkWidgetFits(this, widget);
    // The order matters: the check comes before Qt changes anything, and hold comes after it,
    // since hold decides by the parent that Qt may have given the widget.
    QBoxLayout::addWidget(widget, 0, Qt::Alignment());
    widgets.hold(this, widget);
    return widget;
}

QLayout *BoxLayout::addLayout(QLayout *layout) {
    if (!layout) return nullptr;
    checkLayoutFits(this, layout);
    // Qt makes this layout the parent of `layout`. A nested BoxLayout or GridLayout keeps its own
    // list of held widgets and releases them when it is destroyed along with this one.
    QBoxLayout::addLayout(layout, 0);
    return layout;
}

GridLayout::GridLayout() = default;

GridLayout::~GridLayout() {
    widgets.release();
}

QWidget *GridLayout::addWidget(QWidget *widget, int row, int column) {
    return addWidget(widget, row, column, 1, 1);
}

QWidget *GridLayout::addWidget(QWidget *widget, int row, int column, int rowSpan, int columnSpan) {
    // The cell is checked before the null test, so a wrong cell raises an error even without a
    // widget.
    checkCell(row, column, rowSpan, columnSpan);
    if (!widget) return nullptr;
    checkWidgetFits(this, widget);
    QGridLayout::addWidget(widget, row, column, rowSpan, columnSpan, Qt::Alignment());
    widgets.hold(this, widget);
    return widget;
}

QLayout *GridLayout::addLayout(QLayout *layout, int row, int column) {
    return addLayout(layout, row, column, 1, 1);
}

QLayout *GridLayout::addLayout(QLayout *layout, int row, int column, int rowSpan, int columnSpan) {
    checkCell(row, column, rowSpan, columnSpan);
    if (!layout) return nullptr;
    checkLayoutFits(this, layout);
    QGridLayout::addLayout(layout, row, column, rowSpan, columnSpan, Qt::Alignment());
    return layout;
}

namespace {

// Colours: 32-bit ARGB words.
quint32 scriptRgb(int r, int g, int b) {
    // Each part keeps its low 8 bits: 256 becomes 0 and -1 becomes 255. qRgb sets alpha to 255, so
    // rgb(255, 0, 0) is 0xffff0000.
    return qRgb(r & 0xff, g & 0xff, b & 0xff);
}
quint32 scriptRgba(int r, int g, int b, int a) {
    // Alpha comes last in the call but sits in the top byte: rgba(1, 2, 3, 4) is 0x04010203.
    return qRgba(r & 0xff, g & 0xff, b & 0xff, a & 0xff);
}
int scriptRed(quint32 c) {
    return qRed(c);
}
int scriptGreen(quint32 c) {
    return qGreen(c);
}
int scriptBlue(quint32 c) {
    return qBlue(c);
}
int scriptAlpha(quint32 c) {
    return qAlpha(c);
}

QString existingDirectory(const QString &caption, const QString &folder) {
    return askDirectory(nullptr, caption, folder);
}
QString openFileName(const QString &caption, const QString &folder, const QString &filter) {
    return askOpenFileName(nullptr, caption, folder, filter);
}
QString saveFileName(const QString &caption, const QString &folder, const QString &filter) {
    return askSaveFileName(nullptr, caption, folder, filter);
}

bool messageBox(int kind, const QString &title, const QString &text) {
    QMessageBox::Icon icon = QMessageBox::Critical;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton yes = QMessageBox::Ok;
    switch (kind) {
    case 0:
        icon = QMessageBox::Information;
        break;
    case 1:
        icon = QMessageBox::Question;
        buttons = QMessageBox::Yes | QMessageBox::No;
        yes = QMessageBox::Yes;
        break;
    case 2:
        icon = QMessageBox::Warning;
        break;
    default:
        break;
    }
    QMessageBox box(icon, title, text, buttons, dialogOwner());
    box.setDefaultButton(yes);
    // Only the question has a No button. The other kinds have OK alone, and Qt lets Escape press a
    // single button, so closing them that way returns true as well.
    return box.exec() == yes;
}

// Children handed to Lua are referred to, never owned.
template <class T> QPointer<T> ref(T *object) {
    return QPointer<T>(object);
}

QPointer<QLayout> widgetLayout(const QWidget &widget) {
    return ref(widget.layout());
}
void setWidgetLayout(QWidget &widget, QLayout *layout) {
    if (layout) refuseCycle(holdsAncestorOf(layout, &widget));
    // Installing the layout makes `widget` the parent of the widgets in it, so a later release()
    // passes them over. Qt ignores a null layout, and also a second one for a widget that already
    // has a layout.
    widget.setLayout(layout);
}

int layoutMargin(const QLayout &layout) {
    // One side stands for all four, which holds once the setter has run; a layout whose margins
    // differ reports its left one.
    return layout.contentsMargins().left();
}
void setLayoutMargin(QLayout &layout, int margin) {
    layout.setContentsMargins(margin, margin, margin, margin);
}

template <class T> QString titleOf(const T &window) {
    return window.windowTitle();
}
template <class T> void setTitleOf(T &window, const QString &text) {
    window.setWindowTitle(text);
}
// A template because QPushButton, QCheckBox and QRadioButton share these members through
// QAbstractButton, which is not registered with Lua; each use in registerGuiBindings makes the
// function for one class.
template <class T> QString buttonText(const T &button) {
    return button.text();
}
template <class T> void setButtonText(T &button, const QString &text) {
    button.setText(text);
}
template <class T> bool buttonChecked(const T &button) {
    return button.isChecked();
}
template <class T> void setButtonChecked(T &button, bool on) {
    button.setChecked(on);
}

int dialogShow(QDialog &dialog) {
    // Despite its Lua name `show`, this blocks: exec() runs until the dialog is accepted or
    // rejected and returns 1 (Accepted) or 0 (Rejected).
    return dialog.exec();
}
void dialogAccept(QDialog &dialog) {
    dialog.accept();
}
void dialogReject(QDialog &dialog) {
    dialog.reject();
}
void dialogAdjustSize(QDialog &dialog) {
    dialog.adjustSize();
}

int wizardAddPage(QWizard &wizard, QWizardPage *page) {
    // Adding the page makes it a descendant of the wizard, so a page that already contains the
    // wizard is refused. The returned id is one above the highest in use: after pages 0 and 10 it
    // is 11.
    if (page) refuseCycle(page->isAncestorOf(&wizard));
    return wizard.addPage(page);
}
void wizardSetPage(QWizard &wizard, int id, QWizardPage *page) {
    if (page) refuseCycle(page->isAncestorOf(&wizard));
    // Qt turns down an id that already has a page, so replacing one takes removePage first.
    wizard.setPage(id, page);
}
QPointer<QWizardPage> wizardCurrentPage(const QWizard &wizard) {
    return ref(wizard.currentPage());
}

QPointer<QWidget> boxAddWidget(BoxLayout &layout, QWidget *widget) {
    return ref(layout.addWidget(widget));
}
QPointer<QLayout> boxAddLayout(BoxLayout &layout, QLayout *nested) {
    return ref(layout.addLayout(nested));
}
// The 3 and the 5 count the arguments after the layout. Both functions are registered as
// `addWidget`, and luabind chooses between them by the arguments of the call.
QPointer<QWidget> gridAddWidget3(GridLayout &layout, QWidget *widget, int row, int column) {
    return ref(layout.addWidget(widget, row, column));
}
QPointer<QWidget> gridAddWidget5(GridLayout &layout, QWidget *widget, int row, int column, int rowSpan,
                                 int columnSpan) {
    return ref(layout.addWidget(widget, row, column, rowSpan, columnSpan));
}
QPointer<QLayout> gridAddLayout3(GridLayout &layout, QLayout *nested, int row, int column) {
    return ref(layout.addLayout(nested, row, column));
}
QPointer<QLayout> gridAddLayout5(GridLayout &layout, QLayout *nested, int row, int column, int rowSpan,
                                 int columnSpan) {
    return ref(layout.addLayout(nested, row, column, rowSpan, columnSpan));
}

int sliderPosition(const QSlider &slider) {
    return slider.sliderPosition();
}
void setSliderPosition(QSlider &slider, int position) {
    // Qt clamps the position to the current range, so a script has to set the range first: with
    // the default 0 to 99, a position of 150 ends up as 99.
    slider.setSliderPosition(position);
}
int sliderMinimum(const QSlider &slider) {
    return slider.minimum();
}
void setSliderMinimum(QSlider &slider, int value) {
    slider.setMinimum(value);
}
int sliderMaximum(const QSlider &slider) {
    return slider.maximum();
}
void setSliderMaximum(QSlider &slider, int value) {
    slider.setMaximum(value);
}

// Enumerations cross as numbers; a number outside the enumeration is refused.
int regExpCase(const QRegExp &re) {
    return re.caseSensitivity();
}
void setRegExpCase(QRegExp &re, int value) {
    if (value != Qt::CaseInsensitive && value != Qt::CaseSensitive)
        throw std::invalid_argument("unknown case sensitivity");
    re.setCaseSensitivity(static_cast<Qt::CaseSensitivity>(value));
}
int regExpSyntax(const QRegExp &re) {
    return re.patternSyntax();
}
void setRegExpSyntax(QRegExp &re, int value) {
    // The syntax numbers run without gaps from RegExp (0) to W3CXmlSchema11 (5), so testing both
    // ends covers them all.
    if (value < QRegExp::RegExp || value > QRegExp::W3CXmlSchema11)
        throw std::invalid_argument("unknown pattern syntax");
    re.setPatternSyntax(static_cast<QRegExp::PatternSyntax>(value));
}
QRegExp::CaretMode caretMode(int value) {
    if (value < QRegExp::CaretAtZero || value > QRegExp::CaretWontMatch)
        throw std::invalid_argument("unknown caret mode");
    return static_cast<QRegExp::CaretMode>(value);
}
bool regExpExactMatch(const QRegExp &re, const QString &text) {
    return re.exactMatch(text);
}
int regExpIndexIn(const QRegExp &re, const QString &text, int offset, int caret) {
    // caretMode runs before the search, so an unknown mode raises an error and nothing is matched.
    // The result is the position of the match or -1.
    return re.indexIn(text, offset, caretMode(caret));
}
int regExpLastIndexIn(const QRegExp &re, const QString &text, int offset, int caret) {
    return re.lastIndexIn(text, offset, caretMode(caret));
}

void progressSetRange(QProgressDialog &dialog, int minimum, int maximum) {
    dialog.setRange(minimum, maximum);
}

} // namespace

// Both module calls have no name, so everything becomes a Lua global. Base classes stand before
// the classes derived from them, Widget before Dialog and Dialog before Wizard, because luabind
// looks a base up while registering the derived class.
void registerGuiBindings(lua_State *L) {
    using namespace luabind;
    module(L)[def("rgb", &scriptRgb), def("rgba", &scriptRgba), def("red", &scriptRed),
              def("green", &scriptGreen), def("blue", &scriptBlue), def("alpha", &scriptAlpha),
              def("existingDirectory", &existingDirectory), def("openFileName", &openFileName),
              def("saveFileName", &saveFileName), def("messageBox", &messageBox)];

    // Rect's four numbers are left, top, width and height, and its setters move one edge: Rect(0,
    // 0, 10, 10) has right 9, and setting x to 4 makes the width 6. The plus sign before each
    // lambda turns it into a plain function pointer, whose signature luabind can read.
    module(L)
        [class_<QPoint>("Point")
             .def(constructor<>())
             .def(constructor<int, int>())
             .property(
                 "x", +[](const QPoint &p) { return p.x(); }, +[](QPoint &p, int v) { p.setX(v); })
             .property(
                 "y", +[](const QPoint &p) { return p.y(); }, +[](QPoint &p, int v) { p.setY(v); }),
         class_<QRect>("Rect")
             .def(constructor<>())
             .def(constructor<int, int, int, int>())
             .property(
                 "left", +[](const QRect &r) { return r.left(); }, +[](QRect &r, int v) { r.setLeft(v); })
             .property(
                 "top", +[](const QRect &r) { return r.top(); }, +[](QRect &r, int v) { r.setTop(v); })
             .property(
                 "right", +[](const QRect &r) { return r.right(); }, +[](QRect &r, int v) { r.setRight(v); })
             .property(
                 "bottom", +[](const QRect &r) { return r.bottom(); },
                 +[](QRect &r, int v) { r.setBottom(v); })
             .property(
                 "x", +[](const QRect &r) { return r.x(); }, +[](QRect &r, int v) { r.setX(v); })
             .property(
                 "y", +[](const QRect &r) { return r.y(); }, +[](QRect &r, int v) { r.setY(v); })
             .property(
                 "width", +[](const QRect &r) { return r.width(); }, +[](QRect &r, int v) { r.setWidth(v); })
             .property(
                 "height", +[](const QRect &r) { return r.height(); },
                 +[](QRect &r, int v) { r.setHeight(v); }),
         class_<QRegExp>("RegExp")
             .def(constructor<>())
             .enum_("constants")
                 [value("CaretAtZero", QRegExp::CaretAtZero), value("CaretAtOffset", QRegExp::CaretAtOffset),
                  value("CaretWontMatch", QRegExp::CaretWontMatch), value("RegExp", QRegExp::RegExp),
                  value("Wildcard", QRegExp::Wildcard), value("FixedString", QRegExp::FixedString),
                  value("RegExp2", QRegExp::RegExp2), value("WildcardUnix", QRegExp::WildcardUnix),
                  value("W3CXmlSchema11", QRegExp::W3CXmlSchema11),
                  value("CaseInsensitive", Qt::CaseInsensitive), value("CaseSensitive", Qt::CaseSensitive)]
             .property("pattern", &QRegExp::pattern, &QRegExp::setPattern)
             .property("caseSensitivity", &regExpCase, &setRegExpCase)
             .property("patternSyntax", &regExpSyntax, &setRegExpSyntax)
             .def("exactMatch", &regExpExactMatch)
             .def("indexIn", &regExpIndexIn)
             .def("lastIndexIn", &regExpLastIndexIn),
         class_<QWidget, ScriptOwned<QWidget>>("Widget").def(constructor<QWidget *>()),
         class_<QLayout>("Layout")
             .property("margin", &layoutMargin, &setLayoutMargin)
             .property("spacing", &QLayout::spacing, &QLayout::setSpacing),
         class_<BoxLayout, bases<QLayout>, ScriptOwned<BoxLayout>>("BoxLayout")
             .def(constructor<int>())
             .enum_("constants")[value("Horizontal", QBoxLayout::LeftToRight),
                                 value("Vertical", QBoxLayout::TopToBottom)]
             .def("addWidget", &boxAddWidget)
             .def("addLayout", &boxAddLayout),
         class_<GridLayout, bases<QLayout>, ScriptOwned<GridLayout>>("GridLayout")
             .def(constructor<>())
             .def("addWidget", &gridAddWidget3)
             .def("addWidget", &gridAddWidget5)
             .def("addLayout", &gridAddLayout3)
             .def("addLayout", &gridAddLayout5),
         class_<QDialog, bases<QWidget>, ScriptOwned<QDialog>>("Dialog")
             .def(constructor<>())
             .def(constructor<QWidget *>())
             .enum_("constants")[value("Accepted", QDialog::Accepted), value("Rejected", QDialog::Rejected)]
             .def("accept", &dialogAccept)
             .def("reject", &dialogReject)
             .def("show", &dialogShow)
             .def("adjustSize", &dialogAdjustSize)
             .property("layout", &widgetLayout, &setWidgetLayout)
             .property("text", &titleOf<QDialog>, &setTitleOf<QDialog>),
         class_<QWizardPage, bases<QWidget>, ScriptOwned<QWizardPage>>("WizardPage")
             .def(constructor<>())
             .property("layout", &widgetLayout, &setWidgetLayout)
             .property("title", &QWizardPage::title, &QWizardPage::setTitle)
             .property("subTitle", &QWizardPage::subTitle, &QWizardPage::setSubTitle),
         class_<QWizard, bases<QDialog>, ScriptOwned<QWizard>>("Wizard")
             .def(constructor<>())
             .def(constructor<QWidget *>())
             .def("addPage", &wizardAddPage)
             .def("setPage", &wizardSetPage)
             .def("removePage", &QWizard::removePage)
             .def("currentPage", &wizardCurrentPage)
             .def("currentId", &QWizard::currentId),
         class_<QLabel, bases<QWidget>, ScriptOwned<QLabel>>("Label")
             .def(constructor<QWidget *>())
             .def(constructor<const QString &, QWidget *>())
             .property("text", &QLabel::text, &QLabel::setText),
         class_<QPushButton, bases<QWidget>, ScriptOwned<QPushButton>>("Button")
             .def(constructor<QWidget *>())
             .def(constructor<const QString &, QWidget *>())
             .property("text", &buttonText<QPushButton>, &setButtonText<QPushButton>),
         class_<QLineEdit, bases<QWidget>, ScriptOwned<QLineEdit>>("TextEdit")
             .def(constructor<QWidget *>())
             .def(constructor<const QString &, QWidget *>())
             .property("text", &QLineEdit::text, &QLineEdit::setText),
         class_<QSpinBox, bases<QWidget>, ScriptOwned<QSpinBox>>("IntEdit")
             .def(constructor<QWidget *>())
             .property("value", &QSpinBox::value, &QSpinBox::setValue)
             .property("minimum", &QSpinBox::minimum, &QSpinBox::setMinimum)
             .property("maximum", &QSpinBox::maximum, &QSpinBox::setMaximum),
         class_<QDoubleSpinBox, bases<QWidget>, ScriptOwned<QDoubleSpinBox>>("FloatEdit")
             .def(constructor<QWidget *>())
             .property("value", &QDoubleSpinBox::value, &QDoubleSpinBox::setValue)
             .property("minimum", &QDoubleSpinBox::minimum, &QDoubleSpinBox::setMinimum)
             .property("maximum", &QDoubleSpinBox::maximum, &QDoubleSpinBox::setMaximum),
         class_<QCheckBox, bases<QWidget>, ScriptOwned<QCheckBox>>("CheckBox")
             .def(constructor<QWidget *>())
             .def(constructor<const QString &, QWidget *>())
             .property("text", &buttonText<QCheckBox>, &setButtonText<QCheckBox>)
             .property("checked", &buttonChecked<QCheckBox>, &setButtonChecked<QCheckBox>),
         class_<QRadioButton, bases<QWidget>, ScriptOwned<QRadioButton>>("RadioBox")
             .def(constructor<QWidget *>())
             .def(constructor<const QString &, QWidget *>())
             .property("text", &buttonText<QRadioButton>, &setButtonText<QRadioButton>)
             .property("checked", &buttonChecked<QRadioButton>, &setButtonChecked<QRadioButton>),
         class_<QSlider, bases<QWidget>, ScriptOwned<QSlider>>("Slider")
             .def(constructor<QWidget *>())
             .property("minimum", &sliderMinimum, &setSliderMinimum)
             .property("maximum", &sliderMaximum, &setSliderMaximum)
             .property("position", &sliderPosition, &setSliderPosition),
         // Made with a parent only: window flags have no Lua value.
         class_<QProgressDialog, ScriptOwned<QProgressDialog>>("ProgessDialog")
             .def(constructor<QWidget *>())
             .property("minimum", &QProgressDialog::minimum, &QProgressDialog::setMinimum)
             .property("maximum", &QProgressDialog::maximum, &QProgressDialog::setMaximum)
             .property("position", &QProgressDialog::value, &QProgressDialog::setValue)
             .def("setRange", &progressSetRange)];
}

#include "moc_qluagui.cpp"
