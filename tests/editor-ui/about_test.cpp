// The about dialog: its texts, the version and the logo from the editors'
// resources.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QPixmap>
#include <QRegularExpression>
#include <QTabWidget>

#include "editor/editors/tools/aboutdlg.h"

TEST(AboutDialog, ShowsNameVersionLogoAndBothTabs) {
    AboutDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("About..."));
    EXPECT_EQ(dlg.label_3->text(), QStringLiteral("Pelmora"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$"))
                    .match(AboutDlg::versionText())
                    .hasMatch());
    EXPECT_TRUE(dlg.ver->text().contains(AboutDlg::versionText()));
    EXPECT_FALSE(dlg.label_2->text().isEmpty());
    EXPECT_FALSE(dlg.label_5->pixmap(Qt::ReturnByValue).isNull());
    ASSERT_EQ(dlg.tabWidget->count(), 2);
    EXPECT_EQ(dlg.tabWidget->tabText(0), QStringLiteral("Acknowledgements"));
    EXPECT_EQ(dlg.tabWidget->tabText(1), QStringLiteral("Legal information"));
    // The legal text names each library the editor is built with.
    for (const char *library : {"Qt", "uchardet", "Lua"})
        EXPECT_TRUE(dlg.label->text().contains(QLatin1String(library))) << library;
    EXPECT_EQ(dlg.buttonBox->standardButtons(), QDialogButtonBox::Ok);
}
