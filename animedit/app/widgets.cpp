// Shared pieces of the dialog objects.
#include "animedit/app/widgets.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "animedit/app/editor.h"
#include "animedit/data/spriteset.h"
#include "animedit/gfx/text.h"

ObjectCanvas::ObjectCanvas(DIALOG *d, SpriteSet *bitmap)
    : d_(d), bitmap_(bitmap), saved_(g_target), ok_(false), finished_(false) {
    ok_ = bitmap && Target_Select(bitmap, 0);
}

void ObjectCanvas::Finish() {
    if (finished_) return;
    finished_ = true;
    if (ok_) {
        Target_PresentAt(bitmap_, 0, d_->x, d_->y);
        NoteDrawn();
    }
    if (saved_.set) {
        Target_Select(saved_.set, saved_.index);
        Clip_Set(saved_.clip.left, saved_.clip.top, saved_.clip.right, saved_.clip.bottom);
    } else {
        Target_Select(nullptr, 0);
    }
}

ObjectCanvas::~ObjectCanvas() {
    Finish();
}

void MakeObjectBitmap(DIALOG *d) {
    ObjectState *s = State(d);
    if (s && !s->bitmap && d->w > 0 && d->h > 0) s->bitmap = Bitmap_CreateEx(d->w, d->h, 16);
}

void FreeObjectBitmap(DIALOG *d) {
    ObjectState *s = State(d);
    if (s && s->bitmap) {
        Bitmap_Destroy(s->bitmap);
        s->bitmap = nullptr;
    }
}

int ScreenColour(int c) {
    int r = ((c >> 11) & 31) << 3, g = ((c >> 5) & 63) << 2, b = (c & 31) << 3;
    return makecol_depth(screen ? bitmap_color_depth(screen) : 16, r, g, b);
}

void CentredCaption(DIALOG *d, bool pressed) {
    const char *text = d->dp ? (const char *)d->dp : "";
    if (pressed)
        Text_DrawCentre(text, g_editor->smallFont, d->w / 2, d->h / 2 + 2, (uint16_t)d->fg);
    else
        Text_DrawCentre(text, g_editor->smallFont, d->w / 2 - 1, d->h / 2 + 1, (uint16_t)d->fg);
}

void DrawFocusRect(int x1, int y1, int x2, int y2) {
    // every other pixel, in black
    for (int x = x1; x <= x2; x += 2) {
        Target_PutPixel(x, y1, 0);
        Target_PutPixel(x, y2, 0);
    }
    for (int y = y1; y <= y2; y += 2) {
        Target_PutPixel(x1, y, 0);
        Target_PutPixel(x2, y, 0);
    }
}

void DrawFocusMarker(const DIALOG *d) {
    if (d->flags & D_GOTFOCUS) DrawFocusRect(1, 1, d->w - 2, d->h - 2);
}

// The button is released: it acts, and is drawn again when the action asks. D_CLOSE when the
// action closes the dialog.
static int release(DIALOG *d, int (*action)(DIALOG *)) {
    ObjectState *s = State(d);
    s->pressed = 0;
    int redraw = action(d);
    if (s->close) return D_CLOSE;
    if (redraw) {
        RedrawNow(d);
        ViewDirty = 1;
    }
    return D_O_K;
}

