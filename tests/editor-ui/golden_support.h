// Golden pictures of the editor's windows: a picture is compared with the PNG
// of its name under tests/editor-ui/golden/ (TK_UPDATE_GOLDEN=1 writes it
// anew); on a difference the actual picture is written beside the test's
// output and named in the failure.
#ifndef PM3_TESTS_EDITOR_UI_GOLDEN_SUPPORT_H
#define PM3_TESTS_EDITOR_UI_GOLDEN_SUPPORT_H

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QString>

namespace goldentest {

inline void expectGolden(const QImage &actual, const QString &name) {
    const QString golden =
        QStringLiteral(TK_SOURCE_DIR "/tests/editor-ui/golden/") + name + QStringLiteral(".png");
    if (qEnvironmentVariableIsSet("TK_UPDATE_GOLDEN")) {
        QDir().mkpath(QFileInfo(golden).path());
        ASSERT_TRUE(actual.save(golden));
    }
    const QImage expected = QImage(golden).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(expected.isNull()) << "missing golden " << golden.toStdString();
    if (actual != expected) {
        const QString out = name + QStringLiteral(".actual.png");
        actual.save(out);
        ADD_FAILURE() << "the picture differs from " << golden.toStdString() << "; see "
                      << QDir::current().filePath(out).toStdString();
    }
}

} // namespace goldentest

#endif
