// tovrin base services: allocation with the out-of-memory flag, the library error code
// and message text, the fatal exit, file types by extension, and small string, path
// and number helpers. Nothing here prints, except Lib_Fatal.
#ifndef TK_ANIMEDIT_BASE_LIB_H
#define TK_ANIMEDIT_BASE_LIB_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Set by Lib_Calloc when an allocation fails; never cleared (tests reset it).
extern int Lib_OutOfMemory;

void *Lib_Calloc(size_t count, size_t size);
void Lib_Free(void *block);
void Mem_Zero(void *block, size_t n);

// Library error code: 1 "Can't load fonts", 2 "Can't init sound", 3 "Can't init graphics",
// 4 "Can't change video mode", anything else "Error not defined".
void Lib_SetError(int code);
int Lib_GetError();
const char *Lib_ErrorText();

// The library message text (255 characters and the terminator). Failing readers write
// or append their details here; longer texts are cut.
enum { LIB_MESSAGE_SIZE = 256 };
const char *Lib_Message();
void Lib_ClearMessage();
void Lib_SetMessage(const char *format, ...) __attribute__((format(printf, 1, 2)));
void Lib_AppendMessage(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Copies the text (null: "Error detected.") into the message text, shows it in a message
// box titled "Error message" and ends the program with status 1.
[[noreturn]] void Lib_Fatal(const char *text);

// File type by extension: pcx 1, sff 2, wav 3, snd 4, mp3 5, mid 6, mod/s3m/xm 7, da 8,
// zip 9, anything else 0.
int Lib_FileType(const char *path);

// Little-endian values from fgetc bytes; -1 at the end of the file.
long File_ReadU16(FILE *f);
long File_ReadU32(FILE *f);
// Size of the file; the position is kept.
long File_Size(FILE *f);

// True when a is empty, or a and b agree (case ignored) up to the end of either.
bool Str_PrefixNoCase(const char *a, const char *b);
// True when n < 1 or the first n characters agree; false when either string ends first.
bool Str_NEqualNoCase(const char *a, const char *b, int n);
bool Str_NEqual(const char *a, const char *b, int n);
// Copies the string in upper case with its terminator; target holds strlen(source) + 1.
void Str_CopyUpper(char *target, const char *source);

// Starts with "/" or "\", or has ":" as its second character.
bool Path_IsAbsolute(const char *path);
// directory = everything up to and including the last "/" or "\", name = the rest. Either
// output may be null; each output is cut to its size (terminator included).
void Path_Split(const char *path, char *directory, size_t directorySize, char *name, size_t nameSize);
// An absolute name is copied unchanged; otherwise directory, "/" when needed, and name.
// The result is cut to targetSize (terminator included).
void Path_Join(char *target, size_t targetSize, const char *directory, const char *name);
// Copy with every "\" turned into "/"; target holds strlen(source) + 1.
void Path_ToSlashes(char *target, const char *source);
// The part after the last "/" or "\" (the whole path when it has none).
const char *Path_Basename(const char *path);

// floor(x + 0.5) as a 64-bit integer (saturated at the 64-bit range).
int64_t Float_Round(double x);
void Int_Swap(int32_t *a, int32_t *b);
inline int32_t Int_Min(int32_t a, int32_t b) {
    return a < b ? a : b;
}
inline int32_t Int_Max(int32_t a, int32_t b) {
    return a > b ? a : b;
}

// Decimal integer as atoi reads it (leading blanks, sign, digits), clamped to 32 bits.
int32_t Lib_Atoi(const char *text);

#endif
