// The settings store: its defaults, config.xml written and read back, the
// engine list as a model and as engine keys, and the configuration files that
// must never be lost (one that did not load, one whose new content could not
// be written whole).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QSignalSpy>

#include "editor/settings/codepages.h"
#include "editor/settings/qtarkomodel.h"
#include "tests/common/files.h"
#include "tests/editor-common/fifoguard.h"
#include "tests/editor-common/scriptedprompt.h"
#include "tests/editor-common/unusablepictures.h"
#include "tests/editor-common/qtfiles.h"

namespace {

QString here(const QString &name) {
    return QDir::current().absoluteFilePath(name);
}

QByteArray configFile(const QByteArray &elements) {
    return "<!DOCTYPE ZWQConfigML>\n<configuration>\n" + elements + "</configuration>\n";
}

QByteArray engineElements(int n, const QByteArray &name) {
    const QByteArray key = "tarko_" + QByteArray::number(n) + "_";
    return "    <config name=\"" + key + "name\" value=\"" + name + "\"/>\n" + "    <config name=\"" + key +
           "exe\" value=\"/games/" + name + "/tarko\"/>\n" + "    <config name=\"" + key +
           "params\" value=\"-p1 %" + QByteArray::number(n) + "\"/>\n" + "    <config name=\"" + key +
           "icon\" value=\"\"/>\n";
}

QStringList entryNames(const QTarkoModel &store) {
    QStringList names;
    for (int row = 0; row < store.rowCount(); ++row)
        names << store.entry(row).name;
    return names;
}

// ---------------------------------------------------------------------------

struct Default {
    const char *key;
    QMetaType::Type type;
    QVariant value;
};

TEST(SettingsStore, HoldsTheDefaultsOfEveryKey) {
    const QVariant none = QString();
    const Default table[] = {
        {"language", QMetaType::QString, QStringLiteral("en-us")},
        {"preset", QMetaType::QString, QStringLiteral("Classic")},
        {"iconset", QMetaType::QString, none},
        {"stylesheet", QMetaType::QString, none},
        {"colorset", QMetaType::QString, none},
        {"window_left", QMetaType::Int, 0},
        {"window_top", QMetaType::Int, 0},
        {"window_width", QMetaType::Int, 580},
        {"window_height", QMetaType::Int, 750},
        {"window_state", QMetaType::Int, 0},
        {"show_left_panel", QMetaType::Bool, true},
        {"show_right_panel", QMetaType::Bool, true},
        {"cache_type", QMetaType::Int, 0},
        {"cache_compression", QMetaType::Bool, true},
        {"undo_limit", QMetaType::Int, 64},
        {"backup_onload", QMetaType::Bool, false},
        {"ask_save_palettes", QMetaType::Bool, true},
        {"default_codepage", QMetaType::Int, 0},
        {"enable_file_watcher", QMetaType::Bool, false},
        {"sort_file_names", QMetaType::Bool, true},
        {"max_history", QMetaType::Int, 30},
        {"confirm_delete", QMetaType::Bool, true},
        {"confirm_close", QMetaType::Bool, true},
        {"confirm_editimg", QMetaType::Bool, true},
        {"show_addsprite_dialog", QMetaType::Bool, true},
        {"show_addsound_dialog", QMetaType::Bool, true},
        {"show_addpalette_dialog", QMetaType::Bool, true},
        {"switch_to_imgpal", QMetaType::Bool, true},
        {"show_trans_color", QMetaType::Bool, false},
        {"use_opengl", QMetaType::Bool, false},
        {"zoom_level", QMetaType::Int, 2},
        {"zoom_mode", QMetaType::Int, 1},
        {"main_axis_x", QMetaType::Int, 150},
        {"main_axis_y", QMetaType::Int, 250},
        {"onion_effect", QMetaType::Int, 1},
        {"onion_opacity", QMetaType::Int, 100},
        {"thumb_size", QMetaType::Int, 64},
        {"show_spr_cross", QMetaType::Bool, true},
        {"show_anim_cross", QMetaType::Bool, true},
        {"show_rulers", QMetaType::Bool, true},
        {"show_clsn1", QMetaType::Bool, true},
        {"show_clsn2", QMetaType::Bool, true},
        {"show_clsn_def1", QMetaType::Bool, true},
        {"show_clsn_def2", QMetaType::Bool, true},
        {"clsn_opacity", QMetaType::Int, 100},
        {"background_type", QMetaType::Int, 1},
        {"background_x", QMetaType::Int, -213},
        {"background_y", QMetaType::Int, -208},
        {"background_file", QMetaType::QString, none},
        {"crosshair_type", QMetaType::Int, 0},
        {"crosshair_sprite", QMetaType::QString, none},
        {"crosshair_animation", QMetaType::QString, none},
        {"crosshair_extra", QMetaType::QString, none},
        {"font_name", QMetaType::QString, QStringLiteral("Courier")},
        {"font_size", QMetaType::Int, 10},
        {"code_line_numbers", QMetaType::Bool, true},
        {"code_highlight_line", QMetaType::Bool, true},
        {"code_highlight_blocks", QMetaType::Bool, false},
        {"code_folding_markers", QMetaType::Bool, true},
        {"code_paren_matching", QMetaType::Bool, true},
        {"show_sctrl_list", QMetaType::Bool, true},
        {"auto_expand_tree", QMetaType::Bool, false},
    };
    QTarkoModel store;
    EXPECT_EQ(store.settings.size(), int(std::size(table)));
    EXPECT_EQ(std::size(table), 62u);
    for (const Default &d : table) {
        SCOPED_TRACE(d.key);
        ASSERT_TRUE(store.contains(QLatin1String(d.key)));
        const QVariant v = store.settings.value(QLatin1String(d.key));
        EXPECT_EQ(int(v.type()), int(d.type));
        EXPECT_EQ(v, d.value);
    }

    // The defaults come back over any change, and the engine list stays.
    store.settings[QStringLiteral("undo_limit")] = 3;
    store.settings[QStringLiteral("mine")] = QStringLiteral("x");
    store.addEntry(QStringLiteral("Engine"), QStringLiteral("/e/tarko"), QString(), QString());
    store.loadDefaults();
    EXPECT_EQ(store.settings.size(), 62);
    EXPECT_EQ(store.settings[QStringLiteral("undo_limit")].toInt(), 64);
    EXPECT_EQ(store.rowCount(), 1);

    // A key never written reads as nothing and is inserted.
    EXPECT_EQ(store.settings[QStringLiteral("last_tarko")].toInt(), 0);
    EXPECT_FALSE(store.settings.value(QStringLiteral("last_tarko")).isValid());
    EXPECT_EQ(store.settings.size(), 63);
}

// A store of a few keys of each kind and two engines gives this file, byte for
// byte: the document type line, one "config" element per key in key order with
// "name" before "value", the engine keys rewritten from the list, text escaped.
TEST(SettingsStore, WritesTheConfigurationFileByteForByte) {
    QTarkoModel store;
    store.settings.clear();
    store.settings[QStringLiteral("zoom_level")] = 4;
    store.settings[QStringLiteral("background_x")] = -213;
    store.settings[QStringLiteral("use_opengl")] = true;
    store.settings[QStringLiteral("confirm_close")] = false;
    store.settings[QStringLiteral("font_name")] = QStringLiteral("Courier <New> & \"Mono\"");
    store.settings[QStringLiteral("language")] = QString::fromUtf8("fran\xc3\xa7"
                                                                   "ais");
    store.settings[QStringLiteral("last_tarko")];
    store.settings[QStringLiteral("tarko_7_name")] = QStringLiteral("stale");
    store.addEntry(QStringLiteral("Main"), QStringLiteral("/games/main/tarko"),
                   QStringLiteral("-p1 %0 -p2 %1"), QString());
    store.addEntry(QStringLiteral("Old"), QStringLiteral("C:\\Old\\tarko.exe"), QString(),
                   QStringLiteral("old.png"));
    const QString path = here(QStringLiteral("config.xml"));
    ASSERT_TRUE(store.save(path)) << store.errorString().toStdString();
    const QByteArray expected =
        "<!DOCTYPE ZWQConfigML>\n"
        "<configuration>\n"
        "    <config name=\"background_x\" value=\"-213\"/>\n"
        "    <config name=\"confirm_close\" value=\"false\"/>\n"
        "    <config name=\"font_name\" value=\"Courier &lt;New&gt; &amp; &quot;Mono&quot;\"/>\n"
        "    <config name=\"language\" value=\"fran\xc3\xa7"
        "ais\"/>\n"
        "    <config name=\"last_tarko\" value=\"\"/>\n"
        "    <config name=\"tarko_0_exe\" value=\"/games/main/tarko\"/>\n"
        "    <config name=\"tarko_0_icon\" value=\"\"/>\n"
        "    <config name=\"tarko_0_name\" value=\"Main\"/>\n"
        "    <config name=\"tarko_0_params\" value=\"-p1 %0 -p2 %1\"/>\n"
        "    <config name=\"tarko_0_stage_params\" value=\"basic basic -p2.ai 1 -s %0\"/>\n"
        "    <config name=\"tarko_1_exe\" value=\"C:\\Old\\tarko.exe\"/>\n"
        "    <config name=\"tarko_1_icon\" value=\"old.png\"/>\n"
        "    <config name=\"tarko_1_name\" value=\"Old\"/>\n"
        "    <config name=\"tarko_1_params\" value=\"\"/>\n"
        "    <config name=\"tarko_1_stage_params\" value=\"basic basic -p2.ai 1 -s %0\"/>\n"
        "    <config name=\"use_opengl\" value=\"true\"/>\n"
        "    <config name=\"zoom_level\" value=\"4\"/>\n"
        "</configuration>\n";
    EXPECT_EQ(readAll(path).toStdString(), expected.toStdString());
    // The settings mirror the list; the stale engine key is gone.
    EXPECT_EQ(store.settings[QStringLiteral("tarko_1_name")].toString(), QStringLiteral("Old"));
    EXPECT_FALSE(store.contains(QStringLiteral("tarko_7_name")));

    // It reads back: every value a string, converting as it was.
    QTarkoModel back;
    ASSERT_TRUE(back.load(path));
    EXPECT_EQ(back.settings[QStringLiteral("font_name")].toString(),
              QStringLiteral("Courier <New> & \"Mono\""));
    EXPECT_EQ(back.settings[QStringLiteral("use_opengl")], QVariant(QStringLiteral("true")));
    EXPECT_TRUE(back.settings[QStringLiteral("use_opengl")].toBool());
    EXPECT_FALSE(back.settings[QStringLiteral("confirm_close")].toBool());
    EXPECT_EQ(back.settings[QStringLiteral("background_x")].toInt(), -213);
    EXPECT_EQ(back.settings[QStringLiteral("last_tarko")], QVariant(QString()));
    EXPECT_EQ(back.settings[QStringLiteral("last_tarko")].toInt(), 0);
    ASSERT_EQ(back.rowCount(), 2);
    EXPECT_EQ(back.entry(1).exe, QStringLiteral("C:\\Old\\tarko.exe"));
    EXPECT_EQ(back.entry(1).icon, QStringLiteral("old.png"));
    EXPECT_EQ(back.entry(0).params, QStringLiteral("-p1 %0 -p2 %1"));
}

TEST(SettingsStore, FileOverlaysTheDefaults) {
    const QString path = here(QStringLiteral("config.xml"));
    writeAll(path, configFile("    <config name=\"undo_limit\" value=\"12\"/>\n"
                              "    <config name=\"undo_limit\" value=\"16\"/>\n"
                              "    <config name=\"future_key\" value=\"kept\"/>\n"
                              "    <config value=\"no name\"/>\n"
                              "    <config name=\"no_value\"/>\n"
                              "    <other name=\"zoom_level\" value=\"9\"/>\n"));
    QTarkoModel store;
    ASSERT_TRUE(store.load(path));
    EXPECT_EQ(store.settings[QStringLiteral("undo_limit")].toInt(), 16);
    EXPECT_EQ(store.settings[QStringLiteral("zoom_level")].toInt(), 2);
    EXPECT_EQ(store.settings[QStringLiteral("window_width")].toInt(), 580);
    EXPECT_EQ(store.settings[QString()].toString(), QStringLiteral("no name"));
    EXPECT_EQ(store.settings[QStringLiteral("no_value")], QVariant(QString()));
    ASSERT_TRUE(store.save(path));
    QTarkoModel again;
    ASSERT_TRUE(again.load(path));
    EXPECT_EQ(again.settings[QStringLiteral("future_key")].toString(), QStringLiteral("kept"));
    EXPECT_EQ(again.settings.size(), 62 + 3);
}

// The numbers that size, place or choose something are held to the values the
// editor works with: one outside them (also one past 32 or 64 bits, which Qt
// reads as 0, and a text that is no number) gives way to the key's default (or
// to nothing, for a key without one) and is named with its key and value; one
// inside them stays as the file has it, and so does an empty value.
TEST(SettingsStore, NumbersOutsideTheirRangeGiveWayToTheDefault) {
    struct Case {
        const char *key;
        const char *value;
        const char *kept;  // the value afterwards; null: the key is gone
        const char *range; // the range a warning names; null: no warning
        bool number;       // the warning says "out of range", else "is not a number"
    };
    const Case cases[] = {
        {"main_toolbar", "16", nullptr, "0, 1, 2, 4 or 8", true},
        {"extra_toolbar", "2147483647", nullptr, "0, 1, 2, 4 or 8", true},
        {"action_list_area", "3", nullptr, "0, 1, 2, 4 or 8", true},
        {"main_toolbar", "8", "8", nullptr, true},
        {"window_width", "2147483647", "580", "0 to 16384", true},
        {"window_height", "-750", "750", "0 to 16384", true},
        {"window_left", "-40", "-40", nullptr, true},
        {"window_state", "16", "0", "0 to 15", true},
        {"font_size", "1000000", "10", "0 to 99", true},
        {"thumb_size", "0", "64", "1 to 1024", true},
        {"onion_effect", "4", "1", "0 to 3", true},
        {"crosshair_type", "-2147483648", "0", "0 to 2", true},
        {"background_x", "2001", "-213", "-2000 to 2000", true},
        {"calculator_y", "40000", nullptr, "-32768 to 32767", true},
        // past 32 and 64 bits: Qt reads them as 0, which would fit
        {"max_history", "9223372036854775808", "30", "0 to 1000", true},
        {"window_left", "4294967296", "0", "-32768 to 32767", true},
        {"cache_type", "-99999999999999999999", "0", "0 to 1", true},
        {"undo_limit", "many", "64", "0 to 100000", false},
        {"zoom_level", "2.5", "2", "0 to 255", false},
        {"max_history", "", "", nullptr, true},
        // the engine last chosen is a row of the list, here none but the one added when it is empty
        {"last_tarko", "0", "0", nullptr, true},
        {"last_tarko", "4294967297", nullptr, "0 to 0", true},
    };
    QByteArray elements;
    for (const Case &c : cases)
        elements += QByteArray("    <config name=\"") + c.key + "\" value=\"" + c.value + "\"/>\n";
    // One key at a time: a later element of the same key overwrites the earlier.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value);
        const QString path = here(QStringLiteral("config.xml"));
        writeAll(path,
                 configFile(QByteArray("    <config name=\"") + c.key + "\" value=\"" + c.value + "\"/>\n"));
        QTarkoModel store;
        ASSERT_TRUE(store.load(path));
        const QString key = QLatin1String(c.key);
        if (c.kept) {
            ASSERT_TRUE(store.contains(key));
            EXPECT_EQ(store.settings.value(key).toString(), QLatin1String(c.kept));
        } else {
            EXPECT_FALSE(store.contains(key));
        }
        if (!c.range) {
            EXPECT_TRUE(store.warnings().isEmpty());
            continue;
        }
        const QString then =
            c.kept ? QStringLiteral("using %1").arg(QLatin1String(c.kept)) : QStringLiteral("left unset");
        const QString said = c.number ? QStringLiteral("%1: %2 %3 is out of range (%4), %5")
                                      : QStringLiteral("%1: %2 '%3' is not a number (%4), %5");
        EXPECT_EQ(store.warnings(),
                  QStringList{said.arg(path, key, QLatin1String(c.value), QLatin1String(c.range), then)});
    }
    // All at once: each named, the rest of the file kept.
    const QString path = here(QStringLiteral("config.xml"));
    writeAll(path, configFile(elements + "    <config name=\"undo_limit\" value=\"12\"/>\n"));
    QTarkoModel store;
    ASSERT_TRUE(store.load(path));
    // main_toolbar is 8 at last, max_history empty and undo_limit 12: the other 15 are named
    EXPECT_EQ(store.warnings().size(), 15);
    EXPECT_EQ(store.settings.value(QStringLiteral("undo_limit")).toInt(), 12);
    // A code page beyond the list of this system's code pages.
    writeAll(path, configFile("    <config name=\"default_codepage\" value=\"1000000\"/>\n"));
    ASSERT_TRUE(store.load(path));
    EXPECT_EQ(store.settings.value(QStringLiteral("default_codepage")).toInt(), 0);
    EXPECT_EQ(store.warnings().size(), 1);
}

