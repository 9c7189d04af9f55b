// The animation document as scripts see it: actions, frames, collision-box
// declarations and boxes. Every member is one operation of the animation model,
// so a script edits the animation text as the editor's own commands do (one
// undo step per change, the modified flag, the model following the text).
#include "editor/project/qanimations.h"
#include "editor/project/qsyntaxtexteditor.h"
#include "editor/scripting/luaconvert.h"
#include "editor/scripting/qluamodel_parts.h"

#include <QRect>
#include <QTextDocument>

namespace {

using AnimationRef = ElementRef<QAnimation>;
using FrameRef = ElementRef<QAnimationFrame>;
using BoxesRef = ElementRef<QCollisionBoxes>;
using BoxRef = ElementRef<QCollisionBox>;

// A box's corners as a script's rectangle (left, top, right, bottom), both ways.
QRect rectOf(const QBoxRect &box) {
    // Built from two corner points, not from a width and a height, because QRect counts both
    // corners as inside: x1 = 0 and x2 = 9 give right() = 9 and width() = 10.
    return QRect(QPoint(box.x1, box.y1), QPoint(box.x2, box.y2));
}
// QRect's right() and bottom() are the last column and row, so the corners come back unchanged
// from rectOf. An empty Rect() of a script has right and bottom at -1 and becomes the corners 0,
// 0, -1, -1.
QBoxRect boxOf(const QRect &rect) {
    return QBoxRect(rect.left(), rect.top(), rect.right(), rect.bottom());
}

// TextElement

void removeElement(QTextElement *element, bool whole) {
    element->remove(whole);
}

// Animations

quint32 animationsCount(const QAnimations *animations) {
    return scriptUnsigned(animations->count());
}
// Indexes cross as unsigned numbers, so a model index of -1 reaches the script as 4294967295.
quint32 animationsCurrentIndex(const QAnimations *animations) {
    return scriptUnsigned(animations->currentIndex());
}
// The cast undoes that conversion: a script that saved 4294967295 and writes it back hands -1 to
// the model.
void setAnimationsCurrentIndex(QAnimations *animations, quint32 index) {
    animations->setCurrentIndex(static_cast<int>(index));
}
bool animationsModified(QAnimations *animations) {
    return animations->isModified();
}
// The index arrives as a Lua number and scriptIndex settles whether it names one of the `count()`
// actions. With three actions 0 to 2 are found; 3 or -1 gives a negative result and a reference to
// nothing, and the model is not asked.
AnimationRef animationAt(const QAnimations *animations, lua_Number i) {
    const int index = scriptIndex(i, animations->count());
    return AnimationRef(index < 0 ? nullptr : animations->at(index));
}
AnimationRef addAnimation(QAnimations *animations, int number) {
    return AnimationRef(animations->add(number));
}
// Past the end (a negative number included) appends.
AnimationRef insertAnimation(QAnimations *animations, lua_Number i, int number) {
    // Unlike in animationAt, the negative result is not filtered out here: insert receives it and
    // takes it as the order to append. With three actions, index 3 therefore adds a fourth at the
    // end.
    return AnimationRef(animations->insert(scriptIndex(i, animations->count()), number));
}
// Deletes the whole text as one edit of the document: undone like any other,
// marking it modified, and keeping its file.
void clearAnimations(QAnimations *animations) {
    QSyntaxTextEditor *document = animations->document();
    // An empty text returns before an edit is made, so clearing twice does not add a second undo
    // step.
    if (!document || document->document()->isEmpty()) return;
    QElementCursor cursor = document->cursor();
    // Position 0 drops any selection, then the move to the end keeps the anchor and so selects the
    // whole text. QTextDocument::clear() would empty the text too, but it also throws away the
    // undo history.
    cursor.setPosition(0);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}
void removeAnimation(QAnimations *animations, lua_Number i) {
    const int index = scriptIndex(i, animations->count());
    // The test has to precede the cast, since -1 as uint would be 4294967295. An index outside the
    // list is ignored without an error.
    if (index >= 0) animations->remove(uint(index));
}
void duplicateAnimation(QAnimations *animations, lua_Number i, int number) {
    const int index = scriptIndex(i, animations->count());
    if (index >= 0) animations->duplicate(index, number);
}
// Both positions are checked against the count before anything moves, so `to` must be the index of
// an existing action: with three actions, move(0, 3) does nothing and move(0, 2) is carried out.
void moveAnimation(QAnimations *animations, lua_Number from, lua_Number to) {
    const int first = scriptIndex(from, animations->count());
    const int second = scriptIndex(to, animations->count());
    if (first >= 0 && second >= 0) animations->move(uint(first), uint(second));
}
int findAnimation(const QAnimations *animations, lua_Number start, const QString &text) {
    const int from = scriptIndex(start, animations->count());
    return from < 0 ? -1 : animations->find(from, text);
}
bool animationsFromFile(QAnimations *animations, const QString &path, quint32 codePage, bool keepName) {
    return animations->fromFile(path, static_cast<int>(codePage), keepName);
}
bool animationsToFile(QAnimations *animations, const QString &path, bool forceUtf8, bool asCopy) {
    return animations->toFile(path, forceUtf8, asCopy);
}

// Animation

int animationNumber(const QAnimation *animation) {
    return animation->number();
}
void setAnimationNumber(QAnimation *animation, int number) {
    animation->setNumber(number);
}
QString animationName(const QAnimation *animation) {
    return animation->name();
}
void setAnimationName(QAnimation *animation, const QString &name) {
    animation->setName(name);
}
quint32 currentFrameIndex(const QAnimation *animation) {
    return scriptUnsigned(animation->currentFrameIndex());
}
void setCurrentFrameIndex(QAnimation *animation, quint32 index) {
    animation->setCurrentFrameIndex(static_cast<int>(index));
}
quint32 frameCount(const QAnimation *animation) {
    return scriptUnsigned(animation->frameCount());
}
FrameRef frameAt(const QAnimation *animation, lua_Number i) {
    const int index = scriptIndex(i, animation->frameCount());
    return FrameRef(index < 0 ? nullptr : animation->frameAt(index));
}
FrameRef frameAdd(QAnimation *animation) {
    return FrameRef(animation->frameAdd());
}
FrameRef frameInsert(QAnimation *animation, lua_Number i) {
    // A negative result is passed on, as in insertAnimation, so frameInsert and not this function
    // decides where such a frame goes.
    return FrameRef(animation->frameInsert(scriptIndex(i, animation->frameCount())));
}

// AnimationFrame: every writable property stores its field and rewrites the
// line when something changed.

AnimationRef frameParent(const QAnimationFrame *frame) {
    // A frame outside any action has a null `animation`, and the script then gets a reference to
    // nothing.
    return AnimationRef(frame->animation);
}
// 0 for a frame outside any action, 4294967295 when its action does not list it.
quint32 frameIndex(const QAnimationFrame *frame) {
    // The first frame of an action also has index 0, so a script has to look at `parent` to tell
    // it from a frame without an action.
    return frame->animation ? scriptUnsigned(frame->index()) : 0;
}

// Each use makes a pair of free functions, get_ and set_, named after the getter alone. That is
// why the pair for `blend` is get_blend and set_blend although the setter it calls is setTrans;
// animationClasses refers to the functions by these names.
#define FRAME_INT_PROPERTY(getter, setter)                                                                   \
    int get_##getter(const QAnimationFrame *frame) {                                                         \
        return frame->getter();                                                                              \
    }                                                                                                        \
    void set_##getter(QAnimationFrame *frame, int value) {                                                   \
        frame->setter(value);                                                                                \
    }
