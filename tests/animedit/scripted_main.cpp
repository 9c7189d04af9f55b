// tovrin driven by an input script, for the whole-program test only:
//   tovrin_scripted <script> [<sff> <air>]
// The script stands in for the mouse (through the GUI's mouse hooks) and the keyboard
// (simulated key presses); it advances one step each time the dialog manager polls the
// mouse buttons. Lines:
//   move X Y          the pointer to screen position (X, Y)
//   down / up         the left button;   rdown / rup   the right button
//   wait N            N polls
//   key ASCII SCAN    a key press (scancode and character)
//   status TEXT       waits until the status line begins with TEXT
//   band X1 Y1 X2 Y2  waits until the rubber band runs from (X1, Y1) to (X2, Y2) (view pixels)
//   slot I X1 Y1 X2 Y2  waits until box slot I holds the box
// The waiting steps fail the run after 20000 polls.
//   capture NAME      writes NAME.ready and waits until NAME.go exists (the test captures
//                     the window meanwhile)
//   select PATH       the next answer of the file selector (one that has none is cancelled)
//   focus I           waits until object I of the main dialog has the keyboard's focus
#include <allegro.h>

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "animedit/app/editor.h"

namespace {

struct Step {
    std::string op, text;
    int a = 0, b = 0;
    int v[5] = {0, 0, 0, 0, 0};
};

std::vector<Step> s_steps;
std::deque<std::string> s_selects;
size_t s_at = 0;
int s_count = 0, s_x = 0, s_y = 0, s_buttons = 0;
// Allegro's own threads read the mouse hooks too; only the dialog's thread moves the script.
pthread_t s_dialogThread;

bool exists(const std::string &path) {
    return access(path.c_str(), F_OK) == 0;
}

void advance() {
    if (s_at >= s_steps.size()) return;
    const Step &s = s_steps[s_at];
    bool done = true;
    if (s.op == "move") {
        s_x = s.a;
        s_y = s.b;
    } else if (s.op == "down") {
        s_buttons |= 1;
    } else if (s.op == "up") {
        s_buttons &= ~1;
    } else if (s.op == "rdown") {
        s_buttons |= 2;
    } else if (s.op == "rup") {
        s_buttons &= ~2;
    } else if (s.op == "wait") {
        done = ++s_count >= s.a;
    } else if (s.op == "key") {
        simulate_keypress((s.b << 8) | s.a);
    } else if (s.op == "status") {
        done = strncmp(StatusText, s.text.c_str(), s.text.size()) == 0;
        if (!done && ++s_count > 20000) {
            fprintf(stderr, "script: the status line reads \"%s\", not \"%s\"\n", StatusText, s.text.c_str());
            exit(3);
        }
    } else if (s.op == "band" || s.op == "slot") {
        EditorState *e = g_editor;
        int have[4] = {e->selStartX, e->selStartY, e->selEndX, e->selEndY};
        const int *want = s.v;
        if (s.op == "slot") {
            memcpy(have, e->slots[s.v[0]], sizeof have);
            want = s.v + 1;
        }
        done = memcmp(have, want, sizeof have) == 0;
        if (!done && ++s_count > 20000) {
            fprintf(stderr, "script: %s holds %d,%d %d,%d\n", s.op.c_str(), have[0], have[1], have[2],
                    have[3]);
            exit(3);
        }
    } else if (s.op == "focus") {
        done = (MainDialog[s.a].flags & D_GOTFOCUS) != 0;
        if (!done && ++s_count > 20000) {
            int at = -1;
            for (int i = 0; MainDialog[i].proc; i++)
                if (MainDialog[i].flags & D_GOTFOCUS) at = i;
            fprintf(stderr, "script: the focus is on object %d, not %d\n", at, s.a);
            exit(3);
        }
    } else if (s.op == "select") {
        s_selects.push_back(s.text);
    } else if (s.op == "capture") {
        FILE *f = fopen((s.text + ".ready").c_str(), "w");
        if (f) fclose(f);
        for (int i = 0; i < 6000 && !exists(s.text + ".go"); i++)
            usleep(10000);
    }
    if (done) {
        s_at++;
        s_count = 0;
    }
}

int mouse_x_hook() {
    return s_x;
}
int mouse_y_hook() {
    return s_y;
}
int mouse_z_hook() {
    return 0;
}
int mouse_b_hook() {
    if (pthread_equal(pthread_self(), s_dialogThread)) advance();
    return s_buttons;
}

int scripted_select(const char *, char *path, const char *, int size) {
    if (s_selects.empty()) return 0;
    snprintf(path, (size_t)size, "%s", s_selects.front().c_str());
    s_selects.pop_front();
    return 1;
}

bool load_script(const char *path) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        Step s;
        if (!(ls >> s.op)) continue;
        if (s.op == "status" || s.op == "capture" || s.op == "select") {
            std::getline(ls >> std::ws, s.text);
        } else if (s.op == "band" || s.op == "slot") {
            for (int &v : s.v)
                ls >> v;
            if (s.op == "slot" && (s.v[0] < 0 || s.v[0] >= BOX_SLOTS)) return false;
        } else {
            ls >> s.a >> s.b;
        }
        s_steps.push_back(s);
    }
    return true;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2 || !load_script(argv[1])) {
        fprintf(stderr, "usage: tovrin_scripted <script> [<sff> <air>] (other names as tovrin takes them)\n");
        return 2;
    }
    s_dialogThread = pthread_self();
    gui_mouse_x = mouse_x_hook;
    gui_mouse_y = mouse_y_hook;
    gui_mouse_z = mouse_z_hook;
    gui_mouse_b = mouse_b_hook;
    g_ui.fileSelect = scripted_select;
    // the script is the input: it moves on as the dialogs ask for the mouse, which they do
    // without waiting
    g_ui.waitForInput = nullptr;
    // tovrin's own command line: the names after the script
    argv[1] = argv[0];
    return Tovrin_Main(argc - 1, argv + 1);
}
END_OF_MAIN()
