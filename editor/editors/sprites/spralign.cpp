// The alignment tool (see spralign.h).
#include "editor/editors/sprites/spralign.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "editor/model/qsprites.h"

// Builds the window in code. The labels, fields, buttons and the list have the dialog as parent
// and are deleted with it; the archive `s` is only borrowed and must outlive the dialog.
SprAlign::SprAlign(QWidget *parent, QSprites *s) : QDialog(parent), sprites(s) {
    setWindowTitle(tr("Alignment tool"));
    auto spin = [this](const char *name) {
        QSpinBox *b = new QSpinBox(this);
        b->setObjectName(QLatin1String(name));
        // Negative values are allowed because the numbers are shifts to be added and not final
        // positions.
        b->setRange(-30000, 30000);
        b->setValue(0);
        return b;
    };
    auto button = [this](const char *name, const QString &text) {
        QPushButton *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // In a QDialog push buttons are auto-default, and Enter in a number field would press one
        // of them; this prevents it.
        b->setAutoDefault(false);
        return b;
    };
    label = new QLabel(tr("X:"), this);
    label->setObjectName(QStringLiteral("label"));
    xVal = spin("xVal");
    label_2 = new QLabel(tr("Y:"), this);
    label_2->setObjectName(QStringLiteral("label_2"));
    yVal = spin("yVal");
    pushButton = button("pushButton", tr("Apply"));
    pushButton_2 = button("pushButton_2", tr("Close"));
    pushButton_5 = button("pushButton_5", tr("Select all"));
    pushButton_4 = button("pushButton_4", tr("Clear selection"));
    pushButton_3 = button("pushButton_3", tr("Inverse"));
    list = new QListView(this);
    list->setObjectName(QStringLiteral("list"));
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The archive itself is the list's model, so a row number is also the sprite's position, which
    // on_pushButton_clicked() depends on.
    list->setModel(sprites);

    QGridLayout *values = new QGridLayout;
    values->addWidget(label, 0, 0);
    values->addWidget(xVal, 0, 1);
    values->addWidget(label_2, 1, 0);
    values->addWidget(yVal, 1, 1);
    QVBoxLayout *side = new QVBoxLayout;
    side->addLayout(values);
    side->addWidget(pushButton);
    side->addWidget(pushButton_5);
    side->addWidget(pushButton_4);
    side->addWidget(pushButton_3);
    side->addStretch();
    side->addWidget(pushButton_2);
    QHBoxLayout *top = new QHBoxLayout(this);
    top->addWidget(list, 1);
    top->addLayout(side);

    // Connected by hand. The slots also follow Qt's on_name_clicked pattern, so calling
    // connectSlotsByName() as well would run each of them twice per click.
    connect(pushButton, &QPushButton::clicked, this, &SprAlign::on_pushButton_clicked);
    connect(pushButton_2, &QPushButton::clicked, this, &SprAlign::on_pushButton_2_clicked);
    connect(pushButton_3, &QPushButton::clicked, this, &SprAlign::on_pushButton_3_clicked);
    connect(pushButton_4, &QPushButton::clicked, this, &SprAlign::on_pushButton_4_clicked);
    connect(pushButton_5, &QPushButton::clicked, this, &SprAlign::on_pushButton_5_clicked);
}

// Applies one selection command to a single range over all rows: for 5 sprites, rows 0 to 4. An
// empty archive returns early, as there would be no valid last row.
void SprAlign::applyToAll(QItemSelectionModel::SelectionFlags flags) {
    const int n = sprites->rowCount();
    if (n <= 0) return;
    QItemSelection all(sprites->index(0, 0), sprites->index(n - 1, 0));
    list->selectionModel()->select(all, flags);
}

void SprAlign::on_pushButton_3_clicked() {
    // Toggle swaps the state of each row, so the selected rows become exactly those that were not
    // selected before.
    applyToAll(QItemSelectionModel::Toggle);
}

void SprAlign::on_pushButton_4_clicked() {
    list->selectionModel()->select(QItemSelection(), QItemSelectionModel::Clear);
}

void SprAlign::on_pushButton_5_clicked() {
    applyToAll(QItemSelectionModel::Select);
}

void SprAlign::on_pushButton_2_clicked() {
    // Closing takes nothing back: each Apply has already changed the sprites.
    reject();
}

void SprAlign::on_pushButton_clicked() {
    const QModelIndexList rows = list->selectionModel()->selectedRows(0);
    bool changed = false;
    for (const QModelIndex &row : rows) {
        QSprite *s = sprites->at(uint(row.row()));
        if (!s) continue;
        // The values are added to each sprite's own axis, so differences between sprites remain:
        // 10,20 with 5 and -3 becomes 15,17. The fields are not reset, and a second Apply shifts
        // by the same amount again.
        s->setAxis(QPoint(s->offsetX() + xVal->value(), s->offsetY() + yVal->value()));
        changed = true;
    }
    // One signal for the whole run, however many sprites were moved, and none when no row was
    // selected.
    if (changed) emit update();
}

#include "moc_spralign.cpp"
