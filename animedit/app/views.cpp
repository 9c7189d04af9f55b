// The main dialog, its layout, the shared drawing pieces and the objects that show things:
// status line, animation view, Info box, check boxes and zoom.
#include <allegro.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "animedit/app/editor.h"
#include "animedit/app/widgets.h"
#include "animedit/base/lib.h"
#include "animedit/data/spriteset.h"
#include "animedit/gfx/animplayer.h"
#include "animedit/gfx/target.h"
#include "animedit/gfx/text.h"

// Builds the main window as an Allegro dialog table and draws its objects from state in g_editor
// and these flags. Commands and mouse handling change the state and raise a flag; the idle
// messages find the flag, redraw and lower it. NavChanged makes the view move the player through
// SyncNavigation, ViewDirty makes it redraw, and SelectionChanged does the same for the Info box.
// PointerShown is 0 while the view draws its own cursor, so code that hides the mouse must test it
// before showing it again. ViewValid stays 0 until the first SyncNavigation, and until then no
// animation is drawn.
int ViewDirty = 1, NavChanged = 1, SelectionChanged = 1, PointerShown = 1, MouseInView = 0, ViewValid = 0;

// The pointer relative to the view axis as the cursor last recorded it (the Info box).
static int s_pointerX, s_pointerY;
// What the Info box showed of the pointer: whether it was in the view, and where.
static int s_infoMouseIn, s_infoX, s_infoY;
static int s_drag;        // 0 none, 2 rubber band
static int s_dragFrom[2]; // where the rubber band's drag began, in view pixels

uint16_t Rgb(int r, int g, int b) {
    return (uint16_t)makecol16(r, g, b);
}

// Packs values that are already in field range (0 to 31, 0 to 63, 0 to 31), unlike Rgb, which
// takes 0 to 255. The enum needs constant expressions, which makecol16 cannot give. FIELDS565(8,
// 16, 8) is 16384 + 512 + 8 = 16904.
#define FIELDS565(r, g, b) (((r) << 11) | ((g) << 5) | (b))
enum { B1 = FIELDS565(8, 16, 8), B2 = FIELDS565(16, 32, 16), B3 = FIELDS565(20, 40, 20) };

// ---- dialog tables -------------------------------------------------------------------------

static MENU s_fileMenu[] = {
    {(char *)"&Open", OpenCommand, nullptr, 0, nullptr},
    {(char *)"&Save", SaveCommand, nullptr, 0, nullptr},
    {(char *)"Re&vert", RevertCommand, nullptr, 0, nullptr},
    {(char *)"E&xit", ExitCommand, nullptr, 0, nullptr},
    {nullptr, nullptr, nullptr, 0, nullptr},
};
static MENU s_viewMenu[] = {
    {(char *)"Zoom In &+", ZoomInCommand, nullptr, 0, nullptr},
    {(char *)"Zoom Out &-", ZoomOutCommand, nullptr, 0, nullptr},
    {(char *)"S&creenshot", ScreenshotCommand, nullptr, 0, nullptr},
    {nullptr, nullptr, nullptr, 0, nullptr},
};
static MENU s_menuBar[] = {
    {(char *)"&File", nullptr, s_fileMenu, 0, nullptr},
    {(char *)"&View", nullptr, s_viewMenu, 0, nullptr},
    {nullptr, nullptr, nullptr, 0, nullptr},
};

// One state per row of MainDialog, found by the row's own index; the last row that uses one is 37,
// hence 38 entries.
static ObjectState s_main[38];
// The number given to ST must be the row's position in the table, or two objects end up sharing
// one state.
#define ST(i) ((void *)&s_main[i])
#define TXT(s) ((void *)(s))

