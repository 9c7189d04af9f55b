// kelbin2: the build run, the archive file (its header and nodes laid out by the version-2
// core), the safe replace of the output and the statistics.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>

#include "engine/support/log.h"
#include "engine/support/platform.h"
#include "engine/support/slotarray.h"
#include "engine/support/txtparse.h"
#include "tools/kelbin2/kelbin2.h"

// ---- archive -----------------------------------------------------------------------

static int WriteBlock(FILE *file, const uint8_t *data, size_t size) {
    if (size == 0 || fwrite(data, 1, size, file) == size) return 1;
    PrintError("Error writing to %s: %s\n", g_builder->outputPath, strerror(errno));
    return 0;
}

// The archive is always of version 2.01; its compatible version is the least its sprites need.
int WriteSFF(FILE *file) {
    BuilderRecord *b = g_builder;
    const Sff2Output &a = b->archive;
    std::vector<uint8_t> head;
    if (!Sff2_WriteHead(a, SFF_VERSION_201, kKelbin2Sff2Write, &head)) {
        PrintError("Error: the archive would exceed 4 GB\n");
        return 0;
    }
    if (!WriteBlock(file, head.data(), head.size()) || !WriteBlock(file, a.ldata.data(), a.ldata.size()) ||
        !WriteBlock(file, a.tdata.data(), a.tdata.size()))
        return 0;
    b->fileSize = ftell(file);
    return 1;
}

int MakeSFF(FILE *file) {
    return LoadPalettes() && ProcessSprites() && WriteSFF(file);
}

// The archive never replaces a file the build reads: the definition file, a palette or a picture,
// under any name that reaches it (another spelling, a link, another letter case). 1 when the output
// is none of them; otherwise the refusal is printed.
static int OutputIsNoInput() {
    BuilderRecord *b = g_builder;
    PlatformFileId output;
    if (!Platform_FileIdentity(b->outputPath, &output)) return 1; // a new file is no input
    std::unordered_set<std::string> seen;
    auto isOutput = [&](const char *input) {
        return seen.insert(input).second && Platform_NamesFile(input, &output);
    };
    const char *input = isOutput(b->inputPath) ? b->inputPath : nullptr;
    for (int i = 0; !input && i < b->palettes->usedCount; i++) {
        const PalDefEntry *e = (const PalDefEntry *)SlotArray_At(b->palettes, i);
        if (isOutput(e->path)) input = e->path;
    }
    for (int i = 0; !input && i < b->sprites->usedCount; i++) {
        const SprDefEntry *e = (const SprDefEntry *)SlotArray_At(b->sprites, i);
        if (isOutput(e->path)) input = e->path;
    }
    if (!input) return 1;
    PrintError("Error: Output file %s is the input file %s\n", b->outputPath, input);
    return 0;
}

int WriteOutputFile() {
    if (!OutputIsNoInput()) return 0;
    // A target that is not a regular file (a device, a folder, a FIFO) is refused before any
    // work, and never opened.
    SafeOutput out;
    if (!SafeOutput_Open(&out, g_builder->outputPath, "w+b")) {
        PrintError("Error writing to %s: %s\n", g_builder->outputPath, out.error);
        return 0;
    }
    if (!MakeSFF(out.file)) {
        SafeOutput_Discard(&out);
        return 0;
    }
    if (out.targetExisted) PrintInfo("Overwriting output file: %s\n", g_builder->outputPath);
    if (!SafeOutput_Commit(&out)) {
        PrintError("Error writing to %s: %s\n", g_builder->outputPath, out.error);
        return 0;
    }
    return 1;
}

void PrintBuildStats() {
    BuilderRecord *b = g_builder;
    const BuildStats &s = b->stats;
    int sprites = (int)b->archive.sprites.size();
    PrintInfo("\nStats\n");
    PrintInfo("%i sprites (%i unique), %i palettes (%i unique", sprites, s.uniqueSprites, CountKeptPalettes(),
              s.palettesAdded);
    if (s.palettesDiscarded) PrintInfo(", %i discarded", s.palettesDiscarded);
    PrintInfo(")\n");
    for (int bits = 1; bits <= 32; bits++)
        if (s.uniqueByBits[bits]) PrintInfo("%i unique %i-bit sprite(s)\n", s.uniqueByBits[bits], bits);
    PrintInfo(
        "ldata   : %i bytes \ttdata   : %i bytes\nfilesize: %i bytes (%i bytes saved by optimization before "
        "cropping)\n",
        (int)b->archive.ldata.size(), (int)b->archive.tdata.size(), (int)b->fileSize,
        s.dupByNameBytes + s.dupByContentsBytes);
    long mem = (long)(CountKeptPalettes() + 1) * 544 + (long)sprites * 76 + s.heightSum4 + s.tdataRawSum +
               (long)b->archive.ldata.size();
    PrintInfo("mem use : %i bytes\n", (int)mem);
    PrintInfo("\n");
    int dups = s.dupByName + s.dupByContents;
    if (s.dupByContents) {
        PrintInfo("%i duplicate sprite(s) removed (%i by name, %i by contents)\n%i bytes saved (%i by name, "
                  "%i by contents)\n",
                  dups, s.dupByName, s.dupByContents, s.dupByNameBytes + s.dupByContentsBytes,
                  s.dupByNameBytes, s.dupByContentsBytes);
    } else if (s.dupByName) {
        PrintInfo("%i duplicate sprite(s) removed; %i bytes saved\n", s.dupByName, s.dupByNameBytes);
    }
    if (s.cropped)
        PrintInfo("%i sprite(s) cropped; %i bytes (%i pixels) eliminated\n", s.cropped, (int)s.croppedBytes,
                  (int)s.croppedPixels);
    if (s.compressed)
        PrintInfo("%i sprite(s) compressed; %i bytes saved; avg compression %0.2f%%\n", s.compressed,
                  (int)s.compressedSaved, s.rawSum > 0 ? s.storedSum * 100.0 / s.rawSum : 0.0);
}

int BuildFromDef() {
    ClearFailureReason();
    // Lines mode keeps each line's place in the file, for the messages.
    Platform_ClearFileError();
    TxtParse *parser = TP_OpenEx(g_builder->inputPath, TP_MODE_LINES);
    if (!parser) {
        // the reason the other inputs give: "not a regular file (FIFO)", "No such file or directory"
        PrintError("Error opening input file %s: %s\n", g_builder->inputPath,
                   Platform_HasFileError() ? Platform_FileError() : "out of memory");
        return 0;
    }
    if (!ReadSprDef(parser)) {
        const char *reason = FailureReason();
        if (g_builder->defLine > 0)
            PrintError("\nThere was an error parsing %s, line %i: %s\n", g_builder->inputPath,
                       g_builder->defLine, reason[0] ? reason : "unreadable line");
        else if (reason[0])
            PrintError("\nThere was an error parsing %s: %s\n", g_builder->inputPath, reason);
        else
            PrintError("\nThere was an error parsing %s.\n", g_builder->inputPath);
        TP_Free(parser);
        return 0;
    }
    TP_Free(parser);
    if (!WriteOutputFile()) {
        const char *reason = FailureReason();
        if (reason[0])
            PrintError("\nThere was an error making the SFF file: %s\n", reason);
        else
            PrintError("\nThere was an error making the SFF file.\n");
        return 0;
    }
    PrintBuildStats();
    return 1;
}
