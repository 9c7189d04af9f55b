// The project side of the editor's Lua interface, registered into every run
// after the dialog and widget module.
#ifndef PM3_SCRIPTING_QLUAMODEL_H
#define PM3_SCRIPTING_QLUAMODEL_H

struct lua_State;

// Registers the model's classes into the state's global table. So far the class
// `Project`, whose values the global `project` hands out: they refer to the
// editor's open project without owning it.
void registerModelBindings(lua_State *L);

#endif