// Places are for a 320 by 240 window. Rows are addressed by index, both in ST and in
// LayoutDialogs, so inserting, removing or moving a row means renumbering the ST entries after it
// and the index ranges there. Bitmap-drawn objects hold 16-bit colours here; rows whose procedures
// draw straight on the screen have theirs converted by PrepareDialogColours or at drawing time.
// The row with a null procedure ends the table.
DIALOG MainDialog[] = {
    {d_clear_proc, 0, 0, 0, 0, 0, B1, 0, 0, 0, 0, nullptr, nullptr, nullptr},
    {d_menu_proc, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, (void *)s_menuBar, nullptr, nullptr},
    {StatusLineProc, 98, 0, 222, 7, 0, B2, 0, 0, 0, 0, nullptr, nullptr, ST(2)},
    {AnimViewProc, 2, 15, 237, 215, 0, B2, 0, 0, 0, 0, nullptr, nullptr, ST(3)},
    {InfoBoxProc, 239, 15, 80, 41, 0, B2, 0, 0, 0, 0, nullptr, nullptr, ST(4)},
    {FrameProc, 239, 56, 80, 49, 0, B2, 0, 0, 0, 0, TXT("Navigation"), nullptr, ST(5)},
    {NavigatorProc, 242, 67, 74, 23, 0, B3, 'a', 0, 0, 0, nullptr, nullptr, ST(6)},
    {PlayButtonProc, 242, 92, 74, 10, 0, B3, 0, 0, 0, 0, TXT("Play Anim"), nullptr, ST(7)},
    {FrameProc, 239, 105, 80, 35, 0, B2, 0, 0, 0, 0, TXT("Collision boxes"), nullptr, ST(8)},
    {LabelProc, 264, 118, 20, 6, 0, B2, 0, 0, 0, 0, TXT("Clsn1"), nullptr, ST(9)},
    {LabelProc, 264, 129, 20, 6, 0, B2, 0, 0, 0, 0, TXT("Clsn2"), nullptr, ST(10)},
    {ClsnButtonProc, 242, 116, 20, 10, 0, B3, 0, 0, 0, 0, TXT("Set"), nullptr, ST(11)},
    {ClsnButtonProc, 242, 127, 20, 10, 0, B3, 0, 0, 1, 0, TXT("Set"), nullptr, ST(12)},
    {ClsnButtonProc, 286, 116, 30, 10, 0, B3, 0, 0, 4, 0, TXT("Option"), nullptr, ST(13)},
    {ClsnButtonProc, 286, 127, 30, 10, 0, B3, 0, 0, 5, 0, TXT("Option"), nullptr, ST(14)},
    {FrameProc, 239, 188, 80, 42, 0, B2, 0, 0, 0, 0, TXT("Options"), nullptr, ST(15)},
    {ShowClsn1CheckProc, 238, 199, 15, 8, 0, B2, '1', D_SELECTED, 0, 0, TXT(""), nullptr, ST(16)},
    {LabelProc, 255, 201, 45, 6, 0, B2, 0, 0, 1, 0, TXT("Show Clsn1"), nullptr, ST(17)},
    {ShowClsn2CheckProc, 238, 209, 15, 8, 0, B2, '2', D_SELECTED, 0, 0, TXT(""), nullptr, ST(18)},
    {LabelProc, 255, 211, 45, 6, 0, B2, 0, 0, 1, 0, TXT("Show Clsn2"), nullptr, ST(19)},
    {ShowAxisCheckProc, 238, 219, 15, 8, 0, B2, 'x', D_SELECTED, 0, 0, TXT(""), nullptr, ST(20)},
    {LabelProc, 255, 221, 40, 6, 0, B2, 0, 0, 1, 0, TXT("Show Axis"), nullptr, ST(21)},
    {ZoomInKeyProc, 0, 0, 1, 1, 0, 0, '+', 0, 0, 0, nullptr, nullptr, nullptr},
    {ZoomOutKeyProc, 0, 0, 1, 1, 0, 0, '-', 0, 0, 0, nullptr, nullptr, nullptr},
    {d_keyboard_proc, 0, 0, 0, 0, 0, 0, 18, 0, 0, 0, (void *)RedrawCommand, nullptr, nullptr},
    {d_keyboard_proc, 0, 0, 0, 0, 0, 0, 19, 0, 0, 0, (void *)SaveAnimationFile, nullptr, nullptr},
    {CloseRequestProc, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr},
    {BoxSlotProc, 2, 230, 28, 10, 0, B2, 0, 0, 0, 0, nullptr, nullptr, ST(27)},
    {BoxSlotProc, 30, 230, 28, 10, 0, B2, 0, 0, 1, 0, nullptr, nullptr, ST(28)},
    {BoxSlotProc, 58, 230, 28, 10, 0, B2, 0, 0, 2, 0, nullptr, nullptr, ST(29)},
    {BoxSlotProc, 86, 230, 28, 10, 0, B2, 0, 0, 3, 0, nullptr, nullptr, ST(30)},
    {BoxSlotProc, 114, 230, 28, 10, 0, B2, 0, 0, 4, 0, nullptr, nullptr, ST(31)},
    {BoxSlotProc, 142, 230, 28, 10, 0, B2, 0, 0, 5, 0, nullptr, nullptr, ST(32)},
    {BoxSlotProc, 170, 230, 28, 10, 0, B2, 0, 0, 6, 0, nullptr, nullptr, ST(33)},
    {BoxSlotProc, 198, 230, 28, 10, 0, B2, 0, 0, 7, 0, nullptr, nullptr, ST(34)},
    {BoxSlotProc, 226, 230, 28, 10, 0, B2, 0, 0, 8, 0, nullptr, nullptr, ST(35)},
    {BoxSlotProc, 254, 230, 28, 10, 0, B2, 0, 0, 9, 0, nullptr, nullptr, ST(36)},
    {ClearSlotsProc, 282, 230, 36, 10, 0, B2, 0, 0, 0, 0, nullptr, nullptr, ST(37)},
    {IdleProc, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr},
    {nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr},
};

// Counts rows up to the terminating null procedure, which is not included.
static int s_dialogCount(DIALOG *d) {
    int n = 0;
    while (d[n].proc)
        n++;
    return n;
}

