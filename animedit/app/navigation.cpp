// Navigation panel, Action/Elem Select and Action Select, box slots, the collision buttons
// with the Clsn Options dialogs, and the play dialog.
#include <allegro.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "animedit/app/editor.h"
#include "animedit/app/widgets.h"
#include "animedit/base/lib.h"
#include "animedit/base/ticktimer.h"
#include "animedit/gfx/animplayer.h"
#include "animedit/gfx/target.h"
#include "animedit/gfx/text.h"

// Steps through actions and elements, moves collision boxes between the rubber band, the slots and
// the shown element, and runs the play dialog. The parts meet in EditorState: the panel's arrows
// and the Action/Elem Select dialog change its action and element and raise NavChanged, while the
// collision buttons work on its slots. The two text fields carry the choice between the panel,
// that dialog and the action list, each handing over as it closes. The dialogs are static tables,
// so row positions and d1 values are a contract between the tables and the procedures that open or
// serve them.
#define FIELDS565(r, g, b) (((r) << 11) | ((g) << 5) | (b))
// Greys in 5-6-5 layout: green has six bits against five for red and blue, so its number is
// doubled to keep the tone neutral. B2 is 16<<11 | 32<<5 | 16 = 0x8410.
enum { B1 = FIELDS565(8, 16, 8), B2 = FIELDS565(16, 32, 16), B3 = FIELDS565(20, 40, 20) };
#define TXT(s) ((void *)(s))

// The edit rows point straight at these buffers, so typing changes them without a copy step. The
// rows allow four characters, which needs five bytes with the terminator; eight leaves room.
static char s_actionId[8] = "0";
static char s_element[8] = "1";

char *ActionIdField() {
    return s_actionId;
}
char *ElementField() {
    return s_element;
}

// The field must hold at least five bytes. For 7 the copy brings '7', its terminator and two bytes
// of no meaning, and the text ends at the inner terminator; the zero at field[4] matters once the
// number fills all four places.
void SetField(char *field, int value) {
    char text[16];
    snprintf(text, sizeof text, "%i", value);
    memcpy(field, text, 4);
    field[4] = 0;
}

// A state's index is the row's place in its table. Rows without a state leave their index unused,
// so inserting a row means renumbering the ones after it.
static ObjectState s_select[9], s_list[3], s_opt1[8], s_opt2[8], s_play[12];

// NavigatorProc opens this with the focus on row 2, the Action ID field, so that row has to keep
// its place. The 13 on the OK row makes Enter its shortcut key.
DIALOG ActionElemDialog[] = {
    {FrameProc, 199, 86, 120, 80, 0, B2, 0, 0, 0, 0, TXT("Action/Elem Select"), nullptr, &s_select[0]},
    {LabelProc, 202, 99, 40, 6, 0, B2, 0, 0, 1, 0, TXT("Action ID"), nullptr, &s_select[1]},
    {d_edit_proc, 245, 97, 40, 10, B3, B1, 0, 0, 4, 0, s_actionId, nullptr, nullptr},
    {ChooseButtonProc, 287, 97, 30, 10, 0, B3, 0, 0, 0, 0, TXT("Choose"), nullptr, &s_select[3]},
    {LabelProc, 202, 109, 42, 6, 0, B2, 0, 0, 1, 0, TXT("Element no"), nullptr, &s_select[4]},
    {d_edit_proc, 245, 107, 40, 10, B3, B1, 0, 0, 4, 0, s_element, nullptr, nullptr},
    {SelectOkProc, 202, 147, 55, 16, 0, B2, 13, D_EXIT, 0, 0, TXT("OK"), nullptr, nullptr},
    {d_button_proc, 261, 147, 55, 16, 0, B2, 0, D_EXIT, 0, 0, TXT("Cancel"), nullptr, nullptr},
    {SubDialogCloseProc, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr},
    {IdleProc, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr},
    {nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr},
};

