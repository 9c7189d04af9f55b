// Image data cache.
#include "testsupport.h"

#include <QBuffer>
#include <QFile>
#include <random>

#include "editor/model/pcximage.h"
#include "editor/model/qstreamcache.h"
#include "editor/model/sprcodecs.h"

namespace {

// Cache entries come from a pool that all caches share, and filters are registered statically, so
// both outlive a single cache. The filters are therefore registered once for the suite, and the
// free entries are purged after each test: a test that counts the free list then starts from an
// empty one.
class StreamCacheTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { QStreamCache::registerCacheFilters(); }
    void TearDown() override { QStreamCache::purgeFreeEntries(); }
};

// Copies the whole pixel buffer, padding included. A picture 6 wide and 5 high gives 40 bytes
// rather than 30, because QImage aligns rows to 4 bytes, so padding counts in every CRC and
// comparison made from the result.
QByteArray scanLines(const QImage &image) {
    return QByteArray(reinterpret_cast<const char *>(image.constBits()), int(image.sizeInBytes()));
}

// An 8-bit picture whose scan-line padding is zero, as decoded pictures have it.
QImage picture(int width, int height, unsigned seed) {
    // A plain QImage constructor leaves its memory unset; stray padding bytes would give equal
    // pictures different CRCs.
    QImage image = createZeroedImage(width, height, QImage::Format_Indexed8);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> colour(0, 31);
    // Rows 0, 3, 6 and so on hold one colour and so give the encoders runs; the other rows are
    // noise. Colours stay below 32 because RLE5 and LZ5 hold only five bits.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.scanLine(y)[x] = uchar(y % 3 == 0 ? 4 : colour(rng));
    return image;
}

TEST_F(StreamCacheTest, Crc64) {
    EXPECT_EQ(QStreamCache::crc64(QByteArray("abc")), 0xF10896EFC03E0514ULL);
    // The CRC starts from all ones and is not inverted at the end, so empty input returns the
    // start value.
    EXPECT_EQ(QStreamCache::crc64(QByteArray()), ~0ULL);
    EXPECT_NE(QStreamCache::crc64(QByteArray("abd")), QStreamCache::crc64(QByteArray("abc")));
}

TEST_F(StreamCacheTest, Crc64SlicedEqualsTheByteAtATimeDefinition) {
    // the definition: one table look-up per byte, bytes in order
    quint64 table[256];
    for (int i = 0; i < 256; ++i) {
        // Each table entry is the byte value pushed through eight steps of the bit-reversed
        // polynomial: shift right, and XOR the constant when a 1 falls out.
        quint64 c = quint64(i);
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ 0x95AC9329AC4BC9B5ULL : c >> 1;
        table[i] = c;
    }
    // The low byte of the CRC, XORed with the next data byte, picks the table entry, and the rest
    // moves down by eight bits. With n = 0 the loop does not run and ~0 comes back, as the cache's
    // function must also return.
    auto reference = [&](const uchar *p, int n) {
        quint64 crc = ~0ULL;
        for (int i = 0; i < n; ++i)
            crc = table[(p[i] ^ crc) & 0xFF] ^ (crc >> 8);
        return crc;
    };
    std::mt19937 rng(64);
    // The 16 spare bytes keep the furthest read in bounds: start 7 plus length 4096 ends at 4103
    // of 4112.
    QByteArray data(4096 + 16, '\0');
    for (char &c : data)
        c = char(rng());
    const uchar *bytes = reinterpret_cast<const uchar *>(data.constData());
    // every length up to 40 and longer ones, from every alignment of an 8-byte word
    for (int start = 0; start < 8; ++start)
        for (int n : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 23, 24, 31, 33, 39, 40, 1000, 4095, 4096}) {
            SCOPED_TRACE(std::to_string(start) + "+" + std::to_string(n));
            ASSERT_EQ(QStreamCache::crc64(bytes + start, n), reference(bytes + start, n));
        }
}

