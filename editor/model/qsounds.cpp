// Sound archive document: sounds and their list model, single edits with their
// undo steps, group operations, playback and the document checks.
#include "editor/model/qsounds.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QVector>

#include <algorithm>

#include "editor/model/qgroupwalk.h"
#include "editor/settings/shellhelpers.h"
#include "editor/model/soundplayback.h"

// Gives the free functions and the class the same translation context.
static QString trS(const char *text) {
    return QCoreApplication::translate("QSounds", text);
}

// A sound without sample bytes (none at all, or an empty entry).
static bool isEmptySound(const QSoundItem *s) {
    return !s->sample || s->sample->rawSize == 0;
}

// --- construction and life ----------------------------------------------------------

const QProjectFileKind &QSounds::fileKind() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QProjectFileKind kind = {
        .type = QProjectFileType::SndFile,
        .suffix = "snd",
        .filter = "Sounds (*.snd)",
        .captionText = 224,
        .caption = nullptr,
        .isProject = false,
        .characterOnly = true,
        .many = false,
        .versioned = false,
        .openedKeepsName = false,
        .make = [](const QProjectFileOwner &owner) -> QProjectFile * {
            return new QSounds(owner.project, quint32(owner.cacheType), owner.compression, -1);
        },
        .editor = "editor_snd",
        .keys = {{"files", "sound", false}},
        .namedOnce = 3,
        .what = QT_TRANSLATE_NOOP("QProject", "the sound archive"),
        .listedAs = QT_TRANSLATE_NOOP("QInterface", "sounds"),
        // the sound at its position, when the message names one
        .messageText =
            [](const QMessage &m, int) {
                QString place;
                if (m.position >= 0) place = QStringLiteral("(%1)").arg(m.position + 1);
                // Positions count from 0 and are shown from 1: position 4 gives "SND(5): ...", a
                // negative one "SND: ...". Both values go into one arg() call, so a "%1" inside
                // the message text is not taken for a placeholder.
                return QStringLiteral("SND%1: %2").arg(place, m.text);
            },
        .makeText = nullptr,
        .copyKey = nullptr,
    };
    return kind;
}

QSounds::QSounds(QProject *project, quint32 cacheMode, bool compress, int level)
    : QProjectFile(project, QProjectFileType::SndFile),
      cache(cacheMode, QStringLiteral("tarkosnd"), compress, level) {
    // the history keeps every step: the settings' undo limit is the sprite archive's
    stopTimer.setSingleShot(true);
    stopTimer.setTimerType(Qt::PreciseTimer); // never before the sound has ended
    connect(&stopTimer, &QTimer::timeout, this, &QSounds::stopped);
    check();
}

QSounds::~QSounds() {
    // Playback has to end first, since the system may still be reading playBuffer, which goes away
    // with this object.
    stop();
    inBatch = true; // nobody listens any more
    clear();
    QStreamCache::purgeFreeEntries();
}

// One memory cache shared by the undo commands of all archives. It is separate from an archive's
// own cache, so emptying that one leaves the bytes kept for undo alone.
QStreamCache *QSounds::undoCache() {
    static QStreamCache cache(QStreamCache::Memory, QStringLiteral("sndUndo"), false);
    return &cache;
}

void QSounds::takeBackup(QProjectFile *kept, const QString &backupFile) {
    const auto *from = static_cast<const QSounds *>(kept);
    // Compared first, so that a backup equal to the present contents adds no undo step and does
    // not mark the archive as changed.
    if (!sameContents(from)) replaceContents(from);
}

// Drops the sounds, the file name and the history; it cannot be undone. The row signals are sent
// only when there are rows, because an empty list would give a last row of -1.
void QSounds::clear() {
    if (!sounds.isEmpty()) {
        beginRemoveRows(QModelIndex(), 0, sounds.size() - 1);
        for (QSoundItem *s : qAsConst(sounds)) {
            if (s->sample) cache.release(s->sample);
            delete s;
        }
        sounds.clear();
        endRemoveRows();
    }
    fileName_.clear();
    cache.clear();
    undoStack_.clear();
    modified = false;
    if (!inBatch) {
        emitChanged();
        check();
    }
}