// choose_action sets d1 of row 1 before opening and gives that row the focus, so the list must
// stay second. D_EXIT on it lets a double click close the dialog with the row chosen.
DIALOG ActionSelectDialog[] = {
    {FrameProc, 199, 86, 120, 80, 0, B2, 0, 0, 0, 0, TXT("Action Select"), nullptr, &s_list[0]},
    {ActionListProc, 201, 96, 116, 68, 0, B2, 0, D_EXIT, 0, 0, (void *)ActionListGetter, nullptr, nullptr},
    {SubDialogCloseProc, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr},
    {IdleProc, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr},
    {nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr},
};

// K is the box kind, 1 or 2, and goes into d1 of the check box and the OK row. The Get boxes row
// takes K + 1 instead, since clsn_action numbers its commands differently: kind 1 gives command 2,
// kind 2 gives command 3. clsn_action also sets the check mark through row 1, so the check box
// must stay there.
#define TK_CLSN_OPTIONS(Name, States, K, Title, Functions)                                                   \
    DIALOG Name[] = {                                                                                        \
        {FrameProc, 199, 105, 120, 40, 0, B2, 0, 0, 0, 0, TXT(Title), nullptr, &States[0]},                  \
        {DefaultCheckProc, 202, 116, 15, 8, 0, B2, 'd', 0, K, 0, TXT(""), nullptr, &States[1]},              \
        {LabelProc, 215, 118, 60, 6, 0, B2, 0, 0, 1, 0, TXT("Set as Default"), nullptr, &States[2]},         \
        {ClsnOptionsOkProc, 202, 126, 55, 16, 0, B2, 0, D_EXIT, K, 0, TXT("OK"), nullptr, nullptr},          \
        {d_button_proc, 261, 126, 55, 16, 0, B2, 0, D_EXIT, 0, 0, TXT("Cancel"), nullptr, nullptr},          \
        {FrameProc, 199, 145, 120, 40, 0, B2, 0, 0, 0, 0, TXT(Functions), nullptr, &States[5]},              \
        {ClsnButtonProc, 205, 158, 50, 10, 0, B3, 0, 0, K + 1, 0, TXT("Get boxes"), nullptr, &States[6]},    \
        {SubDialogCloseProc, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr},                       \
        {IdleProc, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr},                                 \
        {nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr},                                  \
    };

TK_CLSN_OPTIONS(Clsn1OptionsDialog, s_opt1, 1, "Clsn1 Options", "Clsn1 Functions")
TK_CLSN_OPTIONS(Clsn2OptionsDialog, s_opt2, 2, "Clsn2 Options", "Clsn2 Functions")

DIALOG PlayDialog[] = {
    {PlayViewProc, 2, 15, 237, 215, 0, B2, 0, 0, 0, 0, nullptr, nullptr, &s_play[0]},
    {PlayButtonProc, 242, 92, 74, 10, 0, B3, 0, 0, 1, 0, TXT("Stop Anim"), nullptr, &s_play[1]},
    {FrameProc, 239, 188, 80, 42, 0, B2, 0, 0, 0, 0, TXT("Options"), nullptr, &s_play[2]},
    {ShowClsn1CheckProc, 238, 199, 15, 8, 0, B2, '1', D_SELECTED, 0, 0, TXT(""), nullptr, &s_play[3]},
    {LabelProc, 255, 201, 45, 6, 0, B2, 0, 0, 1, 0, TXT("Show Clsn1"), nullptr, &s_play[4]},
    {ShowClsn2CheckProc, 238, 209, 15, 8, 0, B2, '2', D_SELECTED, 0, 0, TXT(""), nullptr, &s_play[5]},
    {LabelProc, 255, 211, 45, 6, 0, B2, 0, 0, 1, 0, TXT("Show Clsn2"), nullptr, &s_play[6]},
    {ShowAxisCheckProc, 238, 219, 15, 8, 0, B2, 'x', D_SELECTED, 0, 0, TXT(""), nullptr, &s_play[7]},
    {LabelProc, 255, 221, 40, 6, 0, B2, 0, 0, 1, 0, TXT("Show Axis"), nullptr, &s_play[8]},
    {ZoomInKeyProc, 0, 0, 1, 1, 0, 0, '+', 0, 0, 0, nullptr, nullptr, nullptr},
    {ZoomOutKeyProc, 0, 0, 1, 1, 0, 0, '-', 0, 0, 0, nullptr, nullptr, nullptr},
    {SubDialogCloseProc, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr},
    {IdleProc, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr},
    {nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr},
};

