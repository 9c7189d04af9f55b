// kelbin2: the builder definition file ([Output], [Option], [Pal], [Sprite]).
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "engine/support/slotarray.h"
#include "engine/support/txtparse.h"
#include "engine/support/util.h"
#include "tools/kelbin2/kelbin2.h"
#include "tools/kelbin2/imageinfo.h"

// Walks the definition file's groups in file order and fills the global builder record. Option
// lines change the defaults, and each palette or sprite line copies the defaults as they stand at
// that moment, so an [Option] group has no effect on entries above it. A sprite line is handled in
// three steps: its fields add an entry, its '?' options alter that entry, and the image header is
// then consulted to add a palette where one is needed. Parsers return 0 after printing the cause,
// and the line concerned is left in defLine for the caller's final message.
#define OPTION_TOKEN_SIZE 2048

// The group fills the high 32 bits and the index the low 32, so (1,2) gives 0x0000000100000002.
// The casts to uint32_t stop a negative index from spreading its sign bits into the group half.
static uint64_t KeyOf(int group, int index) {
    return (uint64_t)(uint32_t)group << 32 | (uint32_t)index;
}

// The builder's lists grow by 32 entries when full; the position of each key is kept in the
// list's index.
static int AddKeyed(SlotArray *list, std::unordered_map<uint64_t, int> &index, const void *element, int group,
                    int number) {
    int slot = SlotArray_AddGrow(list, element, group, number);
    // emplace keeps an existing position when the key is already there, so callers look the key up
    // and refuse duplicates before adding. A negative slot means the add failed, and nothing is
    // indexed.
    if (slot >= 0) index.emplace(KeyOf(group, number), slot);
    return slot;
}

static int PositionOf(const std::unordered_map<uint64_t, int> &index, int group, int number) {
    auto it = index.find(KeyOf(group, number));
    return it == index.end() ? -1 : it->second;
}

int PalettePosition(int group, int index) {
    return PositionOf(g_builder->palettesByKey, group, index);
}

int SpritePosition(int group, int index) {
    return PositionOf(g_builder->spritesByKey, group, index);
}

// Letter case is ignored. An unknown name gives -1, which stays distinct from 0, the valid code of
// "none".
static int CompressionCode(const char *name) {
    static const struct {
        const char *name;
        int code;
    } table[] = {{"none", 0},  {"rle8", 2},   {"rle5", 3},  {"lz5", 4},
                 {"png8", 10}, {"png24", 11}, {"png32", 12}};
    for (const auto &t : table)
        if (strcasecmp(name, t.name) == 0) return t.code;
    return -1;
}

// Gives the exponent for the powers of two from 1 to 256 (1 gives 0, 256 gives 8), and for 65536
// and 16777216. Any other count, such as 100, gives -1.
int ColorCountBits(int count) {
    for (int bits = 0; bits <= 8; bits++)
        if (count == (1 << bits)) return bits;
    if (count == 65536) return 16;
    if (count == 16777216) return 24;
    return -1;
}

// A power of two has a single bit set, so clearing its lowest bit leaves nothing: 64 & 63 is 0,
// but 96 & 95 is 64. Zero would pass that test too, hence the lower bound of 1.
int IsValidColorCount(int count) {
    return count >= 1 && count <= 256 && (count & (count - 1)) == 0;
}

// Joins a file name onto the input directory; 0 when the result does not fit.
static int JoinInputPath(const char *name, char out[KB_PATH_SIZE]) {
    const char *dir = g_builder->inputDir;
    // JoinPath is not told the size of its buffer, so the lengths are checked before the call,
    // with two bytes over for a separator and the terminating zero.
    if (strlen(name) + strlen(dir) + 2 > TK_PATH_MAX) {
        PrintError("File path too long: %s%s\n", dir, name);
        return 0;
    }
    char joined[TK_PATH_MAX];
    JoinPath(name, dir, joined);
    // The entry's field has its own limit: at most 259 characters plus the zero may reach the
    // strcpy below.
    if (strlen(joined) >= KB_PATH_SIZE) {
        PrintError("File path too long: %s\n", joined);
        return 0;
    }
    strcpy(out, joined);
    return 1;
}

// The definition file's line (from 1) of a kept line of the parser, 0 when unknown.
static int SourceLine(const TxtParse *parser, int lineIndex) {
    if (!parser->raw || !parser->raw->lineMap || lineIndex < 0 || lineIndex >= parser->lineCount) return 0;
    // lineMap counts lines from 0, messages count from 1.
    return parser->raw->lineMap[lineIndex] + 1;
}

