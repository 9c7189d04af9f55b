/*
 * Feeds a two-slot renderer from two projects and keeps the dialog's lists and number boxes in
 * step with it. Choosing a project fills the animation list, choosing an animation fills the frame
 * list, and choosing a frame sets the picture; filling or clearing a list fires the next handler
 * by itself. The offset travels both ways, with syncOffset stopping the boxes from answering their
 * own updates. The free functions at the top are shared with other tool dialogs.
 */
#include "editor/editors/tools/offsetdlg.h"

#include "ui_offsetdlg.h"

#include <QApplication>
#include <QDesktopWidget>

#include <algorithm>
#include <climits>

#include "editor/frame/qinterface.h"
#include "editor/language/qsyntaxprocessor.h"
#include "editor/project/qanimations.h"
#include "editor/project/qdefinitions.h"
#include "editor/project/qproject.h"
#include "editor/project/qsyntaxtexteditor.h"
#include "editor/settings/qcolorset.h"
#include "editor/settings/qtarkomodel.h"

// ------------------------------------------------------------------ shared by the tool dialogs

QSize toolResolution(int index) {
    // The position in this table is the list index: 1 is the 640 x 480 the dialog starts with, and
    // the -1 of an empty selection falls back to 320 x 240.
    static const QSize sizes[] = {{320, 240}, {640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1920, 1080}};
    return index >= 0 && index < 6 ? sizes[index] : QSize(320, 240);
}

// On a 1920 x 1080 desktop, the resolution 1920 x 1080 with 80 extra gives min(1920, 1870) by
// min(1160, 930), so 1870 x 930.
QSize toolDialogSize(const QSize &resolution, const QSize &desktop, int extraHeight) {
    return QSize(std::min(resolution.width(), desktop.width() - 50),
                 std::min(resolution.height() + extraHeight, desktop.height() - 150));
}

QPointF characterScale(QProject *project) {
    double xscale = 1.0, yscale = 1.0;
    for (int i = 0; i < project->statesCount(); ++i) {
        QSyntaxTextEditor *states = project->states(i);
        // A value may start with its decimal point (".5"); other text reads 0.
        const QString x = states->findValue(QStringLiteral("size"), QStringLiteral("xscale"));
        // The two axes are overridden separately, so a state file that gives only "xscale" leaves
        // the "yscale" of an earlier file in force.
        if (!x.isEmpty()) xscale = x.trimmed().toDouble();
        const QString y = states->findValue(QStringLiteral("size"), QStringLiteral("yscale"));
        if (!y.isEmpty()) yscale = y.trimmed().toDouble();
    }
    return QPointF(xscale, yscale);
}

QSize localCoordinate(QProject *project) {
    const QDefinitions *definitions = project->definitions();
    QSize local(definitions->localWidth(), definitions->localHeight());
    // The default replaces the size only when both sides are 0. A height of 0 beside a real width
    // passes through and is handled in QSprOffRender::setScale.
    if (local.width() == 0 && local.height() == 0) local = QSize(320, 240);
    return local;
}

void fillAnimationList(QComboBox *list, QAnimations *animations) {
    if (!animations) return;
    for (int i = 0; i < animations->rowCount(); ++i) {
        const QAnimation *animation = animations->at(i);
        QString text = QString::number(animation->number());
        if (animation->nameComment) text += QStringLiteral(" - ") + animation->nameComment->text;
        // The first item added to an empty combo box becomes the current one and emits
        // currentIndexChanged, so a connected handler already runs while the list is still being
        // filled.
        list->addItem(text);
    }
}

void fillFrameList(QComboBox *list, QAnimation *animation) {
    for (int i = 0; i < animation->frameCount(); ++i)
        list->addItem(QString::number(i));
}

void applyViewSettings(QSprOffRender &render) {
    QColor start(Qt::black), end(Qt::black);
    if (QColorsetManager *colors = QColorsetManager::instance()) {
        start = colors->colors[QStringLiteral("back_start")].color;
        end = colors->colors[QStringLiteral("back_end")].color;
    }
    QTarkoModel *settings = tarkoModel();
    render.setBackground(start, end, uchar(settings->value(QStringLiteral("background_type")).toInt()),
                         settings->value(QStringLiteral("background_file")).toString());
    render.setCrosshairImages(uchar(settings->value(QStringLiteral("crosshair_type")).toInt()),
                              settings->value(QStringLiteral("crosshair_animation")).toString(),
                              settings->value(QStringLiteral("crosshair_extra")).toString());
}

static QString projectName(QProject *project) {
    QSyntaxProcessor *processor = project->definitions()->processor();
    return processor ? processor->hierarchy()->title() : QString();
}

static QSize desktopSize() {
    const QWidget *desktop = QApplication::desktop();
    return desktop->size();
}

// ------------------------------------------------------------------ the dialog

