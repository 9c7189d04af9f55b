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

#include <QFileDevice>
#include <QIODevice>
#include <QString>

#include <memory>

class QFile;

// Opens the file at path for reading as every program of the kit does (Platform_FOpen): only a
// regular file is opened, and what is opened is looked at before anything reads it and without
// waiting on it, so a FIFO (with no writer or a slow one), a device (/dev/zero), a folder or a
// link loop is refused at once. False with the reason in *why, in the words every tool of the kit
// gives ("not a regular file (FIFO)", "Too many levels of symbolic links", "No such file or
// directory"). file is then open for reading (it closes the file it opened).
bool openKitReadFile(QFile &file, const QString &path, QString *why = nullptr);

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
