// The calculator driven as a user drives it: key presses and button clicks
// against the text of its display, with the division-by-zero box answered by
// a recording prompt.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <vector>

#include "editor/editors/tools/calculator.h"
#include "tests/editor-common/scriptedprompt.h"

namespace {

// Presses a sequence: a word naming a button ("sqrt", "fact", "mod", "equal"...)
// clicks it; any other text is typed as keys, one character at a time.
void press(Calculator &calc, const char *sequence) {
    const QStringList words = QString::fromUtf8(sequence).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &word : words) {
        if (auto *button = calc.findChild<QPushButton *>(word)) {
            button->click();
            continue;
        }
        for (const QChar c : word) {
            if (c == QLatin1Char('E'))
                QTest::keyClick(&calc, Qt::Key_Enter, Qt::KeypadModifier);
            else if (c == QLatin1Char('\b'))
                QTest::keyClick(&calc, Qt::Key_Backspace);
            else if (c == QChar(0x7f))
                QTest::keyClick(&calc, Qt::Key_Delete);
            else
                QTest::keyClick(&calc, c.toLatin1());
        }
    }
}

struct Case {
    const char *keys;
    const char *display;
    int errorBoxes;
};

class CalculatorTest : public ::testing::Test {
  protected:
    ScriptedPrompt prompt;
    Calculator calc;
    QString display() const { return calc.form()->line->text(); }
};

TEST_F(CalculatorTest, KeySequencesShowTheirResult) {
    // "E" is the keypad's Enter (equals), "," the decimal point.
    const Case cases[] = {
        {"", "0", 0},
        {"2+3E", "5", 0},
        {"2+3EE", "8", 0},
        {"2+3EEE", "11", 0},
        {"2+3+4E", "7", 0}, // the second operator drops the first operand
        {"5E", "0", 0},     // no operator
        {"9 sqrt", "3", 0},
        {"5 bnot", "-6", 0},
        {"12 fact", "479001600", 0}, // exact
        {"13 fact", "1932053504", 0},
        {"17 fact", "-288522240", 0},
        {"33 fact", "-2147483648", 0},
        {"34 fact", "0", 0},
        {"0 fact", "1", 0},
        {"3 sign fact", "1", 0},
        {"7,6 mod 2E", "0", 0}, // 8 mod 2
        {"7 sign mod 3E", "-1", 0},
        {"7 mod 0E", "0", 1},
        {"6 band 3E", "2", 0},
        {"6 bor 3E", "7", 0},
        {"6 bxor 3E", "5", 0},
        {"1/0E", "0", 1},
        {"0 onex", "0", 1},
        {"4 onex", "0.25", 0},
        {"2,,5", "2.5", 0},       // one point only
        {"2+5 back", "", 0},      // an empty display ...
        {"2+5 back E", "2", 0},   // ... reads as 0
        {"2+3E 7", "7", 0},       // a digit after "=" starts afresh
        {"2+3E 7E", "0", 0},      // ... and drops the operator
        {"2+3E *2E", "10", 0},    // an operator goes on from the result
        {"pi *2E", "6.28318", 0}, // pi is entered as 3.14159
        {"2 exp 10E", "1024", 0},
        {"1000000*1000000E", "1e+12", 0},
        {"0,00001", "0.00001", 0},
        {"0,00001*1E", "1e-05", 0},
        {"1 sign sqrt", "nan", 0},
        {"0 cos", "1", 0},
        {"0 sin", "0", 0},
        {"0 tan", "0", 0},
        {"12345 \b\b", "123", 0}, // Backspace
        {"12345 \x7f", "0", 0},   // Delete clears
        // Integer operands outside the 32-bit range saturate; NaN is 0.
        {"2147483647*2E bor 0E", "2.14748e+09", 0},
        {"3000000000 bnot", "-2147483648", 0},
        {"1 sign sqrt bnot", "-1", 0},
        {"3000000000 sign mod 1 sign E", "0", 0}, // the smallest integer by -1
        {"3000000000 sign band 1 sign E", "-2.14748e+09", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys);
        press(calc, "clear");
        prompt.boxes.clear();
        press(calc, c.keys);
        EXPECT_EQ(display().toStdString(), c.display);
        EXPECT_EQ(prompt.boxes.size(), c.errorBoxes);
        for (const ScriptedPrompt::Box &box : prompt.boxes) {
            EXPECT_EQ(box.icon, QUserPrompt::Critical);
            EXPECT_EQ(box.title, "Error");
            EXPECT_EQ(box.text, "Division by zero.");
            EXPECT_EQ(box.defaultButton, QUserPrompt::Ok);
        }
    }
}

