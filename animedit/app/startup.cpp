// Start-up, configuration, shutdown and the fatal error report.
#include <allegro.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "animedit/app/editor.h"
#include "animedit/app/widgets.h"
#include "animedit/base/lib.h"
#include "animedit/base/textgroups.h"
#include "animedit/base/ticktimer.h"
#include "animedit/data/animset.h"
#include "animedit/data/decodecache.h"
#include "animedit/data/bitmapfont.h"
#include "animedit/data/sffread.h"
#include "animedit/data/spriteset.h"
#include "animedit/gfx/gfx.h"
#include "animedit/gfx/animplayer.h"
#include "animedit/gfx/target.h"
#include "animedit/tovrinplatform.h"
#include "engine/support/platform.h"

EditorState *g_editor = nullptr;

// The window sizes the configuration may ask for: the dialogs are laid out for 320 x 240 and
// larger; the largest is an 8K screen (its 16-bit screen buffer takes 66 MB).
static const long kMinWidth = 320, kMinHeight = 240, kMaxWidth = 7680, kMaxHeight = 4320;

char StatusText[STATUS_SIZE];
int StatusChanged = 0;
volatile int CloseRequested = 0;

void SetStatus(const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    vsnprintf(StatusText, sizeof StatusText, format, ap);
    va_end(ap);
}

static void set_error(const char *format, ...) __attribute__((format(printf, 1, 2)));
static void set_error(const char *format, ...) {
    if (!g_editor) return;
    va_list ap;
    va_start(ap, format);
    vsnprintf(g_editor->errorText, sizeof g_editor->errorText, format, ap);
    va_end(ap);
}

// A whole number written as one (blanks around it allowed) within [low, high]. Otherwise the
// error text names the key and its value, and what the value must be.
static bool read_number(TextGroups *h, const char *key, long low, long high, int32_t *out) {
    const char *v = TextGroups_GetValue(h, key);
    if (!v) {
        set_error("Can't read video config: %s is missing in [Video Win]", key);
        return false;
    }
    char *end = nullptr;
    errno = 0;
    long n = strtol(v, &end, 10);
    bool ok = end != v && errno != ERANGE;
    while (ok && (*end == ' ' || *end == '\t'))
        end++;
    if (ok && !*end && n >= low && n <= high) {
        *out = (int32_t)n;
        return true;
    }
    if (low == INT32_MIN && high == INT32_MAX)
        set_error("Can't read video config: %s = %s is not a whole number", key, v);
    else
        set_error("Can't read video config: %s = %s is not a whole number from %ld to %ld", key, v, low,
                  high);
    return false;
}

int ReadVideoConfig(const char *path) {
    TextGroups *h = TextGroups_Open(path);
    if (!h) h = TextGroups_Open(path);
    if (!h) {
        set_error("Can't open %s: %s. Make sure you have extracted with directories", path,
                  Platform_FileError());
        return 0;
    }
    int ok = 0;
    int32_t width, height, depth;
    if (TextGroups_FindGroup(h, "Video Win") < 0) {
        set_error("Can't load video config: %s has no [Video Win] group", path);
    } else if (!read_number(h, "width", kMinWidth, kMaxWidth, &width) ||
               !read_number(h, "height", kMinHeight, kMaxHeight, &height) ||
               !read_number(h, "depth", INT32_MIN, INT32_MAX, &depth)) {
        // a size that is no number, or one the dialogs (320 x 240 and up) or the memory of the
        // screen buffer cannot take, is refused like a missing one (read_number said which)
    } else {
        int32_t driver = TOVRIN_GFX_DIRECTX_ACCEL;
        const char *mode = TextGroups_GetValue(h, "dxmode");
        ok = 1;
        if (mode) {
            switch (tolower((unsigned char)mode[0])) {
            case 'f':
                driver = TOVRIN_GFX_DIRECTX_SAFE;
                break;
            case 'h':
                driver = TOVRIN_GFX_DIRECTX_ACCEL;
                break;
            case 'n':
                driver = TOVRIN_GFX_GDI;
                break;
            case 'o':
                driver = TOVRIN_GFX_DIRECTX_OVL;
                break;
            case 's':
                driver = TOVRIN_GFX_DIRECTX_SOFT;
                break;
            case 'w':
                driver = TOVRIN_GFX_DIRECTX_WIN;
                break;
            default:
                set_error("Unrecognised DXmode: %s", mode);
                ok = 0;
            }
        }
        if (ok) {
            int desktop = system_driver ? desktop_color_depth() : 0;
            if (desktop != 0 && desktop != depth && Platform_IsWindowedDriver(driver)) depth = desktop;
            g_editor->width = width;
            g_editor->height = height;
            g_editor->depth = depth;
            g_editor->driver = driver;
            g_editor->frameSkip = -1;
            LayoutDialogs(width, height);
        }
    }
    TextGroups_Free(h);
    return ok;
}

