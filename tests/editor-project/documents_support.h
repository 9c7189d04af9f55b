// Helpers of the text-document tests: the recogniser registry as the main
// window fills it (plus two test element kinds shaped like animation actions
// and frames, and two recognisers that accept the same line), a prompt that
// answers from a script, a dump of an element chain that also checks its links,
// and a listener that replays the change lists it hears.
#ifndef PM3_TESTS_EDITOR_PROJECT_DOCUMENTS_SUPPORT_H
#define PM3_TESTS_EDITOR_PROJECT_DOCUMENTS_SUPPORT_H

#include <gtest/gtest.h>

#include <QFile>
#include <QSet>
#include <QStringList>
#include <QTextDocument>

#include "editor/model/qtextlexer.h"
#include "editor/settings/shellhelpers.h"
#include "editor/project/qcommands.h"
#include "editor/language/qsyntaxdefinitions.h"
#include "editor/project/qsyntaxtexteditor.h"
#include "editor/language/qtarkosyntaxhierarchy.h"
#include "editor/project/qtextelement.h"
#include "tests/editor-common/qstringprint.h"

// The definition document's signals carry the project; spies need its type.
Q_DECLARE_OPAQUE_POINTER(QProject *)
Q_DECLARE_METATYPE(QProject *)

// ---------------------------------------------------------------- test elements

// An action header: "[Begin Action n]" (kind 18, a group header).
class TestAction : public QGroupHeader {
  public:
    int kind() const override { return AnimationElement; }
    void release() override {
        nameComment = nullptr;
        number = 0;
        pool().put(this);
    }
    void parse(const QElementTokens &tokens) override {
        number = tokens.size() > 3 ? tokens.at(3)->text.toInt() : 0;
    }
    static QElementPool<TestAction> &pool() {
        static QElementPool<TestAction> p;
        return p;
    }
    int number = 0;
};

// A frame line: a line that starts with a number (kind 32); keeps its tokens' texts.
class TestFrame : public QTextElement {
  public:
    int kind() const override { return FrameElement; }
    void release() override {
        values.clear();
        pool().put(this);
    }
    void parse(const QElementTokens &tokens) override {
        values.clear();
        for (const QElementToken *t : tokens)
            if (t->type == QTextLexer::Integer || t->type == QTextLexer::Float) values << t->text;
    }
    static QElementPool<TestFrame> &pool() {
        static QElementPool<TestFrame> p;
        return p;
    }
    QStringList values;
};

class TestActionReg : public QTextElementReg {
  public:
    int kind() const override { return AnimationElement; }
    quint32 filter() const override { return packFilter(OneChar, '['); }
    bool match(int index, const QElementToken &t) override {
        switch (index) {
        case 0:
            return t.type == QTextLexer::LBracket;
        case 1:
            return t.type == QTextLexer::Identifier && t.text.compare("begin", Qt::CaseInsensitive) == 0;
        case 2:
            return t.type == QTextLexer::Identifier && t.text.compare("action", Qt::CaseInsensitive) == 0;
        case 3:
            return t.type == QTextLexer::Integer;
        case 4:
            return t.type == QTextLexer::RBracket;
        default:
            return t.type == QTextLexer::EndOfLine;
        }
    }
    QTextElement *create() override { return TestAction::pool().take(); }
};

class TestFrameReg : public QTextElementReg {
  public:
    int kind() const override { return FrameElement; }
    quint32 filter() const override { return DigitOrMinus; }
    bool match(int index, const QElementToken &t) override {
        return index > 0 || t.type == QTextLexer::Integer;
    }
    QTextElement *create() override { return TestFrame::pool().take(); }
};

// Two recognisers of different kinds that both accept "Loopstart" lines.
class TestLoopElement : public QTextElement {
  public:
    int kind() const override { return kind_; }
    void release() override { pool().put(this); }
    void parse(const QElementTokens &) override {}
    static QElementPool<TestLoopElement> &pool() {
        static QElementPool<TestLoopElement> p;
        return p;
    }
    int kind_ = 0;
};
class TestLoopReg : public QTextElementReg {
  public:
    explicit TestLoopReg(int kind) : kind_(kind) {}
    int kind() const override { return kind_; }
    quint32 filter() const override { return packFilter(OneLetter, 'L'); }
    bool match(int index, const QElementToken &t) override {
        return index > 0 ? t.type == QTextLexer::EndOfLine
                         : t.type == QTextLexer::Identifier &&
                               t.text.compare("loopstart", Qt::CaseInsensitive) == 0;
    }
    QTextElement *create() override {
        TestLoopElement *e = TestLoopElement::pool().take();
        e->kind_ = kind_;
        return e;
    }
    int kind_;
};

