/*
 * Keeps byte blocks as pooled entries, either in memory or packed without gaps in one scratch
 * file, and finds equal contents by CRC-64. Storing goes through writeStored, which compresses raw
 * blocks if asked and sets the entry's place and sizes; reading goes through readRaw and
 * decodeStored, which undoes zlib or calls the filter for the entry's format. The filter table and
 * the entry pool are shared by all caches, so the filters have to be registered before encoded
 * entries are read. In file mode, taking an entry out moves later bytes down, so offsets change
 * while entry pointers stay the same.
 */
#include "editor/model/qstreamcache.h"

#include <QDir>
#include <QImage>
#include <QSet>

#include <algorithm>

#include "editor/model/pcximage.h"
#include "editor/model/qimageutils.h"
#include "editor/model/sprcodecs.h"
#include "editor/settings/qkitsavefile.h"

// Indexed by QStreamCacheEntry::format. Slot 0 is not consulted when reading, because format 0
// means raw data.
static QStreamCacheFilter *filters[6] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
static QObjectPool<QStreamCacheEntry> entryPool;

const QObjectPool<QStreamCacheEntry> &QStreamCache::pool() {
    return entryPool;
}

// --- filters -----------------------------------------------------------------

static const QImageInfo *imageInfo(quint64 param) {
    return reinterpret_cast<const QImageInfo *>(quintptr(param));
}

// PCX data carries its own dimensions, so the param is not needed.
QByteArray QPCXCacheFilter::decode(const QByteArray &data, quint64) {
    return imageBytes(decodePCX(data));
}

QByteArray QRLE8CacheFilter::decode(const QByteArray &data, quint64 param) {
    const QImageInfo *info = imageInfo(param);
    if (!info) return QByteArray();
    // Only this filter takes the pixel format from the image head; the RLE5 and LZ5 ones use just
    // its width and height.
    return imageBytes(decodeRLE8(info->width, info->height, QImage::Format(info->format), data));
}

QByteArray QRLE5CacheFilter::decode(const QByteArray &data, quint64 param) {
    const QImageInfo *info = imageInfo(param);
    if (!info) return QByteArray();
    return imageBytes(decodeRLE5(info->width, info->height, data));
}

QByteArray QLZ5CacheFilter::decode(const QByteArray &data, quint64 param) {
    const QImageInfo *info = imageInfo(param);
    if (!info) return QByteArray();
    return imageBytes(decodeLZ5(info->width, info->height, data));
}

QByteArray QPNGCacheFilter::decode(const QByteArray &data, quint64) {
    return imageBytes(decodePNG(data));
}

// The table owns its filters: the one replaced is deleted here. An id outside 0 to 5 is ignored
// and the filter stays with the caller.
void QStreamCache::registerFilter(int id, QStreamCacheFilter *filter) {
    if (id < 0 || id > 5) return;
    delete filters[id];
    filters[id] = filter;
}

// Until this has run, decodeStored finds no filter and gives empty contents for encoded entries.
// Running it again replaces the filters with new ones.
void QStreamCache::registerCacheFilters() {
    registerFilter(1, new QPCXCacheFilter);
    registerFilter(2, new QRLE8CacheFilter);
    registerFilter(3, new QRLE5CacheFilter);
    registerFilter(4, new QLZ5CacheFilter);
    registerFilter(5, new QPNGCacheFilter);
}

// --- CRC-64 ------------------------------------------------------------------

namespace {
// Tables of the reflected CRC-64 with polynomial 0x95AC9329AC4BC9B5, built once:
// entry[0] is the byte-at-a-time table, entry[k] the same for a byte followed by
// k zero bytes, so that eight bytes are folded in with eight look-ups.
struct Crc64Tables {
    quint64 entry[8][256];
    Crc64Tables() {
        for (int i = 0; i < 256; ++i) {
            quint64 c = quint64(i);
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? (c >> 1) ^ 0x95AC9329AC4BC9B5ULL : c >> 1;
            entry[0][i] = c;
        }
        for (int i = 0; i < 256; ++i)
            for (int k = 1; k < 8; ++k)
                entry[k][i] = (entry[k - 1][i] >> 8) ^ entry[0][entry[k - 1][i] & 0xFF];
    }
};
} // namespace

