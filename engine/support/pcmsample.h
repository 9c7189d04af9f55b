/* The value of one sample as a float of nominal range -1..1, from the kit's two integer sample
 * formats: unsigned 8-bit, whose silence is 128, and signed 16-bit. The one rule, for the engine's
 * converters (pcm.h) and the WAV music plug-in, which links the C runtime only: inline functions
 * that C and C++ both compile. Each result is exact (a power-of-two fraction), so that a gain
 * applied to it in double precision rounds once.
 */
#ifndef TK_ENGINE_SUPPORT_PCMSAMPLE_H
#define TK_ENGINE_SUPPORT_PCMSAMPLE_H

#include <stdint.h>

/* (v - 128) / 128: 0 gives -1, 128 gives 0, 255 gives 127/128. */
static inline float PcmSample_U8ToFloat(uint8_t v) {
    return (float)((int)v - 128) / 128.0f;
}

/* v / 32768: -32768 gives -1, 32767 gives 32767/32768. */
static inline float PcmSample_S16ToFloat(int16_t v) {
    return (float)v / 32768.0f;
}

#endif
