// PNG glue of the engine: screenshots (an SDL surface written as a PNG file) and PNG
// pictures read from a stream. The byte-level PNG codec lives in codecs.h.
#ifndef TK_ENGINE_GRAPHICS_PNGGLUE_H
#define TK_ENGINE_GRAPHICS_PNGGLUE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "engine/graphics/codecs.h"

struct SDL_Surface;
struct Stream;

// Writes the surface as a PNG file: palette colour type when the surface has a palette,
// else RGBA when its format has an alpha mask, else RGB; 8 bits a channel. Closes the file
// and returns 0; on a libpng error, or when closing the file fails (the last buffered bytes
// could not be written), closes the file and returns -1; returns -1 and leaves the file
// open when libpng cannot start.
int PNG_SaveSurface(SDL_Surface *surface, FILE *file);

// Decodes the PNG at the stream position into out (cap bytes, rows of width x bytes a
// pixel). expect (may be null) names the required shape. 0 on success, -1 on failure
// (wrong signature, unsupported type, shape disagreement, damaged data); out is left
// untouched when the header is refused.
int PNG_ReadPixels(Stream *stream, uint8_t *out, size_t cap, const CodecPngInfo *expect, CodecPngInfo *got);

#endif
