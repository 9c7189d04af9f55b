// Golden pictures of the editor's windows: a picture is compared with the PNG
// of its name under tests/editor-ui/golden/ (or another folder under tests/;
// TK_UPDATE_GOLDEN=1 writes it anew); on a difference the actual picture is
// written beside the test's output and named in the failure.
#ifndef PM3_TESTS_EDITOR_UI_GOLDEN_SUPPORT_H
#define PM3_TESTS_EDITOR_UI_GOLDEN_SUPPORT_H

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QString>

#include <cstdlib>

namespace goldentest {

// How far a picture may stray from its golden: a pixel counts as changed when
// one of its channels differs by more than `channel`, and at most `pixels`
// pixels may change. The default asks for the same picture.
struct Tolerance {
    int channel = 0;
    int pixels = 0;
};

// The pixels of `a` that differ from `b` beyond the channel tolerance; -1 when
// the sizes differ.
inline int changedPixels(const QImage &a, const QImage &b, int channel = 0) {
    if (a.size() != b.size()) return -1;
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    int changed = 0;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const QRgb *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            if (std::abs(qRed(p[col]) - qRed(q[col])) > channel ||
                std::abs(qGreen(p[col]) - qGreen(q[col])) > channel ||
                std::abs(qBlue(p[col]) - qBlue(q[col])) > channel)
                ++changed;
    }
    return changed;
}

// `folder`: the golden's folder under tests/.
inline void expectGolden(const QImage &actual, const QString &name,
                         const QString &folder = QStringLiteral("editor-ui/golden"),
                         Tolerance tolerance = {}) {
    const QString golden =
        QStringLiteral(TK_SOURCE_DIR "/tests/") + folder + QLatin1Char('/') + name + QStringLiteral(".png");
    if (qEnvironmentVariableIsSet("TK_UPDATE_GOLDEN")) {
        QDir().mkpath(QFileInfo(golden).path());
        ASSERT_TRUE(actual.save(golden));
    }
    const QImage expected = QImage(golden).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(expected.isNull()) << "missing golden " << golden.toStdString();
    const int changed = changedPixels(actual, expected, tolerance.channel);
    const bool same = tolerance.pixels == 0 && tolerance.channel == 0
                          ? actual == expected
                          : changed >= 0 && changed <= tolerance.pixels;
    if (!same) {
        const QString out = name + QStringLiteral(".actual.png");
        actual.save(out);
        ADD_FAILURE() << "the picture differs from " << golden.toStdString() << " (" << changed
                      << " pixels changed, " << tolerance.pixels << " allowed); see "
                      << QDir::current().filePath(out).toStdString();
    }
}

} // namespace goldentest

#endif
