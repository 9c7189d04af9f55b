// The animation model: the line formats it reads and writes, the links it
// keeps while the text is edited, the editing operations with the exact text
// each writes (one undo step each), and a property test of random edit
// sequences against a fresh load of the same text.
#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTextCursor>

#include <functional>
#include <random>
#include <tuple>

#include "engine/graphics/anim.h"
#include "engine/support/log.h"
#include "engine/support/stream.h"
#include "engine/support/txtparse.h"
#include "tests/editor-project/animations_support.h"

// The static initialiser registers the environment before main runs, so its SetUp has filled the
// registrations by the time the first test builds a document. Googletest takes ownership of the
// object and deletes it; nothing here may do so.
static ::testing::Environment *const animationsEnvironment =
    ::testing::AddGlobalTestEnvironment(new AnimationsEnvironment);

namespace {

// The draw parameters of an element line as the engine reads it and shows it.
DrawParams engineElement(const std::string &line) {
    // Value-initialised, so a line that does not parse, or an action that cannot be set, still
    // returns a defined value for the caller to compare.
    DrawParams p{};
    // An element line needs an action to stand in. The number 0 must match the one passed to
    // AnimInst_SetAction below.
    const std::string text = "[Begin Action 0]\n" + line + "\n";
    Stream *s = Stream_OpenMemory(text.data(), static_cast<long>(text.size()));
    TxtParse *tp = TP_Load(s, 0);
    // Closed as soon as the text is loaded, and before the null check, so a failed load leaves no
    // open stream behind. The parse tree is likewise freed right after AIR_Parse, and from there
    // on the set alone is used.
    Stream_Close(s);
    EXPECT_NE(tp, nullptr);
    if (!tp) return p;
    AnimSet *set = AIR_Parse(tp);
    TP_Free(tp);
    EXPECT_NE(set, nullptr) << LibError_Text();
    AnimInst inst{};
    inst.set = set;
    inst.spriteSlot = -1;
    // EXPECT_NE above reports a null set but lets the function go on, so the pointer is tested
    // again before the instance uses it.
    if (set && AnimInst_SetAction(&inst, 0)) {
        AnimInst_Advance(&inst); // shows the first element
        // Copied by value while the set is still alive; the instance points into the set that is
        // freed next.
        p = inst.params;
    }
    AnimSet_Free(set);
    return p;
}

// The element kinds of the chain with their lines: "line:kind".
QStringList chainKinds(const AnimationDocument &d) {
    QStringList out;
    // Follows the element chain rather than the lines of the document, so a line without an
    // element leaves a gap in the numbers: a comment, a blank line and a header give "0:1" and
    // "2:18".
    for (const QTextElement *e = d.text.firstElement(); e; e = e->nextElement)
        out << QStringLiteral("%1:%2").arg(lineOf(e)).arg(e->kind());
    return out;
}

// Lines count from 0, as lineOf() counts them. A number past the last line gives an invalid block,
// whose text is empty.
QString lineText(const AnimationDocument &d, int line) {
    return d.doc()->findBlockByNumber(line).text();
}

// Replaces the text of one line as typing would.
void typeLine(AnimationDocument &d, int line, const QString &text) {
    const QTextBlock b = d.doc()->findBlockByNumber(line);
    QTextCursor c(d.doc());
    c.setPosition(b.position());
    // A block's length counts its line separator, so one is taken off to keep the line break:
    // "abc" has length 4 and the selection ends 3 characters on. Selecting the separator too would
    // join the line to the next one.
    c.setPosition(b.position() + b.length() - 1, QTextCursor::KeepAnchor);
    // Inserting over a selection removes the old text and writes the new one as a single undo
    // step.
    c.insertText(text);
}

// Deletes whole lines [first, first + count) as a user would.
void deleteLines(AnimationDocument &d, int first, int count) {
    QTextCursor c(d.doc());
    c.setPosition(d.doc()->findBlockByNumber(first).position());
    // The selection ends at the start of the line after the last deleted one, so the line breaks
    // go too. That following line must exist, otherwise the cursor stops at the start of the last
    // line and leaves its text; this is why several test texts end in a line break.
    c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, count);
    c.removeSelectedText();
}

// The text goes in front of the line's first character. Ending it with a line break makes it a
// line of its own and pushes the old one down by one; without the break it would run into the old
// text.
void insertAt(AnimationDocument &d, int line, const QString &text) {
    QTextCursor c(d.doc());
    c.setPosition(d.doc()->findBlockByNumber(line).position());
    c.insertText(text);
}

} // namespace

// ---------------------------------------------------------------- line formats

TEST(AnimationLines, TheTenFrameLineExamples) {
    // The columns after the time are flip, blend, scale x, scale y and angle. A blank column holds
    // its place when a later one is given, and blank columns at the end are left off: in "5, ,
    // ,,2" flip, blend and scale x are blank, so the 2 is scale y. H counts 2 and V counts 1, so
    // HV is 3. A alone means 256/256, A1 means 256/128, and other factors are spelt out, as in
    // AS128D128.
    const struct {
        const char *line;
        int flip, blend;
        QBlendTarget target;
        double scaleX, scaleY, angle;
    } cases[] = {
        {"0,0, 0,0, 5", 0, 0, {256, 256}, 0, 0, 0},
        {"0,0, 0,0, 5, H", 2, 0, {256, 256}, 0, 0, 0},
        {"0,0, 0,0, 5, , A", 0, 1, {256, 256}, 0, 0, 0},
        {"0,0, 0,0, 5, , AS128D128", 0, 1, {128, 128}, 0, 0, 0},
        {"0,0, 0,0, 5, HV, S", 3, 2, {256, 256}, 0, 0, 0},
        {"0,0, 0,0, 5, , , 2", 0, 0, {256, 256}, 2, 0, 0},
        {"0,0, 0,0, 5, , ,,2", 0, 0, {256, 256}, 0, 2, 0},
        {"0,0, 0,0, 5, , , 1.5,2", 0, 0, {256, 256}, 1.5, 2, 0},
        {"0,0, 0,0, 5, , ,, , 45", 0, 0, {256, 256}, 0, 0, 45},
        {"0,0, 0,0, 5, V, A1, 2,3, 90", 1, 1, {256, 128}, 2, 3, 90},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        const QString line = QString::fromLatin1(c.line);
        // written from the values
        EXPECT_EQ(
            QAnimationFrame::lineText(0, 0, 0, 0, 5, c.flip, c.blend, c.target, c.scaleX, c.scaleY, c.angle),
            line);

        // read into the values
        AnimationDocument read(QStringLiteral("[Begin Action 0]\n") + line);
        const QAnimationFrame *f = read.frame(0, 0);
        // The frame is dereferenced from here on, so a line that was not recognised must end the
        // test. ASSERT leaves the whole test, so the cases after it do not run either.
        ASSERT_TRUE(f);
        EXPECT_EQ(f->spriteGroup(), 0);
        EXPECT_EQ(f->time(), 5);
        EXPECT_EQ(f->flip(), c.flip);
        EXPECT_EQ(f->blend(), c.blend);
        // Rows without A carry no factors in their text, so there is nothing in the line to hold
        // the target against.
        if (c.blend == QAnimationFrame::Addition) {
            EXPECT_EQ(f->blendTarget(), c.target);
        }
        EXPECT_EQ(f->scaleX(), c.scaleX);
        EXPECT_EQ(f->scaleY(), c.scaleY);
        EXPECT_EQ(f->angle(), c.angle);

        // rewritten byte for byte by a frame that held other values
        AnimationDocument written(QStringLiteral("[Begin Action 0]\n7,7, 7,7, 7, VH, AS1D2, 9,9, 9 ; old"));
        // The old line fills every column with other values and ends in a comment, so anything
        // left over from it would show in the comparison. The expected lines have no comment: a
        // rewrite replaces the whole line, "; old" included.
        written.frame(0, 0)->setValues(0, 0, 0, 0, 5, c.flip, c.blend, c.target, c.scaleX, c.scaleY, c.angle);
        EXPECT_EQ(lineText(written, 1), line);
        // The setter stores the values and writes the text; loading that text afresh shows that
        // both say the same.
        EXPECT_EQ(dumpModel(written), freshModel(written.plain()));
    }
}