// Marks the line the parser read last (a walked line or a key found) as the one a message is about.
static void AtLastLine(const TxtParse *parser) {
    // The cursor already stands one past the line just read, hence the - 1.
    g_builder->defLine = SourceLine(parser, parser->cursor - 1);
}

// Marks the current group's header line.
static void AtGroupHeader(const TxtParse *parser) {
    g_builder->defLine = SourceLine(parser, parser->groupFirstLine - 1);
}

// ---- [Output] ----------------------------------------------------------------------

int ReadOutputGroup(TxtParse *parser) {
    // A path that is already set, by the command line or an earlier [Output] group, wins, and the
    // filename here is not even looked up.
    if (g_builder->outputPath[0]) return 1;
    const char *name = TP_GetValue(parser, "filename");
    if (!name) {
        // A missing key has no line of its own, so the message points at the group's header.
        AtGroupHeader(parser);
        PrintError("[Output] group has no filename.\n");
        return 0;
    }
    if (!SetBuilderString(OPT_OUTPUT_PATH, name)) {
        AtLastLine(parser);
        PrintError("File path too long: %s\n", name);
        return 0;
    }
    return 1;
}

// ---- [Option] ----------------------------------------------------------------------

int ReadOptionGroup(TxtParse *parser) {
    BuilderRecord *b = g_builder;
    int v;
    // The folder is joined on as each later line is parsed, so entries already read keep the
    // folder they were given.
    const char *dir = TP_GetValue(parser, "input.dir");
    if (dir && !SetBuilderString(OPT_INPUT_DIR, dir)) {
        AtLastLine(parser);
        PrintError("File path too long: %s\n", dir);
        return 0;
    }
    if (TP_GetInt(parser, "sprite.autocrop", &v)) b->sprDefaults.autocrop = v;
    // One key per bit depth, sprite.compress.1 to sprite.compress.32. A depth without a key keeps
    // its current code.
    for (int depth = 1; depth <= 32; depth++) {
        char key[32];
        snprintf(key, sizeof key, "sprite.compress.%i", depth);
        const char *name = TP_GetValue(parser, key);
        if (!name) continue;
        int code = CompressionCode(name);
        if (code < 0) {
            AtLastLine(parser);
            PrintError("Invalid sprite.compress.%i\n", depth);
            return 0;
        }
        b->sprDefaults.compress[depth] = code;
    }
    if (TP_GetInt(parser, "sprite.decompressonload", &v)) b->sprDefaults.decompressOnLoad = v;
    if (TP_GetInt(parser, "sprite.detectduplicates", &v)) b->sprDefaults.detectDuplicates = v;

    int group = b->sprDefaults.palGroup, index = b->sprDefaults.palIndex;
    // A lone -1 is enough, as it means the sprite's own palette and needs no index. A lone 5 is
    // refused, because a real palette needs both numbers. With no number read, the defaults stay
    // as they were.
    int n = TP_GetTuple(parser, "sprite.usepal", "%i,%i", &group, &index);
    if (n == 2 || (n == 1 && group == -1)) {
        b->sprDefaults.palGroup = group;
        b->sprDefaults.palIndex = n == 2 ? index : 0;
    } else if (n == 1) {
        AtLastLine(parser);
        PrintError("Invalid sprite.usepal\n");
        return 0;
    }

    int first = -1, last = -1;
    n = TP_GetTuple(parser, "sprite.removecolors", "%i,%i", &first, &last);
    if (n > 0) {
        AtLastLine(parser);
        // Tested before the ranges, because -1 switches removal off and would otherwise be refused
        // as a negative start.
        if (first == -1) {
            b->sprDefaults.removeFirst = -1;
        } else if (n < 2 || first > last || first < 0 || last > 255) {
            PrintError("Invalid sprite.removecolors\n");
            return 0;
        } else if (!IsValidColorCount(256 - (last - first + 1))) {
            // The colours left are what count: 128,255 removes 128 and leaves 128, which passes,
            // while 240,255 removes 16 and leaves 240, which is refused. Removing 0,255 leaves
            // none and is refused as well.
            PrintError("Invalid sprite.removecolors: number of colors left must be a power of 2\n");
            return 0;
        } else {
            b->sprDefaults.removeFirst = first;
            b->sprDefaults.removeLast = last;
        }
    }

    if (TP_GetInt(parser, "pal.detectduplicates", &v)) b->palDefaults.detectDuplicates = v;
    if (TP_GetInt(parser, "pal.discardduplicates", &v)) b->palDefaults.discardDuplicates = v;
    if (TP_GetInt(parser, "pal.reversepng", &v)) {
        b->palDefaults.reversePng = v;
        // Reversing a PNG palette moves its colours to other positions, so the sprites' pixel
        // indices are set to be inverted along with it.
        b->sprDefaults.invertPngIndices = v;
    }
    if (TP_GetInt(parser, "pal.reverseact", &v)) b->palDefaults.reverseAct = v;
    return 1;
}

