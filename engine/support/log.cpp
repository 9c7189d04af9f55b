#include "engine/support/log.h"

#include "engine/support/platform.h"
#include "engine/support/txtparse.h"
#include "engine/support/util.h"
#include "engine/support/version.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

namespace {
// One lock for every writer of the rings and logs; recursive because a log write appends to
// its mirror ring.
std::recursive_mutex g_logLock;

LogFile *g_statusLog = nullptr;
LogFile *g_diagLog = nullptr;
TextRing *g_messageRing = nullptr;
TextRing *g_errorRing = nullptr;
int g_errorCause = 0;
char g_libError[256] = "";
// Errors written before there is an error ring (the display that cannot be opened): they are
// kept here for a fatal report, the newest last; the first g_earlyPrinted characters went to
// standard error as they came (a fatal one goes there within the report).
char g_earlyErrors[2048] = "";
size_t g_earlyPrinted = 0;
char g_reportNote[1024] = "";
// The status log's path as a reader finds it (the folder it was opened in and its name).
char g_statusLogPath[TK_PATH_MAX + 16] = "";
char g_motifDir[TK_PATH_MAX] = "";
void (*g_beforeReport)(void) = nullptr;
void (*g_beforeExit)(void) = nullptr;
void (*g_quit)(void) = nullptr;
// The status log's file for a signal handler's last words (-1: none), and whether what the log
// holds ends its line.
std::atomic<int> g_lastWordsFd{-1};
std::atomic<bool> g_statusLineEnded{true};

const int kMessageSize = 8096;

// The bytes of the UTF-8 character that begins with byte c: 1 for ASCII and for any byte that
// begins no character (a stray continuation byte, a byte no character starts with).
int Utf8Length(unsigned char c) {
    if (c < 0xC2 || c > 0xF4) return 1;
    return c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
}
bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// The length of text[0, n) without a character cut short at its end (a text cut to a buffer's
// size may end inside one).
size_t WholeCharacters(const char *text, size_t n) {
    size_t start = n;
    while (start > 0 && n - start < 4 && IsContinuation((unsigned char)text[start - 1]))
        --start;
    if (start == 0) return n;
    const int length = Utf8Length((unsigned char)text[start - 1]);
    return length > 1 && n - (start - 1) < (size_t)length ? start - 1 : n;
}

// vsnprintf into buf, without a character cut short where the buffer ends.
void FormatWhole(char *buf, size_t size, const char *format, va_list args) {
    const int wanted = vsnprintf(buf, size, format, args);
    if (wanted >= (int)size) buf[WholeCharacters(buf, size - 1)] = 0;
}
} // namespace

// ---- Text rings ----------------------------------------------------------------------------

TextRing *TextRing_Create(int lineCount, int lineWidth) {
    if (lineCount < 1 || lineWidth < 2) return nullptr;
    TextRing *r = (TextRing *)calloc(1, sizeof(TextRing));
    if (!r) return nullptr;
    r->lines = (char **)calloc((size_t)lineCount, sizeof(char *));
    r->storage = (char *)calloc((size_t)lineCount, (size_t)lineWidth);
    if (!r->lines || !r->storage) {
        free(r->lines);
        free(r->storage);
        free(r);
        return nullptr;
    }
    for (int i = 0; i < lineCount; ++i)
        r->lines[i] = r->storage + (size_t)i * lineWidth;
    r->lineWidth = lineWidth;
    r->lineCount = lineCount;
    return r;
}

void TextRing_Free(TextRing *ring) {
    if (!ring) return;
    free(ring->lines);
    free(ring->storage);
    free(ring);
}

