/*
 * Drives the animations editor: it builds the actions and value controls from tables, keeps the
 * selected animation and frame in step between model, canvas and controls, and plays the animation
 * by timer. A change of selection runs from the scroll bars through selPosChanged and
 * frameSelPosChanged, which move the model and canvas first and then show the new values by
 * signals. Those signals set widgets that answer with their own change signals, so they are mostly
 * sent while a Guard lives, and the selection and playback slots return at once when guard is set.
 * The canvas, when there is one, is the source of the current animation and frame. activate
 * connects the model, canvas and organizer, and deactivate stops playback and disconnects them.
 */
#include "editor/editors/animations/qanimationseditor.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QScrollBar>
#include <QTextDocument>

#include <limits>

#include "editor/editors/animations/animdialogs.h"
#include "editor/editors/canvas/canvasdialogs.h"
#include "editor/editors/canvas/qgraphicworkspace.h"
#include "editor/editors/canvas/qspriteseditordata.h"
#include "editor/editors/canvas/qsprrender.h"
#include "editor/frame/qinterface.h"
#include "editor/model/qsprites.h"
#include "editor/project/qanimations.h"
#include "editor/project/qdefinitions.h"
#include "editor/project/qproject.h"
#include "editor/project/qsyntaxtexteditor.h"
#include "editor/settings/qtarkomodel.h"
#include "editor/settings/qtranslationunit.h"
#include "editor/settings/shellhelpers.h"
#include "editor/widgets/qinterfacecontrol.h"
#include "editor/widgets/qtexteditor.h"
#include "editor/widgets/texteditoroptions.h"
#include "editor/language/qsyntaxprocessor.h"

namespace {

using Control = QInterfaceControlWidget;
using Base = QInterfaceControlWidgetBase;

// A plain QSpinBox stops at 0 and 99, so the number, offset and time fields get the whole int
// range. Negative times must pass too, since playback treats them as frames that do not end.
const Base::SpinBoxRange intRange{.minimum = std::numeric_limits<int>::min(),
                                  .maximum = std::numeric_limits<int>::max()};
// The lower bound lets -1 through besides the unsigned 16-bit values, so a frame holding -1 is
// shown as it is and not clamped to 0.
const Base::SpinBoxRange spriteRange{.minimum = -1, .maximum = 65535};
const Base::SpinBoxRange factorRange{.minimum = 0, .maximum = 256};
const Base::DoubleSpinBoxRange scaleRange{.minimum = 0.0, .maximum = 100.0, .singleStep = 0.1};
const Base::DoubleSpinBoxRange angleRange{.minimum = -99999.0, .maximum = 99999.0, .singleStep = 1.0};
// The editor's texts: its block of the translation table (QTranslationUnit), in the table's
// order from the editor's title on.
enum AirText : unsigned {
    // The ids count up from here without gaps, so a row put in the middle shifts every id after it
    // and must match the same shift in the translation table.
    TextAnimations = 140,
    TextNew,
    TextOpen,
    TextSave,
    TextSaveAs,
    TextTextMode,
    TextAdd,
    TextDelete,
    TextDuplicate,
    TextEditAsText,
    TextSaveGif,
    TextPlay,
    TextStop,
    TextAddFrame,
    TextDeleteFrame,
    TextTimeToNextFrames,
    TextFlipToNextFrames,
    TextTransparencyToNextFrames,
    TextAlignmentTool,
    TextAddClsn1,
    TextAddClsn2,
    TextDeleteClsns,
    TextDeleteAllClsns,
    TextDeleteAnimationClsns,
    TextSwitchClsnType,
    TextSwitchClsnDefault,
    TextCopyPreviousClsns,
    TextClsnsToAllInstances,
    TextImport,
    TextNumberLabel,
    TextNameLabel,
    TextFramesLabel,
    TextGroupLabel,
    TextIndexLabel,
    TextXAxisLabel,
    TextYAxisLabel,
    TextMoveLeft,
    TextMoveUp,
    TextMoveRight,
    TextMoveDown,
    TextTimeLabel,
    TextFlipLabel,
    TextTransparencyLabel,
    TextSourceLabel,
    TextDestLabel,
    TextLoopStart,
    TextXScaleLabel,
    TextYScaleLabel,
    TextAngleLabel,
    TextInterpolateLabel,
    TextOffset,
    TextBlend,
    TextScale,
    TextAngle,
    TextVertically,
    TextHorizontally,
    TextBoth,
    TextAddition,
    TextSubtraction,
    TextPreviousAnimation,
    TextNextAnimation,
    TextPreviousFrame,
    TextNextFrame
};
// Counts the rows: 63 texts from 140 end at 202. An added or dropped row stops the build here, but
// two swapped rows do not, so the order still has to be checked by hand.
static_assert(TextNextFrame == 202, "the animations editor's block of the translation table ends at 202");

// The position in the list is the number exchanged with the frame, since emitFrameValues sends
// flip() and blend() as they are; reordering the items would change what a stored value shows. The
// end mark is needed because the list is passed as a bare pointer without a length.
const unsigned flipItems[] = {Base::noText, TextVertically, TextHorizontally, TextBoth, Base::endOfItems};
const unsigned transItems[] = {Base::noText, TextAddition, TextSubtraction, Base::endOfItems};

// Playback waits 15 ms per tick; a time too long for the timer waits as long as it can.
int tickInterval(int ticks) {
    // The product is taken in 64 bits before it is capped: 4 ticks give 60 ms, while 200000000
    // ticks give 3000000000, which would overflow an int and instead becomes 2147483647.
    return int(qMin<qint64>(qint64(ticks) * 15, std::numeric_limits<int>::max()));
}

// Connects only when the sender declares the signal: the organizer and the
// workspace's dialog may be absent or of another kind.
void reconnectIf(QObject *sender, const char *signal, QObject *receiver, const char *slot) {
    if (!sender) return;
    // SIGNAL() puts a code digit in front of the signature. The lookup wants the text without it,
    // hence the + 1, while the connect call below needs the string with the digit still on.
    const QByteArray normalized = QMetaObject::normalizedSignature(signal + 1);
    if (sender->metaObject()->indexOfSignal(normalized.constData()) < 0) return;
    reconnect(sender, signal, receiver, slot);
}

// Runs the same lookup as reconnectIf, because Qt prints a warning when asked to disconnect a
// signal the sender does not declare.
void disconnectIf(QObject *sender, const char *signal, QObject *receiver, const char *slot) {
    if (!sender) return;
    const QByteArray normalized = QMetaObject::normalizedSignature(signal + 1);
    if (sender->metaObject()->indexOfSignal(normalized.constData()) < 0) return;
    QObject::disconnect(sender, signal, receiver, slot);
}

} // namespace

