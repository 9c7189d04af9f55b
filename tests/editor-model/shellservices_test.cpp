// The shell services the model uses.
#include "testsupport.h"

#include <QBuffer>
#include <QDomDocument>

namespace {

// Follows questions and messages from the helper functions to whichever prompt is current. A
// scripted prompt takes over for as long as it lives, records each box and plays back prepared
// answers; behind it stands a replaceable default, and behind that a built-in prompt that answers
// with no button. The XML loader is checked the same way, through the box it raises when parsing
// fails.
TEST(ShellServices, PromptIsReplaceable) {
    QUserPrompt *standard = QUserPrompt::current();
    ASSERT_NE(standard, nullptr);
    // Without the shell's prompt nothing is shown: a box closed without a choice.
    EXPECT_EQ(standard->ask(QUserPrompt::Question, QStringLiteral("Palette changes"), QStringLiteral("q"),
                            QUserPrompt::Yes | QUserPrompt::No, QUserPrompt::Yes),
              QUserPrompt::NoButton);
    // A box closed without a choice counts as no.
    EXPECT_FALSE(promptYesNo(QStringLiteral("Discard changes"), QStringLiteral("q")));
    {
        ScriptedPrompt prompt;
        EXPECT_EQ(QUserPrompt::current(), &prompt);
        prompt.answers = {QUserPrompt::Yes};
        EXPECT_TRUE(promptYesNo(QStringLiteral("Discard changes"), QStringLiteral("q")));
        // The single prepared answer was used by the question before, so this one gets no Yes.
        EXPECT_FALSE(promptYesNo(QStringLiteral("Discard changes"), QStringLiteral("q")));
        promptCritical(QStringLiteral("Sprite loading error"), QStringLiteral("bad"));
        promptWarning(QStringLiteral("Save SFF"), QStringLiteral("why"));
        // Two questions, then the critical box and the warning, in call order. The exact count
        // also makes the indices below valid.
        ASSERT_EQ(prompt.boxes.size(), 4);
        EXPECT_EQ(prompt.boxes[0].icon, QUserPrompt::Question);
        EXPECT_EQ(prompt.boxes[0].buttons, QUserPrompt::Yes | QUserPrompt::No);
        EXPECT_EQ(prompt.boxes[0].defaultButton, QUserPrompt::No);
        EXPECT_EQ(prompt.boxes[2].icon, QUserPrompt::Critical);
        EXPECT_EQ(prompt.boxes[2].buttons, QUserPrompt::Buttons(QUserPrompt::Ok));
        EXPECT_EQ(prompt.boxes[3].icon, QUserPrompt::Warning);
        EXPECT_EQ(prompt.boxes[3].title, QStringLiteral("Save SFF"));
    }
    EXPECT_EQ(QUserPrompt::current(), standard);
}

// The default prompt (the shell's in the program) answers whenever no prompt
// is installed, and comes back when an installed one goes.
TEST(ShellServices, DefaultPromptIsReplaceable) {
    struct YesPrompt : QUserPrompt {
        int asked = 0;
        Button ask(Icon, const QString &, const QString &, Buttons, Button) override {
            ++asked;
            return Yes;
        }
    } yes;
    // Kept for comparison at the end, when this same prompt has to be current again.
    QUserPrompt *standard = QUserPrompt::current();
    QUserPrompt::setDefault(&yes);
    EXPECT_EQ(QUserPrompt::current(), &yes);
    EXPECT_TRUE(promptYesNo(QStringLiteral("Discard changes"), QStringLiteral("q")));
    {
        ScriptedPrompt prompt;
        // The scripted prompt has no answers. A false result shows that the question did not fall
        // through to the default, which would have said yes.
        EXPECT_FALSE(promptYesNo(QStringLiteral("Discard changes"), QStringLiteral("q")));
    }
    EXPECT_EQ(QUserPrompt::current(), &yes);
    // Only the question asked outside the block was counted.
    EXPECT_EQ(yes.asked, 1);
    // The default is held by address and this one is a local object, so it must be withdrawn
    // before the test returns. Null brings back the built-in prompt.
    QUserPrompt::setDefault(nullptr);
    EXPECT_EQ(QUserPrompt::current(), standard);
}

TEST(ShellServices, XmlLoaderReportsMalformedText) {
    // Installed first so that it catches any box the loader raises.
    ScriptedPrompt prompt;
    QDomDocument doc;
    QBuffer good;
    // The data has to be set before opening, because QBuffer ignores setData while it is open.
    good.setData("<syntax><word name=\"x\"/></syntax>");
    good.open(QIODevice::ReadOnly);
    EXPECT_TRUE(loadXmlDocument(doc, &good));
    EXPECT_EQ(doc.documentElement().tagName(), QStringLiteral("syntax"));
    EXPECT_TRUE(prompt.boxes.isEmpty());

    QBuffer bad;
    // The inner element is never closed, so the end tag does not match it.
    bad.setData("<syntax><word></syntax>");
    bad.open(QIODevice::ReadOnly);
    EXPECT_FALSE(loadXmlDocument(doc, &bad));
    // One failed load raises exactly one box, and the box must exist before its fields are read.
    ASSERT_EQ(prompt.boxes.size(), 1);
    EXPECT_EQ(prompt.boxes[0].title, QStringLiteral("XML"));
    EXPECT_EQ(prompt.boxes[0].icon, QUserPrompt::Critical);
    EXPECT_FALSE(prompt.boxes[0].text.isEmpty());
}

} // namespace
