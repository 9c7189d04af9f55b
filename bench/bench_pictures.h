// Pictures made by code for the benchmarks.
#ifndef TK_BENCH_BENCH_PICTURES_H
#define TK_BENCH_BENCH_PICTURES_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tkb {

// A character-like sprite of w x h colour indices: more than half transparent background; a
// figure of overlapping body parts, each outlined, flat-filled with diagonal shading bands
// (runs of 5 to 30 pixels at 640 x 480); some parts carry fine detail (hair, armour: clusters
// of 1 to 3 pixels), one a dither, and a few stray highlight pixels. `colours` is 32 for the
// 5-bit codes and 256 otherwise. The figure is laid out on 640 x 480 and scaled to w x h.
// `pose` 0 is the figure standing; another pose moves and stretches each part by up to 40 and
// 20 % of its size, turns its shading bands and scatters other detail and highlights: the
// different sprites of one character.
std::vector<uint8_t> CharacterPicture(int colours, int w = 640, int h = 480, int pose = 0);

} // namespace tkb

#endif
