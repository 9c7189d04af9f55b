#include "editor/model/qstreamcache.h"

#include <QDir>
#include <QImage>

#include "editor/model/pcximage.h"
#include "editor/model/sprcodecs.h"

static QStreamCacheFilter *filters[6] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
static QObjectPool<QStreamCacheEntry> entryPool;

const QObjectPool<QStreamCacheEntry> &QStreamCache::pool() {
    return entryPool;
}

// --- filters -----------------------------------------------------------------

static QByteArray scanLines(const QImage &image) {
    if (image.isNull()) return QByteArray();
    return QByteArray(reinterpret_cast<const char *>(image.constBits()), int(image.sizeInBytes()));
}

static const QImageInfo *imageInfo(quint64 param) {
    return reinterpret_cast<const QImageInfo *>(quintptr(param));
}

QByteArray QPCXCacheFilter::decode(const QByteArray &data, quint64) {
    return scanLines(decodePCX(data));
}

QByteArray QRLE8CacheFilter::decode(const QByteArray &data, quint64 param) {
    const QImageInfo *info = imageInfo(param);
    if (!info) return QByteArray();
    return scanLines(decodeRLE8(info->width, info->height, QImage::Format(info->format), data));
}

QByteArray QRLE5CacheFilter::decode(const QByteArray &data, quint64 param) {
    const QImageInfo *info = imageInfo(param);
    if (!info) return QByteArray();
    return scanLines(decodeRLE5(info->width, info->height, data));
}

QByteArray QLZ5CacheFilter::decode(const QByteArray &data, quint64 param) {
    const QImageInfo *info = imageInfo(param);
    if (!info) return QByteArray();
    return scanLines(decodeLZ5(info->width, info->height, data));
}

QByteArray QPNGCacheFilter::decode(const QByteArray &data, quint64) {
    return scanLines(decodePNG(data));
}

void QStreamCache::registerFilter(int id, QStreamCacheFilter *filter) {
    if (id < 0 || id > 5) return;
    delete filters[id];
    filters[id] = filter;
}

void QStreamCache::registerCacheFilters() {
    registerFilter(1, new QPCXCacheFilter);
    registerFilter(2, new QRLE8CacheFilter);
    registerFilter(3, new QRLE5CacheFilter);
    registerFilter(4, new QLZ5CacheFilter);
    registerFilter(5, new QPNGCacheFilter);
}

// --- CRC-64 ------------------------------------------------------------------

namespace {
// Table of the reflected CRC-64 with polynomial 0x95AC9329AC4BC9B5, built once.
struct Crc64Table {
    quint64 entry[256];
    Crc64Table() {
        for (int i = 0; i < 256; ++i) {
            quint64 c = quint64(i);
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? (c >> 1) ^ 0x95AC9329AC4BC9B5ULL : c >> 1;
            entry[i] = c;
        }
    }
};
} // namespace

quint64 QStreamCache::crc64(const void *bytes, qint64 length) {
    static const Crc64Table table;
    quint64 crc = ~0ULL;
    const uchar *p = static_cast<const uchar *>(bytes);
    for (qint64 i = 0; i < length; ++i)
        crc = table.entry[(p[i] ^ crc) & 0xFF] ^ (crc >> 8);
    return crc;
}

// --- cache -------------------------------------------------------------------

QStreamCache::QStreamCache(quint32 mode, const QString &name, bool compress, int level)
    : mode_(mode), file(QDir::tempPath() + QLatin1Char('/') + name), compress(compress), level(level) {
    if (mode_ == TemporaryFile) file.open();
}

QStreamCache::~QStreamCache() {
    file.close();
    for (QStreamCacheEntry *e : qAsConst(entries_)) {
        e->data.clear();
        entryPool.free.append(e);
    }
    entries_.clear();
}

QByteArray QStreamCache::decodeStored(QStreamCacheEntry *entry, const QByteArray &stored) {
    if (entry->format != 0) {
        QStreamCacheFilter *filter =
            entry->format > 0 && entry->format <= 5 ? filters[entry->format] : nullptr;
        return filter ? filter->decode(stored, entry->param) : QByteArray();
    }
    if (compress) return qUncompress(stored);
    return stored;
}

void QStreamCache::writeStored(QStreamCacheEntry *entry, const QByteArray &data, int id) {
    if (compress && id == 0)
        entry->data.append(qCompress(data, level));
    else
        entry->data.append(data);
    entry->storedSize = quint32(entry->data.size());
    entry->rawSize = quint32(data.size());
    if (mode_ == TemporaryFile) {
        entry->offset = quint32(file.size());
        file.seek(entry->offset);
        file.write(entry->data);
        file.flush();
        entry->data.clear();
    } else {
        entry->offset = 0;
    }
}

static quint64 contentCrc(int id, quint64 param, const QByteArray &data) {
    if (id != 0) {
        QStreamCacheFilter *filter = id > 0 && id <= 5 ? filters[id] : nullptr;
        return QStreamCache::crc64(filter ? filter->decode(data, param) : QByteArray());
    }
    return QStreamCache::crc64(data);
}

QStreamCacheEntry *QStreamCache::store(const QByteArray &data, int id, quint64 param, quint64 crc) {
    QStreamCacheEntry *entry;
    if (!entryPool.free.isEmpty()) {
        entry = entryPool.free.takeLast();
    } else {
        entry = new QStreamCacheEntry;
        entryPool.all.append(entry);
    }
    entry->format = id;
    entry->param = param;
    entry->crc = crc != 0 ? crc : contentCrc(id, param, data);
    entry->data.clear();
    writeStored(entry, data, id);
    entries_.append(entry);
    return entry;
}

void QStreamCache::replace(QStreamCacheEntry *entry, const QByteArray &data, int id, quint64 param,
                           quint64 crc) {
    if (!entry) return;
    if (mode_ == TemporaryFile) removeFromFile(entry);
    entry->format = id;
    entry->param = param;
    entry->crc = crc != 0 ? crc : contentCrc(id, param, data);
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
    if (!decodedA && !decodedB && a->format == b->format) return readRaw(a) == readRaw(b);
    if (!decodedA) da = read(a);
    if (!decodedB) db = read(b);
    return !da.isEmpty() && da == db;
}

QStreamCacheEntry *QStreamCache::find(const QByteArray &data, QStreamCacheEntry *skip) {
    const quint64 c = crc64(data);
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
    entryPool.free.append(entry);
    entries_.removeOne(entry);
}

void QStreamCache::removeFromFile(QStreamCacheEntry *entry) {
    const qint64 size = file.size();
    const qint64 end = qint64(entry->offset) + entry->storedSize;
    QByteArray tail;
    if (end < size && file.seek(end)) tail = file.read(size - end);
    file.resize(entry->offset);
    if (!tail.isEmpty()) {
        file.seek(entry->offset);
        file.write(tail);
        file.flush();
        for (QStreamCacheEntry *e : qAsConst(entries_))
            if (e != entry && e->offset > entry->offset) e->offset -= entry->storedSize;
    }
}

void QStreamCache::clear() {
    for (QStreamCacheEntry *e : qAsConst(entries_)) {
        e->data.clear();
        entryPool.free.append(e);
    }
    entries_.clear();
    if (mode_ == TemporaryFile) file.resize(0);
}

void QStreamCache::purgeFreeEntries() {
    purgeObjectPool(entryPool);
}

void QStreamCache::cleanup() {
    purgeFreeEntries();
    qDeleteAll(entryPool.all);
    entryPool.all.clear();
    for (QStreamCacheFilter *&f : filters) {
        delete f;
        f = nullptr;
    }
}
