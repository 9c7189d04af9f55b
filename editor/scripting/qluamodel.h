// The project side of the editor's Lua interface, registered into every run
// after the dialog and widget module.
#ifndef PM3_SCRIPTING_QLUAMODEL_H
#define PM3_SCRIPTING_QLUAMODEL_H

struct lua_State;

// Registers the model's classes into the state's global table: `Project`
// (the values the global `project` hands out); its text documents
// (`TextDocument`), the animation document with its actions, frames and
// collision boxes (`TextElement`, `Animations`, `Animation`, `AnimationFrame`,
// `HitBoxes`, `HitBox`, and the value `BlendTarget`); and its sprite archive
// (`Sprites`, `Sprite`, `SpritePalette`, and the value `SpriteImage`). They
// refer to the editor's open project without owning it; a null object reaches
// Lua as nil, and every edit is one of the document's own edits (undo step,
// modified flag, views told).
void registerModelBindings(lua_State *L);

#endif