void TextRing_Append(TextRing *ring, const char *text) {
    if (!ring || !text) return;
    std::lock_guard<std::recursive_mutex> lock(g_logLock);
    char *line = ring->lines[ring->current];
    int len = (int)strnlen(line, (size_t)ring->lineWidth - 1);
    for (const char *p = text; *p; ++p) {
        if (len < ring->lineWidth - 1 && *p != '\n') {
            line[len++] = *p;
            continue;
        }
        // A line full in the middle of a character goes on in the next line from that
        // character's start: a line holds whole characters.
        int carried = 0;
        char carry[4];
        if (*p != '\n' && IsContinuation((unsigned char)*p)) {
            const int whole = (int)WholeCharacters(line, (size_t)len);
            if (len - whole < 4 && whole > 0) {
                carried = len - whole;
                memcpy(carry, line + whole, (size_t)carried);
                len = whole;
            }
        }
        line[len] = 0;
        ring->current = (ring->current + 1) % ring->lineCount;
        if (ring->current == ring->oldest) ring->oldest = (ring->oldest + 1) % ring->lineCount;
        line = ring->lines[ring->current];
        memcpy(line, carry, (size_t)carried);
        len = carried;
        if (*p != '\n') line[len++] = *p;
    }
    line[len] = 0;
}

void TextRing_VPrintf(va_list args, TextRing *ring, const char *format) {
    if (!ring || !format) return;
    char buf[kMessageSize];
    FormatWhole(buf, sizeof buf, format, args);
    TextRing_Append(ring, buf);
}

void TextRing_Printf(TextRing *ring, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    TextRing_VPrintf(ap, ring, format);
    va_end(ap);
}

void TextRing_SetPrintf(const char *format, TextRing *ring, ...) {
    if (!ring) return;
    std::lock_guard<std::recursive_mutex> lock(g_logLock);
    ring->oldest = ring->current = 0;
    ring->lines[0][0] = 0;
    va_list ap;
    va_start(ap, ring);
    TextRing_VPrintf(ap, ring, format);
    va_end(ap);
}

int TextRing_TailStart(const TextRing *ring, int n) {
    if (!ring) return 0;
    int held = (ring->current - ring->oldest + ring->lineCount) % ring->lineCount + 1;
    if (n != -1 && n >= 0 && held > n)
        return ((ring->current - n) % ring->lineCount + ring->lineCount) % ring->lineCount;
    return ring->oldest;
}

void TextRing_CopyTail(int space, int n, const TextRing *ring, char *destination) {
    if (!ring || !destination || space <= 1) return;
    std::lock_guard<std::recursive_mutex> lock(g_logLock);
    char *base = destination + strlen(destination);
    int room = space - 1;
    int used = 0;
    auto put = [&](const char *s) {
        size_t l = strlen(s);
        if ((int)l > room - used) l = (size_t)(room - used);
        memcpy(base + used, s, l);
        used += (int)l;
        base[used] = 0;
    };
    for (int i = TextRing_TailStart(ring, n); i != ring->current && used < room;
         i = (i + 1) % ring->lineCount) {
        put(ring->lines[i]);
        if (used < room) put("\n");
    }
    if (used < room && ring->lines[ring->current][0]) put(ring->lines[ring->current]);
    base[space - 1] = 0;
}

// ---- Logs ----------------------------------------------------------------------------------

