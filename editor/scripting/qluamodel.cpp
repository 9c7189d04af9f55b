/*
 * Lets Lua scripts drive a project and its text documents through small free functions, each
 * taking the object as its first argument so that luabind can bind it as a member. A script gets
 * documents, sprites and animations from a Project as QPointers and then calls members on those.
 * Cursor edits share state: the document keeps one cursor whose position and selection last from
 * call to call, so a script moves or selects first, then reads, removes or inserts. The
 * registration at the end ties the functions to their Lua names and adds the animation, sprite and
 * blend classes.
 */
#include "editor/scripting/qluamodel.h"

#include "editor/model/qsprites.h"
#include "editor/project/qanimations.h"
#include "editor/project/qcommands.h"
#include "editor/project/qdefinitions.h"
#include "editor/project/qproject.h"
#include "editor/project/qsyntaxtexteditor.h"
#include "editor/scripting/luaconvert.h"
#include "editor/scripting/qluamodel_parts.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <stdexcept>

namespace {

// Project

int projectType(const QProject *project) {
    // Scripts see the type as a plain number, comparable with the values of the `kinds` enum
    // registered below.
    return static_cast<int>(project->type());
}

void setProjectType(QProject *project, int type) {
    project->setType(static_cast<QProjectType>(type));
}

using DocumentRef = QPointer<QSyntaxTextEditor>;

// The QPointer does not own the editor and turns null when the editor is destroyed, so a reference
// kept by a script cannot dangle.
DocumentRef projectDefinitions(const QProject *project) {
    return DocumentRef(project->definitions());
}

DocumentRef projectCommands(const QProject *project) {
    return DocumentRef(project->commands());
}

// Only the listed state documents: any other number, however large, gives nil.
DocumentRef projectState(const QProject *project, lua_Number i) {
    // The index arrives as a lua_Number and is checked against the count before it is used as an
    // int; a negative result means no such document.
    const int index = scriptIndex(i, project->statesCount());
    return DocumentRef(index < 0 ? nullptr : project->states(index));
}

// A new, empty state document with that title, appended to the list: how a
// template gives the project a state file of its own.
DocumentRef projectAddState(QProject *project, const QString &fileName) {
    return DocumentRef(project->addState(fileName));
}

QPointer<QSprites> projectSprites(const QProject *project) {
    return QPointer<QSprites>(project->sprites());
}

QPointer<QAnimations> projectAnimations(const QProject *project) {
    return QPointer<QAnimations>(project->animations());
}

// A load that cannot read the definition, or a file it names, is an error of the script's call,
// which names the files and why (the documents of those files are left empty).
bool projectFromFile(QProject *project, const QString &path, quint32 codePage, bool backup, bool keepName) {
    QString error;
    if (!project->load(path, static_cast<int>(codePage), backup, keepName, &error))
        throw std::runtime_error(error.toUtf8().toStdString());
    // Scripts get true or an error, never false, whereas a TextDocument's fromFile hands back its
    // result.
    return true;
}

void projectToFile(QProject *project, const QString &path, bool forceUtf8) {
    project->toFile(path, forceUtf8);
}

// TextDocument: every member acts on the document's script cursor.

int cursorPosition(QSyntaxTextEditor *document) {
    return document->scriptCursor().position();
}

void setCursorPosition(QSyntaxTextEditor *document, int position) {
    // Taken by reference: setPosition on a copy would leave the document's own cursor where it
    // was.
    QTextCursor &cursor = document->scriptCursor();
    // characterCount includes the final paragraph separator, so the last valid position is one
    // less. For "abc" the count is 4 and last is 3: position 10 becomes 3 and -2 becomes 0.
    // Setting the position also drops the selection.
    const int last = document->document()->characterCount() - 1;
    cursor.setPosition(qBound(0, position, qMax(0, last)));
}

// A line here is a text block, so a long line wrapped on screen still has one start and one end.
bool atLineStart(QSyntaxTextEditor *document) {
    return document->scriptCursor().atBlockStart();
}

bool atLineEnd(QSyntaxTextEditor *document) {
    return document->scriptCursor().atBlockEnd();
}

bool atStart(QSyntaxTextEditor *document) {
    return document->scriptCursor().atStart();
}

// Lets a loop stop at the end of the text, since movePosition does not pass on whether the cursor
// moved.
bool atEnd(QSyntaxTextEditor *document) {
    return document->scriptCursor().atEnd();
}

// Counts blocks from 0, so the first line is 0.
int lineNumber(QSyntaxTextEditor *document) {
    return document->scriptCursor().blockNumber();
}

int columnNumber(QSyntaxTextEditor *document) {
    const QTextCursor &cursor = document->scriptCursor();
    // Both positions count from the start of the document: in a block starting at 10, a cursor at
    // 14 gives column 4. A tab counts as one character.
    return cursor.position() - cursor.block().position();
}

QString selectedText(QSyntaxTextEditor *document) {
    // Qt marks line breaks in a selection with the paragraph separator.
    return document->scriptCursor().selectedText().replace(QChar(0x2029), QLatin1Char('\n'));
}

void movePosition(QSyntaxTextEditor *document, int operation, int mode, int count) {
    // The operation goes to Qt as it is, so the `moves` values below must stay equal to Qt's; 6
    // and 16, for example, move by block. Any mode other than KeepAnchor moves the anchor too,
    // which drops the selection.
    document->scriptCursor().movePosition(
        static_cast<QTextCursor::MoveOperation>(operation),
        mode == QTextCursor::KeepAnchor ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor, count);
}

void selectText(QSyntaxTextEditor *document, int kind) {
    // Numbers outside 0 to 3 leave the selection unchanged. The script name LineUnderCursor is 2,
    // Qt's BlockUnderCursor, so it takes the whole block even when that is wrapped.
    if (kind < QTextCursor::WordUnderCursor || kind > QTextCursor::Document) return;
    document->scriptCursor().select(static_cast<QTextCursor::SelectionType>(kind));
}

void clearSelection(QSyntaxTextEditor *document) {
    // Only the selection goes; the text stays, unlike with removeSelectedText.
    document->scriptCursor().clearSelection();
}

void removeSelectedText(QSyntaxTextEditor *document) {
    document->scriptCursor().removeSelectedText();
}

void insertText(QSyntaxTextEditor *document, const QString &text) {
    // Qt first deletes any selected text, so select followed by insertText replaces it. A newline
    // in the text starts a new block, and the cursor ends up after the insertion.
    document->scriptCursor().insertText(text);
}

bool sectionExists(QSyntaxTextEditor *document, const QString &name) {
    return document->sectionExists(name);
}

QString findValue(QSyntaxTextEditor *document, const QString &section, const QString &key) {
    return document->findValue(section, key);
}

bool documentFromFile(QSyntaxTextEditor *document, const QString &path, quint32 codePage, bool keepName) {
    return document->fromFile(path, static_cast<int>(codePage), keepName);
}

bool documentToFile(QSyntaxTextEditor *document, const QString &path, bool forceUtf8, bool asCopy) {
    return document->toFile(path, forceUtf8, asCopy);
}

} // namespace

