// A main window with the five menus of the form, an action-list dock and the
// interface over it with every placeholder registered; the settings at their
// defaults and the program folder in the test's scratch folder.
#ifndef PM3_TESTS_EDITOR_SHELL_INTERFACE_SUPPORT_H
#define PM3_TESTS_EDITOR_SHELL_INTERFACE_SUPPORT_H

#include <QDir>
#include <QDockWidget>
#include <QListView>
#include <QMainWindow>
#include <QMenuBar>

#include "editor/frame/qinterface.h"
#include "editor/settings/qtarkomodel.h"
#include "tests/editor-shell/interface_placeholders.h"

struct TestWindow {
    QMainWindow *window;
    QDockWidget *dock = nullptr;
    QListView *view = nullptr;
    QInterface *frame = nullptr;
    PlaceholderSet *set = nullptr;

    explicit TestWindow(bool withDock = true) {
        QInterface::setProgramFolder(QDir::currentPath());
        window = new QMainWindow;
        window->setCentralWidget(new QWidget);
        for (const char *title : {"Project", "Edit", "View", "Tools", "Help"})
            window->menuBar()->addMenu(QString::fromLatin1(title));
        if (withDock) {
            dock = new QDockWidget(window);
            view = new QListView(dock);
            dock->setWidget(view);
        }
        frame = new QInterface(window, dock, view);
        set = new PlaceholderSet(*frame);
    }
    ~TestWindow() {
        destroyInterface();
        delete window;
    }
    void destroyInterface() {
        delete frame;
        frame = nullptr;
        delete set;
        set = nullptr;
    }
    QAction *action(const char *name) const {
        return frame->actions()->findAction(QString::fromLatin1(name));
    }
};

// Settings at their defaults and an empty log.
inline void freshSettings() {
    tarkoModel()->loadDefaults();
    frameLog().clear();
}

#endif