quint64 QStreamCache::crc64(const void *bytes, qint64 length) {
    // Built on the first call and then shared by later ones.
    static const Crc64Tables tables;
    const quint64(*t)[256] = tables.entry;
    // The CRC starts from all ones and is not inverted at the end, so empty data gives all ones
    // and not 0, the value that marks a CRC as not computed.
    quint64 crc = ~0ULL;
    const uchar *p = static_cast<const uchar *>(bytes);
    for (; length >= 8; p += 8, length -= 8) {
        // the next eight bytes as a little-endian word, whatever the host's order
        const quint64 word = quint64(p[0]) | quint64(p[1]) << 8 | quint64(p[2]) << 16 | quint64(p[3]) << 24 |
                             quint64(p[4]) << 32 | quint64(p[5]) << 40 | quint64(p[6]) << 48 |
                             quint64(p[7]) << 56;
        crc ^= word;
        // The lowest byte came first and has seven bytes after it, so it uses t[7]; the highest
        // came last and uses t[0].
        crc = t[7][crc & 0xFF] ^ t[6][(crc >> 8) & 0xFF] ^ t[5][(crc >> 16) & 0xFF] ^
              t[4][(crc >> 24) & 0xFF] ^ t[3][(crc >> 32) & 0xFF] ^ t[2][(crc >> 40) & 0xFF] ^
              t[1][(crc >> 48) & 0xFF] ^ t[0][crc >> 56];
    }
    // The remaining 0 to 7 bytes go one at a time: 20 bytes are two words and then four single
    // steps.
    for (; length > 0; ++p, --length)
        crc = t[0][(*p ^ crc) & 0xFF] ^ (crc >> 8);
    return crc;
}

// --- cache -------------------------------------------------------------------

QStreamCache::QStreamCache(quint32 mode, const QString &name, bool compress, int level)
    : mode_(mode), compress(compress), level(level) {
    if (mode_ == TemporaryFile) openKitScratchFile(file, name, &fileName_);
}

QStreamCache::~QStreamCache() {
    file.close();
    for (QStreamCacheEntry *e : qAsConst(entries_)) {
        e->data.clear();
        entryPool.put(e);
    }
    entries_.clear();
}

// Gives the decoded contents, or an empty array if the format has no filter. Zlib is undone only
// for format 0, matching the condition in writeStored; changing one without the other would make
// entries unreadable.
QByteArray QStreamCache::decodeStored(QStreamCacheEntry *entry, const QByteArray &stored) {
    if (entry->format != 0) {
        QStreamCacheFilter *filter =
            entry->format > 0 && entry->format <= 5 ? filters[entry->format] : nullptr;
        return filter ? filter->decode(stored, entry->param) : QByteArray();
    }
    if (compress) return qUncompress(stored);
    return stored;
}

// Expects entry->data to be empty, since it appends. rawSize is the size of the data as handed in,
// so for an encoded block it is the encoded size, not that of the picture.
void QStreamCache::writeStored(QStreamCacheEntry *entry, const QByteArray &data, int id) {
    if (compress && id == 0)
        entry->data.append(qCompress(data, level));
    else
        entry->data.append(data);
    entry->storedSize = quint32(entry->data.size());
    entry->rawSize = quint32(data.size());
    if (mode_ == TemporaryFile) {
        // New bytes go to the end of the file. storedSize was taken above because the memory copy
        // is dropped after writing.
        entry->offset = quint32(file.size());
        file.seek(entry->offset);
        file.write(entry->data);
        file.flush();
        entry->data.clear();
    } else {
        entry->offset = 0;
    }
}