// The order matters: the menu must exist before createActions fills it, and the text dialog must
// exist before applyConfig, setProject or retranslate is called, as these use it without a test.
// Without a frame there is no canvas, no window and no actions.
QAnimationsEditor::QAnimationsEditor() {
    QInterface *frame = QInterface::instance();
    graphic = frame ? qobject_cast<QGraphicWorkspace *>(frame->workspace(QWorkspaceType::Graphic)) : nullptr;
    QMainWindow *window = frame ? frame->window() : nullptr;
    // The timer repeats by itself; playTimeOut only gives it a new interval for each frame.
    timer.setSingleShot(false);
    connect(&timer, &QTimer::timeout, this, &QAnimationsEditor::playTimeOut);
    textDialog_ = new AnimEditTxt(window);
    connect(textDialog_, &AnimEditTxt::updateFromText, this, &QAnimationsEditor::updateFromText);
    if (window) {
        QMenuBar *bar = window->menuBar();
        menu_ = new QMenu(bar);
        const QList<QAction *> menus = bar->actions();
        // Puts the menu before the last two: with five menus the index is 3, so it goes in front
        // of the fourth. With fewer than two, the null position makes insertMenu append.
        bar->insertMenu(menus.size() >= 2 ? menus.at(menus.size() - 2) : nullptr, menu_);
    } else {
        menu_ = new QMenu;
    }
    createActions();
    createControls();
}

QAnimationsEditor::~QAnimationsEditor() {
    timer.stop();
    // With a main window the dialog is its child. Deleting it here also takes it off the window's
    // list of children, so the window does not delete it again.
    delete textDialog_;
}

// Finds an action by the name it was registered under; null when there is no frame.
QAction *QAnimationsEditor::action(const char *name) const {
    QInterface *frame = QInterface::instance();
    return frame ? frame->actions()->findAction(QLatin1String(name)) : nullptr;
}

// Creates the actions from one table, with this editor as the receiver of the slots and the source
// of the enabling signals. Slots and signals are given as strings, so a misspelt name is found
// only when the program runs, not when it is built.
void QAnimationsEditor::createActions() {
    QInterface *frame = QInterface::instance();
    if (!frame) return;
    QActionManager *manager = frame->actions();
    struct Entry {
        const char *name;
        unsigned textId;
        bool checkable;
        const char *slot;
        // The signal of this editor that switches the action on and off, or null for an action not
        // tied to any state.
        const char *enabler;
        bool inMenu;
        bool separatorBefore;
    };
    const char *always = nullptr;
    const char *en = SIGNAL(enabled(bool));
    // Frame actions follow frameEnabled, which is also sent as false when playback starts, so
    // frames cannot be edited from these actions while they run.
    const char *fe = SIGNAL(frameEnabled(bool));
    // The order of the rows is the order in the menu. The last eight rows stay out of the menu and
    // are reachable only through the controls registered for them below.
    const Entry entries[] = {
        {"air_new", TextNew, false, SLOT(clear()), always, true, false},
        {"air_open", TextOpen, false, SLOT(open()), always, true, false},
        {"air_save", TextSave, false, SLOT(save()), always, true, false},
        {"air_saveas", TextSaveAs, false, SLOT(saveAs()), always, true, false},
        {"air_text_mode", TextTextMode, true, SLOT(txtModeChanged(bool)), always, true, true},
        {"air_add", TextAdd, false, SLOT(add()), SIGNAL(enabled2(bool)), true, true},
        {"air_delete", TextDelete, false, SLOT(del()), en, true, false},
        {"air_duplicate", TextDuplicate, false, SLOT(duplicate()), en, true, false},
        {"air_edit_text", TextEditAsText, false, SLOT(editText()), en, true, false},
        {"air_save_gif", TextSaveGif, false, SLOT(saveGIF()), en, true, false},
        {"air_play", TextPlay, true, SLOT(playChanged(bool)), en, true, false},
        {"air_stop", TextStop, true, SLOT(stopChanged(bool)), en, true, false},
        {"air_frame_add", TextAddFrame, false, SLOT(frameAdd()), en, true, true},
        {"air_frame_delete", TextDeleteFrame, false, SLOT(frameDel()), fe, true, false},
        {"air_frameall_time", TextTimeToNextFrames, false, SLOT(frameAllTime()), fe, true, false},
        {"air_frameall_flip", TextFlipToNextFrames, false, SLOT(frameAllFlip()), fe, true, false},
        {"air_frameall_trans", TextTransparencyToNextFrames, false, SLOT(frameAllTrans()), fe, true, false},
        {"air_frame_align", TextAlignmentTool, false, SLOT(frameAlign()), fe, true, false},
        {"air_clsn_add1", TextAddClsn1, true, SLOT(clsnAdd1Changed(bool)), fe, true, true},
        {"air_clsn_add2", TextAddClsn2, true, SLOT(clsnAdd2Changed(bool)), fe, true, false},
        {"air_clsn_del", TextDeleteClsns, false, SLOT(clsnDel()), fe, true, false},
        {"air_clsn_delall", TextDeleteAllClsns, false, SLOT(clsnDelAll()), fe, true, false},
        {"air_clsn_delall_anim", TextDeleteAnimationClsns, false, SLOT(clsnDelAllAnim()), fe, true, false},
        {"air_clsn_type", TextSwitchClsnType, false, SLOT(clsnSwType()), fe, true, false},
        {"air_clsn_default", TextSwitchClsnDefault, false, SLOT(clsnSwDef()), fe, true, false},
        {"air_clsn_prev", TextCopyPreviousClsns, false, SLOT(clsnPrev()), fe, true, false},
        {"air_clsn_allinst", TextClsnsToAllInstances, false, SLOT(clsnAllInst()), fe, true, false},
        {"air_import_proj", TextImport, false, SLOT(projImport()), always, true, true},
        {"air_pos_left", TextMoveLeft, false, SLOT(axisLeft()), fe, false, false},
        {"air_pos_up", TextMoveUp, false, SLOT(axisUp()), fe, false, false},
        {"air_pos_right", TextMoveRight, false, SLOT(axisRight()), fe, false, false},
        {"air_pos_down", TextMoveDown, false, SLOT(axisDown()), fe, false, false},
        {"air_prev_anim", TextPreviousAnimation, false, SLOT(prevAnim()), en, false, false},
        {"air_next_anim", TextNextAnimation, false, SLOT(nextAnim()), en, false, false},
        {"air_prev_frame", TextPreviousFrame, false, SLOT(prevFrame()), fe, false, false},
        {"air_next_frame", TextNextFrame, false, SLOT(nextFrame()), fe, false, false},
    };
    for (const Entry &e : entries) {
        QAction *a =
            manager->createAction({actionContextOf(QProjectFileType::AirFile)}, QLatin1String(e.name),
                                  e.textId, e.checkable, this, e.slot, e.enabler);
        if (e.inMenu) {
            if (e.separatorBefore) menu_->addSeparator();
            menu_->addAction(a);
        }
        // Registers the action as a control under the same name, so a layout can place it like a
        // spin box or label, whether or not it is in the menu.
        frame->addControl(QLatin1String(e.name), new QInterfaceControlAction(a));
    }
    // Kept because the mode and playback code asks for their checked state often. Without a frame
    // this point is not reached, so users of these pointers test them for null.
    textModeAction = action("air_text_mode");
    playAction = action("air_play");
    stopAction = action("air_stop");
    clsnAdd1Action = action("air_clsn_add1");
    clsnAdd2Action = action("air_clsn_add2");
}

