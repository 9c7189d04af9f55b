// Whole numbers from computed positions: truncated toward zero and held to the int range
// (NaN gives 0), so that no value from a definition file makes a conversion undefined.
#pragma once

#include "engine/support/satmath.h"
