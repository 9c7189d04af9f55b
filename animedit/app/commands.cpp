// Menu commands and working copies.
#include <allegro.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <strings.h>
#include <sys/stat.h>

#include "animedit/app/editor.h"
#include "animedit/app/widgets.h"
#include "animedit/base/datastream.h"
#include "animedit/base/lib.h"
#include "animedit/data/animset.h"
#include "animedit/data/sffread.h"
#include "animedit/data/spriteset.h"
#include "animedit/gfx/animplayer.h"
#include "engine/support/platform.h"

std::vector<std::string> BreakLines(const std::string &text, int width, int (*widthOf)(const std::string &)) {
    std::vector<std::string> lines;
    std::string line;
    auto fits = [&](const std::string &t) { return widthOf(t) <= width; };
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && text[at] == ' ')
            at++;
        if (at == text.size()) break;
        size_t end = text.find(' ', at);
        std::string word = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end;
        const std::string joined = line.empty() ? word : line + " " + word;
        if (fits(joined)) {
            line = joined;
            continue;
        }
        if (!line.empty()) lines.push_back(line);
        line.clear();
        // a word wider than a line (a path) is broken where the line ends
        while (!fits(word)) {
            size_t n = 1;
            while (n < word.size() && fits(word.substr(0, n + 1)))
                n++;
            lines.push_back(word.substr(0, n));
            word.erase(0, n);
        }
        line = word;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

namespace {

int font_width(const std::string &text) {
    return text_length(font, text.c_str());
}

// The text as the dialogs' objects draw it: '&' marks a shortcut there, "&&" is one '&'.
std::string literal(const std::string &text) {
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '&') out += '&';
    }
    return out;
}

// A question over the window, as Allegro's alert asks it but fitted to the screen: each line
// given is broken at its blanks (a word wider than a line, such as a path, anywhere) into lines
// as wide as the screen leaves, and the box is laid out around them and its buttons, centred on
// the screen. The answer is the number of the button chosen (Enter chooses the first); Esc and
// the window's close button give the last (which closes the window once the question is gone).
int ask(const char *s1, const char *s2, const char *s3, const char *const *buttons, const int *keys,
        int count) {
    const int pad = 8, margin = 4, gap = 8;
    const int lineHeight = text_height(font) + 2, buttonHeight = text_height(font) + 8;
    const int textWidth = SCREEN_W - 2 * (margin + pad);
    std::vector<std::string> lines;
    for (const char *given : {s1, s2, s3})
        if (given && given[0])
            for (const std::string &line : BreakLines(given, textWidth, font_width))
                lines.push_back(line);
    const int room = (SCREEN_H - 2 * margin - 3 * pad - buttonHeight) / lineHeight;
    if ((int)lines.size() > room) lines.resize((size_t)(room > 0 ? room : 0));
    int buttonWidth = 48;
    for (int i = 0; i < count; i++)
        buttonWidth = std::max(buttonWidth, gui_strlen(buttons[i]) + 16);
    const int buttonsWidth = count * buttonWidth + (count - 1) * gap;
    int widest = buttonsWidth;
    for (const std::string &line : lines)
        widest = std::max(widest, font_width(line));
    const int w = std::min(widest + 2 * pad, SCREEN_W - 2 * margin);
    const int h = pad + (int)lines.size() * lineHeight + pad + buttonHeight + pad;
    const int x = (SCREEN_W - w) / 2, y = (SCREEN_H - h) / 2;

    std::vector<std::string> shown;
    for (const std::string &line : lines)
        shown.push_back(literal(line));
    std::vector<DIALOG> dialog;
    auto object = [&](DIALOG_PROC proc, int ox, int oy, int ow, int oh, int key, int flags, const void *dp) {
        DIALOG d = {};
        d.proc = proc;
        d.x = ox;
        d.y = oy;
        d.w = ow;
        d.h = oh;
        d.fg = gui_fg_color;
        d.bg = gui_bg_color;
        d.key = key;
        d.flags = flags;
        d.dp = const_cast<void *>(dp);
        dialog.push_back(d);
    };
    object(d_shadow_box_proc, x, y, w, h, 0, 0, nullptr);
    for (size_t i = 0; i < shown.size(); i++)
        object(d_text_proc, x + (w - font_width(lines[i])) / 2, y + pad + (int)i * lineHeight,
               font_width(lines[i]), lineHeight, 0, 0, shown[i].c_str());
    const int firstButton = (int)dialog.size();
    for (int i = 0; i < count; i++)
        object(d_button_proc, x + (w - buttonsWidth) / 2 + i * (buttonWidth + gap),
               y + h - pad - buttonHeight, buttonWidth, buttonHeight, keys[i], D_EXIT, buttons[i]);
    object(SubDialogCloseProc, 0, 0, 0, 0, 0, 0, nullptr);
    object(IdleProc, 0, 0, 0, 0, 0, 0, nullptr);
    object(nullptr, 0, 0, 0, 0, 0, 0, nullptr);
    const int chosen = popup_dialog(dialog.data(), firstButton);
    return chosen >= firstButton && chosen < firstButton + count ? chosen - firstButton + 1 : count;
}

