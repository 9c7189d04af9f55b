// The graphic workspace (see qanimspriteworkspace.h).
#include "editor/editors/qanimspriteworkspace.h"

#include <QMainWindow>
#include <QVBoxLayout>

#include "editor/editors/canvasdialogs.h"
#include "editor/editors/qsprrender.h"
#include "editor/editors/spritedialogs.h"
#include "editor/frame/qinterface.h"
#include "editor/model/qsprites.h"
#include "editor/project/qproject.h"

namespace {
// The document editor types of the sprites editor (the sounds editor is 5).
constexpr int SpritesEditorType = 1;
} // namespace

QAnimSpriteWorkspace::QAnimSpriteWorkspace(QWidget *parent)
    : render(new QSprRender), page(new QWidget(parent)) {
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(createRenderHost(render, page));
    // a tool window of the main window
    QWidget *owner = parent ? parent->window() : nullptr;
    if (!owner && QInterface::instance()) owner = QInterface::instance()->window();
    crossDialog = new ExAxisDlg(owner);
}

QAnimSpriteWorkspace::~QAnimSpriteWorkspace() {
    // The host goes with the page, before the canvas it paints; the page may
    // already be gone with the window.
    delete page.data();
    delete crossDialog.data();
    delete render;
}

void QAnimSpriteWorkspace::setProject(QProject *project) {
    this->project = project;
    render->setAnimations(project ? project->animations() : nullptr);
    render->setSprites(project ? project->sprites() : nullptr);
    // what the canvas showed belongs to the old project
    render->setViewMode(render->viewMode());
}

void QAnimSpriteWorkspace::statusClicked() {
    if (!project || render->viewMode() != 0) return;
    // The sounds editor shows the sprite view as well; the archive version
    // belongs to the sprites editor only.
    const QInterface *frame = QInterface::instance();
    if (!frame || frame->currentEditorType() != SpritesEditorType) return;
    QSprites *sprites = project->sprites();
    SaveSpr dialog(page ? page->window() : nullptr, sprites->version());
    if (dialog.exec() == QDialog::Accepted) sprites->setVersion(dialog.version());
}
