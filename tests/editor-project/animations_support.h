// Helpers of the animation and project tests: the program set up as the main
// window sets it up (syntax definitions, the line recognisers in their order,
// the cache filters, the default settings), a prompt answered by script, and a
// dump of an animation model that names every link by line number, so that two
// models can be compared as text.
#ifndef PM3_TESTS_EDITOR_PROJECT_ANIMATIONS_SUPPORT_H
#define PM3_TESTS_EDITOR_PROJECT_ANIMATIONS_SUPPORT_H

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>

#include "editor/model/qarchiveio.h"
#include "editor/model/qstreamcache.h"
#include "editor/settings/shellhelpers.h"
#include "editor/project/qanimations.h"
#include "editor/project/qcommands.h"
#include "editor/language/qsyntaxdefinitions.h"
#include "editor/project/qsyntaxtexteditor.h"
#include "editor/language/qtarkosyntaxhierarchy.h"
#include "editor/settings/codepages.h"
#include "editor/settings/qtarkomodel.h"
#include "tests/editor-common/qstringprint.h"

class AnimationsEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        tarkoModel()->loadDefaults();
        loadSyntaxProperties(QStringLiteral(TK_BIN_DIR));
        QElementTextEditor::clearRegistrations();
        QAnimations::registerElements();
        QCommands::registerElements();
        QStreamCache::registerCacheFilters();
        QNameComment::registerElement();
    }
    void TearDown() override {
        freeParamElementPools();
        freeSyntaxProperties();
        QTarkoSyntaxHierarchy::freePools();
        QAnimations::freeElementPools();
        QCommands::freePools();
        QElementTextEditor::clearRegistrations();
    }
};

// Answers the boxes from a list (NoButton once it is used up) and records them.
class AnswerPrompt : public QUserPrompt {
  public:
    AnswerPrompt() { install(this); }
    ~AnswerPrompt() override { install(nullptr); }
    Button ask(Icon, const QString &title, const QString &text, Buttons, Button) override {
        titles << title;
        texts << text;
        return answers.isEmpty() ? NoButton : answers.takeFirst();
    }
    QList<Button> answers;
    QStringList titles;
    QStringList texts;
};

// An animation text document with its model, as a project has them.
struct AnimationDocument {
    QSyntaxTextEditor text{nullptr, QProjectFileType::AirFile, true, 0x01010000, false};
    QAnimations model{nullptr, &text};

    explicit AnimationDocument(const QString &content = QString()) {
        if (!content.isEmpty()) text.document()->setPlainText(content);
    }
    QString plain() const { return text.toPlainText(); }
    QTextDocument *doc() const { return text.document(); }
    QAnimationFrame *frame(int action, int frame) const {
        QAnimation *a = model.at(action);
        return a ? a->frameAt(frame) : nullptr;
    }
};

inline int lineOf(const QTextElement *e) {
    return e && e->editor ? e->block.blockNumber() : -1;
}

// The corners in order: a rect set through the model keeps the caller's order
// until its line is read again (the editing tests look at that order themselves).
inline QString rectText(const QBoxRect &r) {
    return QStringLiteral("%1,%2,%3,%4")
        .arg(qMin(r.x1, r.x2))
        .arg(qMin(r.y1, r.y2))
        .arg(qMax(r.x1, r.x2))
        .arg(qMax(r.y1, r.y2));
}

inline QString frameValues(const QAnimationFrame *f) {
    return QStringLiteral("%1,%2 %3,%4 t%5 f%6 b%7:%8/%9 s%10,%11 a%12")
        .arg(f->spriteGroup())
        .arg(f->spriteIndex())
        .arg(f->offsetX())
        .arg(f->offsetY())
        .arg(f->time())
        .arg(f->flip())
        .arg(f->blend())
        .arg(f->blendTarget().source)
        .arg(f->blendTarget().destination)
        .arg(f->scaleX())
        .arg(f->scaleY())
        .arg(f->angle());
}

