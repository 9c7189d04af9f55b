// dravik: unpacks a sprite archive into PNG files and a builder definition file
// that kelbin2 can rebuild the archive from.
#include "tools/dravik/dravik.h"

#include <SDL/SDL.h>

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/graphics/decomppool.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/pngglue.h"
#include "engine/graphics/sprarchive.h"
#include "engine/graphics/sprite.h"
#include "engine/support/charcolours.h"
#include "engine/support/log.h"
#include "engine/support/platform.h"
#include "engine/support/slotarray.h"
#include "engine/support/stream.h"
#include "engine/support/txtparse.h"
#include "engine/support/util.h"

#define DRAVIK_NAME_SIZE 256

// What the run does goes to standard output; what went wrong, to standard error (after what
// standard output holds so far, so that the two read in order where they meet).
static void Say(const char *format, ...) __attribute__((format(printf, 1, 2)));
static void Say(const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    vprintf(format, ap);
    va_end(ap);
    fflush(stdout);
}

static void Fail(const char *format, ...) __attribute__((format(printf, 1, 2)));
static void Fail(const char *format, ...) {
    fflush(stdout);
    va_list ap;
    va_start(ap, format);
    vfprintf(stderr, format, ap);
    va_end(ap);
    fflush(stderr);
}

void PrintExtractorUsage() {
    Say("\n"
        "Usage: dravik [options] <infilename[.sff]> <outfilestr>\n"
        "\n"
        "Note: <outfilestr> should not have an extension.\n"
        "      <infilename> may be a character's .def: its archive is unpacked with the\n"
        "      character's colour 1 (pal1), as the engine draws it.\n"
        "Warning: DRAVIK will overwrite files without confirmation.\n"
        "\n"
        "Options:\n"
        " -h -?  Prints this help message\n"
        " -f[n]  Forces all files to have the palette of the nth frame (n defaults to 0)\n");
}

void WriteDefHeader(FILE *file, const char *prefix) {
    fprintf(file, "[Output]\n");
    fprintf(file, "filename = %s.sff\n", prefix);
    fprintf(file, "\n[Option]\n");
    fprintf(file, "input.dir =\n");
    fprintf(file, "sprite.compress.5 = lz5 ;none/lz5/rle5\n"
                  "sprite.compress.8 = png8 ;none/rle8/png8\n"
                  "sprite.compress.24 = png24 ;none/png24\n"
                  "sprite.compress.32 = png32 ;none/png32\n"
                  "sprite.decompressonload = 0 ;0/1\n"
                  "sprite.detectduplicates = 0 ;0/1\n"
                  "sprite.autocrop = 1 ;0/1\n"
                  "pal.detectduplicates = 1 ;0/1\n"
                  "pal.discardduplicates = 1 ;0/1\n\n");
}

void WriteDefPalSection(FILE *file, const std::vector<PalOut> &pals) {
    fprintf(file, "\n[Pal]\n");
    fprintf(file, ";Enter pals here (png or act files)\n");
    fprintf(file, ";0,0, filename.png, 0,255 ;grp,idx, fname, startcol,endcol\n");
    for (const PalOut &p : pals)
        fprintf(file, "%i,%i, %s, 0,%i\n", p.group, p.number, p.file, p.colours - 1);
    fprintf(file, "\n[Option]\nsprite.usepal = -1 ;Set this to the right pal\n");
}

// The palette `pal` as a 768-byte ACT file (its first triplet is colour 255), the colours it does
// not hold black.
static int WritePaletteACT(const Palette *pal, const char *path, SafeOutputSet *outputs, char *why,
                           size_t whySize) {
    unsigned char act[768];
    memset(act, 0, sizeof act);
    const uint8_t *rgba = Pal_Colours(pal);
    const int n = pal->colourCount < 256 ? pal->colourCount : 256;
    for (int i = 0; rgba && i < n; i++)
        for (int c = 0; c < 3; c++)
            act[(255 - i) * 3 + c] = rgba[i * 4 + c];
    SafeOutput out;
    if (!SafeOutput_Open(&out, path, "wb")) {
        snprintf(why, whySize, "%s", out.error);
        return 0;
    }
    if (fwrite(act, 1, sizeof act, out.file) != sizeof act) {
        snprintf(why, whySize, "%s", strerror(errno));
        SafeOutput_Discard(&out);
        return 0;
    }
    if (!SafeOutputSet_Add(outputs, &out)) {
        snprintf(why, whySize, "%s", out.error);
        return 0;
    }
    return 1;
}

