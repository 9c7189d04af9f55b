/*
 * Computes with two operands and one operator. A click, or a key that keyPressEvent turns into a
 * click, edits the text in entry; an operator button reads entry into first and stores its sign in
 * op; "=" applies op and puts the outcome into result. A non-empty result marks that a finished
 * value is on display, so the next digit, point or pi starts afresh while an operator carries the
 * value on. Numbers pass between the steps as text and are read back from it each time.
 */
#include "editor/editors/tools/calculator.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>
#include <limits>

#include "editor/settings/shellhelpers.h"

namespace {

// A text read as a number: decimal point, optional sign and exponent; 0 when
// it does not parse.
double readNumber(const QString &text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : 0.0;
}

// Six significant digits, with an exponent where that is shorter: 1234567 becomes "1.23457e+06",
// which readNumber reads back. As later steps start from this text, they work with the rounded
// value: 1 / 3 goes on as 0.333333.
QString writeReal(double value) {
    return QString::number(value, 'g', 6);
}

} // namespace

// The form has to be built first: the connections need its buttons, and clearing at the end writes
// to its line. Digits, two-operand and one-operand keys share one slot per group, which finds its
// button through sender().
Calculator::Calculator(QWidget *parent) : QDialog(parent), ui(new Form) {
    buildForm();
    retranslate();
    const QList<QPushButton *> digits = {ui->zero, ui->one, ui->two,   ui->tree,  ui->four,
                                         ui->five, ui->six, ui->seven, ui->eight, ui->nine};
    for (QPushButton *b : digits)
        connect(b, SIGNAL(clicked()), this, SLOT(num_clicked()));
    for (QPushButton *b : {ui->div, ui->mod, ui->band, ui->mul, ui->exp, ui->bor, ui->sub, ui->bxor, ui->add})
        connect(b, SIGNAL(clicked()), this, SLOT(twoop_clicked()));
    for (QPushButton *b : {ui->sqrt, ui->sin, ui->onex, ui->cos, ui->sign, ui->fact, ui->tan, ui->bnot})
        connect(b, SIGNAL(clicked()), this, SLOT(unary_clicked()));
    // Connects the remaining buttons by object name, such as "dot" to on_dot_clicked. Renaming a
    // button in buildForm or its slot here would silently cut that link.
    QMetaObject::connectSlotsByName(this);
    adjustSize();
    on_clear_clicked();
}

Calculator::~Calculator() {
    // Frees only the struct of pointers; the widgets are children of the dialog and go with it.
    delete ui;
}

