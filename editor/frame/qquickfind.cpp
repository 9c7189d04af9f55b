/*
 * Builds a row of four option toggles, two text fields and their buttons, and turns clicks and
 * Return into the signals doFind and doReplace. It does no searching itself: each request carries
 * the current texts and a fresh map of the toggles. The toggles are read from the settings when
 * the bar is built and written back when it is destroyed, so hiding the bar saves nothing.
 */
#include "editor/frame/qquickfind.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "editor/settings/qiconsetmanager.h"
#include "editor/settings/qtarkomodel.h"

// Both tables follow the order of QQuickFindOption, since one index picks the setting, the icon,
// the button and the map key. Index 2, for example, is quicksearch_back, quick_search_backward and
// QuickFindBackward; a reordering has to be made in all of them.
static const char *const optionSettings[4] = {"quicksearch_regexp", "quicksearch_case", "quicksearch_back",
                                              "quicksearch_circular"};
static const char *const optionIcons[4] = {"quick_search_regexp", "quick_search_case",
                                           "quick_search_backward", "quick_search_circular"};

QQuickFind::QQuickFind(QWidget *parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *layout = new QHBoxLayout(this);
    for (int i = 0; i < 4; ++i) {
        optionButtons[i] = new QToolButton(this);
        optionButtons[i]->setCheckable(true);
        optionButtons[i]->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        optionButtons[i]->setGeometry(0, 0, 20, 20);
        optionButtons[i]->setChecked(tarkoModel()->settings[optionSettings[i]].toBool());
        layout->addWidget(optionButtons[i]);
    }
    findEdit = new QLineEdit(this);
    findEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    findButton = new QPushButton(this);
    replaceEdit = new QLineEdit(this);
    replaceEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    replaceButton = new QPushButton(this);
    replaceAllButton = new QPushButton(this);
    closeButton = new QToolButton(this);
    closeButton->setFixedSize(22, 22);
    layout->addWidget(findEdit);
    layout->addWidget(findButton);
    layout->addWidget(replaceEdit);
    layout->addWidget(replaceButton);
    layout->addWidget(replaceAllButton);
    layout->addWidget(closeButton);

    connect(findButton, SIGNAL(clicked()), this, SLOT(find()));
    connect(findEdit, SIGNAL(returnPressed()), this, SLOT(find()));
    connect(replaceButton, SIGNAL(clicked()), this, SLOT(replace()));
    connect(replaceEdit, SIGNAL(returnPressed()), this, SLOT(replace()));
    connect(replaceAllButton, SIGNAL(clicked()), this, SLOT(replaceAll()));
    // Closing only hides the bar, so the texts and toggles are still there when it is shown again.
    connect(closeButton, SIGNAL(clicked()), this, SLOT(hide()));

    retranslate();
    applyConfig();
}

QQuickFind::~QQuickFind() {
    for (int i = 0; i < 4; ++i)
        tarkoModel()->settings[optionSettings[i]] = optionButtons[i]->isChecked();
}

void QQuickFind::focusFind() {
    findEdit->setFocus();
    findEdit->selectAll();
}

void QQuickFind::retranslate() {
    optionButtons[QuickFindRegExp]->setToolTip(tr("Regular expression"));
    optionButtons[QuickFindCase]->setToolTip(tr("Case sensitive"));
    optionButtons[QuickFindBackward]->setToolTip(tr("Backward"));
    optionButtons[QuickFindCircular]->setToolTip(tr("Circular"));
    findButton->setText(tr("Find"));
    replaceButton->setText(tr("Replace"));
    replaceAllButton->setText(tr("Replace All"));
}

void QQuickFind::applyConfig() {
    QIconsetManager *icons = QIconsetManager::instance();
    // Without an icon set manager the buttons keep the icons they have, and building the bar still
    // succeeds.
    if (!icons) return;
    for (int i = 0; i < 4; ++i)
        optionButtons[i]->setIcon(icons->icon(optionIcons[i]));
    closeButton->setIcon(icons->icon("quick_search_close"));
}

void QQuickFind::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    focusFind();
}

QQuickFindOptions QQuickFind::options() const {
    QQuickFindOptions map;
    // Each key is inserted even when its toggle is off, so receivers find four entries.
    for (int i = 0; i < 4; ++i)
        map.insert(QQuickFindOption(i), optionButtons[i]->isChecked());
    return map;
}

void QQuickFind::find() {
    emit doFind(findEdit->text(), options());
    // The focus goes to the button after the request, also when Return in the field started it, so
    // Space repeats the search.
    findButton->setFocus();
}

void QQuickFind::replace() {
    emit doReplace(findEdit->text(), replaceEdit->text(), options(), false);
    replaceButton->setFocus();
}

void QQuickFind::replaceAll() {
    emit doReplace(findEdit->text(), replaceEdit->text(), options(), true);
    replaceAllButton->setFocus();
}

#include "moc_qquickfind.cpp"
