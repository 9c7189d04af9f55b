// The host records tests hand the match: values of the test, read at every use through the
// host's functions (engine/match/matchhost.h), and the host a test program's match state reads
// while a test's host object lives.
#pragma once

#include <cstdint>

#include "engine/match/matchhost.h"
#include "tests/common/testmatch.h"

namespace tkt {

// The values of a test host: each member points at a value the test keeps and may change while
// the host is in use; null gives the neutral value.
struct HostValues {
    const double *screenWidth = nullptr, *screenHeight = nullptr;
    const int *paused = nullptr, *soundOn = nullptr, *drawShadows = nullptr;
    const float *forceStageZoomOut = nullptr;
    const int *stageFit = nullptr, *demoMode = nullptr, *demoFightPlayBgm = nullptr;
    const int *demoFightEndTime = nullptr;
    const int *quickMatch = nullptr, *stressTest = nullptr;
    const char *selectPath = nullptr;
    const int *precache = nullptr;
    const double *motifLocalWidth = nullptr;
    const int *aiRandomColor = nullptr;
    SprSet *const *motifSprites = nullptr;
    AnimSet *const *motifAnims = nullptr;
    Font *const *motifFonts = nullptr; // ten
    const double *motifFactor = nullptr, *fightScale = nullptr;
    const int *skipDrawing = nullptr, *soundOpen = nullptr, *explodMax = nullptr, *sysExplodMax = nullptr;
    const int *debug = nullptr;
    Font *const *defaultFont = nullptr;
    const char *motifDir = nullptr;
    const int *frameStepping = nullptr;
    int *elemSerial = nullptr;
};

namespace hostvalues {
template <class T, const T *HostValues::*M> T Read(const void *user) {
    return *(static_cast<const HostValues *>(user)->*M);
}
// The function reading the member, or null (the neutral value) while the member is null.
template <class T, const T *HostValues::*M> T (*Get(const HostValues *v))(const void *) {
    return v->*M ? Read<T, M> : nullptr;
}
inline const HostValues &Of(const void *user) {
    return *static_cast<const HostValues *>(user);
}
} // namespace hostvalues

// Makes host read the values (which must outlive it) through its functions; the members that
// are not values (the screen sizing, the version readers) stay. Run again after a member of the
// values is pointed elsewhere.
inline void ReadHostValues(MatchHost *host, HostValues *values) {
    using namespace hostvalues;
    using V = HostValues;
    MatchHost &h = *host;
    const V *v = values;
    h.user = values;
    h.screenWidth = Get<double, &V::screenWidth>(v);
    h.screenHeight = Get<double, &V::screenHeight>(v);
    h.paused = Get<int, &V::paused>(v);
    h.soundOn = Get<int, &V::soundOn>(v);
    h.drawShadows = Get<int, &V::drawShadows>(v);
    h.forceStageZoomOut = Get<float, &V::forceStageZoomOut>(v);
    h.stageFit = Get<int, &V::stageFit>(v);
    h.demoMode = Get<int, &V::demoMode>(v);
    h.demoFightPlayBgm = Get<int, &V::demoFightPlayBgm>(v);
    h.demoFightEndTime = Get<int, &V::demoFightEndTime>(v);
    h.quickMatch = Get<int, &V::quickMatch>(v);
    h.stressTest = Get<int, &V::stressTest>(v);
    h.selectPath = v->selectPath ? +[](const void *u) { return Of(u).selectPath; } : nullptr;
    h.precache = Get<int, &V::precache>(v);
    h.motifLocalWidth = Get<double, &V::motifLocalWidth>(v);
    h.aiRandomColor = Get<int, &V::aiRandomColor>(v);
    h.motifSprites = Get<SprSet *, &V::motifSprites>(v);
    h.motifAnims = Get<AnimSet *, &V::motifAnims>(v);
    h.motifFont = v->motifFonts ? +[](const void *u, int index) { return Of(u).motifFonts[index]; } : nullptr;
    h.motifFactor = Get<double, &V::motifFactor>(v);
    h.fightScale = Get<double, &V::fightScale>(v);
    h.skipDrawing = Get<int, &V::skipDrawing>(v);
    h.soundOpen = Get<int, &V::soundOpen>(v);
    h.explodMax = Get<int, &V::explodMax>(v);
    h.sysExplodMax = Get<int, &V::sysExplodMax>(v);
    h.debug = Get<int, &V::debug>(v);
    h.defaultFont = Get<Font *, &V::defaultFont>(v);
    h.motifDir = v->motifDir ? +[](const void *u) { return Of(u).motifDir; } : nullptr;
    h.frameStepping = Get<int, &V::frameStepping>(v);
    h.elemSerial = v->elemSerial ? +[](const void *u) { return *Of(u).elemSerial; } : nullptr;
    h.setElemSerial = v->elemSerial
                          ? +[](void *u, int count) { *static_cast<HostValues *>(u)->elemSerial = count; }
                          : nullptr;
}

// A host of test values handed to the test program's match state while the object lives. It
// starts from the values of the test host it replaces (none: the neutral values) and the other
// members of the host it replaces; a test that makes one sets its values, then Install()s it.
struct ScopedHost {
    HostValues values;
    MatchHost host{};
    const MatchHost *replaced;
    ScopedHost *replacedScoped;
    ScopedHost() : replaced(Match().imports.host), replacedScoped(Current()) {
        host = *replaced;
        if (replacedScoped) values = replacedScoped->values;
    }
    ~ScopedHost() {
        Match().imports.host = replaced;
        Current() = replacedScoped;
    }
    ScopedHost(const ScopedHost &) = delete;
    ScopedHost &operator=(const ScopedHost &) = delete;
    void Install() {
        ReadHostValues(&host, &values);
        Match().imports.host = &host;
        Current() = this;
    }
    static ScopedHost *&Current() {
        static ScopedHost *current = nullptr;
        return current;
    }
};

} // namespace tkt
