// The editors' registry: one line per kind of workspace, document editor and side-panel
// editor, with the factory that makes it.
#include "editor/shell/window/editorsregistry.h"

#include <iterator>

#include <QMainWindow>

#include "editor/editors/canvas/canvasdialogs.h"
#include "editor/editors/animations/qanimationseditor.h"
#include "editor/editors/canvas/qanimspriteworkspace.h"
#include "editor/editors/common/qorganizereditor.h"
#include "editor/editors/sprites/qpaletteseditor.h"
#include "editor/editors/sounds/qsoundseditor.h"
#include "editor/editors/sprites/qspriteseditor.h"
#include "editor/editors/text/qtextdocumenteditors.h"
#include "editor/editors/animations/qthumbnailseditor.h"
#include "editor/frame/qinterface.h"
#include "editor/shell/window/qcodeworkspace.h"

namespace {

struct WorkspaceKind {
    QWorkspaceType type;
    QInterfaceWorkspace *(*make)(QWidget *central);
};
struct DocumentKind {
    QEditorType type;
    QInterfaceEditor *(*make)();
};
struct ExtraKind {
    QExtraEditorType type;
    QInterfaceExtraEditor *(*make)();
};

// Each table in ascending type order, without gaps: the order of registration.
const WorkspaceKind workspaceKinds[] = {
    {.type = QWorkspaceType::Text,
     .make = [](QWidget *central) -> QInterfaceWorkspace * { return new QCodeWorkspace(central); }},
    {.type = QWorkspaceType::Graphic,
     .make = [](QWidget *central) -> QInterfaceWorkspace * { return new QAnimSpriteWorkspace(central); }},
};

const DocumentKind documentKinds[] = {
    {.type = QEditorType::Definitions, .make = []() -> QInterfaceEditor * { return new QDefinitionsEditor; }},
    {.type = QEditorType::Sprites, .make = []() -> QInterfaceEditor * { return new QSpritesEditor; }},
    {.type = QEditorType::Animations, .make = []() -> QInterfaceEditor * { return new QAnimationsEditor; }},
    {.type = QEditorType::Commands, .make = []() -> QInterfaceEditor * { return new QCommandsEditor; }},
    {.type = QEditorType::States, .make = []() -> QInterfaceEditor * { return new QStatesEditor; }},
    {.type = QEditorType::Sounds, .make = []() -> QInterfaceEditor * { return new QSoundsEditor; }},
};

const ExtraKind extraKinds[] = {
    {.type = QExtraEditorType::Organizer,
     .make = []() -> QInterfaceExtraEditor * { return new QOrganizerEditor; }},
    {.type = QExtraEditorType::Palettes,
     .make = []() -> QInterfaceExtraEditor * { return new QPalettesEditor; }},
    {.type = QExtraEditorType::Thumbnails,
     .make = []() -> QInterfaceExtraEditor * { return new QThumbnailsEditor; }},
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
