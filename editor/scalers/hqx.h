// hqx pixel-art magnifiers on 32-bit ARGB images (alpha carried through every
// blend), with the colour key and the blends they are built from.
#ifndef PM3_SCALERS_HQX_H
#define PM3_SCALERS_HQX_H

#include <cstdint>

// True when the two pixels count as different colours (alpha is ignored).
bool hqxDiff(uint32_t p, uint32_t q);
// The colour every blend starts from: alpha cleared, red and blue kept to 5
// bits, green to 6, each in its own byte.
inline uint32_t hqxReduce(uint32_t p) {
    return ((((p >> 16) & 0xFF) >> 3) << 19) | ((((p >> 8) & 0xFF) >> 2) << 10) | (((p & 0xFF) >> 3) << 3);
}

// Blend kinds, numbered as the published hqx algorithm numbers them. 0 is a plain copy.
enum HqxBlend {
    HqxCopy = 0,
    HqxInterp1,
    HqxInterp2,
    HqxInterp3,
    HqxInterp4,
    HqxInterp5,
    HqxInterp6,
    HqxInterp7,
    HqxInterp8,
    HqxInterp9,
    HqxInterp10
};
// One blend of reduced colours c[] with alphas a[] (inputs in weight order).
uint32_t hqxBlend(int kind, const uint32_t *c, const uint32_t *a);

// Magnify `width` x `height` packed source pixels by 2, 3 or 4 into `dst`, whose
// lines are `dstBytesPerLine` bytes (exactly scale x width x 4).
void hq2x(const uint32_t *src, uint32_t *dst, int width, int height, int dstBytesPerLine);
void hq3x(const uint32_t *src, uint32_t *dst, int width, int height, int dstBytesPerLine);
void hq4x(const uint32_t *src, uint32_t *dst, int width, int height, int dstBytesPerLine);

// The rule of one block pixel, as the magnifiers look it up: an optional test
// of two neighbours (numbered 1 to 9, 5 the centre) choosing between two blends.
struct HqxBlendRef {
    uint8_t kind;
    uint8_t args[3]; // neighbour numbers; unused ones 0
};
struct HqxRule {
    uint8_t testA, testB; // 0: no test
    HqxBlendRef ifDiff;   // when the test finds the two different (or no test)
    HqxBlendRef ifSame;
};
// Rule of block pixel (row, column) for `pattern` at `scale` (2, 3 or 4).
HqxRule hqxRule(int scale, int pattern, int row, int column);

#endif
