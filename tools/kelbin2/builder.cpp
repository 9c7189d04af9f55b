// kelbin2: entry, command line, the builder record and the verbosity-gated printers.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/support/slotarray.h"
#include "engine/support/util.h"
#include "tools/kelbin2/kelbin2.h"

BuilderRecord *g_builder = nullptr;
int g_builderMode = 0;
static FILE *s_console = nullptr;
static int s_consoleTried = 0;

void SetVerbosity(int level) {
    g_builder->verbosity = level;
}

// Information and warnings go to standard output; errors to standard error, after what standard
// output holds so far, so that the two read in order where they meet (a terminal, a log of both).
static void VPrintAt(FILE *stream, int level, const char *format, va_list ap) {
    if (!g_builder || g_builder->verbosity < level) return;
    if (stream != stdout) fflush(stdout);
    vfprintf(stream, format, ap);
    fflush(stream);
}

void PrintAtLevel(int level, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    VPrintAt(stdout, level, format, ap);
    va_end(ap);
}

void PrintErrorAtLevel(int level, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    VPrintAt(stderr, level, format, ap);
    va_end(ap);
}

void PrintInfo(const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    VPrintAt(stdout, 7, format, ap);
    va_end(ap);
}

void PrintWarning(const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    VPrintAt(stdout, 5, format, ap);
    va_end(ap);
}

// The first error of a run is kept as the reason of the failure it leads to, whatever the
// verbosity: the closing message of a failed build names it.
static void KeepReason(const char *format, va_list ap) {
    if (!g_builder || g_builder->reason[0]) return;
    char text[sizeof g_builder->reason];
    vsnprintf(text, sizeof text, format, ap);
    const char *start = text;
    while (*start == '\n')
        start++;
    size_t n = strlen(start);
    while (n > 0 && (start[n - 1] == '\n' || start[n - 1] == ' '))
        n--;
    snprintf(g_builder->reason, sizeof g_builder->reason, "%.*s", (int)n, start);
}

void PrintError(const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    va_list copy;
    va_copy(copy, ap);
    KeepReason(format, copy);
    va_end(copy);
    VPrintAt(stderr, 3, format, ap);
    va_end(ap);
}

const char *FailureReason() {
    return g_builder ? g_builder->reason : "";
}

void ClearFailureReason() {
    if (!g_builder) return;
    g_builder->reason[0] = 0;
    g_builder->defLine = 0;
}

// The progress line goes straight to the console, never into standard output
// (which may be a log). Without a terminal it is not shown.
void PrintProgress(const char *label, double percent) {
    if (!g_builder || g_builder->verbosity < 7) return;
    if (!s_consoleTried) {
        s_consoleTried = 1;
        s_console = Platform_OpenTerminal();
    }
    if (!s_console) return;
    fprintf(s_console, "\r%s: %0.1f%%         \r", label, percent);
    fflush(s_console);
}

const char *DisplayName(const char *path) {
    const char *dir = g_builder ? g_builder->inputDir : "";
    size_t n = strlen(dir);
    return (n > 0 && strncmp(path, dir, n) == 0) ? path + n : path;
}

void SetBuilderOption(int option, int value) {
    BuilderRecord *b = g_builder;
    switch (option) {
    case OPT_PAL_DETECTDUPLICATES:
        b->palDefaults.detectDuplicates = value;
        break;
    case OPT_PAL_DISCARDDUPLICATES:
        b->palDefaults.discardDuplicates = value;
        break;
    case OPT_PAL_REVERSEPNG:
        b->palDefaults.reversePng = value;
        break;
    case OPT_PAL_REVERSEACT:
        b->palDefaults.reverseAct = value;
        break;
    case OPT_SPRITE_AUTOCROP:
        b->sprDefaults.autocrop = value;
        break;
    case OPT_SPRITE_DETECTDUPLICATES:
        b->sprDefaults.detectDuplicates = value;
        break;
    case OPT_SPRITE_DECOMPRESSONLOAD:
        b->sprDefaults.decompressOnLoad = value;
        break;
    case OPT_SPRITE_INVERTPNG:
        b->sprDefaults.invertPngIndices = value;
        break;
    default:
        break;
    }
}

static char *StringField(int option) {
    switch (option) {
    case OPT_INPUT_PATH:
        return g_builder->inputPath;
    case OPT_INPUT_DIR:
        return g_builder->inputDir;
    case OPT_OUTPUT_PATH:
        return g_builder->outputPath;
    default:
        return nullptr;
    }
}

int SetBuilderString(int option, const char *text) {
    char *field = StringField(option);
    if (!field || strlen(text) >= KB_PATH_SIZE) return 0;
    strcpy(field, text);
    return 1;
}

int InitBuilder() {
    g_builder = new (std::nothrow) BuilderRecord();
    if (!g_builder) return 0;
    BuilderRecord *b = g_builder;
    b->palettes = SlotArray_Create(32, sizeof(PalDefEntry));
    b->sprites = SlotArray_Create(32, sizeof(SprDefEntry));
    if (!b->palettes || !b->sprites) return 0;
    b->palettes->growStep = 32;
    b->sprites->growStep = 32;
    b->sprDefaults.palGroup = -1;
    b->sprDefaults.removeFirst = -1;
    b->verbosity = 7;
    return 1;
}