// Writes only over a file that still exists; an archive without a name, or whose file is gone,
// gives false.
bool QSounds::save() {
    if (fileName_.isEmpty() || !QFileInfo::exists(fileName_)) return false;
    return toFile(fileName_, false);
}

// The end of an edit. Inside a batch only the modified mark is set; whoever closes the batch
// announces the change and runs the check once.
void QSounds::notify() {
    modified = true;
    if (!inBatch) {
        emitChanged();
        check();
    }
}

// The stack takes ownership and calls redo() on the command at once. The edit has already been
// made by then, which is why SoundUndoCommand can skip its first redo.
void QSounds::record(SoundUndoCommand *command) {
    undoStack_.push(command);
}

void QSounds::updateRow(int index) {
    if (index >= 0 && index < sounds.size()) emit dataChanged(this->index(index), this->index(index));
}

// --- reading --------------------------------------------------------------------------

int QSounds::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : sounds.size();
}

QVariant QSounds::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= sounds.size() || role != Qt::DisplayRole)
        return QVariant();
    const QSubItem &id = sounds.at(index.row())->id;
    // Shown as signed numbers: a group stored as 4294967295 reads "-1".
    return QStringLiteral("%1, %2").arg(qint32(id.group)).arg(qint32(id.number));
}

QSubItem QSounds::subItem(int index) const {
    return index >= 0 && index < sounds.size() ? sounds.at(index)->id : QSubItem();
}

QSoundInfo QSounds::info(int index) const {
    return index >= 0 && index < sounds.size() ? sounds.at(index)->info : QSoundInfo();
}

// An index out of range, a sound without a sample and one with zero bytes all give an empty array.
// Code that must tell them apart looks at the sample pointer, as the calls recording a SoundInsert
// or SoundRemove do.
QByteArray QSounds::sample(int index) const {
    if (index < 0 || index >= sounds.size() || !sounds.at(index)->sample) return QByteArray();
    return cache.read(sounds.at(index)->sample);
}

// Passing the last hit plus 1 as `start` finds the next sound with the same id; a negative `start`
// means 0.
int QSounds::find(int start, quint32 group, quint32 number) const {
    for (int i = std::max(start, 0); i < sounds.size(); ++i)
        if (sounds.at(i)->id == QSubItem(group, number)) return i;
    return -1;
}

int QSounds::prevGroup(int index) const {
    return prevGroupOf(sounds, index);
}

int QSounds::nextGroup(int index) const {
    return index < 0 ? 0 : nextGroupOf(sounds, index);
}

// --- editing ----------------------------------------------------------------------------

void QSounds::putSample(QSoundItem *sound, const QByteArray &wav) {
    // An existing cache entry is refilled, so the sound's pointer to it stays the same.
    if (sound->sample)
        cache.replace(sound->sample, wav, 0, 0);
    else
        sound->sample = cache.store(wav, 0, 0);
    // The info must follow the bytes: check() and refusedSounds() read its refusal text, and
    // play() its length.
    parseWavInfo(wav, &sound->info);
}

void QSounds::append() {
    beginInsertRows(QModelIndex(), sounds.size(), sounds.size());
    sounds.append(new QSoundItem);
    endInsertRows();
    if (recordUndo) record(new SoundInsert(this, sounds.size() - 1, QSubItem(), false, QByteArray()));
    notify();
}

// A position at or past the end appends instead, so redoing a SoundInsert that was made at the end
// works through this method too.
void QSounds::insert(int index) {
    if (index < 0) return;
    if (index >= sounds.size()) {
        append();
        return;
    }
    beginInsertRows(QModelIndex(), index, index);
    sounds.insert(index, new QSoundItem);
    endInsertRows();
    if (recordUndo) record(new SoundInsert(this, index, QSubItem(), false, QByteArray()));
    notify();
}