int PushButton(int msg, DIALOG *d, int c, int (*action)(DIALOG *), void (*drawCaption)(DIALOG *, bool)) {
    ObjectState *s = State(d);
    if (msg == MSG_START) s->close = 0;
    if (s->close) return D_CLOSE;
    // A button pressed by the mouse acts once the button is up, at the next message that is not a
    // drawing: an action may run a dialog, and a drawing holds the screen, and with it the window's
    // input, until it ends.
    const bool drawing = msg == MSG_DRAW || msg == MSG_START || msg == MSG_END;
    if (!drawing && s->pressed && s->bitmap && !gui_mouse_b() && release(d, action) == D_CLOSE)
        return D_CLOSE;
    switch (msg) {
    case MSG_START:
        MakeObjectBitmap(d);
        return D_O_K;
    case MSG_END:
        FreeObjectBitmap(d);
        return D_O_K;
    case MSG_DRAW: {
        ObjectCanvas canvas(d, s->bitmap);
        if (!canvas.ok()) return D_O_K;
        Target_Clear(d->bg);
        if (s->pressed)
            DrawSunkenBox(0, 0, d->w - 1, d->h - 1);
        else
            DrawRaisedBox(0, 0, d->w - 1, d->h - 1);
        drawCaption(d, s->pressed != 0);
        DrawFocusMarker(d);
        return D_O_K;
    }
    case MSG_KEY:
        // Enter or Space on the focused button: drawn pressed, then released at once
        s->pressed = 1;
        RedrawNow(d);
        return release(d, action);
    case MSG_CLICK:
        if (LeftDown()) {
            s->pressed = 1;
            RedrawNow(d);
        }
        return D_O_K;
    case MSG_LOSTMOUSE:
        s->pressed = 0;
        return D_O_K;
    default:
        return d_button_proc(msg, d, c);
    }
}

// ---- waiting for input -----------------------------------------------------------------------

namespace {

std::mutex s_inputLock;
std::condition_variable s_inputCame;
unsigned s_inputs = 0, s_inputsSeen = 0;           // under s_inputLock
std::chrono::steady_clock::time_point s_lastInput; // under s_inputLock
// Buttons pressed that the dialogs have not yet had whole rounds to see, and the rounds ended
// since the last press (under s_inputLock).
int s_held = 0, s_heldRounds = 0;
unsigned s_draws = 0, s_drawsSeen = 0; // the dialogs' thread only
int s_wakeWithin = -1;

// How long a round that drew nothing waits when nobody asked for less: what comes without input
// (a frame of the play view) asks for its time itself.
constexpr int kIdleWaitMs = 250;
// A press is shown held until this many rounds of the dialogs have ended after it: at least one
// whole round, whose first look at the buttons sees it, however soon it was released.
constexpr int kHeldRounds = 3;
// For this long after input Allegro's own loops (a menu, the file selector) poll as they were
// written to: what they do in answer may take them a few rounds.
constexpr auto kBusyAfterInput = std::chrono::milliseconds(250);

// The buttons as the GUI read them before the pressed ones were added (Allegro's own reading,
// or what a harness installed).
int (*s_readButtons)() = nullptr;

void on_mouse(int flags) {
    const int pressed = ((flags & MOUSE_FLAG_LEFT_DOWN) ? 1 : 0) | ((flags & MOUSE_FLAG_RIGHT_DOWN) ? 2 : 0) |
                        ((flags & MOUSE_FLAG_MIDDLE_DOWN) ? 4 : 0);
    if (pressed) {
        std::lock_guard<std::mutex> hold(s_inputLock);
        s_held |= pressed;
        s_heldRounds = 0;
    }
    InputArrived();
}

void on_key(int) {
    InputArrived();
}

int read_buttons() {
    if (s_readButtons) return s_readButtons();
    if (mouse_needs_poll()) poll_mouse();
    return mouse_b;
}

// The GUI's reading of the buttons: those down, and those pressed that it may not have seen yet.
int buttons_with_presses() {
    const int down = read_buttons();
    std::lock_guard<std::mutex> hold(s_inputLock);
    return down | s_held;
}

bool press_held() {
    std::lock_guard<std::mutex> hold(s_inputLock);
    return s_held != 0;
}

// Whether the user is at work: a button down or a press not yet seen whole, or input a moment
// ago.
bool user_busy() {
    if (read_buttons() || CloseRequested) return true;
    std::lock_guard<std::mutex> hold(s_inputLock);
    return s_held != 0 || std::chrono::steady_clock::now() - s_lastInput < kBusyAfterInput;
}

// Allegro's own loops that wait for the user (an open menu of the main dialog, the file
// selector, a list held by the mouse) sleep a millisecond a round. Their rests on the dialogs'
// thread go through the timer driver's copy below: a round of theirs ends there, and while the
// user is not at work it waits for input as the editor's own dialogs do.
TIMER_DRIVER s_restingDriver;
TIMER_DRIVER *s_realDriver = nullptr; // kept once taken: a rest begun on another thread ends in it
bool s_resting = false;
std::thread::id s_dialogThread;

void rest_until_input(unsigned ms, void (*callback)()) {
    if (callback || std::this_thread::get_id() != s_dialogThread || !g_ui.waitForInput) {
        s_realDriver->rest(ms, callback);
        return;
    }
    EndOfRound();
    if (user_busy()) {
        s_realDriver->rest(ms, nullptr);
        return;
    }
    g_ui.waitForInput(kIdleWaitMs);
}

} // namespace