FRAME_INT_PROPERTY(spriteGroup, setSpriteGroup)
FRAME_INT_PROPERTY(spriteIndex, setSpriteIndex)
FRAME_INT_PROPERTY(offsetX, setOffsetX)
FRAME_INT_PROPERTY(offsetY, setOffsetY)
FRAME_INT_PROPERTY(time, setTime)
FRAME_INT_PROPERTY(blend, setTrans)
#undef FRAME_INT_PROPERTY

quint32 frameFlip(const QAnimationFrame *frame) {
    return scriptUnsigned(frame->flip());
}
// The numbers are those of the `flip` enumeration in animationClasses, where Both (3) is
// Vertically (1) and Horizontally (2) added together.
void setFrameFlip(QAnimationFrame *frame, quint32 flip) {
    frame->setFlip(static_cast<int>(flip));
}

#define FRAME_REAL_PROPERTY(getter, setter)                                                                  \
    double get_##getter(const QAnimationFrame *frame) {                                                      \
        return frame->getter();                                                                              \
    }                                                                                                        \
    void set_##getter(QAnimationFrame *frame, double value) {                                                \
        frame->setter(value);                                                                                \
    }
FRAME_REAL_PROPERTY(scaleX, setScaleX)
FRAME_REAL_PROPERTY(scaleY, setScaleY)
FRAME_REAL_PROPERTY(angle, setAngle)
#undef FRAME_REAL_PROPERTY