int window_alert(const char *s1, const char *s2, const char *s3, const char *b1, const char *b2, int c1,
                 int c2) {
    const char *buttons[] = {b1, b2};
    const int keys[] = {c1, c2};
    return ask(s1, s2, s3, buttons, keys, b2 ? 2 : 1);
}

int window_alert3(const char *s1, const char *s2, const char *s3, const char *b1, const char *b2,
                  const char *b3, int c1, int c2, int c3) {
    const char *buttons[] = {b1, b2, b3};
    const int keys[] = {c1, c2, c3};
    return ask(s1, s2, s3, buttons, keys, b3 ? 3 : b2 ? 2 : 1);
}

int allegro_file_select(const char *message, char *path, const char *ext, int size) {
    int w = SCREEN_W - 16, h = SCREEN_H - 16;
    const int chosen = file_select_ex(message, path, ext, size, w > 0 ? w : 0, h > 0 ? h : 0);
    // a close request ended the selector: nothing is chosen
    return CloseRequested ? 0 : chosen;
}

} // namespace

EditorUi g_ui = {
    .alert = window_alert,
    .alert3 = window_alert3,
    .fileSelect = allegro_file_select,
    .waitForInput = WaitForInput,
};

// ---- working copies --------------------------------------------------------------------------

void WorkingCopyName(const char *airPath, int copy, char *out, int size) {
    size_t n = strlen(airPath);
    // The copy lies beside the file, in its folder: a name of fewer than three characters
    // (after the last separator) gets the letters added instead.
    const char *slash = strrchr(airPath, '/'), *back = strrchr(airPath, '\\');
    const char *name = slash && (!back || slash > back) ? slash + 1 : back ? back + 1 : airPath;
    if (strlen(name) < 3) {
        snprintf(out, (size_t)size, "%s%s", airPath, copy == 0 ? ".tmp" : ".tm1");
        return;
    }
    snprintf(out, (size_t)size, "%s", airPath);
    if ((size_t)size <= n) return;
    out[n - 3] = 't';
    out[n - 2] = 'm';
    out[n - 1] = copy == 0 ? 'p' : '1';
    // A file whose name already ends so would be its own working copy (and be deleted with
    // it): its copies take another letter.
    if (strcasecmp(out, airPath) == 0) out[n - 2] = 'w';
}

static bool path_exists(const char *path);

int ClaimWorkingCopy(int copy) {
    EditorState *e = g_editor;
    char name[EDITOR_PATH];
    snprintf(name, sizeof name, "%s", e->copyPath[copy]);
    const size_t n = strlen(name);
    // The name given, then the same name with its last two characters replaced by 01 ... 99.
    for (int k = 0; k < 100; k++) {
        if (k > 0) {
            if (n < 2) break;
            name[n - 2] = (char)('0' + k / 10);
            name[n - 1] = (char)('0' + k % 10);
            if (strcasecmp(name, e->airPath) == 0) continue;
        }
        if (!path_exists(name)) {
            snprintf(e->copyPath[copy], sizeof e->copyPath[copy], "%s", name);
            return 1;
        }
    }
    return 0;
}

void PrepareWorkingCopies() {
    for (int i = 0; i < 2; i++)
        WorkingCopyName(g_editor->airPath, i, g_editor->copyPath[i], EDITOR_PATH);
    g_editor->currentCopy = 0;
    g_editor->copyModified[0] = g_editor->copyModified[1] = 0;
}

// The file a path written on any system names here (folders in their real case).
static std::string resolved(const char *path) {
    char out[4096];
    if (!Platform_ResolvePath(path, out, sizeof out) && !out[0]) return path;
    return out;
}

// Whether anything is at the name (a link that names nothing too).
static bool path_exists(const char *path) {
    struct stat st;
    return lstat(resolved(path).c_str(), &st) == 0;
}