int CreateEditorBuffers() {
    if (!getcwd(g_editor->startDir, sizeof g_editor->startDir)) return 0;
    g_editor->screenBuffer = Bitmap_Create(g_editor->width, g_editor->height);
    if (!g_editor->screenBuffer) {
        set_error("Can't create screen buffer.");
        return 0;
    }
    Target_Select(g_editor->screenBuffer, 0);
    if (!SpriteCache_Create(1048576)) {
        set_error("Can't allocate sprite decompression buffer.");
        return 0;
    }
    g_editor->sprites = nullptr;
    g_editor->player = nullptr;
    g_editor->showAxis = g_editor->showClsn1 = g_editor->showClsn2 = 0;
    g_editor->zoom = 100;
    g_editor->sffPath[0] = g_editor->airPath[0] = 0;
    SetStatus("Tovrin %s", TOVRIN_VERSION);
    return 1;
}

int LoadEditorFonts() {
    g_editor->smallFont = Font_LoadFile("font/sys-small.fnt");
    if (g_editor->smallFont) g_editor->largeFont = Font_LoadFile("font/sys-large.fnt");
    if (!g_editor->smallFont || !g_editor->largeFont) {
        Lib_SetError(1);
        set_error("Couldn't load fonts.\nYou must run this in the same directory as TARKO.");
        return 0;
    }
    return 1;
}

void FixVersion1Palette(SpriteSet *sprites) {
    if (!sprites || Sff_Body(sprites->version) != 1) return;
    if (SpriteSet_FindSprite(sprites, 9000, 1) == 0) return;
    SpriteEntry *first = SpriteSet_SpriteAt(sprites, 0);
    PaletteEntry *from = first ? SpriteSet_PaletteAt(sprites, first->palette) : nullptr;
    if (!from || !from->colours || from->count < 1) return;
    SpriteEntry *target = SpriteSet_GetSprite(sprites, 0, 0);
    PaletteEntry *to = target ? SpriteSet_PaletteAt(sprites, target->palette) : nullptr;
    if (!to || !to->colours || to == from) return;
    int n = Int_Min(Int_Min(from->count, to->count), 256);
    memcpy(to->colours, from->colours, (size_t)n * 4);
    PaletteEntry_Refresh(to);
}

void FreeEditorState() {
    if (!g_editor) return;
    Font_Free(g_editor->smallFont);
    Font_Free(g_editor->largeFont);
    AnimationPlayer_Free(g_editor->player);
    g_editor->player = nullptr;
    SpriteSet_Free(g_editor->retiredSprites);
    SpriteSet_Free(g_editor->sprites);
    AnimationSet_Free(g_editor->anims);
    SpriteCache_Destroy();
    Bitmap_Destroy(g_editor->screenBuffer);
    Lib_Free(g_editor);
    g_editor = nullptr;
}

void ComposeFatalReport(char *out, int size) {
    std::string m;
    char line[1100];
    if (Lib_GetError() != 0) {
        snprintf(line, sizeof line, "Library (built in) message: %s.\n\n", Lib_ErrorText());
        m += line;
    }
    if (g_editor && g_editor->errorText[0]) {
        snprintf(line, sizeof line, "Error message: %s\n\n", g_editor->errorText);
        m += line;
    } else {
        m += "Error detected.\n\n";
    }
    if (Lib_Message()[0]) {
        snprintf(line, sizeof line, "Library error message: %s\n\n", Lib_Message());
        m += line;
    }
    if (Lib_OutOfMemory) m += "Out of memory error.\n\n";
    snprintf(out, (size_t)size, "%s", m.c_str());
}