// ---- [Pal] -------------------------------------------------------------------------

int AddPalEntry(PalDefEntry *entry) {
    // Both numbers are later stored in 16-bit fields of the palette node, so anything larger would
    // be cut off there.
    if (entry->group < 0 || entry->group > 65535 || entry->index < 0 || entry->index > 65535) {
        PrintError("Pal group and index must be numbers from 0 to %i.\n", 65535);
        return 0;
    }
    if (entry->firstColor < 0 || entry->firstColor > 255 || entry->lastColor < 0 || entry->lastColor > 255 ||
        entry->lastColor < entry->firstColor) {
        PrintError("Pal start and end color indices must be numbers from %i to %i.\n", 0, 255);
        return 0;
    }
    if (PalettePosition(entry->group, entry->index) >= 0) {
        PrintError("Pal does not have a unique group/index pair.\n");
        return 0;
    }
    // Overwrites whatever options the caller's entry held, so palettes from [Pal] lines and those
    // added for sprites both take the current defaults.
    entry->opt = g_builder->palDefaults;
    entry->duplicateOf = -1;
    if (AddKeyed(g_builder->palettes, g_builder->palettesByKey, entry, entry->group, entry->index) < 0) {
        PrintError("Out of memory.\n");
        return 0;
    }
    return 1;
}

int ParsePalLine(const char *text) {
    PalDefEntry entry;
    memset(&entry, 0, sizeof entry);
    // Preset for lines without a colour range: "1,1,a.act" reads three fields and keeps colours 0
    // to 255.
    entry.lastColor = 255;
    // The name field is bounded by the token buffer; the joined path is checked below.
    char name[OPTION_TOKEN_SIZE];
    // %i takes C notation, so 0x10 is 16 and 010 is 8. The name ends at the first comma or blank.
    int n = sscanf(text, "%i , %i , %2047[^, ] , %i , %i", &entry.group, &entry.index, name,
                   &entry.firstColor, &entry.lastColor);
    if (n < 3) {
        PrintError("Pal: Too few arguments.\n");
        return 0;
    }
    if (!JoinInputPath(name, entry.path)) return 0;
    return AddPalEntry(&entry);
}

// Copies the text before the first '?' without surrounding blanks.
static void TextBeforeOption(char *out, const char *text) {
    NextOptionToken(out, text, '?', OPTION_TOKEN_SIZE);
}

int ReadPalLines(TxtParse *parser) {
    for (const char *line = TP_FirstLine(parser); line; line = TP_NextLine(parser)) {
        AtLastLine(parser);
        char text[OPTION_TOKEN_SIZE];
        TextBeforeOption(text, line);
        if (!ParsePalLine(text)) {
            // The failure reason keeps the first error printed, so this line adds context without
            // displacing the specific cause.
            PrintError("Error while parsing line: %s\n", line);
            return 0;
        }
    }
    return 1;
}

// ---- [Sprite] ----------------------------------------------------------------------

static SprDefEntry *s_lastSprite = nullptr; // the entry the line just added

// Copies the text up to the separator, without blanks around it, and returns the place after the
// separator, or nullptr when the text ended first. From "0,1,a.png,5,6 ? autocrop=1" it copies
// "0,1,a.png,5,6" and returns " autocrop=1"; the next call returns nullptr. Text beyond size - 1
// characters is dropped but still stepped over, so the returned position stays right.
const char *NextOptionToken(char *out, const char *text, char separator, int size) {
    while (*text == ' ' || *text == '\t')
        text++;
    int n = 0;
    while (*text && *text != separator) {
        if (n < size - 1) out[n++] = *text;
        text++;
    }
    while (n > 0 && (out[n - 1] == ' ' || out[n - 1] == '\t'))
        n--;
    out[n] = 0;
    return *text == separator ? text + 1 : nullptr;
}