// Says nothing about the animation set: code that reads the action count tests anims for itself.
static bool files_loaded() {
    return g_editor && g_editor->sprites && g_editor->player;
}

// Elements count from 0 in the state and from 1 in the field; SelectOkProc takes the 1 off again.
static void write_fields() {
    SetField(s_actionId, g_editor->actionNumber);
    SetField(s_element, g_editor->elementIndex + 1);
}

// The status line says why a command does nothing: no files are open, or the element shown has
// nothing for it. Redraws the status line.
static void say_why(const char *format, ...) __attribute__((format(printf, 1, 2)));
static void say_why(const char *format, ...) {
    char text[STATUS_SIZE];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    // The text is formatted already, so it goes through "%s": a per cent sign that came in with an
    // argument must not be read as a format again.
    SetStatus("%s", text);
    StatusChanged = 1;
}

// ---- navigation panel --------------------------------------------------------------------------

static int s_zone = 1, s_navRedraw = 0, s_armed = 0;

// What the panel shows: the player's action and element and their counts, as last drawn.
struct NavShown {
    // Compared by address and not followed, so a replaced player at another address counts as a
    // change even when all four numbers are the same.
    const AnimationPlayer *player;
    int32_t action, actions, element, elements;
    bool operator!=(const NavShown &o) const {
        return player != o.player || action != o.action || actions != o.actions || element != o.element ||
               elements != o.elements;
    }
};
static NavShown s_navShown;

// Actions are shown by index from 0, so their total is the last index; elements are shown from 1,
// so theirs is the count. With 12 actions and 7 elements the start reads "Act 0/11" and "Elem
// 1/7". Without a player the result equals the initial s_navShown, and the idle check sees no
// change.
static NavShown nav_now() {
    EditorState *e = g_editor;
    if (!e->player) return NavShown{};
    AnimationAction *a = AnimationPlayer_Action(e->player);
    return NavShown{e->player, e->player->actionIndex, e->anims ? e->anims->actionCount - 1 : -1,
                    e->player->elementIndex + 1, a ? a->elementCount : 0};
}

// Zone 2 has two boxes, the action and the element one, and both sink together because either
// opens the same dialog.
static void nav_box(int zone, int x1, int y1, int x2, int y2) {
    if (s_zone == zone)
        DrawSunkenBox(x1, y1, x2, y2);
    else
        DrawRaisedBox(x1, y1, x2, y2);
}

// The second drawing one pixel to the right thickens the stroke. A pressed arrow shifts by one
// pixel both ways, along with its sunken box.
static void nav_arrow(int zone, const char *arrow, int x, int y) {
    int o = s_zone == zone ? 1 : 0;
    Text_DrawLeft(arrow, g_editor->smallFont, x + o, y + o, 0);
    Text_DrawLeft(arrow, g_editor->smallFont, x + 1 + o, y + o, 0);
}