static void remove_switch_callbacks() {
    if (!system_driver) return;
    remove_display_switch_callback(OnSwitchOut);
    remove_display_switch_callback(OnSwitchIn);
}

void ReportFatalError() {
    Gfx_SetMode(-1, 80, 25, 8);
    Gfx_Shutdown();
    if (system_driver) {
        remove_mouse();
        remove_keyboard();
    }
    TickTimer_Remove();
    char message[2048];
    ComposeFatalReport(message, sizeof message);
    remove_switch_callbacks();
    Platform_MessageBox("T.A.R.K.O Error", message);
    allegro_exit();
    exit(1);
}

void OnWindowClose() {
    CloseRequested = 1;
    // Allegro's own loops (a menu open, the file selector) know nothing of the request: Esc ends
    // them (a menu opened from its bar takes two), and then the editor's dialogs close. An Esc that
    // finds none of them open is eaten while the request stands.
    simulate_keypress((KEY_ESC << 8) | 27);
    simulate_keypress((KEY_ESC << 8) | 27);
    InputArrived();
}

void OnSwitchOut() {
    if (g_editor) g_editor->displayActive = 0;
    InputArrived();
}

void OnSwitchIn() {
    if (g_editor) g_editor->displayActive = 1;
    InputArrived();
}

int CloseRequestProc(int msg, DIALOG *, int) {
    if (msg != MSG_IDLE || !CloseRequested) return D_O_K;
    CloseRequested = 0;
    if (!AskSaveChanges()) return D_REDRAW;
    return D_CLOSE;
}

int SubDialogCloseProc(int msg, DIALOG *, int) {
    return msg == MSG_IDLE && CloseRequested ? D_CLOSE : D_O_K;
}

int RunMainDialog() {
    Target_Select(g_editor->screenBuffer, 0);
    Target_Clear(0);
    Clip_Set(0, 0, g_editor->width - 1, g_editor->height - 1);
    PrepareDialogColours();
    RestUntilInput(true);
    int result = do_dialog(MainDialog, -1);
    RestUntilInput(false);
    DiscardWorkingCopies();
    return result;
}

static bool load_first_files(char **argv) {
    snprintf(g_editor->sffPath, sizeof g_editor->sffPath, "%s", argv[1]);
    snprintf(g_editor->airPath, sizeof g_editor->airPath, "%s", argv[2]);
    g_editor->sprites = SpriteSet_LoadFile(g_editor->sffPath);
    if (!g_editor->sprites) {
        set_error("Can't load %s: %s", g_editor->sffPath, Platform_FileError());
        return false;
    }
    g_editor->anims = AnimationSet_Load(g_editor->airPath);
    if (!g_editor->anims) {
        // why: the reader's message (the file's reason, or the line it cannot read), which the
        // report shows as the library message
        set_error("Can't load %s", g_editor->airPath);
        return false;
    }
    g_editor->player = AnimationPlayer_Create(g_editor->anims, g_editor->sprites);
    if (!g_editor->player) {
        set_error("Can't create anim");
        return false;
    }
    FixVersion1Palette(g_editor->sprites);
    PrepareWorkingCopies();
    return true;
}

static const char kUsage[] =
    "\n"
    "Usage: tovrin [<sff> <air>]\n"
    "\n"
    "Shows the animations of an animation file (.air) over the sprites of a sprite archive (.sff,\n"
    "versions 1.01, 2.00 and 2.01) and sets their collision boxes. Run it in the game folder: it\n"
    "reads data/tovrin.cfg and font/sys-small.fnt, font/sys-large.fnt. Without names it starts\n"
    "empty (File, Open chooses them), as it does with one name alone or more than two, which it\n"
    "names on standard error.\n"
    "\n"
    "Options:\n"
    " -h -?  Prints this help message\n"
    "\n";

