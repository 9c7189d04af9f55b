// The settings store and the code pages.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QVariant>

#include "editor/settings/codepages.h"
#include "editor/settings/qtarkomodel.h"

namespace {

// Checks the settings model's defaults and overrides, then the codec list, whose entries are
// passed around as positions. codecIndex turns a name into a position, codecName turns it back,
// and encodeText and decodeText take it; 0 is the System entry and also the answer for an unknown
// or null name.
TEST(Settings, DefaultsAndMissingKeys) {
    QTarkoModel model;
    EXPECT_EQ(model.value(QStringLiteral("undo_limit")).toInt(), 64);
    EXPECT_EQ(model.value(QStringLiteral("cache_type")).toInt(), 0);
    EXPECT_TRUE(model.value(QStringLiteral("cache_compression")).toBool());
    EXPECT_FALSE(model.contains(QStringLiteral("nothing")));
    const QVariant missing = model.value(QStringLiteral("nothing"));
    EXPECT_FALSE(missing.isValid());
    EXPECT_EQ(missing.toInt(), 0);
    EXPECT_FALSE(missing.toBool());
    // Reading is not neutral: value() on an unknown key leaves that key in the model, so
    // contains() tells the two states apart only when asked before the first read.
    EXPECT_TRUE(model.contains(QStringLiteral("nothing")));
    model.setValue(QStringLiteral("undo_limit"), 3);
    EXPECT_EQ(model.value(QStringLiteral("undo_limit")).toInt(), 3);
    EXPECT_EQ(tarkoModel(), tarkoModel());
}

TEST(Settings, CodePages) {
    const int utf8 = codecIndex("UTF-8");
    ASSERT_GT(utf8, 0);
    EXPECT_EQ(codecName(utf8), QStringLiteral("UTF-8"));
    EXPECT_EQ(codecName(0), QStringLiteral("System"));
    EXPECT_EQ(codecIndex("no-such-codec"), 0);
    EXPECT_EQ(codecIndex(nullptr), 0);

    const QString text = QString::fromUtf8("Pelmora \xC3\xA9\xC3\xA8\xC3\xA0 \xD0\xB4\xD0\xB0 \xE3\x81\x82");
    const QByteArray encoded = encodeText(text, utf8);
    EXPECT_EQ(encoded, text.toUtf8());
    // Starts at -1, which is no list position, so the check on it passes only if decodeText
    // reports the codec it used.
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
