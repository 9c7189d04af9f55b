// PNG glue of the engine: screenshots (an SDL surface written as a PNG file) and PNG
// pictures read from a stream. The byte-level PNG codec lives in codecs.h.
#ifndef TK_ENGINE_GRAPHICS_PNGGLUE_H
#define TK_ENGINE_GRAPHICS_PNGGLUE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "engine/graphics/codecs.h"
#include "engine/support/platform.h"

struct SDL_Surface;
struct Stream;

// Writes the surface as a PNG file: palette colour type when the surface has a palette,
// else RGBA when its format has an alpha mask, else RGB; 8 bits a channel. Closes the file
// (whatever happens) and returns 0; -1 when the surface cannot be written, on a libpng error,
// or when closing the file fails (the last buffered bytes could not be written).
int PNG_SaveSurface(SDL_Surface *surface, FILE *file);
// Writes the surface as a PNG into the temporary file of a safe replace (SafeOutput_Open),
// which stays open for the caller's commit: 0 when the whole picture was written, else -1 with
// the reason in out->error (the caller discards out).
int PNG_SaveSurfaceToOutput(SDL_Surface *surface, SafeOutput *out);

// Decodes the PNG at the stream position into out (cap bytes, rows of width x bytes a
// pixel). expect (may be null) names the required shape. 0 on success, -1 on failure
// (wrong signature, unsupported type, shape disagreement, damaged data); out is left
// untouched when the header is refused.
int PNG_ReadPixels(Stream *stream, uint8_t *out, size_t cap, const CodecPngInfo *expect, CodecPngInfo *got);

#endif
