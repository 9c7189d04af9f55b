// What the project command tests share: the interface over the placeholder
// editors with the parts a program installs (the sprite archive version
// dialog, an issues list that records its model, the hand-off file in the
// test's folder), a script of the dialogs a command is to meet, and a
// character written with a version 1.01 sprite archive.
#ifndef PM3_TESTS_EDITOR_SHELL_PROJECTCOMMANDS_SUPPORT_H
#define PM3_TESTS_EDITOR_SHELL_PROJECTCOMMANDS_SUPPORT_H

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QPointer>
#include <QRadioButton>
#include <QTimer>

#include <functional>

#include "editor/editors/canvas/spritedialogs.h"
#include "tests/editor-common/dialogscript.h"
#include "tests/editor-common/scriptedprompt.h"
#include "tests/editor-project/project_support.h"
#include "tests/editor-shell/interface_support.h"

// The issues list: records the model the interface gives it.
class RecordingIssues : public QWidget {
    Q_OBJECT
  public:
    explicit RecordingIssues(QWidget *parent) : QWidget(parent, Qt::Tool) {}
    QAbstractItemModel *model = nullptr;
    int modelCalls = 0;
  public slots:
    void setModel(QAbstractItemModel *m) {
        model = m;
        ++modelCalls;
    }
  signals:
    void navigateTo(QProjectFileType kind, int fileIndex, int index, int line);
};

// The parts of the program the project commands reach.
struct CommandParts {
    RecordingIssues *issues = nullptr;
    QStringList history;
    QString handoff;
    std::function<bool(QWidget *, QString *)> chooseTemplate;
    std::function<bool(QProject *, const QString &, QString *)> runTemplate;
    std::function<QStringList()> takePending;

    void install() {
        QInterfaceParts parts;
        parts.errorDialog = [this](QWidget *parent) { return issues = new RecordingIssues(parent); };
        parts.history = [](QMenu *menu, const QString &) { return new QObject(menu); };
        parts.addHistoryEntry = [this](QObject *, const QString &path) { history << path; };
        parts.spritesVersion = [](QWidget *parent, quint32 version) {
            SaveSpr dialog(parent, version);
            return dialog.exec() == QDialog::Accepted ? dialog.version() : 0u;
        };
        parts.handoffFile = handoff;
        parts.firstInstance = [] { return false; };
        parts.chooseTemplate = chooseTemplate;
        parts.runTemplate = runTemplate;
        parts.takePending = takePending;
        QInterface::setParts(parts);
    }
};

// The character "hero" of the project fixtures with its sprite archive
// written again as version 1.01, and palettes named by `palettes`.
inline QString writeOldCharacter(const QString &folder, const QString &palettes) {
    const QString def = fixture::writeCharacter(folder, QString(), palettes);
    QSprites sprites(nullptr, 0, false);
    if (!sprites.fromFile(folder + "/hero.sff")) ADD_FAILURE() << "cannot read the fixture's archive";
    if (!sprites.toFile(folder + "/hero.sff", QSprites::Version_101)) ADD_FAILURE() << "cannot write 1.01";
    return def;
}

#endif