// The whole model as lines: the rows, then every element of the chain in text
// order with its values and links (other elements named by their line). Links
// that point both ways are checked on the way. Without names, name comments and
// the rows' names are left out: whether a comment line is a name comment
// depends on when its own line was last read (the element documents' rule), so
// a fresh load may find name comments that an edited document has not read yet.
inline QStringList dumpModel(const AnimationDocument &d, bool names = true) {
    QStringList out;
    QStringList rows;
    for (int i = 0; i < d.model.count(); ++i) {
        const QAnimation *a = d.model.at(i);
        QStringList frames;
        for (const QAnimationFrame *f : a->frames) {
            frames << QString::number(lineOf(f));
            EXPECT_EQ(f->animation, a) << "frame at line " << lineOf(f);
            EXPECT_TRUE(f->living && f->editor);
        }
        rows << QStringLiteral("%1@%2[%3] %4")
                    .arg(a->number())
                    .arg(lineOf(a))
                    .arg(frames.join(QLatin1Char(',')))
                    .arg(names ? d.model.data(d.model.index(i), Qt::DisplayRole).toString() : QString());
        if (a->nameComment) {
            EXPECT_TRUE(a->nameComment->living);
            EXPECT_EQ(a->nameComment->header, a);
        }
    }
    out << QStringLiteral("rows ") + rows.join(QStringLiteral(" | "));
    int previousLine = -1;
    for (const QTextElement *e = d.text.firstElement(); e; e = e->nextElement) {
        // the chain itself: every element on its own line, in text order
        EXPECT_EQ(QElementTextEditor::elementOf(e->block), e) << "element of line " << lineOf(e);
        EXPECT_GT(lineOf(e), previousLine);
        previousLine = lineOf(e);
        QString line = QStringLiteral("%1 %2 ").arg(lineOf(e)).arg(e->kind());
        if (auto *a = dynamic_cast<const QAnimation *>(e)) {
            line += QStringLiteral("action %1").arg(a->number());
        } else if (auto *f = dynamic_cast<const QAnimationFrame *>(e)) {
            QStringList clsn, inter;
            for (int t = 0; t < 4; ++t) {
                clsn << QString::number(lineOf(f->hitBoxes(t)));
                if (f->hitBoxes(t)) {
                    EXPECT_EQ(f->hitBoxes(t)->frame, f);
                }
            }
            for (const QInterFrameElement *i : f->interFrames) {
                inter << QStringLiteral("%1:%2").arg(lineOf(i)).arg(i->interKind);
                EXPECT_EQ(i->frame, f);
            }
            line += QStringLiteral("frame %1 of %2 clsn[%3] inter[%4]")
                        .arg(frameValues(f))
                        .arg(lineOf(f->animation))
                        .arg(clsn.join(QLatin1Char(',')))
                        .arg(inter.join(QLatin1Char(',')));
            if (f->animation) {
                EXPECT_TRUE(f->animation->frames.contains(const_cast<QAnimationFrame *>(f)));
            }
        } else if (auto *c = dynamic_cast<const QCollisionBoxes *>(e)) {
            QStringList boxes;
            for (const QCollisionBox *b : c->boxes) {
                boxes << QString::number(lineOf(b));
                EXPECT_EQ(b->hitBoxes, c);
            }
            line += QStringLiteral("decl %1 of %2 boxes[%3]")
                        .arg(c->type())
                        .arg(lineOf(c->frame))
                        .arg(boxes.join(QLatin1Char(',')));
            if (c->frame) {
                EXPECT_EQ(c->frame->hitBoxes(c->type()), c);
            }
        } else if (auto *b = dynamic_cast<const QCollisionBox *>(e)) {
            line += QStringLiteral("box %1 of %2").arg(rectText(b->rect())).arg(lineOf(b->hitBoxes));
            if (b->hitBoxes) {
                EXPECT_TRUE(b->hitBoxes->boxes.contains(const_cast<QCollisionBox *>(b)));
            }
        } else if (auto *i = dynamic_cast<const QInterFrameElement *>(e)) {
            line += QStringLiteral("inter %1 of %2").arg(i->interKind).arg(lineOf(i->frame));
        } else if (auto *n = dynamic_cast<const QNameComment *>(e)) {
            if (!names) continue;
            line += QStringLiteral("name '%1' of %2").arg(n->text).arg(lineOf(n->header));
        }
        EXPECT_TRUE(e->living);
        out << line;
    }
    return out;
}

// The model of a fresh document loaded from a file holding `text`.
inline QStringList freshModel(const QString &text, bool names = true) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fresh.air"));
    EXPECT_TRUE(writeWholeFile(path, text.toUtf8()));
    AnimationDocument fresh;
    EXPECT_TRUE(fresh.model.fromFile(path, codecIndex("UTF-8"), false));
    EXPECT_EQ(fresh.plain(), text) << "a fresh load rewrote the text";
    return dumpModel(fresh, names);
}

#endif