QBlendTarget frameBlendTarget(const QAnimationFrame *frame) {
    // The result is a copy. A script that changes `frame.blendTarget.source` changes only that
    // copy; to alter the frame it has to pass the edited target to setBlend.
    return frame->blendTarget();
}
void setFrameBlend(QAnimationFrame *frame, int kind, const QBlendTarget &target) {
    frame->setBlend(kind, target);
}
bool checkInterFrame(const QAnimationFrame *frame, int kind) {
    return frame->checkInterFrame(kind);
}
void setInterFrame(QAnimationFrame *frame, int kind, bool on) {
    frame->setInterFrame(kind, on);
}
// Kinds 0 to 3; any other number, however large, has no declaration.
BoxesRef frameHitBoxes(const QAnimationFrame *frame, lua_Number kind) {
    // The 4 is the number of values in the `kinds` enumeration of HitBoxes; the two have to change
    // together.
    const int type = scriptIndex(kind, 4);
    return BoxesRef(type < 0 ? nullptr : frame->hitBoxes(type));
}
BoxRef insertBox(QAnimationFrame *frame, int kind, const QRect &box) {
    return BoxRef(frame->insertBox(kind, boxOf(box)));
}

// HitBoxes

FrameRef boxesParent(const QCollisionBoxes *boxes) {
    return FrameRef(boxes->frame);
}
int boxesType(const QCollisionBoxes *boxes) {
    return boxes->type();
}
quint32 boxesCount(const QCollisionBoxes *boxes) {
    return scriptUnsigned(boxes->count());
}
BoxRef boxAt(const QCollisionBoxes *boxes, lua_Number i) {
    const int index = scriptIndex(i, boxes->count());
    return BoxRef(index < 0 ? nullptr : boxes->at(index));
}
BoxRef insertIntoBoxes(QCollisionBoxes *boxes, const QRect &box) {
    return BoxRef(boxes->insert(boxOf(box)));
}
void clearBoxes(QCollisionBoxes *boxes) {
    boxes->clear();
}

// HitBox

BoxesRef boxParent(const QCollisionBox *box) {
    return BoxesRef(box->hitBoxes);
}
// 0 without a declaration, 4294967295 when the declaration does not list it.
quint32 boxIndex(const QCollisionBox *box) {
    return box->hitBoxes ? scriptUnsigned(box->index()) : 0;
}
QRect boxRect(const QCollisionBox *box) {
    // Scripts get a copy, so setting `box.rect.left` leaves the box alone; they have to take the
    // rectangle, change it and assign it to `rect` as a whole.
    return rectOf(box->rect());
}
void setBoxRect(QCollisionBox *box, const QRect &rect) {
    box->setRect(boxOf(rect));
}

// BlendTarget: two factors kept as signed 16-bit numbers.

int blendSource(const QBlendTarget &target) {
    // A stored 65535 reads as -1 and 40000 as -25536, while 0 to 32767 read as they are.
    return qint16(target.source);
}
void setBlendSource(QBlendTarget &target, int value) {
    // Only the low 16 bits are kept: -1 is stored as 65535 and reads back as -1, but 70000 is
    // stored as 4464.
    target.source = quint16(value);
}
int blendDestination(const QBlendTarget &target) {
    return qint16(target.destination);
}
void setBlendDestination(QBlendTarget &target, int value) {
    // Same reduction as for the source, and as there only the target in the script's hands
    // changes, not a frame it was read from.
    target.destination = quint16(value);
}

} // namespace