void Calculator::buildForm() {
    if (objectName().isEmpty()) setObjectName(QStringLiteral("Calculator"));
    resize(231, 152);
    setMinimumSize(231, 152);
    setMaximumSize(65535, 65535);
    ui->gridLayout = new QGridLayout(this);
    ui->gridLayout->setObjectName(QStringLiteral("gridLayout"));
    ui->gridLayout->setSpacing(0);
    ui->line = new QLineEdit(this);
    ui->line->setObjectName(QStringLiteral("line"));
    ui->line->setReadOnly(true);
    ui->line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ui->gridLayout->addWidget(ui->line, 0, 0, 1, 7);

    struct Cell {
        QPushButton **button;
        const char *name;
        const char *caption;
        int row, column, span;
    };
    // One row per button, in tab order. The digit and operator captions are also data: num_clicked
    // appends them to the entry and twoop_clicked stores them as op, so a changed caption needs a
    // matching change there.
    const Cell cells[] = {
        {.button = &ui->seven, .name = "seven", .caption = "7", .row = 1, .column = 0, .span = 1},
        {.button = &ui->eight, .name = "eight", .caption = "8", .row = 1, .column = 1, .span = 1},
        {.button = &ui->nine, .name = "nine", .caption = "9", .row = 1, .column = 2, .span = 1},
        {.button = &ui->div, .name = "div", .caption = "/", .row = 1, .column = 3, .span = 1},
        {.button = &ui->mod, .name = "mod", .caption = "%", .row = 1, .column = 4, .span = 1},
        {.button = &ui->sqrt, .name = "sqrt", .caption = "sqrt", .row = 1, .column = 5, .span = 1},
        {.button = &ui->band, .name = "band", .caption = "&&", .row = 1, .column = 6, .span = 1},
        {.button = &ui->four, .name = "four", .caption = "4", .row = 2, .column = 0, .span = 1},
        {.button = &ui->five, .name = "five", .caption = "5", .row = 2, .column = 1, .span = 1},
        {.button = &ui->six, .name = "six", .caption = "6", .row = 2, .column = 2, .span = 1},
        {.button = &ui->mul, .name = "mul", .caption = "*", .row = 2, .column = 3, .span = 1},
        {.button = &ui->exp, .name = "exp", .caption = "**", .row = 2, .column = 4, .span = 1},
        {.button = &ui->sin, .name = "sin", .caption = "sin", .row = 2, .column = 5, .span = 1},
        {.button = &ui->bor, .name = "bor", .caption = "|", .row = 2, .column = 6, .span = 1},
        {.button = &ui->one, .name = "one", .caption = "1", .row = 3, .column = 0, .span = 1},
        {.button = &ui->two, .name = "two", .caption = "2", .row = 3, .column = 1, .span = 1},
        {.button = &ui->tree, .name = "tree", .caption = "3", .row = 3, .column = 2, .span = 1},
        {.button = &ui->sub, .name = "sub", .caption = "-", .row = 3, .column = 3, .span = 1},
        {.button = &ui->onex, .name = "onex", .caption = "1/x", .row = 3, .column = 4, .span = 1},
        {.button = &ui->cos, .name = "cos", .caption = "cos", .row = 3, .column = 5, .span = 1},
        {.button = &ui->bxor, .name = "bxor", .caption = "^", .row = 3, .column = 6, .span = 1},
        {.button = &ui->zero, .name = "zero", .caption = "0", .row = 4, .column = 0, .span = 1},
        {.button = &ui->dot, .name = "dot", .caption = ".", .row = 4, .column = 1, .span = 1},
        {.button = &ui->sign, .name = "sign", .caption = "\xc2\xb1", .row = 4, .column = 2, .span = 1},
        {.button = &ui->add, .name = "add", .caption = "+", .row = 4, .column = 3, .span = 1},
        {.button = &ui->fact, .name = "fact", .caption = "!n", .row = 4, .column = 4, .span = 1},
        {.button = &ui->tan, .name = "tan", .caption = "tan", .row = 4, .column = 5, .span = 1},
        {.button = &ui->bnot, .name = "bnot", .caption = "~", .row = 4, .column = 6, .span = 1},
        {.button = &ui->pi, .name = "pi", .caption = "pi", .row = 5, .column = 0, .span = 1},
        {.button = &ui->clear, .name = "clear", .caption = "clear", .row = 5, .column = 1, .span = 2},
        {.button = &ui->back, .name = "back", .caption = "back", .row = 5, .column = 3, .span = 2},
        {.button = &ui->equal, .name = "equal", .caption = "=", .row = 5, .column = 5, .span = 2},
    };
    QWidget *previous = ui->line;
    for (const Cell &c : cells) {
        auto *b = new QPushButton(this);
        b->setObjectName(QLatin1String(c.name));
        b->setText(QString::fromUtf8(c.caption));
        // With auto default on, a focused button would take Enter for itself, and the key would
        // not reach keyPressEvent, which uses it for "=".
        b->setAutoDefault(false);
        ui->gridLayout->addWidget(b, c.row, c.column, 1, c.span);
        setTabOrder(previous, b);
        previous = b;
        *c.button = b;
    }
}

// Only captions that no slot reads are translated; a translated operator caption would no longer
// match the comparisons in on_equal_clicked.
void Calculator::retranslate() {
    setWindowTitle(tr("Calculator"));
    ui->clear->setText(tr("clear"));
    ui->back->setText(tr("back"));
}

void Calculator::showEntry() {
    ui->line->setText(entry);
}

// first is left as it is: without an op it is not used, and twoop_clicked sets it anew together
// with the next op.
void Calculator::on_clear_clicked() {
    op.clear();
    entry = QStringLiteral("0");
    ui->line->setText(QStringLiteral("0"));
    result.clear();
}