// Zones 1 and 3 step the action, 11 and 13 the element, and 2 is either middle box. Column 11 and
// column w - 12 belong to no zone: at w = 80 the middle runs from 12 to 67 and the right arrow
// from 69 to 79. A result of 0 means nothing was hit.
static int nav_pick(const DIALOG *d, int rx, int ry) {
    int w = d->w, h = d->h;
    if (rx >= 0 && rx < 11 && ry >= 0 && ry < 12) return 1;
    if (rx >= 12 && rx <= w - 13 && ((ry >= 0 && ry < 12) || (ry >= h - 10 && ry < h))) return 2;
    if (rx >= w - 11 && rx <= w - 1 && ry >= 0 && ry < 12) return 3;
    if (rx >= 0 && rx < 11 && ry >= h - 10 && ry < h) return 11;
    if (rx >= w - 11 && rx <= w - 1 && ry >= h - 10 && ry < h) return 13;
    return 0;
}

// s_zone is the part held down, 0 for none, and s_armed allows one step per press. Arrow presses
// change the state's selection and raise the flags; the player is not moved here, and the panel
// repaints in an idle round once the player shows something else.
int NavigatorProc(int msg, DIALOG *d, int c) {
    EditorState *e = g_editor;
    ObjectState *st = State(d);
    // Runs ahead of the message itself, so a release is noticed by whatever message comes next.
    // s_zone starts at 1, which makes the first call without a button held arm the panel and ask
    // for a drawing.
    if (!gui_mouse_b() && s_zone != 0) {
        s_zone = 0;
        s_navRedraw = 1;
        s_armed = 1;
    }
    switch (msg) {
    case MSG_START:
        MakeObjectBitmap(d);
        return D_O_K;
    case MSG_END:
        FreeObjectBitmap(d);
        return D_O_K;
    case MSG_DRAW: {
        ObjectCanvas canvas(d, st->bitmap);
        if (!canvas.ok()) return D_O_K;
        int w = d->w, h = d->h;
        Target_Clear(d->bg);
        nav_box(1, 0, 0, 10, 10);
        nav_box(2, 12, 0, w - 13, 10);
        nav_box(3, w - 11, 0, w - 1, 10);
        nav_box(11, 0, h - 11, 10, h - 1);
        nav_box(2, 12, h - 11, w - 13, h - 1);
        nav_box(13, w - 11, h - 11, w - 1, h - 1);
        nav_arrow(1, "<", 4, 7);
        nav_arrow(3, ">", w - 8, 7);
        nav_arrow(11, "<", 4, h - 4);
        nav_arrow(13, ">", w - 8, h - 4);
        // Records what this drawing shows; the idle check compares against it, and would repaint
        // in every round if it were left stale.
        s_navShown = nav_now();
        // the focus is on what Enter or Space opens: the action and element boxes
        if (d->flags & D_GOTFOCUS) {
            DrawFocusRect(13, 1, w - 14, 9);
            DrawFocusRect(13, h - 10, w - 14, h - 2);
        }
        if (e->player) {
            int o = s_zone == 2 ? 1 : 0;
            Text_PrintfLeft(e->smallFont, 15 + o, 7 + o, 0, "Act %i/%i", s_navShown.action,
                            s_navShown.actions);
            Text_PrintfLeft(e->smallFont, 15 + o, h - 4 + o, 0, "Elem %i/%i", s_navShown.element,
                            s_navShown.elements);
        }
        return D_O_K;
    }
    case MSG_KEY:
    case MSG_CLICK: {
        if (!files_loaded()) {
            if (msg == MSG_KEY || LeftDown()) say_why("%s", "Action/Elem: no animation is open");
            return D_O_K;
        }
        if (msg == MSG_KEY)
            s_zone = 2;
        else if (!gui_mouse_b())
            return D_O_K;
        bool wasActive = s_zone != 0;
        if (s_zone == 0) {
            // A press that is not the left button picks no zone and just asks for a repaint.
            if (!LeftDown()) {
                s_navRedraw = 1;
                return D_O_K;
            }
            int rx, ry;
            PointerInObject(d, &rx, &ry);
            s_zone = nav_pick(d, rx, ry);
        }
        if (s_zone == 2) {
            s_navRedraw = 1;
            // popup_dialog does not return until the dialog closes, so the panel is repainted by
            // hand first. With the mouse button still held this shows the boxes sunken; after a
            // key the release check has already put s_zone back to 0, and they are drawn raised.
            object_message(d, MSG_IDLE, 0);
            write_fields();
            int focus = 2;
            popup_dialog(ActionElemDialog, focus);
            s_navRedraw = 1;
            s_zone = 0;
            return D_REDRAW;
        }
        // Stepping disarms the panel, so holding the button down gives one step; the release arms
        // it again.
        if (s_zone != 0 && s_armed) {
            int count = e->anims ? e->anims->actionCount : 0;
            AnimationAction *a = AnimationPlayer_Action(e->player);
            // With no action to count, 1 makes both element arrows come back to the first element
            // from index 0.
            int elements = a ? a->elementCount : 1;
            switch (s_zone) {
            case 1:
                // Both directions wrap around: with 12 actions, back from index 0 goes to 11 and
                // forward from 11 to 0. A new action starts at its first element, as the old index
                // may lie past its end.
                e->actionIndex = e->actionIndex - 1 < 0 ? count - 1 : e->actionIndex - 1;
                e->actionNumber = AnimationPlayer_ActionNumberAt(e->player, e->actionIndex);
                e->elementIndex = 0;
                break;
            case 3:
                e->actionIndex = e->actionIndex + 1 >= count ? 0 : e->actionIndex + 1;
                e->actionNumber = AnimationPlayer_ActionNumberAt(e->player, e->actionIndex);
                e->elementIndex = 0;
                break;
            case 11:
                e->elementIndex = e->elementIndex - 1 < 0 ? elements - 1 : e->elementIndex - 1;
                break;
            case 13:
                e->elementIndex = e->elementIndex + 1 >= elements ? 0 : e->elementIndex + 1;
                break;
            }
            (void)wasActive;
            s_armed = 0;
            NavChanged = 1;
            SelectionChanged = 1;
            write_fields();
        }
        s_navRedraw = 1;
        return D_O_K;
    }
    case MSG_IDLE:
        // the player moved (a reload, a reverted file, another file opened): the panel follows
        if (s_navRedraw || nav_now() != s_navShown) {
            RedrawNow(d);
            s_navRedraw = 0;
        }
        return D_O_K;
    }
    return d_button_proc(msg, d, c);
}