// Counts the decodes of the filter it wraps.
class CountingFilter : public QStreamCacheFilter {
  public:
    // Keeps only a pointer to the caller's counter, so the counter must live for as long as this
    // filter may be asked to decode.
    explicit CountingFilter(int *calls) : calls(calls) {}
    QByteArray decode(const QByteArray &data, quint64 param) override {
        ++*calls;
        return inner.decode(data, param);
    }

  private:
    QRLE8CacheFilter inner;
    int *calls;
};

TEST_F(StreamCacheTest, EncodedBlocksAreDecodedOnlyWhenTheirCrcIsNeeded) {
    int decodes = 0;
    // Id 2 is the RLE8 format. Registration applies to all caches, so the counting filter stays in
    // place until another one is registered under this id.
    QStreamCache::registerFilter(2, new CountingFilter(&decodes));
    {
        QStreamCache cache(0, QStringLiteral("tarkospr"), false, -1);
        const QImage first = picture(8, 4, 1), second = picture(8, 4, 2);
        QImageInfo info;
        info.width = 8;
        info.height = 4;
        info.format = QImage::Format_Indexed8;
        // RLE8 data does not carry its dimensions, so the address of info travels with the entry
        // as a number. The struct must stay alive and unchanged until the last decode of these
        // entries.
        const quint64 param = quint64(quintptr(&info));
        QStreamCacheEntry *a = cache.store(encodeRLE8(first), 2, param);
        QStreamCacheEntry *b = cache.store(encodeRLE8(second), 2, param);
        QStreamCacheEntry *c = cache.store(encodeRLE8(first), 2, param);
        cache.replace(c, encodeRLE8(first), 2, param);
        EXPECT_EQ(decodes, 0); // storing decodes nothing
        // A CRC of 0 means "not worked out yet". The first call of crc() decodes the block, hashes
        // the scan lines and keeps the result in the entry.
        EXPECT_EQ(a->crc, 0u);
        EXPECT_EQ(cache.crc(a), QStreamCache::crc64(scanLines(first)));
        EXPECT_EQ(decodes, 1);
        EXPECT_EQ(cache.crc(a), QStreamCache::crc64(scanLines(first)));
        EXPECT_EQ(decodes, 1); // kept in the entry
        // Comparing needs b's CRC as well, so this call fills it in as a side effect, which the
        // next line checks.
        EXPECT_FALSE(cache.compare(a, b));
        EXPECT_EQ(b->crc, QStreamCache::crc64(scanLines(second)));
        // The second argument is the entry after which the search starts. It passes over a itself,
        // rejects b and stops at c, whose CRC is filled in on the way.
        EXPECT_EQ(cache.find(scanLines(first), a), c);
        EXPECT_EQ(c->crc, a->crc);
        // a raw block gets its CRC at once, from the data in hand
        EXPECT_EQ(cache.store(scanLines(second))->crc, QStreamCache::crc64(scanLines(second)));
        EXPECT_EQ(cache.crc(nullptr), 0u);
    }
    // Filters are shared by all caches, and the counting one points at a local variable of this
    // test. The standard set must be back before another test decodes RLE8.
    QStreamCache::registerCacheFilters();
}

TEST_F(StreamCacheTest, EmptyBlocks) {
    for (quint32 mode : {0u, 1u})
        for (bool compress : {false, true}) {
            // The trace number encodes the combination: 0 and 1 are memory mode without and with
            // compression, 2 and 3 are file mode.
            SCOPED_TRACE(mode * 2 + compress);
            QStreamCache cache(mode, QStringLiteral("tarkotest"), compress, -1);
            QStreamCacheEntry *e = cache.store(QByteArray());
            EXPECT_EQ(e->crc, ~0ULL);
            // With compression on, even an empty block goes through qCompress, so the stored size
            // is that of its output while rawSize stays 0.
            EXPECT_EQ(e->storedSize, compress ? quint32(qCompress(QByteArray()).size()) : 0u);
            EXPECT_EQ(e->rawSize, 0u);
            EXPECT_TRUE(cache.read(e).isEmpty());
        }
}

