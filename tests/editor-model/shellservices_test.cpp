// The shell and settings services the model uses.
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

TEST(ShellServices, SettingsDefaultsAndMissingKeys) {
    QTarkoModel model;
    EXPECT_EQ(model.value(QStringLiteral("undo_limit")).toInt(), 64);
    EXPECT_EQ(model.value(QStringLiteral("cache_type")).toInt(), 0);
    EXPECT_TRUE(model.value(QStringLiteral("cache_compression")).toBool());
    EXPECT_FALSE(model.contains(QStringLiteral("nothing")));
    const QVariant missing = model.value(QStringLiteral("nothing"));
    EXPECT_FALSE(missing.isValid());
    EXPECT_EQ(missing.toInt(), 0);
    EXPECT_FALSE(missing.toBool());
    EXPECT_TRUE(model.contains(QStringLiteral("nothing")));
    model.setValue(QStringLiteral("undo_limit"), 3);
    EXPECT_EQ(model.value(QStringLiteral("undo_limit")).toInt(), 3);
    EXPECT_EQ(tarkoModel(), tarkoModel());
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

TEST(ShellServices, CodePages) {
    const int utf8 = codecIndex("UTF-8");
    ASSERT_GT(utf8, 0);
    EXPECT_EQ(codecName(utf8), QStringLiteral("UTF-8"));
    EXPECT_EQ(codecName(0), QStringLiteral("System"));
    EXPECT_EQ(codecIndex("no-such-codec"), 0);
    EXPECT_EQ(codecIndex(nullptr), 0);

    const QString text = QString::fromUtf8("Pelmora \xC3\xA9\xC3\xA8\xC3\xA0 \xD0\xB4\xD0\xB0 \xE3\x81\x82");
    const QByteArray encoded = encodeText(text, utf8);
    EXPECT_EQ(encoded, text.toUtf8());
    int used = -1;
    EXPECT_EQ(decodeText(encoded, 0, &used), text);
    EXPECT_EQ(used, utf8);

    // Plain ASCII decodes the same with any hint, and a hint beyond the list counts as 0.
    EXPECT_EQ(decodeText(QByteArray("[Info]\r\nname = \"x\"\r\n"), 100000, nullptr),
              QStringLiteral("[Info]\r\nname = \"x\"\r\n"));
    const int latin1 = codecIndex("ISO-8859-1");
    ASSERT_GT(latin1, 0);
    EXPECT_EQ(encodeText(QString::fromUtf8("\xC3\xA9"), latin1), QByteArray("\xE9"));
}

} // namespace
