// tovrin's sprite codecs for the compression codes of version 2 sprite archives it reads:
// 2 RLE8, 3 RLE5, 4 LZ5. Compressed data is a little-endian u32 holding the decoded size
// (width x height, one byte a pixel) followed by the packets. The packet decoding and
// encoding are the engine's (engine/graphics/codecs.h); this layer keeps the editor's
// entry points and rules: a decoder writes exactly the announced size into an output
// that the caller sized from the same word, and fails on a stream that would write past
// it or ends before it is full.
#ifndef TK_ANIMEDIT_DATA_SPRITECODECS_H
#define TK_ANIMEDIT_DATA_SPRITECODECS_H

#include <cstdint>

typedef int (*TovrinDecodeFn)(const uint8_t *data, int32_t length, uint8_t *output);
typedef uint8_t *(*TovrinEncodeFn)(const uint8_t *pixels, int32_t width, int32_t height, int32_t *outLength);

struct SpriteCodecsTable {
    TovrinDecodeFn decode[5];
    TovrinEncodeFn encode[5];
};
extern const SpriteCodecsTable SpriteCodecs;

int Rle8Codec_Decode(const uint8_t *data, int32_t length, uint8_t *output);
int Rle5Codec_Decode(const uint8_t *data, int32_t length, uint8_t *output);
int Lz5Codec_Decode(const uint8_t *data, int32_t length, uint8_t *output);
uint8_t *Rle8Codec_Encode(const uint8_t *pixels, int32_t width, int32_t height, int32_t *outLength);
uint8_t *Rle5Codec_Encode(const uint8_t *pixels, int32_t width, int32_t height, int32_t *outLength);
uint8_t *Lz5Codec_Encode(const uint8_t *pixels, int32_t width, int32_t height, int32_t *outLength);

// The decoded size named by the data's first word; 0 when the data is shorter than it.
int SpriteCodecs_DecodedSize(const uint8_t *data, int32_t length, uint32_t *size);
// Runs the decoder of code 2, 3 or 4 over the data into output (which holds the decoded
// size); 1 when exactly that many bytes were produced. Other codes: 0, nothing written.
int SpriteCodecs_Decode(int code, const uint8_t *data, int32_t length, uint8_t *output);
// Decodes into a block of the program's DecodeCache keyed by the data's address.
int SpriteCodecs_DecodeCached(int code, const uint8_t *data, int32_t length, uint8_t **out);
// A newly allocated block (size word and packets; free() it) or null. RLE5 and LZ5 take
// pixels below 32 only.
uint8_t *SpriteCodecs_Encode(int code, const uint8_t *pixels, int32_t width, int32_t height,
                             int32_t *outLength);

#endif
