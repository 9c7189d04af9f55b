// Status log, message rings and fatal errors.
//
// Three channels: the status log file "tarko.log" (flushed after every message, mirrored into
// its own ring of 64 x 8096 characters), the message ring (run-time messages and player
// warnings; normally the status log's mirror ring) and the error ring (why start-up or a load
// failed). A fatal error gathers them into one report, shows it, writes it to the log and ends
// the process with exit code 1. A separate leveled channel takes module diagnostics.
//
// Process-wide state of this module (set by the engine's start-up, read by the report):
//   - message ring      Log_SetMessageRing / Log_MessageRing
//   - error ring        Log_SetErrorRing / Log_ErrorRing
//   - error cause       ErrorCause_Set / ErrorCause_Get (0 none, 1 fonts, 2 sound, 3 graphics,
//                       4 video mode)
//   - library error     LibError_Set / LibError_Append / LibError_Clear / LibError_Text
//     text (255 chars)
//   - motif directory   FindDataFile_SetMotifDir (a candidate folder of FindDataFile)
//   - fatal-exit hooks  Log_SetFatalHooks (the engine's shutdown steps around the report)
// Log_VPrintf, ErrorPrintf and TextRing_Append (and so every writer of the rings) take one
// process-wide lock, so the character pre-caching thread may log while the main thread does.
#pragma once

#include <stdarg.h>
#include <stdio.h>

struct TxtParse;

#define TK_FORMAT(fmtIndex, firstArg) __attribute__((format(printf, fmtIndex, firstArg)))

// A ring of fixed-width text lines. The ring holds the lines from oldest to current; the
// current line may be partly written. Empty ring: oldest = current = 0, line 0 empty.
struct TextRing {
    char **lines;  // one pointer per line into storage
    char *storage; // lineCount x lineWidth characters, zero-filled at creation
    int lineWidth; // characters per line including the terminator
    int lineCount;
    int oldest;
    int current;
};

// Ring of count lines of width characters (count >= 1, width >= 2), or null.
TextRing *TextRing_Create(int lineCount, int lineWidth);
void TextRing_Free(TextRing *ring);
// Appends text: lines are split at line feeds and at the line width; a full ring drops its
// oldest line. Null ring or text: nothing.
void TextRing_Append(TextRing *ring, const char *text);
void TextRing_Printf(TextRing *ring, const char *format, ...) TK_FORMAT(2, 3);
void TextRing_VPrintf(va_list args, TextRing *ring, const char *format);
// Empties the ring, then formats and appends.
void TextRing_SetPrintf(const char *format, TextRing *ring, ...) TK_FORMAT(1, 3);
// Index of the first line of the ring's last n lines (n = -1: the oldest line).
int TextRing_TailStart(const TextRing *ring, int n);
// Appends the ring's last n lines (-1: all) to the text at destination: every line before the
// current one followed by "\n", then the current line when not empty. At most space - 1
// characters are added after the existing text, and destination[strlen + space - 1] is set to 0
// (space counts from the end of the existing text).
void TextRing_CopyTail(int space, int n, const TextRing *ring, char *destination);

// One log object. A line of the log (what lies between two line feeds, over however many messages)
// keeps at most its first LOG_LINE_MAX bytes, in whole UTF-8 characters (a character that would
// reach past them is left out with the rest); a longer line is cut there and ends with a mark of
// how many bytes it held: " [... cut: the line held 100000 bytes]".
#define LOG_LINE_MAX 4096
struct LogFile {
    FILE *file;
    int flush;       // 1: flush after every message
    int maxLevel;    // messages with a level above it are dropped
    int closeOnFree; // 1: fclose when the object is freed
    TextRing *ring;  // mirror ring (may be null)
    int ringOwned;   // 1: the object frees the mirror ring
    long lineLength; // bytes of the line being written (those past the cut included)
    long lineKept;   // bytes of it written (fewer than lineLength once it is cut)
};

// Opens "tarko.log" in the working directory (a new file put in place of an old one), attaches a 64 x 8096
// mirror ring and writes the banner. 0 when the file cannot be created, the object cannot be allocated (flag
// set) or the ring cannot be made (the log then stays open without a ring).
int StatusLog_Open(void);
// The status log object, or null.
LogFile *StatusLog_Get(void);
// The status log's mirror ring, or null.
TextRing *StatusLog_Ring(void);
// Replaces the status log's mirror ring (the old one is freed when owned); the new one is owned.
void StatusLog_AttachRing(TextRing *ring);
// Level-1 text to the status log (nothing without one): a step's progress, which may leave its
// line open ("  Loading snd x.snd...") for the step's result ("OK\n"), written next.
void StatusLog_Printf(const char *format, ...) TK_FORMAT(1, 2);
// A message of its own to the status log, such as a warning a step gives on its way: a line left
// open by a step ends first, so that the message starts a line of its own and joins no other.
void StatusLog_Message(const char *format, ...) TK_FORMAT(1, 2);
// Frees the owned mirror ring, flushes and closes the file, frees the object.
void StatusLog_Close(void);

// Writes to log at level (dropped above its max level): at most 8095 characters, long lines cut,
// flushed when the log says so, mirrored into its ring.
void Log_VPrintf(va_list args, int level, LogFile *log, const char *format);
// Leveled module diagnostics (1 out of memory, 3 error, 5 warning, 7 progress, 9 detail),
// written through the diagnostic log; nothing when none is installed (the engine installs none).
void Log_Printf(int level, const char *format, ...) TK_FORMAT(2, 3);
void Log_SetDiagnosticLog(LogFile *log);
LogFile *Log_DiagnosticLog(void);