// Spreads the difference from 320 by 240 over the tables: the bottom row moves down, the right
// column moves right, and the view takes up the growth. For 640 by 480, dx is 320 and dy is 240,
// so the view becomes 557 by 455, the Info box starts at x 559 and the slots at y 470.
void LayoutDialogs(int width, int height) {
    // Each layout starts from the tables' own places (the first call keeps them), so that the
    // dialogs can be laid out again for the size the window gets.
    DIALOG *dialogs[] = {MainDialog,         ActionElemDialog,   ActionSelectDialog,
                         Clsn1OptionsDialog, Clsn2OptionsDialog, PlayDialog};
    struct Place {
        int x, y, w, h;
    };
    // These outlive the call: the first one fills them, later ones copy them back before adding
    // the offsets. Without that, a second layout at 640 would put the Info box at 239 + 320 + 320
    // = 879. The array size and the loop bound must both match the number of dialogs listed above.
    static std::vector<Place> places[6];
    static bool kept = false;
    for (int k = 0; k < 6; k++)
        for (int i = 0, n = s_dialogCount(dialogs[k]); i < n; i++) {
            DIALOG &d = dialogs[k][i];
            if (!kept)
                places[k].push_back({d.x, d.y, d.w, d.h});
            else
                d.x = places[k][(size_t)i].x, d.y = places[k][(size_t)i].y, d.w = places[k][(size_t)i].w,
                d.h = places[k][(size_t)i].h;
        }
    kept = true;
    int dx = width - 320, dy = height - 240;
    // The box slots and the clear button along the bottom edge change only in y and keep their
    // widths, so a wider window leaves room to their right.
    for (int i = 27; i <= 37; i++)
        MainDialog[i].y += dy;
    MainDialog[2].w += dx;
    MainDialog[3].w += dx;
    MainDialog[3].h += dy;
    // The right-hand column, from the Info box to the zoom key objects, keeps its y and its size.
    for (int i = 4; i <= 23; i++)
        MainDialog[i].x += dx;
    // These dialogs lie wholly over the right column, so all their objects move with it.
    DIALOG *everyObject[] = {ActionElemDialog, Clsn1OptionsDialog, Clsn2OptionsDialog};
    for (DIALOG *dlg : everyObject)
        for (int i = 0, n = s_dialogCount(dlg); i < n; i++)
            dlg[i].x += dx;
    // Just the first two objects of this dialog are shifted; any later ones keep the places in the
    // table.
    ActionSelectDialog[0].x += dx;
    ActionSelectDialog[1].x += dx;
    // The first object grows with the window, and the eight after it shift right.
    PlayDialog[0].w += dx;
    PlayDialog[0].h += dy;
    for (int i = 1; i <= 8; i++)
        PlayDialog[i].x += dx;
}

// ---- shared drawing --------------------------------------------------------------------------

void PointerInObject(const DIALOG *d, int *x, int *y) {
    *x = gui_mouse_x() - d->x;
    *y = gui_mouse_y() - d->y;
}

// The corners are part of the box, so callers pass width - 1 and height - 1. The dark right edge
// is drawn last and starts at y1, which makes the upper right corner dark; the left edge stops at
// y2 - 1 to leave the lower corner to the bottom line.
void DrawRaisedBox(int x1, int y1, int x2, int y2) {
    uint16_t light = Rgb(192, 192, 192), dark = Rgb(32, 32, 32);
    Draw_Line((float)x1, (float)y1, (float)x2, (float)y1, light);
    Draw_Line((float)x1, (float)y1, (float)x1, (float)(y2 - 1), light);
    Draw_Line((float)x1, (float)y2, (float)x2, (float)y2, dark);
    Draw_Line((float)x2, (float)y1, (float)x2, (float)y2, dark);
}

// The mirror of the raised box: the light lines start one pixel in, so the dark top and left edges
// keep the corners they share with them.
void DrawSunkenBox(int x1, int y1, int x2, int y2) {
    uint16_t light = Rgb(192, 192, 192), dark = Rgb(32, 32, 32);
    Draw_Line((float)x1, (float)y1, (float)x2, (float)y1, dark);
    Draw_Line((float)x1, (float)y1, (float)x1, (float)y2, dark);
    Draw_Line((float)(x1 + 1), (float)y2, (float)x2, (float)y2, light);
    Draw_Line((float)x2, (float)(y1 + 1), (float)x2, (float)y2, light);
}

// Draws in the object's own coordinates, from 0,0. The title bar fills rows 1 to 7 and row 8 is
// its rule, so contents begin at row 9; the view's clipping, drag test and cursor choice all
// depend on that number.
void DrawFrame(const DIALOG *d) {
    Draw_RectFill(1, 1, d->w - 2, 7, Rgb(0, 0, 128));
    Draw_Line(1.0f, 8.0f, (float)(d->w - 2), 8.0f, 0);
    DrawRaisedBox(0, 0, d->w - 1, d->h - 1);
}

// Draws boxes given in sprite pixels from the axis, placed at ox, oy and scaled by sx, sy. Mode 0
// takes blend 1 as additive and blend 2 as subtractive, mode 1 is additive whatever the blend, and
// other combinations draw nothing. A null list is accepted.
void DrawClsnList(const BoxList *list, float ox, float oy, float sx, float sy, uint16_t colour, int mode,
                  int filled, int blend) {
    if (!list) return;
    bool add;
    if (mode == 0 && blend == 1)
        add = true;
    else if (mode == 0 && blend == 2)
        add = false;
    else if (mode == 1)
        add = true;
    else
        return;
    for (int32_t i = 0; i < list->count; i++) {
        const Box &b = list->boxes[i];
        // The origin is added before the cast, which cuts towards zero. With the axis at 118, a
        // scale of 0.5 and an edge at -15, the sum 110.5 becomes 110. The slots and the rubber
        // band use the same sum, so equal coordinates land on equal pixels.
        int32_t x1 = (int32_t)(ox + (double)b.x1 * sx), y1 = (int32_t)(oy + (double)b.y1 * sy);
        int32_t x2 = (int32_t)(ox + (double)b.x2 * sx), y2 = (int32_t)(oy + (double)b.y2 * sy);
        if (filled)
            add ? Draw_RectFillAdd(x1, y1, x2, y2, colour) : Draw_RectFillSub(x1, y1, x2, y2, colour);
        else
            add ? Draw_RectAdd(x1, y1, x2, y2, colour) : Draw_RectSub(x1, y1, x2, y2, colour);
    }
}