void QSounds::duplicate(int index) {
    if (index < 0 || index >= sounds.size()) return;
    // The list holds pointers, so this one stays good while the insertion below shifts the rows.
    const QSoundItem *source = sounds.at(index);
    const QByteArray bytes = sample(index);
    const bool was = recordUndo;
    // The inner insert would record an empty sound. With recording off, a single step is recorded
    // further down that carries the id and the bytes, so redo rebuilds the full copy.
    recordUndo = false;
    insert(index + 1);
    recordUndo = was;
    QSoundItem *copy = sounds.at(index + 1);
    copy->id = source->id;
    copy->info = source->info;
    // The copy needs a cache entry of its own, because remove() and clear() release one entry for
    // each sound.
    copy->sample = cache.store(bytes, 0, 0);
    updateRow(index + 1);
    if (recordUndo) record(new SoundInsert(this, index + 1, copy->id, true, bytes));
    notify();
}

// Being unsigned, a negative position turns into a huge one and fails the range check.
void QSounds::remove(uint index) {
    if (index >= uint(sounds.size())) return;
    QSoundItem *s = sounds.at(int(index));
    // Recorded before anything is taken away, while the id and the bytes can still be read.
    if (recordUndo)
        record(new SoundRemove(this, int(index), s->id, s->sample != nullptr, sample(int(index))));
    beginRemoveRows(QModelIndex(), int(index), int(index));
    sounds.removeAt(int(index));
    endRemoveRows();
    if (s->sample) cache.release(s->sample);
    delete s;
    notify();
}

void QSounds::move(uint from, uint to) {
    if (sounds.isEmpty() || from == to || from >= uint(sounds.size()) || to >= uint(sounds.size())) return;
    // Qt wants the row before which the moved one lands, counted before the move, while
    // QList::move takes the final position. Moving 2 to 5 therefore passes 6 here and 5 below.
    // `from` equal to `to` was turned away above, as Qt refuses such a move.
    beginMoveRows(QModelIndex(), int(from), int(from), QModelIndex(), int(to > from ? to + 1 : to));
    sounds.move(int(from), int(to));
    endMoveRows();
    if (recordUndo) record(new SoundMove(this, from, to));
    notify();
}

void QSounds::setSubItem(int index, const QSubItem &id) {
    if (index < 0 || index >= sounds.size()) return;
    // The command gets the old id, so this comes before the assignment.
    if (recordUndo) record(new SoundChangeInfo(this, index, sounds.at(index)->id));
    sounds.at(index)->id = id;
    updateRow(index);
    notify();
}

void QSounds::setSample(int index, const QByteArray &wav) {
    if (index < 0 || index >= sounds.size()) return;
    // The old bytes are read here, before putSample() overwrites their cache entry.
    if (recordUndo) record(new SoundChangeSample(this, index, sample(index)));
    putSample(sounds.at(index), wav);
    notify();
}

// Replaces all sounds as one undo step: the removals record themselves, then each new sound is
// recorded as one insert with its id and bytes. The list is empty after the first loop, so
// append() puts sound i at position i.
void QSounds::replaceContents(const QSounds *from) {
    if (!from || from == this) return;
    undoStack_.beginMacro(QStringLiteral("replaceContents"));
    inBatch = true;
    // From the end, so the positions still to be removed do not shift.
    for (int i = sounds.size() - 1; i >= 0; --i)
        remove(uint(i));
    const bool recording = recordUndo;
    // Keeps append() from recording an empty sound next to the complete record made below.
    recordUndo = false;
    for (int i = 0; i < from->sounds.size(); ++i) {
        const QSoundItem *source = from->sounds.at(i);
        const QByteArray bytes = from->sample(i);
        append();
        QSoundItem *s = sounds.at(i);
        s->id = source->id;
        if (source->sample) putSample(s, bytes);
        updateRow(i);
        if (recording) record(new SoundInsert(this, i, s->id, source->sample != nullptr, bytes));
    }
    recordUndo = recording;
    inBatch = false;
    undoStack_.endMacro();
    notify();
}

// Compares ids and bytes position by position, so the same sounds in another order count as
// different. A missing sample equals one with zero bytes.
bool QSounds::sameContents(const QSounds *other) const {
    if (!other || other->sounds.size() != sounds.size()) return false;
    for (int i = 0; i < sounds.size(); ++i)
        if (!(sounds.at(i)->id == other->sounds.at(i)->id) || sample(i) != other->sample(i)) return false;
    return true;
}

