// Character definition loader (see charload.h).
#include "engine/characters/charload.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "engine/audio/sndload.h"
#include "engine/audio/sound.h"
#include "engine/characters/aihints.h"
#include "engine/characters/commands.h"
#include "engine/characters/constants.h"
#include "engine/graphics/anim.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/sprarchive.h"
#include "engine/graphics/sprite.h"
#include "engine/statelang/statedef.h"
#include "engine/support/charcolours.h"
#include "engine/support/log.h"
#include "engine/support/platform.h"
#include "engine/support/slotarray.h"
#include "engine/support/stream.h"
#include "engine/support/stream_zip.h"
#include "engine/support/txtparse.h"
#include "engine/support/util.h"
#include "engine/support/version.h"

namespace {

std::mutex g_settingsLock;
CharLoadSettings g_settings = {320.0, 0, 0};
CharLuaHooks g_luaHooks = {};
const SCtrlReader *g_controllers = nullptr;

const SCtrlReader *ControllerReader() {
    std::lock_guard<std::mutex> lock(g_settingsLock);
    return g_controllers;
}

CharLuaHooks LuaHooks() {
    std::lock_guard<std::mutex> lock(g_settingsLock);
    return g_luaHooks;
}
std::atomic<int> g_serial{0};

bool IsSep(char c) {
    return c == '/' || c == '\\';
}

// JoinPath into a TK_PATH_MAX buffer; false when the result would not fit (a name read from
// a definition can be as long as its line).
bool Join(const char *name, const char *base, char *out) {
    size_t need = std::strlen(name) + (base ? std::strlen(base) : 0) + 2;
    if (need > TK_PATH_MAX) return false;
    JoinPath(name, base ? base : "", out);
    return true;
}

// How the files of one character are opened.
struct Files {
    const char *base;
    Stream *zip; // the archive stream of a zipped character, else null
    int mode;    // TXTPARSE mode of the text files
    // The command file's text: read once for its commands and kept for its states, which are
    // read after the state files. Freed by ReadCharacter.
    TxtParse *cmdText = nullptr;
};

// Opens a file of the character: in a zipped character the archive stream with the named
// member (the previous member closed), else a stream of its own. Null when it cannot.
// Null when it cannot (Platform_FileError says why).
Stream *OpenFile(Files &f, const char *name, const char *mode) {
    if (f.zip) {
        Stream_CloseZipMember(f.zip);
        return Stream_OpenZipMember(name, f.zip) ? f.zip : nullptr;
    }
    char path[TK_PATH_MAX];
    if (!Join(name, f.base, path)) {
        Platform_SetFileError("the path is too long");
        return nullptr;
    }
    return Stream_OpenFile(path, mode);
}

void CloseFile(Files &f, Stream *s) {
    if (s && s != f.zip) Stream_Close(s);
}

enum { TEXT_OK = 0, TEXT_NO_FILE = 1, TEXT_UNREADABLE = 2 };

// Opens and parses a text file of the character; *why tells which step failed. A file on the
// disk is read whole from its descriptor (no stream over it), as TP_Load reads a file stream.
TxtParse *ParseFile(Files &f, const char *name, int *why) {
    if (!f.zip) {
        char path[TK_PATH_MAX];
        long size = 0;
        const bool joined = Join(name, f.base, path);
        if (!joined) Platform_SetFileError("the path is too long");
        const int fd = joined ? TP_OpenText(path, &size) : -1;
        if (fd < 0) {
            *why = TEXT_NO_FILE;
            return nullptr;
        }
        TxtParse *tp = TP_LoadText(fd, size, f.mode);
        *why = tp ? TEXT_OK : TEXT_UNREADABLE;
        return tp;
    }
    Stream *s = OpenFile(f, name, "rt");
    if (!s) {
        *why = TEXT_NO_FILE;
        return nullptr;
    }
    TxtParse *tp = TP_Load(s, f.mode);
    CloseFile(f, s);
    *why = tp ? TEXT_OK : TEXT_UNREADABLE;
    return tp;
}

// "Error in <file>", with the line reached when the text keeps its raw lines.
void ErrorIn(const char *name, TxtParse *tp) {
    int raw = tp && tp->raw ? TP_RawLineIndex(tp->cursor, tp) : -1;
    if (raw >= 0)
        ErrorPrintf("Error in %s:%i\n", name, raw + 1);
    else
        ErrorPrintf("Error in %s\n", name);
}

void VersionNote(uint32_t version) {
    if (version < TK_ENGINE_VERSION)
        ErrorPrintf("Character tarkoversion is older than this version of T.A.R.K.O.\n");
    else if (version > TK_ENGINE_VERSION)
        ErrorPrintf("Character tarkoversion is newer than this version of T.A.R.K.O.\n");
}

// A [Files] value that is present and not empty, else null.
const char *FileKey(TxtParse *def, const char *key) {
    const char *v = TP_GetValue(def, key);
    return v && *v ? v : nullptr;
}

// A [Files] value the character cannot do without: a missing or empty one is named.
const char *RequiredFile(TxtParse *def, const char *key) {
    const char *v = FileKey(def, key);
    if (!v) ErrorPrintf("Cannot find parameter: %s\n", key);
    return v;
}

void FreeParts(CharData *chr, bool log) {
    auto step = [log](const char *word) {
        if (log) StatusLog_Printf("%s", word);
    };
    AIHints_Free(&chr->aiHints);
    step("CMD...");
    CommandList_Free(&chr->commands);
    std::free(chr->cmdIndex);
    chr->cmdIndex = nullptr;
    chr->cmdLabels = nullptr;
    chr->cmdCount = 0;
    step("CNS...");
    State_FreeTable(chr->states);
    step("SFF...");
    if (chr->sprites && !SprSet_Free(chr->sprites)) step("failed!");
    step("AIR...");
    AnimSet_Free(chr->anims);
    step("SND...");
    SoundSet_Free(chr->sounds);
    step("Misc...");
    for (char *q : chr->quotes)
        std::free(q);
    CharLuaHooks hooks = LuaHooks();
    if (chr->luaRef && hooks.releaseTable) hooks.releaseTable(chr);
    std::free(chr);
}

// A text of [Info] without its quotes, cut to the record's 47 characters; false (after the
// message) when the key is missing.
bool InfoText(TxtParse *def, const char *key, char out[CHAR_NAME_SIZE]) {
    const char *value = TP_GetValue(def, key);
    std::string whole(value ? std::strlen(value) + 1 : 1, '\0');
    if (!GetRequiredString(def, (int)whole.size(), key, &whole[0])) return false;
    std::snprintf(out, CHAR_NAME_SIZE, "%s", whole.c_str());
    return true;
}

// [Info]: names, versions, localcoord.
bool ReadInfo(TxtParse *def, CharData *chr) {
    StatusLog_Printf("  Loading info...");
    if (TP_FindGroup(def, "Info") < 0) {
        ErrorPrintf("Can't access [Info]\n");
        return false;
    }
    if (!InfoText(def, "name", chr->name)) return false;
    if (TP_GetValue(def, "displayname"))
        InfoText(def, "displayname", chr->displayname);
    else
        std::memcpy(chr->displayname, chr->name, sizeof chr->name);
    if (TP_GetValue(def, "author")) InfoText(def, "author", chr->author);
    chr->versiondate = (int32_t)ParseTarkoVersion(TP_GetValue(def, "versiondate"));
    chr->tarkoversion = ParseTarkoVersionStrict(TP_GetValue(def, "tarkoversion"));
    if (chr->tarkoversion < TK_VERSION_1_0)
        StatusLog_Printf("Info: %s loading in pre-1.0 compatible mode\n", chr->displayname);
    StatusLog_Printf("OK\n");
    int w = 320, h = 240;
    TP_GetTuple(def, "localcoord", "%i,%i", &w, &h);
    if (w < 1) w = 1;
    if (h < 1) h = 1;
    chr->localcoordW = w;
    chr->localcoordH = h;
    chr->localcoordHalfW = (w - 1) / 2;
    chr->localcoordHalfH = (h - 1) / 2;
    return true;
}

// The command labels as the state language's command trigger looks them up.
bool SetCommandLabels(CharData *chr) {
    CommandList &l = chr->commands;
    chr->cmdIndex = (int *)Mem_Calloc(l.count, (int)sizeof(int));
    if (!chr->cmdIndex) return false;
    for (int i = 0; i < l.count; ++i)
        chr->cmdIndex[i] = l.entries[i].labelId;
    chr->cmdLabels = l.names;
    chr->cmdCount = l.count;
    return true;
}

bool ReadCommands(Files &f, TxtParse *def, CharData *chr) {
    const char *cmd = RequiredFile(def, "cmd");
    if (!cmd) return false;
    StatusLog_Printf("  Loading cmd command set %s...", cmd);
    int why;
    TxtParse *tp = ParseFile(f, cmd, &why);
    if (!tp) {
        ErrorPrintf("Can't read file %s: %s\n", cmd, Platform_FileError());
        return false;
    }
    bool ok = Cmd_Read(tp, &chr->commands) != 0;
    if (!ok) {
        ErrorIn(cmd, tp);
        TP_Free(tp);
        return false;
    }
    f.cmdText = tp;
    if (!SetCommandLabels(chr)) return false;
    StatusLog_Printf("OK\n");
    return true;
}

// Constants and the first state file (often the same file).
bool ReadConstantsAndStates(Files &f, TxtParse *def, CharData *chr) {
    const char *cns = RequiredFile(def, "cns");
    if (!cns) return false;
    StatusLog_Printf("  Loading cns %s...", cns);
    int why;
    TxtParse *cnsTp = ParseFile(f, cns, &why);
    if (!cnsTp) {
        ErrorPrintf("Can't read file: %s: %s\n", cns, Platform_FileError());
        return false;
    }
    CharLuaHooks hooks = LuaHooks();
    if (hooks.readConstants) hooks.readConstants(cnsTp, chr);
    if (!Const_ReadAll(cnsTp, chr)) {
        ErrorIn(cns, cnsTp);
        TP_Free(cnsTp);
        return false;
    }
    chr->xscale = chr->consts.v[CONST_SIZE_XSCALE].f;
    chr->yscale = chr->consts.v[CONST_SIZE_YSCALE].f;
    const char *st = TP_GetValue(def, "st");
    if (!st) {
        ErrorPrintf("Cannot find parameter: st\n");
        TP_Free(cnsTp);
        return false;
    }
    TxtParse *stTp = cnsTp;
    if (std::strcmp(st, cns) != 0) {
        stTp = ParseFile(f, st, &why);
        if (!stTp) {
            if (why == TEXT_NO_FILE)
                ErrorPrintf("\nCould not open file: %s: %s\n", st, Platform_FileError());
            else
                ErrorPrintf("Can't read file %s: %s\n", st, Platform_FileError());
            TP_Free(cnsTp);
            return false;
        }
    }
    const SCtrlReader *controllers = ControllerReader();
    if (!controllers) ErrorPrintf("Cannot read the states of %s: no state controller reader is set\n", st);
    chr->states = controllers ? State_ReadAll(stTp, chr, controllers) : nullptr;
    if (!chr->states) {
        ErrorIn(st, stTp);
        VersionNote(chr->tarkoversion);
    }
    if (stTp != cnsTp) TP_Free(stTp);
    TP_Free(cnsTp);
    if (!chr->states) return false;
    StatusLog_Printf("OK\n");
    return true;
}

// One more state file: st0 .. st9, the command file's states, the common states.
bool AddStates(TxtParse *tp, const char *name, CharData *chr) {
    if (State_ReadMore(tp, chr->states, chr)) return true;
    ErrorIn(name, tp);
    return false;
}

bool ReadMoreStates(Files &f, TxtParse *def, CharData *chr) {
    for (int i = 0; i <= 9; ++i) {
        const char key[4] = {'s', 't', (char)('0' + i), 0}; // st0 .. st9
        const char *st = FileKey(def, key);
        if (!st) continue;
        StatusLog_Printf("  Loading cns %s...", st);
        int why;
        TxtParse *tp = ParseFile(f, st, &why);
        if (!tp) {
            ErrorPrintf(why == TEXT_NO_FILE ? "\nCould not open file: %s: %s\n"
                                            : "\nError reading in file: %s: %s\n",
                        st, Platform_FileError());
            return false;
        }
        bool ok = AddStates(tp, st, chr);
        TP_Free(tp);
        if (!ok) {
            VersionNote(chr->tarkoversion);
            return false;
        }
        StatusLog_Printf("OK\n");
    }

    const char *cmd = FileKey(def, "cmd");
    if (!cmd) return false; // (never: the commands were read from it)
    StatusLog_Printf("  Loading cmd state entry %s...", cmd);
    int why;
    TxtParse *tp = f.cmdText;
    f.cmdText = nullptr;
    if (!tp) tp = ParseFile(f, cmd, &why);
    if (!tp) {
        ErrorPrintf(why == TEXT_NO_FILE ? "Could not open file: %s: %s\n" : "Error reading %s: %s\n", cmd,
                    Platform_FileError());
        return false;
    }
    bool ok = AddStates(tp, cmd, chr);
    TP_Free(tp);
    if (!ok) return false;
    StatusLog_Printf("OK\n");

    const char *common = FileKey(def, "stcommon");
    if (!common) return true;
    StatusLog_Printf("  Loading common states %s...", common);
    tp = ParseFile(f, common, &why);
    if (!tp && why == TEXT_NO_FILE) {
        // Not with the character: the motif folder, "./", "data/".
        char found[TK_PATH_MAX];
        if (!FindDataFile(common, found, nullptr, nullptr)) return false;
        tp = TP_OpenEx(found, f.mode);
    }
    if (!tp) {
        ErrorPrintf("Error reading %s: %s\n", common, Platform_FileError());
        return false;
    }
    ok = AddStates(tp, common, chr);
    TP_Free(tp);
    if (!ok) return false;
    StatusLog_Printf("OK\n");
    return true;
}

bool ReadSprites(Files &f, TxtParse *def, CharData *chr) {
    const char *sprite = RequiredFile(def, "sprite");
    if (!sprite) return false;
    StatusLog_Printf("  Loading sff %s...", sprite);
    if (f.zip) {
        Stream *s = OpenFile(f, sprite, "rb");
        chr->sprites = s ? SFF_ReadNamed(s, sprite) : nullptr;
    } else {
        char path[TK_PATH_MAX];
        chr->sprites = nullptr;
        if (Join(sprite, f.base, path))
            chr->sprites = SFF_Load(path);
        else
            Platform_SetFileError("the path is too long");
    }
    if (!chr->sprites) {
        ErrorPrintf("Can't load %s: %s\n", sprite, Platform_FileError());
        return false;
    }
    StatusLog_Printf("OK\n");
    return true;
}

bool ReadAnimations(Files &f, TxtParse *def, CharData *chr, double gameWidth) {
    const char *anim = RequiredFile(def, "anim");
    if (!anim) return false;
    StatusLog_Printf("  Loading anim %s...", anim);
    int why;
    TxtParse *tp = ParseFile(f, anim, &why);
    if (!tp) {
        ErrorPrintf(why == TEXT_NO_FILE ? "Could not open file: %s: %s\n" : "Error reading in file: %s: %s\n",
                    anim, Platform_FileError());
        return false;
    }
    // The boxes are scaled to game units as they are read; the scale is this read's own.
    const double k = gameWidth / chr->localcoordW;
    chr->anims = AIR_ParseScaled(tp, (float)(chr->xscale * k), (float)(chr->yscale * k));
    if (!chr->anims) ErrorIn(anim, tp);
    TP_Free(tp);
    if (!chr->anims) return false;
    StatusLog_Printf("OK\n");
    return true;
}

bool ReadSounds(Files &f, TxtParse *def, CharData *chr) {
    if (!g_SoundMixer.opened) return true;
    const char *sound = FileKey(def, "sound");
    if (!sound) return true;
    StatusLog_Printf("  Loading snd %s...", sound);
    Stream *s = OpenFile(f, sound, "rb");
    if (!s) {
        ErrorPrintf("Could not open file: %s: %s\n", sound, Platform_FileError());
        return false;
    }
    int status = 0;
    // the reports name the archive as its sprites' are named: by its path, or as the zip holds it
    char path[TK_PATH_MAX];
    const char *name = !f.zip && Join(sound, f.base, path) ? path : sound;
    chr->sounds = Snd_LoadNamed(s, name, &status);
    CloseFile(f, s);
    if (!chr->sounds) {
        ErrorPrintf("Can't load %s: %s\n", sound, Platform_FileError());
        return false;
    }
    if (status == SND_SOME_SOUNDS_FAILED)
        StatusLog_Message("SND file loaded with errors: %s\n", sound);
    else if (status != SND_OK)
        StatusLog_Message("Invalid status code %d returned while loading SND file (engine's fault): %s\n",
                          status, sound);
    StatusLog_Printf("OK\n");
    return true;
}

// What a palette file holds: 256 colours of three bytes.
const size_t kPaletteBytes = 768;

// The first kPaletteBytes bytes of a file of a character on the disk (all of them when it is
// shorter), read from its descriptor into head, as a memory stream over them in *stream; null
// when the file cannot be opened (Platform_FileError says why).
Stream *ReadHead(Files &f, const char *name, uint8_t *head, Stream *stream) {
    char path[TK_PATH_MAX];
    if (!Join(name, f.base, path)) {
        Platform_SetFileError("the path is too long");
        return nullptr;
    }
    const int fd = Platform_OpenForReading(path, nullptr);
    if (fd < 0) {
        g_StreamError = STREAM_ERR_OPEN; // as a stream's open that fails
        return nullptr;
    }
    size_t got = 0;
    while (got < kPaletteBytes) {
        const ssize_t k = read(fd, head + got, kPaletteBytes - got);
        if (k > 0)
            got += (size_t)k;
        else if (!(k < 0 && errno == EINTR))
            break;
    }
    close(fd);
    stream->kind = STREAM_MEMORY;
    stream->start = stream->position = head;
    stream->end = head + got;
    return stream;
}

bool ReadPalettes(Files &f, TxtParse *def, CharData *chr) {
    StatusLog_Printf("  Loading pals...");
    for (int n = 1; n <= CHAR_COLOURS; ++n) {
        if (SprSet_FindPalette(chr->sprites, 1, n)) continue;
        char key[8];
        CharColour_Key(n, key);
        const char *name = FileKey(def, key);
        if (!name) continue;
        uint8_t head[kPaletteBytes];
        Stream onDisk = {};
        Stream *s = f.zip ? OpenFile(f, name, "rb") : ReadHead(f, name, head, &onDisk);
        if (!s) {
            ErrorPrintf("Can't open %s: %s\n", name, Platform_FileError());
            return false;
        }
        uint8_t rgba[1024];
        int read = Pal_ReadACT(s, rgba);
        if (s != &onDisk) CloseFile(f, s);
        if (!read) {
            ErrorPrintf("Can't load %s: %s\n", name, Platform_FileError());
            return false;
        }
        Palette pal;
        if (!Pal_Init(&pal, 256, rgba, PAL_COPY)) return false;
        if (!SprSet_AddPalette(chr->sprites, &pal, 1, n)) {
            Pal_Free(&pal);
            return false;
        }
        StatusLog_Printf("(1,%i)", n);
    }
    StatusLog_Printf("OK\n");
    return true;
}

// Version 1.01 archives: the sprites that share the palette of the portrait (9000, 0) or of the
// first sprite (0, 0) are drawn in palette (1, 1), which a colour chosen replaces with its own
// (1, n). Without pal1, colour 1 is the archive's own palette, that of the first sprite: palette
// (1, 1) is a copy of it, so that the colours of pal2 to pal12 reach those sprites all the same.
void FixOldPalettes(SprSet *set) {
    int own[2]; // the palettes of the first sprite and of the portrait
    if (!SprSet_V1OwnPalettes(set, own)) return;
    if (!SprSet_FindPalette(set, 1, 1)) {
        if (CharColour_V1Source(1, 0) != CHARCOLOUR_FROM_ARCHIVE || own[0] < 0) return;
        const Palette *archive = SprSet_GetPalette(set, own[0]);
        const uint8_t *colours = archive ? Pal_Colours(archive) : nullptr;
        Palette copy;
        if (!colours || !Pal_Init(&copy, archive->colourCount, const_cast<uint8_t *>(colours), PAL_COPY))
            return;
        if (!SprSet_AddPalette(set, &copy, 1, 1)) {
            Pal_Free(&copy);
            return;
        }
    }
    StatusLog_Printf("  SFF v1.01 palette hack engaged.\n");
    int target = set->palettes ? SlotArray_FindIndex(set->palettes, 1, 1) : -1;
    for (int i = 0; i < set->sprites->capacity; ++i) {
        if (!set->sprites->slots[i].used) continue;
        SpriteRec *s = SprSet_GetSprite(set, i);
        if (SprSet_V1DrawnInOwnColour(own, s->paletteSlot)) s->paletteSlot = target;
    }
}

// A name of one of the character's files joined to its folder, resolved on the disk (any letter
// case, either separator) and, when it is there, its file's identity.
struct FileName {
    bool joined = false;
    char path[TK_PATH_MAX];
    char resolved[4096];
    bool onDisk = false;
    struct stat st;