// Draws at once instead of waiting for Allegro to handle a dirty flag. The mouse pointer is taken
// off the screen first so that the drawing does not collide with it, and comes back only if the
// view is not showing its own cursor.
void RedrawNow(DIALOG *d) {
    show_mouse(nullptr);
    if (!(d->flags & D_HIDDEN)) object_message(d, MSG_DRAW, 0);
    if (PointerShown) show_mouse(screen);
}

// Null when there is no editor, no player or no current element, so callers must test the result.
AnimationElement *CurrentElement() {
    AnimationPlayer *p = g_editor ? g_editor->player : nullptr;
    return p ? p->element : nullptr;
}

// Draws on the current target with the clipping the caller has set, and needs a non-null player.
// The order is the layering: animation, axis cross, collision boxes, then slots on top.
void DrawViewContents(AnimationPlayer *player) {
    EditorState *e = g_editor;
    float s = (float)(e->zoom * 0.01);
    int ax = e->viewAxisX, ay = e->viewAxisY;
    // Normal size takes the unscaled drawing call; other zooms go through the scaled one.
    if (e->zoom == 100)
        AnimationPlayer_DrawAt(player, ax, ay);
    else
        AnimationPlayer_DrawScaledAt(player, ax, ay, s, s);
    if (e->showAxis) {
        Target_PutPixel(ax, ay, 0);
        Target_PutPixel(ax - 1, ay, 0);
        Target_PutPixel(ax + 1, ay, 0);
        Target_PutPixel(ax, ay - 1, 0);
        Target_PutPixel(ax, ay + 1, 0);
    }
    AnimationElement *el = player->element;
    // Mode 0 with blend 1 gives additive outlines. The element can be null even when the player is
    // not.
    if (e->showClsn1 && el) DrawClsnList(el->clsn1, (float)ax, (float)ay, s, s, Rgb(255, 0, 0), 0, 0, 1);
    if (e->showClsn2 && el) DrawClsnList(el->clsn2, (float)ax, (float)ay, s, s, Rgb(0, 0, 255), 0, 0, 1);
    for (int i = 0; i < BOX_SLOTS; i++) {
        const int32_t *b = e->slots[i];
        int32_t x1 = (int32_t)(ax + (double)b[0] * s), y1 = (int32_t)(ay + (double)b[1] * s);
        int32_t x2 = (int32_t)(ax + (double)b[2] * s), y2 = (int32_t)(ay + (double)b[3] * s);
        // Skips a slot whose corners fall on the same view pixel. That covers slots holding equal
        // corners, and also tiny boxes when zoomed out: at 25 percent, 0,0 to 3,3 ends 0.75 past
        // the axis and is cut back to it. A box flat in one direction only is still drawn.
        if (x1 == x2 && y1 == y2) continue;
        Draw_RectSub(x1, y1, x2, y2, Rgb(192, 64, 192));
    }
}

// Besides drawing, this records the pointer's offset from the axis for the Info box, in view
// pixels and not yet divided by the zoom. The Info box therefore sees a new position only after
// the view has been drawn.
void DrawViewCursor(int x, int y) {
    if (!MouseInView) return;
    s_pointerX = x - g_editor->viewAxisX;
    s_pointerY = y - g_editor->viewAxisY;
    // Below the title bar the cursor is a black cross with a centre dot; over the title bar it is
    // white with an open centre, to show up against the dark blue.
    if (y > 8) {
        const int pts[9][2] = {{0, 0}, {-2, 0}, {-3, 0}, {2, 0}, {3, 0}, {0, -2}, {0, -3}, {0, 2}, {0, 3}};
        for (auto &p : pts)
            Target_PutPixel(x + p[0], y + p[1], 0);
    } else {
        uint16_t white = Rgb(255, 255, 255);
        const int pts[16][2] = {{-2, 0}, {-3, 0}, {-2, 1}, {-2, -1}, {2, 0}, {3, 0}, {2, 1}, {2, -1},
                                {0, -2}, {0, -3}, {1, -2}, {-1, -2}, {0, 2}, {0, 3}, {1, 2}, {-1, 2}};
        for (auto &p : pts)
            Target_PutPixel(x + p[0], y + p[1], white);
    }
}

// ---- objects ---------------------------------------------------------------------------------

