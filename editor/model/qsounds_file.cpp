// Sound archive files: the writer and the reader of the archive, the WAV
// header read, and single sounds saved to and loaded from WAV files. The
// writer goes through a save file, so the archive it replaces stays intact
// until the new one is complete; the reader checks every count and length
// against the file and refuses a damaged archive, saying why.
#include <QFileInfo>
#include "editor/settings/qkitsavefile.h"

#include <cstring>

#include "editor/model/qarchiveio.h"
#include "editor/model/qsounds.h"
#include "editor/settings/shellhelpers.h"
#include "engine/support/wavcheck.h"

namespace {

const char sndSignature[12] = {'V', 'a', 'n', 'd', 'e', 'l', 'o', 'r', 'S', 'n', 'd', 0};
enum { HeaderSize = 512, RecordHeadSize = 16, CommentSize = 488 };

QByteArray sndCommentText() {
    return QByteArrayLiteral("Made in Nemquist\nPowered by Pelmora 3\n");
}

// Offsets in the archive are 32-bit: nothing may end beyond this.
const qint64 maxArchiveEnd = 0xFFFFFFFFll;

} // namespace

// --- WAV header --------------------------------------------------------------------------

void parseWavInfo(const QByteArray &wav, QSoundInfo *info) {
    if (!info) return;
    *info = QSoundInfo();
    if (wav.isEmpty()) return; // an empty sound is an error of its own
    WavCheck check;
    char why[256];
    if (Wav_CheckMemory(wav.constData(), size_t(wav.size()), &check) != WAVCHECK_OK)
        info->refusal = QString::fromUtf8(Wav_CheckReason(&check, why, sizeof why));
    else if (Wav_CheckSilence(&check, why, sizeof why))
        info->silence = QString::fromUtf8(why);
    // what the check read, also of a sound it refuses (ffmpeg's 96000 Hz stereo WAVE_FORMAT_EXTENSIBLE
    // is 2 channels at 96000 Hz); the length is of the samples the file holds, whatever its data
    // chunk says (ffmpeg writing to a pipe cannot go back to write it)
    if (!check.haveFormat) return;
    info->channels = quint16(check.channels);
    info->sampleRate = check.rate;
    info->bits = quint16(check.bits);
    const quint64 held = check.dataOffset != 0 && check.fileSize > check.dataOffset
                             ? qMin(check.dataSize, check.fileSize - check.dataOffset)
                             : 0;
    info->seconds = check.byteRate != 0 ? float(double(held) / double(check.byteRate)) : 0.0f;
}

// --- writing -------------------------------------------------------------------------------

bool QSounds::toFile(const QString &path, bool keepName) {
    return write(path, keepName, nullptr);
}

bool QSounds::write(const QString &path, bool keepName, QString *why) {
    auto fail = [&](const QString &reason) {
        if (why)
            *why = reason;
        else
            promptCritical(tr("Sound saving error"), reason);
        return false;
    };
    stop();
    QKitSaveFile file(path);
    QString refused;
    if (!openSaveFile(file, QIODevice::WriteOnly, &refused))
        return fail(tr("The archive was not written.\n%1").arg(refused));
    const uint n = uint(sounds.size());
    QLEWriter head;
    head.out.append(sndSignature, 12);
    head.u8(1), head.u8(0), head.u8(1), head.u8(0);
    head.u32(n);
    head.u32(HeaderSize);
    head.field(sndCommentText(), CommentSize);
    bool ok = writeWhole(file, head.out);
    bool proceed = true; // handed over; the writer does not stop on it
    emit progress(0, n, proceed);
    qint64 position = HeaderSize;
    for (uint i = 0; ok && i < n; ++i) {
        const QSoundItem *s = sounds.at(int(i));
        const QByteArray bytes = s->sample ? cache.read(s->sample) : QByteArray();
        const qint64 next = position + RecordHeadSize + bytes.size();
        if (next > maxArchiveEnd) {
            // the archive's offsets cannot reach past 4 GiB
            file.cancelWriting();
            return fail(tr("The archive was not written.\n%1: it would pass 4 GB.").arg(path));
        }
        QLEWriter record;
        record.u32(quint32(next));
        record.u32(quint32(bytes.size()));
        record.u32(s->id.group);
        record.u32(s->id.number);
        ok = writeWhole(file, record.out) && writeWhole(file, bytes);
        position = next;
        proceed = true;
        emit progress(i + 1, n, proceed);
    }
    QString reason;
    if (!ok) {
        reason = file.errorString();
        file.cancelWriting(); // the file that was there stays as it was
        return fail(tr("The archive was not written.\n%1 could not be written: %2").arg(path, reason));
    }
    if (!commitWhole(file, &reason))
        return fail(tr("The archive was not written.\n%1 could not be written: %2").arg(path, reason));
    if (!keepName) {
        // a copy (backup, engine test run) leaves the document's name and state alone
        modified = false;
        fileName_ = path;
        undoStack_.setClean();
    }
    emitChanged();
    return true;
}

// --- reading -------------------------------------------------------------------------------

