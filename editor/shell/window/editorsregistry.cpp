// The editors' registry: one line per kind of workspace, document editor and side-panel
// editor, with the factory that makes it.
#include "editor/shell/window/editorsregistry.h"

#include <iterator>

#include <QMainWindow>

#include "editor/editors/canvasdialogs.h"
#include "editor/editors/qanimationseditor.h"
#include "editor/editors/qanimspriteworkspace.h"
#include "editor/editors/qorganizereditor.h"
#include "editor/editors/qpaletteseditor.h"
#include "editor/editors/qsoundseditor.h"
#include "editor/editors/qspriteseditor.h"
#include "editor/editors/qtextdocumenteditors.h"
#include "editor/editors/qthumbnailseditor.h"
#include "editor/frame/qinterface.h"
#include "editor/shell/window/qcodeworkspace.h"

namespace {

struct WorkspaceKind {
    int type;
    QInterfaceWorkspace *(*make)(QWidget *central);
};
struct DocumentKind {
    int type;
    QInterfaceEditor *(*make)();
};
struct ExtraKind {
    int type;
    QInterfaceExtraEditor *(*make)();
};

// Workspaces: 0 text, 1 sprites and animations.
const WorkspaceKind workspaceKinds[] = {
    {0, [](QWidget *central) -> QInterfaceWorkspace * { return new QCodeWorkspace(central); }},
    {1, [](QWidget *central) -> QInterfaceWorkspace * { return new QAnimSpriteWorkspace(central); }},
};

// Document editors: 0 definitions, 1 sprites, 2 animations, 3 commands, 4 states, 5 sounds.
const DocumentKind documentKinds[] = {
    {0, []() -> QInterfaceEditor * { return new QDefinitionsEditor; }},
    {1, []() -> QInterfaceEditor * { return new QSpritesEditor; }},
    {2, []() -> QInterfaceEditor * { return new QAnimationsEditor; }},
    {3, []() -> QInterfaceEditor * { return new QCommandsEditor; }},
    {4, []() -> QInterfaceEditor * { return new QStatesEditor; }},
    {5, []() -> QInterfaceEditor * { return new QSoundsEditor; }},
};

// Extra editors: 0 organizer, 1 palettes, 2 thumbnails.
const ExtraKind extraKinds[] = {
    {0, []() -> QInterfaceExtraEditor * { return new QOrganizerEditor; }},
    {1, []() -> QInterfaceExtraEditor * { return new QPalettesEditor; }},
    {2, []() -> QInterfaceExtraEditor * { return new QThumbnailsEditor; }},
};

} // namespace

void registerEditors(QInterface *frame) {
    for (const WorkspaceKind &k : workspaceKinds)
        frame->addWorkspace(k.make(frame->window()->centralWidget()));
    for (const DocumentKind &k : documentKinds)
        frame->addEditor(k.make());
    for (const ExtraKind &k : extraKinds)
        frame->addExtraEditor(k.make());
}