int FrameProc(int msg, DIALOG *d, int) {
    if (msg != MSG_DRAW) return D_O_K;
    // The bitmap lives for this one draw, since a frame's contents do not change while the dialog
    // runs.
    SpriteSet *bmp = Bitmap_CreateEx(d->w, d->h, 16);
    {
        // The inner braces end the canvas before the bitmap it was given is destroyed; keep that
        // order.
        ObjectCanvas canvas(d, bmp);
        if (canvas.ok()) {
            Target_Clear(d->bg);
            DrawFrame(d);
            Text_DrawCentre((const char *)d->dp, g_editor->smallFont, d->w / 2, 6, Rgb(192, 192, 192));
        }
    }
    Bitmap_Destroy(bmp);
    return D_O_K;
}

// d1 picks the alignment: -1 right, 0 centred, anything else left. The labels beside the check
// boxes pass 1 so that their text starts next to the box.
int LabelProc(int msg, DIALOG *d, int) {
    if (msg != MSG_DRAW) return D_O_K;
    SpriteSet *bmp = Bitmap_CreateEx(d->w, d->h, 16);
    {
        ObjectCanvas canvas(d, bmp);
        if (canvas.ok()) {
            Target_Clear(d->bg);
            const char *t = (const char *)d->dp;
            if (d->d1 == -1)
                Text_DrawRight(t, g_editor->smallFont, d->w - 1, 4, (uint16_t)d->fg);
            else if (d->d1 == 0)
                Text_DrawCentre(t, g_editor->smallFont, d->w / 2 - 1, 4, (uint16_t)d->fg);
            else
                Text_DrawLeft(t, g_editor->smallFont, 0, 4, (uint16_t)d->fg);
        }
    }
    Bitmap_Destroy(bmp);
    return D_O_K;
}

// Keeps one bitmap from MSG_START to MSG_END. New text appears only once StatusChanged is set,
// because the idle message polls that flag and asks Allegro for a redraw.
int StatusLineProc(int msg, DIALOG *d, int) {
    switch (msg) {
    case MSG_START:
        MakeObjectBitmap(d);
        break;
    case MSG_END:
        FreeObjectBitmap(d);
        break;
    case MSG_DRAW: {
        ObjectCanvas canvas(d, State(d)->bitmap);
        if (canvas.ok()) {
            Target_Clear(d->bg);
            Text_DrawLeft(StatusText, g_editor->smallFont, 1, d->h - 2, 0);
        }
        break;
    }
    case MSG_IDLE:
        if (StatusChanged) {
            StatusChanged = 0;
            return D_REDRAWME;
        }
        break;
    }
    return D_O_K;
}

// Turns a view coordinate into whole sprite pixels from the axis. At 200 percent with the axis at
// 118, view pixel 126 gives 8 * 0.5 = 4. Pass 0 as the axis when the value is already an offset
// from it.
int32_t ViewToSprite(int view, int axis) {
    double f = 1.0 / (double)(float)(g_editor->zoom * 0.01);
    return (int32_t)Float_Round((view - axis) * f);
}

// Where a point of the sprite, in its pixels from the axis, lies in the view (as the slots are drawn).
static int32_t sprite_to_view(int32_t v, int axis) {
    // The scale goes through float exactly as in DrawViewContents, so the band and a slot with the
    // same numbers coincide. At 200 percent with the axis at 118, sprite pixel 4 lies at 126.
    float s = (float)(g_editor->zoom * 0.01);
    return (int32_t)(axis + (double)v * s);
}

// The band is kept in sprite pixels, and the selStart and selEnd fields are derived from it for
// drawing. Call this after any change to the band, the zoom or the axis, or the rectangle stays at
// its old place. It also raises the flags that redraw the view and the Info box.
void PlaceBand() {
    EditorState *e = g_editor;
    e->selStartX = sprite_to_view(e->band[0], e->viewAxisX);
    e->selStartY = sprite_to_view(e->band[1], e->viewAxisY);
    e->selEndX = sprite_to_view(e->band[2], e->viewAxisX);
    e->selEndY = sprite_to_view(e->band[3], e->viewAxisY);
    ViewDirty = 1;
    SelectionChanged = 1;
}

// Takes view pixels, stores sprite pixels and converts back, so the drawn band snaps to whole
// sprite pixels when zoomed in. The corners stay in drag order, so the first may be right of or
// below the second; equal corners mean no band.
void SetBand(int x1, int y1, int x2, int y2) {
    EditorState *e = g_editor;
    e->band[0] = ViewToSprite(x1, e->viewAxisX);
    e->band[1] = ViewToSprite(y1, e->viewAxisY);
    e->band[2] = ViewToSprite(x2, e->viewAxisX);
    e->band[3] = ViewToSprite(y2, e->viewAxisY);
    PlaceBand();
}

// The band is placed again from its sprite coordinates, so it travels with the sprite.
void MoveViewAxis(int x, int y) {
    g_editor->viewAxisX = x;
    g_editor->viewAxisY = y;
    PlaceBand();
}

// A navigation position the player could not reach.
struct Unreached {
    // The default has a null player, so it matches no real position: the idle code builds one only
    // when a player exists.
    const AnimationPlayer *player = nullptr;
    int32_t number = 0, index = 0, element = 0;
    bool operator==(const Unreached &o) const {
        return player == o.player && number == o.number && index == o.index && element == o.element;
    }
};