// Builds the value controls from one table. Each row ties a widget both ways: the slot takes what
// the user enters and the shows signal puts the editor's value into the widget, which is why
// values are sent under a Guard.
void QAnimationsEditor::createControls() {
    QInterface *frame = QInterface::instance();
    if (!frame) return;
    struct Entry {
        const char *name;
        int kind;
        unsigned textId;
        const char *slot;
        // The signal that carries the editor's value to the widget; its argument type has to fit
        // the widget's value, such as int for a spin box and double for a double spin box.
        const char *shows;
        const char *enabler;
        // Read according to kind: a range for spin boxes, an item list for combo boxes. The type
        // is lost in the void pointer, so a wrong pairing is not caught by the compiler. The
        // targets are constants of this file and outlive the controls.
        const void *params;
    };
    const char *en = SIGNAL(enabled(bool));
    const char *fe = SIGNAL(frameEnabled(bool));
    // The source and destination factors have a signal of their own, because they apply only to a
    // frame that blends.
    const char *te = SIGNAL(transEnabled(bool));
    // Scale, angle and interpolation are enabled only when the project's version passes
    // newFeatures().
    const char *nw = SIGNAL(enableNew(bool));
    const unsigned none = Base::noText;
    // The rows are wider than the code around them: one row a line.
    // clang-format off
    const Entry entries[] = {
        {"air_sel", Base::ScrollBar, none, SLOT(selPosChanged(int)), SIGNAL(setSelPos(int)), nullptr, nullptr},
        {"air_sel_lb", Base::Label, none, nullptr, SIGNAL(setPosText(QString)), nullptr, nullptr},
        {"air_number_lb", Base::Label, TextNumberLabel, nullptr, nullptr, nullptr, nullptr},
        {"air_number", Base::SpinBox, none, SLOT(numChanged(int)), SIGNAL(setNumber(int)), en, &intRange},
        {"air_name_lb", Base::Label, TextNameLabel, nullptr, nullptr, nullptr, nullptr},
        {"air_name", Base::LineEdit, none, SLOT(nameChanged(QString)), SIGNAL(setName(QString)), en, nullptr},
        {"air_frame_lb", Base::Label, TextFramesLabel, nullptr, nullptr, nullptr, nullptr},
        {"air_frame_sel", Base::ScrollBar, none, SLOT(frameSelPosChanged(int)), SIGNAL(setFrameSelPos(int)), nullptr, nullptr},
        {"air_frame_sel_lb", Base::Label, none, nullptr, SIGNAL(setFramePosText(QString)), nullptr, nullptr},
        {"air_frame_grp_lb", Base::Label, TextGroupLabel, nullptr, nullptr, nullptr, nullptr},
        {"air_frame_grp", Base::SpinBox, none, SLOT(frameGrpChanged(int)), SIGNAL(setFrameGrp(int)), fe, &spriteRange},
        {"air_frame_num_lb", Base::Label, TextIndexLabel, nullptr, nullptr, nullptr, nullptr},
        {"air_frame_num", Base::SpinBox, none, SLOT(frameNumChanged(int)), SIGNAL(setFrameNum(int)), fe, &spriteRange},
        {"air_frame_xaxis_lb", Base::Label, TextXAxisLabel, nullptr, nullptr, nullptr, nullptr},
        {"air_frame_xaxis", Base::SpinBox, none, SLOT(frameXChanged(int)), SIGNAL(setFrameX(int)), fe, &intRange},
        {"air_frame_yaxis_lb", Base::Label, TextYAxisLabel, nullptr, nullptr, nullptr, nullptr},
        {"air_frame_yaxis", Base::SpinBox, none, SLOT(frameYChanged(int)), SIGNAL(setFrameY(int)), fe, &intRange},
        {"air_frame_time_lb", Base::Label, TextTimeLabel, nullptr, nullptr, nullptr, nullptr},
        {"air_frame_time", Base::SpinBox, none, SLOT(frameTimeChanged(int)), SIGNAL(setFrameTime(int)), fe, &intRange},
        {"air_frame_flip_lb", Base::Label, TextFlipLabel, nullptr, nullptr, nullptr, nullptr},
        {"air_frame_flip", Base::ComboBox, none, SLOT(frameFlipChanged(int)), SIGNAL(setFrameFlip(int)), fe, flipItems},
        {"air_frame_trans_lb", Base::Label, TextTransparencyLabel, nullptr, nullptr, nullptr, nullptr},
        {"air_frame_trans", Base::ComboBox, none, SLOT(frameTransChanged(int)), SIGNAL(setFrameTrans(int)), fe, transItems},
        {"air_frame_transsrc_lb", Base::Label, TextSourceLabel, nullptr, nullptr, nullptr, nullptr},
        {"air_frame_transsrc", Base::SpinBox, none, SLOT(frameSrcChanged(int)), SIGNAL(setFrameSrc(int)), te, &factorRange},
        {"air_frame_transdst_lb", Base::Label, TextDestLabel, nullptr, nullptr, nullptr, nullptr},
        {"air_frame_transdst", Base::SpinBox, none, SLOT(frameDstChanged(int)), SIGNAL(setFrameDst(int)), te, &factorRange},
        {"air_frame_loop", Base::CheckBox, TextLoopStart, SLOT(frameLoopChanged(bool)), SIGNAL(setFrameLoop(bool)), fe, nullptr},
        {"air_frame_xscale_lb", Base::Label, TextXScaleLabel, nullptr, nullptr, nw, nullptr},
        {"air_frame_xscale", Base::DoubleSpinBox, none, SLOT(frameScaleXChanged(double)), SIGNAL(setFrameScaleX(double)), nw, &scaleRange},
        {"air_frame_yscale_lb", Base::Label, TextYScaleLabel, nullptr, nullptr, nw, nullptr},
        {"air_frame_yscale", Base::DoubleSpinBox, none, SLOT(frameScaleYChanged(double)), SIGNAL(setFrameScaleY(double)), nw, &scaleRange},
        {"air_frame_angle_lb", Base::Label, TextAngleLabel, nullptr, nullptr, nw, nullptr},
        {"air_frame_angle", Base::DoubleSpinBox, none, SLOT(frameAngleChanged(double)), SIGNAL(setFrameAngle(double)), nw, &angleRange},
        {"air_frame_intp", Base::Label, TextInterpolateLabel, nullptr, nullptr, nw, nullptr},
        {"air_frame_intp_offset", Base::CheckBox, TextOffset, SLOT(frameIOffsetChanged(bool)), SIGNAL(setFrameIOffset(bool)), nw, nullptr},
        {"air_frame_intp_blend", Base::CheckBox, TextBlend, SLOT(frameIBlendChanged(bool)), SIGNAL(setFrameIBlend(bool)), nw, nullptr},
        {"air_frame_intp_scale", Base::CheckBox, TextScale, SLOT(frameIScaleChanged(bool)), SIGNAL(setFrameIScale(bool)), nw, nullptr},
        {"air_frame_intp_angle", Base::CheckBox, TextAngle, SLOT(frameIAngleChanged(bool)), SIGNAL(setFrameIAngle(bool)), nw, nullptr},
    };
    // clang-format on
    for (const Entry &e : entries)
        frame->addControl(QLatin1String(e.name),
                          new Control(e.kind, e.textId, this, e.slot, e.shows, e.enabler, e.params));
    // Lets the selector take the keyboard focus by click, Tab or wheel, so that the keys can step
    // through the animations.
    if (QWidget *sel = frame->controlWidget(QStringLiteral("air_sel"), 0))
        sel->setFocusPolicy(Qt::WheelFocus);
    for (const char *name : {"air_sel", "air_frame_sel"})
        if (auto *bar = qobject_cast<QScrollBar *>(frame->controlWidget(QLatin1String(name), 0)))
            bar->setOrientation(Qt::Horizontal);
    // A new scroll bar runs from 0 to 99. Until a model is loaded, both selectors are held at 0 so
    // that they cannot ask for animations or frames that do not exist.
    setScrollRange("air_sel", 0);
    setScrollRange("air_frame_sel", 0);
}

