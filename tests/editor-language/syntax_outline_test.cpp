// The engine-language outline: tree dumps of fixture texts, the variables
// view, line lookups, script queries and the model's notifications.
#include <QAbstractItemModelTester>
#include <QIcon>
#include <QImage>
#include <QSignalSpy>

#include "editor/language/qtarkosyntaxhierarchy.h"
#include "editor/settings/qiconsetmanager.h"
#include "tests/editor-language/syntax_support.h"

namespace {

// Joins without a trailing newline, so the element at index n becomes text block n, which is line
// n + 1 in the trailing numbers of the fixtures. An empty string keeps its blank line: {"a", "",
// "b"} gives "a\n\nb".
QString joinLines(std::initializer_list<const char *> lines) {
    QStringList out;
    for (const char *l : lines)
        out << QString::fromUtf8(l);
    return out.join(QLatin1Char('\n'));
}

// Outline view through the model: "kind 'name' =value @line", indented by depth.
QString dumpOutline(QTarkoSyntaxHierarchy &h, const QModelIndex &parent = QModelIndex(), int depth = 0) {
    QString out;
    for (int r = 0; r < h.rowCount(parent); ++r) {
        const QModelIndex i = h.index(r, 0, parent);
        // The cast relies on the index carrying an OutlineNode, so this dump belongs to the
        // outline view. The tests call it before they switch to the variables view, which has
        // dumpVariables for its own tree.
        const auto *node = static_cast<const OutlineNode *>(i.internalPointer());
        // An empty kind leaves its separating space in place. A row at depth 1 without a kind
        // therefore starts with three spaces, two of indent and one separator, and the expected
        // dumps below depend on that.
        out += QString(depth * 2, QLatin1Char(' ')) + node->kind + " '" + h.data(i).toString() + "'";
        // The value is left out when empty, so a missing "=" in a dump means that the node holds
        // no value, not that the source line had none.
        if (!node->value.isEmpty()) out += " =" + node->value;
        out += QStringLiteral(" @%1\n").arg(h.lineOf(i));
        // Each dump also checks that parent() leads back to the index the row was reached from. A
        // mismatch is reported without stopping the walk.
        EXPECT_EQ(h.parent(i), parent);
        out += dumpOutline(h, i, depth + 1);
    }
    return out;
}

// Variables view: "Integer 3: a, b" for every variable that has usages.
QString dumpVariables(QTarkoSyntaxHierarchy &h) {
    QString out;
    for (int g = 0; g < h.rowCount(); ++g) {
        const QModelIndex group = h.index(g, 0);
        for (int v = 0; v < h.rowCount(group); ++v) {
            const QModelIndex var = h.index(v, 0, group);
            // The groups hold a row for each possible variable, used or not. Without this skip a
            // dump would list 100 rows, most of them with nothing after the colon.
            if (h.rowCount(var) == 0) continue;
            QStringList users;
            for (int u = 0; u < h.rowCount(var); ++u) {
                const QModelIndex usage = h.index(u, 0, var);
                users << QStringLiteral("%1@%2").arg(h.data(usage).toString()).arg(h.lineOf(usage));
            }
            out += h.data(group).toString() + " " + h.data(var).toString() + ": " + users.join(", ") + "\n";
        }
    }
    return out;
}

const QString stateFile = joinLines({
    "; file comment",                         // 1
    "[Statedef 200]",                         // 2
    "type = S",                               // 3
    "anim = 200",                             // 4
    "",                                       // 5
    "; Hit",                                  // 6
    "[State 200, 1]",                         // 7
    "type = VarSet",                          // 8
    "trigger1 = 1",                           // 9
    "v = 3",                                  // 10
    "trigger2 = var(70) := 1",                // 11
    "",                                       // 12
    "; 200, 2",                               // 13
    "[State 200, 2]",                         // 14
    "type = VarSet",                          // 15
    "fv = 2",                                 // 16
    "",                                       // 17
    "; blank below",                          // 18
    "",                                       // 19
    "[Statedef 201]",                         // 20
    "type = A",                               // 21
    "",                                       // 22
    "[State 201, x]",                         // 23
    "type = VarRangeSet",                     // 24
    "first = 10",                             // 25
    "last = 20",                              // 26
    "trigger1 = var(12):=1 && var(13) := 2",  // 27
    "trigger2 = var(12) := 3 ; var(14) := 1", // 28
});

} // namespace