// The keys as keyboards give them: "+" and "*" typed with Shift on the main
// keyboard or from the keypad, "=" from Return or the keypad's Enter; a key
// held with Ctrl or Alt and keys outside the table do nothing.
TEST_F(CalculatorTest, KeysWorkFromTheMainKeyboardAndTheKeypad) {
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier, shift = Qt::ShiftModifier, pad = Qt::KeypadModifier;
    const struct {
        const char *what;
        std::vector<Key> keys;
        const char *display;
    } cases[] = {
        {"7 / 2 Return",
         {{Qt::Key_7, none}, {Qt::Key_Slash, none}, {Qt::Key_2, none}, {Qt::Key_Return, none}},
         "3.5"},
        {"7 / 2 Enter",
         {{Qt::Key_7, pad}, {Qt::Key_Slash, pad}, {Qt::Key_2, pad}, {Qt::Key_Enter, pad}},
         "3.5"},
        {"6 Shift+ 7 Return",
         {{Qt::Key_6, none}, {Qt::Key_Plus, shift}, {Qt::Key_7, none}, {Qt::Key_Return, none}},
         "13"},
        {"6 keypad+ 7 Enter",
         {{Qt::Key_6, pad}, {Qt::Key_Plus, pad}, {Qt::Key_7, pad}, {Qt::Key_Enter, pad}},
         "13"},
        {"6 Shift* 7 Return",
         {{Qt::Key_6, none}, {Qt::Key_Asterisk, shift}, {Qt::Key_7, none}, {Qt::Key_Return, none}},
         "42"},
        {"6 - 7 Shift+Return",
         {{Qt::Key_6, none}, {Qt::Key_Minus, none}, {Qt::Key_7, none}, {Qt::Key_Return, shift}},
         "-1"},
        // digits typed with Shift, as some keyboards give them
        {"Shift 1 2", {{Qt::Key_1, shift}, {Qt::Key_2, shift}}, "12"},
        {"Ctrl+ and Alt* do nothing",
         {{Qt::Key_6, none},
          {Qt::Key_Plus, Qt::ControlModifier},
          {Qt::Key_Asterisk, Qt::AltModifier},
          {Qt::Key_7, none}},
         "67"},
        {"Ctrl+Return does nothing",
         {{Qt::Key_6, none}, {Qt::Key_Plus, none}, {Qt::Key_Return, Qt::ControlModifier}},
         "0"},
        {"keys outside the table", {{Qt::Key_3, none}, {Qt::Key_Escape, none}, {Qt::Key_A, none}}, "3"},
    };
    calc.show();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        press(calc, "clear");
        for (const Key &k : c.keys)
            QTest::keyClick(&calc, k.key, k.modifiers);
        EXPECT_EQ(display().toStdString(), c.display);
        // Escape and Return leave the window open
        EXPECT_TRUE(calc.isVisible());
        EXPECT_EQ(calc.QDialog::result(), 0);
    }
}

// A number typed is shown as typed, every digit of it, its point typed with
// the "." key (main keyboard or keypad) or the "," key.
TEST_F(CalculatorTest, ANumberTypedIsShownAsTyped) {
    const struct {
        const char *typed;
        Qt::KeyboardModifiers modifiers;
        const char *display;
    } cases[] = {
        {"21.52103999999999999", Qt::NoModifier, "21.52103999999999999"},
        {"21.52103999999999999", Qt::KeypadModifier, "21.52103999999999999"},
        {"21,52103999999999999", Qt::NoModifier, "21.52103999999999999"},
        {"0.1.2", Qt::NoModifier, "0.12"}, // one point only
        {".5", Qt::NoModifier, "0.5"},
        {"123456789012345678901234567890", Qt::NoModifier, "123456789012345678901234567890"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        press(calc, "clear");
        QTest::keyClicks(&calc, c.typed, c.modifiers);
        EXPECT_EQ(display().toStdString(), c.display);
    }
    // and computes with the number as typed
    press(calc, "clear");
    QTest::keyClicks(&calc, "1.5*2");
    QTest::keyClick(&calc, Qt::Key_Return);
    EXPECT_EQ(display(), "3");
}

TEST_F(CalculatorTest, PasteSetsTheEntryAndCopyTakesTheSelection) {
    QApplication::clipboard()->setText("12.5");
    QTest::keyClick(&calc, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(display(), "12.5");
    press(calc, "*2E");
    EXPECT_EQ(display(), "25");
    calc.form()->line->selectAll();
    QApplication::clipboard()->clear();
    QTest::keyClick(&calc, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "25");
}

TEST(CalculatorFunctions, IntegerHelpersAreDefinedForEveryInput) {
    EXPECT_EQ(Calculator::toInt(2.5), 3);
    EXPECT_EQ(Calculator::toInt(-2.5), -2);
    EXPECT_EQ(Calculator::toInt(7.6), 8);
    EXPECT_EQ(Calculator::toInt(1e300), 2147483647);
    EXPECT_EQ(Calculator::toInt(-1e300), -2147483647 - 1);
    EXPECT_EQ(Calculator::toInt(std::nan("")), 0);
    EXPECT_EQ(Calculator::remainder(-2147483647 - 1, -1), 0);
    EXPECT_EQ(Calculator::remainder(-7, 3), -1);
    EXPECT_EQ(Calculator::factorial(-5), 1);
    EXPECT_EQ(Calculator::factorial(2147483647), 0);
}

TEST(CalculatorForm, HasTheButtonsInTheirPlaces) {
    Calculator calc;
    EXPECT_EQ(calc.windowTitle(), "Calculator");
    EXPECT_EQ(calc.form()->band->text(), "&&");
    EXPECT_EQ(calc.form()->sign->text(), QString::fromUtf8("\xc2\xb1"));
    EXPECT_TRUE(calc.form()->line->isReadOnly());
    EXPECT_EQ(calc.findChildren<QPushButton *>().size(), 32);
    EXPECT_GE(calc.width(), 231);
}

} // namespace