// The CRC an entry starts with: the known one, that of raw data (in hand), or 0
// for encoded data, whose CRC waits until the decoded contents are first needed.
static quint64 initialCrc(int id, const QByteArray &data, quint64 known) {
    if (known != 0) return known;
    return id == 0 ? QStreamCache::crc64(data) : 0;
}

QStreamCacheEntry *QStreamCache::store(const QByteArray &data, int id, quint64 param, quint64 crc) {
    // A pooled entry may still hold values from its last use, so every field is set again here or
    // in writeStored.
    QStreamCacheEntry *entry = entryPool.take();
    entry->format = id;
    entry->param = param;
    entry->crc = initialCrc(id, data, crc);
    entry->data.clear();
    writeStored(entry, data, id);
    entries_.append(entry);
    return entry;
}

// The entry keeps its address, so holders of the pointer see the new contents. In file mode the
// old bytes must go first, while offset and storedSize still describe them; the new ones are then
// written at the end.
void QStreamCache::replace(QStreamCacheEntry *entry, const QByteArray &data, int id, quint64 param,
                           quint64 crc) {
    if (!entry) return;
    if (mode_ == TemporaryFile) removeFromFile(entry);
    entry->format = id;
    entry->param = param;
    entry->crc = initialCrc(id, data, crc);
    entry->data.clear();
    writeStored(entry, data, id);
}

QByteArray QStreamCache::readRaw(QStreamCacheEntry *entry) {
    if (!entry) return QByteArray();
    if (mode_ == TemporaryFile) {
        if (!file.seek(entry->offset)) return QByteArray();
        return file.read(entry->storedSize);
    }
    return entry->data;
}

QByteArray QStreamCache::read(QStreamCacheEntry *entry) {
    if (!entry) return QByteArray();
    return decodeStored(entry, readRaw(entry));
}

quint64 QStreamCache::crc(QStreamCacheEntry *entry) {
    if (!entry) return 0;
    if (entry->crc == 0) entry->crc = crc64(read(entry));
    return entry->crc;
}

// CRCs still missing are computed and kept in the entries. Differing CRCs settle the answer; equal
// ones are confirmed on the bytes.
bool QStreamCache::compare(QStreamCacheEntry *a, QStreamCacheEntry *b) {
    if (!a || !b) return false;
    QByteArray da, db;
    bool decodedA = false, decodedB = false;
    if (a->crc == 0) {
        da = read(a);
        a->crc = crc64(da);
        decodedA = true;
    }
    if (b->crc == 0) {
        db = read(b);
        b->crc = crc64(db);
        decodedB = true;
    }
    if (a->crc != b->crc) return false;
    // With both CRCs already known and the same format, the stored bytes are compared directly,
    // which spares decoding both.
    if (!decodedA && !decodedB && a->format == b->format) return readRaw(a) == readRaw(b);
    if (!decodedA) da = read(a);
    if (!decodedB) db = read(b);
    // Two entries that fail to decode are both empty and share a CRC; the test for empty keeps
    // them from counting as identical.
    return !da.isEmpty() && da == db;
}

QStreamCacheEntry *QStreamCache::find(const QByteArray &data, QStreamCacheEntry *skip) {
    return find(data, crc64(data), skip);
}

// Returns the first match in list order, passing over skip so that an entry is not found as its
// own duplicate. Entries without a CRC are decoded on the way, so the first search after storing
// encoded blocks can be slow. Empty data matches nothing.
QStreamCacheEntry *QStreamCache::find(const QByteArray &data, quint64 c, QStreamCacheEntry *skip) {
    for (QStreamCacheEntry *e : qAsConst(entries_)) {
        if (e == skip) continue;
        QByteArray decoded;
        bool isDecoded = false;
        if (e->crc == 0) {
            decoded = read(e);
            e->crc = crc64(decoded);
            isDecoded = true;
        }
        if (e->crc == c) {
            if (!isDecoded) decoded = read(e);
            if (!decoded.isEmpty() && decoded == data) return e;
        }
    }
    return nullptr;
}

