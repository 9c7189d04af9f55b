// The graphic workspace (see qanimspriteworkspace.h).
#include "editor/editors/qanimspriteworkspace.h"

#include <QVBoxLayout>

#include "editor/editors/canvasdialogs.h"
#include "editor/editors/qsprrender.h"
#include "editor/project/qproject.h"

QAnimSpriteWorkspace::QAnimSpriteWorkspace(QWidget *parent)
    : render(new QSprRender), page(new QWidget(parent)) {
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(createRenderHost(render, page));
    crossDialog = new ExAxisDlg(parent ? parent->window() : nullptr);
}

QAnimSpriteWorkspace::~QAnimSpriteWorkspace() {
    // The host goes with the page, before the canvas it paints; the page may
    // already be gone with the window.
    delete page.data();
    delete crossDialog.data();
    delete render;
}

void QAnimSpriteWorkspace::setProject(QProject *project) {
    render->setAnimations(project ? project->animations() : nullptr);
    render->setSprites(project ? project->sprites() : nullptr);
    // what the canvas showed belongs to the old project
    render->setViewMode(render->viewMode());
}
