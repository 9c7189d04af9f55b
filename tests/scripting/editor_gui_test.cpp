// The dialog and widget module as scripts use it: constructors and overloads,
// the value classes, modal dialogs driven by the test, and who deletes what.
#include "tests/scripting/editor_script_support.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWizard>

#include <lua.hpp>
#include <luabind/luabind.hpp>

#include <functional>

namespace {

// Acts on the next modal window once it is shown (the script's nested event
// loop runs the timer).
void whenAnyModal(std::function<void(QWidget *)> act) {
    // Heap-allocated and without a parent, because this function returns before the modal window
    // exists. The timer then polls every 5 ms from whatever event loop is running and deletes
    // itself after it has acted.
    auto *timer = new QTimer;
    timer->setInterval(5);
    // act is captured by value, since the parameter is gone by the time the timer fires.
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        QWidget *modal = QApplication::activeModalWidget();
        // No visible modal yet: the timer stays running and looks again at the next tick.
        if (!modal || !modal->isVisible()) return;
        // Stopped before acting, so that a nested event loop inside act cannot fire it a second
        // time. The deletion must be deferred: this lambda and its copy of act live in the timer's
        // connection, and deleting the timer here would destroy them while they run.
        timer->stop();
        timer->deleteLater();
        act(modal);
    });
    timer->start();
}

// sendEvent delivers synchronously, so the event can live on the stack and the dialog has already
// handled Escape when this returns.
void pressEscape(QWidget *window) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(window, &press);
}

// Ends a message box the way a user would. A window that is no QMessageBox records a failure, and
// the assertion leaves only this helper, not the test that called it.
void clickButton(QWidget *window, QMessageBox::StandardButton which) {
    auto *box = qobject_cast<QMessageBox *>(window);
    ASSERT_NE(box, nullptr);
    box->button(which)->click();
}

// The text luabind reports when no registered signature fits the argument types. Searching for it
// tells a refused call apart from an error raised by a function that did accept its arguments.
const char *noOverload = "No matching overload found, candidates:";

using GuiTest = ScriptTest;

// run gives back the error text, so an empty string means that the script succeeded.
TEST_F(GuiTest, ConstructorsTakeExactlyTheirArguments) {
    // An explicit nil stands for "no parent" and counts as an argument: Widget(nil) is accepted
    // here, while Widget() is among the refused calls below.
    const char *made[] = {
        "Widget(nil)",
        "Widget(Widget(nil))",
        "BoxLayout(BoxLayout.Horizontal)",
        "GridLayout()",
        "Dialog()",
        "Dialog(Dialog())",
        "WizardPage()",
        "Wizard()",
        "Wizard(Widget(nil))",
        "Label(nil)",
        "Label('text', nil)",
        "Button(nil)",
        "Button('go', Dialog())",
        "TextEdit(nil)",
        "TextEdit('t', nil)",
        "IntEdit(nil)",
        "FloatEdit(nil)",
        "CheckBox(nil)",
        "CheckBox('c', nil)",
        "RadioBox(nil)",
        "RadioBox('r', nil)",
        "Slider(nil)",
        "ProgessDialog(nil)",
        "ProgessDialog(Dialog())",
        "RegExp()",
        "Rect()",
        "Rect(1, 2, 3, 4)",
        "Point()",
        "Point(1, 2)",
    };
    // Each call gets a run of its own, so one failure does not hide the rest, and the trace names
    // the call that failed.
    for (const char *call : made) {
        SCOPED_TRACE(call);
        EXPECT_EQ(run(QString("local made = %1; assert(made ~= nil)").arg(call)), "");
    }
    // Near misses of the signatures above: a missing parent, swapped arguments, one number too few
    // or too many, and values of the wrong type. Numbers and strings do not stand in for each
    // other, so Label(5, nil) and Point('1', '2') both fail.
    const char *refused[] = {
        "Label('text')",
        "Label(5, nil)",
        "Label(nil, 'text')",
        "Widget()",
        "Dialog(5)",
        "Button('a', 'b')",
        "IntEdit()",
        "Rect(1, 2, 3)",
        "Point('1', '2')",
        "ProgessDialog(nil, 0)",
        "ProgessDialog(RegExp())",
        "Widget(Rect())",
    };
    for (const char *call : refused) {
        SCOPED_TRACE(call);
        EXPECT_NE(run(QString("local made = %1").arg(call)).find(noOverload), std::string::npos);
    }
    // Only some error is required here; unlike the calls above, its wording is not fixed.
    EXPECT_NE(run("local l = Layout()"), "");
    // 7 is a number and so passes overload matching; the constructor's own check of the value
    // refuses it, hence the different message.
    EXPECT_NE(run("local b = BoxLayout(7)").find("unknown box direction"), std::string::npos);
    // A ProgessDialog is no widget: no parent, no layout item.
    EXPECT_NE(run("Label('x', ProgessDialog(nil))").find(noOverload), std::string::npos);
    EXPECT_NE(run("BoxLayout(0):addWidget(ProgessDialog(nil))").find(noOverload), std::string::npos);
}