// The default code page is a number of this system's list of code pages: 0 (the system's own)
// up to the last code page of the list, both kept; one past the last, or below 0, gives way to
// 0 with a warning that names the range.
TEST(SettingsStore, TheDefaultCodePageRunsToTheLastCodePageOfTheList) {
    const int last = codecCount() - 1;
    ASSERT_GT(last, 1) << "this system offers code pages";
    const QString range = QStringLiteral("0 to %1").arg(last);
    const struct {
        int value;
        int kept;
        bool warned;
    } cases[] = {{0, 0, false},       {1, 1, false},       {last - 1, last - 1, false},
                 {last, last, false}, {last + 1, 0, true}, {-1, 0, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        const QString path = here(QStringLiteral("config.xml"));
        writeAll(path, configFile("    <config name=\"default_codepage\" value=\"" +
                                  QByteArray::number(c.value) + "\"/>\n"));
        QTarkoModel store;
        ASSERT_TRUE(store.load(path));
        EXPECT_EQ(store.settings.value(QStringLiteral("default_codepage")).toInt(), c.kept);
        if (c.warned)
            EXPECT_EQ(store.warnings(),
                      QStringList{QStringLiteral("%1: default_codepage %2 is out of range (%3), using 0")
                                      .arg(path)
                                      .arg(c.value)
                                      .arg(range)});
        else
            EXPECT_TRUE(store.warnings().isEmpty());
    }
    // the last number names the last code page of the list
    EXPECT_EQ(codecName(last), QString::fromLatin1(codecList().last()));
}

// The settings that name a set of the program folder are names, never paths
// (one that would lead out of its folder gives way to its default); a picture
// the settings name (the background, the crosshairs, an engine's icon) that is
// there must be one the views can take: a regular file of bounded size and
// pixels, else it gives way to none. Each is named with its key and value; a
// missing picture keeps its setting (a drive may come back); nothing is read
// that is not a regular file, so nothing is ever waited on.
TEST(SettingsStore, PathsThatLeadOutOrAreNoPictureGiveWayToTheDefault) {
    UnusablePictures unusable(here(QStringLiteral("pictures")));
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString png = here(QStringLiteral("pictures/good.png"));
    ASSERT_TRUE(picture.save(png));
    const QString missing = here(QStringLiteral("pictures/missing.png"));
    struct Case {
        QString key, value, kept;
        QString said; // the warning after the file's name; empty: none
    };
    std::vector<Case> cases = {
        {"colorset", "../somefifo", "",
         "colorset '../somefifo' is not a plain name (it may not lead out of its folder), using the "
         "preset's"},
        {"iconset", "..", "",
         "iconset '..' is not a plain name (it may not lead out of its folder), using the preset's"},
        {"stylesheet", "C:\\Styles\\Mine", "",
         "stylesheet 'C:\\Styles\\Mine' is not a plain name (it may not lead out of its folder), using the "
         "preset's"},
        {"preset", "/etc/passwd", "Classic",
         "preset '/etc/passwd' is not a plain name (it may not lead out of its folder), using Classic"},
        {"language", "../../x", "en-us",
         "language '../../x' is not a plain name (it may not lead out of its folder), using en-us"},
        {"colorset", "Dark", "Dark", ""},
        {"background_file", png, png, ""},
        {"background_file", missing, missing, ""},
    };
    for (const UnusablePictures::Case &u : unusable.cases)
        for (const char *key : {"background_file", "crosshair_extra", "tarko_0_icon"})
            cases.push_back(
                {key, u.path, "", QStringLiteral("%1: %2%3, using none").arg(key, u.path, u.said)});
    for (const Case &c : cases) {
        SCOPED_TRACE((c.key + " = " + c.value).toStdString());
        const QString path = here(QStringLiteral("config.xml"));
        {
            QTarkoModel written;
            written.addEntry(QStringLiteral("E"), QStringLiteral("/games/tarko"), QString(),
                             c.key == QLatin1String("tarko_0_icon") ? c.value : QString());
            if (c.key != QLatin1String("tarko_0_icon")) written.settings[c.key] = c.value;
            ASSERT_TRUE(written.save(path));
        }
        QTarkoModel store;
        ASSERT_TRUE(store.load(path));
        EXPECT_EQ(store.settings.value(c.key).toString(), c.kept);
        if (c.key == QLatin1String("tarko_0_icon")) {
            EXPECT_EQ(store.entry(0).icon, c.kept);
        }
        if (c.said.isEmpty())
            EXPECT_TRUE(store.warnings().isEmpty()) << store.warnings().join('\n').toStdString();
        else
            EXPECT_EQ(store.warnings(), QStringList{path + QStringLiteral(": ") + c.said});
    }
    EXPECT_FALSE(unusable.waited());

    // The engine list shows such an icon as the default one: drawn, it reads
    // nothing of the file (the FIFO would hold it).
    QTarkoModel store;
    for (const UnusablePictures::Case &u : unusable.cases)
        store.addEntry(QLatin1String(u.what), QStringLiteral("/games/tarko"), QString(), u.path);
    for (int row = 0; row < store.rowCount(); ++row) {
        SCOPED_TRACE(store.entry(row).name.toStdString());
        const QIcon icon = store.data(store.index(row), Qt::DecorationRole).value<QIcon>();
        icon.pixmap(16, 16);
    }
    EXPECT_FALSE(unusable.waited());
}

// Engines are the numbers with a name key, in ascending order of the number
// (not of the key's text), however many and however spaced; they save back
// numbered from 0.
TEST(SettingsStore, ReadsEveryEngineAndRenumbersThem) {
    struct Case {
        const char *what;
        std::vector<int> numbers;
    };
    const Case cases[] = {
        {"a gap", {0, 1, 3}},
        {"numeric order", {100, 2, 10}},
        {"past fifty", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> numbers = c.numbers;
        if (numbers.empty())
            for (int n = 0; n < 60; ++n)
                numbers.push_back(n);
        QByteArray elements;
        for (int n : numbers)
            elements += engineElements(n, "E" + QByteArray::number(n));
        const QString path = here(QStringLiteral("config.xml"));
        writeAll(path, configFile(elements));

        QTarkoModel store;
        ASSERT_TRUE(store.load(path));
        std::vector<int> sorted = numbers;
        std::sort(sorted.begin(), sorted.end());
        QStringList expected;
        for (int n : sorted)
            expected << QStringLiteral("E%1").arg(n);
        EXPECT_EQ(entryNames(store), expected);
        EXPECT_EQ(store.entry(0).params, QStringLiteral("-p1 %%1").arg(sorted[0]));

        ASSERT_TRUE(store.save(path));
        QTarkoModel back;
        ASSERT_TRUE(back.load(path));
        EXPECT_EQ(entryNames(back), expected);
        for (int i = 0; i < int(sorted.size()); ++i)
            EXPECT_EQ(back.settings[QStringLiteral("tarko_%1_name").arg(i)].toString(), expected[i]);
        EXPECT_FALSE(back.contains(QStringLiteral("tarko_%1_name").arg(sorted.size())));
    }
}

// An engine's parameter line for stage projects is kept as written, an empty
// one too; an engine saved before engines had one gets the default line, so a
// configuration from before plays a stage project as a stage. Editing the four
// fields an engine has always had keeps its stage line.
TEST(SettingsStore, EnginesKeepTheirStageLineAndOnesFromBeforeGetTheDefault) {
    const struct {
        const char *what;
        const char *element; // the stage line's element; null: none
        const char *line;
    } cases[] = {
        {"from before", nullptr, "basic basic -p2.ai 1 -s %0"},
        {"its own", "    <config name=\"tarko_0_stage_params\" value=\"one two -s %0 -rounds 2\"/>\n",
         "one two -s %0 -rounds 2"},
        {"empty", "    <config name=\"tarko_0_stage_params\" value=\"\"/>\n", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = here(QStringLiteral("config.xml"));
        writeAll(path,
                 configFile(engineElements(0, "Kit") + (c.element ? QByteArray(c.element) : QByteArray())));
        QTarkoModel store;
        ASSERT_TRUE(store.load(path));
        ASSERT_EQ(store.rowCount(), 1);
        EXPECT_EQ(store.entry(0).params, QStringLiteral("-p1 %0"));
        EXPECT_EQ(store.entry(0).stageParams, QLatin1String(c.line));

        store.setEntry(0, QStringLiteral("Kit 2"), QStringLiteral("/games/kit/tarko"), QStringLiteral("%0"),
                       QString());
        EXPECT_EQ(store.entry(0).stageParams, QLatin1String(c.line));
        ASSERT_TRUE(store.save(path));
        QTarkoModel back;
        ASSERT_TRUE(back.load(path));
        ASSERT_EQ(back.rowCount(), 1);
        EXPECT_EQ(back.entry(0).name, QStringLiteral("Kit 2"));
        EXPECT_EQ(back.entry(0).stageParams, QLatin1String(c.line));
    }
    // a whole entry replaces the stage line with the rest
    QTarkoModel store;
    QTarkoEntry own{QStringLiteral("Own"), QStringLiteral("/own/tarko"), QStringLiteral("%0 %0"), QString(),
                    QStringLiteral("a b -s %0")};
    store.addEntry(own);
    EXPECT_EQ(store.entry(0).stageParams, QStringLiteral("a b -s %0"));
    own.stageParams.clear();
    store.setEntry(0, own);
    EXPECT_EQ(store.entry(0).stageParams, QString());
    store.addEntry(QStringLiteral("Four"), QString(), QString(), QString());
    EXPECT_EQ(store.entry(1).stageParams, QStringLiteral("basic basic -p2.ai 1 -s %0"));
}

TEST(SettingsStore, EngineKeysThatAreMissingReadEmpty) {
    const QString path = here(QStringLiteral("config.xml"));
    writeAll(path, configFile("    <config name=\"tarko_0_name\" value=\"\"/>\n"
                              "    <config name=\"tarko_1_exe\" value=\"/no/name\"/>\n"
                              "    <config name=\"tarko_02_name\" value=\"leading zero\"/>\n"
                              "    <config name=\"tarko_3_name\" value=\"Three\"/>\n"));
    QTarkoModel store;
    ASSERT_TRUE(store.load(path));
    EXPECT_EQ(entryNames(store), (QStringList{QString(), QStringLiteral("Three")}));
    EXPECT_EQ(store.entry(1).exe, QString());
    EXPECT_TRUE(store.contains(QStringLiteral("tarko_3_exe")));
}

// A file that does not load leaves the defaults (whatever the store held) and
// the engine list as it was, and says why in errorString() (malformed text with
// its line and column); the load itself shows nothing, its caller tells.
TEST(SettingsStore, LoadFailuresLeaveTheDefaults) {
    struct Case {
        const char *what;
        const char *content; // null: no file
        QString said;        // what the reason says after the file's name
    };
    const Case cases[] = {
        {"missing", nullptr, QStringLiteral(" does not exist")},
        {"malformed", "<configuration>\n<config name=\"a\" value=\"1\"></configuration>",
         QStringLiteral(", line 2, column 44: Opening and ending tag mismatch.")},
        {"wrong root",
         "<!DOCTYPE ZWQConfigML>\n<settings>\n    <config name=\"undo_limit\" value=\"5\"/>\n</settings>\n",
         QStringLiteral(" is not a configuration file: its root element is <settings>, not <configuration>")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = here(QStringLiteral("config.xml"));
        QFile::remove(path);
        if (c.content) writeAll(path, c.content);
        ScriptedPrompt prompt;
        QTarkoModel store;
        store.settings[QStringLiteral("undo_limit")] = 5;
        store.addEntry(QStringLiteral("Kept"), QString(), QString(), QString());
        EXPECT_FALSE(store.load(path));
        EXPECT_EQ(store.errorString(), path + c.said) << store.errorString().toStdString();
        EXPECT_EQ(store.settings.size(), 62);
        EXPECT_EQ(store.settings[QStringLiteral("undo_limit")].toInt(), 64);
        EXPECT_EQ(entryNames(store), QStringList{QStringLiteral("Kept")});
        EXPECT_TRUE(prompt.boxes.isEmpty());
    }
}

// A configuration that exists but does not load is never overwritten: the
// save at exit first keeps it as config.xml.bad, byte for byte, and says so
// once; the next save just writes.
TEST(SettingsStore, KeepsAConfigurationItCouldNotReadBeforeSaving) {
    QTarkoModel good;
    good.settings[QStringLiteral("undo_limit")] = 9;
    good.addEntry(QStringLiteral("Mine"), QStringLiteral("/games/tarko"), QString(), QString());
    const QString goodPath = here(QStringLiteral("good.xml"));
    ASSERT_TRUE(good.save(goodPath));
    const QByteArray whole = readAll(goodPath);

    struct Case {
        const char *what;
        QByteArray content;
    };
    const Case cases[] = {
        {"malformed", whole.left(whole.indexOf("<configuration>")) + "<configuration><config name=\"x\">"},
        {"truncated", whole.left(whole.size() * 2 / 3)},
        {"empty", QByteArray()},
        {"wrong root",
         "<!DOCTYPE ZWQConfigML>\n<confguration>\n    <config name=\"undo_limit\" value=\"9\"/>\n"
         "</confguration>\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = here(QStringLiteral("config.xml"));
        const QString bad = path + QStringLiteral(".bad");
        QFile::remove(bad);
        writeAll(path, c.content);

        ScriptedPrompt prompt;
        QTarkoModel store;
        EXPECT_FALSE(store.load(path));
        const int xmlBoxes = prompt.boxes.size();
        ASSERT_TRUE(store.save(path)) << store.errorString().toStdString();
        EXPECT_EQ(readAll(bad), c.content);
        QTarkoModel reread;
        EXPECT_TRUE(reread.load(path));
        ASSERT_EQ(prompt.boxes.size(), xmlBoxes + 1);
        const ScriptedPrompt::Box &said = prompt.boxes.last();
        EXPECT_EQ(said.icon, QUserPrompt::Warning);
        EXPECT_TRUE(said.text.contains(bad)) << said.text.toStdString();

        // Said once: the next save writes over the file it wrote itself.
        writeAll(bad, "older");
        ASSERT_TRUE(store.save(path));
        EXPECT_EQ(readAll(bad), QByteArray("older"));
        EXPECT_EQ(prompt.boxes.size(), xmlBoxes + 1);
    }

    // A failed load of another file (an import) does not make it forget.
    {
        const QString path = here(QStringLiteral("config.xml"));
        QFile::remove(path + QStringLiteral(".bad"));
        writeAll(path, "<configuration>");
        writeAll(here(QStringLiteral("import.pmc3")), "<configuration>");
        ScriptedPrompt prompt;
        QTarkoModel store;
        EXPECT_FALSE(store.load(path));
        EXPECT_FALSE(store.load(here(QStringLiteral("import.pmc3"))));
        ASSERT_TRUE(store.save(path));
        EXPECT_EQ(readAll(path + QStringLiteral(".bad")), QByteArray("<configuration>"));
    }

    // A configuration that loaded is simply replaced, with nothing said.
    ScriptedPrompt prompt;
    QTarkoModel store;
    ASSERT_TRUE(store.load(goodPath));
    ASSERT_TRUE(store.save(goodPath));
    EXPECT_FALSE(QFile::exists(goodPath + QStringLiteral(".bad")));
    EXPECT_TRUE(prompt.boxes.isEmpty());
}

// What is kept aside is what lies on disk when the save comes, damaged, never
// what the store failed to read earlier: two stores (two windows over one
// program folder) that both failed to read one damaged file keep it once, and
// the second never takes the first one's good settings for damaged; a file
// damaged anew by someone else meanwhile is kept too, under a name of its own
// (config.xml.bad-2, then -3), which the box names: no copy kept before is lost.
TEST(SettingsStore, TheFileKeptAsideIsTheOneDamagedOnDisk) {
    const QString path = here(QStringLiteral("config.xml"));
    const QString bad = path + QStringLiteral(".bad");
    const QByteArray damaged = "<!DOCTYPE ZWQConfigML>\n<configuration>\n    <config name=\"undo_limit\"";
    writeAll(path, damaged);
    ScriptedPrompt prompt;
    QTarkoModel first, second;
    EXPECT_FALSE(first.load(path));
    EXPECT_FALSE(second.load(path));
    first.settings[QStringLiteral("undo_limit")] = 11;
    second.settings[QStringLiteral("undo_limit")] = 22;

    ASSERT_TRUE(second.save(path)) << second.errorString().toStdString();
    EXPECT_EQ(readAll(bad), damaged);
    ASSERT_EQ(prompt.boxes.size(), 1);
    ASSERT_TRUE(first.save(path)) << first.errorString().toStdString();
    EXPECT_EQ(readAll(bad), damaged) << "the damaged file stays the one kept";
    EXPECT_EQ(prompt.boxes.size(), 1) << "nothing else was kept aside";
    QTarkoModel reread;
    ASSERT_TRUE(reread.load(path));
    EXPECT_EQ(reread.settings.value(QStringLiteral("undo_limit")).toInt(), 11);

    // Damaged again by someone else: that file is kept, though this store read the last one, beside
    // the one kept before; and so is the next, past a name that something else holds.
    const QByteArray other = "<configuration><config name=\"zoom_level\" value=\"3\"></configuration>";
    writeAll(path, other);
    ASSERT_TRUE(reread.save(path));
    EXPECT_EQ(readAll(bad), damaged);
    EXPECT_EQ(readAll(bad + QStringLiteral("-2")), other);
    ASSERT_EQ(prompt.boxes.size(), 2);
    EXPECT_TRUE(prompt.boxes[1].text.contains(bad + QStringLiteral("-2 ")))
        << prompt.boxes[1].text.toStdString();
    ASSERT_TRUE(QDir().mkdir(bad + QStringLiteral("-3")));
    writeAll(path, "<configuration>");
    ASSERT_TRUE(reread.save(path));
    EXPECT_EQ(readAll(bad), damaged);
    EXPECT_EQ(readAll(bad + QStringLiteral("-2")), other);
    EXPECT_TRUE(QFileInfo(bad + QStringLiteral("-3")).isDir());
    EXPECT_EQ(readAll(bad + QStringLiteral("-4")), QByteArray("<configuration>"));
    ASSERT_EQ(prompt.boxes.size(), 3);
    EXPECT_TRUE(prompt.boxes[2].text.contains(bad + QStringLiteral("-4 ")))
        << prompt.boxes[2].text.toStdString();
    QTarkoModel last;
    EXPECT_TRUE(last.load(path));
}

// A write that fails part-way (here: the file size limit, as a full disk would)
// reports the failure and leaves the old file whole, with no leftover beside it.
TEST(SettingsStore, FailedWriteKeepsTheOldFile) {
    QTarkoModel store;
    for (int n = 0; n < 40; ++n)
        store.addEntry(QStringLiteral("Engine %1").arg(n), QStringLiteral("/games/engine%1/tarko").arg(n),
                       QStringLiteral("-p1 %0"), QString());
    const QString path = here(QStringLiteral("config.xml"));
    ASSERT_TRUE(store.save(path));
    const QByteArray before = readAll(path);
    ASSERT_GT(before.size(), 4096);

    store.settings[QStringLiteral("undo_limit")] = 7;
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    small.rlim_cur = 1024;
    sighandler_t previous = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = store.save(path);
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, previous);

    EXPECT_FALSE(saved);
    EXPECT_FALSE(store.errorString().isEmpty());
    EXPECT_EQ(readAll(path), before);
    EXPECT_EQ(QDir::current().entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("config.xml")});
}

// What is not a regular file is never replaced.
TEST(SettingsStore, RefusesToReplaceWhatIsNotAFile) {
    QTarkoModel store;
    ASSERT_TRUE(QDir::current().mkdir(QStringLiteral("folder.xml")));
    EXPECT_FALSE(store.save(here(QStringLiteral("folder.xml"))));
    EXPECT_TRUE(QFileInfo(here(QStringLiteral("folder.xml"))).isDir());

    const QString fifo = here(QStringLiteral("pipe.xml"));
    FifoGuard guard(fifo);
    ASSERT_TRUE(guard.ready());
    EXPECT_FALSE(store.save(fifo));
    EXPECT_TRUE(store.errorString().contains(QStringLiteral("not a regular file")));
    struct stat st;
    ASSERT_EQ(lstat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    // Reading a folder or a FIFO is refused at once (never waiting on the FIFO)
    // with the reason, and what is there is left alone at the next save too.
    for (const QString &path : {here(QStringLiteral("folder.xml")), fifo}) {
        SCOPED_TRACE(path.toStdString());
        ScriptedPrompt prompt;
        EXPECT_FALSE(store.load(path));
        EXPECT_FALSE(guard.waited());
        EXPECT_EQ(store.errorString(), QStringLiteral("%1 is not a regular file").arg(path));
        EXPECT_FALSE(store.save(path));
        EXPECT_EQ(store.errorString(), QStringLiteral("%1 is not a regular file").arg(path));
        EXPECT_TRUE(prompt.boxes.isEmpty());
    }
    EXPECT_TRUE(QFileInfo(here(QStringLiteral("folder.xml"))).isDir());
    ASSERT_EQ(lstat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// The engine list as a model: rows, roles and the notifications views rely on.
TEST(SettingsStore, EngineListIsAModel) {
    QTarkoModel store;
    QAbstractItemModelTester tester(&store, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString png = here(QStringLiteral("engine.png"));
    ASSERT_TRUE(picture.save(png));

    EXPECT_TRUE(store.addEntry(QStringLiteral("A"), QStringLiteral("/a"), QString(), png));
    store.addEntry(QStringLiteral("B"), QStringLiteral("/b"), QString(), QString());
    store.addEntry(QStringLiteral("C"), QStringLiteral("/c"), QString(), QString());
    EXPECT_EQ(store.data(store.index(0)).toString(), QStringLiteral("A"));
    EXPECT_EQ(
        store.data(store.index(0), Qt::DecorationRole).value<QIcon>().pixmap(8, 8).toImage().pixelColor(0, 0),
        QColor(Qt::red));
    EXPECT_EQ(store.data(store.index(1), Qt::DecorationRole).type(), QVariant::Icon);
    EXPECT_FALSE(store.data(store.index(0), Qt::ToolTipRole).isValid());
    EXPECT_FALSE(store.data(QModelIndex()).isValid());

    QSignalSpy removed(&store, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&store, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&store, &QAbstractItemModel::dataChanged);
    store.setEntry(1, QStringLiteral("B2"), QStringLiteral("/b2"), QStringLiteral("-x"), QString());
    ASSERT_EQ(removed.size(), 1);
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(removed[0][1].toInt(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 1);
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_EQ(store.entry(1).params, QStringLiteral("-x"));

    QSignalSpy moved(&store, &QAbstractItemModel::rowsMoved);
    store.moveEntry(2, 1); // "down" of row 1
    store.moveEntry(1, 0); // "up" of row 1
    EXPECT_EQ(entryNames(store),
              (QStringList{QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("B2")}));
    ASSERT_EQ(moved.size(), 2);
    EXPECT_EQ(moved[0][1].toInt(), 2);
    EXPECT_EQ(moved[0][4].toInt(), 1);

    store.removeEntry(1);
    EXPECT_EQ(entryNames(store), (QStringList{QStringLiteral("C"), QStringLiteral("B2")}));
    removed.clear();
    store.clearEntries();
    EXPECT_EQ(store.rowCount(), 0);
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed[0][2].toInt(), 1);
    store.clearEntries();
    EXPECT_EQ(removed.size(), 1);
}

} // namespace
