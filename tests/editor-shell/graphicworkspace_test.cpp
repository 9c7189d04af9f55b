// The graphic workspace's status-bar click: the archive-version question comes
// up in the sprites editor only, not in the sounds editor that shares the
// sprite view, nor in the animation view or without a project.
#include <gtest/gtest.h>

#include <QApplication>
#include <QRadioButton>
#include <QTimer>

#include "editor/editors/canvasdialogs.h"
#include "editor/editors/qanimspriteworkspace.h"
#include "editor/editors/qsprrender.h"
#include "editor/editors/spritedialogs.h"
#include "editor/model/qsprites.h"
#include "editor/project/qproject.h"
#include "tests/editor-shell/interface_support.h"

namespace {

// Answers every version dialog that comes up with 1.1 and counts them.
struct VersionAnswers : QObject {
    VersionAnswers() {
        timer.setInterval(5);
        connect(&timer, &QTimer::timeout, this, [this] {
            auto *dialog = qobject_cast<SaveSpr *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) return;
            ++shown;
            presetVersion = dialog->version();
            dialog->tarko11->setChecked(true);
            dialog->accept();
        });
        timer.start();
    }
    QTimer timer;
    int shown = 0;
    quint32 presetVersion = 0;
};

} // namespace

TEST(GraphicWorkspace, VersionQuestionOnlyInTheSpritesEditor) {
    freshSettings();
    const struct {
        const char *name;
        int editor;
        int viewMode;
        bool withProject;
        bool asks;
    } cases[] = {
        {"sprites editor", 1, 0, true, true},
        {"sounds editor", 5, 0, true, false},
        {"animation view", 1, 1, true, false},
        {"no project", 1, 0, false, false},
    };
    for (const auto &c : cases) {
        TestWindow w;
        w.frame->init();
        w.frame->switchEditor(c.editor);
        ASSERT_EQ(w.frame->currentEditorType(), c.editor) << c.name;
        QProject project(0, false);
        project.sprites()->setVersion(QSprites::Version_101);
        QAnimSpriteWorkspace workspace(w.window->centralWidget());
        workspace.setProject(c.withProject ? &project : nullptr);
        workspace.renderer()->setViewMode(c.viewMode);
        VersionAnswers answers;
        workspace.statusClicked();
        EXPECT_EQ(answers.shown, c.asks ? 1 : 0) << c.name;
        EXPECT_EQ(project.sprites()->version(), c.asks ? QSprites::Version_201 : QSprites::Version_101)
            << c.name;
        if (c.asks) {
            EXPECT_EQ(answers.presetVersion, QSprites::Version_101) << c.name;
        }
        workspace.setProject(nullptr);
    }
}
