#include "editor/scripting/qluamodel.h"

#include "editor/project/qproject.h"
#include "editor/scripting/luaconvert.h"

void registerModelBindings(lua_State *L) {
    luabind::module(L)[luabind::class_<QProject>("Project")];
}