void QStreamCache::release(QStreamCacheEntry *entry) {
    if (!entry || !entries_.contains(entry))
        return; // releasing twice would put one entry twice in the free list
    if (mode_ == TemporaryFile) removeFromFile(entry);
    entry->data.clear();
    entryPool.put(entry);
    entries_.removeOne(entry);
}

void QStreamCache::release(const QVector<QStreamCacheEntry *> &gone) {
    // Starts with all entries of the cache; each one released is taken out, so what remains is
    // what is kept.
    QSet<QStreamCacheEntry *> listed;
    for (QStreamCacheEntry *e : qAsConst(entries_))
        listed.insert(e);
    QVector<QStreamCacheEntry *> released;
    for (QStreamCacheEntry *e : gone)
        if (e && listed.remove(e)) released.append(e); // entries of this cache, each once
    if (released.isEmpty()) return;
    QList<QStreamCacheEntry *> kept;
    kept.reserve(entries_.size() - released.size());
    for (QStreamCacheEntry *e : qAsConst(entries_))
        if (listed.contains(e)) kept.append(e);
    if (mode_ == TemporaryFile) {
        // the bytes of the kept entries move down over the gaps, in file order
        QList<QStreamCacheEntry *> inFile = kept;
        // List order is not file order, because replace() moves an entry's bytes to the end of the
        // file.
        std::stable_sort(
            inFile.begin(), inFile.end(),
            [](const QStreamCacheEntry *a, const QStreamCacheEntry *b) { return a->offset < b->offset; });
        // With entries of 10, 15 and 5 bytes at 0, 10 and 25, releasing the second leaves at = 10
        // after the first; the third is read from 25, written at 10, and the file is cut to 15
        // bytes.
        quint32 at = 0;
        for (QStreamCacheEntry *e : qAsConst(inFile)) {
            if (e->offset != at && file.seek(e->offset)) {
                const QByteArray bytes = file.read(e->storedSize);
                file.seek(at);
                file.write(bytes);
            }
            e->offset = at;
            at += e->storedSize;
        }
        resizeKitScratchFile(file, at);
        file.flush();
    }
    for (QStreamCacheEntry *e : qAsConst(released)) {
        e->data.clear();
        entryPool.put(e);
    }
    entries_.swap(kept);
}

// Reads what follows the entry, cuts the file at the entry's offset and writes the tail back
// there. For 15 bytes at offset 10 in a file of 30, the 5 bytes from 25 move to 10 and the offset
// 25 becomes 10. The entry's own offset and size are left as they were, so the caller must release
// or rewrite it next.
void QStreamCache::removeFromFile(QStreamCacheEntry *entry) {
    const qint64 size = file.size();
    const qint64 end = qint64(entry->offset) + entry->storedSize;
    QByteArray tail;
    if (end < size && file.seek(end)) tail = file.read(size - end);
    resizeKitScratchFile(file, entry->offset);
    if (!tail.isEmpty()) {
        file.seek(entry->offset);
        file.write(tail);
        file.flush();
        for (QStreamCacheEntry *e : qAsConst(entries_))
            if (e != entry && e->offset > entry->offset) e->offset -= entry->storedSize;
    }
}

// Pointers handed out earlier must not be used afterwards, since their entries may be taken again
// by any cache. The scratch file stays open for new entries.
void QStreamCache::clear() {
    for (QStreamCacheEntry *e : qAsConst(entries_)) {
        e->data.clear();
        entryPool.put(e);
    }
    entries_.clear();
    if (mode_ == TemporaryFile) resizeKitScratchFile(file, 0);
}

// The pool is common to all caches, so this concerns entries freed by any of them.
void QStreamCache::purgeFreeEntries() {
    entryPool.purge();
}
