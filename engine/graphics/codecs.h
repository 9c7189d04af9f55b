// Sprite codecs: the pixel formats of sprite archives (RLE8, RLE5, LZ5, PNG8/24/32).
//
// Plain C++ over byte spans. Depends on nothing but libpng/zlib, so the engine, the
// archive tools, the character editor and the animation editor all decode with the
// same code. No global state: every call may run on any thread.
//
// Two levels:
//  * Stream decoders (Codec_Decode*): the compressed packets alone, no size prefix.
//    They write at most `cap` bytes into `dst` and fail (return 0) when a packet would
//    write past `cap` or a back-reference reaches before the start of the output.
//    A stream that ends before the output is full is not an error: *written tells how
//    many bytes were produced.
//  * Record codecs (RLE8_Decode ... PNG_Encode): the archive's data records, which start
//    with the decoded byte size as a little-endian u32 followed by the packets (for the
//    PNG codes a whole PNG file). These are the entries of SpriteCodecTable.
#ifndef TK_ENGINE_GRAPHICS_CODECS_H
#define TK_ENGINE_GRAPHICS_CODECS_H

#include <cstddef>
#include <cstdint>

// Compression codes of sprite archives.
enum {
    CODEC_RAW = 0,
    CODEC_LINKED = 1,
    CODEC_RLE8 = 2,
    CODEC_RLE5 = 3,
    CODEC_LZ5 = 4,
    CODEC_PNG8 = 10,
    CODEC_PNG24 = 11,
    CODEC_PNG32 = 12,
    CODEC_COUNT = 13
};

// Optional sink for libpng's warnings (level 5) and errors (level 3). Set once at
// start-up, before any thread decodes; null (the default) drops the messages.
typedef void (*CodecLogFn)(int level, const char *text);
void Codec_SetLogHook(CodecLogFn fn);

// ---- stream decoders (no size prefix) -------------------------------------------
int Codec_DecodeRLE8(const uint8_t *src, size_t len, uint8_t *dst, size_t cap, size_t *written);
int Codec_DecodeRLE5(const uint8_t *src, size_t len, uint8_t *dst, size_t cap, size_t *written);
int Codec_DecodeLZ5(const uint8_t *src, size_t len, uint8_t *dst, size_t cap, size_t *written);

// PNG file header facts. bytesPerPixel is 1 for palette, 3 for RGB, 4 for RGBA and
// 0 for anything the sprite formats do not use (grey, grey+alpha, 16-bit channels).
struct CodecPngInfo {
    uint32_t width;
    uint32_t height;
    int colourType; // PNG colour type from IHDR
    int bitDepth;   // PNG bit depth from IHDR
    int bytesPerPixel;
};

// Reads the IHDR of a PNG file held in memory. 1 on success, 0 when it is no PNG.
int Codec_PngInfo(const uint8_t *src, size_t len, CodecPngInfo *info);

// The kind of sprite a PNG picture of colour type `colourType` becomes, as its depth in bits:
// 8 (indexed) for palette pictures and for grey ones of any bit depth (their greys in 8 bits
// are the indices, over a grey ramp), 24 for RGB pictures, 32 for pictures with an alpha channel
// (grey + alpha, RGBA); 0 for a colour type PNG does not define. The archive builder and the
// character editor make their sprites by this rule, so that a picture becomes the same sprite
// in both.
int Codec_PngSpriteDepth(int colourType);

// Decodes a PNG file into rows of width x bytesPerPixel bytes (palette indices, RGB or
// RGBA; palette depths below 8 are expanded to one byte a pixel). `expect` (may be
// null) names the width, height and bytesPerPixel the caller requires; any field 0 is
// not checked. Fails without touching dst when the header disagrees, when the colour
// type or depth is unsupported, or when the picture does not fit in cap.
int Codec_DecodePNG(const uint8_t *src, size_t len, uint8_t *dst, size_t cap, const CodecPngInfo *expect,
                    CodecPngInfo *got);