void InputArrived() {
    {
        std::lock_guard<std::mutex> hold(s_inputLock);
        s_inputs++;
        s_lastInput = std::chrono::steady_clock::now();
    }
    s_inputCame.notify_one();
}

void InstallInputWakeups() {
    mouse_callback = on_mouse;
    keyboard_lowlevel_callback = on_key;
    if (gui_mouse_b != buttons_with_presses) {
        s_readButtons = gui_mouse_b;
        gui_mouse_b = buttons_with_presses;
    }
}

void EndOfRound() {
    std::lock_guard<std::mutex> hold(s_inputLock);
    if (s_held && ++s_heldRounds >= kHeldRounds) s_held = 0;
}

void RestUntilInput(bool on) {
    if (on && !s_resting && timer_driver && timer_driver != &s_restingDriver && timer_driver->rest) {
        s_realDriver = timer_driver;
        s_restingDriver = *timer_driver;
        s_restingDriver.rest = rest_until_input;
        s_dialogThread = std::this_thread::get_id();
        timer_driver = &s_restingDriver;
        s_resting = true;
    } else if (!on && s_resting) {
        // the timer removed meanwhile (a fatal report) stays removed
        if (timer_driver == &s_restingDriver) timer_driver = s_realDriver;
        s_resting = false;
    }
}

void NoteDrawn() {
    s_draws++;
}

void WakeWithin(int ms) {
    if (ms < 0) ms = 0;
    if (s_wakeWithin < 0 || ms < s_wakeWithin) s_wakeWithin = ms;
}

void WaitForInput(int ms) {
    std::unique_lock<std::mutex> hold(s_inputLock);
    s_inputCame.wait_for(hold, std::chrono::milliseconds(ms), [] { return s_inputs != s_inputsSeen; });
    s_inputsSeen = s_inputs;
}

// The window's title: the program, the animation file and whether it has edits not saved.
static void show_title() {
    static std::string shown;
    EditorState *e = g_editor;
    std::string title = "Tovrin";
    if (e && e->airPath[0]) {
        title += " - ";
        title += e->airPath;
        if (e->copyModified[0]) title += " (edited)";
    }
    if (title == shown) return;
    shown = title;
    set_window_title(title.c_str());
}

int IdleProc(int msg, DIALOG *, int) {
    if (msg != MSG_IDLE) return D_O_K;
    show_title();
    EndOfRound();
    int ms = kIdleWaitMs;
    if (s_wakeWithin >= 0 && s_wakeWithin < ms) ms = s_wakeWithin;
    s_wakeWithin = -1;
    // a press the dialogs are still to see, or a request to close, is worked on at once
    if (s_draws != s_drawsSeen || CloseRequested || press_held()) ms = 0;
    s_drawsSeen = s_draws;
    if (ms > 0 && g_ui.waitForInput) g_ui.waitForInput(ms);
    return D_O_K;
}