TEST(SyntaxOutline, StateFileTreeAndVariables) {
    QTarkoSyntaxHierarchy h;
    // The tester listens to the model's signals and checks its consistency after each change. In
    // Fatal mode a broken index or row count ends the run at once instead of adding a failure.
    QAbstractItemModelTester tester(&h, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy updated(&h, &QSyntaxHierarchy::updated);
    h.rebuild(stateFile);
    EXPECT_EQ(updated.count(), 1);
    // The kind comes from the section's type line in lower case: "type = S" gives "s" and "type =
    // VarRangeSet" gives "varrangeset". The controllers are nested below the state whose header
    // precedes them.
    EXPECT_EQ(dumpOutline(h), QStringLiteral("s '200 - file comment' @2\n"
                                             "  varset '200, 1 - Hit' @7\n"
                                             "  varset '200, 2' @14\n"
                                             "a '201' @20\n"
                                             "  varrangeset '201, x' @23\n"));
    h.setMode(QTarkoSyntaxHierarchy::VariablesView);
    ASSERT_EQ(h.rowCount(), 2);
    EXPECT_EQ(h.data(h.index(0, 0)).toString(), QStringLiteral("Integer"));
    EXPECT_EQ(h.data(h.index(1, 0)).toString(), QStringLiteral("Float"));
    EXPECT_EQ(h.rowCount(h.index(0, 0)), 60);
    EXPECT_EQ(h.rowCount(h.index(1, 0)), 40);
    // Row and variable number agree: the integers run from 0 to 59 and the floats from 0 to 39, so
    // the last integer row is labelled "59".
    EXPECT_EQ(h.data(h.index(59, 0, h.index(0, 0))).toString(), QStringLiteral("59"));
    EXPECT_EQ(dumpVariables(h), QStringLiteral("Integer 3: 200 - file comment@2\n"
                                               "Integer 10: 201@20\n"
                                               "Integer 12: 201@20\n"
                                               "Integer 13: 201@20\n"
                                               "Float 2: 200 - file comment@2\n"));
    // A group has no place in the text, and 0 says so, since real lines start at 1.
    EXPECT_EQ(h.lineOf(h.index(0, 0)), 0);
    EXPECT_FALSE(h.data(h.index(0, 0), Qt::DecorationRole).isValid());
}

// An element's icon is the current icon set's icon named "st_" and its kind: a set that draws the
// VarSet controllers gives them their picture, and the kinds it has no icon for (the state) none.
TEST(SyntaxOutline, ElementIconsComeFromTheIconSet) {
    // The folder lies below the working directory and outlives the run, so what an earlier run
    // left there is removed before the set is written.
    const QString folder = QDir::current().absoluteFilePath(QStringLiteral("outline_icons"));
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/Plain")));
    QImage dot(16, 16, QImage::Format_ARGB32);
    dot.fill(Qt::red);
    ASSERT_TRUE(dot.save(folder + QStringLiteral("/Plain/varset.png")));
    QFile map(folder + QStringLiteral("/Plain/Iconset.xml"));
    ASSERT_TRUE(map.open(QIODevice::WriteOnly));
    map.write("<!DOCTYPE ZWQIconsetML>\n<iconset>\n    <icon name=\"st_varset\" file=\"varset.png\"/>\n"
              "</iconset>\n");
    // QFile buffers its writes. Closing here puts the map on disk before the icon manager reads
    // it.
    map.close();

    QTarkoSyntaxHierarchy h;
    h.rebuild(stateFile);
    const QModelIndex state = h.index(0, 0), varset = h.index(0, 0, state);
    // The icon's name is built from this kind. Checking it first separates a wrong kind from a
    // failure in the icon lookup.
    ASSERT_EQ(static_cast<const OutlineNode *>(varset.internalPointer())->kind, QStringLiteral("varset"));
    {
        // The manager registers itself as the instance when it is constructed, and the model finds
        // it there. The inner block ends its life early so that the last check runs without a
        // manager, on the same model and the same index.
        QIconsetManager icons(folder);
        ASSERT_EQ(QIconsetManager::instance(), &icons);
        icons.apply(QStringLiteral("Plain"), nullptr, true);
        const QIcon icon = h.data(varset, Qt::DecorationRole).value<QIcon>();
        ASSERT_FALSE(icon.isNull());
        EXPECT_EQ(icon.pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));
        // The state's kind is "s", and the set has no "st_s" entry.
        EXPECT_TRUE(h.data(state, Qt::DecorationRole).value<QIcon>().isNull());
    }
    // without a manager, no icon
    EXPECT_TRUE(h.data(varset, Qt::DecorationRole).value<QIcon>().isNull());
}

