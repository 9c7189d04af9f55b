// Platform layer: the few operating-system services the engine and the tools need, behind
// small functions: a monotonic clock, sleeping, loading shared libraries, opening data files
// written on another system (any letter case, '\' as separator) and the text dialog.
// Everything else includes only this header.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

// Monotonic counter and its frequency (ticks per second). The counter never goes back.
int64_t Platform_Counter(void);
int64_t Platform_CounterFrequency(void);
// Milliseconds of the monotonic clock (wraps around like a 32-bit millisecond timer).
uint32_t Platform_Milliseconds(void);
// Sleeps at least ms milliseconds (ms <= 0 yields the processor once).
void Platform_Sleep(int ms);

// Asks the allocator to keep the memory the program frees for its later allocations instead of
// handing it back to the system: a load after a freed one (the next match's characters and
// stage) reuses those pages rather than having fresh ones faulted in, which on some systems costs
// more than the load's own work. Every block, however large, comes from the kept memory (none is
// mapped on its own and unmapped when freed); up to 256 MB of free memory is kept. For a
// program's start, before its first allocations.
void Platform_KeepFreedMemory(void);

// Shared libraries. A name without a folder is a library of the system, found by the loader's own
// search. A path with a folder is read as Platform_FOpen reads a file (through Platform_ResolvePath,
// only a regular file, opened without waiting and noted as read): a FIFO, a folder or a device
// there is refused at once ("./libsonrel.so: cannot open shared object file: not a regular file
// (FIFO)"). Its bytes (at most 256 MB) are copied into memory of the program's own that nothing can
// change afterwards, and checked there: an ELF shared library of this program's class, byte order
// and processor, whose headers, segments and sections all lie within the bytes it holds; anything
// else is refused with what it is ("./libsonrel.so: the library is cut short: the file holds 4096
// bytes, its headers announce 14872", "... not a shared library: the file has no ELF header", "...
// a 32-bit library: this program is 64-bit"). The loader is handed that copy, never the name, so
// that the bytes checked are the bytes loaded: a file cut short, swapped or cut at its name while
// it loads cannot make the loader read past an end. The same file loaded again, unchanged, while
// its library is loaded gives that library (as the loader does for a file).
// Platform_LoadLibrary returns a handle or null; Platform_LibraryError gives the reason of
// the latest failure on this thread ("" when none). Platform_LibraryFile names the file a loaded
// library came from: the path it was loaded by, resolved, or for a library of the system the file
// the loader found ("" for none).
void *Platform_LoadLibrary(const char *path);
void *Platform_GetProc(void *library, const char *name);
void Platform_FreeLibrary(void *library);
const char *Platform_LibraryError(void);
const char *Platform_LibraryFile(void *library);

// Resolves a data-file path as content written on Windows means it: '\' is a separator,
// and when the exact path does not exist each component is looked up without regard to
// ASCII case (directory listings are read once and kept up to date as files come and go, so
// a lookup costs the same in a folder of ten files or of forty thousand).
// out receives the resolved path: the existing file when one matches, otherwise the folders
// that exist (in their real case) followed by the rest as given, with '/' separators (the
// path to create). Returns 1 when the resolved path exists, 0 otherwise (also when it does not
// fit in outSize; out is then empty). Thread-safe.
int Platform_ResolvePath(const char *path, char *out, size_t outSize);
// The path of a file a program writes, as the kit's writer (SafeOutput) takes it: '\' is a
// separator; what lies at the path as written is the target; else the folders on the way are found
// as Platform_ResolvePath finds them and the file's own name stays as given, so that a new name
// that differs from a file there only in letter case (COMMON.CNS beside common.cns) is a new file.
// A program that writes back a file it read (in any letter case) names it by the path its reader
// resolved. 1, or 0 when the path is empty or does not fit in outSize (out is then empty).
int Platform_ResolveOutputPath(const char *path, char *out, size_t outSize);
// fopen for reading ("r", "rb", "rt") through Platform_ResolvePath. The C mode letter "t" is
// accepted and ignored. The path must name a regular file: a folder (errno EISDIR), a device or a
// FIFO (ENODEV) is refused without waiting for it. Any other mode (writing, appending, "r+") is
// refused (EINVAL, "opened for reading only"): a file is written through SafeOutput only. A failure
// leaves its reason in Platform_FileError.
FILE *Platform_FOpen(const char *path, const char *mode);
// The same file, opened as Platform_FOpen opens it and with the same checks, as a descriptor to
// read with read(2) and close(2) (no stdio stream on top: one open, one look at what was opened),
// its size in *size (may be null); -1 when it cannot be, errno and Platform_FileError saying why.
int Platform_OpenForReading(const char *path, int64_t *size);
// Why the latest file this thread opened or read could not be used, for the message that names
// the file: Platform_FOpen leaves the system's reason ("Permission denied", "No such file or
// directory") or its own ("not a regular file (character device)") and clears it when it opens a
// file; a reader that refuses what it opened says why with Platform_SetFileError ("3221225472
// bytes, more than the 1024 MB ..."); "it cannot be read" when nothing was said since it was
// cleared (Platform_HasFileError tells, for a reader that adds a reason only where none was given).
const char *Platform_FileError(void);
int Platform_HasFileError(void);
void Platform_SetFileError(const char *format, ...) __attribute__((format(printf, 1, 2)));
void Platform_ClearFileError(void);
// The reason Platform_FileError gives for a file of this mode that is not a regular one.
const char *Platform_FileKind(unsigned mode);
// What the path (through Platform_ResolvePath) names: 1 a regular file, 0 nothing, -1 anything
// else (a folder, a device, a FIFO). For the libraries that open data files by name themselves.
int Platform_IsRegularFile(const char *path);

