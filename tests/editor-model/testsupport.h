// Shared helpers of the editor model tests: a prompt answered by script and
// small byte helpers.
#ifndef PM3_TESTS_EDITOR_MODEL_TESTSUPPORT_H
#define PM3_TESTS_EDITOR_MODEL_TESTSUPPORT_H

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include "editor/settings/shellhelpers.h"
#include "tests/editor-common/scriptedprompt.h"

// Narrows each int to one char, so values from 128 to 255 can be listed without a cast:
// bytes({255, 0}) holds the bytes ff and 00.
inline QByteArray bytes(std::initializer_list<int> list) {
    QByteArray out;
    for (int b : list)
        out.append(char(b));
    return out;
}

// The space between the byte pairs keeps a long dump readable in a failed comparison: the bytes 0d
// 0a print as "0d 0a".
inline QString hex(const QByteArray &b) {
    return QString::fromLatin1(b.toHex(' '));
}

#include <QAbstractItemModelTester>
#include <QStringList>

// Collects the complaints of QAbstractItemModelTester (category "qt.modeltest").
class ModelTesterLog {
  public:
    ModelTesterLog() {
        // Set before the handler goes in, because the handler is static and finds its log through
        // current().
        current() = this;
        previous = qInstallMessageHandler(&ModelTesterLog::handler);
    }
    ~ModelTesterLog() {
        qInstallMessageHandler(previous);
        current() = nullptr;
    }
    QStringList messages;

  private:
    static ModelTesterLog *&current() {
        static ModelTesterLog *log = nullptr;
        return log;
    }
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &text) {
        // Text of other categories goes on to the handler that was installed before, so ordinary
        // warnings stay visible.
        if (current() && context.category && QByteArray(context.category).startsWith("qt.modeltest"))
            current()->messages.append(text);
        else if (current() && current()->previous)
            current()->previous(type, context, text);
    }
    QtMessageHandler previous = nullptr;
};
#endif