// Lines the engine reads, written by hand with their scale fields blank or given: the editor shows
// each frame at the scales and angle the engine draws it (an editor scale of 0 is none, shown at
// 1), and a frame it rewrites reads in the engine as before.
TEST(AnimationLines, EngineLinesShowAsTheEngineDrawsThem) {
    // The rows vary the spacing and the blank columns. With five commas after the time, "5, , , ,
    // , -45" leaves flip, blend and both scales blank, so -45 is the angle. "5,,,,2" has four
    // commas, so its 2 is scale y while scale x is drawn as 1.
    const struct {
        const char *line;
        double scaleX, scaleY, angle; // as drawn
    } cases[] = {
        {"0,0, 0,0, 5, , , , , -45", 1, 1, -45},
        {"0,0,0,0,5,,,,,90", 1, 1, 90},
        {"0,0,0,0,5,,,,2", 1, 2, 0},
        {"0,0, 0,0, 5, H, A, , 0.5, 10", 1, 0.5, 10},
        {"0,0, 0,0, 5, , , 2,", 2, 1, 0},
        {"0,0, 0,0, 5, , , 1.5, 2, ", 1.5, 2, 0},
        {"0,0, 0,0, 5,,,2,3,45", 2, 3, 45},
        {"0,0, 0,0, 5, , ,", 1, 1, 0},
    };
    // Applied to the scales alone. An angle of 0 means the same in the editor and in the engine,
    // so it is compared as it is.
    auto shown = [](double v) { return v == 0 ? 1.0 : v; };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        const DrawParams engine = engineElement(c.line);
        // The engine keeps floats and the table doubles, so the expected value is narrowed first
        // and compared with the tolerance of EXPECT_FLOAT_EQ.
        EXPECT_FLOAT_EQ(engine.scaleX, float(c.scaleX));
        EXPECT_FLOAT_EQ(engine.scaleY, float(c.scaleY));
        EXPECT_FLOAT_EQ(engine.angle, float(c.angle));

        AnimationDocument d(QStringLiteral("[Begin Action 0]\n") + QString::fromLatin1(c.line));
        QAnimationFrame *f = d.frame(0, 0);
        ASSERT_TRUE(f);
        EXPECT_EQ(shown(f->scaleX()), c.scaleX);
        EXPECT_EQ(shown(f->scaleY()), c.scaleY);
        EXPECT_EQ(f->angle(), c.angle);

        // moved by a pixel in the editor: the line is written anew and draws as it did
        f->setValues(f->spriteGroup(), f->spriteIndex(), f->offsetX() + 1, f->offsetY(), f->time(), f->flip(),
                     f->blend(), f->blendTarget(), f->scaleX(), f->scaleY(), f->angle());
        // Taken after the rewrite. Every row starts with offset 0,0, so the engine must now report
        // an offset x of 1, with the scales and the angle of its first reading.
        const QString written = d.doc()->findBlockByNumber(1).text();
        // Adds the rewritten line to the trace of the original one, so a failure below names both
        // texts.
        SCOPED_TRACE(written.toStdString());
        const DrawParams again = engineElement(written.toStdString());
        EXPECT_FLOAT_EQ(again.offsetX, 1.0f);
        EXPECT_FLOAT_EQ(again.scaleX, engine.scaleX);
        EXPECT_FLOAT_EQ(again.scaleY, engine.scaleY);
        EXPECT_FLOAT_EQ(again.angle, engine.angle);
    }
}

