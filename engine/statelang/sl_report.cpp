// Internal: reporting of the state language through the engine's log module.
#include "engine/records/fight.h"
#include "engine/statelang/sl_report.h"

#include <cstdio>

#include "engine/records/playerrec.h"
#include "engine/support/log.h"
#include "engine/support/util.h"
#include "engine/statelang/expr.h"

// (initial-exec: see t_parseDepth in expr.cpp)
static thread_local int t_errorSerial __attribute__((tls_model("initial-exec"))) = 0;
// A caller notes the number before a call and compares it afterwards. The count rises even when
// the new text equals the old one, but not for SL_AppendError.
int SL_ErrorSerial(void) {
    return t_errorSerial;
}

void SL_SetError(const char *fmt, ...) {
    t_errorSerial++;
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    // The finished text goes through "%s" so that a percent sign in it is not read as a format
    // again; text beyond 1023 characters is cut.
    LibError_Set("%s", buf);
}

void SL_AppendError(const char *text) {
    LibError_Append("%s", text);
}

void SL_ErrorRing(const char *fmt, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    ErrorPrintf("%s", buf);
}

void SL_Message(const char *fmt, ...) {
    char buf[8096];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    MessagePrintf("%s", buf);
}

// A null player drops the warning, but a given one must have a fight, since the tick is read from
// it.
void SL_Warn(PlayerRec *p, const char *fmt, ...) {
    if (!p) return;
    char buf[2048];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    WarnPlayerText(p->fight->tick, p->name, p->id, p->stateno, -1, buf);
}

// The warning is filed under target, with the evaluator named in front of the text. Without an
// evaluator, or when both are the same player, the text goes out plain.
void SL_WarnRedirected(PlayerRec *target, PlayerRec *evaluator, const char *fmt, ...) {
    if (!target) return;
    char text[2048];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    if (!evaluator || evaluator == target) {
        WarnPlayerText(target->fight->tick, target->name, target->id, target->stateno, -1, text);
        return;
    }
    char buf[4096];
    snprintf(buf, sizeof buf, "in redirected trigger from player %s (%i) in state %i: %s", evaluator->name,
             evaluator->id, evaluator->stateno, text);
    WarnPlayerText(target->fight->tick, target->name, target->id, target->stateno, -1, buf);
}

void SL_Fatal(const char *fmt, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    // No count in the error serial is needed, as control never returns to a caller.
    LibError_Set("%s", buf);
    FatalErrorExit();
}

void SL_FatalExit(void) {
    FatalErrorExit();
}

void SL_OutOfMemory(void) {
    SetOutOfMemory();
}