void WriteDefSpriteHeader(FILE *file) {
    fprintf(file, "\n[Sprite]\n");
}

void WriteDefSpriteLine(FILE *file, int group, int index, const char *name, int axisX, int axisY,
                        const PalOut *pal) {
    if (pal)
        fprintf(file, "%4i,%2i, %20s, %3i,%3i ?usepal = %i,%i\n", group, index, name, axisX, axisY,
                pal->group, pal->number);
    else
        fprintf(file, "%4i,%2i, %20s, %3i,%3i\n", group, index, name, axisX, axisY);
}

int WriteSpritePNG(SprSet *set, int slot, const SpriteRec *rec, const Palette *pal, const char *path,
                   SafeOutputSet *outputs, char *why, size_t whySize) {
    const uint8_t *pixels = Sprite_GetPixels(set, slot);
    if (!pixels || rec->width < 1 || rec->height < 1) {
        snprintf(why, whySize, "the sprite's pixels cannot be decoded");
        return 0;
    }
    int depth = rec->depth <= 8 ? 8 : rec->depth;
    int bytes = depth / 8;
    Uint32 a = depth == 32 ? 0xFF000000u : 0;
    SDL_Surface *s = SDL_CreateRGBSurfaceFrom((void *)pixels, rec->width, rec->height, depth,
                                              rec->width * bytes, depth > 8 ? 0xFFu : 0,
                                              depth > 8 ? 0xFF00u : 0, depth > 8 ? 0xFF0000u : 0, a);
    if (!s) {
        snprintf(why, whySize, "%s", SDL_GetError());
        return 0;
    }
    if (depth == 8 && pal) {
        const uint8_t *rgba = Pal_Colours(pal);
        if (rgba) {
            SDL_Color colours[256];
            int n = pal->colourCount < 256 ? pal->colourCount : 256;
            for (int i = 0; i < n; i++) {
                colours[i].r = rgba[i * 4];
                colours[i].g = rgba[i * 4 + 1];
                colours[i].b = rgba[i * 4 + 2];
                colours[i].unused = 0;
            }
            SDL_SetColors(s, colours, 0, n);
        }
    }
    int ok = 0;
    SafeOutput out;
    if (!SafeOutput_Open(&out, path, "wb")) {
        snprintf(why, whySize, "%s", out.error);
    } else if (PNG_SaveSurfaceToOutput(s, &out) != 0) {
        snprintf(why, whySize, "%s", out.error);
        SafeOutput_Discard(&out);
    } else if (outputs ? !SafeOutputSet_Add(outputs, &out) : !SafeOutput_Commit(&out)) {
        snprintf(why, whySize, "%s", out.error);
    } else {
        ok = 1;
    }
    SDL_FreeSurface(s);
    // Each sprite is written once: its decoded pixels leave the pool at once, so the pool never
    // fills and finding room for the next sprite does not walk a pool full of blocks.
    DecompCache_Release((const uint8_t *)rec->data);
    return ok;
}

