// What the tests of the editor's script runs share: a scripts folder made by the
// test, a manager over it, and Lua snippets run through it.
#ifndef PM3_TESTS_SCRIPTING_EDITOR_SCRIPT_SUPPORT_H
#define PM3_TESTS_SCRIPTING_EDITOR_SCRIPT_SUPPORT_H

#include "editor/model/qmessages.h"
#include "editor/scripting/qscriptmanager.h"
#include "tests/common/files.h"

#include <gtest/gtest.h>

#include <QString>

#include <exception>
#include <memory>
#include <string>

class ScriptTest : public ::testing::Test {
  protected:
    void SetUp() override {
        program = tkt::FreshDir("program");
        tkt::MakeDirs(program + "/scripts");
        createScriptMessages();
    }
    void TearDown() override {
        if (manager) manager->close();
        manager.reset();
        destroyScriptMessages();
    }
    void write(const std::string &relative, const std::string &text) {
        ASSERT_TRUE(tkt::WriteFile(program + "/scripts/" + relative, text));
    }
    QScriptManager &scripts() {
        if (!manager) manager = std::make_unique<QScriptManager>(nullptr, QString::fromStdString(program));
        return *manager;
    }
    // Runs the text; the error's text, empty when it ran.
    std::string run(const QString &source) {
        try {
            scripts().runString(source);
        } catch (const std::exception &e) {
            return e.what();
        }
        return std::string();
    }
    std::string run(const char *source) { return run(QString::fromUtf8(source)); }

    std::string program;
    std::unique_ptr<QScriptManager> manager;
};

#endif
