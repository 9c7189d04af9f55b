// The multi-line find window: the request and option map each button sends.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

#include "editor/editors/tools/finddlgmlt.h"

namespace {

// Clicks each request button of a fresh dialog and compares the signal it emits with a table row.
// Handlers count and check the find and replace signals, so a button that emits the wrong one, or
// emits twice, fails as well as one that sends wrong options.
TEST(FindDlgMlt, ButtonsSendTheirOptionMaps) {
    struct Case {
        const char *button;
        bool caseSensitive;
        bool isReplace, all;
        QMap<QQuickFindOption, bool> options;
    };
    // Maps are compared whole: QuickFindCase must be present even when false, while
    // QuickFindBackward must be absent from forward requests.
    const Case cases[] = {
        {"pushButton_4", false, false, false, {{QuickFindCase, false}}},
        {"pushButton_4", true, false, false, {{QuickFindCase, true}}},
        {"pushButton_3", true, false, false, {{QuickFindCase, true}, {QuickFindBackward, true}}},
        {"pushButton_5", false, true, false, {{QuickFindCase, false}}},
        {"pushButton_6", false, true, false, {{QuickFindCase, false}, {QuickFindBackward, true}}},
        {"pushButton", true, true, true, {{QuickFindCase, true}}},
    };
    // The brackets, the dot and the line break must reach the handlers unchanged.
    const QString search = QStringLiteral("[Statedef 200]\nanim = 2.0");
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.caseSensitive ? " case" : ""));
        FindDlgMlt dialog(nullptr);
        dialog.findTxt->setPlainText(search);
        dialog.replaceTxt->setPlainText(QStringLiteral("a\nb"));
        dialog.checkBox_2->setChecked(c.caseSensitive);
        int finds = 0, replaces = 0;
        // Both handlers are connected before the click, and capture this round's counters by
        // reference.
        QObject::connect(&dialog, &FindDlgMlt::find, [&](QString text, QMap<QQuickFindOption, bool> options) {
            ++finds;
            EXPECT_EQ(text, search);
            EXPECT_EQ(options, c.options);
        });
        QObject::connect(&dialog, &FindDlgMlt::replace,
                         [&](QString source, QString dest, QMap<QQuickFindOption, bool> options, bool all) {
                             ++replaces;
                             EXPECT_EQ(source, search);
                             EXPECT_EQ(dest, QStringLiteral("a\nb"));
                             EXPECT_EQ(options, c.options);
                             EXPECT_EQ(all, c.all);
                         });
        // click() emits synchronously, so the counts are final on the next line; the name must
        // match a button, since the result is used unchecked.
        dialog.findChild<QPushButton *>(QLatin1String(c.button))->click();
        EXPECT_EQ(finds, c.isReplace ? 0 : 1);
        EXPECT_EQ(replaces, c.isReplace ? 1 : 0);
        // Never a regular expression, never wrapping around.
        EXPECT_FALSE(c.options.contains(QuickFindRegExp));
        // The whole search text is selected for the next request.
        EXPECT_EQ(dialog.findTxt->textCursor().selectedText().size(), search.size());
    }
}

TEST(FindDlgMlt, FormDefaults) {
    FindDlgMlt dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Find/Replace (multi-line)"));
    EXPECT_FALSE(dialog.checkBox_2->isChecked());
    // The default button is the one that sends the forward find above.
    EXPECT_TRUE(dialog.pushButton_4->isDefault());
}

} // namespace