// ---- Action/Elem Select and Action Select ------------------------------------------------------

int SelectOkProc(int msg, DIALOG *d, int c) {
    // As the dialog ends, the typed texts become the selection. The number is looked up to give
    // the index, which is -1 without a player, and element 1 in the field is stored as 0.
    if (msg == MSG_END) {
        EditorState *e = g_editor;
        e->actionNumber = Lib_Atoi(s_actionId);
        e->actionIndex = e->player ? AnimationPlayer_FindAction(e->player, 0, e->actionNumber) : -1;
        e->elementIndex = Lib_Atoi(s_element) - 1;
        NavChanged = 1;
        SetStatus("%s", "");
        StatusChanged = 1;
    }
    return d_button_proc(msg, d, c);
}

// Looks up the number now in the field, not the state's, so the list opens on what was typed, or
// on the first row when there is no such action. The list puts its choice into the fields as it
// closes, hence the redraw of the dialog beneath.
static int choose_action(DIALOG *) {
    int32_t i = g_editor->player ? AnimationPlayer_FindAction(g_editor->player, 0, Lib_Atoi(s_actionId)) : -1;
    ActionSelectDialog[1].d1 = i < 0 ? 0 : i;
    popup_dialog(ActionSelectDialog, 1);
    broadcast_dialog_message(MSG_DRAW, 0);
    return 1;
}

int ChooseButtonProc(int msg, DIALOG *d, int c) {
    return PushButton(msg, d, c, choose_action, CentredCaption);
}