// Whether a sound belongs to the selection of a group operation.
static bool selected(const QSoundItem *s, quint32 group, bool whole, int from, int to) {
    if (s->id.group != group) return false;
    // Both ends belong to the range, and numbers are compared signed, so 4294967295 counts as -1.
    return whole || (qint32(s->id.number) >= from && qint32(s->id.number) <= to);
}

void QSounds::removeGroup(quint32 group, bool whole, int from, int to) {
    undoStack_.beginMacro(QStringLiteral("removeGroup"));
    // Backwards, because each removal moves the sounds behind it up by one.
    for (int i = sounds.size() - 1; i >= 0; --i)
        if (selected(sounds.at(i), group, whole, from, to)) remove(uint(i));
    undoStack_.endMacro();
    notify();
}

void QSounds::renameGroup(quint32 group, quint32 newGroup, bool whole, int from, int to) {
    undoStack_.beginMacro(QStringLiteral("renameGroup"));
    for (int i = sounds.size() - 1; i >= 0; --i) {
        QSoundItem *s = sounds.at(i);
        if (!selected(s, group, whole, from, to)) continue;
        // The id is changed directly rather than through setSubItem(), so the archive is announced
        // and checked once after the loop and not for each sound.
        if (recordUndo) record(new SoundChangeInfo(this, i, s->id));
        s->id.group = newGroup;
        updateRow(i);
    }
    undoStack_.endMacro();
    notify();
}

// Sound a sorts before sound b: group, then number, both signed.
static bool sortsBefore(const QSoundItem *a, const QSoundItem *b) {
    if (qint32(a->id.group) != qint32(b->id.group)) return qint32(a->id.group) < qint32(b->id.group);
    return qint32(a->id.number) < qint32(b->id.number);
}

// An insertion sort made of move() calls, joined into one undo step. Sounds before i are already
// in order, and sound i goes in front of the first one it sorts before: groups 5, 0, 3 become 0,
// 5, 3 and then 0, 3, 5. Sounds with equal ids keep their order.
void QSounds::autoOrganize() {
    undoStack_.beginMacro(QStringLiteral("autoOrganize"));
    for (int i = 1; i < sounds.size(); ++i)
        for (int j = 0; j < i; ++j)
            if (sortsBefore(sounds.at(i), sounds.at(j))) {
                move(uint(i), uint(j));
                break;
            }
    undoStack_.endMacro();
}

// Must be paired with endChange(): until then the edits collect in one undo step, and notify()
// only sets the modified mark.
void QSounds::beginChange() {
    undoStack_.beginMacro(QString());
    inBatch = true;
}

void QSounds::endChange() {
    inBatch = false;
    undoStack_.endMacro();
    emitChanged();
    check();
}

void QSounds::undo() {
    undoStack_.undo();
    followHistory();
}

void QSounds::redo() {
    undoStack_.redo();
    followHistory();
}

// Has to run after the stack has moved: the commands work through the editing methods, whose
// notify() sets `modified`, and the value set here replaces that.
void QSounds::followHistory() {
    // Back at the state last loaded or saved, the archive is as its file holds it.
    modified = !undoStack_.isClean();
    if (!inBatch) {
        emitChanged();
        check();
    }
}

// --- playback ----------------------------------------------------------------------------

bool QSounds::play(int index, bool loop, QString *error) {
    stop();
    // A position out of range only stops what was playing and counts as success.
    if (index < 0 || index >= sounds.size()) return true;
    // the system plays from playBuffer: it is replaced only after the stop above
    playBuffer = sample(index);
    quint32 flags = QSoundPlayback::Memory | QSoundPlayback::Async;
    if (loop) flags |= QSoundPlayback::Loop;
    if (!QSoundPlayback::current()->playSound(playBuffer.constData(), playBuffer.size(), flags)) {
        if (error) *error = QSoundPlayback::current()->errorString();
        return false;
    }
    // The timer runs one second longer than the sound: 2.5 seconds give 3500 ms. A looping sound
    // has no end to wait for, so no timer is started.
    if (!loop) stopTimer.start(qRound(double(sounds.at(index)->info.seconds) * 1000.0) + 1000);
    return true;
}