// Moves the player to the editor's action number and element, then copies back what it reached.
// The action index is a result here and is not used for the seek. It also refreshes the collision
// default flags and the sprite axis; if the element has no sprite, the previous axis values stay.
void SyncNavigation() {
    EditorState *e = g_editor;
    AnimationPlayer *p = e->player;
    if (p && AnimationPlayer_Seek(p, 0, e->actionNumber, e->elementIndex)) {
        AnimationPlayer_Step(p);
        e->actionIndex = p->actionIndex;
        e->elementIndex = p->elementIndex;
        int32_t flags = p->element ? p->element->flags : 0;
        e->clsn1Default = (flags & ANIM_CLSN1_DEFAULT) ? 1 : 0;
        e->clsn2Default = (flags & ANIM_CLSN2_DEFAULT) ? 1 : 0;
        SpriteEntry *s =
            p->element ? SpriteSet_GetSprite(p->sprites, p->element->group, p->element->number) : nullptr;
        if (s) {
            e->spriteAxisX = s->axisX;
            e->spriteAxisY = s->axisY;
        }
    } else {
        // Elements are stored from 0 but reported from 1, so index 0 reads e1. The editor's own
        // position is left as asked for.
        SetStatus("Invalid action/elem: %i e%i", e->actionNumber, e->elementIndex + 1);
        StatusChanged = 1;
    }
    // Done after a failed seek too: the request counts as handled, and the idle code decides when
    // to try again.
    ViewDirty = 1;
    NavChanged = 0;
    ViewValid = 1;
}

// Input messages only change state; the idle message brings the player into step, redraws and
// notices the end of a drag. The bitmap made at MSG_START is used by every draw until MSG_END.
int AnimViewProc(int msg, DIALOG *d, int c) {
    EditorState *e = g_editor;
    ObjectState *st = State(d);
    int rx, ry;
    PointerInObject(d, &rx, &ry);
    float s = (float)(e->zoom * 0.01);
    (void)s;
    switch (msg) {
    case MSG_START:
        MakeObjectBitmap(d);
        ViewDirty = 1;
        st->seenX = st->seenY = 0;
        e->selStartX = e->selStartY = e->selEndX = e->selEndY = 0;
        memset(e->band, 0, sizeof e->band);
        // The axis starts at the middle of the width and 13/20 of the height: 118,139 for the 237
        // by 215 view of the table.
        e->viewAxisX = d->w / 2;
        e->viewAxisY = d->h * 13 / 20;
        // the first action of the file opened (which need not be action 0), at its first element
        e->actionIndex = e->elementIndex = 0;
        e->actionNumber = e->player ? AnimationPlayer_ActionNumberAt(e->player, 0) : 0;
        SetField(ActionIdField(), e->actionNumber);
        // The pointer may already lie over the view when the dialog starts, so the message for its
        // arrival is sent by hand to switch to the view's own cursor.
        if (rx >= 0 && rx < d->w && ry >= 0 && ry < d->h && AnimViewProc(MSG_GOTMOUSE, d, 0) == D_REDRAWME)
            d->flags |= D_DIRTY;
        return D_O_K;
    case MSG_END:
        FreeObjectBitmap(d);
        return D_O_K;
    case MSG_DRAW: {
        ObjectCanvas canvas(d, st->bitmap);
        if (!canvas.ok()) return D_O_K;
        Target_Clear(d->bg);
        DrawFrame(d);
        Text_PrintfLeft(e->smallFont, 2, 6, Rgb(192, 192, 192), "Action ID: %i", e->actionNumber);
        if (e->player && ViewValid) {
            AnimationElement *el = e->player->element;
            if (el)
                Text_PrintfRight(e->smallFont, d->w - 4, 6, Rgb(192, 192, 192), "Sprite: %i,%i", el->group,
                                 el->number);
            else
                Text_DrawRight("Sprite: invalid", e->smallFont, d->w - 4, 6, Rgb(192, 192, 192));
        }
        // The animation, boxes and band are kept below the title bar and inside the border.
        Clip_Set(1, 9, d->w - 2, d->h - 2);
        if (e->player && ViewValid) DrawViewContents(e->player);
        if (e->band[0] != e->band[2] || e->band[1] != e->band[3])
            Draw_RectAdd(e->selStartX, e->selStartY, e->selEndX, e->selEndY, Rgb(0, 255, 0));
        // Widened again to take in the title bar, since the cursor is drawn there as well.
        Clip_Set(1, 1, d->w - 2, d->h - 2);
        DrawViewCursor(rx, ry);
        canvas.Finish();
        ViewDirty = 0;
        return D_O_K;
    }
    case MSG_CLICK:
        // The right button puts the axis under the pointer, and the band follows.
        if (RightDown()) MoveViewAxis(rx, ry);
        if (s_drag == 0 && LeftDown() && ry > 8) {
            // Holds the pointer inside the view's contents for the length of the drag, so the band
            // cannot leave them. For the table's own places that is x 3 to 237 and y 24 to 228.
            // The idle message lifts the limit.
            set_mouse_range(d->x + 1, d->y + 9, d->x + d->w - 2, d->y + d->h - 2);
            s_dragFrom[0] = rx;
            s_dragFrom[1] = ry;
            s_drag = 2;
        }
        // the band runs from where the drag began to the pointer, in whole pixels of the sprite
        if (s_drag == 2) SetBand(s_dragFrom[0], s_dragFrom[1], rx, ry);
        return D_O_K;
    case MSG_XCHAR:
        // The high byte of c is the scan code; keys other than Esc pass through unused.
        if ((c >> 8) != KEY_ESC) return D_O_K;
        // the Esc a close request sends to end Allegro's loops: the request closes the window
        if (CloseRequested) return D_USED_CHAR;
        // D_O_K leaves Esc to Allegro, which then closes the dialog; D_USED_CHAR swallows the key,
        // so the editor stays open when AskSaveChanges returns 0.
        return AskSaveChanges() ? D_O_K : D_USED_CHAR;
    case MSG_GOTMOUSE:
        // With nothing loaded the ordinary pointer stays, because the view would not be redrawn to
        // move its own cursor.
        if (e->sprites && e->player) {
            PointerShown = 0;
            MouseInView = 1;
        }
        return D_O_K;
    case MSG_LOSTMOUSE:
        PointerShown = 1;
        MouseInView = 0;
        return D_O_K;
    case MSG_IDLE: {
        if (!e->sprites || !e->player) return D_O_K;
        // A position the player cannot reach is tried again once it changes (its report stays on
        // the status line meanwhile).
        static Unreached unreached;
        // Taken before SyncNavigation, which overwrites the editor's indices on success;
        // afterwards it would no longer say what was asked for.
        const Unreached now{e->player, e->actionNumber, e->actionIndex, e->elementIndex};
        // NavChanged always forces a sync. A mere difference of indices does so only if this
        // position did not fail last time; otherwise each idle pass would repeat the seek and its
        // report.
        if (NavChanged ||
            ((e->actionIndex != e->player->actionIndex || e->elementIndex != e->player->elementIndex) &&
             !(now == unreached))) {
            SyncNavigation();
            const bool reached =
                e->actionIndex == e->player->actionIndex && e->elementIndex == e->player->elementIndex;
            // Reaching the position clears the memory, so the same one may be tried again later.
            unreached = reached ? Unreached{} : now;
        }
        if (e->actionNumber != AnimationPlayer_ActionNumber(e->player))
            SetField(ActionIdField(), AnimationPlayer_ActionNumber(e->player));
        // Redrawing here gathers several changes into one draw. It comes after the sync, so the
        // picture shows the new position.
        if (ViewDirty) {
            RedrawNow(d);
            ViewDirty = 0;
        }
        // The release of the button is found by polling. The whole screen must be given back to
        // the mouse here, or it stays confined to the view.
        if (!LeftDown() && s_drag != 0) {
            set_mouse_range(0, 0, SCREEN_W - 1, SCREEN_H - 1);
            s_drag = 0;
        }
        // A moved pointer needs a new picture because the cursor is part of the view's bitmap. The
        // redraw falls in the next idle pass, and WakeWithin(0) asks for that without delay.
        if (gui_mouse_x() != st->seenX || gui_mouse_y() != st->seenY) {
            st->seenX = gui_mouse_x();
            st->seenY = gui_mouse_y();
            ViewDirty = 1;
            WakeWithin(0);
        }
        return D_O_K;
    }
    }
    return D_O_K;
}