    FileName(const char *name, const char *base) {
        resolved[0] = 0;
        joined = Join(name, base, path);
        if (!joined) return;
        // A name that is there as written needs no lookup: the resolver would give it back.
        if (!std::strchr(path, '\\') && !std::strstr(path, "//") && stat(path, &st) == 0) {
            std::snprintf(resolved, sizeof resolved, "%s", path);
            onDisk = true;
            return;
        }
        // (0: nothing is there in any letter case: the resolver has just looked, at the name's
        // folder alone when that folder is there as written.)
        onDisk =
            Platform_ResolvePath(path, resolved, sizeof resolved) && resolved[0] && stat(resolved, &st) == 0;
    }
};

// Whether two names of the character's files name one file: the same file on the disk, or (for
// files not there yet) the same path in any letter case and with either separator.
bool SameFile(const FileName &a, const FileName &b) {
    if (!a.joined || !b.joined) return false;
    if (a.onDisk && b.onDisk) return a.st.st_dev == b.st.st_dev && a.st.st_ino == b.st.st_ino;
    const char *x = a.resolved[0] ? a.resolved : a.path, *y = b.resolved[0] ? b.resolved : b.path;
    for (; *x && *y; ++x, ++y) {
        const char cx = IsSep(*x) ? '/' : (char)ToLowerAscii((unsigned char)*x);
        const char cy = IsSep(*y) ? '/' : (char)ToLowerAscii((unsigned char)*y);
        if (cx != cy) return false;
    }
    return *x == *y;
}

// Whether two paths end in the same name (the part after the last separator), in any letter case.
bool SameLastPart(const char *a, const char *b) {
    const char *la = a, *lb = b;
    for (const char *p = a; *p; ++p)
        if (IsSep(*p)) la = p + 1;
    for (const char *p = b; *p; ++p)
        if (IsSep(*p)) lb = p + 1;
    return strcasecmp(la, lb) == 0;
}

// The [Files] key (not ai) whose file the AI file also is, or null.
const char *OtherUseOf(TxtParse *def, const FileName &ai, const char *base) {
    static thread_local char key[256];
    char value[256];
    if (TP_FindGroup(def, "Files") < 0) return nullptr;
    TP_RewindGroup(def);
    while (TP_NextKeyValue(def, key, value) || !def->atGroupEnd) {
        if (!key[0] || !value[0] || strcasecmp(key, "ai") == 0) continue;
        // An AI file not on the disk is another file only by its path, which a look-up changes
        // in letter case alone: a name ending otherwise needs no look-up.
        if (!ai.onDisk) {
            char path[TK_PATH_MAX];
            if (!Join(value, base, path) || !SameLastPart(path, ai.path)) continue;
        }
        if (SameFile(FileName(value, base), ai)) return key;
    }
    return nullptr;
}

void ReadHints(Files &f, TxtParse *def, CharData *chr, bool seeded) {
    const char *ai = FileKey(def, "ai");
    if (!ai) return;
    if (seeded) {
        StatusLog_Message("  Learned AI %s neither read nor saved: the session is seeded\n", ai);
        AIHints_Free(&chr->aiHints);
        AIHints_Init(&chr->aiHints);
        return;
    }
    StatusLog_Printf("  Loading learned AI %s...", ai);
    // The AI file is looked up once (it is often not there yet: learned data makes it).
    const FileName aiFile(ai, f.base);
    // Read by path, from the disk, also for a zipped character; a character without its AI file
    // starts with empty hints.
    if (aiFile.joined) {
        if (!aiFile.onDisk) {
            AIHints_Free(&chr->aiHints);
            AIHints_Init(&chr->aiHints);
        } else if (!AIHints_Read(aiFile.path, &chr->aiHints) && FileExists(aiFile.path)) {
            StatusLog_Message("Ignoring invalid AI file: %s\n", ai);
        }
    }
    // Learned data is never written over another file of the character.
    std::string name = ai;
    const char *other = OtherUseOf(def, aiFile, f.base);
    if (other)
        StatusLog_Message("The AI file %s is the character's %s file too: learned AI will not be saved\n",
                          name.c_str(), other);
    else
        std::snprintf(chr->aiFileName, sizeof chr->aiFileName, "%s", name.c_str());
    StatusLog_Printf("OK\n");
}

bool ReadCharacter(Files &f, TxtParse *def, CharData *chr) {
    CharLoadSettings settings;
    Char_GetLoadSettings(&settings);
    f.mode = settings.keepRawLines ? TP_MODE_WRITE : TP_MODE_PLAIN;
    if (!ReadInfo(def, chr)) return false;
    if (TP_FindGroup(def, "Files") < 0) {
        ErrorPrintf("Can't access [Files]\n");
        return false;
    }
    const bool statesRead =
        ReadCommands(f, def, chr) && ReadConstantsAndStates(f, def, chr) && ReadMoreStates(f, def, chr);
    TP_Free(f.cmdText); // left when a step before the command file's states failed
    f.cmdText = nullptr;
    if (!statesRead || !ReadSprites(f, def, chr) || !ReadAnimations(f, def, chr, settings.gameWidth) ||
        !ReadSounds(f, def, chr) || !ReadPalettes(f, def, chr))
        return false;
    FixOldPalettes(chr->sprites);
    ReadHints(f, def, chr, settings.seeded != 0);
    return true;
}

} // namespace