void QSounds::stop() {
    // Stopped as well, so the timeout of an earlier sound cannot fire during the next one.
    stopTimer.stop();
    QSoundPlayback::current()->playSound(nullptr, 0, QSoundPlayback::Memory);
}

// --- document ------------------------------------------------------------------------------

bool QSounds::canSave(quint32) {
    if (sounds.isEmpty()) {
        promptWarning(trS("Save SND"),
                      trS("You can't save an empty SND because T.A.R.K.O. will not open it."));
        return false;
    }
    // saved all the same: the sound may be changed later, and the others play
    const QStringList refused = refusedSounds();
    if (!refused.isEmpty()) {
        // Keeps the warning readable: of 25 refused sounds 20 are listed, followed by "... and 5
        // more".
        const int shown = 20;
        QString list = QStringList(refused.mid(0, shown)).join(QLatin1Char('\n'));
        if (refused.size() > shown)
            list += QCoreApplication::translate("QSounds", "\n... and %n more", "", refused.size() - shown);
        promptWarning(
            trS("Save SND"),
            trS("The engine does not play these sounds of the archive; it leaves them out:\n%1").arg(list));
    }
    return true;
}

// Shared by the save warning and check(), so a sound is named the same way in both.
QString QSounds::refusalText(const QSubItem &id, const QString &reason) {
    return trS("sound %1,%2: %3").arg(qint32(id.group)).arg(qint32(id.number)).arg(reason);
}

QStringList QSounds::refusedSounds() const {
    QStringList out;
    for (const QSoundItem *s : sounds)
        if (!s->info.refusal.isEmpty()) out << refusalText(s->id, s->info.refusal);
    return out;
}

bool QSounds::open(const QString &path, const OpenOptions &options, QString *error) {
    QString why;
    if (fromFile(path, options.keepName, &why)) return true;
    return failed(error, why.isEmpty() ? readFailure(path) : why);
}

bool QSounds::save(const SaveOptions &options, QString *error) {
    // A plain save goes to the archive's own file, the other modes to the given path. An archive
    // that has no file name yet therefore fails a plain save.
    const QString path = options.mode == SaveMode::Plain ? fileName_ : options.path;
    if (path.isEmpty()) return failed(error, writeFailure(path));
    QString why;
    return write(path, options.mode == SaveMode::AsCopy, error ? &why : nullptr) ||
           failed(error, writeFailure(path, why));
}

bool QSounds::reload(int, QString *error) {
    return open(fileName_, OpenOptions{.codePage = 0, .keepName = true}, error);
}

bool QSounds::confirmDiscard() {
    // True means go ahead; nothing is asked when there is nothing to lose.
    if (!modified) return true;
    return promptYesNo(trS("Discard changes"),
                       trS("Do you really want to discard the changes made in the sounds?"));
}

void QSounds::startHistory() {
    undoStack_.clear();
    // no state of the history is the file's: changed until it is saved
    if (fileName_.isEmpty() && !sounds.isEmpty()) {
        // Without a clean state isClean() stays false, so followHistory() keeps `modified` set
        // even when every step has been undone.
        undoStack_.resetClean();
        modified = true;
    }
    if (!inBatch) emitChanged();
}