bool QSounds::fromFile(const QString &path, bool keepName, QString *error) {
    stop();
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (error) error->clear();
    QByteArray content;
    if (!readWholeFile(path, content)) {
        // No file, or no regular file, there (a project without sounds names its own folder):
        // the caller's to say. A file that is there but cannot be read is said here.
        if (!info.exists() || !info.isFile()) {
            if (error)
                *error = info.exists() ? tr("%1: it is not a regular file").arg(path)
                                       : tr("%1: there is no such file").arg(path);
            return false;
        }
        const QString why = info.size() > MaxWholeFile
                                ? tr("%1: The file is larger than %2 MB").arg(name).arg(MaxWholeFile >> 20)
                                : tr("%1: The file cannot be read").arg(name);
        if (error) *error = why;
        promptCritical(tr("Sound loading error"), why);
        return false;
    }
    // clear() forgets the file name; a load that keeps the name puts it back
    const QString ownName = fileName_;
    clear();
    if (keepName) fileName_ = ownName;
    recordUndo = false;
    inBatch = true;
    const QLEReader r{reinterpret_cast<const uchar *>(content.constData()), content.size()};
    // The sounds are read into a list of their own: the views meet them only
    // once the whole archive is in, and a refused archive leaves nothing to take away.
    QList<QSoundItem *> loaded;
    auto fail = [&]() {
        for (QSoundItem *s : qAsConst(loaded)) {
            if (s->sample) cache.release(s->sample);
            delete s;
        }
        clear();
        if (keepName) fileName_ = ownName;
        recordUndo = true;
        inBatch = false;
        return false;
    };
    // A damaged archive is refused with its reason: to the caller, and in a box.
    auto refuse = [&](const QString &why) {
        if (error) *error = why;
        promptCritical(tr("Sound loading error"), why);
        return fail();
    };
    auto cancelled = [&]() {
        if (error) *error = tr("%1: The reading was cancelled").arg(name);
        return fail();
    };
    if (r.size < 12 || std::memcmp(content.constData(), sndSignature, 12) != 0)
        return refuse(
            tr("%1: The file is not a sound archive: it does not begin with \"VandelorSnd\"").arg(name));
    if (r.size < HeaderSize)
        return refuse(tr("%1: The file ends inside the archive's header (%2 of its %3 bytes)")
                          .arg(name)
                          .arg(r.size)
                          .arg(int(HeaderSize)));
    const quint32 n = r.u32(16);
    // every sound takes at least its record head: a count the file cannot hold is damage
    if (qint64(n) > (r.size - HeaderSize) / RecordHeadSize)
        return refuse(tr("%1: The archive announces %2 sounds, more than its %3 bytes can hold")
                          .arg(name)
                          .arg(n)
                          .arg(r.size));
    bool proceed = true;
    emit progress(0, n, proceed);
    if (!proceed) return cancelled();
    qint64 position = HeaderSize; // records follow one another from here
    for (quint32 i = 0; i < n; ++i) {
        if (position + RecordHeadSize > r.size)
            return refuse(tr("%1(%2): The file ends inside the head of this sound").arg(name).arg(i));
        const quint32 next = r.u32(position);
        const quint32 length = r.u32(position + 4);
        QSoundItem *s = new QSoundItem;
        s->id = QSubItem(r.u32(position + 8), r.u32(position + 12));
        loaded.append(s);
        position += RecordHeadSize;
        if (length != 0) {
            // the sample runs up to the next record; without a next offset, its length
            const qint64 end = next != 0 ? qint64(next) : position + qint64(length);
            if (end < position)
                return refuse(tr("%1(%2): The next sound is said to start at byte %3, inside this one's head")
                                  .arg(name)
                                  .arg(i)
                                  .arg(end));
            if (end > r.size)
                return refuse(tr("%1(%2): The sound's data runs from byte %3 to byte %4, past the end of the "
                                 "file (%5 bytes)")
                                  .arg(name)
                                  .arg(i)
                                  .arg(position)
                                  .arg(end)
                                  .arg(r.size));
            const QByteArray bytes = r.bytes(position, end - position);
            s->sample = cache.store(bytes, 0, 0);
            parseWavInfo(bytes, &s->info);
            position = end;
        }
        proceed = true;
        emit progress(i + 1, n, proceed);
        if (!proceed) return cancelled();
    }
    modified = false;
    if (!keepName) fileName_ = path;
    if (!loaded.isEmpty()) {
        beginInsertRows(QModelIndex(), 0, loaded.size() - 1);
        sounds = loaded;
        endInsertRows();
    }
    inBatch = false;
    recordUndo = true;
    check(); // the loaded archive's problems show at once, not after the first edit
    return true;
}

// --- single WAV files ----------------------------------------------------------------------

bool QSounds::saveWav(int index, const QString &path, QString *why) {
    if (index < 0 || index >= sounds.size()) {
        if (why) *why = tr("%1 was not written: there is no sound %2").arg(path).arg(index);
        return false;
    }
    return writeWholeFile(path, sample(index), why);
}

bool QSounds::openWav(int index, const QString &path) {
    if (index < 0 || index >= sounds.size()) return false;
    QByteArray bytes;
    // a sample's length is a 32-bit field of the archive
    if (!readWholeFile(path, bytes, maxArchiveEnd)) return false;
    if (recordUndo) record(new SoundChangeSample(this, index, sample(index)));
    putSample(sounds.at(index), bytes);
    notify();
    return true;
}
