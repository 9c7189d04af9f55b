// Image data cache: byte blocks kept in memory or in one temporary file,
// optionally zlib-compressed, each with a CRC-64 of its decoded contents so that
// identical pictures can be found and shared. Encoded sprite blocks are decoded
// on demand through the registered filters. Entries recycle through one pool.
#ifndef PM3_MODEL_QSTREAMCACHE_H
#define PM3_MODEL_QSTREAMCACHE_H

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QFile>
#include <QVector>

#include "editor/model/qobjectpool.h"

struct QStreamCacheEntry {
    QByteArray data;    // stored bytes in memory mode; empty in file mode and when free
    quint64 crc = 0;    // CRC-64 of the decoded contents; 0: not computed yet (see QStreamCache::crc)
    qint32 format = 0;  // filter id: 0 raw, 1 PCX, 2 RLE8, 3 RLE5, 4 LZ5, 5 PNG
    quint64 param = 0;  // handed to the filter (pointer to the image head, QImageInfo)
    quint32 offset = 0; // position in the cache file; 0 in memory mode
    quint32 storedSize = 0;
    quint32 rawSize = 0;
};

// The head of a sprite's image record as the filters read it through `param`.
struct QImageInfo {
    quint16 width = 0;
    quint16 height = 0;
    quint32 format = 0; // QImage::Format
};

class QStreamCacheFilter {
  public:
    virtual ~QStreamCacheFilter() = default;
    // The decoded image's scan lines (bytes per line x height); empty on failure.
    virtual QByteArray decode(const QByteArray &data, quint64 param) = 0;
};

class QPCXCacheFilter : public QStreamCacheFilter {
  public:
    QByteArray decode(const QByteArray &data, quint64 param) override;
};
class QRLE8CacheFilter : public QStreamCacheFilter {
  public:
    QByteArray decode(const QByteArray &data, quint64 param) override;
};
class QRLE5CacheFilter : public QStreamCacheFilter {
  public:
    QByteArray decode(const QByteArray &data, quint64 param) override;
};
class QLZ5CacheFilter : public QStreamCacheFilter {
  public:
    QByteArray decode(const QByteArray &data, quint64 param) override;
};
class QPNGCacheFilter : public QStreamCacheFilter {
  public:
    QByteArray decode(const QByteArray &data, quint64 param) override;
};

class QStreamCache {
  public:
    enum Mode { Memory = 0, TemporaryFile = 1 };
    // zlib's fastest level: for a cache that every picture added or changed is
    // written to (a few times faster than zlib's default, for little more room).
    static constexpr int fastestLevel = 1;

    QStreamCache(quint32 mode, const QString &name, bool compress, int level = -1);
    ~QStreamCache();

    static void registerFilter(int id, QStreamCacheFilter *filter);
    static void registerCacheFilters();

    // A new entry holding `data` (filter id, param as above). A known CRC of 0 is
    // computed at once for raw data; for encoded data it is left for the first
    // operation that needs the decoded contents (crc, compare, find), so that
    // storing a sprite archive's blocks decodes none of them.
    QStreamCacheEntry *store(const QByteArray &data, int id = 0, quint64 param = 0, quint64 crc = 0);
    void replace(QStreamCacheEntry *entry, const QByteArray &data, int id = 0, quint64 param = 0,
                 quint64 crc = 0);
    QByteArray readRaw(QStreamCacheEntry *entry);
    QByteArray read(QStreamCacheEntry *entry);
    int format(QStreamCacheEntry *entry) const { return entry ? entry->format : 0; }
    // The CRC-64 of the entry's decoded contents, computed and kept on first use; 0 for null.
    quint64 crc(QStreamCacheEntry *entry);
    bool compare(QStreamCacheEntry *a, QStreamCacheEntry *b);
    QStreamCacheEntry *find(const QByteArray &data, QStreamCacheEntry *skip = nullptr);
    // The same with the data's CRC-64 at hand.
    QStreamCacheEntry *find(const QByteArray &data, quint64 crc, QStreamCacheEntry *skip);
    void release(QStreamCacheEntry *entry);
    // Releases the entries in the order given, as one release after another would,
    // in one pass over the cache (and one over the file in file mode).
    void release(const QVector<QStreamCacheEntry *> &entries);
    void removeFromFile(QStreamCacheEntry *entry);
    void clear();

    static void purgeFreeEntries();
    static quint64 crc64(const void *bytes, qint64 length);
    static quint64 crc64(const QByteArray &bytes) { return crc64(bytes.constData(), bytes.size()); }

    // Inspection.
    quint32 mode() const { return mode_; }
    const QList<QStreamCacheEntry *> &entries() const { return entries_; }
    QString fileName() const { return fileName_; }
    qint64 fileSize() const { return file.size(); }
    static const QObjectPool<QStreamCacheEntry> &pool();

  private:
    QByteArray decodeStored(QStreamCacheEntry *entry, const QByteArray &stored);
    void writeStored(QStreamCacheEntry *entry, const QByteArray &data, int id);

    quint32 mode_;
    QList<QStreamCacheEntry *> entries_;
    QFile file; // a scratch file (TemporaryFile), gone from its folder
    QString fileName_;
    bool compress;
    int level;
};

#endif