namespace {
const char kCutMark[] = " [... cut: the line held %ld bytes]";
const int kMarkRoom = (int)sizeof kCutMark + 24; // a mark with any count

// The message as the log keeps it: the bytes of each line past LOG_LINE_MAX (counted from the
// line's start, which may lie in an earlier message) are left out a whole character at a time,
// and a cut line ends with its mark. A message (less than twice LOG_LINE_MAX) ends at most two
// cut lines: the one it goes on with and one of its own, so out holds kMessageSize + 2 *
// kMarkRoom characters.
void CutLongLines(LogFile *log, const char *text, char *out) {
    size_t n = 0;
    for (const unsigned char *p = (const unsigned char *)text; *p; ++p) {
        if (*p == '\n') {
            if (log->lineLength > log->lineKept)
                n += (size_t)snprintf(out + n, kMarkRoom, kCutMark, log->lineLength);
            out[n++] = '\n';
            log->lineLength = log->lineKept = 0;
            continue;
        }
        // A character is kept when all of its bytes fit: its first byte takes the room of the
        // whole, so the rest (here or in the next message) fit too. Once a byte is left out,
        // the rest of the line is.
        const bool cut = log->lineLength > log->lineKept;
        ++log->lineLength;
        const int length = IsContinuation(*p) ? 1 : Utf8Length(*p);
        if (cut || log->lineKept + length > LOG_LINE_MAX) continue;
        out[n++] = (char)*p;
        ++log->lineKept;
    }
    out[n] = 0;
}

void WriteLogText(LogFile *log, const char *text) {
    fputs(text, log->file);
    if (log->flush) fflush(log->file);
    if (log == g_statusLog && text[0]) g_statusLineEnded = text[strlen(text) - 1] == '\n';
    if (log->ring) TextRing_Append(log->ring, text);
}

// A line cut and not ended when the log closes gets its mark all the same.
void EndCutLine(LogFile *log) {
    if (log->lineLength <= log->lineKept) return;
    char mark[kMarkRoom];
    snprintf(mark, sizeof mark, kCutMark, log->lineLength);
    WriteLogText(log, mark);
    log->lineLength = log->lineKept = 0;
}
} // namespace

void Log_VPrintf(va_list args, int level, LogFile *log, const char *format) {
    if (!log || !log->file || level > log->maxLevel || !format) return;
    char buf[kMessageSize];
    FormatWhole(buf, kMessageSize, format, args);
    std::lock_guard<std::recursive_mutex> lock(g_logLock);
    static_assert(kMessageSize < 2 * LOG_LINE_MAX, "a message ends at most two cut lines");
    char kept[kMessageSize + 2 * kMarkRoom];
    CutLongLines(log, buf, kept);
    WriteLogText(log, kept);
}

void StatusLog_Message(const char *format, ...) {
    std::lock_guard<std::recursive_mutex> lock(g_logLock);
    LogFile *log = g_statusLog;
    if (!log || !log->file || !format) return;
    // a step's line left open for its result ("  Loading snd x.snd...") ends before the message
    if (log->lineLength > 0) {
        char kept[kMarkRoom + 2];
        CutLongLines(log, "\n", kept);
        WriteLogText(log, kept);
    }
    va_list ap;
    va_start(ap, format);
    Log_VPrintf(ap, 1, log, format);
    va_end(ap);
}

// The status log's file: a new file, made under a temporary name beside the name and put in its
// place by a rename before anything more is written (SafeOutput_Place), as every file the engine
// writes under a name of its own is; what lies at the name (a link, a file with other names, a
// FIFO) is refused, never opened or written through, and an old log is replaced, never emptied.
// A log that cannot be written is said on standard error; the run goes on without it.
static FILE *OpenStatusLogFile(const char *name) {
    SafeOutput out;
    if (SafeOutput_OpenOwn(&out, name, "w") && SafeOutput_Place(&out)) return out.file;
    fprintf(stderr, "Can't write %s: %s; the run goes on without its status log\n", name, out.error);
    SafeOutput_Discard(&out);
    return nullptr;
}

int StatusLog_Open(void) {
    std::lock_guard<std::recursive_mutex> lock(g_logLock);
    StatusLog_Close(); // a second open starts a new log
    g_statusLogPath[0] = 0;
    FILE *f = OpenStatusLogFile("tarko.log");
    if (!f) return 0;
    char cwd[TK_PATH_MAX];
    if (getcwd(cwd, sizeof cwd))
        snprintf(g_statusLogPath, sizeof g_statusLogPath, "%s%s%s", cwd,
                 cwd[0] && cwd[strlen(cwd) - 1] == '/' ? "" : "/", "tarko.log");
    else
        snprintf(g_statusLogPath, sizeof g_statusLogPath, "tarko.log");
    LogFile *log = (LogFile *)calloc(1, sizeof(LogFile));
    if (!log) {
        SetOutOfMemory();
        fclose(f);
        return 0;
    }
    log->file = f;
    log->flush = 1;
    log->maxLevel = 9;
    log->closeOnFree = 1;
    g_statusLog = log;
    g_statusLineEnded = true;
    g_lastWordsFd = fileno(f);
    TextRing *ring = TextRing_Create(64, kMessageSize);
    int ok = 1;
    if (ring)
        StatusLog_AttachRing(ring);
    else
        ok = 0;
    StatusLog_Printf("------------------------------------------\nT.A.R.K.O ver %s status "
                     "log\n------------------------------------------\n",
                     Version_EngineText());
    return ok;
}

