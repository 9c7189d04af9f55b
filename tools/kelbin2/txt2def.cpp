// kelbin2 -txt2def: converts a version-1 sprite list into a builder definition file.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/support/platform.h"
#include "engine/support/util.h"
#include "tools/kelbin2/kelbin2.h"

// Turns a line-based sprite list into the text of a definition file. RunTxtToDef checks the two
// paths, then ConvertTxtToDef reads the list through ReadTxtEntryLine and prints one sprite row
// per five entries. Both take their paths from the shared g_builder, which must be set beforehand,
// and return 1 on success or 0 after printing an error.
#define TXT_LINE_SIZE 4096

// The next line that is neither empty nor a ';' comment.
static char *ReadTxtEntryLine(char *buffer, int size, FILE *file) {
    for (;;) {
        if (!ReadTextLine(buffer, (size_t)size, file)) return nullptr;
        // Only the first character is tested, so a line that starts with a space counts as an
        // entry.
        if (buffer[0] != 0 && buffer[0] != ';') return buffer;
    }
}

int ConvertTxtToDef() {
    FILE *in = Platform_FOpen(g_builder->inputPath, "rt");
    if (!in) {
        PrintError("Error opening input file %s: %s\n", g_builder->inputPath, Platform_FileError());
        return 0;
    }
    SafeOutput out;
    if (!SafeOutput_Open(&out, g_builder->outputPath, "w")) {
        PrintError("Error writing to %s: %s\n", g_builder->outputPath, out.error);
        fclose(in);
        return 0;
    }
    FILE *f = out.file;
    char line[TXT_LINE_SIZE];
    int haveOutput = 0;
    while (ReadTxtEntryLine(line, sizeof line, in)) {
        // A '#' entry takes the next two entries with it; blank and ';' lines between them don't
        // count.
        if (line[0] == '#') {
            ReadTxtEntryLine(line, sizeof line, in);
            ReadTxtEntryLine(line, sizeof line, in);
            continue;
        }
        // The first entry outside a '#' group names the output file and triggers the fixed
        // sections, so it must precede the sprites.
        if (!haveOutput) {
            haveOutput = 1;
            fprintf(f, "[Output]\n");
            fprintf(f, "filename = %s\n", line);
            fprintf(f, "\n[Option]\n");
            fprintf(f, "input.dir =\n");
            fprintf(f, "sprite.compress.5 = lz5 ;none/lz5/rle5\n"
                       "sprite.compress.8 = rle8 ;none/rle8\n"
                       "sprite.compress.24 = none ;none\n"
                       "sprite.decompressonload = 0 ;0/1\n"
                       "sprite.detectduplicates = 0 ;0/1\n"
                       "sprite.autocrop = 1 ;0/1\n"
                       "pal.detectduplicates = 1 ;0/1\n"
                       "pal.discardduplicates = 1 ;0/1\n\n");
            fprintf(f, "\n[Pal]\n");
            fprintf(f, ";Enter pals here\n");
            fprintf(f, ";0,0, filename.act, 0,255 ;grp,idx, fname, startcol,endcol\n");
            fprintf(f, "\n[Sprite]\n");
            continue;
        }
        char name[TXT_LINE_SIZE];
        // The number reads below reuse line, so the name is kept apart.
        strcpy(name, line);
        int v[4] = {0, 0, 0, 0};
        // Entries missing at the end of input become 0, as does text atoi can't parse.
        for (int k = 0; k < 4; k++)
            v[k] = ReadTxtEntryLine(line, sizeof line, in) ? atoi(line) : 0;
        // Entries a.pcx, 0, 1, 10, 20 give group 0, index 1, a.pcx, then 10 and 20.
        fprintf(f, "%4i,%2i, %20s, %3i,%3i\n", v[0], v[1], name, v[2], v[3]);
    }
    fclose(in);
    if (!SafeOutput_Commit(&out)) {
        PrintError("Error writing to %s: %s\n", g_builder->outputPath, out.error);
        return 0;
    }
    return 1;
}

int RunTxtToDef() {
    BuilderRecord *b = g_builder;
    // the same file under another name too (a link, another spelling or letter case)
    if (Platform_SameFile(b->inputPath, b->outputPath)) {
        PrintError("Input and output filename cannot be the same\n");
        return 0;
    }
    PrintInfo("Converting %s (sff1 .txt) to %s (sff2 .def)\n", b->inputPath, b->outputPath);
    // Clears any earlier reason, so the message below can't report a stale one.
    ClearFailureReason();
    if (!ConvertTxtToDef()) {
        PrintError("\nThere was an error converting the file: %s\n", FailureReason());
        return 0;
    }
    return 1;
}
