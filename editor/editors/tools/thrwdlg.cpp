/*
 * Lets the user lay out a throw frame by frame and hands the result back as plain values. The
 * slider's position picks one entry of binds, a list rebuilt with default entries whenever the
 * thrown animation changes, and the same position drives the frames shown in the preview. A
 * position edit comes from the number boxes or from a drag in the preview; either way it ends in
 * the current bind and updates the other side. editorsLive is cleared while the code writes to its
 * own widgets, so that those writes do not come back as user edits.
 */
#include "editor/editors/tools/thrwdlg.h"

#include "ui_thrwdlg.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QShowEvent>

#include "editor/editors/tools/offsetdlg.h"
#include "editor/project/qanimations.h"
#include "editor/project/qdefinitions.h"
#include "editor/project/qproject.h"
#include "editor/settings/shellhelpers.h"

ThrwDlg::ThrwDlg(QWidget *parent, QProject *project)
    : QDialog(parent, Qt::WindowFlags()), ui(new Ui::ThrwDlg), project(project) {
    ui->setupUi(this);
    view = createRenderHost(&renderer_, this);
    ui->verticalLayout->insertWidget(0, view);
    connect(&renderer_, &QSprOffRender::offsetChanged, this, &ThrwDlg::offsetChanged);
    applyViewSettings(renderer_);
    QAnimations *animations = project->animations();
    for (int slot = 0; slot < 2; ++slot) {
        renderer_.setSprites(slot, project->sprites());
        renderer_.setAnimations(slot, animations);
    }
    // the size each show gives it (640 x 480), so that it is placed over the
    // window at the size it opens with
    resize(toolDialogSize(toolResolution(1), QApplication::desktop()->size(), 100));

    // One list index per animation of the document; the first item added to
    // an empty list makes it current, which already runs the handlers.
    const int count = animations ? animations->rowCount() : 0;
    for (int i = 0; i < count; ++i) {
        const QAnimation *animation = animations->at(i);
        QString text = QString::number(animation->number());
        if (animation->nameComment) text += QStringLiteral(" - ") + animation->nameComment->text;
        ui->p1Anim->addItem(text);
        ui->p1AnimStart->addItem(text);
        ui->p2Anim->addItem(text);
    }
    if (animations) {
        // Falls back to the first animation when find gives a negative index.
        auto preselect = [animations](QComboBox *list, const char *action) {
            const int at = animations->find(0, QLatin1String(action));
            list->setCurrentIndex(at >= 0 ? at : 0);
        };
        preselect(ui->p2Anim, "820");
        preselect(ui->p1AnimStart, "800");
        preselect(ui->p1Anim, "810");
    }
    // A preselection that lands on the index already current emits no signal, so the handler is
    // run by hand; it also loads slot 0's frame, as the attacker's animation is set by now.
    on_p2Anim_currentIndexChanged(ui->p2Anim->currentIndex());
    // Without an animation there is nothing to hand back.
    ui->ins->setEnabled(count > 0);
}

ThrwDlg::~ThrwDlg() {
    // The host goes before the renderer it shows.
    delete view;
    delete ui;
}

ThrowBind *ThrwDlg::currentBind() {
    const int at = ui->horizontalSlider->value();
    return at >= 0 && at < binds.size() ? &binds[at] : nullptr;
}

// The animation handlers call this directly as well, so that a newly chosen animation appears at
// the position where the slider stands.
void ThrwDlg::on_horizontalSlider_sliderMoved(int position) {
    if (!editorsLive || position < 0 || position >= binds.size()) return;
    QAnimation *attacker = renderer_.animation(0);
    // With 3 attacker frames, position 5 shows frame 2. With no frames the index is -1, which as a
    // uint lies past any end and blanks slot 0.
    const int p1Frames = attacker ? attacker->frameCount() : 0;
    // The attacker's last frame is held while the thrown animation goes on.
    renderer_.setFrame(0, uint(position < p1Frames ? position : p1Frames - 1));
    renderer_.setFrame(1, uint(position));
    // Has to follow setFrame, which would load the frame again without the mirroring.
    renderer_.flipSecond(true, false);
    const ThrowBind bind = binds.at(position);
    renderer_.setOffset(float(bind.x), float(bind.y));
    renderer_.refresh();
    // The boxes round to the decimals they show; without the guard the rounded numbers would be
    // written back into the bind.
    editorsLive = false;
    ui->bindX->setValue(bind.x);
    ui->bindY->setValue(bind.y);
    ui->bindPriority->setValue(bind.sprPriority);
    editorsLive = true;
}

