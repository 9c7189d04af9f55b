// Zip members as streams (kind 3), read whole into memory. A library of its own (minizip and
// zlib) beside the core streams; every other stream call works on the streams it opens.
#pragma once

#include "engine/support/stream.h"

// Opens the archive and loads the member (name compared without ASCII case, '\' read as '/').
// Null with -1, -2 or -3; on failure nothing stays open.
Stream *Stream_OpenZip(const char *archivePath, const char *member);
// Loads another member of a kind-3 stream's archive (close the current one first). 1, or 0
// with -10 (not a zip stream) or -3.
int Stream_OpenZipMember(const char *member, Stream *stream);
// Closes the current member and frees its block; 1 when the archive closed it cleanly.
int Stream_CloseZipMember(Stream *stream);