// Fixes the numbers scripts may rely on: colour packing, rectangle edges, expression settings and
// the values of the constants.
TEST_F(GuiTest, ValuesAndConstants) {
    // Colours pack as alpha, red, green, blue, with each part cut to eight bits: rgb(256, 0, 0)
    // keeps red 0 and gives 0xFF000000, and alpha 260 becomes 4. A rectangle's right is left +
    // width - 1, so Rect(10, 20, 30, 40) ends at 39 and 59, and an empty one at -1. Setting an
    // edge moves that edge alone: x = 0 leaves right at 39 and widens to 40, and top = 30 leaves
    // bottom at 59 with height 30. Setting the width keeps left, so 5 puts right at 14.
    EXPECT_EQ(run(R"(
        assert(rgb(255, 0, 0) == 4294901760)
        assert(red(rgb(255, 0, 0)) == 255 and alpha(rgb(255, 0, 0)) == 255 and green(rgb(255, 0, 0)) == 0)
        assert(rgb(256, 0, 0) == 4278190080)
        assert(rgba(0, 0, 0, 0) == 0)
        assert(rgba(1, 2, 3, 260) == 0x04010203)
        assert(blue(rgba(1, 2, 3, 4)) == 3 and alpha(rgba(1, 2, 3, 4)) == 4)

        local r = Rect()
        assert(r.width == 0 and r.height == 0 and r.right == -1 and r.bottom == -1 and r.left == 0)
        r = Rect(10, 20, 30, 40)
        assert(r.right == 39 and r.bottom == 59)
        r.x = 0
        assert(r.right == 39 and r.width == 40 and r.left == 0)
        r = Rect(10, 20, 30, 40)
        r.width = 5
        assert(r.left == 10 and r.right == 14)
        r.top = 30
        assert(r.bottom == 59 and r.height == 30 and r.y == 30)
        r.bottom = 40
        assert(r.top == 30 and r.height == 11)

        local p = Point()
        assert(p.x == 0 and p.y == 0)
        p = Point(3, -4)
        p.x = p.x + 1
        assert(p.x == 4 and p.y == -4)

        assert(RegExp.RegExp == 0 and RegExp.Wildcard == 1 and RegExp.W3CXmlSchema11 == 5)
        assert(RegExp.CaretAtZero == 0 and RegExp.CaretWontMatch == 2)
        assert(RegExp.CaseInsensitive == 0 and RegExp.CaseSensitive == 1)
        local re = RegExp()
        assert(re.pattern == '' and re.caseSensitivity == 1 and re.patternSyntax == 0)
        re.pattern = 'a+'
        assert(re:exactMatch('aaa') and not re:exactMatch('aab'))
        assert(re:indexIn('baa', 0, RegExp.CaretAtZero) == 1)
        assert(re:indexIn('bbb', 0, RegExp.CaretAtZero) == -1)
        assert(re:lastIndexIn('abab', 3, RegExp.CaretAtZero) == 2)
        re.caseSensitivity = RegExp.CaseInsensitive
        assert(re:exactMatch('AA'))
        re.patternSyntax = RegExp.Wildcard
        re.pattern = '*.lua'
        assert(re:exactMatch('x.LUA'))

        assert(BoxLayout.Horizontal == 0 and BoxLayout.Vertical == 2)
        assert(Dialog.Accepted == 1 and Dialog.Rejected == 0)
    )"),
              "");
    // Enumerations cross as plain numbers, so 5 reaches the setter and is refused by its range
    // check, not by overload matching.
    EXPECT_NE(run("RegExp().caseSensitivity = 5").find("unknown case sensitivity"), std::string::npos);
    EXPECT_NE(run("RegExp():indexIn('a', 0, 9)").find("unknown caret mode"), std::string::npos);
    // The caret mode has no default: leaving it out is an overload error, whereas the unknown mode
    // 9 above has an error of its own.
    EXPECT_NE(run("RegExp():indexIn('a', 0)").find(noOverload), std::string::npos);
}

