/*
 * Shows the sprites of one group as thumbnails and turns chosen ones into animation frames or
 * image files. setProject() supplies the sprites, the animations and the remembered group;
 * activate() then lists the groups, selects the remembered one and lets grpChanged() refill the
 * list model. The commands work on row numbers of that model and translate them into sprite
 * numbers through its items. Edits of the animations run between beginChange() and endChange(),
 * and the animation is fetched again by index between steps, because a pointer may not outlive an
 * edit.
 */
#include "editor/editors/animations/qthumbnailseditor.h"

#include <QComboBox>
#include <QFileInfo>
#include <QListView>
#include <QMainWindow>
#include <QSet>

#include "editor/editors/animations/animdialogs.h"
#include "editor/editors/common/editorparts.h"
#include "editor/editors/canvas/qgraphicworkspace.h"
#include "editor/editors/canvas/qsprrender.h"
#include "editor/frame/qinterface.h"
#include "editor/frame/qprogress.h"
#include "editor/model/pcximage.h"
#include "editor/model/qsprites.h"
#include "editor/project/qanimations.h"
#include "editor/project/qproject.h"
#include "editor/settings/codepages.h"
#include "editor/settings/qtarkomodel.h"
#include "editor/settings/shellhelpers.h"
#include "editor/widgets/qinterfacecontrol.h"

namespace {

// A missing or unreadable setting reads as 0 and is raised to 1, and 5000 is cut to 1024, so the
// scaling in fill() does not get a zero or negative edge.
int thumbSize() {
    const int s = tarkoModel()->value(QStringLiteral("thumb_size")).toInt();
    return qBound(1, s, 1024);
}

// Holds nothing but the end mark: the group list starts empty and is filled by activate().
const unsigned noItems[] = {QInterfaceControlWidgetBase::endOfItems};
const QInterfaceControlWidgetBase::ListViewSettings iconView{
    .viewMode = QListView::IconMode, .uniformItemSizes = true, .multiSelection = true};

} // namespace

// ------------------------------------------------------------------ data

QThumbnailsData *QThumbnailsData::of(QAnimations *animations, bool create) {
    // The cast is unchecked, so user data slot number Slot of an animation model must hold nothing
    // but this type. Without a model there is no record, and callers have to cope with null.
    if (!animations) return nullptr;
    // the record is owned by the model object and goes with it
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    auto *data = static_cast<QThumbnailsData *>(animations->userData(Slot));
    if (!data && create) {
        data = new QThumbnailsData;
        animations->setUserData(Slot, data);
    }
    QT_WARNING_POP
    return data;
}

// ------------------------------------------------------------------ model

int QThumbModel::rowCount(const QModelIndex &parent) const {
    // The list is flat: a valid parent is one of its rows, and rows have no children.
    return parent.isValid() ? 0 : list.size();
}

QVariant QThumbModel::data(const QModelIndex &index, int role) const {
    // An invalid index has row -1 and ends here as well.
    if (index.column() != 0 || index.row() < 0 || index.row() >= list.size()) return QVariant();
    if (role == Qt::DisplayRole) return list.at(index.row()).index;
    if (role == Qt::DecorationRole) return list.at(index.row()).pixmap;
    return QVariant();
}