int ParseSpriteLine(const char *text) {
    SprDefEntry entry;
    memset(&entry, 0, sizeof entry);
    char name[257];
    int n = sscanf(text, "%i , %i , %256[^, ] , %i , %i", &entry.group, &entry.index, name, &entry.axisX,
                   &entry.axisY);
    // Unlike a palette line, a sprite line has no optional fields: both axis numbers must be
    // present.
    if (n < 5) {
        PrintError("Sprite: Too few arguments.\n");
        return 0;
    }
    if (entry.group < 0 || entry.group > 65535 || entry.index < 0 || entry.index > 65535) {
        PrintError("Sprite group and index must be numbers from 0 to %i.\n", 65535);
        return 0;
    }
    // The range of a signed 16-bit number.
    if (entry.axisX < -32768 || entry.axisX > 32767 || entry.axisY < -32768 || entry.axisY > 32767) {
        PrintError("Sprite axis must be numbers from %i to %i.\n", -32768, 32767);
        return 0;
    }
    if (SpritePosition(entry.group, entry.index) >= 0) {
        PrintError("Sprite does not have a unique group/index pair.\n");
        return 0;
    }
    if (!JoinInputPath(name, entry.path)) return 0;
    entry.opt = g_builder->sprDefaults;
    int slot = AddKeyed(g_builder->sprites, g_builder->spritesByKey, &entry, entry.group, entry.index);
    if (slot < 0) {
        PrintError("Out of memory.\n");
        return 0;
    }
    // Points at the list's own copy, not the local entry, so that the options and the image scan
    // change what the later steps read.
    s_lastSprite = (SprDefEntry *)SlotArray_At(g_builder->sprites, slot);
    return 1;
}

// Works on the sprite added last, so it may be called only after ParseSpriteLine has succeeded.
int ParseSpriteOptions(const char *token) {
    SprOptions *opt = &s_lastSprite->opt;
    char name[1024], value[1024];
    // Name and value both end at a blank or '=', so "crop=1, 2,3,4" yields the value "1," and
    // fails for want of four numbers.
    int n = sscanf(token, "%1023[^= ] = %1023[^= ]", name, value);
    if (n < 1) {
        PrintError("No option specified.\n");
        return 0;
    }
    for (char *p = name; *p; p++)
        *p = (char)tolower((unsigned char)*p);
    // Stays 0 for an unknown name or a missing value, so both end in the same error.
    int ok = 0;
    if (n == 2) {
        if (strcmp(name, "autocrop") == 0) {
            ok = sscanf(value, "%i", &opt->autocrop) == 1;
        } else if (strcmp(name, "crop") == 0) {
            opt->handCrop = 1;
            ok = sscanf(value, "%i,%i,%i,%i", &opt->cropX1, &opt->cropY1, &opt->cropX2, &opt->cropY2) == 4;
        } else if (strcmp(name, "decompressonload") == 0) {
            ok = sscanf(value, "%i", &opt->decompressOnLoad) == 1;
        } else if (strcmp(name, "usepal") == 0) {
            int group = 0, index = 0;
            // Read into locals first, so a refused value leaves the entry's palette unchanged.
            int got = sscanf(value, "%i,%i", &group, &index);
            ok = (got >= 1 && group == -1) || got == 2;
            if (ok) {
                opt->palGroup = group;
                opt->palIndex = got == 2 ? index : 0;
            }
        }
    }
    if (!ok) PrintError("Invalid option: %s\n", token);
    return ok;
}

int ScanSpriteImage() {
    SprDefEntry *e = s_lastSprite;
    // The header is read for the sprite's own palette and for the message at level 9 only: a
    // sprite with a palette given is not opened here (its file is read once, as it is stored).
    if (e->opt.palGroup != -1 && g_builder->verbosity < 9) return 1;
    ImageInfo info;
    int haveHeader = Image_ReadInfo(e->path, &info) == 0;
    if (haveHeader)
        PrintAtLevel(9, "Scanned %s: %ix%ix%i%s\n", DisplayName(e->path), info.width, info.height, info.bpp,
                     info.supported ? "" : " (unsupported)");
    // Without a readable header the sprite fails later on its missing file.
    // The bits of the picture as the builder will load it: a 16-bit grey picture becomes an
    // 8-bit one with a grey palette, which it needs like any indexed sprite.
    if (!haveHeader || e->opt.palGroup != -1 || info.loadBpp >= 9) return 1;
    PalDefEntry pal;
    memset(&pal, 0, sizeof pal);
    strcpy(pal.path, e->path);
    // The added palette takes the sprite's own key, so it must not clash with one already listed:
    // sprite 5,0 without a given palette fails if a palette 5,0 exists.
    pal.group = e->group;
    pal.index = e->index;
    pal.firstColor = 0;
    pal.lastColor = 255;
    if (!AddPalEntry(&pal)) {
        PrintError("An error occurred while auto-adding palette for a sprite.\n");
        return 0;
    }
    // From here on the sprite refers to the new palette exactly as if usepal had named it.
    e->opt.palGroup = e->group;
    e->opt.palIndex = e->index;
    PrintAtLevel(9, "Auto pal for %s\n", DisplayName(e->path));
    return 1;
}