// Encodes width x height pixels (bytesPerPixel 1 = palette with 256 black entries,
// 3 = RGB, 4 = RGBA) as a PNG file into a malloc'd buffer. Null on failure.
uint8_t *Codec_EncodePNG(const uint8_t *pixels, int width, int height, int bytesPerPixel, size_t *outLen);

// ---- growable output buffer used by the encoders ---------------------------------
struct OutBuf {
    int32_t capacity;
    int32_t step;
    uint8_t *data;
};
struct OutBufWriter {
    OutBuf *buf;
    int32_t pos;
};
OutBuf *OutBuf_Create(int32_t capacity);
int OutBuf_Resize(OutBuf *buf, int32_t n);
int OutBuf_PutByte(OutBufWriter *w, uint8_t byte);
void OutBuf_Free(OutBuf *buf);

// ---- record codecs ([u32 decoded size][packets]) ----------------------------------
// Reads the announced decoded size; 0 when the record is shorter than 4 bytes.
int Codec_RecordSize(const uint8_t *rec, size_t len, uint32_t *size);

// Decoders: write the decoded pixels into out (cap bytes). The announced size must not
// exceed cap. Return the number of bytes written, or -1 on failure. PNG_Decode takes
// the node's shape through `expect` (null: no check) and returns width x height x bpp.
long RLE8_Decode(const uint8_t *rec, size_t len, uint8_t *out, size_t cap);
long RLE5_Decode(const uint8_t *rec, size_t len, uint8_t *out, size_t cap);
long LZ5_Decode(const uint8_t *rec, size_t len, uint8_t *out, size_t cap);
long PNG_Decode(const uint8_t *rec, size_t len, uint8_t *out, size_t cap, const CodecPngInfo *expect);

// Encoders: return a malloc'd record (free() it) and its length, or null.
uint8_t *RLE8_Encode(const uint8_t *pixels, int width, int height, int *outLen);
uint8_t *RLE5_Encode(const uint8_t *pixels, int width, int height, int *outLen);
uint8_t *LZ5_Encode(const uint8_t *pixels, int width, int height, int *outLen);
uint8_t *PNG_Encode(const uint8_t *pixels, int width, int height, int depth, int *outLen);
uint8_t *PNG8_Encode(const uint8_t *pixels, int width, int height, int *outLen);
uint8_t *PNG24_Encode(const uint8_t *pixels, int width, int height, int *outLen);
uint8_t *PNG32_Encode(const uint8_t *pixels, int width, int height, int *outLen);

// The codec table, indexed by compression code 0..12; missing entries are null.
// Every decoder has the PNG shape (the RLE/LZ decoders ignore `expect`).
typedef uint8_t *(*SpriteEncodeFn)(const uint8_t *pixels, int width, int height, int *outLen);
typedef long (*SpriteDecodeFn)(const uint8_t *rec, size_t len, uint8_t *out, size_t cap,
                               const CodecPngInfo *expect);
struct SpriteCodecTable {
    SpriteEncodeFn encode[CODEC_COUNT];
    SpriteDecodeFn decode[CODEC_COUNT];
};
extern const SpriteCodecTable g_spriteCodecs;

// Decodes a record of any code into out, checking the announced size against
// width x height x 4 and cap, and the PNG header against the shape (bpp from the code).
// Bytes the stream leaves unwritten up to the announced size are zeroed.
// Returns the announced size, or -1.
long Codec_DecodeSprite(int code, const uint8_t *rec, size_t len, uint8_t *out, size_t cap, int width,
                        int height);

// 1 when a record of encLen bytes can decode to `announced` bytes with this code: no code
// expands a byte into more than a fixed number of pixels (deflate about 1032, LZ5 132,
// RLE5 128, RLE8 32), so larger announcements are damage and are refused before any
// allocation is made for them.
int Codec_PlausibleSize(int code, size_t encLen, uint64_t announced);

#endif
