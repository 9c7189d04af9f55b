// Colour sets: the list of sets, loading (forced or not, values that are
// skipped), the file a save writes, the role model and the contrasting text
// colour; and the set the editor ships.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>

#include "editor/settings/qcolorset.h"
#include "tests/editor-common/fifoguard.h"
#include "tests/editor-common/scriptedprompt.h"

namespace {

const QString shipped = QStringLiteral(TK_BIN_DIR "/colorsets");

QByteArray readColours(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeColours(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

QByteArray colorsFile(const QByteArray &elements) {
    return "<!DOCTYPE ZWQColorsML>\n<colors>\n" + elements + "</colors>\n";
}

// A colour set folder in the test's scratch folder.
QString folder() {
    QDir().mkpath(QStringLiteral("colorsets"));
    return QDir::current().absoluteFilePath(QStringLiteral("colorsets"));
}

TEST(Colorsets, ListsTheSetsWithCustomFirst) {
    const QString dir = folder();
    for (const char *name : {"Light.xml", "Custom.xml", "Dark.xml", "Dusk.txt"})
        writeColours(dir + QLatin1Char('/') + QLatin1String(name), colorsFile(""));
    QDir(dir).mkdir(QStringLiteral("Sub.xml"));
    QFile::link(dir + QStringLiteral("/Dark.xml"), dir + QStringLiteral("/Linked.xml"));
    QColorsetManager sets(dir);
    EXPECT_EQ(sets.count(), 4);
    QStringList names;
    for (int i = 0; i < sets.count(); ++i)
        names << sets.name(i);
    EXPECT_EQ(names, (QStringList{QStringLiteral("Custom"), QStringLiteral("Dark"), QStringLiteral("Dusk"),
                                  QStringLiteral("Light")}));
    EXPECT_EQ(sets.folder(), dir);
    EXPECT_TRUE(sets.current().isEmpty());
}

TEST(Colorsets, LoadsOnceUnlessForced) {
    const QString dir = folder();
    writeColours(dir + QStringLiteral("/Dark.xml"),
                 colorsFile("    <color name=\"comment\" value=\"0,128,0\" bold=\"false\" italic=\"TRUE\"/>\n"
                            "    <color name=\"keyword\" value=\"1,2,3\" bold=\"1\"/>\n"
                            "    <color name=\"keyword\" value=\"10,20,30\" bold=\"yes\" italic=\"0\"/>\n"
                            "    <color name=\"spaced\" value=\"1, 2, 3\"/>\n"
                            "    <color name=\"two\" value=\"1,2\"/>\n"
                            "    <color name=\"long\" value=\"1,2,3000\"/>\n"
                            "    <color name=\"trailing\" value=\"1,2,3 \"/>\n"
                            "    <color name=\"over\" value=\"1,2,300\"/>\n"
                            "    <colour name=\"number\" value=\"4,5,6\"/>\n"
                            "    <color name=\"custom_role\" value=\"7,8,9\"/>\n"));
    QColorsetManager sets(dir);
    ASSERT_TRUE(sets.load(QStringLiteral("Dark"), false));
    EXPECT_EQ(sets.current(), QStringLiteral("Dark"));
    EXPECT_EQ(sets.colors.keys(), (QStringList{QStringLiteral("comment"), QStringLiteral("custom_role"),
                                               QStringLiteral("keyword"), QStringLiteral("over")}));
    const QColorsetColor comment = sets.colors.value(QStringLiteral("comment"));
    EXPECT_EQ(comment.color, QColor(0, 128, 0));
    EXPECT_FALSE(comment.bold);
    EXPECT_TRUE(comment.italic);
    const QColorsetColor keyword = sets.colors.value(QStringLiteral("keyword"));
    EXPECT_EQ(keyword.color, QColor(10, 20, 30));
    EXPECT_TRUE(keyword.bold);
    EXPECT_FALSE(keyword.italic);
    EXPECT_FALSE(sets.colors.value(QStringLiteral("over")).color.isValid());

    // The current set again: nothing happens, not even to an edited map.
    sets.colors[QStringLiteral("comment")].bold = true;
    EXPECT_FALSE(sets.load(QStringLiteral("Dark"), false));
    EXPECT_TRUE(sets.colors.value(QStringLiteral("comment")).bold);
    ASSERT_TRUE(sets.load(QStringLiteral("Dark"), true));
    EXPECT_FALSE(sets.colors.value(QStringLiteral("comment")).bold);

    // A role the set lacks reads as black, plain, and stays in the map.
    const QColorsetColor missing = sets.colors[QStringLiteral("paren")];
    EXPECT_EQ(missing.color, QColor(Qt::black));
    EXPECT_FALSE(missing.bold || missing.italic);
    EXPECT_TRUE(sets.colors.contains(QStringLiteral("paren")));
}

// A failed load empties the map and keeps the current name; only a malformed
// file shows the XML box.
TEST(Colorsets, FailedLoadsEmptyTheMap) {
    const QString dir = folder();
    writeColours(dir + QStringLiteral("/Good.xml"),
                 colorsFile("    <color name=\"line\" value=\"1,1,1\"/>\n"));
    writeColours(dir + QStringLiteral("/Broken.xml"),
                 "<colors><color name=\"line\" value=\"1,1,1\"></colors>");
    writeColours(dir + QStringLiteral("/Other.xml"), "<!DOCTYPE ZWQColorsML>\n<palette/>\n");
    struct Case {
        const char *name;
        int boxes;
    };
    for (const Case c : {Case{"Missing", 0}, Case{"Broken", 1}, Case{"Other", 0}}) {
        SCOPED_TRACE(c.name);
        ScriptedPrompt prompt;
        QColorsetManager sets(dir);
        ASSERT_TRUE(sets.load(QStringLiteral("Good"), false));
        EXPECT_FALSE(sets.load(QLatin1String(c.name), false));
        EXPECT_TRUE(sets.colors.isEmpty());
        EXPECT_EQ(sets.current(), QStringLiteral("Good"));
        ASSERT_EQ(prompt.boxes.size(), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(prompt.boxes[0].title, QStringLiteral("XML"));
        }
    }
}

// Only a set of the folder is read: a name that leads out of it, and a file of
// the folder that is no regular file (a FIFO, a link to /dev/zero), are refused
// at once, without being opened, whatever the name the settings gave; the
// custom set and a set written after the list was made are read.
TEST(Colorsets, OnlyTheFoldersSetsAreRead) {
    const QString dir = folder();
    writeColours(dir + QStringLiteral("/Custom.xml"),
                 colorsFile("    <color name=\"line\" value=\"1,2,3\"/>\n"));
    FifoGuard outside(QDir::current().absoluteFilePath(QStringLiteral("somefifo.xml")));
    FifoGuard inside(dir + QStringLiteral("/Pipe.xml"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), dir + QStringLiteral("/Zero.xml")));
    ScriptedPrompt prompt;
    QColorsetManager sets(dir);
    for (const char *name : {"../somefifo", "Pipe", "Zero", "/dev/zero", "../colorsets/Pipe"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(sets.load(QLatin1String(name), true));
        EXPECT_TRUE(sets.colors.isEmpty());
    }
    EXPECT_FALSE(outside.waited());
    EXPECT_FALSE(inside.waited());
    EXPECT_TRUE(prompt.boxes.isEmpty());
    ASSERT_TRUE(sets.load(QStringLiteral("Custom"), true));
    EXPECT_EQ(sets.colors.value(QStringLiteral("line")).color, QColor(1, 2, 3));
    writeColours(dir + QStringLiteral("/Late.xml"),
                 colorsFile("    <color name=\"line\" value=\"4,5,6\"/>\n"));
    ASSERT_TRUE(sets.load(QStringLiteral("Late"), true));
    EXPECT_EQ(sets.colors.value(QStringLiteral("line")).color, QColor(4, 5, 6));
}

// The file a save writes, byte for byte: roles in key order, no bold or italic
// for the line and range roles; with the flag the set becomes current and is
// listed.
TEST(Colorsets, SavesTheMapByteForByte) {
    const QString dir = folder();
    QColorsetManager sets(dir);
    sets.colors[QStringLiteral("line")] = QColorsetColor{QColor(255, 255, 220), true, true};
    sets.colors[QStringLiteral("block_range")] = QColorsetColor{QColor(1, 2, 3), true, false};
    sets.colors[QStringLiteral("back_start")] = QColorsetColor{QColor(240, 240, 248), false, false};
    sets.colors[QStringLiteral("clsn1")] = QColorsetColor{QColor(255, 0, 0), false, true};
    sets.colors[QStringLiteral("comment")] = QColorsetColor{QColor(0, 128, 0), true, false};
    const QString custom = dir + QStringLiteral("/Custom.xml");
    ASSERT_TRUE(sets.save(custom, false)) << sets.errorString().toStdString();
    EXPECT_EQ(readColours(custom).toStdString(),
              "<!DOCTYPE ZWQColorsML>\n"
              "<colors>\n"
              "    <color name=\"back_start\" value=\"240,240,248\" bold=\"false\" italic=\"false\"/>\n"
              "    <color name=\"block_range\" value=\"1,2,3\"/>\n"
              "    <color name=\"clsn1\" value=\"255,0,0\" bold=\"false\" italic=\"true\"/>\n"
              "    <color name=\"comment\" value=\"0,128,0\" bold=\"true\" italic=\"false\"/>\n"
              "    <color name=\"line\" value=\"255,255,220\"/>\n"
              "</colors>\n");
    EXPECT_TRUE(sets.current().isEmpty());
    EXPECT_EQ(sets.count(), 1);

    ASSERT_TRUE(sets.save(dir + QStringLiteral("/Mine.xml"), true));
    EXPECT_EQ(sets.current(), QStringLiteral("Mine"));
    EXPECT_EQ(sets.count(), 2);
    EXPECT_EQ(sets.name(1), QStringLiteral("Mine"));

    // It loads back as it was saved.
    QColorsetManager again(dir);
    ASSERT_TRUE(again.load(QStringLiteral("Mine"), false));
    EXPECT_EQ(again.colors.size(), 5);
    EXPECT_TRUE(again.colors.value(QStringLiteral("comment")).bold);
    EXPECT_FALSE(again.colors.value(QStringLiteral("line")).bold);
    EXPECT_TRUE(again.colors.value(QStringLiteral("clsn1")).italic);

    // A save that cannot be written changes nothing.
    QDir(dir).mkdir(QStringLiteral("Folder.xml"));
    EXPECT_FALSE(again.save(dir + QStringLiteral("/Folder.xml"), true));
    EXPECT_FALSE(again.errorString().isEmpty());
    EXPECT_EQ(again.current(), QStringLiteral("Mine"));
    EXPECT_FALSE(again.save(dir + QStringLiteral("/no/such/folder/Set.xml"), true));
    EXPECT_EQ(again.current(), QStringLiteral("Mine"));
}

TEST(Colorsets, ContrastingTextColour) {
    struct Case {
        QColor background;
        QColor text;
    };
    const Case cases[] = {
        {QColor(130, 130, 130), Qt::white}, {QColor(131, 131, 131), Qt::black},
        {QColor(Qt::yellow), Qt::black},    {QColor(Qt::blue), Qt::white},
        {QColor(Qt::black), Qt::white},     {QColor(Qt::white), Qt::black},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.background.name().toStdString());
        EXPECT_EQ(contrastColor(c.background), c.text);
    }
}

// The model of the 19 roles: names, text roles in their colour, area roles
// on their colour with the contrasting text colour. A set with 5 colours shows
// only 5 rows' data, whatever roles they belong to.
TEST(Colorsets, RoleModel) {
    const QString dir = folder();
    writeColours(dir + QStringLiteral("/Five.xml"),
                 colorsFile("    <color name=\"comment\" value=\"0,128,0\"/>\n"
                            "    <color name=\"line\" value=\"20,20,20\"/>\n"
                            "    <color name=\"clsn2\" value=\"200,200,0\"/>\n"
                            "    <color name=\"x1\" value=\"1,1,1\"/>\n"
                            "    <color name=\"x2\" value=\"1,1,1\"/>\n"));
    QColorsetManager sets(dir);
    QAbstractItemModelTester tester(&sets, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(sets.rowCount(), 19);
    EXPECT_FALSE(sets.data(sets.index(0)).isValid());
    ASSERT_TRUE(sets.load(QStringLiteral("Five"), false));

    const char *keys[] = {"comment",  "block", "number", "string",      "keyword",     "value", "controller",
                          "trigger",  "const", "paren",  "paren_range", "block_range", "line",  "back_start",
                          "back_end", "clsn1", "clsn2",  "clsn1def",    "clsn2def"};
    for (int row = 0; row < 19; ++row)
        EXPECT_EQ(QColorsetManager::roleKey(row), QLatin1String(keys[row])) << row;
    EXPECT_TRUE(QColorsetManager::roleKey(19).isEmpty());
    EXPECT_TRUE(QColorsetManager::roleKey(-1).isEmpty());

    EXPECT_EQ(sets.data(sets.index(0)).toString(), QStringLiteral("Comments"));
    EXPECT_EQ(sets.data(sets.index(4)).toString(), QStringLiteral("Block parameter"));
    EXPECT_EQ(sets.data(sets.index(0), Qt::ForegroundRole).value<QColor>(), QColor(0, 128, 0));
    EXPECT_FALSE(sets.data(sets.index(0), Qt::BackgroundRole).isValid());
    // Row 1 ("block") is not in the set: black.
    EXPECT_EQ(sets.data(sets.index(1), Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
    EXPECT_FALSE(sets.data(sets.index(4), Qt::ToolTipRole).isValid());
    // Rows from 5 on have no data: the set holds 5 colours.
    EXPECT_FALSE(sets.data(sets.index(5)).isValid());
    EXPECT_FALSE(sets.data(sets.index(12), Qt::BackgroundRole).isValid());

    // With every role present, the area rows show their colour.
    for (int row = 0; row < 19; ++row)
        sets.colors[QColorsetManager::roleKey(row)];
    sets.colors[QStringLiteral("line")].color = QColor(20, 20, 20);
    sets.colors[QStringLiteral("clsn2")].color = QColor(200, 200, 0);
    EXPECT_EQ(sets.data(sets.index(12)).toString(), QStringLiteral("Line highlight"));
    EXPECT_EQ(sets.data(sets.index(12), Qt::BackgroundRole).value<QColor>(), QColor(20, 20, 20));
    EXPECT_EQ(sets.data(sets.index(12), Qt::ForegroundRole).value<QColor>(), QColor(Qt::white));
    EXPECT_EQ(sets.data(sets.index(16), Qt::BackgroundRole).value<QColor>(), QColor(200, 200, 0));
    EXPECT_EQ(sets.data(sets.index(16), Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
}

// The set the editor ships: every role, and a save of it gives the same file.
TEST(Colorsets, ShippedClassicSet) {
    ScriptedPrompt prompt;
    QColorsetManager sets(shipped);
    EXPECT_EQ(sets.count(), 2);
    ASSERT_TRUE(sets.load(QStringLiteral("Classic"), false));
    EXPECT_EQ(sets.colors.size(), 19);
    for (int row = 0; row < 19; ++row)
        EXPECT_TRUE(sets.colors.value(QColorsetManager::roleKey(row)).color.isValid()) << row;
    const QString copy = QDir::current().absoluteFilePath(QStringLiteral("Classic.xml"));
    ASSERT_TRUE(sets.save(copy, false));
    EXPECT_EQ(readColours(copy), readColours(shipped + QStringLiteral("/Classic.xml")));
    EXPECT_TRUE(prompt.boxes.isEmpty());
}

} // namespace