void Calculator::num_clicked() {
    auto *b = qobject_cast<QPushButton *>(sender());
    if (!b) return;
    if (!result.isEmpty()) on_clear_clicked();
    // A lone zero is replaced so that 0 then 5 gives "5", while "0." is kept and grows to "0.5".
    if (entry == QLatin1String("0"))
        entry = b->text();
    else
        entry += b->text();
    showEntry();
}

void Calculator::on_dot_clicked() {
    if (!result.isEmpty()) on_clear_clicked();
    // A second point is ignored, as readNumber would take a text such as "1.2.3" for 0.
    if (entry.contains(QLatin1Char('.'))) return;
    entry += QLatin1Char('.');
    showEntry();
}

void Calculator::on_pi_clicked() {
    if (!result.isEmpty()) on_clear_clicked();
    entry = writeReal(M_PI);
    showEntry();
}

void Calculator::on_back_clicked() {
    if (!result.isEmpty()) {
        on_clear_clicked();
        return;
    }
    // May leave the entry empty, which reads as 0; the next digit is then simply appended.
    entry.chop(1);
    showEntry();
}

void Calculator::twoop_clicked() {
    auto *b = qobject_cast<QPushButton *>(sender());
    if (!b) return;
    // Carries a finished result on as the first operand: after 2 + 3 = 5, pressing * and 4 and =
    // gives 20.
    if (!result.isEmpty()) entry = result;
    first = readNumber(entry);
    // "&&" shows one ampersand: the operator is "&".
    op = b->text() == QLatin1String("&&") ? QStringLiteral("&") : b->text();
    entry = QStringLiteral("0");
    ui->line->setText(entry);
    result.clear();
}

// A first "=" takes the shown number as second operand. Pressed again, it repeats the operation,
// with the shown result as first and the kept entry as second operand: 2 + 3 = gives 5, the next =
// gives 8, then 11.
void Calculator::on_equal_clicked() {
    double second;
    if (result.isEmpty()) {
        second = readNumber(ui->line->text());
    } else {
        second = readNumber(entry);
        first = readNumber(ui->line->text());
    }
    double value = 0;
    if (op == QLatin1String("+")) {
        value = first + second;
    } else if (op == QLatin1String("-")) {
        value = first - second;
    } else if (op == QLatin1String("*")) {
        value = first * second;
    } else if (op == QLatin1String("/")) {
        // The message does not end the calculation: value stays 0, and that is shown as the
        // result.
        if (second == 0)
            showError();
        else
            value = first / second;
    } else if (op == QLatin1String("%")) {
        // Tested after rounding, because the remainder works on whole numbers: a divisor of 0.4
        // becomes 0 and is reported like a typed 0.
        const int32_t b = toInt(second);
        if (b == 0)
            showError();
        else
            value = remainder(toInt(first), b);
    } else if (op == QLatin1String("**")) {
        value = std::pow(first, second);
    } else if (op == QLatin1String("&")) {
        value = toInt(first) & toInt(second);
    } else if (op == QLatin1String("|")) {
        value = toInt(first) | toInt(second);
    } else if (op == QLatin1String("^")) {
        value = toInt(first) ^ toInt(second);
    }
    result = writeReal(value);
    ui->line->setText(result);
}

// While an operand is being typed, the function changes it in place and leaves first and op alone,
// so 2 + 9 sqrt = gives 5.
void Calculator::unary_clicked() {
    auto *b = qobject_cast<QPushButton *>(sender());
    if (!b) return;
    const QString before = entry;
    const double x = readNumber(entry);
    if (b == ui->sign) {
        entry = writeReal(-readNumber(ui->line->text()));
    } else if (b == ui->onex) {
        // On zero the entry keeps its text after the message.
        if (x == 0)
            showError();
        else
            entry = writeReal(1 / x);
    } else if (b == ui->sqrt) {
        entry = writeReal(std::sqrt(x));
    } else if (b == ui->fact) {
        entry = QString::number(factorial(toInt(x)));
    } else if (b == ui->sin) {
        entry = writeReal(std::sin(x));
    } else if (b == ui->cos) {
        entry = writeReal(std::cos(x));
    } else if (b == ui->tan) {
        entry = writeReal(std::tan(x));
    } else if (b == ui->bnot) {
        entry = QString::number(~toInt(x));
    }
    if (!result.isEmpty()) op.clear();
    if (before == ui->line->text()) result.clear();
    showEntry();
}

