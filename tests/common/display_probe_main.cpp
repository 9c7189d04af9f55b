// tk_test_display_probe window|opengl: whether a program can open a window on the X display
// named by DISPLAY (window), and draw there with OpenGL 2.0 or later (opengl). Exit code 0 when
// it can; otherwise 1 with the reason on standard output. The tests that need a display or
// OpenGL ask it (tests/common/display_probe.h) and skip with its reason: the OpenGL driver is
// loaded in this process, never in theirs.
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int Missing(const char *why, const char *display) {
    std::printf("%s (DISPLAY=%s)\n", why, display);
    return 1;
}

} // namespace

int main(int argc, char **argv) {
    const bool opengl = argc == 2 && std::strcmp(argv[1], "opengl") == 0;
    if (argc != 2 || (!opengl && std::strcmp(argv[1], "window") != 0)) {
        std::fprintf(stderr, "usage: tk_test_display_probe window|opengl\n");
        return 2;
    }
    const char *name = std::getenv("DISPLAY");
    if (!name || !*name) {
        std::printf("no X display: DISPLAY is not set (scripts/test runs the tests on a virtual one)\n");
        return 1;
    }
    Display *d = XOpenDisplay(name);
    if (!d) return Missing("the X display does not take clients", name);
    int status = 0;
    if (opengl) {
        int errorBase = 0, eventBase = 0;
        int attributes[] = {GLX_RGBA, GLX_RED_SIZE,     8,   GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE,
                            8,        GLX_DOUBLEBUFFER, None};
        XVisualInfo *visual = nullptr;
        GLXContext context = nullptr;
        Window window = 0;
        if (!glXQueryExtension(d, &errorBase, &eventBase)) {
            status = Missing("no OpenGL on the X display: it has no GLX extension", name);
        } else if (!(visual = glXChooseVisual(d, DefaultScreen(d), attributes))) {
            status = Missing("no OpenGL on the X display: no double-buffered true-colour visual", name);
        } else if (!(context = glXCreateContext(d, visual, nullptr, True))) {
            status = Missing("no OpenGL on the X display: no context could be made", name);
        } else {
            XSetWindowAttributes set{};
            set.colormap = XCreateColormap(d, RootWindow(d, visual->screen), visual->visual, AllocNone);
            window = XCreateWindow(d, RootWindow(d, visual->screen), 0, 0, 16, 16, 0, visual->depth,
                                   InputOutput, visual->visual, CWColormap, &set);
            const char *version = nullptr;
            if (glXMakeCurrent(d, window, context)) version = (const char *)glGetString(GL_VERSION);
            if (!version) {
                status = Missing("no OpenGL on the X display: its context cannot be used", name);
            } else if (std::atoi(version) < 2) {
                std::printf("OpenGL %s on the X display is older than 2.0 (DISPLAY=%s)\n", version, name);
                status = 1;
            }
            glXMakeCurrent(d, None, nullptr);
            XDestroyWindow(d, window);
            XFreeColormap(d, set.colormap);
            glXDestroyContext(d, context);
        }
        if (visual) XFree(visual);
    }
    XCloseDisplay(d);
    return status;
}
