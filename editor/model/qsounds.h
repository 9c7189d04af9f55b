// The sound archive document: the ordered sound effects of a project, each a
// whole WAV file image under a group and a number, with the undo history of
// every edit, preview playback, the archive reader and writer, single WAV
// files, and export and import through list files.
#ifndef PM3_MODEL_QSOUNDS_H
#define PM3_MODEL_QSOUNDS_H

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QObject>
#include <QTimer>
#include <QUndoStack>

#include "editor/model/qprojectfile.h"
#include "editor/model/qstreamcache.h"
#include "editor/model/qsubitem.h"

// What the kit's one check of a WAV file read of a sound's header, also of a
// sound it refuses (as far as it read: all zero for an empty sound and for a
// file without a format chunk). `refusal` says why the engine would not play
// the sound, empty when it plays it and for an empty sound.
struct QSoundInfo {
    quint16 channels = 0;
    quint32 sampleRate = 0;
    quint16 bits = 0;
    float seconds = 0; // length of the samples the file holds
    QString refusal;   // why the engine does not play it (the check's reason), or empty
    QString silence;   // why the engine, which takes it, plays silence (no samples), or empty
    bool operator==(const QSoundInfo &o) const {
        return channels == o.channels && sampleRate == o.sampleRate && bits == o.bits &&
               seconds == o.seconds && refusal == o.refusal && silence == o.silence;
    }
    bool operator!=(const QSoundInfo &o) const { return !(*this == o); }
};

// One sound of an archive. A new sound is all zero: no sample, id (0, 0).
struct QSoundItem {
    QStreamCacheEntry *sample = nullptr; // the WAV image, raw in the archive's cache; null: empty
    QSubItem id;                         // group and number, handled as signed 32-bit values
    QSoundInfo info;
    quint32 itemGroup() const { return id.group; }
};

// Fills `info` from the header of the WAV image `wav` as the kit's one check of
// a WAV file reads it; values the bytes do not hold read as zero.
void parseWavInfo(const QByteArray &wav, QSoundInfo *info);

class QSounds : public QOrganizableObject, public QProjectFile {
    Q_OBJECT
    Q_INTERFACES(QProjectFile)
  public:
    QSounds(QProject *project, quint32 cacheMode, bool compress, int level = -1);
    ~QSounds() override;

    // The record of the sound archives' kind of document (registerProjectFileKind).
    static const QProjectFileKind &fileKind();

    // Empties the document and its undo history.
    void clear() override;
    bool takesBackup() const override { return true; }
    void takeBackup(QProjectFile *kept, const QString &backupFile) override;
    QString fileName() const { return fileName_; }
    // Writes the archive to its own file when that file exists.
    bool save();

    // --- reading (an index outside the list gives the empty value)
    int count() const { return sounds.size(); }
    QSubItem subItem(int index) const;
    QSoundInfo info(int index) const;
    QByteArray sample(int index) const;
    // The first position at or after `start` with that id; -1 when none.
    int find(int start, quint32 group, quint32 number) const;
    int prevGroup(int index) const;
    int nextGroup(int index) const;
    // The position the sounds editor shows for this archive (0 when new); it
    // may lie beyond the list, which then has no current sound.
    int currentIndex() const { return current; }
    void setCurrentIndex(int index) { current = index; }

    // --- editing (an index outside the list does nothing unless said)
    void append();
    // At or beyond the end: append.
    void insert(int index);
    void duplicate(int index);
    void remove(uint index) override;
    void move(uint from, uint to) override;
    void setSubItem(int index, const QSubItem &id);
    void setSample(int index, const QByteArray &wav);
    // Every sound of `group` whose number lies in from..to (signed), or the
    // whole group: one undo step each.
    void removeGroup(quint32 group, bool whole, int from, int to);
    void renameGroup(quint32 group, quint32 newGroup, bool whole, int from, int to);
    void autoOrganize() override;
    void beginChange() override;
    void endChange() override;
    void undo();
    void redo();
    // The undo history, for views of it; changes go through undo and redo.
    const QUndoStack *undoStack() const { return &undoStack_; }

    // --- playback
    // Plays the sound at `index` (once, or looped); stopped() follows one
    // second after a sound played once should have ended.
    // Plays the sound at `index`; false, with the reason in `error`, when
    // it cannot be played (no audio device, not a WAV sound).
    bool play(int index, bool loop, QString *error = nullptr);
    void stop();

    // Replaces the sounds with those of `from` (another archive, left as it
    // is) as one undo step: undo brings back what the archive held. The
    // archive keeps its file name and counts as changed (a backup taken into
    // the project).
    void replaceContents(const QSounds *from);
    // Whether `other` holds the same sounds in the same order.
    bool sameContents(const QSounds *other) const;

    // --- files
    // Writes the archive. With keepName (a copy: backups, test runs) the
    // document's file name and modified flag stay as they are. A failure is said
    // in a box, with the file and the reason.
    bool toFile(const QString &path, bool keepName = false);
    // Replaces the contents with the archive at `path`; false, with the reason in `error`, when
    // there is no such regular file or it cannot be read (the document is unchanged), and when
    // the archive is damaged or the reading is cancelled (the document is left empty). A file
    // that is there but cannot be read, and a damaged archive, are also said in a box ("Sound
    // loading error"); no file at all is the caller's to say.
    bool fromFile(const QString &path, bool keepName = false, QString *error = nullptr);
    // Writes the sound as a WAV file; false with the file and the reason in *why.
    bool saveWav(int index, const QString &path, QString *why = nullptr);
    bool openWav(int index, const QString &path);

