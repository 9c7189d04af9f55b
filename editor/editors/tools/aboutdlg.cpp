/*
 * Builds the about dialog in code: a head with name, version, rights notice and logo, above two
 * tabs with the thanks and the licence texts. The constructor does all the work and runs in a
 * fixed order, first registering the picture resource, then creating the widgets, and last filling
 * in the version and rights texts before the final size is taken. The widgets are kept in public
 * members and get object names, so they can be reached from outside.
 */
#include "editor/editors/tools/aboutdlg.h"

#include "editor/editors/common/editorparts.h"
#include "editor/settings/qkitsavefile.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

// The logo lives in the editors' resources.
static void initAboutLogo() {
    // The macro declares a function at the place where it is used, so it has to stand outside any
    // namespace; that is why this helper is a static function and not part of the unnamed
    // namespace below.
    Q_INIT_RESOURCE(aboutlogo);
}

namespace {

// Shows one entry per line in a box whose text can be selected and copied but not edited.
QPlainTextEdit *names(QWidget *parent, const char *name, const QStringList &lines) {
    auto *box = named(new QPlainTextEdit(parent), name);
    box->setReadOnly(true);
    box->setPlainText(lines.join(QLatin1Char('\n')));
    return box;
}

} // namespace

QString AboutDlg::versionText() {
    return QStringLiteral("3.0.0.1");
}

AboutDlg::AboutDlg(QWidget *parent) : QDialog(parent) {
    // Has to come before the logo is read further down, as the ":/imgs" path can be found only
    // once its resource is registered.
    initAboutLogo();
    setObjectName(QStringLiteral("AboutDlg"));
    setWindowTitle(tr("About..."));
    resize(400, 388);
    auto *layout = new QVBoxLayout(this);

    auto *head = new QHBoxLayout;
    auto *texts = new QVBoxLayout;
    label_3 = named(new QLabel(tr("Pelmora"), this), "label_3");
    QFont big = label_3->font();
    // Sized relative to the font the label already has, so the title follows the user's settings:
    // a 9 point font gives 15.
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    label_3->setFont(big);
    ver = named(new QLabel(this), "ver");
    label_2 = named(new QLabel(this), "label_2");
    label_2->setWordWrap(true);
    texts->addWidget(label_3);
    texts->addWidget(ver);
    texts->addWidget(label_2);
    head->addLayout(texts, 1);
    label_5 = named(new QLabel(this), "label_5");
    // Slightly wider than the logo, which is drawn 72 pixels wide, and it keeps the column's width
    // even when the picture is empty.
    label_5->setMinimumWidth(75);
    label_5->setAlignment(Qt::AlignCenter);
    label_5->setPixmap(readKitPixmap(QStringLiteral(":/imgs/Imgs/pm3.png")));
    head->addWidget(label_5);
    layout->addLayout(head);

    tabWidget = named(new QTabWidget(this), "tabWidget");
    // Created without a parent, because addTab below hands the page over to the tab widget, which
    // then deletes it.
    tab = named(new QWidget, "tab");
    auto *thanks = new QVBoxLayout(tab);
    label_6 = named(new QLabel(tr("Very special thanks to:"), tab), "label_6");
    label_6->setWordWrap(true);
    plainTextEdit = names(tab, "plainTextEdit",
                          {tr("Everyone who drew, animated and tested the kit's first characters")});
    // The short list is held low so that the longer one below gets the rest of the tab's height.
    plainTextEdit->setMaximumHeight(50);
    label_7 = named(new QLabel(tr("Thanks to:"), tab), "label_7");
    label_7->setWordWrap(true);
    plainTextEdit_2 = names(tab, "plainTextEdit_2",
                            {tr("The makers of the libraries the editor is built with"),
                             tr("The players who sent their fights, reports and wishes"),
                             tr("The translators of the editor's texts")});
    thanks->addWidget(label_6);
    thanks->addWidget(plainTextEdit);
    thanks->addWidget(label_7);
    thanks->addWidget(plainTextEdit_2);
    tabWidget->addTab(tab, tr("Acknowledgements"));

    tab_2 = named(new QWidget, "tab_2");
    auto *legal = new QVBoxLayout(tab_2);
    label = named(new QLabel(tab_2), "label");
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Each paragraph is a translation text of its own and the blank lines between them stay
    // outside, so changing one licence note leaves the translations of the others valid.
    label->setText(
        tr("This program is built with the Qt library, used under the terms of the GNU Lesser General Public "
           "License.") +
        QStringLiteral("\n\n") +
        tr("It uses the universal character encoding detector uchardet, used under the terms of the Mozilla "
           "Public License; its source code is available from its makers.") +
        QStringLiteral("\n\n") +
        tr("It runs scripts with Lua, used under the terms of the MIT license; the source code is available "
           "from the Lua site, www.lua.org.") +
        QStringLiteral("\n\n") +
        tr("It binds its scripts to the program with luabind, used under the terms of the MIT license.") +
        QStringLiteral("\n\n") +
        tr("It plays sounds with the SDL library, used under the terms of the GNU Lesser General Public "
           "License, and with SDL_mixer, used under the terms of the zlib license; their source code is "
           "available from the SDL site, www.libsdl.org.") +
        QStringLiteral("\n\n") +
        tr("It converts the rate of a sound with libresample, used under the terms of the GNU Lesser General "
           "Public License; its source code is available from its makers.") +
        QStringLiteral("\n\n") +
        tr("It reads and writes PNG pictures with libpng, used under the terms of the libpng license, and "
           "compressed data with zlib, used under the terms of the zlib license.") +
        QStringLiteral("\n\n") + tr("This program is provided as is, without warranty of any kind."));
    legal->addWidget(label);
    tabWidget->addTab(tab_2, tr("Legal information"));
    layout->addWidget(tabWidget, 1);

    buttonBox = named(new QDialogButtonBox(QDialogButtonBox::Ok, this), "buttonBox");
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttonBox);

    ver->setText(tr("Version %1").arg(versionText()));
    label_2->setText(tr("Copyright (c) the %1. All rights reserved.").arg(tr("Tarko kit developers")));
    // Replaces the size set at the start by the one the layout asks for, so it has to follow the
    // last text that is set.
    adjustSize();
}

#include "moc_aboutdlg.cpp"