OffsetDlg::OffsetDlg(QWidget *parent, QProject *project)
    : QDialog(parent, Qt::WindowFlags()), ui(new Ui::OffsetDlg), project(project) {
    ui->setupUi(this);
    view = createRenderHost(&render, this);
    ui->verticalLayout_2->insertWidget(0, view);
    connect(&render, &QSprOffRender::offsetChanged, this, &OffsetDlg::offsetChanged);
    applyViewSettings(render);
    render.setOffset(100, 0);
    render.setSprites(0, project->sprites());
    render.setAnimations(0, project->animations());

    syncOffset = false;
    ui->res->setCurrentIndex(1);
    syncOffset = true;
    // setCurrentIndex emits only when the index changes, so this direct call makes sure the
    // resolution, axis and scale are set even if the list already stood at 1.
    on_res_currentIndexChanged(1);

    // The boxes take the renderer's starting offset, and the flag keeps their valueChanged
    // handlers from writing it back.
    syncOffset = false;
    ui->xoff->setValue(render.offset().x());
    ui->yoff->setValue(render.offset().y());
    syncOffset = true;

    fillAnimationList(ui->anim1, project->animations());
    render.setFrame(0, 0);
    render.refresh();

    // The openProjects callbacks may be unset; the list then stays empty and `own` stays -1, which
    // means no selection.
    const int count = openProjects.count ? openProjects.count() : 0;
    int own = -1;
    for (int i = 0; i < count; ++i) {
        QProject *open = openProjects.project(i);
        if (open == project) own = i;
        ui->projs->addItem(projectName(open));
    }
    ui->projs->setCurrentIndex(own);

    // If this changes the box, it fires on_fliph_toggled, so animation 2 starts mirrored against
    // animation 1.
    ui->fliph->setChecked(true);
}

OffsetDlg::~OffsetDlg() {
    // The host goes before the renderer it shows.
    delete view;
    delete ui;
}

void OffsetDlg::computeScale(int slot, QProject *p) {
    const QPointF scale = characterScale(p);
    // The flag is read from the edited project for both slots, while the local size and the
    // character scale come from `p`.
    const bool wide = project->definitions()->version() != 0;
    render.setScale(slot, localCoordinate(p), float(scale.x()), float(scale.y()), wide);
    render.refresh();
}

void OffsetDlg::on_res_currentIndexChanged(int index) {
    const QSize size = toolResolution(index);
    const int w = size.width(), h = size.height();
    render.setResolution(w, h);
    // The resolution has to be set before computeScale, which ends in a setScale that reads it. At
    // 640 x 480 the axis lands at 2 * 128 = 256 across and 5 * 80 = 400 down.
    render.setAxisPos(2 * (w / 5), 5 * (h / 6));
    computeScale(0, project);
    if (otherProject) computeScale(1, otherProject);
    resize(toolDialogSize(size, desktopSize(), 80));
    render.refresh();
}

// An index of -1, as sent when the list is cleared, becomes a huge unsigned number that the
// renderer treats as out of range.
void OffsetDlg::on_anim1_currentIndexChanged(int index) {
    render.setAnimation(0, uint(index));
    ui->frame1->clear();
    QAnimation *animation = render.animation(0);
    if (!animation) return;
    fillFrameList(ui->frame1, animation);
    render.setFrame(0, 0);
    render.refresh();
}

void OffsetDlg::on_frame1_currentIndexChanged(int index) {
    render.setFrame(0, uint(index));
    render.refresh();
}

void OffsetDlg::on_projs_currentIndexChanged(int index) {
    otherProject = openProjects.project ? openProjects.project(index) : nullptr;
    if (!otherProject) return;
    // Slot 1 gets its documents before the list is refilled, because clearing and filling the list
    // run on_anim2_currentIndexChanged, which reads them.
    render.setAnimations(1, otherProject->animations());
    render.setSprites(1, otherProject->sprites());
    computeScale(1, otherProject);
    ui->anim2->clear();
    fillAnimationList(ui->anim2, otherProject->animations());
    // Filling an empty document's list emits nothing, so this call is what removes the previous
    // project's picture in that case; otherwise it selects the first animation.
    on_anim2_currentIndexChanged(0);
}

void OffsetDlg::on_anim2_currentIndexChanged(int index) {
    render.setAnimation(1, uint(index));
    ui->frame2->clear();
    QAnimation *animation = render.animation(1);
    if (!animation) return;
    if (index < 0 || index >= ui->anim2->count()) {
        // The project has no such animation: the one shown before (of another
        // project) goes instead of being listed with this project's sprites.
        render.setFrame(1, UINT_MAX);
        render.refresh();
        return;
    }
    fillFrameList(ui->frame2, animation);
    render.setFrame(1, 0);
    render.flipSecond(ui->fliph->isChecked(), ui->flipv->isChecked());
    render.refresh();
}

void OffsetDlg::on_frame2_currentIndexChanged(int index) {
    render.setFrame(1, uint(index));
    render.flipSecond(ui->fliph->isChecked(), ui->flipv->isChecked());
    render.refresh();
}

// The frame is loaded afresh and both boxes are applied to it, so repeated toggling does not pile
// up flips. With no frame selected, the -1 becomes an out-of-range index and slot 1 is emptied.
void OffsetDlg::flipsChanged() {
    render.setFrame(1, uint(ui->frame2->currentIndex()));
    render.flipSecond(ui->fliph->isChecked(), ui->flipv->isChecked());
    render.refresh();
}

void OffsetDlg::on_fliph_toggled(bool) {
    flipsChanged();
}

void OffsetDlg::on_flipv_toggled(bool) {
    flipsChanged();
}

// The renderer takes both coordinates at once, so the one not being edited is read from its own
// box.
void OffsetDlg::on_xoff_valueChanged(double x) {
    if (!syncOffset) return;
    render.setOffset(float(x), float(ui->yoff->value()));
    render.refresh();
}

void OffsetDlg::on_yoff_valueChanged(double y) {
    if (!syncOffset) return;
    render.setOffset(float(ui->xoff->value()), float(y));
    render.refresh();
}

void OffsetDlg::offsetChanged(QPointF point) {
    // Without the flag, setting X would send the new X with the old Y to the renderer, and values
    // rounded or limited by the boxes would replace the exact dragged offset.
    syncOffset = false;
    ui->xoff->setValue(point.x());
    ui->yoff->setValue(point.y());
    syncOffset = true;
}

#include "moc_offsetdlg.cpp"