TEST_F(StreamCacheTest, FileModeOffsets) {
    QStreamCache cache(1, QStringLiteral("tarkospr"), false, -1);
    EXPECT_TRUE(cache.fileName().startsWith(QDir::tempPath() + QStringLiteral("/tarkospr")));
    QStreamCacheEntry *a = cache.store(QByteArray(10, 'a'));
    QStreamCacheEntry *b = cache.store(QByteArray(20, 'b'));
    QStreamCacheEntry *c = cache.store(QByteArray(30, 'c'));
    // Blocks are appended back to back, so an offset is the sum of the sizes before it: 0, 10, 10
    // + 20 = 30, and 60 bytes in all.
    EXPECT_EQ(a->offset, 0u);
    EXPECT_EQ(b->offset, 10u);
    EXPECT_EQ(c->offset, 30u);
    // In file mode the bytes live in the file only; the entry keeps no copy in memory.
    EXPECT_TRUE(a->data.isEmpty());
    EXPECT_EQ(cache.fileSize(), 60);
    // Releasing a block in the middle closes its gap. The 20 bytes of b go, c slides from offset
    // 30 to 10, and the file shrinks from 60 to 40. Offsets read before a release are therefore
    // stale afterwards.
    cache.release(b);
    EXPECT_EQ(cache.fileSize(), 40);
    EXPECT_EQ(c->offset, 10u);
    EXPECT_EQ(cache.read(c), QByteArray(30, 'c'));
    EXPECT_EQ(cache.read(a), QByteArray(10, 'a'));
    EXPECT_EQ(cache.entries().size(), 2);
    // Releasing the last block only truncates.
    cache.release(c);
    EXPECT_EQ(cache.fileSize(), 10);
    EXPECT_EQ(a->offset, 0u);
    // Releasing twice changes nothing.
    cache.release(c);
    EXPECT_EQ(cache.fileSize(), 10);
}

TEST_F(StreamCacheTest, ReplaceMovesBytesToTheEnd) {
    QStreamCache cache(1, QStringLiteral("tarkospr"), false, -1);
    QStreamCacheEntry *a = cache.store(QByteArray(10, 'a'));
    QStreamCacheEntry *b = cache.store(QByteArray(20, 'b'));
    QStreamCacheEntry *c = cache.store(QByteArray(30, 'c'));
    // The old 10 bytes are cut out first, so b moves to 0 and c to 20; the new 5 bytes then go to
    // the end at 50. The entry keeps its place in the list, so list order and file order may
    // differ from here on.
    cache.replace(a, QByteArray(5, 'z'));
    EXPECT_EQ(cache.entries().indexOf(a), 0);
    EXPECT_EQ(b->offset, 0u);
    EXPECT_EQ(c->offset, 20u);
    EXPECT_EQ(a->offset, 50u);
    EXPECT_EQ(cache.fileSize(), 55);
    EXPECT_EQ(cache.read(a), QByteArray(5, 'z'));
    EXPECT_EQ(cache.read(b), QByteArray(20, 'b'));
    EXPECT_EQ(a->crc, QStreamCache::crc64(QByteArray(5, 'z')));
    cache.clear();
    EXPECT_EQ(cache.fileSize(), 0);
    EXPECT_TRUE(cache.entries().isEmpty());
}

