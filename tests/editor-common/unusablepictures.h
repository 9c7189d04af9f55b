// What a hostile or broken settings file can name where the editor expects a
// picture (the view's background, a crosshair, an engine's icon), none of which
// the editor may read: a FIFO (a reader would wait forever), a folder, a link to
// /dev/zero (a reader would never stop), a sparse file past the size limit and
// a small picture whose header announces more pixels than any view takes. Each
// is made in the folder given; the FIFO is guarded, so that a reader that opened
// it anyway is answered and reported (waited()) instead of hanging the test.
#ifndef PM3_TESTS_EDITOR_COMMON_UNUSABLEPICTURES_H
#define PM3_TESTS_EDITOR_COMMON_UNUSABLEPICTURES_H

#include <gtest/gtest.h>

#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <memory>
#include <vector>

#include "tests/editor-common/fifoguard.h"

class UnusablePictures {
  public:
    struct Case {
        const char *what;
        QString path;
        QString said; // what the reason says after the file's name
    };

    explicit UnusablePictures(const QString &folder) {
        QDir().mkpath(folder);
        const QString fifoPath = folder + QStringLiteral("/fifo.png");
        fifo = std::make_unique<FifoGuard>(fifoPath);
        cases.push_back({"a FIFO", fifoPath, QStringLiteral(" is not a regular file")});

        const QString dir = folder + QStringLiteral("/folder.png");
        QDir().mkpath(dir);
        cases.push_back({"a folder", dir, QStringLiteral(" is not a regular file")});

        const QString zero = folder + QStringLiteral("/zero.png");
        QFile::remove(zero);
        EXPECT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
        cases.push_back({"a link to /dev/zero", zero, QStringLiteral(" is not a regular file")});

        const QString sparse = folder + QStringLiteral("/sparse.png");
        QFile big(sparse);
        EXPECT_TRUE(big.open(QIODevice::WriteOnly | QIODevice::Truncate));
        EXPECT_TRUE(big.resize(qint64(40) << 20));
        big.close();
        cases.push_back({"a sparse file of 40 MB", sparse, QStringLiteral(" is larger than 32 MB")});

        // A PNG of 57 bytes whose header says 20000 x 20000 pixels.
        const QString huge = folder + QStringLiteral("/huge.png");
        QFile file(huge);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(hugePng(20000, 20000));
        file.close();
        cases.push_back({"a picture of 20000 x 20000 pixels", huge,
                         QStringLiteral(" is a picture of 20000 x 20000 pixels, more than 16777216 pixels")});
    }

    // The signature, the header chunk of a picture of that size (8-bit RGB), an
    // empty data chunk and the end chunk: all a reader needs to tell the size.
    static QByteArray hugePng(quint32 width, quint32 height) {
        QByteArray png("\x89PNG\r\n\x1a\n", 8);
        auto chunk = [&png](const char *type, const QByteArray &data) {
            QByteArray body = QByteArray(type, 4) + data;
            quint32 crc = 0xFFFFFFFFu;
            for (char byte : body) {
                crc ^= quint8(byte);
                for (int bit = 0; bit < 8; ++bit)
                    crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
            }
            png += bigEndian(quint32(data.size())) + body + bigEndian(~crc);
        };
        chunk("IHDR", bigEndian(width) + bigEndian(height) + QByteArray("\x08\x02\x00\x00\x00", 5));
        chunk("IDAT", QByteArray());
        chunk("IEND", QByteArray());
        return png;
    }

    // Whether a reader opened the FIFO and waited on it.
    bool waited() const { return fifo->waited(); }

    std::vector<Case> cases;

  private:
    static QByteArray bigEndian(quint32 value) {
        QByteArray bytes(4, '\0');
        for (int i = 0; i < 4; ++i)
            bytes[i] = char(value >> (24 - 8 * i));
        return bytes;
    }

    std::unique_ptr<FifoGuard> fifo;
};

#endif