// --- the editor as the frame sees it --------------------------------------------------

bool QAnimationsEditor::isModified() {
    return model_ ? model_->isModified() : false;
}

QWorkspaceType QAnimationsEditor::workspaceType() {
    // The text mode action alone decides the workspace. Without the action the editor is graphic.
    return textModeAction && textModeAction->isChecked() ? QWorkspaceType::Text : QWorkspaceType::Graphic;
}

QSyntaxTextEditor *QAnimationsEditor::document() {
    return model_ ? model_->document() : nullptr;
}

QSprRender *QAnimationsEditor::canvas() const {
    return graphic ? graphic->renderer() : nullptr;
}

void QAnimationsEditor::applyConfig() {
    applyTextEditorOptions(textDialog_->editor());
}

// Only stores the project and its model; signals are connected later by activate. deactivate has
// to come before a change of project, since connectPeers(false) disconnects whichever model is
// held at that moment.
void QAnimationsEditor::setProject(QProject *p) {
    project = p;
    model_ = p ? p->animations() : nullptr;
    if (p && p->definitions()) {
        // The dialog has a document of its own, so its syntax processor must be brought to the
        // project's version separately; it is left alone when the version already fits.
        QSyntaxProcessor *processor = textDialog_->document()->processor();
        const quint32 version = p->definitions()->version();
        if (processor && processor->version() != version) processor->setVersion(version);
    }
}

void QAnimationsEditor::retranslate(QTranslationUnit *unit) {
    if (unit) unit->translateMenu(menu_, TextAnimations);
    textDialog_->retranslate(unit);
}

// Text mode is switched on first, so that workspaceType() already answers Text when the frame
// switches editors. The explicit switch is still needed when text mode was on but another editor
// was in front.
void QAnimationsEditor::navigateTo(int fileIndex, int index, int line) {
    if (textModeAction && !textModeAction->isChecked()) textModeAction->setChecked(true);
    if (QInterface *frame = QInterface::instance()) frame->switchEditor(QProjectFileType::AirFile);
    QTextDocumentEditor::navigateTo(fileIndex, index, line);
}

// --- current objects --------------------------------------------------------------------

QAnimation *QAnimationsEditor::currentAnimation() const {
    // The canvas is asked first, so after a change of selection it must get its item before this
    // is called; otherwise the old animation comes back. The model's index counts only when there
    // is no canvas.
    QSprRender *c = canvas();
    if (c) return c->currentAnimation();
    return model_ ? model_->at(model_->currentIndex()) : nullptr;
}

QAnimationFrame *QAnimationsEditor::currentFrame() const {
    QSprRender *c = canvas();
    if (c) return c->currentFrame();
    QAnimation *a = currentAnimation();
    return a ? a->frameAt(a->currentFrameIndex()) : nullptr;
}

