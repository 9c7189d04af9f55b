// Render mode 2: the borderless full-screen window, on the X11 window system under SDL 1.2.
// The window is stripped of its frame and laid over its screen, or given its frame and place
// back; the GL context and everything made in it stay (SDL's window is resized, not re-made).
#include <SDL/SDL.h>
#include <SDL/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "engine/graphics/backends/opengl.h"
#include "engine/graphics/render.h"

namespace {

// The window as it was before the switch.
struct SavedWindow {
    int x, y, width, height;       // the frame window on the root window
    int clientWidth, clientHeight; // the drawing area
} s_saved;

// The window manager's frame on or off (the Motif hints every window manager reads).
void SetFrame(Display *display, Window window, bool on) {
    struct {
        unsigned long flags, functions, decorations;
        long inputMode;
        unsigned long status;
    } hints = {2, 0, on ? 1ul : 0ul, 0, 0};
    const Atom atom = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(display, window, atom, atom, 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(&hints), 5);
}

} // namespace

int GL_SetBorderlessFullscreen(int on) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) <= 0 || info.subsystem != SDL_SYSWM_X11) return 0;
    Display *display = info.info.x11.display;
    const Window frame = info.info.x11.wmwindow, drawing = info.info.x11.window;
    if (!display || !frame || !drawing || !info.info.x11.lock_func || !info.info.x11.unlock_func) return 0;
    info.info.x11.lock_func();
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, frame, &attributes)) {
        info.info.x11.unlock_func();
        return 0;
    }
    int width, height;
    if (on) {
        Window child;
        int x = 0, y = 0;
        XTranslateCoordinates(display, frame, attributes.root, 0, 0, &x, &y, &child);
        s_saved = {x, y, attributes.width, attributes.height, g_Video.windowWidth, g_Video.windowHeight};
        // The window's screen as the monitor (its origin at 0, 0).
        width = WidthOfScreen(attributes.screen);
        height = HeightOfScreen(attributes.screen);
        SetFrame(display, frame, false);
        XMoveResizeWindow(display, frame, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
        XResizeWindow(display, drawing, static_cast<unsigned>(width), static_cast<unsigned>(height));
        XRaiseWindow(display, frame);
    } else {
        width = s_saved.clientWidth;
        height = s_saved.clientHeight;
        SetFrame(display, frame, true);
        XMoveResizeWindow(display, frame, s_saved.x, s_saved.y, static_cast<unsigned>(s_saved.width),
                          static_cast<unsigned>(s_saved.height));
        XResizeWindow(display, drawing, static_cast<unsigned>(width), static_cast<unsigned>(height));
    }
    XSync(display, False);
    info.info.x11.unlock_func();
    // The driver takes the drawable's new size at the next swap.
    SDL_GL_SwapBuffers();
    g_Video.windowWidth = width;
    g_Video.windowHeight = height;
    g_Video.borderless = on ? 1 : 0;
    // The screen target takes the new size (viewport and projection follow).
    if (!g_RenderTarget.set) {
        GL_BindTarget(nullptr);
        Render_SelectTarget(nullptr, 0);
    }
    return 1;
}
