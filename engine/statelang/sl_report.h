// Internal: how the state language reports (library error text, error ring,
// player warnings, fatal end). One place, so the modules stay free of the log's
// details.
#ifndef TK_STATELANG_SL_REPORT_H
#define TK_STATELANG_SL_REPORT_H

#include <cstdarg>

struct PlayerRec;

// Replaces the library error text.
void SL_SetError(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// Appends a line to the error ring.
void SL_ErrorRing(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// Appends to the message ring as it is.
void SL_Message(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// Player warning "%-4i: Warning: Player %s (%i) in state %i: %s".
void SL_Warn(PlayerRec *p, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
// Warning while reading another player than the evaluating one.
void SL_WarnRedirected(PlayerRec *target, PlayerRec *evaluator, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));
// Sets the library error text and ends the program through the fatal exit.
[[noreturn]] void SL_Fatal(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// Ends the program through the fatal exit, keeping the library error text.
[[noreturn]] void SL_FatalExit(void);
// Marks a failed allocation (the out-of-memory flag).
void SL_OutOfMemory(void);
// Number of SL_SetError calls made on this thread (to tell whether a callee set a reason).
int SL_ErrorSerial(void);
// Appends a text to the library error text.
void SL_AppendError(const char *text);

#endif