QAnimationFrame *QAnimationsEditor::editableFrame() const {
    // Null while the editor is not active, so a late signal from a control cannot reach a frame;
    // callers must test the result.
    return isActive() ? currentFrame() : nullptr;
}

bool QAnimationsEditor::newFeatures() const {
    // Needs exactly the engine version, not that version or a later one; without a project or
    // definitions the answer is false.
    return project && project->definitions() && project->definitions()->version() == kEngineVersion;
}

void QAnimationsEditor::setScrollRange(const char *control, int maximum) {
    QInterface *frame = QInterface::instance();
    if (!frame) return;
    // Takes the last index, not the count: an empty list passes -1 and gets the range 0 to 0.
    // Shrinking the range can move the bar's value and make it signal, so callers refreshing a
    // live selection hold a Guard.
    if (auto *bar = qobject_cast<QScrollBar *>(frame->controlWidget(QLatin1String(control), 0)))
        bar->setRange(0, qMax(0, maximum));
}

void QAnimationsEditor::repaint() {
    if (QSprRender *c = canvas()) c->update();
}

void QAnimationsEditor::applyPalette() {
    QSprRender *c = canvas();
    if (!c || !c->currentSprite()) return;
    // The palette belongs to the sprite, so this has to run after the canvas has been given its
    // frame; otherwise the palette of the previous sprite is set.
    if (QSpritePalette *palette = c->currentSprite()->palette()) c->setPalette(palette->index());
}

void QAnimationsEditor::reloadFrame() {
    QSprRender *c = canvas();
    QAnimation *a = currentAnimation();
    if (!c || !a) return;
    // A missing index of -1 is raised to 0 first, as the conversion to unsigned would turn it into
    // 4294967295.
    c->setFrame(uint(qMax(0, a->currentFrameIndex())));
}

// --- selection -----------------------------------------------------------------------

void QAnimationsEditor::selPosChanged(int index) {
    // Returns at once when the selector was moved by the editor itself. Code that moves it under a
    // Guard must therefore call this method afterwards if the selection is to take effect.
    if (guard || !model_) return;
    makeCurrent();
    // The loop start is a frame index of the animation being left and means nothing in the new
    // one.
    loopStart_ = 0;
    model_->setCurrentIndex(index);
    QSprRender *c = canvas();
    // Must come before currentAnimation() below, which reads the canvas and would otherwise still
    // return the animation just left.
    if (c) c->setItem(uint(qMax(0, index)));
    QAnimation *a = index >= 0 && index < model_->count() ? currentAnimation() : nullptr;
    if (a) {
        textDialog_->setText(a->text());
        {
            // Without the guard the number and name fields would report these values back as if
            // the user had typed them. The block ends early because frameSelPosChanged does
            // nothing while guard is set.
            Guard g(guard);
            emit setPosText(QStringLiteral("%1 / %2").arg(index + 1).arg(model_->count()));
            emit setNumber(a->number());
            emit setName(a->name());
            updateFrameControls();
        }
        // Each animation remembers its own frame. An index that no longer exists falls back to the
        // first: a remembered 7 in an animation of 3 frames becomes 0.
        const int f = a->currentFrameIndex() >= 0 && a->currentFrameIndex() < a->frameCount()
                          ? a->currentFrameIndex()
                          : 0;
        {
            Guard g(guard);
            emit setFrameSelPos(f);
        }
        // Called directly, since the selector's own signal was blocked above and would not come at
        // all for an unchanged position.
        frameSelPosChanged(f);
        return;
    }
    // Nothing is selected, so the frame controls are disabled and every field goes back to its
    // neutral value; no field keeps values of an animation that is gone.
    updateFrameControls();
    textDialog_->setText(QString());
    emit setPosText(QStringLiteral("0 / 0"));
    emit setNumber(0);
    emit setName(QString());
    resetFrameValues();
    syncTextCursor();
    repaint();
}

void QAnimationsEditor::updateFrameControls() {
    QAnimation *a = currentAnimation();
    // Five frames give the range 0 to 4. The range can shrink below the current position, in which
    // case the bar moves and signals by itself.
    setScrollRange("air_frame_sel", a ? a->frameCount() - 1 : 0);
    const bool ok = a && a->currentFrameIndex() >= 0 && a->currentFrameIndex() < a->frameCount();
    emit frameEnabled(ok);
    // A first answer only: frameSelPosChanged narrows it afterwards to frames that blend and to
    // times when nothing plays.
    emit transEnabled(ok);
    emit enableNew(ok && newFeatures());
}

void QAnimationsEditor::resetFrameValues() {
    // The guard keeps the fields from reporting these neutral values back as edits.
    Guard g(guard);
    emit setFramePosText(QStringLiteral("0 / 0"));
    emit setFrameGrp(0);
    emit setFrameNum(0);
    emit setFrameX(0);
    emit setFrameY(0);
    emit setFrameTime(0);
    emit setFrameFlip(0);
    emit setFrameTrans(0);
    emit setFrameSrc(0);
    emit setFrameDst(0);
    emit setFrameLoop(false);
    // 1.0 is the neutral scale, the same value emitFrameValues shows for a frame without one.
    emit setFrameScaleX(1.0);
    emit setFrameScaleY(1.0);
    emit setFrameAngle(0.0);
    emit setFrameIBlend(false);
    emit setFrameIOffset(false);
    emit setFrameIScale(false);
    emit setFrameIAngle(false);
}

// Sends one frame's values to the controls. It takes no Guard, so the caller must hold one, and f
// must not be null.
void QAnimationsEditor::emitFrameValues(QAnimationFrame *f) {
    emit setFrameGrp(f->spriteGroup());
    emit setFrameNum(f->spriteIndex());
    emit setFrameX(f->offsetX());
    emit setFrameY(f->offsetY());
    emit setFrameTime(f->time());
    emit setFrameFlip(f->flip());
    emit setFrameTrans(f->blend());
    emit setFrameSrc(f->blendTarget().source);
    emit setFrameDst(f->blendTarget().destination);
    emit setFrameLoop(f->checkInterFrame(QInterFrameElement::LoopStart));
    // a frame without a scale column is drawn at its own size
    emit setFrameScaleX(f->scaleX() != 0 ? f->scaleX() : 1.0);
    emit setFrameScaleY(f->scaleY() != 0 ? f->scaleY() : 1.0);
    emit setFrameAngle(f->angle());
    emit setFrameIBlend(f->checkInterFrame(QInterFrameElement::InterpolateBlend));
    emit setFrameIOffset(f->checkInterFrame(QInterFrameElement::InterpolateOffset));
    emit setFrameIScale(f->checkInterFrame(QInterFrameElement::InterpolateScale));
    emit setFrameIAngle(f->checkInterFrame(QInterFrameElement::InterpolateAngle));
}