// The registry as the main window fills it, then the test recognisers.
inline void registerDocumentElements() {
    QElementTextEditor::clearRegistrations();
    QCommands::registerElements();
    QNameComment::registerElement();
    QElementTextEditor::registerElement(new TestActionReg);
    QElementTextEditor::registerElement(new TestFrameReg);
    QElementTextEditor::registerElement(new TestLoopReg(InterFrameElement));
    QElementTextEditor::registerElement(new TestLoopReg(CollisionDeclElement));
}

class DocumentsEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        qRegisterMetaType<QProject *>();
        loadSyntaxProperties(QStringLiteral(TK_BIN_DIR));
        registerDocumentElements();
    }
    void TearDown() override {
        QElementTextEditor::clearRegistrations();
        freeParamElementPools();
        QCommands::freePools();
        TestAction::pool().deleteAll();
        TestFrame::pool().deleteAll();
        TestLoopElement::pool().deleteAll();
        QTarkoSyntaxHierarchy::freePools();
        freeSyntaxProperties();
    }
};

// ---------------------------------------------------------------- prompt

// Answers the boxes from a list (NoButton once it is used up) and records them.
class ScriptedPrompt : public QUserPrompt {
  public:
    ScriptedPrompt() { install(this); }
    ~ScriptedPrompt() override { install(nullptr); }
    Button ask(Icon, const QString &title, const QString &text, Buttons, Button) override {
        titles << title;
        texts << text;
        return answers.isEmpty() ? NoButton : answers.takeFirst();
    }
    QList<Button> answers;
    QStringList titles;
    QStringList texts;
};

// ---------------------------------------------------------------- documents

// A text document that parses the given kinds.
struct ElementDocument : QSyntaxTextEditor {
    explicit ElementDocument(const QList<QPair<int, int>> &kinds)
        : QSyntaxTextEditor(nullptr, QProjectFileType::StateFile, true, QSyntaxProcessor::DefaultVersion,
                            false) {
        for (const auto &k : kinds)
            enableElementKind(true, k.first, k.second);
    }
};

inline QList<QPair<int, int>> commandKinds(bool nameComments) {
    QList<QPair<int, int>> kinds = {{CommandElement, 0}, {ParamElement, 1}, {ParamElement, 3}};
    if (nameComments) kinds.append({NameCommentElement, 0});
    return kinds;
}

inline QList<QPair<int, int>> allTestKinds() {
    QList<QPair<int, int>> kinds = commandKinds(false);
    kinds.append({AnimationElement, 0});
    kinds.append({FrameElement, 0});
    return kinds;
}

// One element as a line of text: "line kind/subtype content [group line]".
inline QString describe(const QTextElement *e) {
    QString content;
    if (auto *p = dynamic_cast<const QStringParam *>(e)) content = p->name + "=" + p->value;
    if (auto *p = dynamic_cast<const QCommandParam *>(e)) content = p->name + "=" + p->text();
    if (auto *p = dynamic_cast<const QGroupParam *>(e))
        content += QStringLiteral(" in %1").arg(p->group ? p->group->block.blockNumber() : -1);
    if (auto *c = dynamic_cast<const QNameComment *>(e))
        content = c->text + QStringLiteral(" names %1").arg(c->header ? c->header->block.blockNumber() : -1);
    if (auto *a = dynamic_cast<const TestAction *>(e)) content = QString::number(a->number);
    if (auto *f = dynamic_cast<const TestFrame *>(e)) content = f->values.join(QLatin1Char(','));
    if (auto *h = dynamic_cast<const QGroupHeader *>(e))
        if (h->nameComment) content += QStringLiteral(" named %1").arg(h->nameComment->text);
    return QStringLiteral("%1 %2/%3 %4")
        .arg(e->block.blockNumber())
        .arg(e->kind())
        .arg(e->subtype())
        .arg(content);
}

