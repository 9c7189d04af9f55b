// The animation editor's state and the operations its dialogs, menu commands and the
// collision-box writer share. One EditorState record, reached through g_editor, is read
// and written by every part of the editor; a few flags beside it tell the views what to
// redraw.
#ifndef TK_ANIMEDIT_APP_EDITOR_H
#define TK_ANIMEDIT_APP_EDITOR_H

#include <cstdint>
#include <string>
#include <vector>

#include "animedit/gfx/animplayer.h"

struct BitmapFont;
struct SpriteSet;
struct AnimationSet;
struct DIALOG;
struct BITMAP;

enum { EDITOR_PATH = 512, BOX_SLOTS = 10, STATUS_SIZE = 128 };

#define TOVRIN_VERSION "2026.11.23"

struct EditorState {
    char startDir[EDITOR_PATH];
    int32_t unused;
    int32_t displayActive;
    SpriteSet *screenBuffer;
    BitmapFont *smallFont, *largeFont;
    int32_t width, height, depth;
    int32_t driver; // one of the GFX_DIRECTX_* codes of platform.h
    int32_t frameSkip;
    int32_t skipCounter, skipDraw;
    SpriteSet *sprites;
    AnimationSet *anims;
    AnimationPlayer *player;
    AnimationPlayer playCopy;
    int32_t actionIndex, actionNumber, elementIndex;
    int32_t viewAxisX, viewAxisY;
    int32_t spriteAxisX, spriteAxisY;
    int32_t selStartX, selStartY, selEndX, selEndY;
    int32_t showAxis, showClsn1, showClsn2;
    int32_t slots[BOX_SLOTS][4]; // x1, y1, x2, y2 relative to the axis; x1 = x2 and y1 = y2: empty
    uint8_t spare[32];
    int32_t clsn1Default, clsn2Default;
    int32_t zoom; // per cent: 25, 50, 100, 200 or 400
    char sffPath[EDITOR_PATH];
    char airPath[EDITOR_PATH];
    char copyPath[2][EDITOR_PATH];
    int32_t currentCopy;
    int32_t copyModified[2];
    char listText[32];
    char errorText[512];
    // The archive the player still draws from after Open installed a new one and the
    // animation was not chosen: released when that player is replaced.
    SpriteSet *retiredSprites;
    // The rubber band in the sprite's pixels from the axis (x1, y1, x2, y2), as a slot takes it;
    // the selection above is where it lies in the view at the zoom and axis of the moment.
    int32_t band[4];
};

extern EditorState *g_editor;

extern char StatusText[STATUS_SIZE];
extern int StatusChanged;
extern volatile int CloseRequested;
extern int ViewDirty, NavChanged, SelectionChanged, PointerShown, MouseInView, ViewValid;

// The dialogs' questions and the file selector, replaceable so that commands can be run
// without a display. Results follow Allegro's alert, alert3 (button 1, 2 or 3) and
// file_select_ex (non-zero when a file was chosen into path, which holds size bytes).
struct EditorUi {
    int (*alert)(const char *s1, const char *s2, const char *s3, const char *b1, const char *b2, int c1,
                 int c2);
    int (*alert3)(const char *s1, const char *s2, const char *s3, const char *b1, const char *b2,
                  const char *b3, int c1, int c2, int c3);
    int (*fileSelect)(const char *message, char *path, const char *ext, int size);
    // Waits until input comes or ms milliseconds pass (the dialogs' idle rounds); none: no wait.
    void (*waitForInput)(int ms);
};
extern EditorUi g_ui;
// The lines a text is broken into to fit width (as widthOf measures a line): at its blanks, and a
// word wider than a line (a path) wherever the line is full. The questions lay out their text so.
std::vector<std::string> BreakLines(const std::string &text, int width, int (*widthOf)(const std::string &));

void SetStatus(const char *format, ...) __attribute__((format(printf, 1, 2)));

// start-up, configuration, shutdown and error reports
int Tovrin_Main(int argc, char **argv);
int ReadVideoConfig(const char *path);
int CreateEditorBuffers();
int LoadEditorFonts();
void FixVersion1Palette(SpriteSet *sprites);
int RunMainDialog();
void FreeEditorState();
[[noreturn]] void ReportFatalError();
// The text the fatal report shows (its sections as the report composes them).
void ComposeFatalReport(char *out, int size);
void OnWindowClose();
void OnSwitchOut();
void OnSwitchIn();
int CloseRequestProc(int msg, DIALOG *d, int c);
int SubDialogCloseProc(int msg, DIALOG *d, int c);

// main dialog and views
extern DIALOG MainDialog[];
extern DIALOG ActionElemDialog[], ActionSelectDialog[], Clsn1OptionsDialog[], Clsn2OptionsDialog[],
    PlayDialog[];
// Moves the dialog objects for a screen of width x height (the tables are laid out for
// 320 x 240), from the tables' own places: a later call lays them out for another size.
void LayoutDialogs(int width, int height);
void PrepareDialogColours();
void SyncNavigation();
// A point of the view in the sprite's pixels from the axis, at the zoom of the moment (halves
// rounded up), as the slots take the rubber band.
int32_t ViewToSprite(int view, int axis);
// The rubber band from its corners in view pixels (snapped to the sprite's pixels), and the
// selection from the band after the zoom or the axis moved.
void SetBand(int x1, int y1, int x2, int y2);
void PlaceBand();
// Moves the view's axis (the sprite and the rubber band with it).
void MoveViewAxis(int x, int y);
void PointerInObject(const DIALOG *d, int *x, int *y);
void DrawFrame(const DIALOG *d);
void DrawRaisedBox(int x1, int y1, int x2, int y2);
void DrawSunkenBox(int x1, int y1, int x2, int y2);
void DrawClsnList(const BoxList *list, float ox, float oy, float sx, float sy, uint16_t colour, int mode,
                  int filled, int blend);