int ReadSpriteLines(TxtParse *parser) {
    for (const char *line = TP_FirstLine(parser); line; line = TP_NextLine(parser)) {
        AtLastLine(parser);
        char token[OPTION_TOKEN_SIZE];
        const char *rest = NextOptionToken(token, line, '?', OPTION_TOKEN_SIZE);
        int ok = ParseSpriteLine(token);
        while (ok && rest) {
            // A line ending in '?' still has a rest, though an empty one, so it reaches the option
            // parser as an empty token and is refused.
            rest = NextOptionToken(token, rest, '?', OPTION_TOKEN_SIZE);
            ok = ParseSpriteOptions(token);
        }
        // Comes after the options because a usepal option decides whether the sprite needs a
        // palette of its own.
        if (ok) ok = ScanSpriteImage();
        if (!ok) {
            PrintError("Error while parsing line: %s\n", line);
            return 0;
        }
    }
    return 1;
}

// ---- groups ------------------------------------------------------------------------

// Whether a line has the form of a sprite line (group, index, file, axis x, axis y).
static int LooksLikeSpriteLine(const char *line) {
    int group, index, x, y;
    char name[257];
    // Checks the form only. Ranges and duplicate keys do not matter for spotting a misplaced line.
    return sscanf(line, "%i , %i , %256[^, ] , %i , %i", &group, &index, name, &x, &y) == 5;
}

int ReadSprDef(TxtParse *parser) {
    int sawOutput = 0;
    // Sprite lines in a group the builder does not read (a misspelt [Sprites]): the first one.
    int strayLine = 0;
    char strayGroup[32] = "";
    for (const char *header = TP_FirstGroup(parser); header; header = TP_NextGroup(parser)) {
        char name[32];
        // "[Sprite]" becomes "Sprite]" after the bracket is skipped, then loses its last character
        // and is lowered to "sprite".
        const char *start = strchr(header, '[');
        start = start ? start + 1 : header;
        snprintf(name, sizeof name, "%s", start);
        size_t len = strlen(name);
        if (len > 0) name[len - 1] = 0;
        for (char *p = name; *p; p++)
            *p = (char)tolower((unsigned char)*p);
        // Cleared for each group, so that an error tied to no line does not show one left over
        // from the group before.
        g_builder->defLine = 0;
        int ok = 1;
        if (strcmp(name, "output") == 0) {
            sawOutput = 1;
            ok = ReadOutputGroup(parser);
        } else if (strcmp(name, "option") == 0) {
            ok = ReadOptionGroup(parser);
        } else if (strcmp(name, "pal") == 0) {
            ok = ReadPalLines(parser);
        } else if (strcmp(name, "sprite") == 0) {
            ok = ReadSpriteLines(parser);
        } else {
            PrintWarning("Unrecognised group: %s\n", header);
            // An unknown group alone is only a warning. The search stops at the first line that
            // looks like a sprite, which is kept for the check after the loop.
            for (const char *line = TP_FirstLine(parser); line && !strayLine; line = TP_NextLine(parser))
                if (LooksLikeSpriteLine(line)) {
                    strayLine = SourceLine(parser, parser->cursor - 1);
                    snprintf(strayGroup, sizeof strayGroup, "%s", header);
                }
        }
        if (!ok) return 0;
    }
    g_builder->defLine = 0;
    // The group is required even when the output path came from elsewhere and its filename goes
    // unused.
    if (!sawOutput) {
        PrintError("[Output] group not found.\n");
        return 0;
    }
    // Sprite lines that give no sprite at all: the archive would come out empty.
    if (strayLine && g_builder->sprites->usedCount == 0) {
        // Set again after the reset above, so the final message names the first stray line.
        g_builder->defLine = strayLine;
        PrintError("Sprite lines in group %s are not read (sprites go in [Sprite]); no sprite was defined.\n",
                   strayGroup);
        return 0;
    }
    return 1;
}