void ThrwDlg::on_p1Anim_currentIndexChanged(int index) {
    renderer_.setAnimation(0, uint(index));
    on_horizontalSlider_sliderMoved(ui->horizontalSlider->value());
}

void ThrwDlg::on_p2Anim_currentIndexChanged(int index) {
    renderer_.setAnimation(1, uint(index));
    // Binds belong to the frames of one thrown animation, so choosing another discards all edits
    // made so far.
    binds.clear();
    QAnimation *thrown = renderer_.animation(1);
    const int n = thrown ? thrown->frameCount() : 0;
    for (int i = 0; i < n; ++i)
        binds.append(ThrowBind());
    editorsLive = false;
    // Positions run from 0 to n - 1: 5 frames give a maximum of 4. Without frames the slider still
    // has position 0, but binds is empty and the handler returns at once.
    ui->horizontalSlider->setMaximum(n > 0 ? n - 1 : 0);
    editorsLive = true;
    on_horizontalSlider_sliderMoved(ui->horizontalSlider->value());
}

void ThrwDlg::on_bindX_valueChanged(double value) {
    if (!editorsLive) return;
    ThrowBind *bind = currentBind();
    if (!bind) return;
    bind->x = value;
    // The other coordinate comes from the bind and not from its box, which may show it rounded.
    renderer_.setOffset(float(value), float(bind->y));
    renderer_.refresh();
}

void ThrwDlg::on_bindY_valueChanged(double value) {
    if (!editorsLive) return;
    ThrowBind *bind = currentBind();
    if (!bind) return;
    bind->y = value;
    renderer_.setOffset(float(bind->x), float(value));
    renderer_.refresh();
}

void ThrwDlg::on_bindPriority_valueChanged(int value) {
    if (!editorsLive) return;
    if (ThrowBind *bind = currentBind()) bind->sprPriority = value;
}

// The renderer already stands at the dragged offset, so only the bind and the boxes have to
// follow.
void ThrwDlg::offsetChanged(QPointF point) {
    ThrowBind *bind = currentBind();
    if (!bind) return;
    bind->x = point.x();
    bind->y = point.y();
    editorsLive = false;
    ui->bindX->setValue(point.x());
    ui->bindY->setValue(point.y());
    editorsLive = true;
}

void ThrwDlg::on_res_currentIndexChanged(int index) {
    if (!editorsLive) return;
    const QSize size = toolResolution(index);
    resize(toolDialogSize(size, QApplication::desktop()->size(), 100));
    renderer_.setResolution(size.width(), size.height());
    // Taken from the view's own size and therefore after the resize: a view of 640 x 480 puts the
    // axis at 213, 400.
    renderer_.setAxisPos(view->width() / 3, (view->height() / 6) * 5);
    const QPointF scale = characterScale(project);
    const QSize local = localCoordinate(project);
    const bool wide = project->definitions()->version() != 0;
    for (int slot = 0; slot < 2; ++slot)
        renderer_.setScale(slot, local, float(scale.x()), float(scale.y()), wide);
    renderer_.refresh();
}

void ThrwDlg::showEvent(QShowEvent *) {
    // The box may or may not change here, so its signal is muted and the handler called once by
    // hand.
    editorsLive = false;
    ui->res->setCurrentIndex(1);
    editorsLive = true;
    on_res_currentIndexChanged(1);
}

// Gives 0 when the document has no animation at that index.
int ThrwDlg::actionAt(int index) const {
    QAnimations *animations = project->animations();
    const QAnimation *animation = animations ? animations->at(index) : nullptr;
    return animation ? animation->number() : 0;
}

ThrowValues ThrwDlg::values() const {
    ThrowValues v;
    v.stateDef = ui->p1SDef->value();
    v.p1AnimStart = actionAt(ui->p1AnimStart->currentIndex());
    v.p1Anim = actionAt(ui->p1Anim->currentIndex());
    v.p2Anim = actionAt(ui->p2Anim->currentIndex());
    v.xVelocity = ui->xVel->value();
    v.yVelocity = ui->yVel->value();
    v.binds = binds;
    return v;
}

#include "moc_thrwdlg.cpp"
