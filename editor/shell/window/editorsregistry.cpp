// The editors' registry: one line per kind of workspace, document editor and side-panel
// editor, with the factory that makes it. The document editors are registered in the
// order of the kinds of document, each the one its kind's record names.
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
#include "editor/project/qprojectfilekinds.h"
#include "editor/shell/window/qcodeworkspace.h"

namespace {

struct WorkspaceKind {
    QWorkspaceType type;
    QInterfaceWorkspace *(*make)(QWidget *central);
};
struct DocumentEditor {
    // the id its kind's record names it by
    const char *name;
    QInterfaceEditor *(*make)();
};
struct ExtraKind {
    QExtraEditorType type;
    QInterfaceExtraEditor *(*make)();
};

// Each table of workspaces and extra editors in ascending type order, without gaps: the
// order of registration.
const WorkspaceKind workspaceKinds[] = {
    {.type = QWorkspaceType::Text,
     .make = [](QWidget *central) -> QInterfaceWorkspace * { return new QCodeWorkspace(central); }},
    {.type = QWorkspaceType::Graphic,
     .make = [](QWidget *central) -> QInterfaceWorkspace * { return new QAnimSpriteWorkspace(central); }},
};

const DocumentEditor documentEditors[] = {
    {.name = "editor_def", .make = []() -> QInterfaceEditor * { return new QDefinitionsEditor; }},
    {.name = "editor_sff", .make = []() -> QInterfaceEditor * { return new QSpritesEditor; }},
    {.name = "editor_air", .make = []() -> QInterfaceEditor * { return new QAnimationsEditor; }},
    {.name = "editor_cmd", .make = []() -> QInterfaceEditor * { return new QCommandsEditor; }},
    {.name = "editor_st", .make = []() -> QInterfaceEditor * { return new QStatesEditor; }},
    {.name = "editor_snd", .make = []() -> QInterfaceEditor * { return new QSoundsEditor; }},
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
    for (const QProjectFileKind &kind : projectFileKinds())
        for (const DocumentEditor &e : documentEditors)
            if (kind.editor && qstrcmp(kind.editor, e.name) == 0) frame->addEditor(e.make());
    for (const ExtraKind &k : extraKinds)
        frame->addExtraEditor(k.make());
}