    // --- export and import
    // Write the list file and the sounds' WAV files beside it; one line for each file that could
    // not be written, with its reason (none when all were).
    QStringList exportAll(const QString &path);
    QStringList exportGroup(quint32 group, const QString &path);
    // Negative position: the end.
    void importDef(const QString &path, int position);

    // --- document
    // Refuses an empty archive; says which sounds the engine would not play
    // (refusedSounds), and saves them all the same.
    bool canSave(quint32 version) override;
    // The sounds the engine would not play, each "sound group,number: reason"
    // (the kit's one check of a WAV file).
    QStringList refusedSounds() const;
    // "sound group,number: reason", as the engine's log names a sound.
    static QString refusalText(const QSubItem &id, const QString &reason);
    bool confirmDiscard() override;
    bool isModified() override { return modified; }
    bool isEmpty() override { return sounds.isEmpty(); }
    void check() override;
    void startHistory() override;
    // Through fromFile and toFile.
    bool open(const QString &path, const OpenOptions &options, QString *error) override;
    bool save(const SaveOptions &options, QString *error) override;
    bool reload(int codePage, QString *error) override;
    QString filePath() override { return fileName_; }

    // --- list model
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

  signals:
    void stopped();
    void progress(uint current, uint total, bool &proceed);

  private:
    // toFile, the reason of a failure kept in *why when given (its caller tells it), else said.
    bool write(const QString &path, bool keepName, QString *why);
    // Sets modified; outside a batch tells the change (the notifier's changed())
    // and runs check().
    void notify();
    // After an undo or redo: modified unless the history is back at the state
    // last loaded or saved; then as notify.
    void followHistory();
    void record(class SoundUndoCommand *command);
    void updateRow(int index);
    // The process-wide store of the samples held by undo commands ("sndUndo").
    static QStreamCache *undoCache();
    // Puts `wav` into the sound's entry (a new one for an empty sound) and
    // reads its properties.
    void putSample(QSoundItem *sound, const QByteArray &wav);
    QStringList exportTo(const QList<QSoundItem *> &list, const QString &path);

    bool recordUndo = true;
    int current = 0;
    QList<QSoundItem *> sounds;
    mutable QStreamCache cache;
    QString fileName_;
    QUndoStack undoStack_;
    bool modified = false;
    bool inBatch = false;
    QByteArray playBuffer;
    QTimer stopTimer;

    friend class SoundUndoCommand;
    friend class SoundInsert;
    friend class SoundRemove;
    friend class SoundChangeSample;
    // Tests reach the cache, the undo recording flag and the stop timer through it.
    friend struct QSoundsTestAccess;
};

// Undo commands of the archive. A command is pushed after its edit was made,
// so the redo that the push runs does nothing; while a command applies itself
// the archive records no undo steps.
class SoundUndoCommand : public QUndoCommand {
  public:
    explicit SoundUndoCommand(QSounds *sounds) : sounds(sounds) {}
    void undo() override;
    void redo() override;
    virtual void apply() = 0;
    // What undo runs; the same as apply for the commands that swap.
    virtual void revert() { apply(); }

    bool skipFirstRedo = true;
    QSounds *sounds;

  protected:
    // A sample kept in "sndUndo"; null for none.
    static QStreamCacheEntry *keep(const QByteArray &wav);
    static QByteArray kept(QStreamCacheEntry *entry);
    static void release(QStreamCacheEntry *&entry);
};

class SoundInsert : public SoundUndoCommand {
  public:
    // `hasSample` false: the sound goes back empty.
    SoundInsert(QSounds *s, int index, const QSubItem &id, bool hasSample, const QByteArray &wav);
    ~SoundInsert() override;
    void apply() override;
    void revert() override;
    int index;
    QStreamCacheEntry *sample = nullptr;
    QSubItem id;
};

class SoundRemove : public SoundInsert {
  public:
    using SoundInsert::SoundInsert;
    void apply() override { SoundInsert::revert(); }
    void revert() override { SoundInsert::apply(); }
};

class SoundMove : public SoundUndoCommand {
  public:
    SoundMove(QSounds *s, uint from, uint to) : SoundUndoCommand(s), from(from), to(to) {}
    void apply() override;
    void revert() override;
    uint from, to;
};

class SoundChangeInfo : public SoundUndoCommand {
  public:
    SoundChangeInfo(QSounds *s, int index, const QSubItem &id) : SoundUndoCommand(s), index(index), id(id) {}
    void apply() override;
    int index;
    QSubItem id;
};

class SoundChangeSample : public SoundUndoCommand {
  public:
    SoundChangeSample(QSounds *s, int index, const QByteArray &wav);
    ~SoundChangeSample() override;
    void apply() override;
    int index;
    QStreamCacheEntry *sample = nullptr;
};

#endif