// The animation file's bytes the working copy was made from: what Save expects to find in
// the file's place.
static std::string s_copyBase;

int ReadFileBytes(const char *path, std::string *out) {
    DataStream *s = DataStream_LoadFile(path);
    if (!s) return 0;
    out->assign((const char *)DataStream_Data(s), (size_t)DataStream_Size(s));
    DataStream_Close(s);
    return 1;
}

int WriteWorkingCopy(const std::string &bytes, const std::string &base, char *why, int size) {
    EditorState *e = g_editor;
    int c = e->currentCopy;
    bool fresh = !e->copyModified[c];
    // A new copy takes a name where nothing is, and only while nothing is there; a copy written
    // before is replaced whole. The name is the copy's own: a link put there is never followed.
    if (fresh && !ClaimWorkingCopy(c)) {
        snprintf(why, (size_t)size, "%s", "every name for a working copy beside the file is taken");
        return 0;
    }
    SafeOutput out;
    int ok = SafeOutput_OpenOwn(&out, e->copyPath[c], "wb");
    if (ok) {
        if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), out.file);
        ok = fresh ? SafeOutput_CommitNew(&out) : SafeOutput_Commit(&out);
    }
    if (!ok) {
        snprintf(why, (size_t)size, "%s", out.error);
        return 0;
    }
    if (fresh) s_copyBase = base;
    e->copyModified[c] = 1;
    return 1;
}

void DiscardWorkingCopies() {
    for (int i = 0; i < 2; i++) {
        if (!g_editor->copyModified[i] || !g_editor->copyPath[i][0] ||
            strcasecmp(g_editor->copyPath[i], g_editor->airPath) == 0)
            continue;
        // the copy it wrote goes; anything else put at its name stays, and is said
        char why[256];
        if (!Platform_RemoveFile(resolved(g_editor->copyPath[i]).c_str(), why, sizeof why))
            fprintf(stderr, "tovrin: the working copy %s is left: %s\n", g_editor->copyPath[i], why);
    }
    g_editor->currentCopy = 0;
    g_editor->copyModified[0] = g_editor->copyModified[1] = 0;
    s_copyBase.clear();
}

// ---- saving ------------------------------------------------------------------------------------

static void save_failed(const char *why) {
    EditorState *e = g_editor;
    SetStatus("Error saving: %s: %s", e->airPath, why);
    char first[EDITOR_PATH + 16];
    snprintf(first, sizeof first, "Error saving: %s", e->airPath);
    g_ui.alert(first, why, nullptr, "&OK", nullptr, 'o', 0);
}

int SaveAnimationFile() {
    EditorState *e = g_editor;
    int c = e->currentCopy;
    StatusChanged = 1;
    if (!e->copyModified[c]) {
        SetStatus("Nothing to save: %s is as it was read", e->airPath);
        return D_REDRAW;
    }
    std::string bytes;
    if (!ReadFileBytes(e->copyPath[c], &bytes)) {
        std::string why = std::string("its working copy ") + e->copyPath[c] + ": " + Platform_FileError();
        save_failed(why.c_str());
        return D_REDRAW;
    }
    // The file changed on disk since its copy was made (by another program): replacing it would
    // lose that change, so the user decides.
    std::string now;
    if (!ReadFileBytes(e->airPath, &now) || now != s_copyBase) {
        if (g_ui.alert(e->airPath, "has changed on disk since the boxes were first set.",
                       "Replace it with the edited copy?", "&Replace", "&Cancel", 'r', 'c') != 1) {
            SetStatus("Not saved: %s changed on disk", e->airPath);
            return D_REDRAW;
        }
    }
    // The kit's writer: written beside the file and put in its place in one step, through a
    // symbolic link to the file it names; a file with other names or a write-protected one is
    // refused with the reason. The file replaced is the one read (named in any letter case).
    SafeOutput out;
    int ok = SafeOutput_Open(&out, resolved(e->airPath).c_str(), "wb");
    if (ok) {
        if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), out.file);
        ok = SafeOutput_Commit(&out);
    }
    if (!ok) {
        save_failed(out.error);
        return D_REDRAW;
    }
    DiscardWorkingCopies();
    SetStatus("File saved: %s", e->airPath);
    return D_REDRAW;
}

int AskSaveChanges() {
    if (!g_editor->copyModified[0]) return 1;
    int r = g_ui.alert3("Save changes?", nullptr, nullptr, "&Yes", "&No", "&Cancel", 'y', 'n', 'c');
    if (r == 1) {
        SaveAnimationFile();
        // a save that failed keeps the edits: the question counts as cancelled
        return g_editor->copyModified[0] ? 0 : 1;
    }
    return r == 3 ? 0 : 1;
}