// Properties given only a getter are read-only in Lua. The enums merely name integers, so a script
// may pass any number, and the functions above receive it as a plain int.
void registerModelBindings(lua_State *L) {
    using namespace luabind;
    // Base classes come before the classes derived from them.
    module(
        L)[class_<QProject>("Project")
               .enum_(
                   "kinds")[value("Character", int(QProjectType::Character)),
                            value("Storyboard", int(QProjectType::Storyboard)),
                            value("Stage", int(QProjectType::Stage)), value("Font", int(QProjectType::Font))]
               .property("type", &projectType, &setProjectType)
               .property("definitions", &projectDefinitions)
               .property("commands", &projectCommands)
               .property("statesCount", &QProject::statesCount)
               .property("sprites", &projectSprites)
               .property("animations", &projectAnimations)
               .def("states", &projectState)
               .def("addState", &projectAddState)
               .def("fromFile", &projectFromFile)
               .def("toFile", &projectToFile),
           animationClasses(), spriteClasses(),
           class_<QSyntaxTextEditor>("TextDocument")
               .enum_("selection")[value("WordUnderCursor", 0), value("LineUnderCursor", 2),
                                   value("Document", 3)]
               .enum_("modes")[value("MoveAnchor", 0), value("KeepAnchor", 1)]
               .enum_("moves")[value("NoMove", 0), value("Start", 1), value("StartOfLine", 3),
                               value("StartOfWord", 5), value("PreviousLine", 6),
                               value("PreviousCharacter", 7), value("PreviousWord", 8), value("End", 11),
                               value("EndOfWord", 14), value("EndOfLine", 15), value("NextLine", 16),
                               value("NextCharacter", 17), value("NextWord", 18)]
               .property("position", &cursorPosition, &setCursorPosition)
               .property("atLineStart", &atLineStart)
               .property("atLineEnd", &atLineEnd)
               .property("atStart", &atStart)
               .property("atEnd", &atEnd)
               .property("lineNumber", &lineNumber)
               .property("columnNumber", &columnNumber)
               .property("selectedText", &selectedText)
               .def("movePosition", &movePosition)
               .def("select", &selectText)
               .def("clearSelection", &clearSelection)
               .def("removeSelectedText", &removeSelectedText)
               .def("insertText", &insertText)
               .def("sectionExists", &sectionExists)
               .def("findValue", &findValue)
               .def("fromFile", &documentFromFile)
               .def("toFile", &documentToFile),
           blendTargetClass()];
}
