// dravik: the sprite archive extractor.
#ifndef TOOLS_DRAVIK_DRAVIK_H
#define TOOLS_DRAVIK_DRAVIK_H

#include <cstdio>

// Runs the extractor: dravik [options] input[.sff] output-prefix.
// Returns 0 when every PNG and the definition file were written, 1 otherwise.
int ExtractorMain(int argc, char **argv);
void PrintExtractorUsage();
void WriteDefHeader(FILE *file, const char *prefix);
void WriteDefPalSection(FILE *file);
void WriteDefSpriteHeader(FILE *file);
void WriteDefSpriteLine(FILE *file, int group, int index, const char *name, int axisX, int axisY);

#endif