int SaveCommand() {
    if (g_ui.alert("Save file?", nullptr, nullptr, "&OK", "&Cancel", 'o', 'c') != 2) SaveAnimationFile();
    return D_REDRAW;
}

// ---- open, reload, revert --------------------------------------------------------------------

// Releases the archives that no player draws from any more.
static void release_unused_archives() {
    EditorState *e = g_editor;
    if (e->retiredSprites && (!e->player || e->player->sprites != e->retiredSprites)) {
        SpriteSet_Free(e->retiredSprites);
        e->retiredSprites = nullptr;
    }
}

static void install(AnimationSet *set, AnimationPlayer *player) {
    EditorState *e = g_editor;
    AnimationPlayer_Free(e->player);
    AnimationSet_Free(e->anims);
    e->player = player;
    e->anims = set;
    release_unused_archives();
}

// Why the animation file just named could not be loaded: the file's reason (it cannot be opened),
// else the first line of the reader's message (the line it cannot read).
static const char *animation_failure() {
    if (Platform_HasFileError()) return Platform_FileError();
    static char line[LIB_MESSAGE_SIZE];
    const char *m = Lib_Message();
    while (*m == '\n')
        m++;
    snprintf(line, sizeof line, "%.*s", (int)strcspn(m, "\n"), m);
    return line;
}

// Reloads the animation set from path: true when the new set and player are installed.
static bool reload(const char *path) {
    EditorState *e = g_editor;
    ViewValid = 0;
    AnimationSet *set = AnimationSet_Load(path);
    if (!set) {
        g_ui.alert("Error:", "Can't open file", animation_failure(), "&OK", "Cancel", 'o', 0);
        NavChanged = 1; // the view shows what it showed
        return false;
    }
    AnimationPlayer *player = AnimationPlayer_Create(set, e->sprites);
    if (!player) {
        AnimationSet_Free(set);
        g_ui.alert("Error:", "Can't create new controller", nullptr, "&OK", "Cancel", 'o', 0);
        NavChanged = 1;
        return false;
    }
    install(set, player);
    ViewValid = 0;
    if (e->actionIndex == 0) NavChanged = 1;
    SetStatus("File reloaded: %s", path);
    StatusChanged = 1;
    return true;
}

int ReloadAnimation(const char *path) {
    reload(path);
    return D_REDRAW;
}

int RevertCommand() {
    EditorState *e = g_editor;
    // Revert throws the edits away, never saves them: the question says so.
    if (e->copyModified[0]) {
        char question[EDITOR_PATH + 64];
        snprintf(question, sizeof question, "Revert to %s as it is on disk?", e->airPath);
        if (g_ui.alert(question, "The boxes set since it was last saved are thrown away.", nullptr, "&Revert",
                       "&Cancel", 'r', 'c') != 1)
            return D_REDRAW;
    }
    // The edits go only once the file's own content is shown again.
    if (reload(e->airPath)) DiscardWorkingCopies();
    return D_REDRAW;
}

// Puts the new archive in place; the one the current player draws from stays alive (as
// the retired archive) until that player is replaced.
static void install_archive(SpriteSet *sprites) {
    EditorState *e = g_editor;
    SpriteSet *old = e->sprites;
    e->sprites = sprites;
    if (!old) return;
    if (e->player && e->player->sprites == old) {
        if (e->retiredSprites) SpriteSet_Free(e->retiredSprites);
        e->retiredSprites = old;
    } else {
        SpriteSet_Free(old);
    }
}