// Shows the pointer, the sprite's axis and the band, all in sprite pixels. It redraws itself from
// its idle message by comparing the current state with what it last showed.
int InfoBoxProc(int msg, DIALOG *d, int) {
    EditorState *e = g_editor;
    ObjectState *st = State(d);
    switch (msg) {
    case MSG_START:
        MakeObjectBitmap(d);
        st->seenX = st->seenY = 0;
        return D_O_K;
    case MSG_END:
        FreeObjectBitmap(d);
        return D_O_K;
    case MSG_DRAW: {
        ObjectCanvas canvas(d, st->bitmap);
        if (!canvas.ok()) return D_O_K;
        Target_Clear(d->bg);
        DrawFrame(d);
        Text_DrawLeft("Info", e->smallFont, d->w / 2 - 8, 6, Rgb(192, 192, 192));
        // Remembers what this draw shows, for the comparison in the idle message.
        s_infoMouseIn = MouseInView;
        s_infoX = s_pointerX;
        s_infoY = s_pointerY;
        // in the sprite's pixels from the axis, as the slots take them, at any zoom
        if (e->sprites && e->player) {
            uint16_t fg = (uint16_t)d->fg;
            // The recorded offset is already relative to the axis, hence the 0. At 200 percent an
            // offset of 8 reads as 4.
            if (MouseInView)
                Text_PrintfLeft(e->smallFont, 3, 15, fg, "x,y: %i,%i", ViewToSprite(s_pointerX, 0),
                                ViewToSprite(s_pointerY, 0));
            else
                Text_DrawLeft("x,y: -,-", e->smallFont, 3, 15, fg);
            Text_PrintfLeft(e->smallFont, 3, 23, fg, "Axes: %i,%i", e->spriteAxisX, e->spriteAxisY);
            if (e->band[0] == e->band[2] && e->band[1] == e->band[3]) {
                Text_DrawLeft("Box: -,-\n     -,-", e->smallFont, 3, 31, fg);
            } else {
                int x1 = e->band[0], y1 = e->band[1], x2 = e->band[2], y2 = e->band[3];
                // Puts the corners in order whichever way the band was dragged: 10,4 to -6,20 is
                // shown as -6,4 and 10,20.
                Text_PrintfLeft(e->smallFont, 3, 31, fg, "Box: %i,%i\n     %i,%i", x1 < x2 ? x1 : x2,
                                y1 < y2 ? y1 : y2, x1 < x2 ? x2 : x1, y1 < y2 ? y2 : y1);
            }
        }
        return D_O_K;
    }
    case MSG_IDLE:
        if (SelectionChanged) {
            object_message(d, MSG_DRAW, 0);
            SelectionChanged = 0;
        }
        // the pointer moved, or entered or left the view, or the view drew it elsewhere since the
        // box showed it (the view draws the pointer after the box has seen it move)
        if (gui_mouse_x() != st->seenX || gui_mouse_y() != st->seenY || s_infoMouseIn != MouseInView ||
            (MouseInView && (s_infoX != s_pointerX || s_infoY != s_pointerY))) {
            st->seenX = gui_mouse_x();
            st->seenY = gui_mouse_y();
            // The mouse pointer is hidden while the box draws and stays hidden if the view's
            // cursor is in use.
            show_mouse(nullptr);
            object_message(d, MSG_DRAW, 0);
            if (PointerShown) show_mouse(screen);
        }
        return D_O_K;
    }
    return D_O_K;
}

