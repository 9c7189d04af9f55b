// Background-music host: registry, settings, helpers, track descriptions and
// the game-side calls. See bgm.h.
#include "engine/audio/bgm.h"

#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/audio/bgmthread.h"
#include "engine/support/resample.h"
#include "engine/support/soundkind.h"
#include "engine/audio/sound.h"
#include "engine/support/log.h"
#include "engine/support/platform.h"
#include "engine/support/stream.h"
#include "engine/support/txtparse.h"
#include "engine/support/util.h"

namespace {

// State shared by the calls below. registry[i] and extensionLists[i] describe the same plug-in, so
// start-up has to add to both or to neither. The commandsEnabled flag is what lets a game call
// reach the worker's lock and queue; it is set last in start-up and cleared first in shutdown.
struct HostState {
    int initialised = 0;
    int commandsEnabled = 0;
    double masterVolume = 100.0;
    PcmFormat format{};
    int chunkSize = 0;
    int backgroundMode = BGM_BACKGROUND_PLAY;
    Resampler *resampler = nullptr;
    std::vector<const BGMSubsystem *> registry;
    std::vector<const char *> extensionLists; // the texts belong to the plug-in list
    uint32_t (*tick)(void) = nullptr;
};

HostState g_Host;

// A null text gives null without reporting an out-of-memory error, so a caller has to tell the two
// cases apart itself. The copy is released with free().
char *DupText(const char *s) {
    if (!s) return nullptr;
    char *d = strdup(s);
    if (!d) SetOutOfMemory();
    return d;
}

bool IsBlankChar(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string Trim(const std::string &s) {
    size_t a = 0, b = s.size();
    while (a < b && IsBlankChar(s[a]))
        ++a;
    while (b > a && IsBlankChar(s[b - 1]))
        --b;
    return s.substr(a, b - a);
}

bool EqualNoCase(const char *a, const char *b) {
    for (; *a && *b; ++a, ++b)
        if (ToLowerAscii((unsigned char)*a) != ToLowerAscii((unsigned char)*b)) return false;
    // The loop stops at the end of the shorter text, so the terminators decide: "mp3" against
    // "mp3x" compares 0 with 'x' and is unequal.
    return *a == *b;
}

// Also takes a half-built entry: entries come from calloc, so members not yet filled are null, and
// each release here accepts null.
void FreeEntry(BGMPluginEntry *e) {
    if (!e) return;
    free(e->name);
    free(e->library);
    free(e->extensions);
    BGMSettings_Clear(e->settings);
    free(e);
}

void FreeTextArray(GrowArray *a) {
    if (!a) return;
    char **items = static_cast<char **>(a->items);
    for (int i = 0; i < a->count; i++)
        free(items[i]);
    free(a->items);
    free(a);
}

// The time put on each queued command; 0 as long as no time source is set.
long Stamp() {
    return g_Host.tick ? (long)g_Host.tick() : 0L;
}

// Stream record over an engine stream.
size_t IoRead(void *buffer, size_t size, size_t count, void *user) {
    return Stream_Read(buffer, size, count, static_cast<Stream *>(user));
}
int IoSeek(void *user, long offset, int whence) {
    return Stream_Seek(static_cast<Stream *>(user), offset, whence);
}
long IoTell(void *user) {
    return Stream_Tell(static_cast<Stream *>(user));
}
int IoEof(void *user) {
    return Stream_Eof(static_cast<Stream *>(user));
}

// What became of a plug-in at start-up (left out with the reason, or the file it was loaded from):
// to the diagnostic log and to the status log, where a user reads why the music does not play or
// which plug-in plays it (start-up itself goes on).
void ReportPlugin(int level, const char *format, ...) TK_FORMAT(2, 3);
void ReportPlugin(int level, const char *format, ...) {
    char text[1024];
    va_list ap;
    va_start(ap, format);
    // Formats once for both logs, because a va_list cannot be walked a second time. Text beyond
    // 1023 characters is cut.
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    // The finished text goes through "%s" because it may hold a plug-in name or loader message
    // with a percent sign, which must not be read as a format again.
    Log_Printf(level, "%s", text);
    StatusLog_Printf("%s", text);
}

// Whether anything lies at the name (a FIFO, a folder or a link in a loop counts: its reason is
// said), found as a data file is (any letter case, '\' separators).
bool SomethingAt(const std::string &name) {
    char resolved[4096];
    struct stat st;
    Platform_ResolvePath(name.c_str(), resolved, sizeof resolved);
    // lstat looks at the link itself. stat would fail on a looping or dangling link, and the name
    // would then count as free and be handed to the system's search.
    return resolved[0] && lstat(resolved, &st) == 0;
}

// Loads a plug-in library, the game's own first. A name without a folder is looked for in the
// working folder (the game's), and a name ending in ".dll" as lib<name>.so too; only when nothing
// lies at any of those names in the folder are they handed to the system's search. A name with a
// folder is that file (or lib<name>.so beside it). Of the files there the first that loads is
// taken; when none does, *why gets each one's reason, and when none is there, the loader's reason
// for the name as written.
void *LoadPluginLibrary(const char *path, std::string *why) {
    std::string p(path);
    const size_t slash = p.find_last_of("/\\");
    const bool bare = slash == std::string::npos;
    std::vector<std::string> names = {p};
    // "music.dll" adds "libmusic.so", and "plugins/music.dll" adds "plugins/libmusic.so". The
    // index in slash still fits the stem, since only the four characters of the ending were cut
    // off and they hold no separator.
    if (p.size() > 4 && EqualNoCase(p.c_str() + p.size() - 4, ".dll")) {
        std::string stem = p.substr(0, p.size() - 4);
        std::string dir = bare ? std::string() : stem.substr(0, slash + 1);
        std::string base = bare ? stem : stem.substr(slash + 1);
        names.push_back(dir + "lib" + base + ".so");
    }
    std::string reasons;
    bool present = false;
    for (const std::string &n : names) {
        // The "./" turns a bare name into a path, which keeps the loader in the working folder
        // instead of its search directories.
        const std::string inFolder = bare ? "./" + n : n;
        if (!SomethingAt(inFolder)) continue;
        present = true;
        if (void *lib = Platform_LoadLibrary(inFolder.c_str())) return lib;
        reasons += (reasons.empty() ? "" : "; ") + std::string(Platform_LibraryError());
    }
    if (present) {
        *why = reasons;
        return nullptr;
    }
    // Only the first failure is kept, because it is about the name as the user wrote it and not
    // the derived lib name.
    std::string first;
    for (const std::string &n : names) {
        if (void *lib = Platform_LoadLibrary(n.c_str())) return lib;
        if (first.empty()) first = Platform_LibraryError();
    }
    *why = first;
    return nullptr;
}

// Undoes start-up at whatever stage it stopped, so BGMInit uses it for its failures and BGMDeinit
// for the normal end. Plug-ins are shut down while the resampler still exists. The worker must not
// be running by then. The time source and the master volume are left as they are.
void ReleaseHost() {
    for (const BGMSubsystem *s : g_Host.registry)
        if (s->deinit) s->deinit();
    g_Host.registry.clear();
    g_Host.extensionLists.clear();
    Resampler_Free(g_Host.resampler);
    g_Host.resampler = nullptr;
    g_Host.initialised = 0;
    g_Host.commandsEnabled = 0;
    g_Host.format = PcmFormat{};
    g_Host.chunkSize = 0;
}

} // namespace

// ---- Settings -----------------------------------------------------------------

BGMSettings *BGMSettings_Create(void) {
    BGMSettings *s = static_cast<BGMSettings *>(calloc(1, sizeof(BGMSettings)));
    if (!s) {
        SetOutOfMemory();
        return nullptr;
    }
    s->keys = GrowArray_Create(8, sizeof(char *));
    s->values = GrowArray_Create(8, sizeof(char *));
    // calloc left both pointers null, so the clearing call can release whichever array was made
    // and skip the other.
    if (!s->keys || !s->values) {
        BGMSettings_Clear(s);
        return nullptr;
    }
    return s;
}

// Keys and values are parallel arrays with the same index. Setting a key again replaces its value,
// so the last one wins; keys compare with case. Both texts are copied. Answers 0 for a null
// argument or when memory runs out, and the stored pairs are then unchanged.
int BGMSettings_Set(BGMSettings *settings, const char *key, const char *value) {
    if (!settings || !key || !value) return 0;
    char **keys = static_cast<char **>(settings->keys->items);
    char **values = static_cast<char **>(settings->values->items);
    for (int i = 0; i < settings->keys->count; i++)
        if (strcmp(keys[i], key) == 0) {
            // Copies before freeing, so a failed copy leaves the old value in place.
            char *v = DupText(value);
            if (!v) return 0;
            free(values[i]);
            values[i] = v;
            return 1;
        }
    char *k = DupText(key);
    char *v = DupText(value);
    if (!k || !v || !GrowArray_Push(settings->keys, &k)) {
        free(k);
        free(v);
        return 0;
    }
    if (!GrowArray_Push(settings->values, &v)) {
        // The key is already in its array; taking it off again keeps both arrays the same length,
        // and k can then be freed without the array still holding it.
        settings->keys->count--;
        free(k);
        free(v);
        return 0;
    }
    return 1;
}

// Takes a void pointer because BGMInit hands this function to plug-ins as their settings callback.
// The text still belongs to the settings: it is gone once the key is set again or the settings are
// cleared, so a plug-in has to copy what it wants to keep.
const char *BGMSettings_Get(void *handle, const char *key) {
    BGMSettings *settings = static_cast<BGMSettings *>(handle);
    if (!settings || !key) return nullptr;
    char **keys = static_cast<char **>(settings->keys->items);
    char **values = static_cast<char **>(settings->values->items);
    for (int i = 0; i < settings->keys->count; i++)
        if (strcmp(keys[i], key) == 0) return values[i];
    return nullptr;
}

void BGMSettings_Clear(BGMSettings *settings) {
    if (!settings) return;
    FreeTextArray(settings->keys);
    FreeTextArray(settings->values);
    free(settings);
}

// ---- Plug-in list -----------------------------------------------------------------

BGMPluginList *BGMReadPluginList(TxtParse *parser) {
    BGMPluginList *list = static_cast<BGMPluginList *>(calloc(1, sizeof(BGMPluginList)));
    if (!list) {
        SetOutOfMemory();
        return nullptr;
    }
    list->entries = GrowArray_Create(8, sizeof(BGMPluginEntry *));
    if (!list->entries) {
        free(list);
        return nullptr;
    }
    // Without a parser the result is an empty list, not a failure; null is returned only when
    // memory runs out.
    if (!parser) return list;
    TP_RewindGroup(parser);
    BGMPluginEntry *current = nullptr;
    // Only the first "extensions" line with a value sets the entry's list. A later one falls
    // through and is stored as an ordinary setting for the plug-in.
    bool extensionsSeen = false;
    bool failed = false;
    for (const char *line; !failed && (line = TP_NextLine(parser)) != nullptr;) {
        const char *eq = strchr(line, '=');
        if (!eq) continue;
        std::string key = Trim(std::string(line, eq - line));
        std::string value = Trim(std::string(eq + 1));
        if (EqualNoCase(key.c_str(), "plugin")) {
            // Closes the previous entry first. If the new line has no name, the lines after it
            // belong to no plug-in and are skipped until the next "plugin" line.
            current = nullptr;
            // Splits at the first comma only: "plugin = foo, lib/foo.dll" gives the name "foo" and
            // the library "lib/foo.dll", and any further comma stays in the path.
            size_t comma = value.find(',');
            std::string name = Trim(comma == std::string::npos ? value : value.substr(0, comma));
            std::string path = comma == std::string::npos ? std::string() : Trim(value.substr(comma + 1));
            if (name.empty()) continue;
            BGMPluginEntry *e = static_cast<BGMPluginEntry *>(calloc(1, sizeof(BGMPluginEntry)));
            if (!e) {
                SetOutOfMemory();
                failed = true;
                break;
            }
            e->name = DupText(name.c_str());
            e->library = path.empty() ? nullptr : DupText(path.c_str());
            e->settings = BGMSettings_Create();
            if (!e->name || (!path.empty() && !e->library) || !e->settings ||
                !GrowArray_Push(list->entries, &e)) {
                // The entry is not in the list yet, so freeing the list at the end would not reach
                // it.
                FreeEntry(e);
                failed = true;
                break;
            }
            current = e;
            extensionsSeen = false;
            continue;
        }
        // An empty value counts as no line at all, so "extensions =" leaves the list unset and
        // BGMInit asks the plug-in for its own.
        if (!current || value.empty()) continue;
        if (!extensionsSeen && EqualNoCase(key.c_str(), "extensions")) {
            extensionsSeen = true;
            char *ext = DupText(value.c_str());
            if (!ext) {
                failed = true;
                break;
            }
            // Lower case is what BGMExtensionListHas needs, as it lowers only the extension it
            // looks for and not the list.
            for (char *p = ext; *p; ++p)
                *p = (char)ToLowerAscii((unsigned char)*p);
            free(current->extensions);
            current->extensions = ext;
            continue;
        }
        if (!BGMSettings_Set(current->settings, key.c_str(), value.c_str())) failed = true;
    }
    if (failed) {
        BGMFreePluginList(list);
        return nullptr;
    }
    return list;
}

// The host's extensionLists point into these entries, so the list has to outlive the running host:
// call BGMDeinit first.
void BGMFreePluginList(BGMPluginList *list) {
    if (!list) return;
    if (list->entries) {
        BGMPluginEntry **items = static_cast<BGMPluginEntry **>(list->entries->items);
        for (int i = 0; i < list->entries->count; i++)
            FreeEntry(items[i]);
        free(list->entries->items);
        free(list->entries);
    }
    free(list);
}

// ---- Registry ----------------------------------------------------------------------

int BGMRegisterSubsystem(const BGMSubsystem *s) {
    if (!s) return 0;
    // The same table is accepted once. A second entry naming it is refused, and BGMInit then adds
    // no extension list for it either, which keeps the two vectors in step.
    for (const BGMSubsystem *r : g_Host.registry)
        if (r == s) return 0;
    // A table without getVersion counts as version 0. The version is packed one byte per part,
    // most significant first, so the plain comparison orders versions correctly: 0x01020003 is
    // printed as 1.2.0.3.
    uint32_t v = s->getVersion ? s->getVersion() : 0;
    if (v < BGM_INTERFACE_VERSION) {
        ReportPlugin(3, "Subsystem version %u.%u.%u.%u is too old for this version of T.A.R.K.O\n",
                     (v >> 24) & 0xFF, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
        return 0;
    }
    try {
        g_Host.registry.push_back(s);
    } catch (...) {
        SetOutOfMemory();
        return 0;
    }
    return 1;
}

// The list has to be lower case with commas and no blanks: in "mp3, ogg" the second item is
// preceded by a space and does not match. The extension may be in any case but comes without its
// dot.
int BGMExtensionListHas(const char *extension, const char *list) {
    if (!extension || !list || !*extension) return 0;
    std::string ext(extension);
    for (char &c : ext)
        c = (char)ToLowerAscii((unsigned char)c);
    const size_t n = ext.size();
    // Every occurrence is tested: "mp3x,mp3" holds mp3 as its second item.
    for (const char *p = strstr(list, ext.c_str()); p; p = strstr(p + 1, ext.c_str())) {
        // The test for the list's start comes first, so p[-1] is read only when a character
        // precedes the match.
        bool starts = p == list || p[-1] == ',';
        bool ends = p[n] == ',' || p[n] == 0;
        if (starts && ends) return 1;
    }
    return 0;
}

// The first plug-in whose list holds the extension wins, so the order of the plug-in list is the
// order of preference. Null means that no plug-in takes the file; one-letter extensions are never
// matched.
const BGMSubsystem *BGMFindSubsystem(const char *path) {
    const char *ext = BGMHost_FileExtension(path);
    if (!ext || strlen(ext) <= 1 || g_Host.registry.empty()) return nullptr;
    for (size_t i = 0; i < g_Host.registry.size(); i++)
        if (i < g_Host.extensionLists.size() && BGMExtensionListHas(ext, g_Host.extensionLists[i]))
            return g_Host.registry[i];
    return nullptr;
}

// ---- Host helpers ---------------------------------------------------------------------

const char *BGMHost_FileExtension(const char *path) {
    if (!path) return nullptr;
    // The result points into the path and is valid as long as that text. "a.tar.gz" gives "gz",
    // while "song." and "song" give null.
    const char *dot = strrchr(path, '.');
    if (!dot || !dot[1]) return nullptr;
    // A separator after the last dot means the dot belongs to a folder: "music.d/track" has no
    // extension.
    if (strpbrk(dot + 1, "/\\:")) return nullptr;
    return dot + 1;
}

void BGMHost_LoopInfo(const BGMDesc *desc, BGMLoopInfo *out) {
    if (!desc || !out) return;
    out->loop = desc->loop;
    out->loopStart = desc->loopStart;
    out->loopEnd = desc->loopEnd;
}

void BGMHost_StreamIO(Stream *stream, BGMStreamIO *out) {
    out->user = stream;
    out->read = IoRead;
    out->seek = IoSeek;
    out->tell = IoTell;
    out->eof = IoEof;
}

// Identifies a stream by its first bytes instead of its name. The stream is left at its start,
// wherever it stood before, so a decoder can open it next. A stream that cannot be read or rewound
// counts as SOUNDKIND_OTHER.
int BGMHost_ContentKind(const BGMStreamIO *io) {
    unsigned char h[SOUNDKIND_HEAD_BYTES];
    if (!io || !io->read || !io->seek || io->seek(io->user, 0, 0) != 0) return SOUNDKIND_OTHER;
    // With an item size of 1 the result is a byte count, so for a short file only the bytes really
    // read are examined.
    const size_t n = io->read(h, 1, sizeof h, io->user);
    io->seek(io->user, 0, 0);
    return SoundKind_Identify(h, n);
}

// ---- Start-up and shutdown ----------------------------------------------------------------

void BGMSetTimeSource(uint32_t (*tick)(void)) {
    g_Host.tick = tick;
}

// Answers 1 on success and 0 on failure, when everything set up so far is released again. A null
// list also answers 1 but starts nothing, so the game-side calls then do nothing. A plug-in that
// cannot be loaded or registered is reported and left out; one whose init fails stops the whole
// start-up. The mixer's format has to be settled before this call, as it is copied here.
int BGMInit(BGMPluginList *list, int resampleMethod, int resampleQuality, double volume) {
    if (!list || g_Host.initialised) return 1;
    g_Host.format = g_SoundMixer.format;
    g_Host.chunkSize = g_SoundMixer.chunkSize;
    // Keeps the volume within 0 to 100: -5 becomes 0 and 150 becomes 100.
    g_Host.masterVolume = volume < 0 ? 0 : volume > 100 ? 100 : volume;
    g_Host.registry.clear();
    g_Host.extensionLists.clear();

    BGMPluginEntry **entries = static_cast<BGMPluginEntry **>(list->entries->items);
    for (int i = 0; i < list->entries->count; i++) {
        BGMPluginEntry *e = entries[i];
        const BGMSubsystem *s = nullptr;
        if (EqualNoCase(e->name, "mpg123")) {
            s = BGM_Mpg123Subsystem();
        } else if (EqualNoCase(e->name, "sdlmix")) {
            s = BGM_SdlMixSubsystem();
        } else {
            // This reason stands when the entry gives no library; otherwise the loading or the
            // symbol lookup replaces it.
            std::string why = "no library named";
            void *lib = e->library && e->library[0] ? LoadPluginLibrary(e->library, &why) : nullptr;
            BGMGetSubsystemFn get = nullptr;
            if (lib) {
                get = reinterpret_cast<BGMGetSubsystemFn>(Platform_GetProc(lib, "getBGMSubsystem"));
                if (!get) why = std::string("no getBGMSubsystem: ") + Platform_LibraryError();
            }
            if (!get) {
                ReportPlugin(5, "Unrecognized plugin: %s (%s)\n", e->name, why.c_str());
                continue;
            }
            ReportPlugin(7, "Plugin %s loaded from %s\n", e->name, Platform_LibraryFile(lib));
            s = get();
            if (!s) {
                ReportPlugin(5, "Invalid plugin: %s (getBGMSubsystem gave no table)\n", e->name);
                continue;
            }
        }
        // Registration comes before init, so if init fails, ReleaseHost also calls deinit on that
        // same plug-in.
        if (!BGMRegisterSubsystem(s)) {
            ReportPlugin(3, "Internal error while registering plugin: %s\n", e->name);
            continue;
        }
        // Extensions from the plug-in list take precedence over the plug-in's own. The plug-in's
        // text is copied into the entry, so that extensionLists points at memory the list owns in
        // both cases.
        if (!e->extensions) {
            e->extensions = DupText(s->getExtensions ? s->getExtensions() : "");
            if (!e->extensions) {
                ReleaseHost();
                return 0;
            }
        }
        try {
            g_Host.extensionLists.push_back(e->extensions);
        } catch (...) {
            SetOutOfMemory();
            ReleaseHost();
            return 0;
        }
        BGMHostFormat hf;
        hf.rate = g_Host.format.rate;
        hf.format = g_Host.format.format;
        hf.channels = g_Host.format.channels;
        hf.settings = e->settings;
        BGMHostHelpers helpers;
        helpers.fileExtension = BGMHost_FileExtension;
        helpers.loopInfo = BGMHost_LoopInfo;
        helpers.reserved = nullptr;
        int r = s->init ? s->init(&hf, &helpers, BGMSettings_Get) : 1;
        // The settings are there for init only. The handle in hf dangles from here on, so a
        // plug-in must not call the getter with it later.
        BGMSettings_Clear(e->settings);
        e->settings = nullptr;
        if (r != 0) {
            ReleaseHost();
            return 0;
        }
    }

    if (resampleMethod == BGM_RESAMPLE_SDL) {
        Log_Printf(3, "The chosen resampling method is of unacceptable quality.\n");
        ReleaseHost();
        return 0;
    }
    if (resampleMethod != BGM_RESAMPLE_LIBRESAMPLE) {
        Log_Printf(3, "Unrecognized resampling method: %d\n", resampleMethod);
        ReleaseHost();
        return 0;
    }
    // Quality 0 sets the first flag, 1 the second, and other values neither.
    Resample_Init(resampleQuality == 0, resampleQuality == 1);
    g_Host.resampler = Resampler_Create(&g_Host.format, g_Host.chunkSize, &resampleQuality);
    if (!g_Host.resampler) {
        Log_Printf(3, "Couldn't initialize resampling.\n");
        ReleaseHost();
        return 0;
    }
    // The worker starts last because it is handed the format and the resampler, which must exist
    // by then.
    int t = BGMThreadInit(&g_Host.format, g_Host.chunkSize, g_Host.resampler);
    Log_Printf(9, "BGMThreadInit returned %d\n", t);
    if (t != 0) {
        // Without a worker no command would ever run: music start-up fails.
        ReleaseHost();
        return 0;
    }
    // Set only once the worker runs, because Queue and the state queries take the worker's lock as
    // soon as commands are enabled.
    g_Host.initialised = 1;
    g_Host.commandsEnabled = 1;
    g_Host.backgroundMode = BGM_BACKGROUND_PLAY;
    return 1;
}

// Can also be called when start-up never happened or failed; the worker is then not touched.
void BGMDeinit(void) {
    if (g_Host.initialised) {
        // Commands are shut off before the worker is stopped, so later game calls return early and
        // do not use its lock or queue.
        g_Host.commandsEnabled = 0;
        int r = BGMThreadQuit();
        if (r != 0) Log_Printf(3, "error code %d in deinitialization!\n", r);
    }
    // Has to follow BGMThreadQuit, since the plug-ins and the resampler freed here are what the
    // worker was given to play with.
    ReleaseHost();
    g_Host.tick = nullptr;
}

int BGMIsRunning(void) {
    return g_Host.initialised;
}

// ---- Track descriptions ---------------------------------------------------------------------

void BGMDesc_Clear(BGMDesc *desc) {
    if (!desc) return;
    // Zeroing also empties the path. The values below are the defaults for keys the description
    // file leaves out: full volume, looping, and -1 for a loop point that is not set.
    memset(desc, 0, sizeof *desc);
    desc->volume = 100.0;
    desc->loop = 1;
    desc->loopStart = -1;
    desc->loopEnd = -1;
}

const char *BGMDesc_Path(const BGMDesc *desc) {
    return desc ? desc->path : "";
}

// Builds the five keys from one prefix: "title" reads "title", "title.volume", "title.loop",
// "title.loopstart" and "title.loopend". Each buffer holds 79 characters and the longest ending
// takes 10, so prefixes of up to 69 characters keep all keys whole.
int BGMReadDesc(TxtParse *parser, const char *prefix, BGMDesc *desc) {
    if (!prefix) return 0;
    char keys[5][80];
    snprintf(keys[0], sizeof keys[0], "%s", prefix);
    snprintf(keys[1], sizeof keys[1], "%s.volume", prefix);
    snprintf(keys[2], sizeof keys[2], "%s.loop", prefix);
    snprintf(keys[3], sizeof keys[3], "%s.loopstart", prefix);
    snprintf(keys[4], sizeof keys[4], "%s.loopend", prefix);
    return BGMReadDescKeys(keys[0], desc, parser, keys[1], keys[2], keys[3], keys[4]);
}

// The description is reset first, so on an answer of 0 it holds the defaults and an empty path.
// Only the path is required; a missing or unreadable optional key keeps its default.
int BGMReadDescKeys(const char *pathKey, BGMDesc *desc, TxtParse *parser, const char *volumeKey,
                    const char *loopKey, const char *loopStartKey, const char *loopEndKey) {
    if (!desc) return 0;
    BGMDesc_Clear(desc);
    if (!parser || !pathKey) return 0;
    char path[BGM_PATH_MAX + 1];
    if (!TP_GetString(parser, pathKey, path, (int)sizeof path) || !path[0]) return 0;
    size_t n = strnlen(path, BGM_PATH_MAX);
    for (size_t i = 0; i < n; i++)
        desc->path[i] = (char)ToLowerAscii((unsigned char)path[i]);
    desc->path[n] = 0;

    int i = 0;
    if (loopKey && TP_GetTuple(parser, loopKey, "%d", &i) == 1) desc->loop = i;
    if (loopStartKey && TP_GetTuple(parser, loopStartKey, "%d", &i) == 1) desc->loopStart = i;
    long l = 0;
    // Read as a long and clamped: where long has 64 bits, 3000000000 becomes 2147483647 instead of
    // wrapping to a negative position.
    if (loopEndKey && TP_GetTuple(parser, loopEndKey, "%ld", &l) == 1)
        desc->loopEnd = l < INT32_MIN ? INT32_MIN : l > INT32_MAX ? INT32_MAX : (int32_t)l;
    // A loop end that does not lie after the start is dropped: start 1000 with end 500 becomes
    // start 1000 with end -1. A start without an end gives the same result, since the default end
    // is -1.
    if (desc->loopStart >= desc->loopEnd) desc->loopEnd = -1;
    double v = 0;
    if (volumeKey && TP_GetTuple(parser, volumeKey, "%lf", &v) == 1) desc->volume = v;
    return 1;
}

// ---- Game-side calls ------------------------------------------------------------------------

namespace {

// The common path of the simple commands: they are queued under the worker's lock and carried out
// later, so a caller sees no effect on return. Without a running worker the command is dropped.
// The wake comes after the unlock so that the worker does not wake up just to wait for the lock.
void Queue(int command, BGMPayload payload) {
    if (!g_Host.commandsEnabled) return;
    BGMThread_Lock();
    BGMQueueCommand(command, Stamp(), payload, 0);
    BGMThread_Unlock();
    BGMThread_Wake();
}

void QueueInt(int command, int value) {
    BGMPayload p;
    p.i = value;
    Queue(command, p);
}

} // namespace

// Answers 1 in each case, even when nothing was queued, so the result does not tell whether the
// track will load.
int BGMLoad(const BGMDesc *desc) {
    if (!g_Host.commandsEnabled || !desc) return 1;
    BGMThread_Lock();
    BGMQueueLoad(desc, Stamp());
    BGMThread_Unlock();
    BGMThread_Wake();
    return 1;
}

// Queues load and start through one call under a single hold of the lock, so no other thread's
// command can get in between.
int BGMLoadAndStart(const BGMDesc *desc) {
    if (!g_Host.commandsEnabled || !desc) return 1;
    BGMThread_Lock();
    BGMQueueLoadAndStart(desc, Stamp());
    BGMThread_Unlock();
    BGMThread_Wake();
    return 1;
}

void BGMUnload(void) {
    QueueInt(BGM_CMD_UNLOAD, 0);
}
void BGMPause(void) {
    QueueInt(BGM_CMD_PAUSE, BGM_REASON_GAME);
}
void BGMResume(void) {
    QueueInt(BGM_CMD_RESUME, BGM_REASON_GAME);
}
void BGMPrebuffer(void) {
    QueueInt(BGM_CMD_PREBUFFER, 0);
}
void BGMPauseReason(int reasonMask) {
    QueueInt(BGM_CMD_PAUSE_LASTING, reasonMask);
}
void BGMResumeReason(int reasonMask) {
    QueueInt(BGM_CMD_RESUME_LASTING, reasonMask);
}
void BGMQueueMute(int flag) {
    QueueInt(BGM_CMD_MUTE, flag);
}

void BGMSetVolume(double volume) {
    BGMPayload p;
    p.d = volume;
    Queue(BGM_CMD_VOLUME, p);
}

// Stores the value directly and then queues a volume command, so the new master is in place before
// the worker handles that command. An unchanged value queues nothing.
void BGMSetMasterVolume(double volume) {
    if (!g_Host.initialised || volume == g_Host.masterVolume) return;
    BGMThread_Lock();
    g_Host.masterVolume = volume;
    BGMThread_Unlock();
    BGMSetVolume(-1);
}

double BGMGetMasterVolume(void) {
    return g_Host.masterVolume;
}

// Applies the master as a percentage: volume 80 under a master of 50 gives 40. A negative volume
// gives 0.
double BGMScaleVolume(double volume) {
    if (volume < 0) return 0;
    return volume * g_Host.masterVolume / 100.0;
}

int BGMIsPaused(void) {
    return BGMCurrentPauseReason() != 0;
}

// Reads the state the worker has reached, so a pause that is still queued does not show yet;
// BGMWaitForWorker can be called first. Answers 0 when music is not running.
int BGMCurrentPauseReason(void) {
    if (!g_Host.commandsEnabled) return 0;
    BGMThread_Lock();
    int r = BGMThread_PauseReasons();
    BGMThread_Unlock();
    return r;
}

int BGMIsMuted(void) {
    if (!g_Host.commandsEnabled) return 0;
    BGMThread_Lock();
    int m = BGMThread_Muted();
    BGMThread_Unlock();
    return m;
}

// Polls until the queue is empty and answers 1, or 0 once ms milliseconds have passed. With ms at
// 0 it checks once and does not sleep. Without a worker there is nothing to wait for, so the
// answer is 1. The lock is let go before each sleep so that the worker can go on.
int BGMWaitForWorker(int ms) {
    if (!g_Host.commandsEnabled) return 1;
    const uint32_t start = Platform_Milliseconds();
    for (;;) {
        BGMThread_Lock();
        const int pending = BGMThread_PendingCommands();
        BGMThread_Unlock();
        if (pending == 0) return 1;
        // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 gives 32
        // ms.
        if ((int32_t)(Platform_Milliseconds() - start) >= ms) return 0;
        BGMThread_Wake();
        Platform_Sleep(1);
    }
}

void BGMSetBackgroundMode(int mode) {
    g_Host.backgroundMode = mode;
}

// Does nothing unless commands are enabled, and BGM_Unlock makes the same test again, so a locked
// section must not span BGMInit or BGMDeinit.
void BGM_Lock(void) {
    if (g_Host.commandsEnabled) BGMThread_Lock();
}
void BGM_Unlock(void) {
    if (g_Host.commandsEnabled) BGMThread_Unlock();
}