void DrawViewCursor(int x, int y);
void RedrawNow(DIALOG *d);
// Draws a player, its axis, Clsn lists and the box slots into the current target as the
// views show them (the axis at the view axis, the zoom of the state).
void DrawViewContents(AnimationPlayer *player);
int StatusLineProc(int msg, DIALOG *d, int c);
int AnimViewProc(int msg, DIALOG *d, int c);
int InfoBoxProc(int msg, DIALOG *d, int c);
int FrameProc(int msg, DIALOG *d, int c);
int LabelProc(int msg, DIALOG *d, int c);
int ShowAxisCheckProc(int msg, DIALOG *d, int c);
int ShowClsn1CheckProc(int msg, DIALOG *d, int c);
int ShowClsn2CheckProc(int msg, DIALOG *d, int c);
int DefaultCheckProc(int msg, DIALOG *d, int c);
int ZoomInKeyProc(int msg, DIALOG *d, int c);
int ZoomOutKeyProc(int msg, DIALOG *d, int c);
int ZoomInCommand();
int ZoomOutCommand();
uint16_t Rgb(int r, int g, int b);

// menu commands and working copies
int OpenCommand();
int SaveCommand();
int RevertCommand();
int ExitCommand();
int ScreenshotCommand();
// Writes the picture as the next screenshot file "tovrin<n>.pcx" of the working directory (the
// first such name that names nothing), into name (size bytes); 1, or 0 with the reason in the
// status text. The status text says what was written.
int SaveScreenshot(BITMAP *picture, char *name, int size);
int RedrawCommand();
int AskSaveChanges();
int SaveAnimationFile();
int ReloadAnimation(const char *path);
void PrepareWorkingCopies();
void DiscardWorkingCopies();
// The whole of a file (a regular file: Platform_FOpen's rules), or 0 with the reason in
// Platform_FileError.
int ReadFileBytes(const char *path, std::string *out);
// Writes the current working copy through the kit's writer (a new copy under a name where
// nothing is, a copy written before replaced whole, never through a link at its name) and marks
// it modified; base is the animation file's content a new copy is made from (Save compares the
// file with it). 1, or 0 with the reason in why (size bytes).
int WriteWorkingCopy(const std::string &bytes, const std::string &base, char *why, int size);
// The working copy names of an animation path, in the file's folder: never equal to the path
// itself.
void WorkingCopyName(const char *airPath, int copy, char *out, int size);
// Before the first write of a working copy: its name becomes one that names no file yet, the
// name it has when that is free (a file of the user's that has the working copy's name is never
// written over or deleted). 0 when no such name is found.
int ClaimWorkingCopy(int copy);

// collision-box writer
// What a write replaces at the element: its own boxes of the kind (Set: the defaults the action
// declares stay as they are), or every box line of the kind it has, the default it declares
// included, written with the header its Set as Default box says (the Clsn Options).
enum { BOXES_OWN = 0, BOXES_DECLARED = 1 };
int WriteElementBoxes(int kind, int scope = BOXES_OWN);
// Forms the box block of kind k from the slots (lines ended by line feeds); n receives the count
// of non-empty slots.
std::string FormBoxBlock(int kind, const int32_t (*slots)[4], int isDefault, int *n);
// Puts the block into the bytes of an animation file as the boxes of kind k of the element
// (1-based) of the first action of that number: the element's Clsn k lines the scope names are
// taken out and the block's lines put before the element's line (after a Loopstart, the defaults
// declared there and, for Clsn2, its Clsn1 lines), ended as the lines around them are. Every other
// byte stays. 0 when the file has no such action.
int EditElementBoxes(std::string &bytes, int32_t action, int element, int kind, const std::string &block,
                     int scope);

// navigation, box slots, option dialogs and play view
int NavigatorProc(int msg, DIALOG *d, int c);
int PlayButtonProc(int msg, DIALOG *d, int c);
int ClsnButtonProc(int msg, DIALOG *d, int c);
int ChooseButtonProc(int msg, DIALOG *d, int c);
int BoxSlotProc(int msg, DIALOG *d, int c);
int ClearSlotsProc(int msg, DIALOG *d, int c);
int SelectOkProc(int msg, DIALOG *d, int c);
int ActionListProc(int msg, DIALOG *d, int c);
const char *ActionListGetter(int index, int *size);
int ClsnOptionsOkProc(int msg, DIALOG *d, int c);
int PlayViewProc(int msg, DIALOG *d, int c);
void GetElementBoxes(const BoxList *list);
// The Action ID and Element fields of Action/Elem Select (four characters each).
char *ActionIdField();
char *ElementField();
// Writes a number into one of those fields, cut to the four characters it holds.
void SetField(char *field, int value);
// The element the main player shows, or null.
AnimationElement *CurrentElement();

#endif