TEST_F(GuiTest, WidgetProperties) {
    // Ranges are set before values because a value is clamped to the range in force: with a
    // maximum of 2.5 the value 9 becomes 2.5, and with a minimum of 5 the slider position 1
    // becomes 5. A page without a layout gives nil, not an error.
    EXPECT_EQ(run(R"(
        local f = FloatEdit(nil)
        f.minimum = 0.5; f.maximum = 2.5; f.value = 9
        assert(f.minimum == 0.5 and f.maximum == 2.5 and f.value == 2.5)
        local i = IntEdit(nil)
        i.maximum = 10; i.value = 7
        assert(i.value == 7 and i.minimum == 0)
        local s = Slider(nil)
        s.minimum = 5; s.maximum = 9; s.position = 1
        assert(s.position == 5)
        local c = CheckBox('on', nil)
        assert(c.text == 'on' and c.checked == false)
        c.checked = true
        assert(c.checked)
        local b = Button('go', nil); b.text = 'stop'; assert(b.text == 'stop')
        local l = Label('text', nil); assert(l.text == 'text')
        local p = ProgessDialog(nil)
        p:setRange(0, 50); p.position = 20
        assert(p.minimum == 0 and p.maximum == 50 and p.position == 20)
        local d = Dialog(); d.text = 'Title'; assert(d.text == 'Title')
        local page = WizardPage(); page.title = 'T'; page.subTitle = 'S'
        assert(page.title == 'T' and page.subTitle == 'S' and page.layout == nil)
    )"),
              "");
    // Property setters match types as strictly as calls do: 5 is not turned into a text, and below
    // 1 is not taken for true.
    EXPECT_NE(run("Label('a', nil).text = 5").find(noOverload), std::string::npos);
    EXPECT_NE(run("CheckBox(nil).checked = 1").find(noOverload), std::string::npos);
}

TEST_F(GuiTest, LayoutsHandBackWhatTheyWereGiven) {
    // addWidget returns the widget it was given with its own type, so label and back name one
    // object and a change through either shows in both. A grid takes a row and a column,
    // optionally followed by both spans. The box holds the grid, and the dialog then takes the box
    // with everything in it.
    EXPECT_EQ(run(R"(
        local box = BoxLayout(BoxLayout.Vertical)
        local label = Label('kept', nil)
        local back = box:addWidget(label)
        assert(back.text == 'kept')   -- still a Label
        back.text = 'changed'
        assert(label.text == 'changed')
        local grid = GridLayout()
        assert(grid:addWidget(CheckBox('c', nil), 0, 0).checked == false)
        assert(grid:addWidget(TextEdit('t', nil), 1, 0, 1, 2).text == 't')
        local inner = BoxLayout(0)
        assert(grid:addLayout(inner, 2, 0) ~= nil)
        assert(grid:addLayout(GridLayout(), 3, 0, 2, 2) ~= nil)
        assert(box:addLayout(grid) ~= nil)
        box.margin = 4; box.spacing = 3
        assert(box.margin == 4 and box.spacing == 3)
        local d = Dialog()
        d.layout = box
        assert(d.layout.margin == 4)
        d:adjustSize()
    )"),
              "");
    // A grid needs both row and column, and both spans or neither. A box takes no position, and
    // addLayout does not take a widget.
    for (const char *wrong :
         {"GridLayout():addWidget(Label(nil), 0)", "GridLayout():addWidget(Label(nil), 0, 0, 1)",
          "BoxLayout(0):addWidget(Label(nil), 0)", "BoxLayout(0):addLayout(Label(nil))"}) {
        SCOPED_TRACE(wrong);
        EXPECT_NE(run(wrong).find(noOverload), std::string::npos);
    }
    // A grid sizes its tables by the last cell: far cells are refused, not allocated.
    EXPECT_NE(run("GridLayout():addWidget(Label(nil), 1000000000, 0)").find("grid cells"), std::string::npos);
    // Spans have a check of their own: the starting cell 0, 0 is fine, yet a span of 100000
    // columns would stretch the grid just as far.
    EXPECT_NE(run("GridLayout():addLayout(BoxLayout(0), 0, 0, 1, 100000)").find("grid spans"),
              std::string::npos);
    // Nothing goes inside itself.
    const char *cycles[] = {
        "local d = Dialog(); local b = BoxLayout(0); d.layout = b; b:addWidget(d)",
        "local d = Dialog(); local b = BoxLayout(0); b:addWidget(d); d.layout = b",
        "local d = Dialog(); local o = BoxLayout(0); d.layout = o; local i = BoxLayout(0); i:addWidget(d); "
        "o:addLayout(i)",
        "local b = BoxLayout(0); b:addLayout(b)",
        "local o = BoxLayout(0); local i = GridLayout(); o:addLayout(i); i:addLayout(o, 0, 0)",
        "local w = Wizard(); local p = WizardPage(); local b = BoxLayout(0); p.layout = b; b:addWidget(w); "
        "w:addPage(p)",
    };
    // The last call of each script closes the loop. The cases cover both orders of attaching a
    // layout and filling it, loops through a nested layout or a wizard page, and a layout added to
    // itself, so a check on the direct parent alone would not pass.
    for (const char *cycle : cycles) {
        SCOPED_TRACE(cycle);
        EXPECT_NE(run(cycle).find("inside itself"), std::string::npos);
    }
}

