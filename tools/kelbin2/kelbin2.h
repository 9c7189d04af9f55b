// kelbin2: the sprite archive builder. Builds a version-2.01 sprite archive from
// a builder definition file and the PCX, PNG and ACT files it names, or converts
// a version-1 sprite list into such a definition file (-txt2def).
//
// One global builder record is filled by the command line, the definition file
// reader, the palette loader, the sprite processing and the archive writer, in
// that order. This header is shared by the builder's own source files.
#ifndef TOOLS_KELBIN2_KELBIN2_H
#define TOOLS_KELBIN2_KELBIN2_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/graphics/sff2.h"
#include "engine/support/platform.h"

// kelbin2's choices where writers of version-2 archives differ: the compatible version is the
// least the sprites need, a link node takes the shape and place of the node it links to, and the
// header has no comment.
inline const Sff2WriteRules kKelbin2Sff2Write = {
    .leastCompatVersion = 1,
    .linkTakesTarget = 1,
    .comment = nullptr,
};

struct TxtParse;
struct SlotArray;

// Size of every path field (names are refused when they do not fit).
#define KB_PATH_SIZE 260

// Per-palette options copied into each palette entry when its line is read.
struct PalOptions {
    int detectDuplicates;
    int discardDuplicates;
    int reversePng;
    int reverseAct;
};

// Per-sprite options copied into each sprite entry when its line is read.
struct SprOptions {
    int compress[33]; // compression code per bits per pixel (0 = none)
    int autocrop;
    int handCrop;
    int cropX1, cropY1, cropX2, cropY2; // inclusive corners
    int detectDuplicates;
    int palGroup, palIndex;      // palette to use; group -1 = the sprite's own
    int removeFirst, removeLast; // colour range to remove; first -1 = none
    int decompressOnLoad;
    int invertPngIndices;
};

struct PalDefEntry {
    char path[KB_PATH_SIZE];
    int group, index;
    int firstColor, lastColor;
    PalOptions opt;
    uint8_t md5[16];
    int hasDigest;
    int discarded;
    int duplicateOf; // list position of the palette it duplicates, -1 none
};

struct SprDefEntry {
    char path[KB_PATH_SIZE];
    int group, index;
    int axisX, axisY;
    SprOptions opt;
    uint8_t md5[16];
    int hasDigest;
    long fileSize;
    int cropShiftX, cropShiftY;
};

// Numbered builder options (SetBuilderOption / SetBuilderString).
enum {
    OPT_PAL_DETECTDUPLICATES = 0,
    OPT_PAL_DISCARDDUPLICATES = 1,
    OPT_PAL_REVERSEPNG = 2,
    OPT_PAL_REVERSEACT = 3,
    OPT_SPRITE_AUTOCROP = 16,
    OPT_SPRITE_DETECTDUPLICATES = 17,
    OPT_SPRITE_DECOMPRESSONLOAD = 18,
    OPT_SPRITE_INVERTPNG = 19,
    OPT_INPUT_PATH = 32,
    OPT_INPUT_DIR = 33,
    OPT_OUTPUT_PATH = 40
};

struct BuildStats {
    int uniqueSprites;
    int uniqueByBits[33];
    int dupByName, dupByNameBytes;
    int dupByContents, dupByContentsBytes;
    int cropped;
    long croppedPixels, croppedBytes;
    int compressed;
    long compressedSaved;
    double rawSum, storedSum;
    long tdataRawSum;
    long heightSum4;
    int palettesAdded;
    int palettesDiscarded;
};

struct BuilderRecord {
    char inputPath[KB_PATH_SIZE];
    char outputPath[KB_PATH_SIZE];
    char inputDir[KB_PATH_SIZE];
    PalOptions palDefaults;
    SprOptions sprDefaults;
    int verbosity;
    SlotArray *palettes; // PalDefEntry keyed (group, index)
    SlotArray *sprites;  // SprDefEntry keyed (group, index)
    Sff2Output archive;  // the nodes and data areas, in the order of the definition's lines
    long fileSize;
    BuildStats stats;
    // Why the run failed: the first error message (without its line breaks), and the line of
    // the definition file it concerns (from 1; 0 when it concerns no one line).
    char reason[512];
    int defLine;
    // Look-up aids, so that every step stays linear in the number of entries: list positions
    // by (group, index) key; kept palettes among list positions 0..i; the first palette of
    // each file and colour range, and the first kept one of each digest and range; earlier
    // sprites by path and by file digest.
    std::unordered_map<uint64_t, int> palettesByKey;
    std::unordered_map<uint64_t, int> spritesByKey;
    std::vector<int> keptUpTo;
    std::unordered_map<std::string, int> palettesByPath;
    std::unordered_map<std::string, int> palettesByDigest;
    std::unordered_map<std::string, std::vector<int>> spritesByPath;
    std::unordered_map<std::string, std::vector<int>> spritesByDigest;
};