int OpenCommand() {
    EditorState *e = g_editor;
    if (!AskSaveChanges()) return D_REDRAW;
    for (;;) {
        char sff[EDITOR_PATH];
        snprintf(sff, sizeof sff, "%s", e->sffPath);
        if (!g_ui.fileSelect("Open SFF File", sff, "SFF", EDITOR_PATH)) return D_REDRAW;
        SetStatus("Loading: %s", sff);
        StatusChanged = 1;
        if (screen) broadcast_dialog_message(MSG_DRAW, 0);
        SpriteSet *sprites = SpriteSet_LoadFile(sff);
        if (!sprites) {
            if (g_ui.alert("Error:", "Can't open file", Platform_FileError(), "&OK", "Cancel", 'o', 0) == 1)
                continue;
            return D_REDRAW;
        }
        ViewValid = 0;
        snprintf(e->sffPath, sizeof e->sffPath, "%s", sff);
        install_archive(sprites);

        char air[EDITOR_PATH];
        Path_Split(e->sffPath, air, sizeof air, nullptr, 0);
        AnimationSet *set = nullptr;
        for (;;) {
            if (!g_ui.fileSelect("Open AIR File", air, "AIR", EDITOR_PATH)) return D_REDRAW;
            set = AnimationSet_Load(air);
            if (set) break;
            if (g_ui.alert("Error:", "Can't open file", animation_failure(), "&OK", "Cancel", 'o', 0) != 1)
                return D_REDRAW;
        }
        AnimationPlayer *player = AnimationPlayer_Create(set, e->sprites);
        if (!player) {
            AnimationSet_Free(set);
            if (g_ui.alert("Error:", "Can't create anim", nullptr, "&OK", "Cancel", 'o', 0) == 1) continue;
            return D_REDRAW;
        }
        FixVersion1Palette(e->sprites);
        DiscardWorkingCopies();
        ViewValid = 0;
        install(set, player);
        snprintf(e->airPath, sizeof e->airPath, "%s", air);
        // the file's first action (which need not be action 0), at its first element
        e->actionIndex = e->elementIndex = 0;
        e->actionNumber = AnimationPlayer_ActionNumberAt(player, 0);
        SetField(ActionIdField(), e->actionNumber);
        SetField(ElementField(), 1);
        PrepareWorkingCopies();
        NavChanged = 1;
        // the rubber band drawn over the previous animation goes with it
        e->selStartX = e->selStartY = e->selEndX = e->selEndY = 0;
        memset(e->band, 0, sizeof e->band);
        SelectionChanged = 1;
        SetStatus("File opened: %s", e->airPath);
        StatusChanged = 1;
        return D_REDRAW;
    }
}

int ExitCommand() {
    return AskSaveChanges() ? D_CLOSE : D_REDRAW;
}

int RedrawCommand() {
    return D_REDRAW;
}

static int s_screenshots = 0;

// Allegro's picture writer writes into the kit's writer's file.
static int pf_close(void *) {
    return 0;
}
static int pf_getc(void *) {
    return EOF;
}
static int pf_ungetc(int, void *) {
    return EOF;
}
static long pf_read(void *, long, void *) {
    return 0;
}
static int pf_putc(int c, void *file) {
    return putc(c, (FILE *)file);
}
static long pf_write(const void *p, long n, void *file) {
    return (long)fwrite(p, 1, (size_t)n, (FILE *)file);
}
static int pf_seek(void *, int) {
    return -1;
}
static int pf_eof(void *) {
    return 0;
}
static int pf_error(void *file) {
    return ferror((FILE *)file);
}
static const PACKFILE_VTABLE kFileOutput = {pf_close, pf_getc, pf_ungetc, pf_read, pf_putc,
                                            pf_write, pf_seek, pf_eof,    pf_error};

int SaveScreenshot(BITMAP *picture, char *name, int size) {
    // The first name that names nothing (a file, a link, a FIFO, anything: it is never opened).
    do
        snprintf(name, (size_t)size, "tovrin%i.pcx", s_screenshots++);
    while (path_exists(name));
    SafeOutput out;
    if (!SafeOutput_OpenOwn(&out, name, "wb")) {
        SetStatus("Error saving screenshot %s: %s", name, out.error);
        return 0;
    }
    PACKFILE *pf = pack_fopen_vtable(&kFileOutput, out.file);
    int written = pf && save_pcx_pf(pf, picture, nullptr) == 0;
    if (pf) pack_fclose(pf);
    if (!written) {
        SafeOutput_Discard(&out);
        SetStatus("Error saving screenshot %s: %s", name, "the picture could not be written");
        return 0;
    }
    if (!SafeOutput_CommitNew(&out)) {
        SetStatus("Error saving screenshot %s: %s", name, out.error);
        return 0;
    }
    SetStatus("Screenshot saved: %s", name);
    return 1;
}

int ScreenshotCommand() {
    char name[64];
    BITMAP *sub = create_sub_bitmap(screen, 0, 0, SCREEN_W, SCREEN_H);
    if (sub) {
        SaveScreenshot(sub, name, sizeof name);
        destroy_bitmap(sub);
    } else {
        SetStatus("%s", "Error saving screenshot: out of memory");
    }
    StatusChanged = 1;
    return D_REDRAW;
}
