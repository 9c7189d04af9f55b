// The dialog and widget module of the editor's Lua interface: a small toolkit
// through which a script asks the user for input (widgets, two layouts, dialogs
// and wizards, rectangles, points, regular expressions, colours, file choosers
// and message boxes).
#ifndef PM3_SCRIPTING_QLUAGUI_H
#define PM3_SCRIPTING_QLUAGUI_H

#include <QBoxLayout>
#include <QGridLayout>
#include <QList>
#include <QPointer>
#include <QWidget>

struct lua_State;

// Registers the module's functions and classes into the state's global table.
void registerGuiBindings(lua_State *L);

// What the script layouts share: while a layout has no widget to give its
// widgets a parent, it holds the widgets added to it and deletes those that
// still have no parent when it goes.
class ScriptLayoutWidgets {
  public:
    void hold(QLayout *layout, QWidget *widget);
    void release();

  private:
    QList<QPointer<QWidget>> held;
};

// The box layout of scripts. `direction` is QBoxLayout::LeftToRight (0),
// RightToLeft (1), TopToBottom (2) or BottomToTop (3); any other value throws
// std::invalid_argument.
class BoxLayout : public QBoxLayout {
    Q_OBJECT
  public:
    explicit BoxLayout(int direction);
    ~BoxLayout() override;
    // Each returns its argument. A widget that would contain the layout, or a
    // layout that contains this one, throws std::invalid_argument.
    QWidget *addWidget(QWidget *widget);
    QLayout *addLayout(QLayout *layout);

  private:
    ScriptLayoutWidgets widgets;
};

// The grid layout of scripts. Rows and columns run from 0 to 4095 and spans
// from 1 to 4096 cells; other values throw std::invalid_argument (a grid sizes
// its tables by the last cell).
class GridLayout : public QGridLayout {
    Q_OBJECT
  public:
    GridLayout();
    ~GridLayout() override;
    QWidget *addWidget(QWidget *widget, int row, int column);
    QWidget *addWidget(QWidget *widget, int row, int column, int rowSpan, int columnSpan);
    QLayout *addLayout(QLayout *layout, int row, int column);
    QLayout *addLayout(QLayout *layout, int row, int column, int rowSpan, int columnSpan);

  private:
    ScriptLayoutWidgets widgets;
};

#endif