TEST_F(StreamCacheTest, MemoryModeAndCompression) {
    QStreamCache cache(0, QStringLiteral("tarkosnd"), true, -1);
    const QByteArray raw(5000, 'q');
    QStreamCacheEntry *e = cache.store(raw);
    EXPECT_EQ(e->offset, 0u);
    EXPECT_EQ(e->rawSize, 5000u);
    EXPECT_LT(e->storedSize, 200u);
    // readRaw() hands back the stored bytes untouched, here the qCompress output at zlib's default
    // level (-1), whereas read() undoes the compression.
    EXPECT_EQ(cache.readRaw(e), qCompress(raw, -1));
    EXPECT_EQ(cache.read(e), raw);
    // Encoded blocks are stored as they are.
    const QImage image = picture(8, 4, 1);
    const QByteArray rle = encodeRLE8(image);
    QImageInfo info;
    info.width = 8;
    info.height = 4;
    info.format = QImage::Format_Indexed8;
    QStreamCacheEntry *enc = cache.store(rle, 2, quint64(quintptr(&info)));
    EXPECT_EQ(cache.readRaw(enc), rle);
    EXPECT_EQ(cache.format(enc), 2);
    EXPECT_EQ(cache.read(enc), scanLines(image));
    EXPECT_EQ(cache.crc(enc), QStreamCache::crc64(scanLines(image)));
    EXPECT_TRUE(cache.read(nullptr).isEmpty());
    EXPECT_TRUE(cache.readRaw(nullptr).isEmpty());
}

TEST_F(StreamCacheTest, FileModeCompression) {
    QStreamCache cache(1, QStringLiteral("sprUndo"), true, -1);
    const QByteArray raw = QByteArray("pixels").repeated(300);
    QStreamCacheEntry *e = cache.store(raw);
    // fileSize() counts the bytes as stored, so 1800 raw bytes take less room in the file.
    EXPECT_LT(cache.fileSize(), raw.size());
    EXPECT_EQ(cache.read(e), raw);
}

TEST_F(StreamCacheTest, EveryFilterDecodesToTheRawScanLines) {
    // Width 6: scan lines are padded to 8 bytes.
    const QImage image = picture(6, 5, 7);
    // This is the common yardstick: each decoder must produce rows of 8 bytes with two zero
    // padding bytes, 40 bytes in all, or its CRC would differ from that of the raw block.
    const QByteArray lines = scanLines(image);
    QImageInfo info;
    info.width = 6;
    info.height = 5;
    info.format = QImage::Format_Indexed8;
    const quint64 param = quint64(quintptr(&info));
    // The colour table goes on a copy, used for PCX only. Its colours do not matter here, since
    // the test compares pixel indices.
    QImage withTable = image.copy();
    withTable.setColorTable(QVector<QRgb>(256, qRgb(1, 1, 1)));
    QByteArray pcx;
    {
        QBuffer buffer(&pcx);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(encodePCX(withTable, &buffer));
    }
    // RLE5 made by hand: one packet per pixel run of one.
    QByteArray rle5;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            // The three bytes are a first run of 0 + 1 pixels, a byte whose top bit says that a
            // colour follows and whose low seven bits announce no further runs, and the colour.
            rle5.append(char(0));
            rle5.append(char(0x80));
            rle5.append(char(image.scanLine(y)[x]));
        }
    struct Case {
        int id;
        QByteArray data;
    } cases[] = {
        {1, pcx}, {2, encodeRLE8(image)}, {3, rle5}, {4, encodeLZ5(image)}, {5, encodePNG(image)},
    };
    QStreamCache cache(1, QStringLiteral("tarkospr"), true, -1);
    // The raw block comes first, so it is entry 0 and the PCX block of the first case becomes
    // entry 1.
    QStreamCacheEntry *raw = cache.store(lines);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        QStreamCacheEntry *e = cache.store(c.data, c.id, param);
        EXPECT_EQ(cache.read(e), lines);
        // CRCs are taken over the decoded scan lines, not the stored bytes, so one picture has the
        // same CRC in each of the five formats.
        EXPECT_EQ(cache.crc(e), raw->crc);
        EXPECT_TRUE(cache.compare(raw, e));
        EXPECT_EQ(cache.find(lines), raw);
        // A search that starts after raw meets the PCX entry first, whichever case is running,
        // because earlier cases stay in the cache.
        EXPECT_EQ(cache.find(lines, raw), cache.entries().at(1));
    }
}