LogFile *StatusLog_Get(void) {
    return g_statusLog;
}

TextRing *StatusLog_Ring(void) {
    return g_statusLog ? g_statusLog->ring : nullptr;
}

static void DropRing(LogFile *log) {
    if (log->ring && log->ringOwned) {
        if (g_messageRing == log->ring) g_messageRing = nullptr;
        TextRing_Free(log->ring);
    }
    log->ring = nullptr;
    log->ringOwned = 0;
}

void StatusLog_AttachRing(TextRing *ring) {
    std::lock_guard<std::recursive_mutex> lock(g_logLock);
    if (!g_statusLog) return;
    if (g_statusLog->ring != ring) DropRing(g_statusLog);
    g_statusLog->ring = ring;
    g_statusLog->ringOwned = ring != nullptr;
}

void StatusLog_Printf(const char *format, ...) {
    if (!g_statusLog) return;
    va_list ap;
    va_start(ap, format);
    Log_VPrintf(ap, 1, g_statusLog, format);
    va_end(ap);
}

void StatusLog_Close(void) {
    std::lock_guard<std::recursive_mutex> lock(g_logLock);
    LogFile *log = g_statusLog;
    if (!log) return;
    g_lastWordsFd = -1;
    if (log->file) EndCutLine(log);
    DropRing(log);
    if (log->file) {
        fflush(log->file);
        if (log->closeOnFree) fclose(log->file);
    }
    free(log);
    g_statusLog = nullptr;
}

void Log_Printf(int level, const char *format, ...) {
    LogFile *log = g_diagLog;
    if (!log) return;
    va_list ap;
    va_start(ap, format);
    Log_VPrintf(ap, level, log, format);
    va_end(ap);
}

void Log_SetDiagnosticLog(LogFile *log) {
    g_diagLog = log;
}
LogFile *Log_DiagnosticLog(void) {
    return g_diagLog;
}

void Log_SetMessageRing(TextRing *ring) {
    std::lock_guard<std::recursive_mutex> lock(g_logLock);
    g_messageRing = ring;
}
TextRing *Log_MessageRing(void) {
    return g_messageRing;
}

void Log_SetErrorRing(TextRing *ring) {
    std::lock_guard<std::recursive_mutex> lock(g_logLock);
    g_errorRing = ring;
}
TextRing *Log_ErrorRing(void) {
    return g_errorRing;
}

// ---- Messages and errors -------------------------------------------------------------------

void MessagePrintf(const char *format, ...) {
    std::lock_guard<std::recursive_mutex> lock(g_logLock);
    if (!g_messageRing) return;
    va_list ap;
    va_start(ap, format);
    TextRing_VPrintf(ap, g_messageRing, format);
    va_end(ap);
}

void WarnPlayerText(int tick, const char *name, int id, int state, int line, const char *text) {
    if (line >= 0)
        MessagePrintf("%-4i: Warning: Player %s (%i) in state %i (line %i): %s\n", tick, name ? name : "", id,
                      state, line, text ? text : "");
    else
        MessagePrintf("%-4i: Warning: Player %s (%i) in state %i: %s\n", tick, name ? name : "", id, state,
                      text ? text : "");
}