// Why an archive could not be loaded under either name (withExt null: under its one name): the
// file is missing, is no sprite archive, is cut short (at which byte), or what the archive reader
// found wrong (readerSays).
static void DescribeLoadFailure(const char *input, const char *withExt, const std::string &readerSays,
                                char *why, size_t whySize) {
    // The file is opened as the reader opens it (only a regular file, never waited on) and what was
    // opened is what is looked at: nothing put at the name meanwhile is waited on.
    const char *path = nullptr;
    FILE *f = nullptr;
    for (const char *name : {input, withExt}) {
        if (!name) continue;
        f = Platform_FOpen(name, "rb");
        if (f || (errno != ENOENT && errno != ENOTDIR)) {
            path = name;
            break;
        }
    }
    if (!path) {
        if (withExt)
            snprintf(why, whySize, "no such file (tried %s and %s)", input, withExt);
        else
            snprintf(why, whySize, "no such file");
        return;
    }
    if (!f) {
        snprintf(why, whySize, "%s: %s", path, Platform_FileError());
        return;
    }
    struct stat st;
    uint8_t head[512];
    size_t got = 0;
    const int looked = fstat(fileno(f), &st);
    got = fread(head, 1, sizeof head, f);
    fclose(f);
    if (looked != 0) {
        snprintf(why, whySize, "%s: %s", path, strerror(errno));
        return;
    }
    const long size = (long)st.st_size;
    if (size == 0) {
        snprintf(why, whySize, "%s is empty", path);
        return;
    }
    const SffIdentity id = Sff_Identify(head, got, SFF_READER_DRAVIK);
    switch (id.verdict) {
    case SFF_NOT_ARCHIVE:
        snprintf(why, whySize, "%s is not a sprite archive", path);
        return;
    case SFF_CUT_IN_SIGNATURE:
    case SFF_CUT_IN_HEADER:
        snprintf(why, whySize, "%s is truncated at byte %ld (the header alone is 512 bytes)", path, size);
        return;
    case SFF_UNKNOWN_VERSION:
        snprintf(why, whySize, "%s is a sprite archive of an unknown version (%u.%u%u)", path,
                 (unsigned)(id.version >> 24) & 0xFF, (unsigned)(id.version >> 16) & 0xFF,
                 (unsigned)(id.version >> 8) & 0xFF);
        return;
    case SFF_NEWER_READER: // the reader's own words below
    case SFF_KNOWN:
        break;
    }
    auto u32 = [&](size_t at) {
        return (uint64_t)head[at] | (uint64_t)head[at + 1] << 8 | (uint64_t)head[at + 2] << 16 |
               (uint64_t)head[at + 3] << 24;
    };
    if (id.body == 2) {
        // Where the node tables and data areas end, by the header.
        const uint64_t ends[] = {u32(16 + 4 * SFF2_PALETTE_OFFSET) + u32(16 + 4 * SFF2_PALETTE_COUNT) * 16,
                                 u32(16 + 4 * SFF2_SPRITE_OFFSET) + u32(16 + 4 * SFF2_SPRITE_COUNT) * 28,
                                 u32(16 + 4 * SFF2_LDATA_OFFSET) + u32(16 + 4 * SFF2_LDATA_LENGTH),
                                 u32(16 + 4 * SFF2_TDATA_OFFSET) + u32(16 + 4 * SFF2_TDATA_LENGTH)};
        uint64_t end = 0;
        for (uint64_t e : ends)
            if (e > end) end = e;
        if (end > (uint64_t)size) {
            snprintf(why, whySize, "%s is truncated at byte %ld (its header asks for %llu bytes)", path, size,
                     (unsigned long long)end);
            return;
        }
    }
    if (!readerSays.empty()) {
        snprintf(why, whySize, "%s: %s", path, readerSays.c_str());
        return;
    }
    snprintf(why, whySize, "%s is a damaged sprite archive", path);
}

// The archive reader's diagnostics of one load: its errors are the reasons a user needs when
// the load fails.
class ReaderDiagnostics {
  public:
    ReaderDiagnostics() {
        log_.file = open_memstream(&text_, &length_);
        log_.flush = 1;
        log_.maxLevel = 3;
        if (log_.file) Log_SetDiagnosticLog(&log_);
    }
    ~ReaderDiagnostics() {
        Finish();
        free(text_);
    }
    // The last error the reader reported, without its line break ("" when none).
    std::string LastError() {
        Finish();
        std::string all = text_ ? std::string(text_, length_) : std::string();
        while (!all.empty() && all.back() == '\n')
            all.pop_back();
        size_t start = all.rfind('\n');
        return start == std::string::npos ? all : all.substr(start + 1);
    }

  private:
    void Finish() {
        if (!log_.file) return;
        Log_SetDiagnosticLog(nullptr);
        fclose(log_.file);
        log_.file = nullptr;
    }
    LogFile log_{};
    char *text_ = nullptr;
    size_t length_ = 0;
};

