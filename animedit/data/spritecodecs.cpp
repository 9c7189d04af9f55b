// tovrin's sprite codec table over the engine's packet decoders and encoders.
#include "animedit/data/spritecodecs.h"

#include "animedit/data/decodecache.h"
#include "engine/graphics/codecs.h"

// Decodes and encodes sprite pixels by compression code. Packed data starts with its decoded size
// in four bytes, followed by the packets; decode_with reads that size, runs the engine's decoder
// on the rest and compares the result. The wrappers give the engine functions one common signature
// so that the SpriteCodecs table can hold them, and SpriteCodecs_Decode and SpriteCodecs_Encode
// check the code before they index it.
typedef int (*StreamFn)(const uint8_t *, size_t, uint8_t *, size_t, size_t *);

// The size is little-endian: the bytes 0, 1, 0, 0 give 256. On failure *size is left unwritten, so
// callers must test the result before using it.
int SpriteCodecs_DecodedSize(const uint8_t *data, int32_t length, uint32_t *size) {
    if (!data || length < 4) return 0;
    *size = (uint32_t)data[0] | (uint32_t)data[1] << 8 | (uint32_t)data[2] << 16 | (uint32_t)data[3] << 24;
    return 1;
}

// The output must have room for the size announced in the data; no capacity is passed in, so the
// caller has to find that size first and allocate accordingly.
static int decode_with(StreamFn fn, const uint8_t *data, int32_t length, uint8_t *output) {
    uint32_t size;
    if (!output || !SpriteCodecs_DecodedSize(data, length, &size)) return 0;
    size_t written = 0;
    if (!fn(data + 4, (size_t)length - 4, output, size, &written)) return 0;
    // Output that stops early is a failure too: 100 bytes announced and 99 written gives 0.
    return written == size ? 1 : 0;
}

int Rle8Codec_Decode(const uint8_t *data, int32_t length, uint8_t *output) {
    return decode_with(Codec_DecodeRLE8, data, length, output);
}

int Rle5Codec_Decode(const uint8_t *data, int32_t length, uint8_t *output) {
    return decode_with(Codec_DecodeRLE5, data, length, output);
}

int Lz5Codec_Decode(const uint8_t *data, int32_t length, uint8_t *output) {
    return decode_with(Codec_DecodeLZ5, data, length, output);
}

// RLE5 and LZ5 have five bits for a colour, so only indexes 0 to 31 can be stored. Their encoders
// refuse a picture with a 32 in it instead of cutting the value down.
static bool five_bit(const uint8_t *pixels, int32_t width, int32_t height) {
    if (!pixels || width < 1 || height < 1) return false;
    uint64_t n = (uint64_t)width * (uint64_t)height;
    for (uint64_t i = 0; i < n; i++)
        if (pixels[i] >= 32) return false;
    return true;
}

uint8_t *Rle8Codec_Encode(const uint8_t *pixels, int32_t width, int32_t height, int32_t *outLength) {
    int len = 0;
    uint8_t *r = RLE8_Encode(pixels, width, height, &len);
    if (outLength) *outLength = r ? len : 0;
    return r;
}

uint8_t *Rle5Codec_Encode(const uint8_t *pixels, int32_t width, int32_t height, int32_t *outLength) {
    // Set first, so a refused picture also reports length 0.
    if (outLength) *outLength = 0;
    if (!five_bit(pixels, width, height)) return nullptr;
    int len = 0;
    uint8_t *r = RLE5_Encode(pixels, width, height, &len);
    if (outLength) *outLength = r ? len : 0;
    return r;
}

uint8_t *Lz5Codec_Encode(const uint8_t *pixels, int32_t width, int32_t height, int32_t *outLength) {
    if (outLength) *outLength = 0;
    if (!five_bit(pixels, width, height)) return nullptr;
    int len = 0;
    uint8_t *r = LZ5_Encode(pixels, width, height, &len);
    if (outLength) *outLength = r ? len : 0;
    return r;
}

// Filled by compression code (2 RLE8, 3 RLE5, 4 LZ5); codes 0 and 1 have no codec.
const SpriteCodecsTable SpriteCodecs = []() constexpr {
    SpriteCodecsTable t{};
    t.decode[2] = Rle8Codec_Decode;
    t.decode[3] = Rle5Codec_Decode;
    t.decode[4] = Lz5Codec_Decode;
    t.encode[2] = Rle8Codec_Encode;
    t.encode[3] = Rle5Codec_Encode;
    t.encode[4] = Lz5Codec_Encode;
    return t;
}
();

int SpriteCodecs_Decode(int code, const uint8_t *data, int32_t length, uint8_t *output) {
    // Slots 0 and 1 of the table are null, so this check must come before the call through it.
    if (code < 2 || code > 4) return 0;
    return SpriteCodecs.decode[code](data, length, output);
}

int SpriteCodecs_DecodeCached(int code, const uint8_t *data, int32_t length, uint8_t **out) {
    DecodeCache *cache = SpriteCache_Instance();
    if (!cache || code < 2 || code > 4) return 0;
    uint32_t size;
    if (!SpriteCodecs_DecodedSize(data, length, &size)) return 0;
    // no packet expands a byte into more than 132 pixels: a larger announcement is damage
    if (!Codec_PlausibleSize(code, (size_t)length, size)) return 0;
    // The cache entry is keyed by the packed data's address and the decoded size. The caller
    // receives a pointer to the cache's block, not a buffer of its own, and *out stays unchanged
    // if decoding fails.
    uint8_t *block = DecodeCache_Get(cache, size, (uintptr_t)data, size);
    if (!block) return 0;
    if (!SpriteCodecs_Decode(code, data, length, block)) return 0;
    *out = block;
    return 1;
}

uint8_t *SpriteCodecs_Encode(int code, const uint8_t *pixels, int32_t width, int32_t height,
                             int32_t *outLength) {
    // Covers the refusal of unknown codes, where no encoder runs to set the length.
    if (outLength) *outLength = 0;
    if (code < 2 || code > 4) return nullptr;
    return SpriteCodecs.encode[code](pixels, width, height, outLength);
}
