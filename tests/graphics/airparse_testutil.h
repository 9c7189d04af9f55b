// The engine's animation reader run over text held by a test.
#pragma once

#include <string>

#include "engine/graphics/anim.h"
#include "engine/support/log.h"
#include "engine/support/stream.h"
#include "engine/support/txtparse.h"

// The animation set the engine reads from the text; null where it refuses it.
inline AnimSet *ParseAirText(const std::string &text) {
    Stream *s = Stream_OpenMemory(text.data(), static_cast<long>(text.size()));
    TxtParse *tp = TP_Load(s, 0);
    Stream_Close(s);
    if (!tp) return nullptr;
    LibError_Clear();
    AnimSet *set = AIR_Parse(tp);
    TP_Free(tp);
    return set;
}