// Makes the folders of the output prefix that are not there yet (out/fighter needs out/), adding
// each one it makes to made. 1 when they all exist afterwards; otherwise why (whySize bytes) names
// the folder and the reason.
static int MakeOutputFolder(const char *prefix, std::vector<std::string> *made, char *why, size_t whySize) {
    std::string path = prefix;
    size_t end = path.find_last_of('/');
    if (end == std::string::npos || end == 0) return 1;
    for (size_t at = path.find('/', 1); at != std::string::npos && at <= end; at = path.find('/', at + 1)) {
        std::string folder = path.substr(0, at);
        struct stat st;
        if (stat(folder.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) continue;
            snprintf(why, whySize, "folder %s: a file of that name is there", folder.c_str());
            return 0;
        }
        if (mkdir(folder.c_str(), 0777) != 0) {
            if (errno == EEXIST) continue;
            snprintf(why, whySize, "folder %s: %s", folder.c_str(), strerror(errno));
            return 0;
        }
        made->push_back(folder);
    }
    return 1;
}

// The files a run reads: the archive, and when it was named by a character's definition, the
// definition and its palette file of colour 1. No output may reach one of them.
struct ReadFiles {
    const char *names[3];
    PlatformFileId ids[3];
    int count = 0;
    void Add(const char *name) {
        if (name && name[0] && count < 3 && Platform_FileIdentity(name, &ids[count])) names[count++] = name;
    }
    // The file read that `output` reaches (through another spelling, a link or another letter
    // case), or null when it reaches none.
    const char *ReachedBy(const char *output) const {
        for (int i = 0; i < count; i++)
            if (Platform_NamesFile(output, &ids[i])) return names[i];
        return nullptr;
    }
};

// The name of the first output (the definition file, then the PNG files of count sprites) that
// reaches a file the run reads, with that file in *read, or null when none does: the run then
// writes over nothing it reads.
static const char *OutputThatIsRead(const ReadFiles &files, const char *prefix, const char *defName,
                                    int count, const char **read) {
    static char name[DRAVIK_NAME_SIZE + 16];
    for (int k = -1; k < count; k++) {
        if (k < 0)
            snprintf(name, sizeof name, "%s", defName);
        else
            snprintf(name, sizeof name, "%s%03i.png", prefix, k);
        if ((*read = files.ReachedBy(name))) return name;
    }
    return nullptr;
}

// A character's definition given in place of its archive: the archive its [Files] names and the
// palette file of its colour 1, both joined to its folder as the engine joins them.
struct Character {
    bool given = false; // the input was a definition
    char definition[DRAVIK_NAME_SIZE] = "";
    char archive[TK_PATH_MAX] = "";       // the file of the [Files] key sprite
    char colourOneKey[8] = "";            // "pal1"
    char colourOneName[TK_PATH_MAX] = ""; // its value as written, "" when the definition names none
    char colourOne[TK_PATH_MAX] = "";     // that file joined to the definition's folder
};

// Whether a name given is a character's definition rather than an archive: it ends in ".def" (in
// any letter case) and its file does not begin as a sprite archive does (an archive is unpacked
// whatever its name).
static bool IsDefinitionName(const char *name) {
    const size_t n = strlen(name);
    if (n <= 4 || strcasecmp(name + n - 4, ".def") != 0) return false;
    FILE *f = Platform_FOpen(name, "rb");
    if (!f) return true; // the definition's reader says why it cannot be read
    uint8_t head[SFF_HEADER_SIZE];
    const size_t got = fread(head, 1, sizeof head, f);
    fclose(f);
    return Sff_Identify(head, got, SFF_READER_DRAVIK).verdict == SFF_NOT_ARCHIVE;
}