TEST_F(GuiTest, DialogsRunModally) {
    struct Case {
        // Runs first and blocks in the modal call; it leaves its outcome in globals.
        const char *script;
        // Called from the nested event loop with the modal window. It has to end that window, or
        // the script never continues.
        std::function<void(QWidget *)> act;
        // Lua appended after the script, so it runs once the modal call has returned.
        const char *check;
    };
    const Case cases[] = {
        {"d = Dialog(); d.text = 'Ask'; result = d:show()",
         [](QWidget *w) {
             // The script's text property is the window title.
             EXPECT_EQ(w->windowTitle(), QString("Ask"));
             qobject_cast<QDialog *>(w)->accept();
         },
         "assert(result == Dialog.Accepted)"},
        {"d = Dialog(); result = d:show()", [](QWidget *w) { pressEscape(w); }, "assert(result == 0)"},
        {"d = Dialog(); result = d:show()", [](QWidget *w) { w->close(); }, "assert(result == 0)"},
        {"w = Wizard(); w.text = 'Steps'; p = WizardPage(); id = w:addPage(p); assert(w:currentPage() == "
         "nil)\n"
         "assert(w:currentId() == -1); result = w:show()",
         [](QWidget *w) {
             // Before show the wizard has not started, so the script sees no current page and an
             // id of -1, although addPage has already given the page id 0. Accepting it here makes
             // show return 1.
             auto *wizard = qobject_cast<QWizard *>(w);
             ASSERT_NE(wizard, nullptr);
             EXPECT_EQ(wizard->windowTitle(), QString("Steps"));
             wizard->accept();
         },
         "assert(result == 1 and id == 0)"},
        {"result = messageBox(7, 'Stop', 'Broken')",
         [](QWidget *w) {
             // The first argument of messageBox selects the kind of box: in these cases 7 gives
             // the critical icon, 1 a question with Yes and No, 0 information and 2 a warning.
             EXPECT_EQ(qobject_cast<QMessageBox *>(w)->icon(), QMessageBox::Critical);
             clickButton(w, QMessageBox::Ok);
         },
         "assert(result == true)"},
        {"result = messageBox(1, 'Ask', 'Sure?')",
         [](QWidget *w) {
             auto *box = qobject_cast<QMessageBox *>(w);
             // Yes is the default, but the answer is No, so the false result shows that the
             // clicked button counts and not the default one.
             EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Yes));
             clickButton(w, QMessageBox::No);
         },
         "assert(result == false)"},
        {"result = messageBox(0, 'Note', 'Done')",
         [](QWidget *w) {
             EXPECT_EQ(qobject_cast<QMessageBox *>(w)->icon(), QMessageBox::Information);
             clickButton(w, QMessageBox::Ok);
         },
         "assert(result == true)"},
        {"result = messageBox(2, 'Careful', 'Really')",
         [](QWidget *w) {
             EXPECT_EQ(qobject_cast<QMessageBox *>(w)->icon(), QMessageBox::Warning);
             clickButton(w, QMessageBox::Ok);
         },
         "assert(result == true)"},
        {"result = messageBox(1, 'Ask', 'Sure?')", [](QWidget *w) { pressEscape(w); },
         "assert(result == false)"},
        {"result = openFileName('Open', '.', 'Scripts (*.lua)')",
         [](QWidget *w) { qobject_cast<QDialog *>(w)->reject(); }, "assert(result == '')"},
        {"result = existingDirectory('Folder', '.')",
         [](QWidget *w) { qobject_cast<QDialog *>(w)->reject(); }, "assert(result == '')"},
    };
    // Dismissal has a defined result for each kind of window: Escape on the question counts as No
    // and gives false, and a rejected file or folder dialog gives an empty string, not nil.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        // Must be armed before run, which does not return until the modal window has been closed.
        whenAnyModal(c.act);
        // Script and check are joined into one chunk, so the check sees the globals of the same
        // state.
        EXPECT_EQ(run(QString("%1\n%2").arg(c.script, c.check)), "");
        // Closing the state destroys this case's windows before the next case waits for a modal
        // one.
        scripts().close();
    }
    // A dialog that ends itself from the script's side.
    EXPECT_EQ(run("local d = Dialog(); d:accept(); d:reject()"), "");
}

