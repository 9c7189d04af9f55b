// dravik: unpacks a sprite archive into PNG files and a builder definition file
// that kelbin2 can rebuild the archive from.
#include "tools/dravik/dravik.h"

#include <SDL/SDL.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/graphics/decomppool.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/pngglue.h"
#include "engine/graphics/sprarchive.h"
#include "engine/graphics/sprite.h"
#include "engine/support/platform.h"
#include "engine/support/slotarray.h"
#include "engine/support/util.h"

#define DRAVIK_NAME_SIZE 256

static void Say(const char *format, ...) __attribute__((format(printf, 1, 2)));
static void Say(const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    vprintf(format, ap);
    va_end(ap);
    fflush(stdout);
}

void PrintExtractorUsage() {
    Say("\n"
        "Usage: dravik [options] <infilename[.sff]> <outfilestr>\n"
        "\n"
        "Note: <outfilestr> should not have an extension.\n"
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

void WriteDefPalSection(FILE *file) {
    fprintf(file, "\n[Pal]\n");
    fprintf(file, ";Enter pals here (png or act files)\n");
    fprintf(file, ";0,0, filename.png, 0,255 ;grp,idx, fname, startcol,endcol\n");
    fprintf(file, "\n[Option]\nsprite.usepal = -1 ;Set this to the right pal\n");
}

void WriteDefSpriteHeader(FILE *file) {
    fprintf(file, "\n[Sprite]\n");
}

void WriteDefSpriteLine(FILE *file, int group, int index, const char *name, int axisX, int axisY) {
    fprintf(file, "%4i,%2i, %20s, %3i,%3i\n", group, index, name, axisX, axisY);
}

// Writes one sprite as a PNG file. 1 when the file was written.
static int WriteSpritePNG(SprSet *set, int slot, const SpriteRec *rec, const Palette *pal, const char *path) {
    const uint8_t *pixels = Sprite_GetPixels(set, slot);
    if (!pixels || rec->width < 1 || rec->height < 1) return 0;
    int depth = rec->depth <= 8 ? 8 : rec->depth;
    int bytes = depth / 8;
    Uint32 a = depth == 32 ? 0xFF000000u : 0;
    SDL_Surface *s = SDL_CreateRGBSurfaceFrom((void *)pixels, rec->width, rec->height, depth,
                                              rec->width * bytes, depth > 8 ? 0xFFu : 0,
                                              depth > 8 ? 0xFF00u : 0, depth > 8 ? 0xFF0000u : 0, a);
    if (!s) return 0;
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
    char resolved[DRAVIK_NAME_SIZE * 2];
    Platform_ResolvePath(path, resolved, sizeof resolved);
    FILE *f = resolved[0] ? fopen(resolved, "wb") : nullptr;
    int ok = 0;
    // The writer closes the file, except when libpng cannot start at all (out of
    // memory): that file is left open rather than risk closing it twice.
    if (f) {
        // Unbuffered, so that every failed write reaches the PNG writer's own
        // check instead of surfacing only when the file is closed.
        setvbuf(f, nullptr, _IONBF, 0);
        ok = PNG_SaveSurface(s, f) == 0;
        // A half-written picture is not left behind.
        if (!ok) remove(resolved);
    }
    SDL_FreeSurface(s);
    return ok;
}

int ExtractorMain(int argc, char **argv) {
    Say("\nDRAVIK v0.2  (2010-07-12)\n");
    if (argc < 2) {
        PrintExtractorUsage();
        return 0;
    }
    char input[DRAVIK_NAME_SIZE] = "";
    char prefix[DRAVIK_NAME_SIZE] = "";
    int forced = -1;
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        if (arg[0] == '-') {
            switch (arg[1]) {
            case '?':
            case 'h':
                PrintExtractorUsage();
                return 0;
            case 'f':
                forced = atoi(arg + 2);
                break;
            default:
                Say("Error: Invalid option -%c\n\n", arg[1]);
                return 1;
            }
        } else if (!input[0] || !prefix[0]) {
            if (strlen(arg) >= DRAVIK_NAME_SIZE) {
                Say("Error: Name too long: %s\n\n", arg);
                return 1;
            }
            strcpy(!input[0] ? input : prefix, arg);
        }
    }
    if (!prefix[0]) {
        PrintExtractorUsage();
        return 0;
    }
    if (GetFileType(input) == FILETYPE_SFF) input[strlen(input) - 4] = 0;

    setenv("SDL_DISABLE_LOCK_KEYS", "1", 1);
    if (SDL_Init(0) != 0) {
        Say("Can't initialise SDL: %s\n", SDL_GetError());
        return 1;
    }
    g_DecompPool = DecompPool_Create(16777216);
    if (!g_DecompPool) {
        Say("Can't create the sprite decompression buffer.\n");
        SDL_Quit();
        return 1;
    }

    int status = 0;
    Say("Loading...");
    SprSet *set = SFF_Load(input);
    if (!set) {
        char withExt[DRAVIK_NAME_SIZE + 4];
        snprintf(withExt, sizeof withExt, "%s.sff", input);
        set = SFF_Load(withExt);
    }
    if (!set) {
        Say("Can't load %s", input);
        DecompPool_Free(g_DecompPool);
        g_DecompPool = nullptr;
        SDL_Quit();
        return 1;
    }
    Say(" done.\n");

    char defName[DRAVIK_NAME_SIZE + 8];
    snprintf(defName, sizeof defName, "%s-sff.def", prefix);
    FILE *def = Platform_FOpen(defName, "wt");
    if (!def) {
        Say("Can't create %s", defName);
        SprSet_Free(set);
        DecompPool_Free(g_DecompPool);
        g_DecompPool = nullptr;
        SDL_Quit();
        return 1;
    }
    WriteDefHeader(def, prefix);

    // Sprites in archive order: slot order is the order of the archive.
    int capacity = SprSet_SpriteCapacity(set);
    int spriteCount = 0;
    for (int slot = 0; slot < capacity; slot++)
        if (SprSet_GetSprite(set, slot)) spriteCount++;
    const Palette *forcedPal = nullptr;
    if (forced >= 0 && forced < spriteCount) {
        for (int slot = 0, k = 0; slot < capacity; slot++) {
            const SpriteRec *rec = SprSet_GetSprite(set, slot);
            if (!rec) continue;
            if (k++ == forced) {
                if (rec->paletteSlot >= 0) forcedPal = SprSet_GetPalette(set, rec->paletteSlot);
                break;
            }
        }
    }
    WriteDefPalSection(def);
    WriteDefSpriteHeader(def);

    int failed = 0;
    for (int slot = 0, k = 0; slot < capacity; slot++) {
        const SpriteRec *rec = SprSet_GetSprite(set, slot);
        if (!rec) continue;
        char name[DRAVIK_NAME_SIZE + 16];
        snprintf(name, sizeof name, "%s%03i.png", prefix, k);
        k++;
        Say("Writing %s...\n", name);
        const Palette *pal = rec->paletteSlot >= 0 ? SprSet_GetPalette(set, rec->paletteSlot) : nullptr;
        if (forcedPal) pal = forcedPal;
        if (!WriteSpritePNG(set, slot, rec, pal, name)) {
            // A PNG that is not there must not be listed for the rebuild.
            Say("Can't write %s\n", name);
            failed++;
            continue;
        }
        WriteDefSpriteLine(def, SlotArray_KeyGroup(set->sprites, slot),
                           SlotArray_KeyNumber(set->sprites, slot), name, rec->axisX, rec->axisY);
        Say(" done.\n");
    }
    if (fclose(def) != 0) {
        Say("Can't write %s\n", defName);
        failed++;
    }
    if (failed) {
        Say("%i file(s) could not be written.\n", failed);
        status = 1;
    }
    SprSet_Free(set);
    DecompPool_Free(g_DecompPool);
    g_DecompPool = nullptr;
    SDL_Quit();
    return status;
}
