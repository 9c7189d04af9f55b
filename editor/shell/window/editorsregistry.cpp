// One line per kind: replace a stand-in's factory by the editor's own when it
// is built.
#include "editor/shell/window/editorsregistry.h"

#include <iterator>

#include "editor/frame/qinterface.h"
#include "editor/shell/window/pendingeditors.h"

namespace {

struct WorkspaceKind {
    int type;
    QInterfaceWorkspace *(*make)();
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
    {0, []() -> QInterfaceWorkspace * { return new PendingTextWorkspace; }},
    {1, []() -> QInterfaceWorkspace * { return new PendingGraphicWorkspace; }},
};

// Document editors: 0 definitions, 1 sprites, 2 animations, 3 commands, 4 states, 5 sounds.
const DocumentKind documentKinds[] = {
    {0, []() -> QInterfaceEditor * { return new PendingEditor(0); }},
    {1, []() -> QInterfaceEditor * { return new PendingEditor(1); }},
    {2, []() -> QInterfaceEditor * { return new PendingEditor(2); }},
    {3, []() -> QInterfaceEditor * { return new PendingEditor(3); }},
    {4, []() -> QInterfaceEditor * { return new PendingEditor(4); }},
    {5, []() -> QInterfaceEditor * { return new PendingEditor(5); }},
};

// Extra editors: 0 organizer, 1 palettes, 2 thumbnails.
const ExtraKind extraKinds[] = {
    {0, []() -> QInterfaceExtraEditor * { return new PendingExtraEditor(0); }},
    {1, []() -> QInterfaceExtraEditor * { return new PendingExtraEditor(1); }},
    {2, []() -> QInterfaceExtraEditor * { return new PendingExtraEditor(2); }},
};

} // namespace

void registerEditors(QInterface *frame) {
    for (const WorkspaceKind &k : workspaceKinds)
        frame->addWorkspace(k.make());
    for (const DocumentKind &k : documentKinds)
        frame->addEditor(k.make());
    for (const ExtraKind &k : extraKinds)
        frame->addExtraEditor(k.make());
}