extern BuilderRecord *g_builder;
extern int g_builderMode; // 0 build, 1 list conversion

// ---- run, command line, printers ---------------------------------------------------
int BuilderMain(int argc, char **argv);
void PrintBuilderUsage();
void ParseBuilderArgs(int argc, char **argv);
int InitBuilder();
void FreeBuilder();
[[noreturn]] void BuilderExit(int status);
void SetBuilderOption(int option, int value);
int SetBuilderString(int option, const char *text); // 0 when the text does not fit
void SetVerbosity(int level);
// The path as the messages show it: without the definition file's folder (a part of `path`).
const char *DisplayName(const char *path);

// The printers, each shown when the verbosity is at least its level: information and warnings on
// standard output, errors (PrintError, and the details of one at a higher level) on standard error.
void PrintAtLevel(int level, const char *format, ...) __attribute__((format(printf, 2, 3)));
void PrintErrorAtLevel(int level, const char *format, ...) __attribute__((format(printf, 2, 3)));
void PrintInfo(const char *format, ...) __attribute__((format(printf, 1, 2)));
void PrintWarning(const char *format, ...) __attribute__((format(printf, 1, 2)));
void PrintError(const char *format, ...) __attribute__((format(printf, 1, 2)));
void PrintProgress(const char *label, double percent);
// The first error printed since the reason was cleared ("" when none), and the clearing.
const char *FailureReason();
void ClearFailureReason();

// ---- definition file -------------------------------------------------------------
int ReadSprDef(TxtParse *parser);
int ReadOutputGroup(TxtParse *parser);
int ReadOptionGroup(TxtParse *parser);
int ReadPalLines(TxtParse *parser);
int ReadSpriteLines(TxtParse *parser);
int ParsePalLine(const char *text);
int AddPalEntry(PalDefEntry *entry);
int ParseSpriteLine(const char *text);
int ParseSpriteOptions(const char *token);
int ScanSpriteImage();
const char *NextOptionToken(char *out, const char *text, char separator, int size);
int ColorCountBits(int count);
int IsValidColorCount(int count);

// ---- palettes --------------------------------------------------------------------
int LoadPalettes();
int LoadPCXPalette(uint8_t table[256][4], const PalDefEntry *entry);
int LoadPNGPalette(uint8_t table[256][4], const PalDefEntry *entry);
void ReversePaletteOrder(uint8_t table[256][4], int count);
int FindDuplicatePalette(PalDefEntry *entry, const uint8_t table[256][4]);
// List position of the palette or sprite with the key; -1 when there is none.
int PalettePosition(int group, int index);
int SpritePosition(int group, int index);
int KeptPaletteIndex(int position);
int CountKeptPalettes();

// ---- sprites ---------------------------------------------------------------------
// A decoded image: packed rows top to bottom; true colour as R, G, B(, A) bytes.
struct BuildImage {
    uint8_t *pixels;
    int width, height;
    int bpp;
    long size;
    uint8_t palette[256][4];
};
int ProcessSprites();
void FreeBuildImage(BuildImage *image);
void InvertImageIndices(BuildImage *image);
int RemoveColorRange(BuildImage *image, int first, int last);
int CropImage(BuildImage *image, int x1, int y1, int x2, int y2, int *shiftX, int *shiftY);
int AutocropImage(BuildImage *image, int *shiftX, int *shiftY, long *removed);

// ---- archive writing -------------------------------------------------------------
int BuildFromDef();
int WriteOutputFile();
int MakeSFF(FILE *file);
int WriteSFF(FILE *file);
void PrintBuildStats();

// ---- version-1 list conversion -----------------------------------------------------
int RunTxtToDef();
int ConvertTxtToDef();

#endif
