// Style sheets on a screen of 120 dots per inch: the application of this test
// runs on a virtual display of that resolution, and the sheet it gets holds
// the placeholders scaled to it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScreen>

#include "editor/settings/qstylemanager.h"
#include "tests/common/virtualdisplay.h"
#include "tests/editor-common/qtfiles.h"

namespace {

// The display and the application of this program, made before the first test
// and ended, the application first, after the last.
class DisplayEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        display = new VirtualDisplay(
            120, QDir::current().absoluteFilePath(QStringLiteral("xvfb.log")).toStdString());
        if (display->name().empty()) return;
        qputenv("DISPLAY", display->name().c_str());
        qputenv("QT_QPA_PLATFORM", "xcb");
        app = new QApplication(argc, argv);
    }
    void TearDown() override {
        delete app;
        app = nullptr;
        delete display;
        display = nullptr;
    }

  private:
    VirtualDisplay *display = nullptr;
    QApplication *app = nullptr;
    int argc = 1;
    char name[20] = "editor-shell-dpi";
    char *argv[2] = {name, nullptr};
};

::testing::Environment *const environment = ::testing::AddGlobalTestEnvironment(new DisplayEnvironment);

TEST(StyleSheetsAtScreenResolution, PlaceholdersScaleTo120Dpi) {
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr) << "no virtual display";
    ASSERT_EQ(qRound(app->primaryScreen()->physicalDotsPerInchX()), 120);

    const QString folder = QDir::current().absoluteFilePath(QStringLiteral("styles"));
    writeAll(folder + QStringLiteral("/Wide/Stylesheet.css"),
             "[2]QToolButton { padding: [10]px [9]px; border: [1]px solid; image: url(i.png); }");
    QStyleManager styles(folder);
    styles.apply(QStringLiteral("Wide"));
    EXPECT_EQ(
        app->styleSheet(),
        QStringLiteral("2QToolButton { padding: 12px 11px; border: 1px solid; image: url(%1/Wide/i.png); }")
            .arg(folder));

    // The shipped style holds no placeholder once applied.
    QStyleManager shipped(QStringLiteral(TK_BIN_DIR "/styles"));
    shipped.apply(QStringLiteral("Classic"));
    EXPECT_EQ(shipped.currentName(), QStringLiteral("Classic"));
    EXPECT_TRUE(app->styleSheet().contains(QStringLiteral("padding: 3px 10px;")))
        << app->styleSheet().toStdString();
    EXPECT_FALSE(app->styleSheet().contains(QRegularExpression(QStringLiteral("\\[\\d+\\]"))));
}

} // namespace

// Fonts are loaded through fontconfig, which keeps its caches until the process
// ends; those are not leaks of this program.
extern "C" const char *__lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