// Keeps an error text written before the error ring exists; when the store is full, its
// oldest characters give way.
static void KeepEarlyError(const char *text, bool printed) {
    const size_t cap = sizeof g_earlyErrors - 1;
    size_t add = strlen(text);
    if (add > cap) {
        text += add - cap;
        add = cap;
    }
    size_t have = strlen(g_earlyErrors);
    if (have + add > cap) {
        const size_t drop = have + add - cap;
        memmove(g_earlyErrors, g_earlyErrors + drop, have - drop + 1);
        have -= drop;
        g_earlyPrinted = g_earlyPrinted > drop ? g_earlyPrinted - drop : 0;
    }
    memcpy(g_earlyErrors + have, text, add + 1);
    if (printed) g_earlyPrinted = have + add;
}

// fatal: the report follows at once and shows the text; before the error ring exists it does
// not go to standard error on its own as well.
static void ErrorVPrintf(const char *format, va_list ap, bool fatal) {
    // Every message stands on a line of its own: one given while the last left its line unended
    // ("Can't find file %s") starts the next line (one that begins with a line feed starts it
    // itself), so that no message runs on into another.
    char buf[kMessageSize];
    buf[0] = '\n';
    vsnprintf(buf + 1, sizeof buf - 1, format, ap);
    std::lock_guard<std::recursive_mutex> lock(g_logLock);
    const size_t early = strlen(g_earlyErrors);
    const bool unended = g_errorRing ? g_errorRing->lines[g_errorRing->current][0] != 0
                                     : early > 0 && g_earlyErrors[early - 1] != '\n';
    const char *message = unended && buf[1] && buf[1] != '\n' ? buf : buf + 1;
    if (g_errorRing) {
        TextRing_Append(g_errorRing, message);
    } else {
        if (!fatal) {
            fputs(message, stderr);
            fflush(stderr);
        }
        KeepEarlyError(message, !fatal);
    }
}

void ErrorPrintf(const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    ErrorVPrintf(format, ap, false);
    va_end(ap);
}

void FatalErrorf(const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    ErrorVPrintf(format, ap, true);
    va_end(ap);
    FatalErrorExit();
}

void Log_SetReportNote(const char *format, ...) {
    std::lock_guard<std::recursive_mutex> lock(g_logLock);
    va_list ap;
    va_start(ap, format);
    vsnprintf(g_reportNote, sizeof g_reportNote, format ? format : "", ap);
    va_end(ap);
}

void LogOutOfMemory(void) {
    ErrorPrintf("%s", "Out of memory");
}

void Log_SetFatalHooks(void (*beforeReport)(void), void (*beforeExit)(void), void (*quit)(void)) {
    g_beforeReport = beforeReport;
    g_beforeExit = beforeExit;
    g_quit = quit;
}

void ErrorCause_Set(int cause) {
    g_errorCause = cause;
}
int ErrorCause_Get(void) {
    return g_errorCause;
}

void LibError_Set(const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    vsnprintf(g_libError, sizeof g_libError, format, ap);
    va_end(ap);
}

void LibError_Append(const char *format, ...) {
    size_t len = strlen(g_libError);
    if (len + 1 >= sizeof g_libError) return;
    va_list ap;
    va_start(ap, format);
    vsnprintf(g_libError + len, sizeof g_libError - len, format, ap);
    va_end(ap);
}

void LibError_Clear(void) {
    g_libError[0] = 0;
}
const char *LibError_Text(void) {
    return g_libError;
}