// Shows the position and the time elapsed up to the end of frame p. With times 5, 5 and 10 and p =
// 1 the text is "2 / 3 - 10 ticks".
void QAnimationsEditor::emitFramePos(QAnimation *a, int p) {
    qint64 ticks = 0;
    for (int i = 0; i <= p && i < a->frameCount(); ++i) {
        const int t = a->frameAt(i)->time();
        // A negative time means the frame does not end, so no sum exists from there on and -1 is
        // shown, also for every frame after it.
        if (t < 0) {
            ticks = -1;
            break;
        }
        ticks += t;
    }
    emit setFramePosText(QStringLiteral("%1 / %2 - %3 ticks").arg(p + 1).arg(a->frameCount()).arg(ticks));
}

// Makes frame p current. The animation and the canvas both get the index before currentFrame() is
// read, since either may be the one that answers; values, palette, drawing and text cursor follow
// from the frame found.
void QAnimationsEditor::frameSelPosChanged(int p) {
    QAnimation *a = currentAnimation();
    if (!a || guard) return;
    makeCurrent();
    a->setCurrentFrameIndex(p);
    if (QSprRender *c = canvas()) c->setFrame(uint(qMax(0, p)));
    QAnimationFrame *f = currentFrame();
    // The index is tested besides the pointer, because the canvas may still return a frame for a
    // position outside the animation.
    if (!f || p < 0 || p >= a->frameCount()) {
        resetFrameValues();
        return;
    }
    {
        Guard g(guard);
        emitFramePos(a, p);
        emitFrameValues(f);
    }
    // While playing the frame's fields rest, whatever the frame's blending.
    const bool playing = playAction && playAction->isChecked();
    emit transEnabled(!playing && f->blend() != QAnimationFrame::NoBlend);
    applyPalette();
    repaint();
    syncTextCursor();
}

// Fits the selector to the number of animations and selects again. Without the selector control
// only the enabled state is sent.
void QAnimationsEditor::reloadList() {
    if (!model_) return;
    QInterface *frame = QInterface::instance();
    if (frame && frame->controlWidget(QStringLiteral("air_sel"), 0)) {
        int index;
        {
            // Both the new range and the new position can make the bar signal. Blocking that
            // leaves exactly one selection, the direct call after this block, which also covers a
            // position that did not change.
            Guard g(guard);
            const int n = model_->count();
            setScrollRange("air_sel", n - 1);
            // After deletions the index may lie past the end: index 5 with 3 animations becomes 2.
            // With one or none it becomes 0.
            if (model_->currentIndex() < 0 || model_->currentIndex() >= n)
                model_->setCurrentIndex(n < 2 ? 0 : n - 1);
            index = model_->currentIndex();
            emit setSelPos(index);
        }
        selPosChanged(index);
    }
    // Index 0 is kept even for an empty model, so the comparison with the count is what disables
    // the actions there.
    emit enabled(model_->currentIndex() >= 0 && model_->currentIndex() < model_->count());
}

// --- navigation ------------------------------------------------------------------------

void QAnimationsEditor::prevAnim() {
    // Only moves the selector; its change signal runs selPosChanged, so the step takes the same
    // path as a move of the bar by hand.
    if (model_ && model_->currentIndex() > 0) emit setSelPos(model_->currentIndex() - 1);
}

void QAnimationsEditor::nextAnim() {
    if (model_ && model_->currentIndex() < model_->count()) emit setSelPos(model_->currentIndex() + 1);
}

void QAnimationsEditor::prevFrame() {
    QAnimation *a = currentAnimation();
    if (a && a->currentFrameIndex() > 0) emit setFrameSelPos(a->currentFrameIndex() - 1);
}

void QAnimationsEditor::nextFrame() {
    QAnimation *a = currentAnimation();
    if (a && a->currentFrameIndex() < a->frameCount()) emit setFrameSelPos(a->currentFrameIndex() + 1);
}

void QAnimationsEditor::definePos(int index) {
    emit setSelPos(index);
    // A selector already at this position sends no signal, so the selection is run directly. This
    // lets a click on the current item in the organizer refresh it.
    if (model_ && index == model_->currentIndex()) selPosChanged(index);
}

void QAnimationsEditor::orgChanged(bool) {
    QAnimation *a = currentAnimation();
    if (!a || !model_) return;
    Guard g(guard);
    // After a reordering the animation may stand elsewhere, so its position is looked up by its
    // number. The guard keeps the moving bar from starting a new selection.
    emit setSelPos(model_->find(0, QString::number(a->number())));
}

QOrganizableObject *QAnimationsEditor::orgObject(bool) {
    // This slot answers the organizer's object(bool) signal: the model travels back as the slot's
    // return value.
    return model_;
}

void QAnimationsEditor::updateSel() {
    if (!model_) return;
    makeCurrent();
    selPosChanged(model_->currentIndex());
}

// --- playback ------------------------------------------------------------------------------

void QAnimationsEditor::playChanged(bool) {
    // The argument is not used: pressing Play while it is already on also comes here, checks it
    // again and restarts the current frame's time.
    if (guard) return;
    QAnimationFrame *f = currentFrame();
    if (!f) {
        // Play and Stop stay a pair: without a frame nothing starts.
        Guard g(guard);
        if (playAction) playAction->setChecked(false);
        return;
    }
    makeCurrent();
    {
        // Each setChecked would call the slot of its action, and playChanged and stopChanged would
        // set each other off, so the pair is changed under a guard.
        Guard g(guard);
        if (playAction) playAction->setChecked(true);
        if (stopAction) stopAction->setChecked(false);
    }
    emit frameEnabled(false);
    emit transEnabled(false);
    loopStart_ = 0;
    timer.stop();
    // A negative time holds the frame for good, so no timer is started and Play simply stays on. A
    // time of 0 does start it and moves on as soon as the event loop is free.
    if (f->time() >= 0) timer.start(tickInterval(f->time()));
}

