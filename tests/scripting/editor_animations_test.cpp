// Scripts driving a project's animation document: actions, frames and
// collision boxes, with the exact text, the undo steps and the modified flag
// after each edit.
#include "tests/scripting/editor_model_support.h"

#include "editor/project/qanimations.h"

namespace {

// The starting text most tests load. Action 0 takes its name from the comment above it, while
// action 200 has none and answers to its number as its name. The last line has no line break, so
// adding an action after it must first supply one.
const char *const standAndPunch = "; Stand\n"
                                  "[Begin Action 0]\n"
                                  "Clsn2Default: 1\n"
                                  "  Clsn2[0] = -10,-80, 10,0\n"
                                  "0,0, 0,0, 5\n"
                                  "0,1, 0,0, 5, H\n"
                                  "\n"
                                  "[Begin Action 200]\n"
                                  "200,0, 0,0, 3";

// Runs Lua scripts against the animation text of the project held by the base fixture, and reads
// the same text from the C++ side to check what they did.
class AnimationsTest : public ModelTest {
  protected:
    // Asked of the project on each call rather than kept, so a test always compares the document
    // the project has now.
    QSyntaxTextEditor *air() { return project->animationText(); }
    // The script with `A` standing for the project's animation document.
    std::string animations(const std::string &script) {
        // The prefix is on the same line as the script and A is a local of that one chunk, so each
        // script fetches the animation object anew and carries nothing over through A.
        return ok("local A = project().animations " + script);
    }
    // Goes through run instead of ok because the script is meant to fail; callers search the
    // returned text for the binding's message.
    std::string fails(const std::string &script) {
        return run(("local A = project().animations " + script).c_str());
    }
};

// One step of a script session on the animation text: what it prints, the
// text after it, and how many undo steps take the text back to what it was.
struct Edit {
    // Runs on the text the previous entry left, not on a fresh load.
    const char *script;
    // Compared exactly: print separates its arguments with tabs, and the output of several prints
    // is joined by line breaks with none at the end.
    const char *printed;
    // The whole document after the script, not just the changed lines, so a stray change elsewhere
    // in the text fails too.
    const char *text;
    // 0 declares that the script must leave the text alone; any other value is the exact number of
    // steps, neither more nor fewer.
    int undoSteps;
};

// Plays the edits in order on one document. Each entry is undone to its starting text and then
// redone, so the next one builds on it; moving or dropping an entry changes the expected text of
// those after it. The script runner comes in as a callback because animations is protected in the
// fixture and out of reach of a free function.
void checkEdits(AnimationsTest *test, QSyntaxTextEditor *document, const Edit *edits, size_t count,
                const std::function<std::string(const std::string &)> &run) {
    (void)test;
    for (size_t i = 0; i < count; ++i) {
        const Edit &edit = edits[i];
        SCOPED_TRACE(edit.script);
        // Taken before the script runs; this is the text the undo steps have to return to.
        const std::string before = document->toPlainText().toStdString();
        EXPECT_EQ(run(edit.script), edit.printed);
        const std::string after = document->toPlainText().toStdString();
        EXPECT_EQ(after, edit.text);
        // The modified flag is not checked here: an entry that changes nothing may follow others
        // that already set it.
        if (edit.undoSteps == 0) {
            EXPECT_EQ(after, before);
            continue;
        }
        // The flag is read both from the editor and through a script, so the two views must agree.
        EXPECT_TRUE(document->isModified());
        EXPECT_EQ(run("print(A.isModified)"), "true");
        for (int step = 0; step < edit.undoSteps; ++step) {
            // Checked before each undo: if the starting text were already back, the entry would
            // claim too many steps. Together with the comparison after the loop this makes the
            // count exact.
            EXPECT_NE(document->toPlainText().toStdString(), before) << "undo step " << step;
            document->document()->undo();
        }
        EXPECT_EQ(document->toPlainText().toStdString(), before);
        // Redoing as many steps restores the edited text, which the next entry takes as its start.
        for (int step = 0; step < edit.undoSteps; ++step)
            document->document()->redo();
        EXPECT_EQ(document->toPlainText().toStdString(), edit.text);
    }
}

// Walks one session from reading, through frame, box and action edits, to an emptied document.
// Each property assignment that changes the text is its own undo step: setting blend, spriteGroup
// and time in one script takes three. A call that writes several lines, such as the first
// insertBox with its declaration, takes one.
TEST_F(AnimationsTest, ScriptEditsAreTheDocumentsOwnEdits) {
    load(air(), QString::fromUtf8(standAndPunch));
    // Rect takes left, top, width and height, while the text holds inclusive corners: Rect(5, -50,
    // 20, 10) ends at 5 + 20 - 1 = 24 and -50 + 10 - 1 = -41. A scale is written after the blend
    // field, so 1.5 on a frame without blending leaves that field empty, and scale 0 drops both
    // again. Among the positions outside the list, 4294967296 is 2^32, which would become 0 and
    // remove the first action if it were cut to 32 bits.
    const Edit edits[] = {
        {"print(A.count, A:at(0).name, A:at(1).number, A:find(0, 'Stand'), A:find(0, '200'), "
         "A:find(1, 'Stand'), A:at(2), A:at(-1), A.isModified)",
         "2\tStand\t200\t0\t1\t-1\tnil\tnil\tfalse", standAndPunch, 0},
        {"local f = A:at(0):frameAt(1) print(f.spriteGroup, f.spriteIndex, f.offsetX, f.time, f.flip, "
         "f.index, "
         "f.parent.number, f.blend, f.scaleX, A:at(0):frameAt(0):hitBoxes(HitBoxes.CollisionDefault).count, "
         "f:hitBoxes(HitBoxes.Attack), A:at(0).frameCount, A:at(0):frameAt(2))",
         "0\t1\t0\t5\t2\t1\t0\t0\t0\t1\tnil\t2\tnil", standAndPunch, 0},
        {"local f = A:at(0):frameAt(0) f.flip = AnimationFrame.Both print(f.flip)", "3",
         "; Stand\n[Begin Action 0]\nClsn2Default: 1\n  Clsn2[0] = -10,-80, 10,0\n0,0, 0,0, 5, HV\n"
         "0,1, 0,0, 5, H\n\n[Begin Action 200]\n200,0, 0,0, 3",
         1},
        {"local f = A:at(0):frameAt(0) f.scaleX = 1.5 print(f.scaleX)", "1.5",
         "; Stand\n[Begin Action 0]\nClsn2Default: 1\n  Clsn2[0] = -10,-80, 10,0\n0,0, 0,0, 5, HV, , 1.5\n"
         "0,1, 0,0, 5, H\n\n[Begin Action 200]\n200,0, 0,0, 3",
         1},
        {"local f = A:at(0):frameAt(0) f.scaleX = 0 print(f.scaleX)", "0",
         "; Stand\n[Begin Action 0]\nClsn2Default: 1\n  Clsn2[0] = -10,-80, 10,0\n0,0, 0,0, 5, HV\n"
         "0,1, 0,0, 5, H\n\n[Begin Action 200]\n200,0, 0,0, 3",
         1},
        // The declaration comes with the first box; the frame keeps its lines.
        {"local f = A:at(0):frameAt(0) print(f:hitBoxes(HitBoxes.Attack)) "
         "local b = f:insertBox(HitBoxes.Attack, Rect(5, -50, 20, 10)) "
         "print(f:hitBoxes(HitBoxes.Attack).count, b.index, b.parent.type, b.parent.parent.time, "
         "b.rect.right)",
         "nil\n1\t0\t0\t5\t24",
         "; Stand\n[Begin Action 0]\nClsn2Default: 1\n  Clsn2[0] = -10,-80, 10,0\nClsn1: 1\n"
         "  Clsn1[0] = 5, -50, 24, -41\n0,0, 0,0, 5, HV\n0,1, 0,0, 5, H\n\n[Begin Action 200]\n200,0, 0,0, 3",
         1},
        {"local h = A:at(0):frameAt(0):hitBoxes(HitBoxes.Attack) local b = h:insert(Rect(0, 0, 2, 2)) "
         "print(h.count, b.index)",
         "2\t1",
         "; Stand\n[Begin Action 0]\nClsn2Default: 1\n  Clsn2[0] = -10,-80, 10,0\nClsn1: 2\n"
         "  Clsn1[0] = 5, -50, 24, -41\n  Clsn1[1] = 0, 0, 1, 1\n0,0, 0,0, 5, HV\n0,1, 0,0, 5, H\n\n"
         "[Begin Action 200]\n200,0, 0,0, 3",
         1},
        {"local b = A:at(0):frameAt(0):hitBoxes(0):at(1) b.rect = Rect(-3, -4, 7, 9) "
         "print(b.rect.left, b.rect.top, b.rect.right, b.rect.bottom)",
         "-3\t-4\t3\t4",
         "; Stand\n[Begin Action 0]\nClsn2Default: 1\n  Clsn2[0] = -10,-80, 10,0\nClsn1: 2\n"
         "  Clsn1[0] = 5, -50, 24, -41\n  Clsn1[1] = -3, -4, 3, 4\n0,0, 0,0, 5, HV\n0,1, 0,0, 5, H\n\n"
         "[Begin Action 200]\n200,0, 0,0, 3",
         1},
        {"A:at(0):frameAt(0):hitBoxes(HitBoxes.Attack):clear()", "",
         "; Stand\n[Begin Action 0]\nClsn2Default: 1\n  Clsn2[0] = -10,-80, 10,0\nClsn1: 0\n"
         "0,0, 0,0, 5, HV\n0,1, 0,0, 5, H\n\n[Begin Action 200]\n200,0, 0,0, 3",
         1},
        // A frame goes with its collision-box lines.
        {"A:at(0):frameAt(0):remove(true) print(A:at(0).frameCount)", "1",
         "; Stand\n[Begin Action 0]\n0,1, 0,0, 5, H\n\n[Begin Action 200]\n200,0, 0,0, 3", 1},
        {"local f = A:at(0):frameAt(0) f:setInterFrame(AnimationFrame.LoopStart, true) "
         "print(f:checkInterFrame(AnimationFrame.LoopStart), "
         "f:checkInterFrame(AnimationFrame.InterpolateOffset))",
         "true\tfalse",
         "; Stand\n[Begin Action 0]\nLoopStart\n0,1, 0,0, 5, H\n\n[Begin Action 200]\n200,0, 0,0, 3", 1},
        {"local f = A:at(0):frameAt(0) f:setBlend(AnimationFrame.Addition, BlendTarget(256, 128)) "
         "print(f.blend, f.blendTarget.source, f.blendTarget.destination)",
         "1\t256\t128",
         "; Stand\n[Begin Action 0]\nLoopStart\n0,1, 0,0, 5, H, A1\n\n[Begin Action 200]\n200,0, 0,0, 3", 1},
        {"local f = A:at(0):frameAt(0) f.blend = AnimationFrame.Subtraction f.spriteGroup = 9 f.time = -1",
         "", "; Stand\n[Begin Action 0]\nLoopStart\n9,1, 0,0, -1, H, S\n\n[Begin Action 200]\n200,0, 0,0, 3",
         3},
        {"local a = A:at(0) a.name = 'Idle' a.number = 1 print(a.name, a.number, A:find(0, 'Idle'))",
         "Idle\t1\t0",
         "; Idle\n[Begin Action 1]\nLoopStart\n9,1, 0,0, -1, H, S\n\n[Begin Action 200]\n200,0, 0,0, 3", 2},
        {"A:at(0).name = '' print(A:at(0).name == '', A:find(0, 'Idle'))", "true\t-1",
         "[Begin Action 1]\nLoopStart\n9,1, 0,0, -1, H, S\n\n[Begin Action 200]\n200,0, 0,0, 3", 1},
        {"local a = A:add(300) print(a.number, A.count) local f = a:frameAdd() print(f.index, f.spriteGroup, "
         "f.time)",
         "300\t3\n0\t-1\t10",
         "[Begin Action 1]\nLoopStart\n9,1, 0,0, -1, H, S\n\n[Begin Action 200]\n200,0, 0,0, 3\n"
         "[Begin Action 300]\n-1,0, 0,0, 10\n",
         2},
        // A frame inserted before frame 0 comes before that frame's own lines.
        {"local f = A:at(2):frameInsert(0) f.spriteIndex = 4 print(f.index, A:at(2).frameCount)", "0\t2",
         "[Begin Action 1]\nLoopStart\n9,1, 0,0, -1, H, S\n\n[Begin Action 200]\n200,0, 0,0, 3\n"
         "[Begin Action 300]\n-1,4, 0,0, 10\n-1,0, 0,0, 10\n",
         2},
        {"local a = A:insert(1, 5) print(a.number, A:at(2).number)", "5\t200",
         "[Begin Action 1]\nLoopStart\n9,1, 0,0, -1, H, S\n\n[Begin Action 5]\n\n[Begin Action 200]\n"
         "200,0, 0,0, 3\n[Begin Action 300]\n-1,4, 0,0, 10\n-1,0, 0,0, 10\n",
         1},
        {"A:duplicate(2, 201) print(A.count, A:at(3).number)", "5\t201",
         "[Begin Action 1]\nLoopStart\n9,1, 0,0, -1, H, S\n\n[Begin Action 5]\n\n[Begin Action 200]\n"
         "200,0, 0,0, 3\n[Begin Action 201]\n200,0, 0,0, 3\n[Begin Action 300]\n-1,4, 0,0, 10\n-1,0, 0,0, "
         "10\n",
         1},
        {"A:move(1, 4) print(A:at(4).number)", "5",
         "[Begin Action 1]\nLoopStart\n9,1, 0,0, -1, H, S\n\n[Begin Action 200]\n200,0, 0,0, 3\n"
         "[Begin Action 201]\n200,0, 0,0, 3\n[Begin Action 300]\n-1,4, 0,0, 10\n-1,0, 0,0, 10\n"
         "[Begin Action 5]\n\n",
         1},
        // Positions outside the list change nothing.
        {"A:remove(5) A:remove(-1) A:remove(4294967296) A:move(0, 5) A:move(-1, 0) A:duplicate(9, 7) "
         "print(A.count)",
         "5",
         "[Begin Action 1]\nLoopStart\n9,1, 0,0, -1, H, S\n\n[Begin Action 200]\n200,0, 0,0, 3\n"
         "[Begin Action 201]\n200,0, 0,0, 3\n[Begin Action 300]\n-1,4, 0,0, 10\n-1,0, 0,0, 10\n"
         "[Begin Action 5]\n\n",
         0},
        {"A:remove(0) print(A.count, A:at(0).number)", "4\t200",
         "[Begin Action 200]\n200,0, 0,0, 3\n[Begin Action 201]\n200,0, 0,0, 3\n[Begin Action 300]\n"
         "-1,4, 0,0, 10\n-1,0, 0,0, 10\n[Begin Action 5]\n\n",
         1},
        // Emptied like any edit: one undo step brings the text back.
        {"A:clear() print(A.count)", "0", "", 1},
    };
    // The lambda is made inside the test, a class derived from the fixture, which is what lets it
    // call the protected animations.
    checkEdits(this, air(), edits, sizeof edits / sizeof *edits,
               [this](const std::string &script) { return animations(script); });
}

// With no action to follow, the new header goes after the document's one empty line, which stays
// as a blank first line. The action is found at position 0 by its number and has no frames yet.
TEST_F(AnimationsTest, AnActionAddedToAnEmptyDocument) {
    load(air(), QString());
    EXPECT_EQ(
        animations("local a = A:add(200) print(A.count, A:find(0, '200'), A:find(1, '200'), a.frameCount)"),
        "1\t0\t-1\t0");
    EXPECT_EQ(text(air()), "\n[Begin Action 200]\n");
    EXPECT_TRUE(air()->isModified());
}

// Kinds and positions are checked before they are narrowed: 4294967296 must
// not wrap round to the attack boxes (kind 0), nor 4294967297 to kind 1.
TEST_F(AnimationsTest, NumbersOutsideTheRangesGiveNil) {
    // The Clsn2 lines come before the Clsn1 lines on purpose: kind 0 must still give the attack
    // boxes, so a kind is not the order in the text.
    load(air(), QStringLiteral("[Begin Action 0]\nClsn2: 1\n  Clsn2[0] = 0,0, 1,1\nClsn1: 1\n"
                               "  Clsn1[0] = 0,0, 1,1\n0,0, 0,0, 5"));
    EXPECT_EQ(animations(
                  "local f = A:at(0):frameAt(0) print(f:hitBoxes(0).type, f:hitBoxes(1).type, f:hitBoxes(2), "
                  "f:hitBoxes(3))"),
              "0\t1\tnil\tnil");
    // Pieces of Lua source, evaluated by the script: 0/0 is NaN and 1e300 is beyond any integer
    // type. The text has one action, one frame and one attack box, so 4 is out of range as a
    // position as well as a kind, while -4294967296 would wrap to the valid 0.
    for (const char *number :
         {"-1", "4", "4294967296", "4294967297", "-4294967296", "2^53", "1e300", "0/0"}) {
        SCOPED_TRACE(number);
        const std::string n(number);
        EXPECT_EQ(animations("local f = A:at(0):frameAt(0) print(f:hitBoxes(" + n + "), f:hitBoxes(0):at(" +
                             n + "), A:at(" + n + "), A:at(0):frameAt(" + n + "))"),
                  "nil\tnil\tnil\tnil");
    }
    // Unsigned fields: -1 reads back as 4294967295.
    EXPECT_EQ(animations("A.currentIndex = -1 A:at(0).currentFrameIndex = -1 "
                         "print(A.currentIndex, A:at(0).currentFrameIndex)"),
              "4294967295\t4294967295");
    // Setting the current action and frame is not an edit of the text.
    EXPECT_FALSE(air()->isModified());
}

// An element whose line was removed waits in its pool, outside any document:
// calls on it are errors of the script, never edits through a document it no
// longer has.
TEST_F(AnimationsTest, ElementsOfRemovedLinesRefuseEveryCall) {
    load(air(),
         QStringLiteral("[Begin Action 0]\nClsn1: 1\n  Clsn1[0] = 0,0, 1,1\n0,0, 0,0, 5\n0,1, 0,0, 5"));
    // F, B and X are fetched while the frame still has its lines; removing it with its boxes then
    // leaves all three without a line.
    const std::string keep = "F = A:at(0):frameAt(0) B = F:hitBoxes(0) X = B:at(0) F:remove(true) ";
    const char *calls[] = {
        "F.time = 3",
        "print(F.time)",
        "F:remove(true)",
        "F:insertBox(0, Rect())",
        "F:setInterFrame(0, true)",
        "print(B.count)",
        "B:insert(Rect())",
        "B:clear()",
        "X.rect = Rect()",
        "print(X.index)",
    };
    // The script itself removes the frame, so every call needs the text loaded again.
    for (const char *call : calls) {
        load(air(),
             QStringLiteral("[Begin Action 0]\nClsn1: 1\n  Clsn1[0] = 0,0, 1,1\n0,0, 0,0, 5\n0,1, 0,0, 5"));
        EXPECT_NE(fails(keep + call).find("No matching overload found"), std::string::npos) << call;
        // Exactly the removal is left in the text: the frame and its box lines are gone and the
        // refused call added nothing.
        EXPECT_EQ(text(air()), "[Begin Action 0]\n0,1, 0,0, 5") << call;
    }
}

// Unlike positions, these values wrap instead of being refused, in the constructor and the setters
// alike: 70000 - 65536 = 4464 and 40000 - 65536 = -25536, while -1 fits and stays.
TEST_F(AnimationsTest, BlendTargetsAreSigned16BitValues) {
    EXPECT_EQ(ok("local t = BlendTarget() print(t.source, t.destination) "
                 "t = BlendTarget(-1, 70000) print(t.source, t.destination) "
                 "t.source = 40000 t.destination = 12 print(t.source, t.destination)"),
              "256\t256\n-1\t4464\n-25536\t12");
}

TEST_F(AnimationsTest, WrongCallsFailWithTheBindingsErrors) {
    load(air(), QString::fromUtf8(standAndPunch));
    // Each script breaks one rule: a missing flag, a table for a Rect, a string for a number, a
    // number for a string (not converted, as Lua's own functions would), and two assignments to
    // read-only properties. The blend target is set through setBlend instead.
    const struct {
        const char *script;
        const char *error;
    } calls[] = {
        {"A:at(0):remove()", "No matching overload found"},
        {"A:at(0):frameAt(0):insertBox(0, {})", "No matching overload found"},
        {"A:add('x')", "No matching overload found"},
        {"A:find(0, 200)", "No matching overload found"},
        {"A.count = 3", "property 'count' is read only"},
        {"A:at(0):frameAt(0).blendTarget = BlendTarget()", "property 'blendTarget' is read only"},
    };
    // The message runs the script a second time, but only when the check fails.
    for (const auto &call : calls)
        EXPECT_NE(fails(call.script).find(call.error), std::string::npos)
            << call.script << ": " << fails(call.script);
    // One load serves all the calls, so this shows that none of them changed the text.
    EXPECT_EQ(text(air()), standAndPunch);
}

TEST_F(AnimationsTest, FilesOfTheAnimationText) {
    load(air(), QString::fromUtf8(standAndPunch));
    const std::string dir = tkt::FreshDir("airfiles");
    // The second path lies in a folder that does not exist, and the failure comes back as false
    // rather than as a script error.
    EXPECT_EQ(animations("A:at(1).number = 210 print(A:toFile('" + dir +
                         "/copy.air', false, true), A:toFile('" + dir + "/none/x.air', false, true))"),
              "true\tfalse");
    EXPECT_TRUE(air()->isModified()); // a copy leaves the document as it was
    // Emptied first, so the two actions and the number 210 read below can only come from the file.
    load(air(), QString());
    // Lua evaluates the arguments from left to right: the count, number and flag are read after
    // the copy is loaded and before the missing file is tried. Loading leaves the document
    // unmodified.
    EXPECT_EQ(animations("print(A:fromFile('" + dir +
                         "/copy.air', 0, true), A.count, A:at(1).number, A.isModified, "
                         "A:fromFile('" +
                         dir + "/missing.air', 0, true))"),
              "true\t2\t210\tfalse\tfalse");
}

} // namespace