int ActionListProc(int msg, DIALOG *d, int c) {
    // The element goes back to 1 with the new action, since the element typed before belonged to
    // another one.
    if (msg == MSG_END && g_editor->player) {
        SetField(s_actionId, AnimationPlayer_ActionNumberAt(g_editor->player, d->d1));
        SetField(s_element, 1);
    }
    return d_text_list_proc(msg, d, c);
}

// Allegro's list protocol: a negative index asks for the row count through size, any other for the
// text of that row. The text lives in one shared buffer and lasts until the next call.
const char *ActionListGetter(int index, int *size) {
    EditorState *e = g_editor;
    if (index < 0) {
        if (size) *size = e && e->anims ? e->anims->actionCount : 0;
        return nullptr;
    }
    snprintf(e->listText, sizeof e->listText, "%i", AnimationPlayer_ActionNumberAt(e->player, index));
    return e->listText;
}

// ---- box slots ---------------------------------------------------------------------------------

// The slot takes the rubber band as it is drawn: in the sprite's pixels from the axis.
static int store_slot(DIALOG *d) {
    // The band is already free of zoom and view position, so it is copied as it stands. d1 indexes
    // the slots and must lie from 0 to 9.
    memcpy(g_editor->slots[d->d1], g_editor->band, sizeof g_editor->band);
    return 1;
}

static void slot_caption(DIALOG *d, bool pressed) {
    char caption[16];
    // Captions follow the digit keys' order: d1 0 reads SAVE1, 8 reads SAVE9 and 9 reads SAVE0.
    snprintf(caption, sizeof caption, "SAVE%i", d->d1 < 9 ? d->d1 + 1 : 0);
    int o = pressed ? 1 : 0;
    Text_DrawLeft(caption, g_editor->smallFont, d->w / 2 - 10 + o, d->h / 2 + 1 + o, (uint16_t)d->fg);
}

int BoxSlotProc(int msg, DIALOG *d, int c) {
    // Each start of the dialog holding the button empties its slot, so boxes stored in a slot last
    // as long as that dialog runs.
    if (msg == MSG_START && d->d1 >= 0 && d->d1 < BOX_SLOTS)
        memset(g_editor->slots[d->d1], 0, 4 * sizeof(int32_t));
    return PushButton(msg, d, c, store_slot, slot_caption);
}

static int clear_slots(DIALOG *) {
    memset(g_editor->slots, 0, sizeof g_editor->slots);
    return 1;
}

static void clear_caption(DIALOG *d, bool pressed) {
    int o = pressed ? 1 : 0;
    Text_DrawLeft("CLEAR", g_editor->smallFont, d->w / 2 - 11 + o, d->h / 2 + 1 + o, (uint16_t)d->fg);
}

int ClearSlotsProc(int msg, DIALOG *d, int c) {
    return PushButton(msg, d, c, clear_slots, clear_caption);
}

// ---- collision buttons and the options dialogs ---------------------------------------------------

void GetElementBoxes(const BoxList *list) {
    // Clearing first leaves the slots past the list's end empty, and a null list empties all of
    // them. A list of 3 fills slots 0 to 2; from a list of 12 the first ten are taken.
    memset(g_editor->slots, 0, sizeof g_editor->slots);
    if (!list) return;
    for (int32_t i = 0; i < list->count && i < BOX_SLOTS; i++) {
        g_editor->slots[i][0] = list->boxes[i].x1;
        g_editor->slots[i][1] = list->boxes[i].y1;
        g_editor->slots[i][2] = list->boxes[i].x2;
        g_editor->slots[i][3] = list->boxes[i].y2;
    }
}

// The order must match the case numbers in clsn_action, as d1 indexes both.
static const char *clsn_command(int d1) {
    static const char *const names[] = {"Set Clsn1", "Set Clsn2",    "Get boxes",
                                        "Get boxes", "Clsn1 Option", "Clsn2 Option"};
    return d1 >= 0 && d1 < 6 ? names[d1] : "";
}

