// The LZ5 decoder and encoder as they stood before they were reworked for speed: the reference
// of the tests that run old and new on the same input.
#ifndef TK_TESTS_GRAPHICS_CODECS_REFERENCE_H
#define TK_TESTS_GRAPHICS_CODECS_REFERENCE_H

#include <cstddef>
#include <cstdint>

#include "engine/graphics/codecs.h"

namespace lz5ref {
int DecodeLZ5(const uint8_t *src, size_t len, uint8_t *dst, size_t cap, size_t *written);
uint8_t *EncodeLZ5(const uint8_t *pixels, int width, int height, int *outLen);
} // namespace lz5ref

#endif
