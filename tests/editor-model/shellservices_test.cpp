// The shell services the model uses.
#include "testsupport.h"

#include <QBuffer>
#include <QDomDocument>

namespace {

TEST(ShellServices, PromptIsReplaceable) {
    QUserPrompt *standard = QUserPrompt::current();
    ASSERT_NE(standard, nullptr);
    EXPECT_NE(dynamic_cast<QMessageBoxPrompt *>(standard), nullptr);
    {
        ScriptedPrompt prompt;
        EXPECT_EQ(QUserPrompt::current(), &prompt);
        prompt.answers = {QMessageBox::Yes};
        EXPECT_TRUE(promptYesNo(QStringLiteral("Discard changes"), QStringLiteral("q")));
        EXPECT_FALSE(promptYesNo(QStringLiteral("Discard changes"), QStringLiteral("q")));
        promptCritical(QStringLiteral("Sprite loading error"), QStringLiteral("bad"));
        promptWarning(QStringLiteral("Save SFF"), QStringLiteral("why"));
        ASSERT_EQ(prompt.boxes.size(), 4);
        EXPECT_EQ(prompt.boxes[2].icon, QMessageBox::Critical);
        EXPECT_EQ(prompt.boxes[2].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        EXPECT_EQ(prompt.boxes[3].icon, QMessageBox::Warning);
        EXPECT_EQ(prompt.boxes[3].title, QStringLiteral("Save SFF"));
    }
    EXPECT_EQ(QUserPrompt::current(), standard);
}

TEST(ShellServices, XmlLoaderReportsMalformedText) {
    ScriptedPrompt prompt;
    QDomDocument doc;
    QBuffer good;
    good.setData("<syntax><word name=\"x\"/></syntax>");
    good.open(QIODevice::ReadOnly);
    EXPECT_TRUE(loadXmlDocument(doc, &good));
    EXPECT_EQ(doc.documentElement().tagName(), QStringLiteral("syntax"));
    EXPECT_TRUE(prompt.boxes.isEmpty());

    QBuffer bad;
    bad.setData("<syntax><word></syntax>");
    bad.open(QIODevice::ReadOnly);
    EXPECT_FALSE(loadXmlDocument(doc, &bad));
    ASSERT_EQ(prompt.boxes.size(), 1);
    EXPECT_EQ(prompt.boxes[0].title, QStringLiteral("XML"));
    EXPECT_EQ(prompt.boxes[0].icon, QMessageBox::Critical);
    EXPECT_FALSE(prompt.boxes[0].text.isEmpty());
}

} // namespace
