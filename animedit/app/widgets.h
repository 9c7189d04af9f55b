// Pieces the editor's dialog objects share: the per-object state behind dp3, drawing into
// an object's own 16-bit bitmap and copying it to the screen, the push-button behaviour
// and the pointer through the GUI's mouse hooks.
#ifndef TK_ANIMEDIT_APP_WIDGETS_H
#define TK_ANIMEDIT_APP_WIDGETS_H

#include <allegro.h>

#include <cstdint>

#include "animedit/gfx/target.h"

struct SpriteSet;

struct ObjectState {
    SpriteSet *bitmap;
    int pressed;
    int close;
    int lastFlags;
    int seenX, seenY; // pointer position at the last idle message
};

// The state record of an object (its dp3).
inline ObjectState *State(DIALOG *d) {
    return (ObjectState *)d->dp3;
}

// Draws into the object's bitmap: selects it as the target; Finish copies it to the
// screen at the object's position and selects the previous target again.
class ObjectCanvas {
  public:
    explicit ObjectCanvas(DIALOG *d, SpriteSet *bitmap);
    ~ObjectCanvas();
    bool ok() const { return ok_; }
    void Finish();

  private:
    DIALOG *d_;
    SpriteSet *bitmap_;
    TargetState saved_;
    bool ok_, finished_;
};

void MakeObjectBitmap(DIALOG *d);
void FreeObjectBitmap(DIALOG *d);
inline bool LeftDown() {
    return gui_mouse_b() & 1;
}
inline bool RightDown() {
    return gui_mouse_b() & 2;
}
// A 16-bit 5-6-5 table colour as a colour of the screen (for Allegro's own objects).
int ScreenColour(int c565);
// Shared push-button behaviour: action runs on release over the button.
// action returns 1 when the button is to be redrawn afterwards.
int PushButton(int msg, DIALOG *d, int c, int (*action)(DIALOG *),
               void (*drawCaption)(DIALOG *, bool pressed));
// The keyboard's focus on an object, drawn into its own bitmap (the current target): a dotted
// rectangle; DrawFocusMarker draws it just inside the object's edge when it has the focus
// (D_GOTFOCUS).
void DrawFocusRect(int x1, int y1, int x2, int y2);
void DrawFocusMarker(const DIALOG *d);
// Draws the caption centred as the push buttons do.
void CentredCaption(DIALOG *d, bool pressed);

// Waiting for the user. The dialogs' loop asks every object for its idle work over and over; the
// last object of each dialog (IdleProc) ends a round that drew nothing by waiting for input: a
// key, the mouse, the window's close button, or the time an object asked to be woken within.
// Tells the waiting that input came (from any thread: the input drivers' callbacks).
void InputArrived();
// The mouse and keyboard drivers tell of their input (after they are installed), and the GUI reads
// a button pressed as down until the dialogs have seen it: a click released before the next look
// at the buttons still reaches the object under the pointer.
void InstallInputWakeups();
// A round of the dialogs has ended (their last object's idle message, or a rest of Allegro's own
// loops): a press shown held for rounds enough is let go.
void EndOfRound();
// While on, Allegro's own loops on this thread (an open menu, the file selector) wait for input
// when the user is not at work, instead of polling a thousand times a second.
void RestUntilInput(bool on);
// Something was drawn: the next round runs at once (what an idle round set is done in the next).
void NoteDrawn();
// The next wait ends within ms milliseconds (0: no wait).
void WakeWithin(int ms);
// The waiting itself: until input came since the last wait, or ms milliseconds passed.
void WaitForInput(int ms);
// The invisible object that ends the idle round; it also keeps the window's title up to date.
int IdleProc(int msg, DIALOG *d, int c);

#endif
