// The match module's neutral host record.
#include "engine/match/matchhost.h"

namespace {

// Every function null: the neutral value each accessor names.
constexpr MatchHost kNeutralHost{};

} // namespace

const MatchHost *MatchHost_Neutral(void) {
    return &kNeutralHost;
}
