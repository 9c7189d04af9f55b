// pm3's reader and writer: the one module of pm3 that opens a file, by which every file pm3 reads or
// writes is opened (scripts/check-layers holds every other library of pm3 to that).
//
// The save file of every file pm3 writes for a user: a QIODevice over the kit's writer
// (SafeOutput, engine/support/platform.h), with the calls of Qt's QSaveFile. The new bytes go to
// a temporary file beside the target and take its place in one rename on commit, so the old
// file stays whole until the new one is; the kit's rules hold for every user, root included: what
// is not a regular file, a file with other names (hard links) and a write-protected file are
// refused with the reason the archive tools give ("it is write-protected (mode 0444)"), a
// symbolic link stays and the file it names is the target, and the new file keeps the permission
// bits of the file it replaces.
#ifndef PM3_SETTINGS_QKITSAVEFILE_H
#define PM3_SETTINGS_QKITSAVEFILE_H

#include <QByteArray>
#include <QFileDevice>
#include <QIcon>
#include <QIODevice>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <memory>

class QFile;
class QObject;
class QProcess;

// Opens the file at path for reading as every program of the kit does (Platform_FOpen): only a
// regular file is opened, and what is opened is looked at before anything reads it and without
// waiting on it, so a FIFO (with no writer or a slow one), a device (/dev/zero), a folder or a
// link loop is refused at once. False with the reason in *why, in the words every tool of the kit
// gives ("not a regular file (FIFO)", "Too many levels of symbolic links", "No such file or
// directory"). file is then open for reading (it closes the file it opened).
bool openKitReadFile(QFile &file, const QString &path, QString *why = nullptr);

// Pictures by name. readKitImage: the picture in the file at path (or a picture the program carries,
// ":/..."), opened by openKitReadFile and decoded by Qt's readers from the file opened, never from
// the name again; format names the reader ("PNG"), null finds it from the file's bytes. A null
// image with the reason in *why ("not a regular file (FIFO)", the reader's own). readKitPixmap is
// the same as a pixmap (for the window's pictures).
QImage readKitImage(const QString &path, const char *format = nullptr, QString *why = nullptr);
QPixmap readKitPixmap(const QString &path);
// readKitIcon: an icon of that picture, read now as readKitImage reads it (an empty icon when it
// cannot be read), never left to Qt to read by its name later.
QIcon readKitIcon(const QString &path);
// writeKitImage: writes the picture to the file at path as every file of the user's is written
// (QKitSaveFile: a new file that takes the old one's place once complete; a link at the name stays
// and the file it names is replaced; a file with other names or a write-protected file is refused),
// in format ("PNG"; null: the one the file's suffix names) at quality (-1 the writer's default).
// False with the reason in *why, the file left as it was.
bool writeKitImage(const QImage &image, const QString &path, const char *format = nullptr, int quality = -1,
                   QString *why = nullptr);

// Files pm3 keeps for itself under names of its own, in its folders (the lock markers, the
// single-instance hand-off and wait files), opened with open()'s flags and mode:
// openKitOwnFile takes only a regular file of one name and never through a link at the name
// (Platform_OpenOwnFile: a file with a second name, a link, a FIFO or a folder there is refused,
// never emptied or written), never waiting on what is there. The descriptor, or -1 with errno set
// and the reason in *why ("a hard link: the file has 2 names"; empty with ENOENT when nothing is
// there and flags do not make it).
int openKitOwnFile(const QString &path, int flags, int mode, QString *why = nullptr);
// openKitScratchFile: a scratch file of pm3's own in the temporary folder, open in file for reading
// and writing (Platform_OpenScratchFile: made exclusively under a name that begins with prefix and
// gone from the folder at once, so that nothing is left of it however pm3 ends). The name it was
// made under in *name. False when it cannot be made.
bool openKitScratchFile(QFile &file, const QString &prefix, QString *name = nullptr);
// resizeKitScratchFile cuts or lengthens such a file, open in file, to size bytes, through its
// descriptor (what was written is flushed first; a position past the end goes to the end). False
// when it cannot be.
bool resizeKitScratchFile(QFile &file, qint64 size);
// openKitMarker opens what is at the name without following a link there or waiting on it
// (O_NOFOLLOW, O_NONBLOCK, O_NOCTTY and O_CLOEXEC added; a file opened for reading or writing
// blocks again), whatever it is: for a marker whose caller looks at what it opened itself. The
// descriptor, or -1 with errno set.
int openKitMarker(const QByteArray &path, int flags, int mode = 0);

// Files and folders by name, beside the files pm3 reads and writes (over the kit's own functions,
// Platform_KeepAside, Platform_RemoveFile, Platform_MakeTemporaryFolder):
// keepKitFileAside gives the file at path a name of its own beside it, for a copy kept for the user
// (a settings file that would not load, kept before pm3 writes its own in its place):
// "<path><suffix>", else "<path><suffix>-2", "-3" and on, the first that nothing has; a copy kept
// before is never replaced. True with that name in *kept; false with the reason in *why.
bool keepKitFileAside(const QString &path, const QString &suffix, QString *kept, QString *why = nullptr);
// removeKitFile removes a file pm3 made or the user asked to delete, by its name: a regular file or a
// symbolic link (the link, never what it names); anything else there is left. False with the reason
// in *why ("not a regular file (folder)", "Permission denied"); true when nothing is there.
bool removeKitFile(const QString &path, QString *why = nullptr);
// What pm3 makes for a while and takes away again (an engine run's test copies), held by the
// folders it is in, so that the removal goes through the folders pm3 made and never through a name
// another program may have replaced meanwhile (a folder made a symbolic link to another, a file put
// in place of one pm3 wrote). Each folder is held open from the moment it is made (or taken, for
// one that was there), checked to be the folder made; each file pm3 writes is noted by what that
// folder holds at its name (its device and inode), without following a link there, and held (no
// other file made at the name meanwhile can then take its inode).
class QKitMadeFiles {
  public:
    QKitMadeFiles();
    // Lets go of the folders; removes nothing.
    ~QKitMadeFiles();
    QKitMadeFiles(const QKitMadeFiles &) = delete;
    QKitMadeFiles &operator=(const QKitMadeFiles &) = delete;

