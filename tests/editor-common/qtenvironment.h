// The application objects of the editor's test programs.
#ifndef PM3_TESTS_EDITOR_COMMON_QTENVIRONMENT_H
#define PM3_TESTS_EDITOR_COMMON_QTENVIRONMENT_H

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>

// One QCoreApplication for the whole test program, for code without windows.
class QtAppEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        if (!QCoreApplication::instance()) app = new QCoreApplication(argc, argv);
    }
    void TearDown() override {
        delete app;
        app = nullptr;
    }

  private:
    int argc = 1;
    char name[16] = "editor-model";
    char *argv[2] = {name, nullptr};
    QCoreApplication *app = nullptr;
};

// One QApplication on the offscreen platform (unless the environment names
// another) for tests of widgets, dialogs and the clipboard.
class QtWidgetsEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        if (!QCoreApplication::instance()) app = new QApplication(argc, argv);
    }
    // The application stays until the process ends: the offscreen platform does
    // not free its screen when the application is deleted.

  private:
    int argc = 1;
    char name[16] = "editor-widgets";
    char *argv[2] = {name, nullptr};
    static inline QApplication *app = nullptr;
};

#endif