void FatalErrorExit(void) {
    // A fatal error inside the shutdown hooks ends the process at once.
    static std::atomic<int> entered{0};
    if (entered.exchange(1)) {
        if (g_quit) g_quit();
        exit(1);
    }
    // The report as the log keeps it, and what is shown: the same without the clipboard tail
    // (the log's own last lines) and without the errors already on standard error.
    const int kReport = 16384;
    static char report[kReport], shown[kReport];
    report[0] = shown[0] = 0;
    auto piece = [&](const char *format, const char *arg) {
        char buf[4096];
        snprintf(buf, sizeof buf, format, arg);
        StrAppendBounded(report, buf, kReport);
        StrAppendBounded(shown, buf, kReport);
    };
    {
        std::lock_guard<std::recursive_mutex> lock(g_logLock);
        if (g_errorCause) {
            const char *cause;
            switch (g_errorCause) {
            case 1:
                cause = "Can't load fonts";
                break;
            case 2:
                cause = "Can't init sound";
                break;
            case 3:
                cause = "Can't init graphics";
                break;
            case 4:
                cause = "Can't change video mode";
                break;
            default:
                cause = "Error not defined";
                break;
            }
            piece("Library (built in) message: %s.\n\n", cause);
        }
        if (g_libError[0]) piece("Library error message: %s\n\n", g_libError);
        if (g_OutOfMemory) piece("%s", "Out of memory error.\n\n");
        piece("%s", "Error detected.\n\n");
        // What went wrong before the error ring existed.
        if (g_earlyErrors[0]) {
            const char *end = g_earlyErrors[strlen(g_earlyErrors) - 1] == '\n' ? "\n" : "\n\n";
            StrAppendBounded(report, g_earlyErrors, kReport);
            StrAppendBounded(report, end, kReport);
            const char *unprinted = g_earlyErrors + g_earlyPrinted;
            if (*unprinted) {
                StrAppendBounded(shown, unprinted, kReport);
                StrAppendBounded(shown, end, kReport);
            }
        }
        if (g_errorRing) {
            // The newest errors matter most (the last is why the run ends): when the ring holds
            // more than the report has room for, its oldest lines give way.
            static char errors[kReport];
            const int room = kReport / 2 - (int)strlen(report);
            int lines = g_errorRing->lineCount;
            for (; lines > 0; --lines) {
                errors[0] = 0;
                TextRing_CopyTail(kReport, lines, g_errorRing, errors);
                if ((int)strlen(errors) < room) break;
            }
            if (lines < g_errorRing->lineCount &&
                TextRing_TailStart(g_errorRing, lines + 1) != TextRing_TailStart(g_errorRing, lines))
                piece("%s", "...\n");
            StrAppendBounded(report, errors, kReport);
            StrAppendBounded(shown, errors, kReport);
            piece("%s", "\n");
        }
        // The note places what is shown; the log says as much where start-up logs it.
        if (g_reportNote[0]) StrAppendBounded(shown, g_reportNote, kReport);
        if (g_statusLogPath[0]) {
            char where[sizeof g_statusLogPath + 64];
            snprintf(where, sizeof where, "The status log %s tells what the run did.\n", g_statusLogPath);
            StrAppendBounded(shown, where, kReport);
        }
        TextRing *tail = g_messageRing ? g_messageRing : StatusLog_Ring();
        StrAppendBounded(report, "Clipboard tail:\n", kReport);
        if (tail) TextRing_CopyTail(kReport - (int)strlen(report), 20, tail, report);
    }
    if (g_beforeReport) g_beforeReport();
    ShowTextDialog(shown, "T.A.R.K.O Error");
    // The report can be longer than one log message: it goes in pieces, so that the log holds
    // the whole of it (the newest error, the cause of the exit, comes last in the error ring).
    StatusLog_Printf("%s", "\n");
    for (const char *p = report; *p;) {
        int n = (int)strnlen(p, kMessageSize - 1);
        StatusLog_Printf("%.*s", n, p);
        p += n;
    }
    StatusLog_Printf("%s", "Exit with an error.\n");
    if (g_statusLog) {
        StatusLog_Printf("%s", "\nLog file successfully closed.\n");
        StatusLog_Close();
    }
    if (g_beforeExit) g_beforeExit();
    if (g_quit) g_quit();
    exit(1);
}

// ---- Lookups -------------------------------------------------------------------------------