// Whether two names reach one file, so that a program never writes over a file it reads: both go
// through Platform_ResolvePath ('\' separators, any letter case), and they name the same file
// when they resolve to the same path or to one existing file (the same device and inode: another
// spelling of the path, a hard link, a symbolic link to it or to a folder on its way).
// Platform_FileIdentity gives the device and inode of what path names (symbolic links followed)
// and returns 1, or 0 when it names nothing; a writer comparing one output with many inputs (or
// the reverse) takes the identity of the one side once and asks Platform_NamesFile of the others.
typedef struct PlatformFileId {
    uint64_t device;
    uint64_t inode;
} PlatformFileId;
int Platform_FileIdentity(const char *path, PlatformFileId *id);
int Platform_NamesFile(const char *path, const PlatformFileId *id);
int Platform_SameFile(const char *a, const char *b);

// The files this program has read, so that what it writes at the end of a run can be compared with
// every one of them: a regular file opened for reading through Platform_FOpen, found by
// Platform_IsRegularFile (the check before a library opens a file by name) or loaded by
// Platform_LoadLibrary is noted by its identity; a reader that opens files by other means notes
// them with Platform_NoteRead. Platform_WasRead tells whether path names a file read so far (by
// identity: another spelling, a link or another letter case of it too; and unchanged since, so
// that a file made later where a read one was deleted is not taken for it). Thread-safe.
void Platform_NoteRead(const char *path);
int Platform_WasRead(const char *path);

