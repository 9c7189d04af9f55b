// Rounding rules of the sprite canvas: positions are single-precision floats,
// truncated toward zero unless rounded to the nearest integer, halves going up.
#ifndef PM3_EDITORS_CANVAS_QSPRRENDER_MATH_H
#define PM3_EDITORS_CANVAS_QSPRRENDER_MATH_H

#include <cmath>

namespace canvas {

inline int nearest(float v) {
    return int(std::floor(v + 0.5f));
}
inline int nearest(double v) {
    return int(std::floor(v + 0.5));
}

} // namespace canvas

#endif
