// The pieces of the model's registration (qluamodel.cpp puts them in order).
#ifndef PM3_SCRIPTING_QLUAMODEL_PARTS_H
#define PM3_SCRIPTING_QLUAMODEL_PARTS_H

#include <luabind/scope.hpp>

// `TextElement`, then the animation document's classes: `Animations`,
// `Animation`, `AnimationFrame`, `HitBoxes` and `HitBox`.
luabind::scope animationClasses();
// The value class `BlendTarget`.
luabind::scope blendTargetClass();
// The sprite archive's classes: `Sprite`, `SpriteImage`, `SpritePalette` and `Sprites`.
luabind::scope spriteClasses();

#endif
