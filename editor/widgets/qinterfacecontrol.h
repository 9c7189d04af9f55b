// Side-panel controls: the widgets of the side panels (spin boxes, check boxes,
// labels, views, tool buttons for actions) are described once by the editors as
// controls, registered with the interface under a name, and placed into the
// panel pages by the active UI preset. Applying another preset detaches them
// and places them again.
#ifndef PM3_WIDGETS_QINTERFACECONTROL_H
#define PM3_WIDGETS_QINTERFACECONTROL_H

#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>

class QAction;
class QObject;
class QToolButton;
class QTranslationUnit;
class QWidget;

class QInterfaceControl {
  public:
    // 1 for an action control, otherwise the widget kind (see createWidget).
    int kind = 0;

    virtual ~QInterfaceControl();
    // Takes the control's widgets out of the panels they stand in.
    virtual void detach() = 0;
    // The i-th widget of the control, or null.
    virtual QWidget *widget(int i) = 0;
    // Puts a widget of the control into `parent` under `objectName` at `pos`,
    // `size` large ((-1, -1): its size hint), and returns it.
    virtual QWidget *place(QWidget *parent, const QString &objectName, QPoint pos, QSize size,
                           QTranslationUnit *unit) = 0;
    // Gives the widgets their texts again (after a language change).
    virtual void retranslate(QTranslationUnit *unit) = 0;
};

// One action shown as tool buttons, one per place.
class QInterfaceControlAction : public QInterfaceControl {
  public:
    explicit QInterfaceControlAction(QAction *action);
    ~QInterfaceControlAction() override;
    void detach() override;
    QWidget *widget(int i) override;
    QWidget *place(QWidget *parent, const QString &objectName, QPoint pos, QSize size,
                   QTranslationUnit *unit) override;
    void retranslate(QTranslationUnit *unit) override;

    QAction *action;
    QList<QToolButton *> buttons;
};

// What the widget controls share: the widget factory.
//
// Kinds: 1 tool button (clicked()), 2 label (setText(QString)), 3 scroll bar
// with strong focus (valueChanged(int), setValue(int)), 4 line edit
// (textChanged(QString), setText(QString)), 5 spin box of -99999 .. 99999
// (valueChanged(int), setValue(int); record: int minimum, int maximum), 6 double
// spin box of -99999 .. 99999 with 4 decimals (valueChanged(double),
// setValue(double); record: double minimum, maximum, step), 7 check box
// (toggled(bool), setChecked(bool)), 8 combo box (currentIndexChanged(int),
// setCurrentIndex(int); record: text ids ended by 0xFFFFFFFF), 9 editable combo
// box (editTextChanged(QString), setEditText(QString); record as 8), 10 list
// view (doubleClicked(QModelIndex); record: view mode, uniform item sizes,
// extended selection), 11 tree view without header (clicked and activated),
// 12 palette grid (changed(), setColorCount(ushort)), 13 sunken frame line. The first signal of each kind
// calls the receiver's slot, the receiver's signal drives the second. Kinds 1, 2 and 7 show the text of the
// control's text id.
class QInterfaceControlWidgetBase : public QInterfaceControl {
  public:
    // The kinds above by name.
    enum Kind : int {
        ToolButton = 1,
        Label = 2,
        ScrollBar = 3,
        LineEdit = 4,
        SpinBox = 5,
        DoubleSpinBox = 6,
        CheckBox = 7,
        ComboBox = 8,
        EditableComboBox = 9,
        ListView = 10,
        TreeView = 11,
        PaletteGrid = 12,
        FrameLine = 13,
    };
    // The parameter records of the kinds that take one.
    struct SpinBoxRange {
        int minimum, maximum;
    };
    struct DoubleSpinBoxRange {
        double minimum, maximum, singleStep;
    };
    struct ListViewSettings {
        unsigned viewMode; // QListView::ViewMode
        bool uniformItemSizes;
        bool multiSelection;
    };
    // Combo boxes take a list of text ids ended by this.
    static constexpr unsigned endOfItems = 0xFFFFFFFF;
    // A text id that means no text.
    static constexpr unsigned noText = 346;

    unsigned textId = noText;
    const void *params = nullptr;

    // The palette grid of kind 12 belongs to the editors, which install how it
    // is made; until then kind 12 gives no widget.
    using PaletteWidgetMaker = QWidget *(*)();
    static void setPaletteWidgetMaker(PaletteWidgetMaker maker);

  protected:
    QWidget *createWidget(QObject *receiver, const char *receiverSlot, const char *receiverSignal,
                          const char *enableSignal);
    void placeWidget(QWidget *widget, QWidget *parent, const QString &objectName, QPoint pos, QSize size);
    void retranslateWidget(QWidget *widget, QTranslationUnit *unit);
};

// A control of one widget.
class QInterfaceControlWidget : public QInterfaceControlWidgetBase {
  public:
    QInterfaceControlWidget(int kind, unsigned textId, QObject *receiver = nullptr,
                            const char *receiverSlot = nullptr, const char *receiverSignal = nullptr,
                            const char *enableSignal = nullptr, const void *params = nullptr);
    // A widget standing in no panel goes with the control.
    ~QInterfaceControlWidget() override;
    void detach() override;
    QWidget *widget(int i) override;
    QWidget *place(QWidget *parent, const QString &objectName, QPoint pos, QSize size,
                   QTranslationUnit *unit) override;
    void retranslate(QTranslationUnit *unit) override;

  private:
    QWidget *widget_ = nullptr;
};

// A control shown in two places at once: the second widget mirrors the first,
// which alone talks to the receiver.
class QInterfaceControlWidget2 : public QInterfaceControlWidgetBase {
  public:
    QInterfaceControlWidget2(int kind, unsigned textId, QObject *receiver = nullptr,
                             const char *receiverSlot = nullptr, const char *receiverSignal = nullptr,
                             const char *enableSignal = nullptr, const void *params = nullptr);
    ~QInterfaceControlWidget2() override;
    void detach() override;
    QWidget *widget(int i) override;
    QWidget *place(QWidget *parent, const QString &objectName, QPoint pos, QSize size,
                   QTranslationUnit *unit) override;
    void retranslate(QTranslationUnit *unit) override;

    QWidget *first = nullptr;
    QWidget *second = nullptr;
    bool placeFirst = true;
};

#endif