int FileExists(const char *path) {
    if (!path) return 0;
    FILE *f = Platform_FOpen(path, "rb");
    if (!f) return 0;
    fclose(f);
    return 1;
}

void FindDataFile_SetMotifDir(const char *directory) {
    std::lock_guard<std::recursive_mutex> lock(g_logLock);
    g_motifDir[0] = 0;
    if (directory) StrAppendBounded(g_motifDir, directory, sizeof g_motifDir);
}

int FindDataFile(const char *path, char *found, char *directory, const char *callerDirectory) {
    if (!path || !found) return 0;
    const char *rest = path;
    if (((rest[0] >= 'a' && rest[0] <= 'z') || (rest[0] >= 'A' && rest[0] <= 'Z')) && rest[1] == ':')
        rest += 2;
    char name[TK_PATH_MAX], dir[TK_PATH_MAX];
    if (strlen(rest) >= TK_PATH_MAX) {
        ErrorPrintf("Can't find file %s", path);
        return 0;
    }
    SplitPath(name, dir, rest);
    char motif[TK_PATH_MAX];
    {
        std::lock_guard<std::recursive_mutex> lock(g_logLock);
        memcpy(motif, g_motifDir, sizeof motif);
    }
    const char *candidates[4] = {callerDirectory, motif[0] ? motif : nullptr, "./", "data/"};
    if (dir[0] == '/' || dir[0] == '\\') candidates[0] = "";
    // The first candidate that is there but cannot be read, and why: named instead of "not found".
    char unreadable[TK_PATH_MAX] = "", why[256] = "";
    for (const char *cand : candidates) {
        if (!cand) continue;
        char built[TK_PATH_MAX * 3];
        snprintf(built, sizeof built, "%s%s%s", cand, dir, name);
        char resolved[TK_PATH_MAX];
        if (!Platform_ResolvePath(built, resolved, sizeof resolved)) continue;
        FILE *f = Platform_FOpen(resolved, "rb");
        if (!f) {
            if (!unreadable[0]) {
                snprintf(unreadable, sizeof unreadable, "%s", resolved);
                snprintf(why, sizeof why, "%s", Platform_FileError());
            }
            continue;
        }
        fclose(f);
        memcpy(found, resolved, strlen(resolved) + 1);
        if (directory) SplitPath(nullptr, directory, resolved);
        return 1;
    }
    if (unreadable[0]) {
        Platform_SetFileError("%s", why);
        ErrorPrintf("Can't read file %s: %s", unreadable, why);
    } else {
        Platform_SetFileError("No such file or directory");
        ErrorPrintf("Can't find file %s", path);
    }
    return 0;
}

int GetRequiredString(TxtParse *parser, int capacity, const char *key, char *destination) {
    const char *value = parser ? TP_GetValue(parser, key) : nullptr;
    if (!value) {
        ErrorPrintf("Cannot find parameter: %s", key ? key : "");
        return 0;
    }
    if (capacity <= 0) return 1;
    size_t len = strlen(value);
    size_t n = len < (size_t)capacity - 1 ? len : (size_t)capacity - 1;
    memcpy(destination, value, n);
    destination[n] = 0;
    if (n < len && len > 0 && value[len - 1] == '"' && n > 0) destination[n - 1] = '"';
    TP_Unquote(destination);
    return 1;
}

// ---- Signals -------------------------------------------------------------------------------