void Char_SetLoadSettings(const CharLoadSettings *settings) {
    std::lock_guard<std::mutex> lock(g_settingsLock);
    g_settings = *settings;
    if (!(g_settings.gameWidth > 0)) g_settings.gameWidth = 320.0;
}

void Char_SetLuaHooks(const CharLuaHooks *hooks) {
    std::lock_guard<std::mutex> lock(g_settingsLock);
    g_luaHooks = hooks ? *hooks : CharLuaHooks{};
}

void Char_SetControllerReader(const SCtrlReader *reader) {
    std::lock_guard<std::mutex> lock(g_settingsLock);
    g_controllers = reader;
}

void Char_GetLoadSettings(CharLoadSettings *out) {
    std::lock_guard<std::mutex> lock(g_settingsLock);
    *out = g_settings;
}

namespace {
// The character of the definition def (freed here) with its files in base or in the archive
// stream zip; *allocated: its record could be made (the files were read).
CharData *ReadFromDefinition(const char *base, TxtParse *def, Stream *zip, bool *allocated) {
    CharData *chr = (CharData *)Mem_Calloc(1, (int)sizeof(CharData));
    if (!chr) {
        TP_Free(def);
        return nullptr;
    }
    *allocated = true;
    chr->serial = ++g_serial;
    CharLuaHooks hooks = LuaHooks();
    if (hooks.createTable) hooks.createTable(chr);
    Files f{base, zip, TP_MODE_PLAIN};
    bool ok = ReadCharacter(f, def, chr);
    TP_Free(def);
    if (!ok) {
        FreeParts(chr, false);
        return nullptr;
    }
    return chr;
}
} // namespace