TEST(AnimationLines, WhichLinesAreElements) {
    // In the expected chains, 32 is a frame line, 18 a header, 64 a box declaration, 128 a box
    // line, 256 a LoopStart or Interpolate line and 1 a name comment. An empty list means the line
    // makes no element. Keywords match in either case. A frame needs five whole numbers but may
    // end in other words, while a header may be followed by a comment and not by plain text.
    const struct {
        const char *text;
        QStringList chain;
    } cases[] = {
        {"1,2,3,4,5", {"0:32"}},
        {"1,2,3,4", {}},
        {"1,2.5,3,4,5", {}},
        {"-1,0, 0,0, 10, junk words", {"0:32"}},
        {"[Begin Action -5] ; stand", {"0:18"}},
        {"[begin action 7]", {"0:18"}},
        {"[Begin Action 1.5]", {}},
        {"[Begin Action 1] x", {}},
        {"Clsn2Default: 1", {"0:64"}},
        {"clsn1default: 0", {"0:64"}},
        {"Clsn3: 1", {}},
        {"Clsn1: x", {}},
        {"  Clsn1[0] = -1, -2, 3, 4", {"0:128"}},
        {"  Clsn9[0] = 1, 2, 3, 4", {"0:128"}},
        {"  Clsn1[0] = 1, 2, 3", {}},
        {"  Clsn1[0] = 1, 2, 3, 4, 5", {}},
        {"LoopStart", {"0:256"}},
        {"loopstart now", {}},
        {"Interpolate Offset", {"0:256"}},
        {"interpolate ANGLE", {"0:256"}},
        {"Interpolate Colour", {}},
        {"; Walking\n\n[Begin Action 20]", {"0:1", "2:18"}},
        {"; note\n0,0, 0,0, 5", {"1:32"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // The rows with more than one line show what a comment needs to become a name: "; Walking"
        // is one because a header follows, even across a blank line, while "; note" above a frame
        // line is not and leaves just "1:32".
        AnimationDocument d(QString::fromLatin1(c.text));
        EXPECT_EQ(chainKinds(d), c.chain);
    }
}

TEST(AnimationLines, ReadingValues) {
    // The third line holds sprite numbers that come back as 0 instead of being cut to the nearest
    // allowed value, while its negative offset and time are kept. In the h, s line the word x
    // leaves scale y at 0, and the 7 behind it is not taken as the angle either.
    AnimationDocument d(QStringLiteral("[Begin Action -5] ; stand\n"
                                       "-1,0, 0,0, 10\n"
                                       "70000,-32769, 3,-4, -1\n"
                                       "0,0, 0,0, 5, vH\n"
                                       "0,0, 0,0, 5,, A\n"
                                       "0,0, 0,0, 5, , as300d12\n"
                                       "0,0, 0,0, 5, , a1\n"
                                       "0,0, 0,0, 5, h, s, 1.25, x, 7\n" // a word fills the scale y column
                                       "Clsn2: 1\n"
                                       "  Clsn1[7] = 10, 20, -10, -20\n"
                                       "Interpolate Scale\n"
                                       "1,1, 1,1, 1\n"));
    ASSERT_EQ(d.model.count(), 1);
    EXPECT_EQ(d.model.at(0)->number(), -5);
    // Two frames to a row, read from left to right, in the format of frameValues(): sprite,
    // offset, time, flip, blend with its factors, scales, angle. The line "70000,-32769, 3,-4, -1"
    // is the second entry, "0,0 3,-4 t-1", and "as300d12" gives b1:300/12.
    const QStringList frames = {
        "-1,0 0,0 t10 f0 b0:256/256 s0,0 a0",  "0,0 3,-4 t-1 f0 b0:256/256 s0,0 a0",
        "0,0 0,0 t5 f3 b0:256/256 s0,0 a0",    "0,0 0,0 t5 f0 b1:256/256 s0,0 a0",
        "0,0 0,0 t5 f0 b1:300/12 s0,0 a0",     "0,0 0,0 t5 f0 b1:256/128 s0,0 a0",
        "0,0 0,0 t5 f2 b2:256/256 s1.25,0 a0", "1,1 1,1 t1 f0 b0:256/256 s0,0 a0",
    };
    // Ends the test on a wrong count, since the loop below would otherwise dereference a null
    // frame or leave frames unchecked.
    ASSERT_EQ(d.model.at(0)->frameCount(), frames.size());
    for (int i = 0; i < frames.size(); ++i)
        EXPECT_EQ(frameValues(d.frame(0, i)), frames.at(i)) << i;

    // a box named Clsn1 in the box run of a Clsn2 declaration is that declaration's; its corners are put in
    // order
    QAnimationFrame *last = d.frame(0, 7);
    // Frame 7 is the eighth and last one. The declaration and the Interpolate line stand between
    // the seventh frame line and its own, and lines above a frame belong to it.
    QCollisionBoxes *collision = last->hitBoxes(QCollisionBoxes::Collision);
    ASSERT_TRUE(collision);
    ASSERT_EQ(collision->count(), 1);
    EXPECT_EQ(collision->at(0)->rect(), QBoxRect(-10, -20, 10, 20));
    EXPECT_TRUE(last->checkInterFrame(QInterFrameElement::InterpolateScale));
    // its next rewrite names Clsn2, writes its real position and the stored order
    collision->at(0)->writeLine();
    EXPECT_EQ(lineText(d, 9), "  Clsn2[0] = -10, -20, 10, 20");
}

TEST(AnimationLines, BlendFactorsAFrameHeldSurviveAWordThatMatchesNoForm) {
    AnimationDocument d(QStringLiteral("[Begin Action 0]\n0,0, 0,0, 5, , AS100D50"));
    // The source factor now has four digits. The line is still read as an Addition frame, but the
    // 100 and 50 of the line it replaces remain. The values then depend on what the line said
    // before, so this is a text for which a fresh load may give other factors.
    typeLine(d, 1, QStringLiteral("0,0, 0,0, 5, , AS1000D1"));
    const QAnimationFrame *f = d.frame(0, 0);
    EXPECT_EQ(f->blend(), QAnimationFrame::Addition);
    EXPECT_EQ(f->blendTarget(), QBlendTarget(100, 50));
}

TEST(AnimationLines, WritingOnlyWhatChanged) {
    AnimationDocument d(QStringLiteral("[Begin Action 0]\n-1,0, 0,0, 10 ; keep me\n0,0, 0,0, 5, hv"));
    QAnimationFrame *f = d.frame(0, 0);
    // Clears the flag before the setters run, so that isModified() below tells whether one of them
    // touched the document.
    d.doc()->setModified(false);
    // Counts the update signals from here on. Neither the setters that change nothing nor the
    // writes of the table may raise it.
    int updates = 0;
    QObject::connect(&d.text, &QElementTextEditor::update, [&updates] { ++updates; });
    // the same values leave the line and its comment as they are
    f->setValues(-1, 0, 0, 0, 10, 0, 0, f->blendTarget(), 0, 0, 0);
    f->setTime(10);
    f->setOffset(QPoint(0, 0));
    EXPECT_EQ(lineText(d, 1), "-1,0, 0,0, 10 ; keep me");
    EXPECT_FALSE(d.doc()->isModified());

    // The cases run in sequence on one frame, each starting from the line the one before left, so
    // they cannot be reordered or removed singly. After setOffset(-4, 12), setOffsetX(5) gives
    // "5,12". Destination 128 beside source 256 is written in its short form A1; source 300 then
    // turns it into AS300D128. Setting scale y back to 0 keeps a blank column while the angle
    // follows, and clearing the angle drops both.
    const struct {
        std::function<void(QAnimationFrame *)> set;
        const char *line;
    } cases[] = {
        {[](QAnimationFrame *x) { x->setTime(6); }, "-1,0, 0,0, 6"},
        {[](QAnimationFrame *x) { x->setSpriteGroup(200); }, "200,0, 0,0, 6"},
        {[](QAnimationFrame *x) { x->setSpriteIndex(3); }, "200,3, 0,0, 6"},
        {[](QAnimationFrame *x) { x->setOffset(QPoint(-4, 12)); }, "200,3, -4,12, 6"},
        {[](QAnimationFrame *x) { x->setOffsetX(5); }, "200,3, 5,12, 6"},
        {[](QAnimationFrame *x) { x->setOffsetY(-1); }, "200,3, 5,-1, 6"},
        {[](QAnimationFrame *x) { x->setFlip(3); }, "200,3, 5,-1, 6, HV"},
        {[](QAnimationFrame *x) { x->setTrans(QAnimationFrame::Addition); }, "200,3, 5,-1, 6, HV, A"},
        {[](QAnimationFrame *x) { x->setBlendDestination(128); }, "200,3, 5,-1, 6, HV, A1"},
        {[](QAnimationFrame *x) { x->setBlendSource(300); }, "200,3, 5,-1, 6, HV, AS300D128"},
        {[](QAnimationFrame *x) { x->setBlend(QAnimationFrame::Subtraction, QBlendTarget()); },
         "200,3, 5,-1, 6, HV, S"},
        {[](QAnimationFrame *x) { x->setScaleY(0.00001); }, "200,3, 5,-1, 6, HV, S,,1e-05"},
        {[](QAnimationFrame *x) { x->setScaleX(1.5); }, "200,3, 5,-1, 6, HV, S, 1.5,1e-05"},
        {[](QAnimationFrame *x) { x->setAngle(-30); }, "200,3, 5,-1, 6, HV, S, 1.5,1e-05, -30"},
        {[](QAnimationFrame *x) { x->setScaleY(0); }, "200,3, 5,-1, 6, HV, S, 1.5, , -30"},
        {[](QAnimationFrame *x) { x->setAngle(0); }, "200,3, 5,-1, 6, HV, S, 1.5"},
        {[](QAnimationFrame *x) { x->setScaleX(0); }, "200,3, 5,-1, 6, HV, S"},
        {[](QAnimationFrame *x) { x->setFrame(QPoint(1, 2), QPoint(3, 4), -1); }, "1,2, 3,4, -1, HV, S"},
        {[](QAnimationFrame *x) { x->setTrans(QAnimationFrame::NoBlend); }, "1,2, 3,4, -1, HV"},
        {[](QAnimationFrame *x) { x->setFlip(0); }, "1,2, 3,4, -1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        // The frame is looked up again for each case, so the check goes through the model's own
        // list and not through a pointer kept from before the write.
        c.set(d.frame(0, 0));
        EXPECT_EQ(lineText(d, 1), QString::fromLatin1(c.line));
    }
    // writes are not parsed again: no update follows them
    EXPECT_EQ(updates, 0);
    // a flip read in lower case comes back as HV
    d.frame(0, 1)->setTime(6);
    EXPECT_EQ(lineText(d, 2), "0,0, 0,0, 6, HV");
    // Closes the loop over the whole table: the values gathered by these writes, none of them
    // parsed again, must equal what a load of the final text reads.
    EXPECT_EQ(dumpModel(d), freshModel(d.plain()));
}

// ---------------------------------------------------------------- the model follows the text

TEST(AnimationModel, FramesAndHeaders) {
    AnimationDocument d(QStringLiteral("; Stand\n"          // 0
                                       "[Begin Action 0]\n" // 1
                                       "0,0, 0,0, 5\n"      // 2
                                       "[Begin Action 1]\n" // 3
                                       "1,0, 0,0, 5\n"      // 4
                                       "1,1, 0,0, 5\n"));   // 5
    // Listens to the model's signals through all the edits below. In Warning mode it logs a broken
    // rule instead of aborting. It is declared after the document and so is destroyed before the
    // model it watches.
    QAbstractItemModelTester tester(&d.model, QAbstractItemModelTester::FailureReportingMode::Warning);
    ASSERT_EQ(d.model.count(), 2);
    // The row text is the number, followed by the name where a name comment belongs to the header.
    // Action 1 has no such comment and shows its number alone.
    EXPECT_EQ(d.model.data(d.model.index(0)).toString(), "0 - Stand");
    EXPECT_EQ(d.model.data(d.model.index(1)).toString(), "1");
    EXPECT_EQ(d.model.at(1)->frameCount(), 2);

    // deleting a header gives its frames to the action above
    deleteLines(d, 3, 1);
    ASSERT_EQ(d.model.count(), 1);
    EXPECT_EQ(d.model.at(0)->frameCount(), 3);
    EXPECT_EQ(d.frame(0, 2)->spriteIndex(), 1);
    EXPECT_EQ(dumpModel(d), freshModel(d.plain()));

    // deleting the first header leaves its frames without an action
    deleteLines(d, 1, 1);
    EXPECT_EQ(d.model.count(), 0);
    for (const QTextElement *e = d.text.firstElement(); e; e = e->nextElement)
        if (auto *f = dynamic_cast<const QAnimationFrame *>(e)) {
            // The frames stay in the chain as elements when their header goes, so their link to
            // the action must be cleared; a stale one would point at an action the model has
            // dropped.
            EXPECT_EQ(f->animation, nullptr);
        }
    // (the comment line above stays a name comment until its own line is read again)
    EXPECT_EQ(dumpModel(d, false), freshModel(d.plain(), false));

    // a header typed above them takes them
    insertAt(d, 1, QStringLiteral("[Begin Action 9]\n"));
    ASSERT_EQ(d.model.count(), 1);
    EXPECT_EQ(d.model.at(0)->frameCount(), 3);
    // The new header stands right below the comment that used to name action 0, so it takes that
    // name along with the three frames.
    EXPECT_EQ(d.model.data(d.model.index(0)).toString(), "9 - Stand");
    EXPECT_EQ(dumpModel(d), freshModel(d.plain()));
}

TEST(AnimationModel, RenamingAnActionAnnouncesItsRow) {
    AnimationDocument d(
        QStringLiteral("[Begin Action 0]\n0,0, 0,0, 5\n; Walk\n[Begin Action 20]\n0,0, 0,0, 5"));
    QSignalSpy changed(&d.model, &QAbstractItemModel::dataChanged);
    typeLine(d, 2, QStringLiteral("; Run"));
    ASSERT_EQ(changed.count(), 1);
    // The first argument of dataChanged is the top left index, and its row tells which action was
    // announced.
    EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>().row(), 1);
    EXPECT_EQ(d.model.data(d.model.index(1)).toString(), "20 - Run");
}

TEST(AnimationModel, DeletingAFrameGivesItsSectionToTheNextFrame) {
    const QString text = QStringLiteral("[Begin Action 0]\n"        // 0
                                        "Clsn2: 1\n"                // 1
                                        "  Clsn2[0] = 0, 0, 1, 1\n" // 2
                                        "Clsn1: 1\n"                // 3
                                        "  Clsn1[0] = 0, 0, 3, 3\n" // 4
                                        "0,0, 0,0, 5\n"             // 5
                                        "Clsn2: 1\n"                // 6
                                        "  Clsn2[0] = 0, 0, 2, 2\n" // 7
                                        "1,0, 0,0, 5\n");           // 8
    AnimationDocument d(text);
    deleteLines(d, 5, 1);
    // the next frame keeps its own Clsn2 and takes the Clsn1 it did not have
    QAnimationFrame *f = d.frame(0, 0);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->spriteGroup(), 1);
    EXPECT_EQ(lineOf(f->hitBoxes(QCollisionBoxes::Collision)), 5);
    EXPECT_EQ(lineOf(f->hitBoxes(QCollisionBoxes::Attack)), 3);
    EXPECT_EQ(dumpModel(d), freshModel(d.plain()));

    // without a next frame the section belongs to no frame
    deleteLines(d, 7, 1);
    EXPECT_EQ(d.model.at(0)->frameCount(), 0);
    for (const QTextElement *e = d.text.firstElement(); e; e = e->nextElement)
        if (auto *c = dynamic_cast<const QCollisionBoxes *>(e)) {
            EXPECT_EQ(c->frame, nullptr);
        }
    EXPECT_EQ(dumpModel(d), freshModel(d.plain()));
}

TEST(AnimationModel, OfTwoDeclarationsOfOneTypeTheLowerIsTheFrames) {
    AnimationDocument d(QStringLiteral("[Begin Action 0]\n"
                                       "Clsn1: 1\n"                // 1
                                       "  Clsn1[0] = 0, 0, 1, 1\n" // 2
                                       "Clsn1: 1\n"                // 3
                                       "  Clsn1[0] = 0, 0, 2, 2\n" // 4
                                       "0,0, 0,0, 5\n"));
    QAnimationFrame *f = d.frame(0, 0);
    EXPECT_EQ(lineOf(f->hitBoxes(0)), 3);
    // typing a third one below makes that one the frame's, as a fresh load reads it
    insertAt(d, 5, QStringLiteral("Clsn1: 0\n"));
    EXPECT_EQ(lineOf(d.frame(0, 0)->hitBoxes(0)), 5);
    EXPECT_EQ(dumpModel(d), freshModel(d.plain()));
}

TEST(AnimationModel, RetypedDeclarations) {
    const QString text = QStringLiteral("[Begin Action 0]\n"
                                        "Clsn1: 1\n"                // 1
                                        "  Clsn1[0] = 0, 0, 1, 1\n" // 2
                                        "0,0, 0,0, 5\n"             // 3
                                        "Clsn2: 1\n"                // 4
                                        "  Clsn2[0] = 0, 0, 2, 2\n" // 5
                                        "Clsn1: 1\n"                // 6
                                        "  Clsn1[0] = 0, 0, 3, 3\n" // 7
                                        "1,0, 0,0, 5\n"             // 8
                                        "Clsn1: 1\n"                // 9
                                        "  Clsn1[0] = 0, 0, 4, 4\n" // 10
                                        "[Begin Action 1]\n");
    {
        // Attack to Collision on a frame without a Collision declaration: it moves to that slot
        AnimationDocument d(text);
        // Both slots have to change together: the declaration must leave Attack as it enters
        // Collision, or one line would be linked twice.
        typeLine(d, 1, QStringLiteral("Clsn2: 1"));
        QAnimationFrame *f = d.frame(0, 0);
        EXPECT_EQ(f->hitBoxes(QCollisionBoxes::Attack), nullptr);
        EXPECT_EQ(lineOf(f->hitBoxes(QCollisionBoxes::Collision)), 1);
        EXPECT_EQ(dumpModel(d), freshModel(d.plain()));
    }
    {
        // Attack to Collision above the frame's Collision declaration: the lower one stays the frame's
        AnimationDocument d(text);
        insertAt(d, 4, QStringLiteral("Clsn1: 0\n"));
        typeLine(d, 4, QStringLiteral("Clsn2: 0"));
        QAnimationFrame *f = d.frame(0, 1);
        EXPECT_EQ(lineOf(f->hitBoxes(QCollisionBoxes::Collision)), 5);
        EXPECT_EQ(lineOf(f->hitBoxes(QCollisionBoxes::Attack)), 7);
        EXPECT_EQ(dumpModel(d), freshModel(d.plain()));
    }
    {
        // a declaration after the last frame belongs to no frame, whatever its type
        AnimationDocument d(text);
        typeLine(d, 9, QStringLiteral("Clsn2Default: 1"));
        for (int i = 0; i < 2; ++i)
            for (int t = 0; t < 4; ++t)
                EXPECT_NE(lineOf(d.frame(0, i)->hitBoxes(t)), 9);
        EXPECT_EQ(dumpModel(d), freshModel(d.plain()));
    }
}

TEST(AnimationModel, BoxLinesAreRenumberedWhenTypedOrRemoved) {
    const QString text = QStringLiteral("[Begin Action 0]\n"
                                        "Clsn1: 2\n"
                                        "  Clsn1[0] = 0, 0, 1, 1\n"
                                        "  Clsn1[1] = 0, 0, 2, 2\n"
                                        "0,0, 0,0, 5");
    AnimationDocument d(text);
    // Placed between the two boxes, so it becomes box 1 whatever index it names. The box behind it
    // moves from 1 to 2 and the declaration from 2 to 3.
    insertAt(d, 3, QStringLiteral("  clsn1[9] = 5, 5, 6, 6\n"));
    // the typed line keeps its own text; the lines after it and the count are rewritten
    EXPECT_EQ(d.plain(), "[Begin Action 0]\n"
                         "Clsn1: 3\n"
                         "  Clsn1[0] = 0, 0, 1, 1\n"
                         "  clsn1[9] = 5, 5, 6, 6\n"
                         "  Clsn1[2] = 0, 0, 2, 2\n"
                         "0,0, 0,0, 5");
    EXPECT_EQ(dumpModel(d), freshModel(d.plain()));

    // Removes the first box, so both remaining ones move up. The typed line, which kept "clsn1[9]"
    // until now, is rewritten as "Clsn1[0]" because its position changed.
    deleteLines(d, 2, 1);
    EXPECT_EQ(d.plain(), "[Begin Action 0]\n"
                         "Clsn1: 2\n"
                         "  Clsn1[0] = 5, 5, 6, 6\n"
                         "  Clsn1[1] = 0, 0, 2, 2\n"
                         "0,0, 0,0, 5");
    EXPECT_EQ(dumpModel(d), freshModel(d.plain()));

    // a file is loaded with its indices and counts as written
    QTemporaryDir dir;
    const QString path = dir.filePath("odd.air");
    // The declaration promises 5 boxes and two lines follow, both with index 3. Loading must not
    // renumber them, as an edit would.
    const QByteArray odd =
        "[Begin Action 0]\nClsn1: 5\n  Clsn1[3] = 0, 0, 1, 1\n  Clsn1[3] = 0, 0, 2, 2\n0,0, 0,0, 5";
    ASSERT_TRUE(writeWholeFile(path, odd));
    AnimationDocument loaded;
    ASSERT_TRUE(loaded.model.fromFile(path, codecIndex("UTF-8"), false));
    EXPECT_EQ(loaded.plain().toLatin1(), odd);
    EXPECT_FALSE(loaded.doc()->isModified());
    // Counts the box lines found below the declaration, not the 5 it states.
    EXPECT_EQ(loaded.frame(0, 0)->hitBoxes(0)->count(), 2);
}

TEST(AnimationModel, EmptyModelRefusesToSave) {
    // Installs itself as the program's prompt, so it has to exist before canSave() asks something.
    // With no answers listed it returns NoButton and still records the title and text.
    AnswerPrompt prompt;
    AnimationDocument d(QStringLiteral("; nothing but a comment"));
    EXPECT_TRUE(d.model.isEmpty());
    EXPECT_FALSE(d.model.canSave(0));
    EXPECT_EQ(prompt.titles, QStringList{"Save AIR"});
    EXPECT_EQ(prompt.texts, QStringList{"You can't save an empty AIR because T.A.R.K.O. will not open it."});
    // A header without a single frame is enough for the model to count as filled and be saved.
    d.doc()->setPlainText(QStringLiteral("[Begin Action 0]"));
    EXPECT_TRUE(d.model.canSave(0));
    d.doc()->setModified(false);

    // discarding asks only for a modified document
    EXPECT_TRUE(d.model.confirmDiscard());
    d.doc()->setModified(true);
    // Taken from the front, one for each question: No makes the first confirmDiscard() refuse and
    // Yes lets the second pass. The earlier call on the unmodified document must not have used one
    // up, which is why the list is filled only here.
    prompt.answers = {QUserPrompt::No, QUserPrompt::Yes};
    EXPECT_FALSE(d.model.confirmDiscard());
    EXPECT_TRUE(d.model.confirmDiscard());
    EXPECT_EQ(prompt.texts.last(), "Do you really want to discard the changes made in the animations?");
}

TEST(AnimationModel, AttachingToAnotherDocumentAndDestruction) {
    // Declared before the animation document, so it is destroyed after the model that is attached
    // to it for a while.
    QSyntaxTextEditor other(nullptr, QProjectFileType::DefFile, true, 0x01010000, false);
    // The lines before the header belong to another kind of section. The model must pass over them
    // and list action 5 alone.
    other.document()->setPlainText(QStringLiteral("[BGdef]\nspr = s.sff\n[Begin Action 5]\n0,0, 0,0, 5"));
    AnimationDocument d(QStringLiteral("[Begin Action 1]\n[Begin Action 2]"));
    ASSERT_EQ(d.model.count(), 2);
    // Moves the model from one text to the other. The new text is read at once, and the elements
    // on the old one are taken off while its text stays, so that attaching back finds both actions
    // again.
    d.model.setDocument(&other);
    ASSERT_EQ(d.model.count(), 1);
    EXPECT_EQ(d.model.at(0)->number(), 5);
    EXPECT_EQ(d.text.firstElement(), nullptr); // its own document dropped the animation elements
    d.model.setDocument(&d.text);
    EXPECT_EQ(d.model.count(), 2);
    EXPECT_EQ(other.firstElement(), nullptr);
    {
        // A second model takes over the text and reads action 5 from it. The inner scope ends its
        // life before the check on the emptied document.
        QAnimations second(nullptr, &other);
        EXPECT_EQ(second.count(), 1);
    }
    // a model clears its document's text when it goes
    EXPECT_TRUE(other.document()->isEmpty());
}

// Qt's redo of an edit block that inserted text at the start of a line reports
// a net insertion, though the line an element stood on went away and its text
// came back on another block: the chain must follow such an edit too (an
// element left on a line that went away would outlive its pool entry).
TEST(AnimationModel, UndoAndRedoOfAnEditBlockKeepTheElementChain) {
    AnimationDocument d(
        QStringLiteral("; Stand\n[Begin Action 0]\n0,0, 0,0, 5\n\n[Begin Action 1]\n1,0, 0,0, 5"));
    d.model.copyToClipboard(0);
    // Together with the paste this makes two undo steps. The undo below takes back the paste and
    // leaves the text without action 0.
    d.model.remove(0);
    ASSERT_TRUE(d.model.pasteAnimation(0)); // an edit block that inserts at the start of a line
    // Kept as text rather than as pointers, since undo may release the elements and redo make new
    // ones in their place.
    const QStringList pasted = dumpModel(d);
    d.doc()->undo();
    EXPECT_EQ(dumpModel(d), freshModel(d.plain()));
    {
        // Runs while the undone elements are free. A chain that still referred to one of them
        // would then touch freed memory on the redo.
        AnimationDocument other(QStringLiteral("[Begin Action 3]\n0,0, 0,0, 5"));
    } // its model purges the free elements: those the undo released are freed
    d.doc()->redo();
    EXPECT_EQ(dumpModel(d), pasted);
    // Both checks matter: the first shows that redo restores the state before the undo, the second
    // that this state is also what the text says.
    EXPECT_EQ(dumpModel(d), freshModel(d.plain()));
    // A second round, now over a chain that redo itself has built.
    d.doc()->undo();
    d.doc()->redo();
    EXPECT_EQ(dumpModel(d), pasted);
}

// ---------------------------------------------------------------- editing operations

namespace {
// Both texts are whole documents, so a stray blank line or a missing line break fails as well. The
// edit may hold checks of its own; a failure in it is reported under the case's name.
struct EditCase {
    const char *name;
    const char *before;
    std::function<void(AnimationDocument &)> edit;
    const char *after;
};

// Each operation writes exactly `after` and is one undo step.
void runEditCases(const std::vector<EditCase> &cases) {
    for (const EditCase &c : cases) {
        SCOPED_TRACE(c.name);
        AnimationDocument d(QString::fromUtf8(c.before));
        // Taken before the edit, to show after the undo that the links and values came back and
        // not merely the characters.
        const QStringList model = dumpModel(d);
        c.edit(d);
        EXPECT_EQ(d.plain(), QString::fromUtf8(c.after));
        // Editing operations link their new elements themselves, so the result is held against a
        // load of the text they wrote.
        EXPECT_EQ(dumpModel(d), freshModel(d.plain()));
        // One undo must bring back the whole start text. An edit that writes in two steps would
        // stop halfway and fail the next line. A case that makes several steps has to undo the
        // surplus ones itself.
        d.doc()->undo();
        EXPECT_EQ(d.plain(), QString::fromUtf8(c.before)) << "more than one undo step";
        EXPECT_EQ(dumpModel(d), model);
    }
}
} // namespace

// The expected texts also fix how actions are spaced. Adding keeps the empty first line of an
// empty document and ends the new header with a line break. Inserting puts a blank line between
// the new header and the action below. A last action without a line break gets one when another is
// added, copied or moved behind it.
TEST(AnimationEditing, Actions) {
    // A copied or moved range takes the name comment above the header and the lines down to the
    // next action. A duplicate to number -1 leaves the header text alone; any other number is also
    // put into the copied comment, so "[BEGIN ACTION 1]" becomes "[Begin Action 2]" there while
    // the original keeps its spelling. Sorting and moving carry each action's frames along.
    runEditCases({
        {"add to an empty document", "", [](AnimationDocument &d) { EXPECT_EQ(d.model.add(5)->number(), 5); },
         "\n[Begin Action 5]\n"},
        {"add after an action", "[Begin Action 1]\n0,0, 0,0, 5",
         [](AnimationDocument &d) {
             // The pointer handed back must already be the action in row 1, so a caller can go on
             // working with it without a lookup.
             QAnimation *a = d.model.add(2);
             EXPECT_EQ(a, d.model.at(1));
         },
         "[Begin Action 1]\n0,0, 0,0, 5\n[Begin Action 2]\n"},
        {"insert above a name comment on the first line", "; Walk\n[Begin Action 20]\n0,0, 0,0, 5",
         [](AnimationDocument &d) {
             EXPECT_EQ(d.model.insert(0, 5)->number(), 5);
             EXPECT_EQ(d.model.data(d.model.index(1)).toString(), "20 - Walk");
         },
         "[Begin Action 5]\n\n; Walk\n[Begin Action 20]\n0,0, 0,0, 5"},
        {"insert in the middle", "[Begin Action 1]\n0,0, 0,0, 5\n\n[Begin Action 3]\n",
         [](AnimationDocument &d) { EXPECT_EQ(d.model.insert(1, 2)->number(), 2); },
         "[Begin Action 1]\n0,0, 0,0, 5\n\n[Begin Action 2]\n\n[Begin Action 3]\n"},
        {"insert past the end appends", "[Begin Action 1]",
         [](AnimationDocument &d) { EXPECT_EQ(d.model.insert(-1, 2)->number(), 2); },
         "[Begin Action 1]\n[Begin Action 2]\n"},
        {"duplicate the last action", "[Begin Action 1]\n0,0, 0,0, 5",
         [](AnimationDocument &d) { d.model.duplicate(0, 2); },
         "[Begin Action 1]\n0,0, 0,0, 5\n[Begin Action 2]\n0,0, 0,0, 5"},
        {"duplicate keeping the header", "[Begin Action 1]\n0,0, 0,0, 5",
         [](AnimationDocument &d) { d.model.duplicate(0, -1); },
         "[Begin Action 1]\n0,0, 0,0, 5\n[Begin Action 1]\n0,0, 0,0, 5"},
        {"duplicate replaces every header-like text of the old number",
         "; first\n[Begin Action 1]\n; see [BEGIN ACTION 1]\n0,0, 0,0, 5\n\n[Begin Action 3]\n1,0, 0,0, 5",
         [](AnimationDocument &d) { d.model.duplicate(0, 2); },
         "; first\n[Begin Action 1]\n; see [BEGIN ACTION 1]\n0,0, 0,0, 5\n\n"
         "; first\n[Begin Action 2]\n; see [Begin Action 2]\n0,0, 0,0, 5\n\n[Begin Action 3]\n1,0, 0,0, 5"},
        {"remove", "[Begin Action 1]\n0,0, 0,0, 5\n\n; Two\n[Begin Action 2]\n1,0, 0,0, 5",
         [](AnimationDocument &d) { d.model.remove(1); }, "[Begin Action 1]\n0,0, 0,0, 5\n\n"},
        {"move the first to the end",
         "[Begin Action 1]\n1,0, 0,0, 5\n[Begin Action 2]\n2,0, 0,0, 5\n[Begin Action 3]\n3,0, 0,0, 5",
         [](AnimationDocument &d) { d.model.move(0, 2); },
         "[Begin Action 2]\n2,0, 0,0, 5\n[Begin Action 3]\n3,0, 0,0, 5\n[Begin Action 1]\n1,0, 0,0, 5\n"},
        {"move the last to the front",
         "[Begin Action 1]\n1,0, 0,0, 5\n[Begin Action 2]\n2,0, 0,0, 5\n[Begin Action 3]\n3,0, 0,0, 5",
         [](AnimationDocument &d) { d.model.move(2, 0); },
         "[Begin Action 3]\n3,0, 0,0, 5\n[Begin Action 1]\n1,0, 0,0, 5\n[Begin Action 2]\n2,0, 0,0, 5\n"},
        {"sort by number",
         "[Begin Action 3]\n3,0, 0,0, 5\n[Begin Action 1]\n1,0, 0,0, 5\n[Begin Action 2]\n2,0, 0,0, 5\n",
         [](AnimationDocument &d) { d.model.autoOrganize(); },
         "[Begin Action 1]\n1,0, 0,0, 5\n[Begin Action 2]\n2,0, 0,0, 5\n[Begin Action 3]\n3,0, 0,0, 5\n"},
        {"set the number", "[Begin Action 5] ; note\n",
         [](AnimationDocument &d) { d.model.at(0)->setNumber(6); }, "[Begin Action 6]\n"},
    });
}

TEST(AnimationEditing, SortingKeepsEqualNumbersInOrder) {
    // The two actions numbered 2 differ in the sprite group of their frame, 1 in the upper and 2
    // in the lower, which shows after sorting whether they changed places.
    AnimationDocument d(
        QStringLiteral("[Begin Action 2]\n1,0, 0,0, 5\n[Begin Action 1]\n[Begin Action 2]\n2,0, 0,0, 5\n"
                       "[Begin Action 0]\n"));
    d.model.autoOrganize();
    QStringList order;
    // Builds "number:group" with -1 for an action without frames, so row 0 reads "0:-1" and the
    // former first action "2:1".
    for (int i = 0; i < d.model.count(); ++i)
        order << QStringLiteral("%1:%2")
                     .arg(d.model.at(i)->number())
                     .arg(d.model.at(i)->frameCount() ? d.model.at(i)->frameAt(0)->spriteGroup() : -1);
    EXPECT_EQ(order, QStringList({"0:-1", "1:-1", "2:1", "2:2"}));
    EXPECT_EQ(dumpModel(d), freshModel(d.plain()));
    // indices outside the list do nothing
    const QString before = d.plain();
    // With four actions the last valid row is 3. Row 4 is just outside, and uint(-1) is the
    // largest unsigned value, which a signed comparison would miss.
    d.model.move(0, 4);
    d.model.move(uint(-1), 0);
    d.model.remove(4);
    d.model.duplicate(-1, 3);
    EXPECT_EQ(d.plain(), before);
}

TEST(AnimationEditing, Find) {
    // Four rows: number 10 with the name "200", number 200, number 20 with the name "Walk", and
    // number 10 again. The search starts at the given row, that row included, and matches a whole
    // number or name with its exact case. From row 1 the next "10" is therefore row 3.
    AnimationDocument d(
        QStringLiteral("; 200\n[Begin Action 10]\n[Begin Action 200]\n; Walk\n[Begin Action 20]\n"
                       "[Begin Action 10]"));
    EXPECT_EQ(d.model.find(0, "10"), 0);
    EXPECT_EQ(d.model.find(1, "10"), 3);
    EXPECT_EQ(d.model.find(0, "200"), 0); // the name of the first equals the number of the second
    EXPECT_EQ(d.model.find(1, "200"), 1);
    EXPECT_EQ(d.model.find(0, "Walk"), 2);
    EXPECT_EQ(d.model.find(0, "walk"), -1);
    // Row 4 is one past the end and row -1 lies before the start; both find nothing instead of
    // being moved into the range.
    EXPECT_EQ(d.model.find(4, "10"), -1);
    EXPECT_EQ(d.model.find(-1, "10"), -1);
}

TEST(AnimationEditing, CopyAndPaste) {
    AnimationDocument d(
        QStringLiteral("; Stand\n[Begin Action 0]\n0,0, 0,0, 5\n\n[Begin Action 1]\n1,0, 0,0, 5"));
    const QString original = d.plain();
    d.model.copyToClipboard(0);
    // The copied range starts at the name comment and includes the blank line below the frame,
    // hence the two separators at the end. The breaks are Unicode paragraph separators, and
    // pasting has to accept them as well as the plain line breaks used further down.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QString("; Stand\u2029[Begin Action 0]\u20290,0, 0,0, 5\u2029\u2029"));
    d.model.remove(0);
    const QString removed = d.plain();
    // Copying, removing and pasting at the same row must give back the original text exactly,
    // blank line included.
    ASSERT_TRUE(d.model.pasteAnimation(0));
    EXPECT_EQ(d.plain(), original);
    EXPECT_EQ(d.model.data(d.model.index(0)).toString(), "0 - Stand");
    EXPECT_EQ(dumpModel(d), freshModel(d.plain()));
    d.doc()->undo();
    EXPECT_EQ(d.plain(), removed);

    // the last action, which has no line break of its own, pasted in front
    d.doc()->redo();
    d.model.copyToClipboard(1);
    // The copied text ends without a line break. The paste has to add one, or "1,0, 0,0, 5" and ";
    // Stand" would become a single line.
    ASSERT_TRUE(d.model.pasteAnimation(0));
    EXPECT_EQ(d.plain(), "[Begin Action 1]\n1,0, 0,0, 5\n; Stand\n[Begin Action 0]\n0,0, 0,0, 5\n\n"
                         "[Begin Action 1]\n1,0, 0,0, 5");
    EXPECT_EQ(dumpModel(d), freshModel(d.plain()));

    // any lines pasted into an empty document make its actions
    AnimationDocument empty;
    QGuiApplication::clipboard()->setText("[Begin Action 7]\n0,0, 0,0, 5\n[Begin Action 8]\n1,0, 0,0, 5");
    // Row -1 stands for the end. The empty first line of the document stays in front, as it does
    // when an action is added to an empty document, and the two actions together are one undo
    // step.
    ASSERT_TRUE(empty.model.pasteAnimation(-1));
    EXPECT_EQ(empty.plain(), "\n[Begin Action 7]\n0,0, 0,0, 5\n[Begin Action 8]\n1,0, 0,0, 5\n");
    EXPECT_EQ(empty.model.count(), 2);
    empty.doc()->undo();
    EXPECT_EQ(empty.plain(), "");

    QGuiApplication::clipboard()->clear();
    // With nothing on the clipboard the paste reports failure and leaves the document alone.
    EXPECT_FALSE(empty.model.pasteAnimation(0));
    EXPECT_EQ(empty.plain(), "");
}

// A new frame line is "-1,0, 0,0, 10". It is written right below the last line that belongs to the
// action, so a blank line that separates two actions stays below it.
TEST(AnimationEditing, Frames) {
    runEditCases({
        {"frameAdd on an action without frames", "[Begin Action 0]\n\n[Begin Action 1]",
         [](AnimationDocument &d) {
             QAnimationFrame *f = d.model.at(0)->frameAdd();
             EXPECT_EQ(f, d.frame(0, 0));
         },
         "[Begin Action 0]\n-1,0, 0,0, 10\n\n[Begin Action 1]"},
        {"frameAdd below a section that belongs to no frame",
         "[Begin Action 0]\n0,0, 0,0, 5\nClsn1: 1\n  Clsn1[0] = 0, 0, 1, 1\n\n[Begin Action 1]",
         [](AnimationDocument &d) {
             QAnimationFrame *f = d.model.at(0)->frameAdd();
             ASSERT_EQ(f, d.frame(0, 1));
             EXPECT_EQ(lineOf(f->hitBoxes(0)), 2);
         },
         "[Begin Action 0]\n0,0, 0,0, 5\nClsn1: 1\n  Clsn1[0] = 0, 0, 1, 1\n-1,0, 0,0, 10\n\n[Begin Action "
         "1]"},
        {"frameInsert above the first frame's section",
         "[Begin Action 0]\nClsn2: 1\n  Clsn2[0] = 0, 0, 1, 1\n0,0, 0,0, 5",
         [](AnimationDocument &d) {
             QAnimationFrame *f = d.model.at(0)->frameInsert(0);
             ASSERT_EQ(f, d.frame(0, 0));
             EXPECT_EQ(f->spriteGroup(), -1);
             EXPECT_EQ(f->hitBoxes(1), nullptr);
             EXPECT_EQ(lineOf(d.frame(0, 1)->hitBoxes(1)), 2);
         },
         "[Begin Action 0]\n-1,0, 0,0, 10\nClsn2: 1\n  Clsn2[0] = 0, 0, 1, 1\n0,0, 0,0, 5"},
        {"frameInsert past the end adds", "[Begin Action 0]\n0,0, 0,0, 5",
         [](AnimationDocument &d) {
             // An index beyond the single frame is taken as the end rather than refused, so the
             // new frame becomes index 1.
             QAnimationFrame *f = d.model.at(0)->frameInsert(7);
             EXPECT_EQ(f, d.frame(0, 1));
         },
         "[Begin Action 0]\n0,0, 0,0, 5\n-1,0, 0,0, 10"},
    });
}

TEST(AnimationEditing, Boxes) {
    runEditCases({
        {"insertBox on a frame without declarations", "[Begin Action 0]\n0,0, 0,0, 5",
         [](AnimationDocument &d) {
             // Without a declaration of this type, insertBox() writes one with count 1 above the
             // frame line and puts the box below it, as one undo step.
             QCollisionBox *b = d.frame(0, 0)->insertBox(0, QBoxRect(-5, -10, 5, 0));
             ASSERT_TRUE(b);
             EXPECT_EQ(b->index(), 0);
             EXPECT_EQ(d.frame(0, 0)->hitBoxes(0)->count(), 1);
         },
         "[Begin Action 0]\nClsn1: 1\n  Clsn1[0] = -5, -10, 5, 0\n0,0, 0,0, 5"},
        {"insertBox of every type in the order they go", "[Begin Action 0]\n0,0, 0,0, 5",
         [](AnimationDocument &d) {
             // Five boxes go in and the call with type 4 is refused without writing. The four
             // undos take back the later boxes one by one, which leaves the first for
             // runEditCases() to undo. They also show that each insertion is a step of its own.
             d.frame(0, 0)->insertBox(1, QBoxRect(1, 1, 2, 2));
             d.frame(0, 0)->insertBox(3, QBoxRect(3, 3, 4, 4));
             d.frame(0, 0)->insertBox(0, QBoxRect(5, 5, 6, 6));
             d.frame(0, 0)->insertBox(2, QBoxRect(7, 7, 8, 8));
             d.frame(0, 0)->insertBox(1, QBoxRect(9, 9, 10, 10));
             EXPECT_EQ(d.frame(0, 0)->insertBox(4, QBoxRect()), nullptr);
             d.doc()->undo();
             d.doc()->undo();
             d.doc()->undo();
             d.doc()->undo();
         },
         "[Begin Action 0]\nClsn2: 1\n  Clsn2[0] = 1, 1, 2, 2\n0,0, 0,0, 5"},
        {"pasteBoxes of two declarations of two boxes", "[Begin Action 0]\n0,0, 0,0, 5",
         [](AnimationDocument &d) {
             // The declarations are not left in the pasted order: Clsn1 ends up above Clsn2
             // although the text names Clsn2 first.
             d.frame(0, 0)->pasteBoxes(
                 "Clsn2: 2\n  Clsn2[0] = -10, -80, 10, 0\n  Clsn2[1] = -5, -90, 5, -80\n"
                 "Clsn1: 2\n  Clsn1[0] = 0, -60, 30, -50\n  Clsn1[1] = 30, -60, 40, -40\n");
         },
         "[Begin Action 0]\nClsn1: 2\n  Clsn1[0] = 0, -60, 30, -50\n  Clsn1[1] = 30, -60, 40, -40\n"
         "Clsn2: 2\n  Clsn2[0] = -10, -80, 10, 0\n  Clsn2[1] = -5, -90, 5, -80\n0,0, 0,0, 5"},
        {"pasteBoxes reads no more box lines than there are", "[Begin Action 0]\n0,0, 0,0, 5",
         [](AnimationDocument &d) {
             // The stated counts are not to be relied on. "Clsn1: 5" is followed by one box line
             // and is written with count 1, and a count of 2147483647 must not drive a loop or an
             // allocation. The box with three numbers is completed with -1.
             d.frame(0, 0)->pasteBoxes(
                 "Clsn1: 5\n  Clsn1[0] = 1, 2, 3, 4\nClsn2: 1\n  Clsn2[0] = 5, 6, 7, 8\n"
                 "Clsn2Default: 2147483647\n  Clsn2[0] = 9, 9, 9\n");
         },
         "[Begin Action 0]\nClsn2Default: 1\n  Clsn2[0] = 9, 9, 9, -1\nClsn1: 1\n  Clsn1[0] = 1, 2, 3, 4\n"
         "Clsn2: 1\n  Clsn2[0] = 5, 6, 7, 8\n0,0, 0,0, 5"},
        {"clear a declaration of three boxes",
         "[Begin Action 0]\nClsn1: 3\n  Clsn1[0] = 0, 0, 1, 1\n  Clsn1[1] = 0, 0, 2, 2\n  Clsn1[2] = 0, 0, "
         "3, 3\n0,0, 0,0, 5",
         [](AnimationDocument &d) { d.frame(0, 0)->hitBoxes(0)->clear(); },
         "[Begin Action 0]\nClsn1: 0\n0,0, 0,0, 5"},
        {"clear boxes that end the document",
         "[Begin Action 0]\n0,0, 0,0, 5\nClsn1: 2\n  Clsn1[0] = 0, 0, 1, 1\n  Clsn1[1] = 0, 0, 2, 2",
         [](AnimationDocument &d) {
             // This section follows the last frame, so no frame links to it and the declaration
             // has to be fetched from its line.
             auto *decl = dynamic_cast<QCollisionBoxes *>(
                 QElementTextEditor::elementOf(d.doc()->findBlockByNumber(2)));
             ASSERT_TRUE(decl);
             // The last box line has no line break behind it. Clearing must take the break in
             // front of the boxes instead, or a blank line would remain at the end.
             decl->clear();
         },
         "[Begin Action 0]\n0,0, 0,0, 5\nClsn1: 0"},
        {"remove a box in the middle",
         "[Begin Action 0]\nClsn1: 3\n  Clsn1[0] = 0, 0, 1, 1\n  Clsn1[1] = 0, 0, 2, 2\n  Clsn1[2] = 0, 0, "
         "3, 3\n0,0, 0,0, 5",
         [](AnimationDocument &d) { d.frame(0, 0)->hitBoxes(0)->at(1)->remove(true); },
         "[Begin Action 0]\nClsn1: 2\n  Clsn1[0] = 0, 0, 1, 1\n  Clsn1[1] = 0, 0, 3, 3\n0,0, 0,0, 5"},
        {"remove the last box of a declaration",
         "[Begin Action 0]\nClsn2: 1\n  Clsn2[0] = 0, 0, 1, 1\n0,0, 0,0, 5",
         [](AnimationDocument &d) { d.frame(0, 0)->hitBoxes(1)->at(0)->remove(true); },
         "[Begin Action 0]\n0,0, 0,0, 5"},
        {"insert through the declaration", "[Begin Action 0]\nClsn2: 1\n  Clsn2[0] = 0, 0, 1, 1\n0,0, 0,0, 5",
         [](AnimationDocument &d) {
             // The box is added behind the present ones, so its index is 1, and the count goes to
             // 2. Its corners are written in the order given, 4, 3, 2, 1.
             EXPECT_EQ(d.frame(0, 0)->hitBoxes(1)->insert(QBoxRect(4, 3, 2, 1))->index(), 1);
         },
         "[Begin Action 0]\nClsn2: 2\n  Clsn2[0] = 0, 0, 1, 1\n  Clsn2[1] = 4, 3, 2, 1\n0,0, 0,0, 5"},
        {"setRect keeps the caller's order",
         "[Begin Action 0]\nClsn1: 1\n  Clsn1[0] = 0, 0, 1, 1\n0,0, 0,0, 5",
         [](AnimationDocument &d) {
             QCollisionBox *b = d.frame(0, 0)->hitBoxes(0)->at(0);
             b->setRect(QBoxRect(10, 20, -10, -20));
             EXPECT_EQ(b->rect(), QBoxRect(10, 20, -10, -20));
         },
         "[Begin Action 0]\nClsn1: 1\n  Clsn1[0] = 10, 20, -10, -20\n0,0, 0,0, 5"},
    });
    // the stored corners are put in order when the line is read again
    AnimationDocument d(QStringLiteral("[Begin Action 0]\nClsn1: 1\n  Clsn1[0] = 0, 0, 1, 1\n0,0, 0,0, 5"));
    QCollisionBox *b = d.frame(0, 0)->hitBoxes(0)->at(0);
    b->setRect(QBoxRect(10, 20, -10, -20));
    // The added space changes nothing but makes the editor read the line again, which turns 10,
    // 20, -10, -20 into -10, -20, 10, 20. Reading replaces what the setter stored, so the box is
    // fetched anew for the check.
    typeLine(d, 2, lineText(d, 2) + " ");
    EXPECT_EQ(d.frame(0, 0)->hitBoxes(0)->at(0)->rect(), QBoxRect(-10, -20, 10, 20));
}

TEST(AnimationEditing, InterFrameLinesAndTheSectionCursor) {
    // The second frame has a section and the first has none, which are the two places where a new
    // line can go.
    const char *const text = "[Begin Action 0]\n0,0, 0,0, 5\nClsn2: 1\n  Clsn2[0] = 0, 0, 1, 1\n1,0, 0,0, 5";
    runEditCases({
        {"LoopStart above the nearest declaration", text,
         [](AnimationDocument &d) {
             // The line goes inside the second frame's section, above its declaration. Above the
             // first frame's line it would belong to that frame.
             d.frame(0, 1)->setInterFrame(QInterFrameElement::LoopStart, true);
             EXPECT_TRUE(d.frame(0, 1)->checkInterFrame(QInterFrameElement::LoopStart));
             const QString once = d.plain();
             // Three calls that must write nothing: setting what is set, removing what is not
             // there, and a kind that does not exist. A write from one of them would also be an
             // extra undo step.
             d.frame(0, 1)->setInterFrame(QInterFrameElement::LoopStart, true);
             d.frame(0, 1)->setInterFrame(QInterFrameElement::InterpolateAngle, false);
             d.frame(0, 1)->setInterFrame(9, true);
             EXPECT_EQ(d.plain(), once);
         },
         "[Begin Action 0]\n0,0, 0,0, 5\nLoopStart\nClsn2: 1\n  Clsn2[0] = 0, 0, 1, 1\n1,0, 0,0, 5"},
        {"Interpolate above a frame without a section", text,
         [](AnimationDocument &d) {
             // With no declaration to stand above, the line goes directly above the frame line.
             d.frame(0, 0)->setInterFrame(QInterFrameElement::InterpolateOffset, true);
         },
         "[Begin Action 0]\nInterpolate Offset\n0,0, 0,0, 5\nClsn2: 1\n  Clsn2[0] = 0, 0, 1, 1\n1,0, 0,0, 5"},
        {"removing it", "[Begin Action 0]\nLoopStart\n0,0, 0,0, 5",
         [](AnimationDocument &d) { d.frame(0, 0)->setInterFrame(QInterFrameElement::LoopStart, false); },
         "[Begin Action 0]\n0,0, 0,0, 5"},
    });

    AnimationDocument d(QStringLiteral("[Begin Action 0]\n"
                                       "Clsn2: 1\n"                // 1
                                       "  Clsn2[0] = 0, 0, 1, 1\n" // 2
                                       "Clsn1: 1\n"                // 3
                                       "  Clsn1[0] = 0, 0, 2, 2\n" // 4
                                       "0,0, 0,0, 5\n"             // 5
                                       "Clsn1: 0\n"                // 6
                                       "1,0, 0,0, 5\n"             // 7
                                       "2,0, 0,0, 5"));
    // The selection covers both declarations with their boxes and the last line break, so it ends
    // at the start of the frame line.
    EXPECT_EQ(d.frame(0, 0)->clsnSectionCursor().selectedText(),
              "Clsn2: 1\n  Clsn2[0] = 0, 0, 1, 1\nClsn1: 1\n  Clsn1[0] = 0, 0, 2, 2\n");
    // The second frame has a declaration, but one without boxes, and its cursor selects nothing,
    // just like that of the third frame, which has no declaration.
    EXPECT_FALSE(d.frame(0, 1)->clsnSectionCursor().hasSelection());
    EXPECT_FALSE(d.frame(0, 2)->clsnSectionCursor().hasSelection());
    EXPECT_EQ(d.frame(0, 2)->clsnSectionCursor().position(), d.doc()->findBlockByNumber(8).position());
}

// ---------------------------------------------------------------- property test

// Each seed's sequence of 250 edits runs in two pieces, each its own test (side by side on a test
// run with several jobs): the first compares after steps 0 to 124; the second makes the same
// first 125 edits without comparing and compares after steps 125 to 249.
const int kEditSteps = 250, kEditPieces = 2;
// The parameter is the pair of seed and piece, read back with std::get in the test.
class AnimationModelEdits : public ::testing::TestWithParam<std::tuple<unsigned, int>> {};

TEST_P(AnimationModelEdits, RandomEditsLeaveTheModelOfAFreshLoad) {
    // Whole lines and loose fragments. The fragments land in the middle of existing lines and turn
    // elements into plain text or into another kind, and a "[" or ";" can break a header that
    // others depend on.
    static const char *const snippets[] = {
        "[Begin Action 7]\n",
        "0,0, 0,0, 5\n",
        "1,2, -3,4, 6, H, A\n",
        "Clsn1: 2\n",
        "Clsn2: 1\n",
        "Clsn1Default: 1\n",
        "  Clsn1[0] = 1, 2, 3, 4\n",
        "  Clsn2[5] = -1, -2, 3, 4\n",
        "LoopStart\n",
        "Interpolate Offset\n",
        "; Name\n",
        "\n",
        ",",
        "H",
        "1",
        "[",
        ";",
        "Clsn2",
        " ",
        "-",
        "Begin Action",
    };
    const int snippetCount = int(sizeof snippets / sizeof *snippets);
    const QString start =
        QStringLiteral("; Stand\n[Begin Action 0]\nClsn2Default: 1\n  Clsn2[0] = -10, -80, 10, 0\n"
                       "0,0, 0,0, 5\nClsn1: 1\n  Clsn1[0] = 0, -60, 30, -50\n0,1, 0,0, 5, H\n\n"
                       "[Begin Action 20]\nLoopStart\n20,0, 0,0, 4\n20,1, 0,0, 4\n");
    const unsigned seed = std::get<0>(GetParam());
    const int piece = std::get<1>(GetParam());
    // With 250 steps in 2 pieces, piece 0 gets the steps 0 up to 125 and piece 1 those from 125 up
    // to 250, the end not included.
    const int firstCompared = piece * kEditSteps / kEditPieces, end = (piece + 1) * kEditSteps / kEditPieces;
    std::mt19937 rng(seed);
    // The C++ standard fixes the output of mt19937 but not that of its distributions, so the plain
    // remainder keeps the drawn numbers the same with each library. For an n of 0 it returns 0
    // without drawing, which avoids a division by zero and passes row 0 to an empty model.
    auto pick = [&rng](int n) { return n <= 0 ? 0 : int(rng() % unsigned(n)); };
    AnimationDocument d(start);
    QAbstractItemModelTester tester(&d.model, QAbstractItemModelTester::FailureReportingMode::Warning);
    QTextDocument *doc = d.doc();
    // Null when there is no action or the chosen one has no frames, so users of the result test it
    // first.
    auto anyFrame = [&]() -> QAnimationFrame * {
        if (d.model.count() == 0) return nullptr;
        QAnimation *a = d.model.at(pick(d.model.count()));
        return a->frameCount() ? a->frameAt(pick(a->frameCount())) : nullptr;
    };
    // Each corner lies between -20 and 20 and is drawn independently, so many rects have their
    // corners out of order.
    auto rect = [&] { return QBoxRect(pick(41) - 20, pick(41) - 20, pick(41) - 20, pick(41) - 20); };
    for (int step = 0; step < end; ++step) {
        // Qt counts the final paragraph separator as a character; without it, len is the last
        // position a cursor can take. pick(len + 1) then covers the start and the end of the text.
        const int len = doc->characterCount() - 1;
        // Numbers 0 to 19 have a case of their own and 20 and 21 fall to the default. Typing holds
        // three of the 22 and box edits and line deletion two each, so they come up more often.
        const int op = pick(22);
        QString what;
        // Drawn afresh in each step, because the edit of the step before may have released the
        // frame. The draw happens for every operation, used or not; moving it would change the
        // sequence that belongs to each seed.
        QAnimationFrame *f = anyFrame();
        const int count = d.model.count();
        switch (op) {
        case 0:
        case 1:
        case 2: { // typing
            QTextCursor c(doc);
            c.setPosition(pick(len + 1));
            c.insertText(QString::fromUtf8(snippets[pick(snippetCount)]));
            what = "type";
            break;
        }
        case 3: { // deleting
            QTextCursor c(doc);
            const int from = pick(len + 1);
            c.setPosition(from);
            // Selects up to 39 characters and stops at the end of the text. A selection of this
            // length often spans line breaks and joins the remains of two lines.
            c.setPosition(qMin(len, from + pick(40)), QTextCursor::KeepAnchor);
            c.removeSelectedText();
            what = "delete";
            break;
        }
        case 4:
            // Undo and redo are drawn at random among the other edits, so they run over steps of
            // every kind and also with nothing to undo or redo.
            doc->undo();
            what = "undo";
            break;
        case 5:
            doc->redo();
            what = "redo";
            break;
        case 6:
            d.model.add(pick(50));
            what = "add";
            break;
        case 7:
            d.model.insert(pick(count + 1), pick(50));
            what = "insert";
            break;
        case 8:
            // In one of three draws the header keeps its number, which leaves two actions with
            // equal numbers for later sorts to deal with.
            d.model.duplicate(pick(count), pick(3) == 0 ? -1 : pick(50));
            what = "duplicate";
            break;
        case 9:
            d.model.move(uint(pick(count)), uint(pick(count)));
            what = "move";
            break;
        case 10:
            if (pick(3) == 0)
                d.model.autoOrganize();
            else
                d.model.remove(uint(pick(count)));
            what = "sort or remove";
            break;
        case 11:
            // Skipped on an empty model, which has no action to copy. Pasting may also choose the
            // row just past the last one, the end of the list.
            if (count) {
                d.model.copyToClipboard(pick(count));
                d.model.pasteAnimation(pick(count + 1));
            }
            what = "copy and paste";
            break;
        case 12:
            // The action is dereferenced at once, so there must be at least one.
            if (count) {
                if (pick(2))
                    d.model.at(pick(count))->frameAdd();
                else
                    d.model.at(pick(count))->frameInsert(pick(4));
            }
            what = "frame add or insert";
            break;
        case 13:
            // Offsets run from -4 to 4 and the time from -1 to 10. Small ranges make it likely
            // that a value is set to what it already is, which exercises the path that writes
            // nothing.
            if (f) f->setFrame(QPoint(pick(5), pick(5)), QPoint(pick(9) - 4, pick(9) - 4), pick(12) - 1);
            if (f && pick(2)) f->setFlip(pick(4));
            what = "frame values";
            break;
        case 14:
            if (f) f->insertBox(pick(4), rect());
            what = "insertBox";
            break;
        case 15:
            if (f) f->setInterFrame(pick(5), pick(2));
            what = "setInterFrame";
            break;
        case 16:
            // The second text announces three boxes and brings one, so the stated count is at odds
            // with the lines here too.
            if (f)
                f->pasteBoxes(pick(2)
                                  ? "Clsn2: 2\n  Clsn2[0] = 1, 2, 3, 4\n  Clsn2[1] = 5, 6, 7, 8\nClsn1: 1\n"
                                    "  Clsn1[0] = 0, 0, 9, 9\n"
                                  : "Clsn1Default: 3\n  Clsn1[0] = 1, 1, 2, 2\n");
            what = "pasteBoxes";
            break;
        case 17:
        case 18:
            if (f) {
                QCollisionBoxes *decl = f->hitBoxes(pick(4));
                // Three situations: a declaration with boxes has one removed, reshaped or the
                // whole run cleared; one without boxes gets its first; and a frame without this
                // type is left alone. The box pointer is not used after the edit, which may have
                // released it.
                if (decl && decl->count()) {
                    QCollisionBox *b = decl->at(pick(decl->count()));
                    const int k = pick(3);
                    if (k == 0)
                        b->remove(true);
                    else if (k == 1)
                        b->setRect(rect());
                    else
                        decl->clear();
                } else if (decl) {
                    decl->insert(rect());
                }
            }
            what = "box edit";
            break;
        case 19:
            if (count) {
                QAnimation *a = d.model.at(pick(count));
                if (pick(2))
                    a->setName(pick(3) ? QStringLiteral("Named %1").arg(step) : QString());
                else
                    a->setNumber(pick(30));
            }
            what = "name or number";
            break;
        default: { // line-wise deletion through the element cursor
            // Goes through the editor's own cursor class, unlike the deletions above, which use a
            // plain QTextCursor. It selects from the start of a line over one to three line ends.
            QElementCursor c = d.text.cursor();
            c.setPosition(doc->findBlockByNumber(pick(doc->blockCount())).position());
            c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, 1 + pick(3));
            c.removeSelectedText();
            what = "delete lines";
            break;
        }
        }
        // Placed after the edit, so the second piece makes the same draws and edits as the first
        // and reaches step 125 in the same state. A draw placed behind this line would make the
        // two pieces drift apart.
        if (step < firstCompared) continue;
        // Names are left out, because an edited document may not yet have read a comment as a name
        // where a fresh load has.
        const QStringList model = dumpModel(d, false);
        const QStringList fresh = freshModel(d.plain(), false);
        // Stops at the first step that differs, since later steps would build on a model already
        // wrong. The message gives the step, its operation and the text, enough to turn the
        // failure into a small test.
        ASSERT_EQ(model, fresh) << "step " << step << " (" << what.toStdString() << ") text:\n"
                                << d.plain().toStdString();
    }
}
// Range leaves out its end, so the seeds are 1 to 6 and the pieces 0 and 1, which makes twelve
// tests.
INSTANTIATE_TEST_SUITE_P(Seeds, AnimationModelEdits,
                         ::testing::Combine(::testing::Range(1u, 7u), ::testing::Range(0, kEditPieces)),
                         [](const ::testing::TestParamInfo<std::tuple<unsigned, int>> &info) {
                             // Googletest accepts just letters, digits and underscores in these
                             // names and needs them unique; seed 3 in its second piece becomes
                             // "seed3_piece1".
                             return "seed" + std::to_string(std::get<0>(info.param)) + "_piece" +
                                    std::to_string(std::get<1>(info.param));
                         });
