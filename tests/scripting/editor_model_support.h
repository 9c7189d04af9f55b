// What the tests of the project model in scripts share: an open project the
// global `project` hands out, documents given a text as if loaded, and scripts
// whose printed lines come back as one text.
#ifndef PM3_TESTS_SCRIPTING_EDITOR_MODEL_SUPPORT_H
#define PM3_TESTS_SCRIPTING_EDITOR_MODEL_SUPPORT_H

#include "tests/scripting/editor_script_support.h"

#include "editor/frame/qinterface.h"
#include "editor/project/qproject.h"
#include "editor/project/qsyntaxtexteditor.h"

#include <QList>
#include <QStringList>
#include <QTextCursor>
#include <QTextDocument>

#include <memory>
#include <string>
#include <vector>

// The projects the global `project` hands out, in tab order; the first is current.
inline QList<QProject *> &openScriptProjects() {
    static QList<QProject *> projects;
    return projects;
}

// print with any number of values of any type, separated by tabs.
inline const char *showAll() {
    return "local print = function(...) local t = {} for i = 1, select('#', ...) do "
           "t[i] = tostring((select(i, ...))) end _G.print(table.concat(t, '\\t')) end ";
}

class ModelTest : public ScriptTest {
  protected:
    void SetUp() override {
        ScriptTest::SetUp();
        saved = openProjects;
        project = std::make_unique<QProject>(0, false);
        openScriptProjects() = {project.get()};
        openProjects.count = [] { return openScriptProjects().size(); };
        openProjects.project = [](int i) {
            const QList<QProject *> &open = openScriptProjects();
            return i >= 0 && i < open.size() ? open.at(i) : open.value(0);
        };
    }
    void TearDown() override {
        ScriptTest::TearDown();
        openProjects = saved;
        openScriptProjects().clear();
        others.clear();
        project.reset();
    }
    // Opens one more project, at the next tab index.
    QProject *openAnother() {
        others.push_back(std::make_unique<QProject>(0, false));
        openScriptProjects().append(others.back().get());
        return others.back().get();
    }
    // Gives the document a text as if loaded: unmodified, no undo steps.
    static void load(QSyntaxTextEditor *document, const QString &text) {
        document->document()->setPlainText(text);
        document->document()->clearUndoRedoStacks();
        document->document()->setModified(false);
        document->scriptCursor().setPosition(0);
    }
    // Runs a script that must succeed, and returns what it printed: one line
    // per print, its values as tostring gives them, separated by tabs.
    std::string ok(const std::string &source) {
        const std::string error = run((std::string(showAll()) + source).c_str());
        EXPECT_EQ(error, "") << source;
        QStringList lines;
        for (int i = 0; i < scriptMessages->rowCount(); ++i)
            lines << scriptMessages->message(i).text;
        return lines.join(QLatin1Char('\n')).toStdString();
    }
    static std::string text(QSyntaxTextEditor *document) { return document->toPlainText().toStdString(); }

    OpenProjects saved{};
    std::unique_ptr<QProject> project;
    std::vector<std::unique_ptr<QProject>> others;
};

#endif