// Message ring and error ring. The module does not own them: the engine creates them (the
// message ring is normally StatusLog_Ring()) and clears them here before freeing them.
// Freeing or replacing the status log's ring also clears the message ring when it is that ring.
void Log_SetMessageRing(TextRing *ring);
TextRing *Log_MessageRing(void);
void Log_SetErrorRing(TextRing *ring);
TextRing *Log_ErrorRing(void);

// Formats into 8096 characters and appends to the message ring (nothing without one).
void MessagePrintf(const char *format, ...) TK_FORMAT(1, 2);
// A player warning for the message ring: "%-4i: Warning: Player %s (%i) in state %i: %s\n", or
// with line >= 0 "%-4i: Warning: Player %s (%i) in state %i (line %i): %s\n". The player-based
// WarnPlayer, WarnPlayerf and WarnPlayerLinef of the character code format through this.
void WarnPlayerText(int tick, const char *name, int id, int state, int line, const char *text);
// Appends to the error ring when there is one, else writes to standard error and keeps the
// text for a fatal report (the report gives these texts before the error ring's). Not fatal.
// Each message starts a line of its own: one that follows a message without a line feed at its
// end begins on the next line.
void ErrorPrintf(const char *format, ...) TK_FORMAT(1, 2);
// ErrorPrintf, then FatalErrorExit. Before the error ring exists the text goes to standard error
// once, within the report.
[[noreturn]] void FatalErrorf(const char *format, ...) TK_FORMAT(1, 2);
// "Out of memory" to the error ring, or to standard error before it exists.
void LogOutOfMemory(void);
// Builds the report (error cause, library error text, out-of-memory flag, "Error detected.",
// the error ring, "Clipboard tail:" with the last 20 lines of the message ring, or of the status
// log's ring when there is no message ring), runs the before-report hook, shows it with
// ShowTextDialog ("T.A.R.K.O Error"), writes it to the status log with "Exit with an error.\n",
// closes the log, runs the before-exit hook, then the quit hook, and exits with code 1. A fatal
// error inside the hooks runs the quit hook and exits at once. What is shown leaves out the
// clipboard tail (the last lines of the status log, which holds it) and the errors that already
// went to standard error, and ends with the report note and the status log's path.
[[noreturn]] void FatalErrorExit(void);
// The report note: what a reader of the report shown needs to place it (the folder the engine
// runs in, the configuration it read), given after the errors; empty clears it. At most 1023
// characters.
void Log_SetReportNote(const char *format, ...) TK_FORMAT(1, 2);
// beforeReport: close the sound mixer, clear the activation callback, change back to the
// return directory. beforeExit: free the game variables. quit: the engine's last step (SDL is
// shut down). Any may be null.
void Log_SetFatalHooks(void (*beforeReport)(void), void (*beforeExit)(void), void (*quit)(void));

// Signals. Log_InstallSignalHandlers, once at a program's start (the engine's, before SDL starts,
// which is told to install none of its own), takes each of these signals whose action is still the
// default (a debugger's or a sanitizer's own stays):
// - a crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) ends the program at once. Nothing runs in
//   the handler but write(2) of a fixed line to standard error and to the status log ("Fatal
//   signal SIGBUS (bus error): the program ends.") and the signal's own default action, which ends
//   the program: no lock is taken and no device shut (the system takes back what the program held),
//   so that a crash at any moment, also inside the library loader or under a lock, ends it.
// - a request to end (SIGTERM, SIGINT) is noted for the main loop (Log_EndRequested: the signal,
//   or 0), which closes the program as when its window is closed. A second request, or the first
//   one left unanswered for 10 seconds, ends the program at once with its line in the status log
//   ("SIGTERM again: the program ends.", "Still running 10 s after SIGTERM: the program ends.").
void Log_InstallSignalHandlers(void);
int Log_EndRequested(void);
// The signal's name as the handlers write it ("SIGTERM"), or "signal <n>".
const char *Log_SignalName(int signal);

// Error cause of the report: 0 none, 1 "Can't load fonts", 2 "Can't init sound",
// 3 "Can't init graphics", 4 "Can't change video mode".
void ErrorCause_Set(int cause);
int ErrorCause_Get(void);

// Library error text (up to 255 characters), filled by a module before a fatal exit and
// printed by the report. Set replaces, Append adds (both bounded), Clear empties.
void LibError_Set(const char *format, ...) TK_FORMAT(1, 2);
void LibError_Append(const char *format, ...) TK_FORMAT(1, 2);
void LibError_Clear(void);
const char *LibError_Text(void);

// Lookups.
// 1 when the file opens for binary reading (through the platform path resolver).
int FileExists(const char *path);
// Finds a data file: a drive prefix ("c:") is set aside; then candidates in order: the caller
// directory (or the empty prefix when the path begins with '/' or '\'), the motif directory,
// "./", "data/". For the first candidate + path that opens: found gets the resolved path,
// directory (when not null) the folder of it; returns 1. Otherwise "Can't find file %s" goes
// to the error ring and 0 is returned. found and directory hold TK_PATH_MAX bytes.
int FindDataFile(const char *path, char *found, char *directory, const char *callerDirectory);
// The motif directory used by FindDataFile (copied; null or "" removes the candidate).
void FindDataFile_SetMotifDir(const char *directory);
// Value of key in the current group of parser, unquoted, at most capacity - 1 characters
// (a cut-off closing quote is kept). Missing key: "Cannot find parameter: %s" to the error
// ring and 0.
int GetRequiredString(TxtParse *parser, int capacity, const char *key, char *destination);