void FreeBuilder() {
    if (!g_builder) return;
    SlotArray_Free(g_builder->palettes);
    SlotArray_Free(g_builder->sprites);
    delete g_builder;
    g_builder = nullptr;
    if (s_console) fclose(s_console);
    s_console = nullptr;
    s_consoleTried = 0;
}

void BuilderExit(int status) {
    FreeBuilder();
    exit(status);
}

void PrintBuilderUsage() {
    printf("\n"
           "Usage: kelbin2 [options] [-o <out_file>] <in_file>\n"
           "Options: c - automatically crop images and adjust axes\n"
           "         f - link duplicate files\n"
           "         o - override output filename\n"
           "         p - link duplicate successive palettes\n"
           "         q - quiet mode (except warnings & errors)\n"
           "         Q - very quiet mode (no errors)\n"
           "         v - verbose mode (reports linked/cropped/etc sprites and palettes)\n"
           "         V - very verbose mode (reports everything)\n"
           "         txt2def - convert in_file (sff1 .txt) to out_file (sff2 .def)\n"
           "\n"
           "Use -c -f -p to generate the smallest file.\n"
           "Command-line options may be overridden by options specified in the def file.\n"
           "\n");
    fflush(stdout);
}

static void UsageExit() {
    PrintBuilderUsage();
    BuilderExit(0);
}

static void PathTooLong(const char *path) {
    fprintf(stderr, "Error: Path too long: %s\n\n", path);
    BuilderExit(1);
}

static void InvalidOption(const char *arg) {
    fprintf(stderr, "Error: Invalid option %s\n\n", arg);
    BuilderExit(1);
}

// One-letter options may be given one by one (-c -f -p) or together (-cfp); an argument that
// holds any other letter is refused whole. -o (alone or last in a group) takes the next argument.
static const char kFlagLetters[] = "?hQqvVcfpo";

void ParseBuilderArgs(int argc, char **argv) {
    if (argc < 2) UsageExit();
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        if (arg[0] != '-') {
            if (g_builder->inputPath[0] == 0) {
                if (!SetBuilderString(OPT_INPUT_PATH, arg)) PathTooLong(arg);
                if (g_builder->inputDir[0] == 0) {
                    char dir[TK_PATH_MAX];
                    SplitPath(nullptr, dir, arg);
                    SetBuilderString(OPT_INPUT_DIR, dir);
                }
            }
            continue;
        }
        if (arg[1] == 't') {
            if (strcmp(arg, "-txt2def") != 0) InvalidOption(arg);
            g_builderMode = 1;
            continue;
        }
        if (arg[1] == 0) InvalidOption(arg);
        for (const char *c = arg + 1; *c; c++)
            if (!strchr(kFlagLetters, *c)) InvalidOption(arg);
        for (const char *c = arg + 1; *c; c++) {
            switch (*c) {
            case '?':
            case 'h':
                UsageExit();
                break;
            case 'Q':
                SetVerbosity(0);
                break;
            case 'q':
                SetVerbosity(3);
                break;
            case 'v':
                SetVerbosity(8);
                break;
            case 'V':
                SetVerbosity(9);
                break;
            case 'c':
                SetBuilderOption(OPT_SPRITE_AUTOCROP, 1);
                break;
            case 'f':
                SetBuilderOption(OPT_SPRITE_DETECTDUPLICATES, 1);
                break;
            case 'p':
                SetBuilderOption(OPT_PAL_DETECTDUPLICATES, 1);
                break;
            case 'o':
                if (c[1] != 0) InvalidOption(arg); // the name must follow as the next argument
                if (i + 1 >= argc) {
                    fprintf(stderr, "Error: Output filename needed for -o\n\n");
                    BuilderExit(1);
                }
                i++;
                if (!SetBuilderString(OPT_OUTPUT_PATH, argv[i])) PathTooLong(argv[i]);
                break;
            default:
                InvalidOption(arg);
            }
        }
    }
    if (g_builder->inputPath[0] == 0) UsageExit();
    // A conversion writes only the file named by -o: without it nothing would be converted (a
    // second name given plainly is not an output).
    if (g_builderMode == 1 && g_builder->outputPath[0] == 0) {
        fprintf(stderr, "Error: Output filename needed for -txt2def: kelbin2 -txt2def -o <out_file> %s\n\n",
                g_builder->inputPath);
        BuilderExit(1);
    }
}

int BuilderMain(int argc, char **argv) {
    printf("Kelbin ver %i.%i%ibeta  %s\n", 2, 0, 1, "(2026-11-02)");
    fflush(stdout);
    g_builderMode = 0;
    if (!InitBuilder()) {
        fprintf(stderr, "Out of memory.\n");
        FreeBuilder();
        return 1;
    }
    ParseBuilderArgs(argc, argv);
    int ok = g_builderMode == 0 ? BuildFromDef() : RunTxtToDef();
    FreeBuilder();
    // A failed build or conversion is reported to the caller, not only printed.
    return ok ? 0 : 1;
}
