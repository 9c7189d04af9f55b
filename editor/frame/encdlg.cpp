/*
 * Fills a combo box with the codec names in their numeric order, so that the index of an item is
 * its code page number and needs no table to translate it.
 */
#include "editor/frame/encdlg.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QVBoxLayout>

#include "editor/settings/codepages.h"

EncDlg::EncDlg(QWidget *parent, uint codePage) : QDialog(parent) {
    setObjectName(QStringLiteral("EncDlg"));
    resize(174, 67);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    codePageBox = new QComboBox(this);
    codePageBox->setObjectName(QStringLiteral("codePage"));
    layout->addWidget(codePageBox);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttonBox);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    setWindowTitle(QCoreApplication::translate("EncDlg", "Encoding"));

    for (int i = 0; i < codecCount(); ++i)
        codePageBox->addItem(codecName(i));
    // An unknown number (a setting from a newer list) falls back to the system page.
    codePageBox->setCurrentIndex(int(codePage) < codecCount() ? int(codePage) : 0);
    // Comes after the items are added, so that the width fits the names.
    adjustSize();
}

// Reads the box whichever way the dialog was closed; a caller that must honour Cancel has to check
// the dialog's result.
int EncDlg::codePage() const {
    return codePageBox->currentIndex();
}

#include "moc_encdlg.cpp"