// The chain in text order, after checking its links: neighbours point at each
// other, every element is living and on its document, its block holds it, the
// blocks come in order, and every group's parameter list names exactly the
// parameters that point at it.
inline QStringList chainOf(QElementTextEditor &doc) {
    QStringList out;
    const QTextElement *previous = nullptr;
    int line = -1;
    QHash<const QParamGroup *, QSet<const QGroupParam *>> members;
    QList<const QParamGroup *> groups;
    for (const QTextElement *e = doc.firstElement(); e; e = e->nextElement) {
        EXPECT_EQ(e->previousElement, previous) << describe(e).toStdString();
        EXPECT_TRUE(e->living);
        EXPECT_EQ(e->editor, &doc);
        EXPECT_EQ(QElementTextEditor::elementOf(e->block), e) << describe(e).toStdString();
        EXPECT_GT(e->block.blockNumber(), line) << describe(e).toStdString();
        line = e->block.blockNumber();
        if (auto *p = dynamic_cast<const QGroupParam *>(e))
            if (p->group) members[p->group].insert(p);
        if (auto *g = dynamic_cast<const QParamGroup *>(e)) groups.append(g);
        out << describe(e);
        previous = e;
        if (out.size() > 100000) break;
    }
    for (const QParamGroup *g : groups) {
        const QSet<const QGroupParam *> listed(g->params.begin(), g->params.end());
        EXPECT_EQ(listed.size(), g->params.size()) << "a parameter listed twice";
        EXPECT_TRUE(listed == members.value(g)) << describe(g).toStdString();
    }
    return out;
}

// Collects the change lists and replays them on a set of known elements:
// every addition is new, every removal and re-parse concerns a known element.
// `updatedArgs` gets, for each time the document tells its elements read
// again, whether it said that some were added or removed.
struct ChangeRecorder : QObject {
    explicit ChangeRecorder(QSyntaxTextEditor *doc) {
        QObject::connect(doc, &QElementTextEditor::update, this,
                         [this](QElementTextEditor *, QList<QTextElementChange> &changes) { take(changes); });
        QObject::connect(doc->notifier(), &QProjectFileNotifier::changed, this,
                         [this](QProjectFileChanges what) {
                             if (what & QProjectFileChange::Items)
                                 updatedArgs << what.testFlag(QProjectFileChange::ItemCount);
                         });
    }
    void take(const QList<QTextElementChange> &changes) {
        ++updates;
        QStringList list;
        for (const QTextElementChange &c : changes) {
            list << QStringLiteral("%1:%2").arg(c.change).arg(c.element->kind());
            switch (c.change) {
            case QTextElementChange::Added:
                EXPECT_FALSE(known.contains(c.element)) << "added twice";
                EXPECT_TRUE(c.element->living);
                known.insert(c.element);
                break;
            case QTextElementChange::Removed:
                EXPECT_TRUE(known.contains(c.element)) << "an unknown element removed";
                EXPECT_FALSE(c.element->living);
                known.remove(c.element);
                break;
            default:
                EXPECT_TRUE(known.contains(c.element)) << "an unknown element parsed";
                break;
            }
        }
        lists << list.join(QLatin1Char(' '));
    }
    QSet<const QTextElement *> known;
    QStringList lists;
    QList<bool> updatedArgs;
    int updates = 0;
};

// How often a document told a change of `what` since the count was made.
struct ChangeCount : QObject {
    ChangeCount(QProjectFile *doc, QProjectFileChanges what) {
        QObject::connect(doc->notifier(), &QProjectFileNotifier::changed, this,
                         [this, what](QProjectFileChanges told) {
                             if (told & what) ++count;
                         });
    }
    int count = 0;
};

inline QSet<const QTextElement *> chainSet(QElementTextEditor &doc) {
    QSet<const QTextElement *> out;
    for (const QTextElement *e = doc.firstElement(); e; e = e->nextElement)
        out.insert(e);
    return out;
}

inline QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

inline void writeBytes(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) ADD_FAILURE() << "cannot write " << path.toStdString();
    f.write(bytes);
}

#endif
