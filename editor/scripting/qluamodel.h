// The project side of the editor's Lua interface, registered into every run
// after the dialog and widget module.
#ifndef PM3_SCRIPTING_QLUAMODEL_H
#define PM3_SCRIPTING_QLUAMODEL_H

struct lua_State;

// Registers the model's classes into the state's global table: `Project`
// (the values the global `project` hands out) and `TextDocument` (its
// definitions, commands and state documents). They refer to the editor's open
// project without owning it; a null object reaches Lua as nil, and every edit
// goes through the document's script cursor like typing does.
void registerModelBindings(lua_State *L);

#endif