// Commands by d1: 0 and 1 write the slots as kind d1 + 1, 2 and 3 load the element's boxes into
// the slots, 4 and 5 open the options dialog of kind 1 or 2.
static int clsn_action(DIALOG *d) {
    if (!files_loaded()) {
        say_why("%s: no animation is open", clsn_command(d->d1));
        return 0;
    }
    AnimationElement *el = CurrentElement();
    switch (d->d1) {
    case 0:
    case 1:
        WriteElementBoxes(d->d1 + 1);
        return 1;
    case 4:
    case 5: {
        const int kind = d->d1 == 4 ? 1 : 2;
        BoxList *list = el ? (kind == 1 ? el->clsn1 : el->clsn2) : nullptr;
        if (!el) {
            say_why("%s: action %i has no element %i", clsn_command(d->d1), g_editor->actionNumber,
                    g_editor->elementIndex + 1);
            return 1;
        }
        if (!list) {
            // nothing to set as the default or to get: Set writes the element's boxes first
            say_why("%s: no Clsn%i boxes here (Set writes them)", clsn_command(d->d1), kind);
            return 1;
        }
        DIALOG *dlg = d->d1 == 4 ? Clsn1OptionsDialog : Clsn2OptionsDialog;
        int on = d->d1 == 4 ? g_editor->clsn1Default : g_editor->clsn2Default;
        // The table is static and keeps its flags from the last time, so the check mark is set
        // from the state before each opening.
        if (on)
            dlg[1].flags |= D_SELECTED;
        else
            dlg[1].flags &= ~D_SELECTED;
        popup_dialog(dlg, -1);
        broadcast_dialog_message(MSG_DRAW, 0);
        return 0;
    }
    case 2:
    case 3:
        GetElementBoxes(el ? (d->d1 == 2 ? el->clsn1 : el->clsn2) : nullptr);
        State(d)->close = 1;
        return 0;
    }
    return 1;
}

int ClsnButtonProc(int msg, DIALOG *d, int c) {
    return PushButton(msg, d, c, clsn_action, CentredCaption);
}

// Compares the default flag at the dialog's start and end, and rewrites the element's boxes with
// their declaration if it changed. An unchanged flag writes nothing.
int ClsnOptionsOkProc(int msg, DIALOG *d, int c) {
    // Static because start and end arrive as separate calls; three places let the kind, 1 or 2,
    // index it directly.
    static int remembered[3];
    int k = d->d1 == 2 ? 2 : 1;
    int32_t *flag = k == 1 ? &g_editor->clsn1Default : &g_editor->clsn2Default;
    if (msg == MSG_START) remembered[k] = *flag;
    if (msg == MSG_END && *flag != remembered[k]) {
        int32_t saved[BOX_SLOTS][4];
        // The writer takes its boxes from the slots, so the element's own boxes are put there for
        // the write. The user's slots are set aside first and restored afterwards; without that, a
        // change of the default would replace them.
        memcpy(saved, g_editor->slots, sizeof saved);
        AnimationElement *el = CurrentElement();
        GetElementBoxes(el ? (k == 1 ? el->clsn1 : el->clsn2) : nullptr);
        WriteElementBoxes(k, BOXES_DECLARED);
        SetStatus("%s", "");
        StatusChanged = 1;
        memcpy(g_editor->slots, saved, sizeof saved);
    }
    return d_button_proc(msg, d, c);
}

// ---- play --------------------------------------------------------------------------------------

