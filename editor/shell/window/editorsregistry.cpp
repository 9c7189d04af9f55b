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
    {QWorkspaceType::Text,
     [](QWidget *central) -> QInterfaceWorkspace * { return new QCodeWorkspace(central); }},
    {QWorkspaceType::Graphic,
     [](QWidget *central) -> QInterfaceWorkspace * { return new QAnimSpriteWorkspace(central); }},
};

const DocumentKind documentKinds[] = {
    {QEditorType::Definitions, []() -> QInterfaceEditor * { return new QDefinitionsEditor; }},
    {QEditorType::Sprites, []() -> QInterfaceEditor * { return new QSpritesEditor; }},
    {QEditorType::Animations, []() -> QInterfaceEditor * { return new QAnimationsEditor; }},
    {QEditorType::Commands, []() -> QInterfaceEditor * { return new QCommandsEditor; }},
    {QEditorType::States, []() -> QInterfaceEditor * { return new QStatesEditor; }},
    {QEditorType::Sounds, []() -> QInterfaceEditor * { return new QSoundsEditor; }},
};

const ExtraKind extraKinds[] = {
    {QExtraEditorType::Organizer, []() -> QInterfaceExtraEditor * { return new QOrganizerEditor; }},
    {QExtraEditorType::Palettes, []() -> QInterfaceExtraEditor * { return new QPalettesEditor; }},
    {QExtraEditorType::Thumbnails, []() -> QInterfaceExtraEditor * { return new QThumbnailsEditor; }},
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