CharData *Char_Read(const char *base, Stream *stream) {
    if (!base || !stream) return nullptr;
    long position = -1;
    if (stream->kind == STREAM_FILE)
        position = std::ftell(stream->file);
    else if (stream->kind == STREAM_MEMORY || stream->kind == STREAM_ZIP)
        position = (long)(stream->position - stream->start);
    TxtParse *def = TP_Load(stream, TP_MODE_PLAIN);
    if (!def) return nullptr;
    bool allocated = false;
    CharData *chr = ReadFromDefinition(base, def, stream->kind == STREAM_ZIP ? stream : nullptr, &allocated);
    if (allocated && position >= 0) Stream_Seek(stream, position, 0);
    return chr;
}

CharData *Char_Load(const char *base, const char *defName) {
    if (!base || !defName) return nullptr;
    char path[TK_PATH_MAX];
    bool joined = Join(defName, base, path);
    Stream *s = nullptr;
    CharData *chr = nullptr;
    if (GetFileType(base) == FILETYPE_ZIP) {
        s = Stream_OpenZip(base, defName);
        if (!s) {
            ErrorPrintf("Can't open %s:%s: %s\n", base, defName, Platform_FileError());
            return nullptr;
        }
        StatusLog_Printf("Loading zipped character %s:%s...\n", base, defName);
    } else {
        // The definition is read whole from its descriptor, as Char_Read reads a file stream.
        if (!joined) Platform_SetFileError("the path is too long");
        long size = 0;
        const int fd = joined ? TP_OpenText(path, &size) : -1;
        if (fd < 0) {
            ErrorPrintf("Can't open %s: %s\n", defName, Platform_FileError());
            return nullptr;
        }
        StatusLog_Printf("Loading character %s...\n", path);
        TxtParse *def = TP_LoadText(fd, size, TP_MODE_PLAIN);
        bool allocated = false;
        chr = def ? ReadFromDefinition(base, def, nullptr, &allocated) : nullptr;
    }
    if (s) {
        chr = Char_Read(base, s);
        Stream_Close(s);
    }
    if (chr) StatusLog_Printf("  %i expressions (%i on trigger lines)\n", chr->exprCount, chr->trigExprCount);
    StatusLog_Message("Character %s %s", defName, chr ? "loaded OK" : "failed to load");
    StatusLog_Printf("\n");
    return chr;
}