void QAnimationsEditor::playTimeOut() {
    QAnimation *a = currentAnimation();
    QAnimationFrame *f = currentFrame();
    if (!a || !f) return;
    const int index = a->currentFrameIndex();
    // After the last frame playback returns to the loop start: with 6 frames and the loop at index
    // 2 the order is 0, 1, 2, 3, 4, 5, 2, 3 and so on. Without a loop start it returns to 0.
    const int next = index >= a->frameCount() - 1 ? int(loopStart_) : index + 1;
    // Moving the selector runs frameSelPosChanged, which changes the current frame and its
    // displayed values; f is out of date from here, so the frame is read again below.
    emit setFrameSelPos(next);
    if (next == index) frameSelPosChanged(next); // the selector does not signal an unchanged value
    QAnimationFrame *now = currentFrame();
    if (!now) return;
    // Noted as the frame is reached, so if an animation has several loop starts, the last one
    // passed is used.
    if (now->checkInterFrame(QInterFrameElement::LoopStart)) loopStart_ = uint(a->currentFrameIndex());
    const int t = now->time();
    // The frame that does not end stays on show, and the actions go back to Stop.
    if (t < 0) {
        forceStop();
        return;
    }
    // Setting the interval of a running timer starts its wait anew, so the frame just shown gets
    // its full time.
    timer.setInterval(tickInterval(t));
}

void QAnimationsEditor::stopChanged(bool) {
    if (guard) return;
    {
        // Blocks the slots of both actions, as in playChanged. The argument is not used, so
        // pressing Stop when it is already on leaves it on.
        Guard g(guard);
        if (playAction) playAction->setChecked(false);
        if (stopAction) stopAction->setChecked(true);
    }
    timer.stop();
    emit frameEnabled(true);
    QAnimationFrame *f = currentFrame();
    emit transEnabled(f && f->blend() == QAnimationFrame::Addition);
}

// Stops playback from code. The check mark is set under a guard and stopChanged is called by hand,
// so it runs once, and not at all when Stop was already on.
void QAnimationsEditor::forceStop() {
    if (!stopAction) {
        timer.stop();
        return;
    }
    const bool was = stopAction->isChecked();
    {
        Guard g(guard);
        stopAction->setChecked(true);
    }
    if (!was) stopChanged(true);
}

// --- text mode ------------------------------------------------------------------------------

void QAnimationsEditor::txtModeChanged(bool) {
    // The action already has its new state here, so workspaceType() answers with the new mode when
    // the frame switches to the same editor again.
    if (QInterface *frame = QInterface::instance()) frame->switchEditor(QProjectFileType::AirFile);
}

void QAnimationsEditor::syncTextCursor() {
    // followText is off while updated() runs, so a change made by typing does not pull the cursor
    // away from where the user is writing.
    if (!textModeAction || !textModeAction->isChecked() || !followText) return;
    QAnimation *a = currentAnimation();
    QTextEditor *edit = textEditor();
    if (!a || !edit) return;
    QAnimationFrame *f = a->frameAt(a->currentFrameIndex());
    // The line of the current frame is preferred; an animation without one leads to the line of
    // the animation itself.
    const QTextElement *target = f ? static_cast<QTextElement *>(f) : a;
    edit->goToLine(target->block.blockNumber(), 2);
}

// --- following the model ------------------------------------------------------------------

void QAnimationsEditor::connectPeers(bool on) {
    QInterface *frame = QInterface::instance();
    QSprRender *c = canvas();
    QObject *organizer = frame ? frame->extraEditor(QExtraEditorType::Organizer) : nullptr;
    QObject *dialog = graphic ? graphic->extraCrossDialog() : nullptr;
    struct Wire {
        QObject *sender;
        const char *signal;
        const char *slot;
    };
    // These go by signature strings because the organizer and the dialog are held as plain
    // QObjects; a null sender or one without the signal is skipped.
    const Wire wires[] = {
        {.sender = c, .signal = SIGNAL(clsnModeExit()), .slot = SLOT(clsnModeExit())},
        {.sender = c, .signal = SIGNAL(extraAxisChanged()), .slot = SLOT(extraAxisMoved())},
        {.sender = c, .signal = SIGNAL(axisChanged(QPoint)), .slot = SLOT(axisChanged(QPoint))},
        {.sender = dialog, .signal = SIGNAL(axisChanged(QPoint)), .slot = SLOT(extraAxisChanged(QPoint))},
        {.sender = organizer, .signal = SIGNAL(changed(bool)), .slot = SLOT(orgChanged(bool))},
        {.sender = organizer, .signal = SIGNAL(object(bool)), .slot = SLOT(orgObject(bool))},
        {.sender = organizer, .signal = SIGNAL(itemClicked(int)), .slot = SLOT(definePos(int))},
    };
    if (model_) {
        if (on)
            reconnect(model_->notifier(), &QProjectFileNotifier::changed, this,
                      &QAnimationsEditor::modelChanged);
        else
            disconnect(model_->notifier(), &QProjectFileNotifier::changed, this,
                       &QAnimationsEditor::modelChanged);
    }
    for (const Wire &w : wires) {
        if (on)
            reconnectIf(w.sender, w.signal, this, w.slot);
        else
            disconnectIf(w.sender, w.signal, this, w.slot);
    }
    if (c) {
        if (on)
            connect(c, SIGNAL(cursorChanged(QPoint)), this, SLOT(cursorChanged(QPoint)),
                    Qt::UniqueConnection);
        else
            disconnect(c, SIGNAL(cursorChanged(QPoint)), this, SLOT(cursorChanged(QPoint)));
    }
}

