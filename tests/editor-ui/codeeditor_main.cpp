// The code editor tests run with the program's syntax definitions (laid beside
// the program by the build), the Fusion style, the test font and fixed role
// colours.
#include <QStyle>
#include <QStyleFactory>

#include "editor/language/qsyntaxdefinitions.h"
#include "tests/editor-ui/codeeditor_support.h"

namespace {

// Prepares the settings the code editor tests share and builds the texts and mouse events they
// use. SetUp runs once before the first test and TearDown after the last, so a font or colour
// changed by one test stays changed for the next. The functions after the class keep no state.
class CodeEditorEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(QApplication::style()->standardPalette());
        loadSyntaxProperties(QStringLiteral(TK_BIN_DIR));
        textFormatSet()->setFont(testFont(), false);
        QMap<QString, QColorsetColor> colours;
        const QColor roles[] = {QColor(0, 128, 0),   QColor(160, 0, 160), QColor(160, 80, 0),
                                QColor(0, 0, 200),   QColor(128, 0, 0),   QColor(0, 96, 160),
                                QColor(0, 120, 120), QColor(120, 60, 0),  QColor(80, 80, 80)};
        // The role number indexes the array above, so it needs a colour for each role up to
        // RoleCount.
        for (int r = 0; r < QTextFormatSet::RoleCount; ++r)
            colours.insert(QTextFormatSet::roleName(r),
                           QColorsetColor{roles[r], r == QTextFormatSet::Block, false});
        textFormatSet()->applyColorset(colours);
    }
    void TearDown() override { freeSyntaxProperties(); }
};

::testing::Environment *const codeEditorEnvironment =
    ::testing::AddGlobalTestEnvironment(new CodeEditorEnvironment);

} // namespace

QString stateText(int states) {
    QString text;
    for (int s = 0; s < states; ++s) {
        text += QStringLiteral("[Statedef %1]\ntype = S\nphysics = S\n\n").arg(200 + s);
        for (int c = 0; c < 2; ++c)
            text +=
                QStringLiteral("[State %1, %2]\ntype = ChangeState\ntrigger1 = (time > %2)\nvalue = 0\n\n")
                    .arg(200 + s)
                    .arg(c);
    }
    return text;
}

QString bigStateText(int lines) {
    QString text;
    int count = 0;
    // Only whole states are added, each of 8 + 6 * 8 = 56 lines: a request for 100 gives 112, and
    // zero or less gives an empty text.
    for (int s = 0; count < lines; ++s) {
        QString block = QStringLiteral("; state %1\n[Statedef %1]\ntype = S\nmovetype = A\nphysics = S\n"
                                       "anim = %1\nctrl = 0\n\n")
                            .arg(s);
        for (int c = 0; c < 6; ++c)
            block += QStringLiteral("[State %1, %2]\ntype = ChangeState\n"
                                    "triggerall = command = \"QCF_x\" && power >= 1000\n"
                                    "trigger1 = AnimElem = 3, >= 0 ; hit frame\n"
                                    "trigger2 = (Time > 10 && Vel X < 0.5) || var(3) := 2\n"
                                    "value = ifelse(p2bodydist x < 30, %1, 0)\nctrl = 1\n\n")
                         .arg(s)
                         .arg(c);
        text += block;
        count += block.count(QLatin1Char('\n'));
    }
    return text;
}

void sendMouse(QWidget *widget, QEvent::Type type, QPoint pos, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    // sendEvent delivers before it returns, so the event can live on the stack.
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}