// Check boxes: the state field follows D_SELECTED; Allegro's check box draws itself on
// the screen with the table's colours made screen colours.
static int check_box(int msg, DIALOG *d, int c, int32_t *field) {
    ObjectState *st = State(d);
    // Runs on every message, so D_SELECTED is the master copy: a value written to the field alone
    // is replaced at the next message. To set a box from code, change the flag.
    if (field) *field = (d->flags & D_SELECTED) ? 1 : 0;
    // The exclusive or finds a flag that differs from the previous message. A click is handled by
    // d_check_proc further down, so its effect on the view is noticed at the message after it.
    if (st && ((d->flags ^ st->lastFlags) & D_SELECTED)) ViewDirty = 1;
    if (st) st->lastFlags = d->flags;
    if (msg != MSG_DRAW) return d_check_proc(msg, d, c);
    // The colours are swapped just for this call and then put back; leaving the converted values
    // would convert them again at the next draw.
    int fg = d->fg, bg = d->bg;
    d->fg = ScreenColour(fg);
    d->bg = ScreenColour(bg);
    int r = d_check_proc(msg, d, c);
    d->fg = fg;
    d->bg = bg;
    return r;
}

int ShowAxisCheckProc(int msg, DIALOG *d, int c) {
    return check_box(msg, d, c, &g_editor->showAxis);
}
int ShowClsn1CheckProc(int msg, DIALOG *d, int c) {
    return check_box(msg, d, c, &g_editor->showClsn1);
}
int ShowClsn2CheckProc(int msg, DIALOG *d, int c) {
    return check_box(msg, d, c, &g_editor->showClsn2);
}
int DefaultCheckProc(int msg, DIALOG *d, int c) {
    // d1 chooses the field, 1 or 2; with any other value the box still works but stores nothing.
    int32_t *field = d->d1 == 1 ? &g_editor->clsn1Default : d->d1 == 2 ? &g_editor->clsn2Default : nullptr;
    return check_box(msg, d, c, field);
}

// The rubber band keeps to the pixels of the sprite it was drawn over.
int ZoomInCommand() {
    // Doubles up to 400 percent, so 200 goes to 400 and a further request is ignored. PlaceBand
    // also marks the view for redrawing, which makes the new zoom visible.
    if (g_editor->zoom < 400) {
        g_editor->zoom *= 2;
        PlaceBand();
    }
    return D_O_K;
}

int ZoomOutCommand() {
    // Halves while above 25, so 50 goes to 25 and stops there.
    if (g_editor->zoom > 25) {
        g_editor->zoom /= 2;
        PlaceBand();
    }
    return D_O_K;
}

// An object with no picture, there for its shortcut key: Allegro sends MSG_KEY when the key in its
// table row is pressed.
int ZoomInKeyProc(int msg, DIALOG *, int) {
    return msg == MSG_KEY ? ZoomInCommand() : D_O_K;
}

int ZoomOutKeyProc(int msg, DIALOG *, int) {
    return msg == MSG_KEY ? ZoomOutCommand() : D_O_K;
}

// Allegro's own objects draw on the screen with the table colours as screen colours.
void PrepareDialogColours() {
    // The conversion overwrites the tables, so a second run would convert colours that are already
    // screen colours.
    static bool done = false;
    if (done) return;
    done = true;
    DIALOG *all[] = {MainDialog,         ActionElemDialog,   ActionSelectDialog,
                     Clsn1OptionsDialog, Clsn2OptionsDialog, PlayDialog};
    for (DIALOG *dlg : all)
        for (DIALOG *d = dlg; d->proc; d++)
            if (d->proc == d_clear_proc || d->proc == d_edit_proc || d->proc == d_button_proc ||
                d->proc == d_text_list_proc || d->proc == ActionListProc) {
                // Limited to the procedures tested above. Objects that draw through a 16-bit
                // canvas need the table's 16-bit values, and the check boxes convert theirs at
                // each draw.
                d->fg = ScreenColour(d->fg);
                d->bg = ScreenColour(d->bg);
            }
}