// Brings the editor to the front. Peers are connected and the canvas is set up before reloadList
// selects an animation, because the selection is shown through them; the text position is restored
// after that.
void QAnimationsEditor::activate(bool current) {
    QTextDocumentEditor::activate(current);
    // Sent even when the editor is not becoming current, so the actions show the right state in
    // both cases.
    emit enabled(model_ && model_->currentIndex() >= 0 && model_->currentIndex() < model_->count());
    if (!current || !model_) return;
    connectPeers(true);
    QInterface *frame = QInterface::instance();
    if (frame)
        frame->switchExtraEditor(tarkoModel()->value(QStringLiteral("show_organizer")).toBool()
                                     ? QExtraEditorType::Organizer
                                     : QExtraEditorType::Thumbnails);
    QSprRender *c = canvas();
    if (c) {
        c->setLocked(false);
        // Hidden until the end of this method, so the canvas does not show the previous content
        // while the selection is being rebuilt.
        c->setContentHidden(true);
        c->setViewMode(1);
        QSpritesEditorData *onion = QSpritesEditorData::of(project ? project->sprites() : nullptr, false);
        c->setOnion(onion && onion->onionEnabled, tarkoModel()->value(QStringLiteral("onion_effect")).toInt(),
                    tarkoModel()->value(QStringLiteral("onion_opacity")).toInt());
        // Without onion data of the sprites the position falls back to 0, and the onion above is
        // off.
        c->setOnionSprite(onion ? onion->onionPosition : 0);
    }
    reloadList();
    // The thumbnails are known here only as a QObject, so the method is looked up by name and
    // called only if it is declared.
    if (frame)
        if (QObject *thumbnails = frame->extraEditor(QExtraEditorType::Thumbnails))
            if (thumbnails->metaObject()->indexOfMethod("refreshEnabled()") >= 0)
                QMetaObject::invokeMethod(thumbnails, "refreshEnabled");
    // Giving the editor its document moves the cursor, and cursorChanged would store that position
    // over the remembered one before it is read below. The flag must be cleared again once the
    // position is restored.
    showingText = true;
    if (workspace) workspace->setDocument(document());
    // In text mode the cursor and the view come back where they were left.
    QTextEditor *edit = textEditor();
    if (edit && document() && textModeAction && textModeAction->isChecked()) {
        EditPosition at;
        at.line = document()->viewPosition.line;
        at.column = document()->viewPosition.column;
        at.scroll = document()->viewPosition.scroll;
        edit->setEditPosition(at);
    }
    showingText = false;
    if (c) {
        // With no animations the canvas is still given item 0, in place of whatever it held
        // before.
        if (model_->count() == 0) c->setItem(0);
        c->setContentHidden(false);
        if (!textModeAction || !textModeAction->isChecked()) c->update();
    }
}

// Playback is stopped first, while the canvas and model are still connected; the text editor then
// lets go of the document and the dialog is hidden before the peers are disconnected.
void QAnimationsEditor::deactivate() {
    QTextDocumentEditor::deactivate();
    forceStop();
    if (QTextEditor *edit = textEditor()) edit->setDocument(nullptr);
    textDialog_->hide();
    connectPeers(false);
}

// Refreshes after a change of the model: a full update also fits the selector to a new count, the
// other kind only selects the same animation again.
void QAnimationsEditor::updated(bool full) {
    QInterface *frame = QInterface::instance();
    if (!isActive() || (frame && frame->currentEditorType() != QProjectFileType::AirFile)) return;
    QSprRender *c = canvas();
    // While boxes are being edited on the canvas only the text dialog follows; selecting again
    // would set the canvas item and frame anew in the middle of the edit.
    if (c && c->isEditingBoxes()) {
        animChanged();
        return;
    }
    // Off only around the refresh, see syncTextCursor; every path past this point has to switch it
    // on again.
    followText = false;
    if (full)
        reloadList();
    else if (model_)
        selPosChanged(model_->currentIndex());
    followText = true;
}

void QAnimationsEditor::modelChanged(QProjectFileChanges what) {
    // Item changes refresh the view, fully only when their number changed. One notice may carry
    // both flags, so the contents are tested separately and not as an alternative.
    if (what & QProjectFileChange::Items) updated(what.testFlag(QProjectFileChange::ItemCount));
    if (what & QProjectFileChange::Contents) modified();
}

void QAnimationsEditor::modified() {
    if (QInterface *frame = QInterface::instance()) frame->updateEditorName();
}

void QAnimationsEditor::animChanged() {
    QAnimation *a = currentAnimation();
    // The text is built only for a visible dialog. A hidden one is emptied, so it cannot come back
    // with outdated text.
    textDialog_->setText(textDialog_->isVisible() && a ? a->text() : QString());
}

// The dialog's position goes to the canvas here, and extraAxisMoved carries it the other way after
// a move on the canvas. Both act only while the graphic workspace is active.
void QAnimationsEditor::extraAxisChanged(QPoint p) {
    QSprRender *c = canvas();
    if (!graphic || !graphic->isActive() || !c) return;
    c->setExtraCrossPos(p);
    c->refresh();
}

void QAnimationsEditor::extraAxisMoved() {
    QSprRender *c = canvas();
    if (!graphic || !graphic->isActive() || !c) return;
    if (ExAxisDlg *dialog = graphic->extraCrossDialog()) dialog->setPosition(c->extraCrossPos());
}

void QAnimationsEditor::axisChanged(QPoint p) {
    // The canvas reports the new offset, so the fields only have to show it; the guard keeps them
    // from handing it back as an edit.
    Guard g(guard);
    emit setFrameX(p.x());
    emit setFrameY(p.y());
}

// Serves two senders: in text mode p is column and line of the text cursor, otherwise a point on
// the canvas.
void QAnimationsEditor::cursorChanged(QPoint p) {
    if (textModeAction && textModeAction->isChecked()) {
        QTextDocumentEditor::cursorChanged(p);
        // Remembered with the document, for the next time it is shown.
        QSyntaxTextEditor *doc = document();
        QTextEditor *edit = textEditor();
        // Positions are stored only when the editor really shows this document and activate is not
        // filling it; otherwise another text's cursor would be remembered here.
        if (showingText || !doc || !edit || edit->document() != doc->document()) return;
        doc->viewPosition.line = p.y();
        doc->viewPosition.column = p.x();
        doc->viewPosition.scroll = edit->verticalScrollBar()->value();
        return;
    }
    QInterface *frame = QInterface::instance();
    if (!frame) return;
    const QPoint guides = canvas() ? canvas()->guidePosition() : QPoint();
    frame->setStatusText(0, tr("Position: %1, %2").arg(p.x()).arg(p.y()));
    // The axes look crossed but are not: a horizontal guide is fixed by its y value and a vertical
    // one by its x value.
    frame->setStatusText(1, tr("Horizontal guide: %1, Vertical guide: %2").arg(guides.y()).arg(guides.x()));
    frame->setStatusText(2, QString());
}

#include "moc_qanimationseditor.cpp"