// Reads the character's definition `path` into *c. 1, or 0 with why (whySize bytes) saying what
// is missing.
static int ReadCharacter(const char *path, Character *c, char *why, size_t whySize) {
    c->given = true;
    snprintf(c->definition, sizeof c->definition, "%s", path);
    TxtParse *def = TP_OpenEx(path, TP_MODE_PLAIN);
    if (!def) {
        snprintf(why, whySize, "%s", Platform_FileError());
        return 0;
    }
    char folder[TK_PATH_MAX];
    SplitPath(nullptr, folder, path);
    int ok = 0;
    const char *sprite = nullptr;
    if (TP_FindGroup(def, "Files") < 0) {
        snprintf(why, whySize, "it has no [Files] group, which names a character's files");
    } else if (!(sprite = TP_GetValue(def, "sprite")) || !sprite[0]) {
        snprintf(why, whySize, "its [Files] group names no sprite archive (sprite)");
    } else if (strlen(sprite) + strlen(folder) + 2 > TK_PATH_MAX) {
        snprintf(why, whySize, "the path of its sprite archive is too long");
    } else {
        JoinPath(sprite, folder, c->archive);
        CharColour_Key(1, c->colourOneKey);
        const char *one = TP_GetValue(def, c->colourOneKey);
        ok = 1;
        if (one && one[0]) {
            if (strlen(one) + strlen(folder) + 2 > TK_PATH_MAX) {
                snprintf(why, whySize, "the path of its %s is too long", c->colourOneKey);
                ok = 0;
            } else {
                snprintf(c->colourOneName, sizeof c->colourOneName, "%s", one);
                JoinPath(one, folder, c->colourOne);
            }
        }
    }
    TP_Free(def);
    return ok;
}

// Colour 1 of a character drawn from a version-1.01 archive, as the engine takes it: the palette
// file the definition names for it, read into `colours` (1024 bytes, RGBA) and made `pal`. 1, or
// 0 with why; 1 with nothing made when the definition names no such file.
static int ReadColourOne(const Character &c, uint8_t *colours, Palette *pal, bool *made, char *why,
                         size_t whySize) {
    *made = false;
    if (!c.colourOneName[0]) return 1;
    Stream *s = Stream_OpenFile(c.colourOne, "rb");
    if (!s) {
        snprintf(why, whySize, "%s", Platform_FileError());
        return 0;
    }
    const int read = Pal_ReadACT(s, colours);
    Stream_Close(s);
    if (!read) {
        snprintf(why, whySize, "it holds less than the 256 colours (768 bytes) of a palette");
        return 0;
    }
    if (!Pal_Init(pal, 256, colours, PAL_COPY)) {
        snprintf(why, whySize, "out of memory");
        return 0;
    }
    *made = true;
    return 1;
}

