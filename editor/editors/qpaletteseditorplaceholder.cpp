// The palettes editor's placeholder (see qpaletteseditorplaceholder.h).
#include "editor/editors/qpaletteseditorplaceholder.h"

#include "editor/editors/qgraphicworkspace.h"
#include "editor/editors/qsprrender.h"
#include "editor/frame/qinterface.h"
#include "editor/model/qsprites.h"
#include "editor/project/qproject.h"

// A position outside the archive is ignored. The archive is changed first, so the choice holds
// even when there is no frame or graphic workspace to show it.
void QPalettesEditorPlaceholder::selectPalette(int position) {
    QSprites *sprites = project ? project->sprites() : nullptr;
    if (!sprites || position < 0 || position >= sprites->paletteCount()) return;
    sprites->setCurrentPalette(position);
    QInterface *frame = QInterface::instance();
    auto *workspace = frame ? qobject_cast<QGraphicWorkspace *>(frame->workspace(1)) : nullptr;
    if (!workspace) return;
    workspace->renderer()->setPalette(position);
    workspace->renderer()->update();
}

// A negative current index is raised to 0 before the cast, since uint(-1) would ask for entry
// 4294967295. Without a project or its sprites the result is null.
QSpritePalette *QPalettesEditorPlaceholder::currentPalette() const {
    QSprites *sprites = project ? project->sprites() : nullptr;
    return sprites ? sprites->paletteAt(uint(qMax(0, sprites->currentPalette()))) : nullptr;
}