// The command line, before anything is started: the usage asked for on standard output (0); an
// option it does not know said on standard error with the usage (1); -1 to go on.
static int read_options(int argc, char **argv) {
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        if (arg[0] != '-' || !arg[1]) continue;
        if (!strcmp(arg, "-h") || !strcmp(arg, "-?") || !strcmp(arg, "--help")) {
            fputs(kUsage, stdout);
            fflush(stdout);
            return 0;
        }
        fprintf(stderr, "Error: Invalid option %s\n%s", arg, kUsage);
        fflush(stderr);
        return 1;
    }
    // Both names or none: with one name alone, or more than two, it starts empty as it does
    // without names, and says which names it did not take.
    if (argc == 2 || argc > 3) {
        fputs("Warning: not opened:", stderr);
        for (int i = 1; i < argc; i++)
            fprintf(stderr, " %s", argv[i]);
        fputs(" (tovrin opens a sprite archive and an animation file given together); it starts empty, "
              "and File, Open chooses them\n",
              stderr);
        fflush(stderr);
    }
    return -1;
}

// A window larger than the desktop shows whole would hide the controls at its edges (the box slots
// along its bottom): a windowed mode gets the size the desktop shows, within the size asked for,
// and the dialogs are laid out for it.
static void fit_window() {
    EditorState *e = g_editor;
    int usableWidth, usableHeight;
    if (!Platform_IsWindowedDriver(e->driver) || !Platform_UsableWindowSize(&usableWidth, &usableHeight))
        return;
    const int width = (int)Int_Min(e->width, Int_Max(usableWidth, (int)kMinWidth));
    const int height = (int)Int_Min(e->height, Int_Max(usableHeight, (int)kMinHeight));
    if (width == e->width && height == e->height) return;
    printf("The window is %ix%i, as much as the desktop shows (data/tovrin.cfg asks for %ix%i).\n", width,
           height, e->width, e->height);
    e->width = width;
    e->height = height;
    LayoutDialogs(width, height);
}

int Tovrin_Main(int argc, char **argv) {
    const int optionsEnd = read_options(argc, argv);
    if (optionsEnd >= 0) return optionsEnd;
    if (!Gfx_StartLibrary()) ReportFatalError();
    set_window_title("Tovrin");
    g_editor = (EditorState *)calloc(1, sizeof(EditorState));
    if (!g_editor) {
        printf("Can't allocate main variables.\n\n");
        exit(1);
    }
    if (!ReadVideoConfig("data/tovrin.cfg")) ReportFatalError();
    if (!TickTimer_Install(180)) ReportFatalError();
    // nothing reads the ticks but the play view, which counts them while it runs: until then
    // nothing wakes 1666 times a second
    TickTimer_Pause();
    install_keyboard();
    install_mouse();
    InstallInputWakeups();
    if (system_driver && system_driver->set_close_button_callback) set_close_button_callback(OnWindowClose);

    fit_window();
    printf("Initializing graphics.\n");
    if (!Gfx_Init() || !Gfx_SetEffectMode(0)) ReportFatalError();
    if (!Gfx_SetMode(Platform_GfxDriver(g_editor->driver), g_editor->width, g_editor->height,
                     g_editor->depth)) {
        printf("\nError: Can't change video mode to %ix%ix%ibits\nTry configuring data/tovrin.cfg.\n",
               g_editor->width, g_editor->height, g_editor->depth);
        ReportFatalError();
    }
    if (g_editor->depth == 32 || g_editor->driver == TOVRIN_GFX_GDI) Gfx_SwapRedBlue16(1);

    g_editor->displayActive = 1;
    if (set_display_switch_callback(SWITCH_OUT, OnSwitchOut) == 0) {
        if (set_display_switch_callback(SWITCH_IN, OnSwitchIn) != 0)
            remove_display_switch_callback(OnSwitchOut);
    }
    if (!CreateEditorBuffers()) ReportFatalError();
    if (!LoadEditorFonts()) ReportFatalError();
    if (argc == 3 && !load_first_files(argv)) ReportFatalError();

    gui_fg_color = 0;
    gui_bg_color = makecol(192, 192, 192);
    gui_mg_color = makecol(64, 64, 64);
    RunMainDialog();

    Gfx_SetMode(-1, 80, 25, 8);
    printf("Tovrin ver %s          \t\t\n\n", TOVRIN_VERSION);
    if (chdir(g_editor->startDir) != 0) {
        // the start directory is gone; nothing to go back to
    }
    FreeEditorState();
    remove_switch_callbacks();
    Gfx_Shutdown();
    remove_mouse();
    remove_keyboard();
    TickTimer_Remove();
    allegro_exit();
    return 0;
}
