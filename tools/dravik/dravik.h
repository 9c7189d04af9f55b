// dravik: the sprite archive extractor.
#ifndef TOOLS_DRAVIK_DRAVIK_H
#define TOOLS_DRAVIK_DRAVIK_H

#include <cstddef>
#include <cstdio>
#include <vector>

struct Palette;
struct SpriteRec;
struct SprSet;
struct SafeOutputSet;

// Runs the extractor: dravik [options] input[.sff] output-prefix, where the input may also be a
// character's definition (.def): the archive its [Files] names is unpacked, and its colour 1 is
// taken as the engine takes it (pal1).
// Returns 0 when every PNG and the definition file were written, 1 otherwise.
int ExtractorMain(int argc, char **argv);
void PrintExtractorUsage();
void WriteDefHeader(FILE *file, const char *prefix);
// A palette as the definition lists it: the archive's palette `slot` (-1 for colour 1 of a
// character that the archive does not hold), its colours `pal`, written to `file` as palette
// group,number of `colours` colours.
struct PalOut {
    int slot;
    const Palette *pal;
    int group, number;
    char file[1024 + 32];
    int colours;
};
// The [Pal] group listing the palettes, and the option that leaves the other sprites their own.
void WriteDefPalSection(FILE *file, const std::vector<PalOut> &pals);
void WriteDefSpriteHeader(FILE *file);
// A sprite line; with `pal`, the sprite takes that palette (usepal).
void WriteDefSpriteLine(FILE *file, int group, int index, const char *name, int axisX, int axisY,
                        const PalOut *pal);
// Writes sprite `slot` of set (its record rec, drawn with pal) as a PNG file through the safe
// replace (a PNG already there stays whole until the new one is complete; a target that is not
// a regular file is refused), and hands its decoded pixels back to the decompression pool
// (g_DecompPool), which holds no block of it afterwards. With outputs, the complete PNG joins
// that set and takes its place with the run's other outputs; without, it takes it at once. 1
// when the file was written whole; otherwise why (whySize bytes) holds the reason.
int WriteSpritePNG(SprSet *set, int slot, const SpriteRec *rec, const Palette *pal, const char *path,
                   SafeOutputSet *outputs, char *why, size_t whySize);

#endif
