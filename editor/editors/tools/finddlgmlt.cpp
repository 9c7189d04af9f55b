/*
 * Builds the window's widgets in code and turns button clicks into the find and replace signals. A
 * click slot goes through sendFind or sendReplace, which read the text boxes and the check box at
 * that moment, emit the signal and then call readyForNext to prepare the window for another
 * search. Nothing about earlier searches is remembered here.
 */
#include "editor/editors/tools/finddlgmlt.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

static QString trFind(const char *text) {
    return QCoreApplication::translate("FindDlgMlt", text);
}

FindDlgMlt::FindDlgMlt(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FindDlgMlt"));
    setWindowTitle(trFind("Find/Replace (multi-line)"));
    resize(400, 362);
    auto *layout = new QVBoxLayout(this);
    // The object name is what connectSlotsByName matches later, so it has to agree with the slot
    // names in the header. Auto-default is turned off because a QDialog would otherwise let a
    // focused button take over the default role from "Next".
    auto button = [](QWidget *box, const char *name, const QString &text) {
        auto *b = new QPushButton(text, box);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };

    groupBox = new QGroupBox(trFind("Find:"), this);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    auto *findLayout = new QVBoxLayout(groupBox);
    findTxt = new QPlainTextEdit(groupBox);
    findTxt->setObjectName(QStringLiteral("findTxt"));
    findLayout->addWidget(findTxt);
    auto *findRow = new QHBoxLayout;
    checkBox_2 = new QCheckBox(trFind("Case sensitive"), groupBox);
    checkBox_2->setObjectName(QStringLiteral("checkBox_2"));
    pushButton_4 = button(groupBox, "pushButton_4", trFind("Next"));
    pushButton_4->setDefault(true);
    pushButton_3 = button(groupBox, "pushButton_3", trFind("Previous"));
    findRow->addWidget(checkBox_2);
    findRow->addStretch();
    findRow->addWidget(pushButton_4);
    findRow->addWidget(pushButton_3);
    findLayout->addLayout(findRow);
    layout->addWidget(groupBox);

    groupBox_2 = new QGroupBox(trFind("Replace:"), this);
    groupBox_2->setObjectName(QStringLiteral("groupBox_2"));
    auto *replaceLayout = new QVBoxLayout(groupBox_2);
    replaceTxt = new QPlainTextEdit(groupBox_2);
    replaceTxt->setObjectName(QStringLiteral("replaceTxt"));
    replaceLayout->addWidget(replaceTxt);
    auto *replaceRow = new QHBoxLayout;
    replaceRow->addStretch();
    pushButton_6 = button(groupBox_2, "pushButton_6", trFind("Previous"));
    pushButton_5 = button(groupBox_2, "pushButton_5", trFind("Next"));
    pushButton = button(groupBox_2, "pushButton", trFind("All"));
    replaceRow->addWidget(pushButton_6);
    replaceRow->addWidget(pushButton_5);
    replaceRow->addWidget(pushButton);
    replaceLayout->addLayout(replaceRow);
    layout->addWidget(groupBox_2);

    // Has to come after the buttons are created and named: it looks among the existing children
    // for a "pushButton_5" to join with on_pushButton_5_clicked. A button renamed on one side only
    // would lose its action without a compile error.
    QMetaObject::connectSlotsByName(this);
    adjustSize();
}

// The case option is in the map in both states, while the backward option is added only for a
// backward search. A receiver has to read a missing backward entry as forward.
QMap<QQuickFindOption, bool> FindDlgMlt::options(bool backward) const {
    QMap<QQuickFindOption, bool> map;
    map.insert(QuickFindCase, checkBox_2->isChecked());
    if (backward) map.insert(QuickFindBackward, true);
    return map;
}

// Selecting the whole search text lets the next typed character replace it, while another click on
// a button repeats the same search.
void FindDlgMlt::readyForNext() {
    activateWindow();
    findTxt->selectAll();
    findTxt->setFocus();
}

void FindDlgMlt::sendFind(bool backward) {
    emit find(findTxt->toPlainText(), options(backward));
    readyForNext();
}

void FindDlgMlt::sendReplace(bool backward, bool all) {
    emit replace(findTxt->toPlainText(), replaceTxt->toPlainText(), options(backward), all);
    readyForNext();
}

void FindDlgMlt::on_pushButton_5_clicked() {
    sendReplace(false, false);
}
void FindDlgMlt::on_pushButton_6_clicked() {
    sendReplace(true, false);
}
void FindDlgMlt::on_pushButton_4_clicked() {
    sendFind(false);
}
void FindDlgMlt::on_pushButton_3_clicked() {
    sendFind(true);
}
// Replacing all is sent as a forward request with `all` set.
void FindDlgMlt::on_pushButton_clicked() {
    sendReplace(false, true);
}

#include "moc_finddlgmlt.cpp"