void QThumbModel::fill(QSprites *sprites, int group, int size) {
    // Rows are removed only when there are some, since for an empty list the last row would be -1,
    // which is not a valid range for beginRemoveRows().
    if (!list.isEmpty()) {
        beginRemoveRows(QModelIndex(), 0, list.size() - 1);
        list.clear();
        endRemoveRows();
    }
    // The new rows are gathered on the side because beginInsertRows() must be told the final range
    // before the list changes.
    QList<Item> made;
    for (int i = 0; sprites && i < sprites->count(); ++i) {
        const QSprite *s = sprites->at(uint(i));
        // Compared in 64 bits, so a large unsigned group number is not taken for a negative one.
        if (qint64(s->itemGroup()) != group) continue;
        QImage picture = s->image(QSpriteImagePalette::Remapped);
        if (!picture.isNull()) {
            // small sprites grow to the thumbnail's size without blurring
            picture = picture.scaled(4 * size, 4 * size, Qt::KeepAspectRatio, Qt::FastTransformation);
            // The picture is first blown up with hard pixel edges and then reduced smoothly. At
            // size 100, a 20 by 40 sprite becomes 200 by 400 and then 50 by 100; the proportions
            // are kept, so the longer side fills the edge.
            picture = picture.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
        // A sprite without a picture still gets a row, so its number can be used for a frame.
        made.append(Item{.pixmap = QPixmap::fromImage(picture), .index = int(s->itemIndex())});
    }
    if (made.isEmpty()) return;
    beginInsertRows(QModelIndex(), 0, made.size() - 1);
    list = made;
    endInsertRows();
}

// ------------------------------------------------------------------ panel

QThumbnailsEditor::QThumbnailsEditor() : model_(new QThumbModel) {
    QInterface *frame = QInterface::instance();
    // Without the interface the panel stays bare: workspace, group list and view remain null,
    // which is why the other methods test them.
    if (!frame) return;
    workspace = qobject_cast<QGraphicWorkspace *>(frame->workspace(QWorkspaceType::Graphic));
    QActionManager *actions = frame->actions();
    struct Row {
        const char *name;
        unsigned textId;
        const char *slot;
    };
    const Row rows[] = {{.name = "thumb_add", .textId = 254, .slot = SLOT(add())},
                        {.name = "thumb_add_all", .textId = 255, .slot = SLOT(addAll())},
                        {.name = "thumb_new", .textId = 256, .slot = SLOT(newAnim())},
                        {.name = "thumb_new_all", .textId = 257, .slot = SLOT(newAnimAll())},
                        {.name = "thumb_save", .textId = 258, .slot = SLOT(save())}};
    QList<QAction *> made;
    for (const Row &r : rows)
        made << actions->createAction({actionContextOf(QProjectFileType::AirFile)}, QLatin1String(r.name),
                                      r.textId, false, this, r.slot, SIGNAL(enabled(bool)));
    frame->addControl(QStringLiteral("thumb_grp_list"),
                      new QInterfaceControlWidget(8, QInterfaceControlWidgetBase::noText, this,
                                                  SLOT(grpChanged(int)), SIGNAL(setGroup(int)), nullptr,
                                                  noItems));
    frame->addControl(QStringLiteral("thumb_view"),
                      new QInterfaceControlWidget(10, QInterfaceControlWidgetBase::noText, nullptr, nullptr,
                                                  nullptr, nullptr, &iconView));
    for (int i = 0; i < made.size(); ++i)
        frame->addControl(QLatin1String(rows[i].name), new QInterfaceControlAction(made.at(i)));
    // The widgets are fetched after addControl() has registered their controls; a widget of
    // another class gives null.
    groups = qobject_cast<QComboBox *>(frame->controlWidget(QStringLiteral("thumb_grp_list"), 0));
    view_ = qobject_cast<QListView *>(frame->controlWidget(QStringLiteral("thumb_view"), 0));
    if (view_) {
        const int s = thumbSize();
        view_->setIconSize(QSize(s, s));
        view_->setModel(model_);
    }
}

QThumbnailsEditor::~QThumbnailsEditor() {
    // The view belongs to the interface and does not own the model, so it is detached before the
    // model is deleted.
    if (view_) view_->setModel(nullptr);
    delete model_;
}

void QThumbnailsEditor::setProject(QProject *p) {
    project = p;
    // A null project empties all the pointers. The thumbnails are not refilled here; activate()
    // does that.
    animations = p ? p->animations() : nullptr;
    sprites = p ? p->sprites() : nullptr;
    data = QThumbnailsData::of(animations, true);
}

void QThumbnailsEditor::activate(bool current) {
    QInterfaceExtraEditor::activate(current);
    if (current && groups) {
        // Clearing and filling the combo box changes its current row. Without this guard
        // grpChanged() would run in between and overwrite the remembered group, say 200, with 0
        // while the list is empty.
        reacting = false;
        groups->clear();
        QStringList names;
        QSet<quint32> seen;
        for (int i = 0; sprites && i < sprites->count(); ++i) {
            const quint32 g = sprites->at(uint(i))->itemGroup();
            if (seen.contains(g)) continue;
            seen.insert(g);
            names << QString::number(g);
        }
        sortFileNames(names);
        groups->addItems(names);
        // The exact match keeps group 2 from selecting 200. If the remembered group is gone, the
        // row is -1, shownGroup() falls back to 0, and 0 is what gets remembered.
        emit setGroup(groups->findText(QString::number(data ? data->group : 0),
                                       Qt::MatchExactly | Qt::MatchCaseSensitive));
        reacting = true;
        // Called by hand because the combo box's own notices were ignored while the guard was
        // down.
        grpChanged(groups->currentIndex());
    }
    refreshEnabled();
}

void QThumbnailsEditor::refreshEnabled() {
    emit enabled(groups && groups->count() > 0);
}

int QThumbnailsEditor::shownGroup() const {
    // With nothing selected the answer is 0, which cannot be told apart from a real group 0.
    return groups && groups->currentIndex() >= 0 ? groups->currentText().toInt() : 0;
}

void QThumbnailsEditor::grpChanged(int) {
    if (!reacting) return;
    refreshEnabled();
    const int g = shownGroup();
    if (data) data->group = g;
    model_->fill(sprites, g, thumbSize());
}

// The rows come in the order the selection model reports them, and addFrames() inserts the frames
// in that same order.
QList<int> QThumbnailsEditor::selectedRows() const {
    QList<int> rows;
    if (view_ && view_->selectionModel())
        for (const QModelIndex &i : view_->selectionModel()->selectedIndexes())
            rows << i.row();
    return rows;
}

QList<int> QThumbnailsEditor::allRows() const {
    QList<int> rows;
    for (int i = 0; i < model_->rowCount(); ++i)
        rows << i;
    return rows;
}

// The editor is switched first and the canvas asked afterwards. The result is null without a
// graphic workspace, a renderer or an animation on the canvas.
QAnimation *QThumbnailsEditor::editedAnimation() {
    QInterface *frame = QInterface::instance();
    if (frame && frame->currentEditorType() != QProjectFileType::AirFile)
        frame->switchEditor(QProjectFileType::AirFile);
    QSprRender *canvas = workspace ? workspace->renderer() : nullptr;
    return canvas ? canvas->currentAnimation() : nullptr;
}

void QThumbnailsEditor::addFrames(const QList<int> &rows) {
    QAnimation *a = editedAnimation();
    if (!a || !animations || rows.isEmpty()) return;
    const int g = shownGroup();
    animations->beginChange();
    // With frame 3 current the new frames start at 4; an animation without frames starts at 0.
    int p = a->frameCount() == 0 ? 0 : a->currentFrameIndex() + 1;
    const int number = a->number();
    const int position = animations->currentIndex();
    for (int row : rows) {
        // the elements may be renewed by each edit: the animation is looked up again
        QAnimation *now = animations->at(position);
        // The number is compared to make sure the animation at the remembered position is still
        // the edited one; otherwise the pointer obtained at the start is used.
        if (!now || now->number() != number) now = a;
        QAnimationFrame *f = now->frameInsert(p);
        if (!f) break;
        // The offsets the frame was inserted with are kept, and the last value is the one
        // newAnimation() takes from the dialog's time.
        f->setFrame(QPoint(g, model_->items().at(row).index), QPoint(f->offsetX(), f->offsetY()), 10);
        ++p;
    }
    // Selects the last frame added: three frames inserted from 4 leave p at 7 and frame 6 current.
    if (QAnimation *now = animations->at(position)) now->setCurrentFrameIndex(p - 1);
    animations->endChange();
}

void QThumbnailsEditor::add() {
    addFrames(selectedRows());
}

void QThumbnailsEditor::addAll() {
    // An empty group adds nothing, but the command still brings the animations editor to the
    // front.
    if (model_->rowCount() == 0) {
        editedAnimation();
        return;
    }
    addFrames(allRows());
}

void QThumbnailsEditor::newAnimation(const QList<int> &rows) {
    if (!animations) return;
    AddAnim dialog(mainWindow());
    if (dialog.exec() != QDialog::Accepted) return;
    const AddAnim::Values v = dialog.values();
    const int g = shownGroup();
    animations->beginChange();
    const int p = animations->count() == 0 ? 0 : animations->currentIndex() + 1;
    // The animation starts with number 0. Its name is set through the fresh pointer, and the
    // number through a new lookup, because setting the name may already have renewed the element.
    if (QAnimation *a = animations->insert(p, 0)) {
        a->setName(v.name);
        if (QAnimation *b = animations->at(p)) b->setNumber(v.number);
        for (int row : rows) {
            QAnimation *now = animations->at(p);
            if (!now) break;
            QAnimationFrame *f = now->frameAdd();
            if (!f) break;
            f->setFrame(QPoint(g, model_->items().at(row).index), QPoint(f->offsetX(), f->offsetY()), v.time);
        }
    }
    animations->setCurrentIndex(p);
    animations->endChange();
}

void QThumbnailsEditor::newAnim() {
    const QList<int> rows = selectedRows();
    // Without a selection nothing happens and no dialog opens. newAnimAll() has no such test, so
    // for an empty group it can create an animation without frames.
    if (!rows.isEmpty()) newAnimation(rows);
}

void QThumbnailsEditor::newAnimAll() {
    newAnimation(allRows());
}

QString QThumbnailsEditor::askImageName(const QString &folder) {
    return askSaveFileName(mainWindow(), QInterface::uiText(77), folder,
                           QStringLiteral("Portable Network Graphic (*.png);;Personal Computer eXchange "
                                          "(*.pcx);;Bitmap (*.bmp)"));
}

void QThumbnailsEditor::save() {
    const QList<int> rows = selectedRows();
    if (rows.isEmpty() || !sprites) return;
    const QString file = askImageName(project ? project->lastPath(QStringLiteral("spr_path")) : QString());
    if (file.isEmpty()) return;
    const QFileInfo chosen(file);
    // The folder is stored before the first image is written, so it is remembered whatever becomes
    // of the images.
    tarkoModel()->settings[QStringLiteral("spr_path")] = chosen.absolutePath();
    if (project) project->setLastPath(QStringLiteral("spr_path"), chosen.absolutePath());
    QInterface *frame = QInterface::instance();
    QProgress progress(mainWindow(), tr("Saving images..."), frame ? frame->taskbarButton() : nullptr);
    progress.setLimits(0, uint(rows.size()));
    progress.setProgress(0);
    const int g = shownGroup();
    uint done = 0;
    QStringList failures;
    for (int row : rows) {
        const int n = model_->items().at(row).index;
        const int at = sprites->find(0, quint32(g), quint32(n));
        if (at < 0) continue;
        QString why;
        // The chosen name is a pattern rather than a file name: picking hero.png for sprites 0 and
        // 1 of group 200 writes hero_200-0.png and hero_200-1.png. The suffix is carried over to
        // each file.
        if (!saveImage(QStringLiteral("%1/%2_%3-%4.%5")
                           .arg(chosen.absolutePath(), chosen.completeBaseName())
                           .arg(g)
                           .arg(n)
                           .arg(chosen.suffix()),
                       sprites->at(uint(at))->image(QSpriteImagePalette::Remapped), &why))
            failures << why;
        // A false answer ends the loop; images written up to then stay on disk, and failures met
        // so far are still reported.
        if (!progress.setProgress(++done)) break;
    }
    progress.close();
    // the images not saved, each with its reason (the first ten, and how many more)
    if (failures.isEmpty()) return;
    // With 13 failures the message lists ten reasons and then "... and 3 more".
    QStringList shown = failures.mid(0, 10);
    if (failures.size() > shown.size()) shown << tr("... and %n more", "", failures.size() - shown.size());
    promptCritical(tr("Save images"), tr("%n image(s) could not be saved:", "", failures.size()) +
                                          QLatin1Char('\n') + shown.join(QLatin1Char('\n')));
}

#include "moc_qthumbnailseditor.cpp"
