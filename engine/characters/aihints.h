// AI hints: the learned records of the built-in AI (AIHints, AIRecord in
// engine/records/chardata.h) and the AI hints file that keeps them between sessions.
//
// A character's hints are read at load from the file its definition names ([Files] ai),
// copied into every player made from it, merged back when a player is freed, and written
// back to the file when the cache lets the character go. The file is the engine's own
// format ("VandelorAIB", version 256, build date 2026-12-01), little-endian:
//   0   12  signature with its terminating zero
//   12   4  version (256)
//   16   2  build year, 18 1 build month, 19 1 build day
//   20  44  zero
//   64   4  count of list 0, then that many 1204-byte records
//   ..   4  count of list 1, then its records
//   ..  256 the summary
// Hints files ship with characters made by others: every record read is checked (its
// linked-entry count must be 0..32; its label list is always ended) before anything walks it.
//
// Messages go to the error ring. Records are used by one thread at a time.
#ifndef TK_ENGINE_CHARACTERS_AIHINTS_H
#define TK_ENGINE_CHARACTERS_AIHINTS_H

#include "engine/records/chardata.h"

enum { AIFILE_VERSION = 256, AIFILE_YEAR = 2026, AIFILE_MONTH = 12, AIFILE_DAY = 1 };
enum { AIFILE_HEADER_SIZE = 64, AIFILE_RECORD_SIZE = 1204, AIFILE_SUMMARY_SIZE = 256 };

// Creates both lists (80 and 40 records) and marks the summary as having seen nothing.
// 1, or 0 when a list cannot be created.
int AIHints_Init(AIHints *hints);
// Frees both lists and zeroes the whole record.
void AIHints_Free(AIHints *hints);
// Empties both lists, keeping their storage.
void AIHints_Clear(AIHints *hints);
// Adds every record of the source to the destination: unchanged when the destination has no
// record of that state, else combined with AIRecord_Merge (all contact kinds). A missing
// destination list is created first. 1, or 0 when it cannot be.
int AIHints_Merge(AIHints *destination, const AIHints *source);
// Folds the new record into the existing one (contact kind 0..2, or -1 for all kinds).
void AIRecord_Merge(AIRecord *existing, const AIRecord *added, int contactKind);
// Reads the hints file into the hints (freed and created afresh first). 1 on success; 0 when
// the file does not open (silently), or after a message: "Error reading file header\n",
// "Not an AI file\n", "Incorrect AI version\n", "Different TARKO version for AI hints:
// %i.%02i.%02i\n", "Out of AI learning space\n", "Invalid learned record in AI file (state
// %i)\n"; a file cut short fails silently.
int AIHints_Read(const char *path, AIHints *hints);
// Writes the hints to the file (replacing it only once the new file is complete). The file is the
// engine's own: no link at path is followed, and a link, a file with other names or anything but a
// regular file there is refused (SafeOutput_OpenOwn), whatever is put there while it is written.
// 1, or 0 when a list is missing or the file cannot be written (the reason in Platform_FileError).
int AIHints_Write(const char *path, const AIHints *hints);
// What the file at path is to a writer of hints: 1 an AI hints file (a regular file that starts
// with the signature, whatever its version), 0 no file there yet, -1 anything else (a file
// that does not read as AI data, a folder, a device), which learned data must never replace.
int AIHints_FileKind(const char *path);

#endif