// Objects belong to their Lua values until the toolkit takes them; each is
// deleted once, whichever goes first. The sanitizers check every case.
TEST_F(GuiTest, ObjectsAreDeletedOnce) {
    // The scripts vary who goes first: the widget's value, the dialog's value, or the whole state
    // at close. The collection is run twice because Lua finalizes a userdata in one cycle and
    // frees it, with what only it referred to, in a later one.
    const char *scripts[] = {
        // A widget made before its dialog: the dialog goes first when the state closes.
        "local l = Label('x', nil); local d = Dialog(); local b = BoxLayout(BoxLayout.Vertical)\n"
        "b:addWidget(l); d.layout = b",
        "local l = Label('x', nil); local d = Dialog(); local w = Widget(d); local b = Button('b', w)",
        "local p = WizardPage(); local w = Wizard(); w:addPage(p)",
        // Dropped values: the dialog keeps what is in it.
        "local d = Dialog(); local b = BoxLayout(0); d.layout = b; b:addWidget(Label('a', nil))\n"
        "b:addLayout(GridLayout()); collectgarbage(); collectgarbage()\n"
        "assert(d.layout ~= nil)",
        // A layout without a widget yet holds its widgets.
        "local b = BoxLayout(0); b:addWidget(Label('a', nil)); b:addLayout(BoxLayout(2))\n"
        "collectgarbage(); collectgarbage(); local d = Dialog(); d.layout = b",
        "local b = GridLayout(); b:addWidget(Label('a', nil), 0, 0); b = nil; collectgarbage()",
        "local d = Dialog(); local l = Label('x', d); d = nil; collectgarbage(); collectgarbage()",
    };
    for (const char *script : scripts) {
        SCOPED_TRACE(script);
        EXPECT_EQ(run(script), "");
        // Closing finalizes every value still alive, which is where a second deletion would show.
        // The local array hides the fixture's scripts(), hence this->.
        this->scripts().close();
    }
    // An object its parent took with it is no longer there for the script.
    EXPECT_NE(run("local d = Dialog(); local l = Label('x', d); d = nil; collectgarbage(); collectgarbage()\n"
                  "return l.text")
                  .find(noOverload),
              std::string::npos);
    // The same through a layout: the label belongs to the dialog by way of b, so collecting d
    // deletes it too. The value that addWidget returned is then refused as an argument instead of
    // reaching a deleted widget.
    EXPECT_NE(run("local d = Dialog(); local b = BoxLayout(0); d.layout = b; local back = "
                  "b:addWidget(Label('a', nil))\n"
                  "d = nil; collectgarbage(); collectgarbage(); return back.text")
                  .find(noOverload),
              std::string::npos);
}

// What the toolkit holds stays when the script lets its value go: a widget in a
// dialog, or in a layout that has no dialog yet.
TEST_F(GuiTest, TheToolkitKeepsWhatItHolds) {
    // Each script leaves its dialog in the global d, where the test picks it up from C++.
    const char *scripts[] = {
        "b = BoxLayout(0); b:addWidget(Label('kept', nil)); collectgarbage(); collectgarbage()\n"
        "d = Dialog(); d.layout = b",
        "g = GridLayout(); g:addWidget(Label('kept', nil), 1, 1); b = BoxLayout(2); b:addLayout(g); g = nil\n"
        "collectgarbage(); collectgarbage(); d = Dialog(); d.layout = b",
        "d = Dialog(); b = BoxLayout(0); d.layout = b; b:addWidget(Label('kept', nil))\n"
        "collectgarbage(); collectgarbage()",
        "d = Dialog(); Label('kept', d); collectgarbage(); collectgarbage()",
    };
    for (const char *script : scripts) {
        SCOPED_TRACE(script);
        // Asserted rather than expected, since after a failed run there may be no d to read.
        ASSERT_EQ(run(script), "");
        QDialog *dialog = luabind::object_cast<QDialog *>(luabind::globals(this->scripts().state())["d"]);
        ASSERT_NE(dialog, nullptr);
        // The search is recursive and widgets in a layout become children of the dialog that gets
        // it, so the label is found however deep its layout is nested. Exactly one match also
        // rules out a copy.
        const QList<QLabel *> labels = dialog->findChildren<QLabel *>();
        ASSERT_EQ(labels.size(), 1);
        EXPECT_EQ(labels[0]->text(), QString("kept"));
        // The dialog and its labels may go with the state, so their pointers are not used beyond
        // this point.
        this->scripts().close();
    }
}

} // namespace
