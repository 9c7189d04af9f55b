// The kinds the match and the loop around it are told apart by: the screen the frame loop runs
// (its number is what scripts read as the game mode code) and the kind of match.
#pragma once

#include <cstdint>

enum class LoopMode : int32_t {
    None = 0,
    Title = 1,
    Select = 2,
    Options = 3,
    Match = 4,
    Victory = 5,
    Win = 6,
    Result = 7,
    Continue = 8,
    Versus = 9,
    Storyboard = 10,
};

enum class MatchMode : int32_t { Ordinary = 0, Survival = 1, Watch = 2, Training = 3 };