    // makeFolder: a new folder at path, made only where nothing is, in a folder that is there (held
    // already, or taken as it is named). False with the reason in *why ("File exists", "not the
    // folder made"), and nothing held.
    bool makeFolder(const QString &path, QString *why = nullptr);
    // makeTemporaryFolder: a new folder of pm3's own in the temporary folder, as
    // makeKitTemporaryFolder makes it, held as made; its path, or empty with the reason in *why.
    QString makeTemporaryFolder(const QString &prefix, QString *why = nullptr);
    // holdFolder: a folder that is there (the engine's "stages"), held so that the files pm3 puts
    // into it are noted and removed through it; the folder itself stays. False with the reason.
    bool holdFolder(const QString &path, QString *why = nullptr);
    // noteWritten: the file pm3 has just written at path, in a held folder or in a folder made
    // inside one since (a character's "pal/", held then too, as made when the folder it is in was
    // made). A name where nothing is, or no regular file, is noted as not written.
    void noteWritten(const QString &path);
    // noteExpected: a name in a folder pm3 made where a program pm3 runs writes a file of its own
    // for pm3's copy (the engine's learned data beside a test copy): removed with what pm3 wrote
    // when it is then a regular file of one name.
    void noteExpected(const QString &path);
    // remove: removes, through the folders held, each file noted that is still the file pm3 wrote
    // (the same device and inode, a regular file), then each folder made, the deepest first, when
    // its name still refers to that folder and it holds nothing. What is left, each with why, in the
    // order met ("/games/tarko/chars/pm3_0/hero.cns: not the file the test wrote there (a file put in
    // its place)", "/games/tarko/chars/pm3_1: notes.txt"; a folder left only for holding what is
    // named already is not named again); empty when everything went. Nothing is held afterwards.
    QStringList remove();

  private:
    void note(const QString &path, bool expected);
    struct Held;
    std::unique_ptr<Held> d;
};
// makeKitTemporaryFolder: a new folder of pm3's own in the temporary folder, made where nothing is
// (named prefix and six letters, 0700); its path, or empty with the reason in *why.
QString makeKitTemporaryFolder(const QString &prefix, QString *why = nullptr);
// removeKitMarker removes the name of a marker pm3 holds open at fd (a lock it made), and only while
// the name is still that file's: a file put at the name meanwhile stays. Whether it was removed.
bool removeKitMarker(int fd, const QByteArray &path);

// Other programs: makeKitProcess makes the process through which pm3 starts a program (the engine of a
// test run), owned by parent; startKitProgram starts the program at path (a name without a folder is
// taken as a file of the working folder, never looked up on the search path) with the arguments as
// they are, in the process's working folder. openKitDocument hands the file at path to the program
// the system opens such files with (the reference documentation to a web browser): false when none
// took it.
QProcess *makeKitProcess(QObject *parent);
void startKitProgram(QProcess &process, const QString &path, const QStringList &arguments);
bool openKitDocument(const QString &path);

class QKitSaveFile : public QIODevice {
  public:
    // How the name is taken: a symbolic link at it stays and the file it names is replaced (a
    // file of the user's), or the name is the program's own (a file it keeps for itself) and no
    // link at it is ever followed (SafeOutput_OpenOwn: a link there is refused).
    enum NameKind { UsersFile, OwnName };
    explicit QKitSaveFile(const QString &name, NameKind kind = UsersFile);
    ~QKitSaveFile() override; // an uncommitted file is dropped
    QString fileName() const { return name_; }
    // Opens for writing (the only mode): false with the reason in errorString() when the target
    // cannot be replaced or the temporary file cannot be made.
    bool open(OpenMode mode) override;
    bool isSequential() const override { return true; }
    // Writes the buffered bytes to the temporary file: false with the reason when they cannot be.
    bool flush();
    // Puts the new file in place of the target and closes: false with the reason (the file
    // dropped, the target as it was) when a write failed, the writing was cancelled, or the
    // target cannot be replaced now.
    bool commit();
    // The file will be dropped at commit, whatever was written.
    void cancelWriting();
    // Drops the file like cancelWriting and commit.
    void close() override;
    QFileDevice::FileError error() const { return error_; }
    void unsetError();

  protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

  private:
    void fail(QFileDevice::FileError error, const QString &why);
    void drop();
    struct Output;
    QString name_;
    NameKind kind_;
    std::unique_ptr<Output> out_;
    QFileDevice::FileError error_ = QFileDevice::NoError;
    bool cancelled_ = false;
    QString lost_; // why bytes were lost on the way (a failed write or flush): never committed
};

#endif