// Replacing a file safely: the new bytes go to a temporary file created exclusively (never an
// existing file or a planted link) in the target's folder, and SafeOutput_Commit renames it over
// the target in one step, so the old file stays whole until the new one is complete; when it
// replaces a file, the new bytes are flushed to disk (fsync) before the rename, so that a crash
// cannot leave an empty file in place of the old one. Only regular files are replaced: a target that exists
// and is anything else (a folder, a device, a FIFO, a socket, or a symbolic link to one) is refused by Open
// and again by Commit, and is never opened; so is a file with other names (hard links, which would keep the
// old file) and a write-protected one (no write permission bit, or none for this user). A symbolic link
// stays where it is: the file it names (or, when it names nothing, the name it gives) is the target.
// The new file is this user's alone (0600) while it is written; once its bytes are all there it takes
// what the file it replaces had, as that file was when Open looked at it: its owner and group where this
// user may give them (root saving over another user's file leaves it that user's; another user's file
// that a user may replace becomes that user's), then its permission bits with the set-user-ID,
// set-group-ID and sticky bits, then its extended attributes that carry access (its access list,
// system.posix_acl_access, and its security attributes: labels, capabilities). A new target gets 0666
// less the umask. Where one of these cannot be kept, the file is not replaced and the reason says which
// ("it is set-user-ID (mode 4755) and its owner (uid 1000) cannot be kept", "its group (gid 50) cannot be
// kept, and its group may do more than others (mode 0664)", "its access list cannot be kept: ..."),
// rather than leave the file open to more than it was.
// SafeOutput_Discard, or a failed commit, removes the temporary file.
// SafeOutput_OpenOwn is for a file the program writes under a name of its own (the engine's match log,
// learned AI, screenshots and settings): no link is followed there, whatever lies at the name. The name
// itself is the target, checked on what it holds as it is opened without following a link
// (Platform_OpenOwnFile) at Open and again at Commit: a symbolic link, a file with other names, anything
// but a regular file or a write-protected file is refused; and the rename that places the new file takes
// the name itself, so that a link put there after the last look is replaced, never written through.
// Temporary files are named ".tmp-<program>-<process id>-<six letters>-<check>", the check being eight
// hex digits computed from the rest of the name, so that no name a user gives a file passes for one. The
// first Open of a run in a folder removes the temporary files a run of the same program left there when
// it was killed: regular files of this user with such a name whose process is gone; anything else is
// left. The target path goes through Platform_ResolveOutputPath. Open returns 0 when the path is empty or too
// long, the target cannot be replaced or the temporary file cannot be created; Commit returns 0 when a
// write, the flush to disk, the close or the rename failed. After a failure `error` holds the reason
// ("not a regular file (FIFO)", "No space left on device", ...); it is "" otherwise.
typedef struct SafeOutput {
    FILE *file;
    char tempPath[4096 + 64];
    char finalPath[4096];
    int targetExisted; // 1 when Open found a regular file at the target (it will be replaced)
    int own;           // opened by SafeOutput_OpenOwn: the name is the target, no link is followed
    int keepOwner;     // 1 when the new file is to take the owner and group below (those it replaces)
    unsigned ownerUid, ownerGid;
    unsigned keepMode; // the permission bits the new file takes (set-ID and sticky bits included)
    // The replaced file's extended attributes that carry access, which the new file takes: each a
    // name ending in '\0', its value's size (4 bytes, the machine's order) and its value.
    unsigned keepAttrsSize;
    unsigned char keepAttrs[4096];
    char error[256];
} SafeOutput;
int SafeOutput_Open(SafeOutput *out, const char *path, const char *mode);
int SafeOutput_OpenOwn(SafeOutput *out, const char *path, const char *mode);
int SafeOutput_Commit(SafeOutput *out);
// Commit for a new file that must take the place of nothing: the new file takes the name only
// where nothing is when it is placed (anything there meanwhile is kept; the error is then "the
// name is taken").
int SafeOutput_CommitNew(SafeOutput *out);
// Commit for a file written for as long as the program runs (the engine's status log): the file
// written so far takes its place now, with the checks and the rename of Commit, and out->file
// stays open for what follows (the caller closes it). What is written afterwards goes to the new
// file that was placed, whatever is put at the name later. 0 with the reason in out->error, the
// temporary file removed and out->file closed, when it cannot be placed.
int SafeOutput_Place(SafeOutput *out);
void SafeOutput_Discard(SafeOutput *out);

// Several outputs of one run that take their places together, only once the whole run has
// succeeded: each is written through its own SafeOutput and handed to the set when complete
// (SafeOutputSet_Add flushes and closes it and keeps it under its temporary name; 0 with the
// reason in out->error when its bytes could not all be written). SafeOutputSet_Commit renames
// them all over their targets; when one cannot be placed (a target that became something else
// than a regular file, a rename that fails), the ones placed before give way to the files that
// were there, so that a failed commit leaves every target as it was; SafeOutputSet_Error and
// SafeOutputSet_FailedPath then tell why and which. To that end each file being replaced keeps a
// second name (a hard link under a temporary name) while the set is placed; in a folder that takes
// no second name for a file (a FAT stick: link() fails) a copy of it is made instead, so that a run
// killed at any point of the placing leaves every target under its own name, old or new (what a
// killed run left under temporary names is only ever a spare, which the next run removes). A set
// freed before its commit (a run that failed on the way) removes its temporary files and replaces
// nothing.
typedef struct SafeOutputSet SafeOutputSet;
SafeOutputSet *SafeOutputSet_Create(void);
int SafeOutputSet_Add(SafeOutputSet *set, SafeOutput *out);
int SafeOutputSet_Commit(SafeOutputSet *set);
const char *SafeOutputSet_Error(const SafeOutputSet *set);
const char *SafeOutputSet_FailedPath(const SafeOutputSet *set);
void SafeOutputSet_Free(SafeOutputSet *set);
// Why a file at path cannot be replaced by SafeOutput: null when path names a regular file (or a
// symbolic link to one) of one name that may be written, or nothing at all, else the reason ("not
// a regular file (folder)", "it is write-protected (mode 0444)").
const char *SafeOutput_TargetProblem(const char *path);