int ExtractorMain(int argc, char **argv) {
    Say("\nDRAVIK v0.2  (2026-11-09)\n");
    // A run without its two names did nothing: the usage, and the status of a wrong command line.
    if (argc < 2) {
        PrintExtractorUsage();
        Fail("Error: Archive and output prefix needed\n\n");
        return 2;
    }
    char input[DRAVIK_NAME_SIZE] = "";
    char prefix[DRAVIK_NAME_SIZE] = "";
    int forced = -1;
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        if (arg[0] == '-') {
            if (strcmp(arg, "--help") == 0) {
                PrintExtractorUsage();
                return 0;
            }
            switch (arg[1]) {
            case '?':
            case 'h':
                PrintExtractorUsage();
                return 0;
            case 'f': {
                // a sprite's position, from 0: digits only (-f alone is 0)
                const char *n = arg + 2;
                while (*n >= '0' && *n <= '9')
                    n++;
                if (*n || n - (arg + 2) > 9) {
                    Fail("Error: Invalid option %s: -f takes a sprite number (-f, -f0, -f12)\n\n", arg);
                    return 1;
                }
                forced = atoi(arg + 2);
                break;
            }
            default:
                Fail("Error: Invalid option -%c\n\n", arg[1]);
                return 1;
            }
        } else if (!input[0] || !prefix[0]) {
            if (strlen(arg) >= DRAVIK_NAME_SIZE) {
                Fail("Error: Name too long: %s\n\n", arg);
                return 1;
            }
            strcpy(!input[0] ? input : prefix, arg);
        }
    }
    if (!prefix[0]) {
        PrintExtractorUsage();
        if (!input[0])
            Fail("Error: Archive and output prefix needed\n\n");
        else
            Fail("Error: Output prefix needed: dravik [options] %s <outfilestr>\n\n", input);
        return 2;
    }
    // A character's definition: its archive, with colour 1 as the engine takes it.
    Character character;
    if (IsDefinitionName(input)) {
        char why[DRAVIK_NAME_SIZE + 64];
        if (!ReadCharacter(input, &character, why, sizeof why)) {
            Fail("Can't read %s: %s\n", input, why);
            return 1;
        }
    } else if (GetFileType(input) == FILETYPE_SFF) {
        input[strlen(input) - 4] = 0;
    }

    setenv("SDL_DISABLE_LOCK_KEYS", "1", 1);
    if (SDL_Init(0) != 0) {
        Fail("Can't initialise SDL: %s\n", SDL_GetError());
        return 1;
    }
    g_DecompPool = DecompPool_Create(16777216);
    if (!g_DecompPool) {
        Fail("Can't create the sprite decompression buffer.\n");
        SDL_Quit();
        return 1;
    }

    int status = 0;
    Say("Loading...");
    char withExt[DRAVIK_NAME_SIZE + 4];
    snprintf(withExt, sizeof withExt, "%s.sff", input);
    std::string readerSays;
    SprSet *set = nullptr;
    // the name the archive was read from; a definition's is read under its one name, as the
    // engine reads it
    const char *archive = character.given ? character.archive : input;
    {
        ReaderDiagnostics diagnostics;
        set = SFF_Load(archive);
        if (!set && !character.given) {
            archive = withExt;
            set = SFF_Load(withExt);
        }
        if (!set) readerSays = diagnostics.LastError();
    }
    if (!set) {
        char why[DRAVIK_NAME_SIZE * 3];
        if (character.given) {
            DescribeLoadFailure(character.archive, nullptr, readerSays, why, sizeof why);
            Fail("Can't load %s (the sprite archive of %s): %s\n", character.archive, input, why);
        } else {
            DescribeLoadFailure(input, withExt, readerSays, why, sizeof why);
            Fail("Can't load %s: %s\n", input, why);
        }
        DecompPool_Free(g_DecompPool);
        g_DecompPool = nullptr;
        SDL_Quit();
        return 1;
    }
    Say(" done.\n");

    // The colour of the character: of a version-1.01 archive, the sprites that share the palette
    // of sprite 0,0 or of the portrait 9000,0 are drawn in palette 1,1, which the colour chosen
    // replaces (SprSet_V1OwnPalettes); colour 1 is the definition's pal1, or without it the
    // palette of sprite 0,0 (CharColour_V1Source). A version-2 archive keeps its colour 1 as its
    // own palette 1,1.
    int own[2] = {-1, -1};
    const bool ownColour = SprSet_V1OwnPalettes(set, own) != 0;
    uint8_t colourOneRgba[1024];
    Palette colourOnePal;
    memset(&colourOnePal, 0, sizeof colourOnePal);
    bool colourOneRead = false;
    if (ownColour && character.given) {
        char why[DRAVIK_NAME_SIZE + 64];
        if (!ReadColourOne(character, colourOneRgba, &colourOnePal, &colourOneRead, why, sizeof why)) {
            Fail("Can't read %s (%s of %s, its colour 1): %s\n", character.colourOne, character.colourOneKey,
                 input, why);
            SprSet_Free(set);
            DecompPool_Free(g_DecompPool);
            g_DecompPool = nullptr;
            SDL_Quit();
            return 1;
        }
    }
    // where colour 1 takes its colours from: the palette file, the archive's palette of sprite 0,0,
    // or nowhere (the engine then draws no sprite in the character's colour)
    const Palette *colourOne = nullptr;
    if (colourOneRead)
        colourOne = &colourOnePal;
    else if (ownColour && own[0] >= 0 && CharColour_V1Source(1, 0) == CHARCOLOUR_FROM_ARCHIVE)
        colourOne = SprSet_GetPalette(set, own[0]);

    char defName[DRAVIK_NAME_SIZE + 8];
    snprintf(defName, sizeof defName, "%s-sff.def", prefix);
    // Sprites in archive order: slot order is the order of the archive.
    int capacity = SprSet_SpriteCapacity(set);
    int spriteCount = 0;
    for (int slot = 0; slot < capacity; slot++)
        if (SprSet_GetSprite(set, slot)) spriteCount++;
    ReadFiles reads;
    reads.Add(archive);
    if (character.given) {
        reads.Add(character.definition);
        if (colourOneRead) reads.Add(character.colourOne);
    }
    const char *clashRead = nullptr;
    if (const char *clash = OutputThatIsRead(reads, prefix, defName, spriteCount, &clashRead)) {
        if (clashRead == archive)
            Fail("Can't write %s: it is the archive being extracted (%s)\n", clash, clashRead);
        else
            Fail("Can't write %s: it is %s, which this run reads\n", clash, clashRead);
        if (colourOneRead) Pal_Free(&colourOnePal);
        SprSet_Free(set);
        DecompPool_Free(g_DecompPool);
        g_DecompPool = nullptr;
        SDL_Quit();
        return 1;
    }
    // Every output is written under a temporary name beside its target, and they all take their
    // places only once the whole run has succeeded: a failed run (a full disk, a damaged sprite)
    // leaves every file as it was and no definition that lists PNGs that are not there.
    SafeOutputSet *outputs = SafeOutputSet_Create();
    std::vector<std::string> madeFolders;
    SafeOutput defOut;
    memset(&defOut, 0, sizeof defOut);
    char folderWhy[DRAVIK_NAME_SIZE + 64] = "";
    if (!outputs) {
        Fail("Out of memory.\n");
        status = 1;
    } else if (!MakeOutputFolder(prefix, &madeFolders, folderWhy, sizeof folderWhy)) {
        Fail("Can't create %s\n", folderWhy);
        status = 1;
    } else if (!SafeOutput_Open(&defOut, defName, "w")) {
        Fail("Can't create %s: %s\n", defName, defOut.error);
        status = 1;
    }
    if (status == 0) {
        FILE *def = defOut.file;
        WriteDefHeader(def, prefix);

        int forcedSlot = -1;
        bool forcing = false;
        if (forced >= 0 && forced < spriteCount) {
            for (int slot = 0, k = 0; slot < capacity; slot++) {
                const SpriteRec *rec = SprSet_GetSprite(set, slot);
                if (!rec) continue;
                if (k++ == forced) {
                    forcing = rec->paletteSlot >= 0 && SprSet_GetPalette(set, rec->paletteSlot);
                    forcedSlot = rec->paletteSlot;
                    break;
                }
            }
        }
        // Every palette is listed with its number, and every indexed sprite names its own: the
        // builder makes the archive's palettes again under the numbers the engine draws the
        // colours by. A version-1.01 archive numbers its palettes 0,0, 0,1 ... as they come; the
        // sprites the engine draws in the character's colour name palette 1,1, the number colour
        // 1 has in a version-2 archive, which holds colour 1 (the palette of sprite 0,0 takes that
        // number): that number changes, and is said.
        std::vector<PalOut> pals;
        auto listed = [](PalOut *p, const char *prefixName) {
            snprintf(p->file, sizeof p->file, "%spal%i_%i.act", prefixName, p->group, p->number);
        };
        for (int slot = 0; set->palettes && slot < set->palettes->capacity; slot++) {
            const Palette *pal = SprSet_GetPalette(set, slot);
            if (!pal) continue;
            PalOut p;
            p.slot = slot;
            p.pal = pal;
            p.group = SlotArray_KeyGroup(set->palettes, slot);
            p.number = SlotArray_KeyNumber(set->palettes, slot);
            // listed whole: every sprite comes out as an 8-bit PNG, which takes a palette of 256
            // colours (those the archive's palette does not hold are black and unused)
            p.colours = 256;
            if (colourOne && slot == own[0]) {
                p.pal = colourOne;
                p.group = 1;
                p.number = 1;
            }
            listed(&p, prefix);
            pals.push_back(p);
        }
        if (colourOne && own[0] < 0) { // no palette of sprite 0,0 to take the number: one of its own
            PalOut p;
            p.slot = -1;
            p.pal = colourOne;
            p.group = 1;
            p.number = 1;
            p.colours = 256;
            listed(&p, prefix);
            pals.push_back(p);
        }
        if (colourOne) {
            if (colourOneRead)
                Say("Colour 1 of %s is its %s, %s: it is listed as palette 1,1, the number colour 1 has in a "
                    "version-2 archive, and the sprites the engine draws in it name it.\n",
                    input, character.colourOneKey, character.colourOneName);
            else
                Say("Palette %i,%i of the version-1.01 archive (that of sprite 0,0: the character's own "
                    "palette, colour 1) is listed as palette 1,1, the number colour 1 has in a version-2 "
                    "archive.\n",
                    SlotArray_KeyGroup(set->palettes, own[0]), SlotArray_KeyNumber(set->palettes, own[0]));
        }
        if (ownColour && !character.given)
            Say("A character whose definition names pal1 is drawn in pal1's colours, not the archive's: "
                "give dravik the character's definition in place of its archive (dravik <name>.def "
                "%s) to keep them.\n",
                prefix);
        // the palette listed for a sprite of palette slot `slot`
        auto listedFor = [&](int slot) -> const PalOut * {
            if (slot < 0) return nullptr;
            if (colourOne && SprSet_V1DrawnInOwnColour(own, slot)) {
                for (const PalOut &p : pals)
                    if (p.group == 1 && p.number == 1 && p.pal == colourOne) return &p;
            }
            for (const PalOut &p : pals)
                if (p.slot == slot) return &p;
            return nullptr;
        };
        for (const PalOut &p : pals) {
            const char *read = nullptr;
            char why[300];
            if ((read = reads.ReachedBy(p.file))) {
                Fail("Can't write %s: it is %s, which this run reads\n", p.file, read);
                status = 1;
                break;
            }
            if (!WritePaletteACT(p.pal, p.file, outputs, why, sizeof why)) {
                Fail("Can't write %s: %s\n", p.file, why);
                status = 1;
                break;
            }
        }
        WriteDefPalSection(def, pals);
        WriteDefSpriteHeader(def);

        for (int slot = 0, k = 0; slot < capacity && status == 0; slot++) {
            const SpriteRec *rec = SprSet_GetSprite(set, slot);
            if (!rec) continue;
            char name[DRAVIK_NAME_SIZE + 16];
            snprintf(name, sizeof name, "%s%03i.png", prefix, k);
            k++;
            Say("Writing %s...\n", name);
            // an indexed sprite is written in the colours of the palette it names
            const PalOut *named =
                rec->depth <= 8 ? listedFor(forcing ? forcedSlot : rec->paletteSlot) : nullptr;
            const Palette *pal =
                named ? named->pal
                      : (rec->paletteSlot >= 0 ? SprSet_GetPalette(set, rec->paletteSlot) : nullptr);
            char why[300];
            if (!WriteSpritePNG(set, slot, rec, pal, name, outputs, why, sizeof why)) {
                Fail("Can't write %s: %s\n", name, why);
                status = 1;
                break;
            }
            WriteDefSpriteLine(def, SlotArray_KeyGroup(set->sprites, slot),
                               SlotArray_KeyNumber(set->sprites, slot), name, rec->axisX, rec->axisY, named);
            Say(" done.\n");
        }
        if (status == 0 && !SafeOutputSet_Add(outputs, &defOut)) {
            Fail("Can't write %s: %s\n", defName, defOut.error);
            status = 1;
        }
        if (status == 0 && !SafeOutputSet_Commit(outputs)) {
            Fail("Can't write %s: %s\n", SafeOutputSet_FailedPath(outputs), SafeOutputSet_Error(outputs));
            status = 1;
        }
    }
    if (status != 0) {
        // Nothing takes the place of what was there: the temporary files go, and so do the
        // folders this run made.
        SafeOutput_Discard(&defOut);
        SafeOutputSet_Free(outputs);
        outputs = nullptr;
        for (auto f = madeFolders.rbegin(); f != madeFolders.rend(); ++f) {
            // a folder that holds what this run did not write stays, and is said
            char held[512];
            if (!Platform_RemoveFolder(f->c_str(), held, sizeof held))
                Fail("The folder %s stays: it holds %s\n", f->c_str(), held);
        }
        Fail("Nothing was written: the files that were there are as they were.\n");
    }
    SafeOutputSet_Free(outputs);
    if (colourOneRead) Pal_Free(&colourOnePal);
    SprSet_Free(set);
    DecompPool_Free(g_DecompPool);
    g_DecompPool = nullptr;
    SDL_Quit();
    return status;
}