void QSounds::check() {
    messages.beginUpdate();
    // earlier positions of every id, so the check stays linear in the number of sounds
    QHash<quint64, QVector<int>> seen;
    for (int i = 0; i < sounds.size(); ++i) {
        const QSoundItem *s = sounds.at(i);
        if (isEmptySound(s)) messages.add(0, trS("Empty sound!"), i, 0);
        if (!s->info.refusal.isEmpty())
            messages.add(0, trS("The engine does not play %1").arg(refusalText(s->id, s->info.refusal)), i,
                         0);
        // in the words of the engine's log, which names it too
        if (!s->info.silence.isEmpty())
            messages.add(1,
                         trS("Sound %1,%2 has %3")
                             .arg(qint32(s->id.group))
                             .arg(qint32(s->id.number))
                             .arg(s->info.silence),
                         i, 0);
        // Group in the upper 32 bits, number in the lower: group 1, number 2 gives 0x100000002.
        // The cast comes before the shift, as a 32-bit value cannot be shifted by 32.
        QVector<int> &same = seen[(quint64(s->id.group) << 32) | s->id.number];
        // Names the latest earlier holders first and stops at the limit, so many sounds with one
        // id do not produce a message for every pair.
        for (int k = same.size() - 1; k >= 0 && k >= same.size() - QMessages::MaxEarlierHoldersNamed; --k)
            messages.add(1,
                         trS("The group %2, index %3 is already in use by sound #%4!")
                             .arg(qint32(s->id.group))
                             .arg(qint32(s->id.number))
                             .arg(same.at(k) + 1),
                         i, 0);
        // Added after the loop, so a sound is not reported as its own duplicate.
        same.append(i);
    }
    messages.endUpdate();
}

// --- undo commands ---------------------------------------------------------------------------

void SoundUndoCommand::undo() {
    // revert() works through the public editing methods of QSounds, which would otherwise push new
    // commands while the stack is stepping back.
    sounds->recordUndo = false;
    revert();
    sounds->recordUndo = true;
}

void SoundUndoCommand::redo() {
    // This first call comes from the push in record(), after the edit was made; applying it again
    // would insert or remove twice.
    if (skipFirstRedo) {
        skipFirstRedo = false;
        return;
    }
    sounds->recordUndo = false;
    apply();
    sounds->recordUndo = true;
}

// The command owns the returned entry and has to give it back through release().
QStreamCacheEntry *SoundUndoCommand::keep(const QByteArray &wav) {
    return QSounds::undoCache()->store(wav, 0, 0);
}

QByteArray SoundUndoCommand::kept(QStreamCacheEntry *entry) {
    return entry ? QSounds::undoCache()->read(entry) : QByteArray();
}

// Takes the pointer by reference and clears it, so a second call does nothing.
void SoundUndoCommand::release(QStreamCacheEntry *&entry) {
    if (entry) QSounds::undoCache()->release(entry);
    entry = nullptr;
}

SoundInsert::SoundInsert(QSounds *s, int index, const QSubItem &id, bool hasSample, const QByteArray &wav)
    : SoundUndoCommand(s), index(index), sample(hasSample ? keep(wav) : nullptr), id(id) {}

SoundInsert::~SoundInsert() {
    release(sample);
}

// The row must exist before its id and sample can be set. A sound recorded without a sample has a
// null entry here and gets none on redo.
void SoundInsert::apply() {
    sounds->insert(index);
    sounds->setSubItem(index, id);
    if (sample) sounds->setSample(index, kept(sample));
}

void SoundInsert::revert() {
    // The kept bytes stay with the command, ready for a later redo.
    sounds->remove(uint(index));
}

void SoundMove::apply() {
    sounds->move(from, to);
}

void SoundMove::revert() {
    // move() takes final positions, so exchanging the two leads exactly back.
    sounds->move(to, from);
}

// Exchanges the id of the sound with the kept one; a second run brings the first state back.
void SoundChangeInfo::apply() {
    const QSubItem taken = sounds->subItem(index);
    sounds->setSubItem(index, id);
    id = taken;
}

SoundChangeSample::SoundChangeSample(QSounds *s, int index, const QByteArray &wav)
    : SoundUndoCommand(s), index(index), sample(keep(wav)) {}

SoundChangeSample::~SoundChangeSample() {
    release(sample);
}

void SoundChangeSample::apply() {
    // Read before setSample() overwrites it. The old bytes then go into the command's own entry,
    // so, as with the id, each run leaves the other version kept.
    const QByteArray taken = sounds->sample(index);
    sounds->setSample(index, kept(sample));
    QSounds::undoCache()->replace(sample, taken, 0, 0);
}

#include "moc_qsounds.cpp"