TEST_F(StreamCacheTest, CompareAndFind) {
    QStreamCache cache(0, QStringLiteral("tarkospr"), false, -1);
    const QImage first = picture(8, 8, 1), second = picture(8, 8, 2);
    QStreamCacheEntry *a = cache.store(scanLines(first));
    // No parameter is needed here: a PNG carries its own width, height and format.
    QStreamCacheEntry *b = cache.store(encodePNG(first), 5);
    QStreamCacheEntry *c = cache.store(scanLines(second));
    EXPECT_TRUE(cache.compare(a, b));
    EXPECT_FALSE(cache.compare(a, c));
    EXPECT_EQ(cache.find(scanLines(second)), c);
    EXPECT_EQ(cache.find(scanLines(first), a), b);
    EXPECT_EQ(cache.find(QByteArray("nothing")), nullptr);
    // A known CRC is trusted; one of 0 is computed on demand.
    QStreamCacheEntry *d = cache.store(scanLines(second), 0, 0, 12345);
    EXPECT_EQ(d->crc, 12345ULL);
    // Setting the field back to 0 drops the wrong value, so compare() works out the real CRC and
    // finds the equal contents.
    d->crc = 0;
    EXPECT_TRUE(cache.compare(d, c));
    EXPECT_EQ(d->crc, c->crc);
    // Two empty blocks compare equal through their stored bytes.
    QStreamCacheEntry *e1 = cache.store(QByteArray());
    QStreamCacheEntry *e2 = cache.store(QByteArray());
    EXPECT_TRUE(cache.compare(e1, e2));
    // A block that decodes to nothing is never equal to another.
    QStreamCacheEntry *bad1 = cache.store(QByteArray("junk"), 5, 0, 77);
    QStreamCacheEntry *bad2 = cache.store(QByteArray("junk"), 4, 0, 77);
    EXPECT_FALSE(cache.compare(bad1, bad2));
}

TEST_F(StreamCacheTest, ReleasingManyAtOnceEqualsReleasingOneByOne) {
    for (quint32 mode : {0u, 1u}) {
        SCOPED_TRACE(mode);
        // Both caches go through the same steps; one releases entries singly and the other in a
        // batch, and the results must agree.
        QStreamCache one(mode, QStringLiteral("tarkospr"), false, -1),
            many(mode, QStringLiteral("tarkospr"), false, -1);
        QList<QStreamCacheEntry *> a, b;
        for (int k = 0; k < 12; ++k) {
            // Each block has its own letter and its own size, 3, 8, 13 up to 58, so a mixed-up
            // block or a wrong offset shows.
            const QByteArray data(3 + k * 5, char('a' + k));
            a << one.store(data);
            b << many.store(data);
        }
        // a replaced entry lies at the end of the file, out of list order
        one.replace(a[2], QByteArray(9, 'z'));
        many.replace(b[2], QByteArray(9, 'z'));
        // The batch is deliberately unsorted and includes the first and last entries of the list
        // as well as the replaced one.
        const int gone[] = {7, 0, 2, 11, 5};
        QVector<QStreamCacheEntry *> batch;
        for (int k : gone) {
            one.release(a[k]);
            batch << b[k];
        }
        batch << b[7] << nullptr; // twice, and null: released once, ignored
        // Both caches share the pool, so this count already includes the five entries that the
        // other cache released.
        const int freeBefore = QStreamCache::pool().free.size();
        many.release(batch);
        ASSERT_EQ(QStreamCache::pool().free.size(), freeBefore + 5);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(QStreamCache::pool().free.at(freeBefore + i), b[gone[i]]); // in the order given
        ASSERT_EQ(one.entries().size(), many.entries().size());
        for (int i = 0; i < one.entries().size(); ++i) {
            // Entries of the two caches are different objects, so each is matched by its index at
            // storing time: the position in a gives the counterpart in b.
            EXPECT_EQ(many.entries().at(i), b[a.indexOf(one.entries().at(i))]);
            EXPECT_EQ(many.entries().at(i)->offset, one.entries().at(i)->offset);
            EXPECT_EQ(many.read(many.entries().at(i)), one.read(one.entries().at(i)));
        }
        EXPECT_EQ(many.fileSize(), one.fileSize());
    }
}