// Why a file a program writes under a name of its own (the engine's status log, its match log)
// may not be written at path: null when path names nothing or a regular file that is no link
// (not a symbolic link, and no other name of the file: one hard link); otherwise the reason, in
// why (size bytes; returned): "a symbolic link (to ../notes.txt)", "a hard link: the file has 2
// names", "not a regular file (FIFO)". The last part of the path is looked at, not followed
// (folders on the way may be links). With fd >= 0 (the file opened from that path, without
// following a link) the open file is looked at instead, so that nothing put in its place between
// the look and the open is written through. The path is taken as it is written (the caller
// resolves it when it may be written the Windows way).
const char *Platform_OwnFileProblem(const char *path, int fd, char *why, size_t size);
// Opens such a file: the name is looked at (Platform_OwnFileProblem), opened with `flags` without
// following a link at it and without waiting on a FIFO (O_NOFOLLOW, O_NONBLOCK, O_NOCTTY and
// O_CLOEXEC are added; O_PATH looks at what is there without opening it for reading or writing),
// and the file opened is looked at again, so that what is written is the file that was checked
// whatever is put at the name meanwhile. The descriptor (blocking again when it is no O_PATH one),
// or -1 with the reason in why ("a symbolic link (to ../notes.txt)", "not a regular file (FIFO)",
// the system's reason); -1 with why "" and errno ENOENT when nothing is at the name and flags do
// not create it. `mode` is that of a file it creates.
int Platform_OpenOwnFile(const char *path, int flags, unsigned mode, char *why, size_t size);

// What else a program opens besides the files it reads and writes, here so that this layer stays the
// one place a file is opened:
// Platform_FolderIsWritable: whether files can be made in the folder (null or "" the working one): a
// new file is made there only where nothing is (never through a link, never a FIFO waited on) and
// removed at once; a file of the user's is never opened. 1 or 0.
int Platform_FolderIsWritable(const char *folder);
// Platform_OpenScratchFile: a scratch file of the program's own (its bytes kept out of memory): a new
// file made exclusively in the folder (null or "" the working one) under a name that begins with
// prefix and removed from the folder at once, so that nothing of it is left however the program ends.
// Its descriptor, for reading and writing, or -1 with errno set; the name it was made under into name
// (size bytes) when name is given.
int Platform_OpenScratchFile(const char *folder, const char *prefix, char *name, size_t size);
// Platform_OpenTerminal: the terminal the program runs in (/dev/tty), for writing what is shown there
// alone (a progress line), or null when it has none.
FILE *Platform_OpenTerminal(void);

// Files and folders by name, beside the files a program reads and writes:
// Platform_KeepAside: gives the file at path a name of its own beside it, for a copy kept for the
// user (a file that would not load, kept before another is written in its place): "<path><suffix>",
// else "<path><suffix>-2", "<path><suffix>-3" and on, the first that nothing has; nothing at any of
// those names is ever replaced (the rename takes a name only where nothing is). 1 with that name in
// kept (size bytes), or 0 with the reason in why (whySize bytes).
int Platform_KeepAside(const char *path, const char *suffix, char *kept, size_t size, char *why,
                       size_t whySize);
// Platform_RemoveFile: removes a file the program made, by its name: a regular file, or a symbolic
// link (the link goes, never what it names). Anything else there (a folder, a FIFO, a device) is left,
// 0 with the reason in why ("not a regular file (folder)"); 1 when it was removed or nothing is there.
int Platform_RemoveFile(const char *path, char *why, size_t size);
// Platform_RemoveFolder: removes a folder the program made once it holds nothing: a folder that
// holds anything is left as it is, 0 with what it holds in left ("notes.txt, save/ and 3 more");
// 1 when it was removed or nothing is there; 0 with the reason in left when it cannot be removed
// or is no folder.
int Platform_RemoveFolder(const char *path, char *left, size_t size);
// Platform_MakeTemporaryFolder: a new folder of the program's own, made only where nothing is, in
// folder (the system's temporary folder when null or ""), named prefix and six letters; 0700. 1
// with its path in out (size bytes), or 0 with errno set.
int Platform_MakeTemporaryFolder(const char *folder, const char *prefix, char *out, size_t size);

// The modal text dialog of the engine's help and error reports: writes the title and the text
// to standard error and returns at once (there is no window system dialog).
void ShowTextDialog(const char *text, const char *title);

// The same dialog for a text the user asked for (the help): written to standard output, where a
// pipe or a file takes it (tarko -h | less).
void ShowAskedTextDialog(const char *text, const char *title);
