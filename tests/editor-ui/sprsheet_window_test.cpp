// The sprite-sheet importer as the user sees it on an X display: a drawn
// sheet at zoom 2 with the figures it found outlined in blue.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QPushButton>
#include <QTest>

#include "editor/editors/sprites/sprsheetdlg.h"
#include "tests/editor-ui/golden_support.h"
#include "tests/editor-ui/sprsheet_support.h"

TEST(SheetImporterWindow, DetectedFiguresOutlined) {
    if (!QApplication::instance()) GTEST_SKIP() << "no X display";
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    font.setHintingPreference(QFont::PreferFullHinting);
    font.setStyleStrategy(QFont::NoAntialias);
    QApplication::setFont(font);

    SprSheetDlg dialog(nullptr);
    dialog.renderer()->setImage(sheettest::drawSheet());
    dialog.autoDet->click();
    ASSERT_EQ(dialog.renderer()->boxes, sheettest::sheetBoxes());
    dialog.zplus->click();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::qWait(50);
    QApplication::processEvents();
    const QImage shot = dialog.grab().toImage().convertToFormat(QImage::Format_RGB32);
    goldentest::expectGolden(shot, QStringLiteral("sprite_sheet_importer"));
}