// Gives 1 for every n below 2, negative ones included. 5 gives 120, while 13 no longer fits and
// gives 1932053504.
int32_t Calculator::factorial(int32_t n) {
    // Unsigned arithmetic wraps by definition; the signed reading of the
    // 32 bits is the wrapped factorial.
    uint32_t product = 1;
    for (int32_t i = 2; i <= n; ++i) {
        product *= uint32_t(i);
        // Also bounds the loop: 34! is the first to hold 32 factors of two, so the product is 0
        // from there on. Without the break a huge n would run on for long, and for the largest
        // int32_t the counter would overflow.
        if (product == 0) break; // every further factor keeps it 0
    }
    return int32_t(product);
}

// Rounds to the nearest whole number, halves upwards: 2.5 gives 3 and -2.5 gives -2.
int32_t Calculator::toInt(double value) {
    // Has to come first, because NaN fails both range tests below and would reach the cast.
    if (std::isnan(value)) return 0;
    const double rounded = std::floor(value + 0.5);
    // Values outside the range, infinities included, stop at its ends, since casting them to
    // int32_t would be undefined.
    if (rounded >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (rounded <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return int32_t(rounded);
}

// The caller has to rule out b == 0. The sign follows a, so -7 by 3 gives -1.
int32_t Calculator::remainder(int32_t a, int32_t b) {
    if (b == -1) return 0; // also the smallest integer by -1, which C++ leaves undefined
    return a % b;
}

void Calculator::showError() {
    QUserPrompt::current()->ask(QUserPrompt::Critical, tr("Error"), tr("Division by zero."), QUserPrompt::Ok,
                                QUserPrompt::Ok);
}

void Calculator::keyPressEvent(QKeyEvent *event) {
    // Copy and paste are handled before the modifier test below, which would turn them away for
    // their Ctrl key.
    if (event->matches(QKeySequence::Copy)) {
        if (ui->line->hasSelectedText()) QApplication::clipboard()->setText(ui->line->selectedText());
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        // A paste starts a new calculation: a pending operator is dropped along with the old
        // entry.
        on_clear_clicked();
        ui->line->clear();
        ui->line->insert(QApplication::clipboard()->text());
        // Digits, back and the operators go on from the pasted number.
        entry = ui->line->text();
        return;
    }
    // Shift is how many keyboards type "+" and "*"; a key held with Ctrl, Alt
    // or Meta is no key of the calculator's.
    if (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) return;
    QPushButton *button = nullptr;
    switch (event->key()) {
    case Qt::Key_0:
        button = ui->zero;
        break;
    case Qt::Key_1:
        button = ui->one;
        break;
    case Qt::Key_2:
        button = ui->two;
        break;
    case Qt::Key_3:
        button = ui->tree;
        break;
    case Qt::Key_4:
        button = ui->four;
        break;
    case Qt::Key_5:
        button = ui->five;
        break;
    case Qt::Key_6:
        button = ui->six;
        break;
    case Qt::Key_7:
        button = ui->seven;
        break;
    case Qt::Key_8:
        button = ui->eight;
        break;
    case Qt::Key_9:
        button = ui->nine;
        break;
    case Qt::Key_Asterisk:
    case Qt::Key_multiply:
        button = ui->mul;
        break;
    case Qt::Key_Plus:
        button = ui->add;
        break;
    case Qt::Key_Minus:
        button = ui->sub;
        break;
    case Qt::Key_Slash:
    case Qt::Key_division:
        button = ui->div;
        break;
    case Qt::Key_Comma:
    case Qt::Key_Period: // the decimal key of most keyboards and keypads
        button = ui->dot;
        break;
    case Qt::Key_Backspace:
        button = ui->back;
        break;
    case Qt::Key_Delete:
        button = ui->clear;
        break;
    case Qt::Key_Enter:
    case Qt::Key_Return:
        button = ui->equal;
        break;
    default:
        break;
    }
    // Going through click() gives keys and mouse the same path, and the shared slots need it:
    // called directly, they would find no sender() and return.
    if (button) button->click();
}

#include "moc_calculator.cpp"