static int play_action(DIALOG *d) {
    if (d->d1 == 0) {
        if (!files_loaded()) {
            say_why("%s", "Play Anim: no animation is open");
            return 1;
        }
        // the ticks that pace the frames count while the play runs
        if (!TickTimer_Resume()) {
            SetStatus("Can't play: %s", Lib_Message());
            StatusChanged = 1;
            return 1;
        }
        // Stop Anim has the focus where Play Anim had it: the key that started the play stops it
        // (Enter or Space; Esc too, and a click)
        popup_dialog(PlayDialog, 1);
        // Pairs with the resume above: popup_dialog returns once the play dialog has closed, so
        // the ticks run just for the play.
        TickTimer_Pause();
        return 1;
    }
    State(d)->close = 1;
    return 0;
}

int PlayButtonProc(int msg, DIALOG *d, int c) {
    return PushButton(msg, d, c, play_action, CentredCaption);
}

// Idle rounds in a row that found a frame still due, from 0 to 4.
static int s_dropped;

int PlayViewProc(int msg, DIALOG *d, int) {
    EditorState *e = g_editor;
    ObjectState *st = State(d);
    int rx, ry;
    PointerInObject(d, &rx, &ry);
    switch (msg) {
    case MSG_START:
        MakeObjectBitmap(d);
        // The play steps a copy, so the main player stays at the element being edited.
        if (e->player) AnimationPlayer_Copy(&e->playCopy, e->player);
        AnimationPlayer_Restart(&e->playCopy);
        FramePacer_SetRate(60);
        e->skipCounter = e->skipDraw = 0;
        s_dropped = 0;
        FramePacer_Reset();
        return D_O_K;
    case MSG_END:
        FreeObjectBitmap(d);
        return D_O_K;
    case MSG_DRAW: {
        ObjectCanvas canvas(d, st->bitmap);
        if (!canvas.ok()) return D_O_K;
        Target_Clear(d->bg);
        DrawFrame(d);
        Text_PrintfLeft(e->smallFont, 2, 6, Rgb(192, 192, 192), "Playing Action %i", e->actionNumber);
        // Starts at row 9 to keep the sprite off the caption line, and stays one pixel inside the
        // frame. The area is widened afterwards so that the cursor can also be drawn over the
        // caption.
        Clip_Set(1, 9, d->w - 2, d->h - 2);
        if (e->playCopy.set) {
            // Stepping is part of drawing: each redraw moves the animation on by one step, so the
            // pace of the redraws is the pace of the play.
            AnimationPlayer_Step(&e->playCopy);
            DrawViewContents(&e->playCopy);
        }
        Clip_Set(1, 1, d->w - 2, d->h - 2);
        DrawViewCursor(rx, ry);
        return D_O_K;
    }
    case MSG_CLICK:
        if (RightDown()) MoveViewAxis(rx, ry);
        if (LeftDown()) return D_CLOSE;
        return D_O_K;
    case MSG_GOTMOUSE:
        // The view draws a cursor of its own, so the ordinary pointer is marked hidden while the
        // mouse is inside and shown again when it leaves.
        PointerShown = 0;
        MouseInView = 1;
        return D_O_K;
    case MSG_LOSTMOUSE:
        PointerShown = 1;
        MouseInView = 0;
        return D_O_K;
    case MSG_IDLE:
        // The due frame is taken first, so it is used up even in a round whose drawing is skipped.
        if (FramePacer_TakeDue() && !e->skipDraw) RedrawNow(d);
        e->skipDraw = 0;
        e->skipCounter = 0;
        // A frame still due after this round makes the next one skip its drawing. After four such
        // rounds in a row, the fifth resets the pacer and lets drawing go on, so a slow machine
        // still shows frames.
        if (FramePacer_IsDue() && s_dropped < 4) {
            e->skipCounter = 1;
            s_dropped++;
            FramePacer_Advance();
        } else {
            if (s_dropped == 4) FramePacer_Reset();
            s_dropped = 0;
        }
        e->skipDraw = e->skipCounter != 0;
        // the wait for input ends in time for the next frame
        WakeWithin((int)(FramePacer_TicksToDue() * 1000 / TICK_RATE));
        return D_O_K;
    }
    return D_O_K;
}