TEST(SyntaxOutline, IndexOfLine) {
    QTarkoSyntaxHierarchy h;
    h.rebuild(stateFile);
    const struct {
        int block;
        const char *name;
    } cases[] = {{0, nullptr},
                 {1, "200 - file comment"},
                 {2, "200 - file comment"},
                 {6, "200, 1 - Hit"},
                 {9, "200, 1 - Hit"},
                 {13, "200, 2"},
                 {19, "201"},
                 {22, "201, x"},
                 {27, "201, x"},
                 {500, "201, x"}};
    for (const auto &c : cases) {
        // Adds the block number to each failure, since the checks below are the same for all
        // cases.
        SCOPED_TRACE(c.block);
        const QModelIndex i = h.indexOfLine(c.block);
        if (!c.name) {
            EXPECT_FALSE(i.isValid());
            continue;
        }
        ASSERT_TRUE(i.isValid());
        EXPECT_EQ(h.data(i).toString(), QString::fromUtf8(c.name));
        // The index is the model's own.
        EXPECT_EQ(i, h.index(i.row(), 0, h.parent(i)));
    }
    // The outline tree answers also while the variables view is shown.
    h.setMode(QTarkoSyntaxHierarchy::VariablesView);
    // Going to the variables view and back must leave the line lookup intact without a rebuild.
    h.setMode(0);
    EXPECT_EQ(h.data(h.indexOfLine(9)).toString(), QStringLiteral("200, 1 - Hit"));
}

