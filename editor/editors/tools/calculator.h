// The calculator tool window: decimal arithmetic with the four basic
// operations, remainder and power, 32-bit bitwise operations and one-operand
// functions (sign change, reciprocal, square root, factorial, sine, cosine,
// tangent, bitwise NOT), driven by its buttons or the keyboard. The interface
// makes the one calculator with the main window as parent; closing the window
// only hides it, so its state waits for the next show.
//
// The integer operations are defined for every operand: a real outside the
// signed 32-bit range saturates to its end and NaN converts to 0, the
// remainder of the smallest integer by -1 is 0, and the factorial wraps
// modulo 2^32 (so it is 0 from 34 up).
#ifndef PM3_EDITORS_TOOLS_CALCULATOR_H
#define PM3_EDITORS_TOOLS_CALCULATOR_H

#include <QDialog>
#include <QString>

#include <cstdint>

class QGridLayout;
class QLineEdit;
class QPushButton;

class Calculator : public QDialog {
    Q_OBJECT
  public:
    struct Form {
        QGridLayout *gridLayout;
        QLineEdit *line;
        QPushButton *seven, *eight, *nine, *div, *mod, *sqrt, *band;
        QPushButton *four, *five, *six, *mul, *exp, *sin, *bor;
        QPushButton *one, *two, *tree, *sub, *onex, *cos, *bxor;
        QPushButton *zero, *dot, *sign, *add, *fact, *tan, *bnot;
        QPushButton *pi, *clear, *back, *equal;
    };

    explicit Calculator(QWidget *parent = nullptr);
    ~Calculator() override;

    Form *form() const { return ui; }
    // n! in 32-bit arithmetic that wraps modulo 2^32; 1 for n <= 1.
    static int32_t factorial(int32_t n);
    // A real rounded to the nearest 32-bit integer, halves up; saturated at
    // the ends of the range, NaN gives 0.
    static int32_t toInt(double value);
    // The remainder of a by b with the sign of a; b must not be 0.
    static int32_t remainder(int32_t a, int32_t b);
    // The division-by-zero box.
    void showError();

  public slots:
    void retranslate();

  private slots:
    void on_equal_clicked();
    void on_back_clicked();
    void on_clear_clicked();
    void unary_clicked();
    void twoop_clicked();
    void num_clicked();
    void on_dot_clicked();
    void on_pi_clicked();

  protected:
    void keyPressEvent(QKeyEvent *event) override;

  private:
    void buildForm();
    void showEntry();

    double first = 0;
    Form *ui;
    QString op;
    QString result;
    QString entry;
};

#endif