void CharData_Free(CharData *chr) {
    if (!chr) return;
    StatusLog_Printf("Freeing player RC %s...", chr->name);
    FreeParts(chr, true);
    StatusLog_Printf("OK\n");
}

namespace {
// The learned-data name joined to the character folder, when it stays inside the folder.
int LearnedDataPath(const char *base, const char *name, char *out) {
    if (IsSep(name[0]) || (name[0] && name[1] == ':')) return 0;
    for (const char *p = name; *p;) {
        const char *e = p;
        while (*e && !IsSep(*e))
            ++e;
        if (e - p == 2 && p[0] == '.' && p[1] == '.') return 0;
        p = *e ? e + 1 : e;
    }
    return Join(name, base, out) ? 1 : 0;
}
} // namespace

int Char_AIWritePath(const char *base, const CharData *chr, char *out) {
    if (!base || !chr || !chr->aiFileName[0] || GetFileType(base) == FILETYPE_ZIP) return 0;
    return LearnedDataPath(base, chr->aiFileName, out);
}

int Char_LearnedDataFile(const char *defPath, char *out) {
    if (!defPath || !out) return 0;
    TxtParse *def = TP_Open(defPath);
    if (!def) return 0;
    char name[TK_PATH_MAX] = "";
    if (TP_FindGroup(def, "Files") >= 0)
        if (const char *ai = FileKey(def, "ai")) std::snprintf(name, sizeof name, "%s", ai);
    TP_Free(def);
    char base[TK_PATH_MAX];
    std::snprintf(base, sizeof base, "%s", defPath);
    char *cut = base;
    for (char *p = base; *p; ++p)
        if (IsSep(*p)) cut = p + 1;
    *cut = 0;
    return name[0] && LearnedDataPath(base, name, out);
}

int Char_SaveAIHints(const char *base, const CharData *chr) {
    char named[TK_PATH_MAX], path[TK_PATH_MAX];
    if (!Char_AIWritePath(base, chr, named)) return 0;
    // The learned data read at load is written back: the name as its reader found it (in any
    // letter case), else the name the definition gives.
    Platform_ResolvePath(named, path, sizeof path);
    if (!path[0]) std::snprintf(path, sizeof path, "%s", named);
    // Learned data replaces an AI file or makes a new one, never anything else.
    if (AIHints_FileKind(path) < 0) {
        // a link or anything but a regular file is said as what it is
        char why[4200];
        const char *problem = Platform_OwnFileProblem(path, -1, why, sizeof why);
        StatusLog_Message("Not saving learned AI to %s: %s\n", path,
                          problem ? problem : "the file there is no AI file");
        return 0;
    }
    if (AIHints_Write(path, &chr->aiHints)) return 1;
    StatusLog_Message("Not saving learned AI to %s: %s\n", path, Platform_FileError());
    return 0;
}