TEST(SyntaxOutline, DefinitionSectionsCommandsAndQueries) {
    QTarkoSyntaxHierarchy h;
    QAbstractItemModelTester tester(&h, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The values drop their quotes and trailing comments. A key that starts with a digit ("1 = 2")
    // gives no row, but the keys after it in [Data] still do. In [Remap] nothing after the bare
    // "3" appears. Command sections may give the name before or after the command, or not at all.
    h.rebuild(joinLines({
        "[Info]",                       // 1
        "name = \"Tester\"",            // 2
        "displayname = \"The Tester\"", // 3
        "author = \"me\" ; comment",    // 4
        "",                             // 5
        "[Files]",                      // 6
        "cmd = tester.cmd",             // 7
        "st = tester.cns ; states",     // 8
        "",                             // 9
        "[Data]",                       // 10
        "life = 1000 ; hit points",     // 11
        "power = 3000",                 // 12
        "attack",                       // 13
        "1 = 2",                        // 14
        "defence = 100",                // 15
        "",                             // 16
        "[en.Quotes]",                  // 17
        "victory1 = \"Well done\"",     // 18
        "x = 3",                        // 19
        "[Command]",                    // 20
        "name = \"QCF_x\"",             // 21
        "command = ~D, DF, F, x",       // 22
        "[Begin Action 200] ; punch",   // 23
        "200,0, 0,0, 5",                // 24
        "[Command]",                    // 25
        "command = x",                  // 26
        "name = \"QCF_x\"",             // 27
        "[Command]",                    // 28
        "name = \"hold\"",              // 29
        "[Command]",                    // 30
        "command = a",                  // 31
        "[Remap]",                      // 32
        "x = y",                        // 33
        "3",                            // 34
        "a = b",                        // 35
    }));
    EXPECT_EQ(dumpOutline(h), QStringLiteral("info 'Info' @1\n"
                                             "   'name' @2\n"
                                             "   'displayname' =The Tester @3\n"
                                             "   'author' =me @4\n"
                                             "files 'Files' @6\n"
                                             "   'cmd' =tester.cmd @7\n"
                                             "   'st' =tester.cns @8\n"
                                             "const 'Data' @10\n"
                                             "   'life' =1000 @11\n"
                                             "   'power' =3000 @12\n"
                                             "   'attack' @13\n"
                                             "   'defence' =100 @15\n"
                                             "quote 'en.Quotes' @17\n"
                                             "   'Well done' @18\n"
                                             "commands 'Commands' @20\n"
                                             "  command 'QCF_x' @20\n"
                                             "  command 'QCF_x' @25\n"
                                             "  command 'hold' @28\n"
                                             "  command '' @30\n"
                                             "anim 'Begin Action 200' @23\n"
                                             "remap 'Remap' @32\n"
                                             "   'x' =y @33\n"));
    EXPECT_EQ(h.title(), QStringLiteral("Tester"));
    // This is not the number of command rows: the outline above has four.
    EXPECT_EQ(h.commandCount(), 3);
    EXPECT_EQ(h.findValue("Data", "life"), QStringLiteral("1000"));
    // Section and key are both matched without regard to case.
    EXPECT_EQ(h.findValue("data", "LIFE"), QStringLiteral("1000"));
    EXPECT_EQ(h.findValue("Info", "author"), QStringLiteral("me"));
    EXPECT_EQ(h.findValue("Files", "st"), QStringLiteral("tester.cns"));
    // A missing key and a missing section both give a null string.
    EXPECT_TRUE(h.findValue("Data", "missing").isNull());
    EXPECT_TRUE(h.findValue("Size", "life").isNull());
    EXPECT_TRUE(h.sectionExists("info"));
    EXPECT_TRUE(h.sectionExists("FILES"));
    EXPECT_FALSE(h.sectionExists("Statedef"));
}

TEST(SyntaxOutline, StatesOutsideDefinitionsEmptyTextsAndPools) {
    QTarkoSyntaxHierarchy h;
    QAbstractItemModelTester tester(&h, QAbstractItemModelTester::FailureReportingMode::Fatal);
    h.rebuild(
        joinLines({"[State -1, a]", "type = VarAdd", "v = 5", "[Statedef 0]", "[State 0, b]", "fv = 1"}));
    // A controller with no state before it becomes a top-level row. A Statedef without a type line
    // gets the kind "s", whereas a controller without one gets an empty kind.
    EXPECT_EQ(dumpOutline(h), QStringLiteral("varadd '-1, a' @1\n"
                                             "s '0' @4\n"
                                             "   '0, b' @5\n"));
    h.setMode(QTarkoSyntaxHierarchy::VariablesView);
    EXPECT_EQ(dumpVariables(h), QStringLiteral("Integer 5: @0\n"));

    // A text without sections: no outline rows, the variables view keeps its groups.
    h.rebuild(QStringLiteral("; only\nx = 1\n"));
    // The two groups, Integer and Float, remain although no variable is used.
    EXPECT_EQ(h.rowCount(), 2);
    EXPECT_EQ(dumpVariables(h), QString());
    h.setMode(0);
    EXPECT_EQ(h.rowCount(), 0);

    // An empty text: nothing at all, and no update.
    QSignalSpy updated(&h, &QSyntaxHierarchy::updated);
    h.rebuild(QString());
    EXPECT_EQ(updated.count(), 0);
    EXPECT_EQ(h.rowCount(), 0);
    h.setMode(QTarkoSyntaxHierarchy::VariablesView);
    // Unlike a text without sections, an empty text removes the groups too.
    EXPECT_EQ(h.rowCount(), 0);

    // Records are reused across rebuilds; purging drops only the free ones.
    h.rebuild(stateFile);
    // The second rebuild gives back the records of the first while building the same tree again,
    // so the pools have been in use before the purge.
    h.rebuild(stateFile);
    // The purge is static and runs while this model still holds its nodes. The row count checked
    // afterwards shows that the records in use survived.
    QTarkoSyntaxHierarchy::purgePools();
    h.setMode(0);
    EXPECT_EQ(h.rowCount(), 2);
}

TEST(SyntaxOutline, ModeSwitchAnnouncesRowsAndKeepsBothTrees) {
    QTarkoSyntaxHierarchy h;
    QAbstractItemModelTester tester(&h, QAbstractItemModelTester::FailureReportingMode::Fatal);
    h.rebuild(stateFile);
    // The spies are created after the rebuild, so the counts below come from the mode switches
    // alone.
    QSignalSpy removed(&h, &QAbstractItemModel::rowsAboutToBeRemoved);
    QSignalSpy inserted(&h, &QAbstractItemModel::rowsInserted);
    h.setMode(QTarkoSyntaxHierarchy::VariablesView);
    ASSERT_EQ(removed.count(), 1);
    // Argument 2 of both signals is the last row, counted from 0, so 1 stands for two rows.
    EXPECT_EQ(removed[0][2].toInt(), 1); // outline rows 0..1
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted[0][2].toInt(), 1); // the two groups
    h.setMode(QTarkoSyntaxHierarchy::VariablesView);
    // Setting the mode that is already shown announces nothing.
    EXPECT_EQ(removed.count(), 1);
    h.setMode(0);
    EXPECT_EQ(removed.count(), 2);
    EXPECT_EQ(inserted.count(), 2);
    EXPECT_EQ(h.rowCount(), 2);
    // The outline is back without a rebuild, so the switch changes which tree is shown and
    // discards neither.
    EXPECT_EQ(h.data(h.index(1, 0)).toString(), QStringLiteral("201"));
    EXPECT_EQ(h.flags(h.index(1, 0)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    EXPECT_EQ(h.flags(QModelIndex()), Qt::NoItemFlags);
    EXPECT_FALSE(h.headerData(0, Qt::Horizontal).isValid());
}