namespace {

struct SignalText {
    int signal;
    const char *name;
    const char *what;
};
const SignalText kSignalTexts[] = {
    {SIGSEGV, "SIGSEGV", "segmentation fault"},
    {SIGBUS, "SIGBUS", "bus error"},
    {SIGFPE, "SIGFPE", "arithmetic error"},
    {SIGILL, "SIGILL", "illegal instruction"},
    {SIGABRT, "SIGABRT", "abort"},
    {SIGTERM, "SIGTERM", "request to end"},
    {SIGINT, "SIGINT", "interrupt"},
};
const int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
const int kEndSignals[] = {SIGTERM, SIGINT};
#define TK_END_GRACE_SECONDS 10
#define TK_TEXT(x) #x
#define TK_NUMBER_TEXT(x) TK_TEXT(x)

volatile sig_atomic_t g_endRequest = 0;
std::atomic<bool> g_endAnswered{false};
std::atomic_flag g_lastWordsSaid = ATOMIC_FLAG_INIT;

const SignalText *TextOf(int signal) {
    for (const SignalText &t : kSignalTexts)
        if (t.signal == signal) return &t;
    return nullptr;
}

// What the handlers call is safe in a signal handler: write(2), sigaction, raise, alarm, and
// copying bytes by hand.
void Put(char *line, size_t size, size_t *n, const char *text) {
    while (*text && *n + 1 < size)
        line[(*n)++] = *text++;
}

void WriteAll(int fd, const char *text, size_t n) {
    while (n > 0) {
        const ssize_t put = write(fd, text, n);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return;
        text += put;
        n -= (size_t)put;
    }
}

// The program's last words: one line, to standard error and to the status log (on a line of its
// own there). Said once, whichever thread says them.
void LastWords(const char *before, int signal, const char *after) {
    if (g_lastWordsSaid.test_and_set()) return;
    const int saved = errno;
    char line[256];
    size_t n = 0;
    Put(line, sizeof line, &n, "\n");
    Put(line, sizeof line, &n, before);
    const SignalText *t = TextOf(signal);
    Put(line, sizeof line, &n, t ? t->name : "a signal");
    if (t && !*after) {
        Put(line, sizeof line, &n, " (");
        Put(line, sizeof line, &n, t->what);
        Put(line, sizeof line, &n, ")");
    }
    Put(line, sizeof line, &n, *after ? after : ": the program ends.");
    line[n++] = '\n';
    WriteAll(2, line + 1, n - 1);
    const int log = g_lastWordsFd.load();
    if (log >= 0) {
        const bool ended = g_statusLineEnded.load();
        WriteAll(log, ended ? line + 1 : line, ended ? n - 1 : n);
    }
    errno = saved;
}

// The signal's default action, which ends the program, once the handler returns (the signal is
// held while its handler runs) or at once.
void EndBy(int signal) {
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    raise(signal);
}

void OnCrash(int signal) {
    LastWords("Fatal signal ", signal, "");
    EndBy(signal);
}

void OnEndUnanswered(int) {
    LastWords("Still running " TK_NUMBER_TEXT(TK_END_GRACE_SECONDS) " s after ", g_endRequest,
              ": the program ends.");
    EndBy(g_endRequest);
}

void OnEndRequest(int signal) {
    if (g_endRequest) {
        LastWords("", signal, " again: the program ends.");
        EndBy(signal);
        return;
    }
    // The deadline is set before the request is seen, so that the main loop's answer (which lifts
    // it) always comes after it.
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = OnEndUnanswered;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, nullptr);
    alarm(TK_END_GRACE_SECONDS);
    g_endRequest = signal;
}

// Takes the signal when its action is still the default one.
void TakeSignal(int signal, void (*handler)(int), int flags) {
    struct sigaction old;
    if (sigaction(signal, nullptr, &old) != 0) return;
    if ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) return;
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(signal, &action, nullptr);
}

} // namespace

void Log_InstallSignalHandlers(void) {
    for (int signal : kCrashSignals)
        TakeSignal(signal, OnCrash, 0);
    for (int signal : kEndSignals)
        TakeSignal(signal, OnEndRequest, SA_RESTART);
}

int Log_EndRequested(void) {
    const int signal = g_endRequest;
    if (signal && !g_endAnswered.exchange(true)) alarm(0);
    return signal;
}

const char *Log_SignalName(int signal) {
    const SignalText *t = TextOf(signal);
    return t ? t->name : "a signal";
}