// Describes the classes but registers nothing by itself: the caller has to put the returned scope
// into a luabind module. No class here has a constructor registered, so scripts cannot create
// these objects and work with the ones they are given.
luabind::scope animationClasses() {
    using namespace luabind;
    // TextElement has to come first, because luabind looks a base class up while registering a
    // derived one. Animation, AnimationFrame, HitBoxes and HitBox name it as their base and get
    // `remove` from it; Animations does not and has its own `remove`, which takes an index.
    return class_<QTextElement>("TextElement").def("remove", &removeElement),
           class_<QAnimations>("Animations")
               .property("count", &animationsCount)
               .property("currentIndex", &animationsCurrentIndex, &setAnimationsCurrentIndex)
               .property("isModified", &animationsModified)
               .def("at", &animationAt)
               .def("add", &addAnimation)
               .def("insert", &insertAnimation)
               .def("clear", &clearAnimations)
               .def("remove", &removeAnimation)
               .def("duplicate", &duplicateAnimation)
               .def("move", &moveAnimation)
               .def("find", &findAnimation)
               .def("fromFile", &animationsFromFile)
               .def("toFile", &animationsToFile),
           class_<QAnimation, QTextElement>("Animation")
               .property("number", &animationNumber, &setAnimationNumber)
               .property("name", &animationName, &setAnimationName)
               .property("currentFrameIndex", &currentFrameIndex, &setCurrentFrameIndex)
               .property("frameCount", &frameCount)
               .def("frameAt", &frameAt)
               .def("frameAdd", &frameAdd)
               .def("frameInsert", &frameInsert),
           class_<QAnimationFrame, QTextElement>("AnimationFrame")
               .enum_("blend")[value("None", 0), value("Addition", 1), value("Subtraction", 2)]
               .enum_("flip")[value("Vertically", 1), value("Horizontally", 2), value("Both", 3)]
               .enum_("interFrame")[value("LoopStart", 0), value("InterpolateBlend", 1),
                                    value("InterpolateOffset", 2), value("InterpolateScale", 3),
                                    value("InterpolateAngle", 4)]
               .property("parent", &frameParent)
               .property("index", &frameIndex)
               .property("spriteGroup", &get_spriteGroup, &set_spriteGroup)
               .property("spriteIndex", &get_spriteIndex, &set_spriteIndex)
               .property("offsetX", &get_offsetX, &set_offsetX)
               .property("offsetY", &get_offsetY, &set_offsetY)
               .property("time", &get_time, &set_time)
               .property("flip", &frameFlip, &setFrameFlip)
               .property("scaleX", &get_scaleX, &set_scaleX)
               .property("scaleY", &get_scaleY, &set_scaleY)
               .property("angle", &get_angle, &set_angle)
               .property("blend", &get_blend, &set_blend)
               .property("blendTarget", &frameBlendTarget)
               .def("setBlend", &setFrameBlend)
               .def("checkInterFrame", &checkInterFrame)
               .def("setInterFrame", &setInterFrame)
               .def("hitBoxes", &frameHitBoxes)
               .def("insertBox", &insertBox),
           class_<QCollisionBoxes, QTextElement>("HitBoxes")
               .enum_("kinds")[value("Attack", 0), value("Collision", 1), value("AttackDefault", 2),
                               value("CollisionDefault", 3)]
               .property("parent", &boxesParent)
               .property("type", &boxesType)
               .property("count", &boxesCount)
               .def("at", &boxAt)
               .def("insert", &insertIntoBoxes)
               .def("clear", &clearBoxes),
           class_<QCollisionBox, QTextElement>("HitBox")
               .property("parent", &boxParent)
               .property("index", &boxIndex)
               .property("rect", &boxRect, &setBoxRect);
}

// Unlike the classes above, BlendTarget can be made by a script, with or without factors, because
// setBlend needs one as an argument.
luabind::scope blendTargetClass() {
    using namespace luabind;
    return class_<QBlendTarget>("BlendTarget")
        .def(constructor<>())
        .def(constructor<quint16, quint16>())
        .property("source", &blendSource, &setBlendSource)
        .property("destination", &blendDestination, &setBlendDestination);
}