TEST_F(StreamCacheTest, EntriesAreRecycled) {
    QStreamCache cache(0, QStringLiteral("tarkospr"), false, -1);
    QStreamCacheEntry *a = cache.store(QByteArray("a"));
    QStreamCacheEntry *b = cache.store(QByteArray("b"));
    cache.release(a);
    cache.release(b);
    // The free list works as a stack: b was released last and is reused first, then a. A pointer
    // kept after release() may thus soon describe another block.
    EXPECT_EQ(cache.store(QByteArray("c")), b);
    EXPECT_EQ(cache.store(QByteArray("d")), a);
    EXPECT_EQ(cache.read(a), QByteArray("d"));
    // The list of all entries counts those in use and those free. Nothing is free now, so the
    // other cache has to make a new entry, which its destructor returns to the pool; purging then
    // brings the total back to this number.
    const int all = QStreamCache::pool().all.size();
    {
        QStreamCache other(1, QStringLiteral("tarkosnd"), false, -1);
        other.store(QByteArray("x"));
    }
    EXPECT_EQ(QStreamCache::pool().free.size(), 1);
    QStreamCache::purgeFreeEntries();
    EXPECT_TRUE(QStreamCache::pool().free.isEmpty());
    EXPECT_EQ(QStreamCache::pool().all.size(), all);
}

} // namespace

// The pool the cache's entries and the editor's elements recycle through: take() gives back the
// object put last, as it was left, before it makes a new one; purge() deletes exactly the free
// objects and keeps the others in the order they were made; deleteAll() deletes everything.
TEST(ObjectPool, ReusesTheLastPutAndPurgesOnlyTheFree) {
    // Static because the member functions of a local class cannot use the automatic variables of
    // the enclosing function.
    static int alive = 0;
    struct Counted {
        int value = 0;
        Counted() { ++alive; }
        ~Counted() { --alive; }
    };
    QObjectPool<Counted> pool;
    Counted *made[5];
    for (int i = 0; i < 5; i++) {
        made[i] = pool.take();
        made[i]->value = i;
    }
    EXPECT_EQ(alive, 5);
    pool.put(made[1]);
    pool.put(made[3]);
    // The free list holds objects 1 and 3, and the last one put comes back. Its value is still 3:
    // the pool does not reset objects, so whoever takes one must set its fields.
    Counted *again = pool.take();
    EXPECT_EQ(again, made[3]);
    EXPECT_EQ(again->value, 3);
    EXPECT_EQ(alive, 5);
    pool.put(made[3]);
    pool.put(made[0]);
    // Objects 1, 3 and 0 are free at this point and get deleted, which leaves 2 and 4. The
    // pointers to the deleted three must not be used again.
    pool.purge();
    EXPECT_EQ(alive, 2);
    EXPECT_EQ(pool.all, (QList<Counted *>{made[2], made[4]}));
    EXPECT_TRUE(pool.free.isEmpty());
    pool.purge(); // nothing free: nothing goes
    EXPECT_EQ(alive, 2);
    Counted *fresh = pool.take();
    EXPECT_EQ(pool.all.size(), 3);
    EXPECT_EQ(pool.all.last(), fresh);
    // Deletes the objects still in use as well, here 2, 4 and the fresh one, so no pointer taken
    // from the pool is valid after this.
    pool.deleteAll();
    EXPECT_EQ(alive, 0);
    EXPECT_TRUE(pool.all.isEmpty());
}
