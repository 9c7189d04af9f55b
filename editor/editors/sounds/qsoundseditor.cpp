// The sounds editor: construction, activation, navigation, editing, playback,
// the archive's file commands, find and replace.
#include "editor/editors/sounds/qsoundseditor.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRegExp>
#include <QScrollBar>

#include "editor/editors/common/editorparts.h"
#include "editor/editors/canvas/qcanvasworkspace.h"
#include "editor/editors/canvas/qsprrender.h"
#include "editor/editors/common/rangedialogs.h"
#include "editor/editors/canvas/spritedialogs.h"
#include "editor/frame/qinterface.h"
#include "editor/frame/qprogress.h"
#include "editor/model/qsprites.h"
#include "editor/project/qproject.h"
#include "editor/settings/codepages.h"
#include "editor/settings/qtarkomodel.h"
#include "editor/settings/shellhelpers.h"
#include "editor/widgets/qinterfacecontrol.h"

namespace {

// The actions of the editor, in menu order; the four navigation actions last.
struct SoundAction {
    // Serves twice: as the action's name in the action manager and as the name of its control in
    // the frame.
    const char *name;
    unsigned textId;
    bool checkable;
    // A SLOT() string, matched by name at run time, so the compiler does not notice a renamed
    // slot.
    const char *slot;
    bool needsSound; // enabled only with a current sound
    bool separatorBefore;
};

// The order counts: the constructor puts the first menuActionCount entries into the menu, and the
// rest become controls only.
const SoundAction soundActions[] = {
    {.name = "snd_new",
     .textId = 222,
     .checkable = false,
     .slot = SLOT(clear()),
     .needsSound = false,
     .separatorBefore = false},
    {.name = "snd_open",
     .textId = 223,
     .checkable = false,
     .slot = SLOT(open()),
     .needsSound = false,
     .separatorBefore = false},
    {.name = "snd_save",
     .textId = 224,
     .checkable = false,
     .slot = SLOT(save()),
     .needsSound = false,
     .separatorBefore = false},
    {.name = "snd_saveas",
     .textId = 225,
     .checkable = false,
     .slot = SLOT(saveAs()),
     .needsSound = false,
     .separatorBefore = false},
    {.name = "snd_add",
     .textId = 226,
     .checkable = false,
     .slot = SLOT(add()),
     .needsSound = false,
     .separatorBefore = true},
    {.name = "snd_delete",
     .textId = 227,
     .checkable = false,
     .slot = SLOT(del()),
     .needsSound = true,
     .separatorBefore = false},
    {.name = "snd_openwav",
     .textId = 228,
     .checkable = false,
     .slot = SLOT(openWav()),
     .needsSound = true,
     .separatorBefore = false},
    {.name = "snd_savewav",
     .textId = 229,
     .checkable = false,
     .slot = SLOT(saveWav()),
     .needsSound = true,
     .separatorBefore = false},
    {.name = "snd_duplicate",
     .textId = 230,
     .checkable = false,
     .slot = SLOT(duplicate()),
     .needsSound = true,
     .separatorBefore = false},
    {.name = "snd_delete_grp",
     .textId = 231,
     .checkable = false,
     .slot = SLOT(delGroup()),
     .needsSound = true,
     .separatorBefore = false},
    {.name = "snd_rename_grp",
     .textId = 232,
     .checkable = false,
     .slot = SLOT(renameGroup()),
     .needsSound = true,
     .separatorBefore = false},
    {.name = "snd_play",
     .textId = 233,
     .checkable = true,
     .slot = SLOT(play(bool)),
     .needsSound = true,
     .separatorBefore = false},
    {.name = "snd_play_loop",
     .textId = 234,
     .checkable = true,
     .slot = SLOT(playLoop(bool)),
     .needsSound = true,
     .separatorBefore = false},
    {.name = "snd_stop",
     .textId = 235,
     .checkable = true,
     .slot = SLOT(stop(bool)),
     .needsSound = true,
     .separatorBefore = false},
    {.name = "snd_export",
     .textId = 236,
     .checkable = false,
     .slot = SLOT(fileExport()),
     .needsSound = true,
     .separatorBefore = true},
    {.name = "snd_import",
     .textId = 237,
     .checkable = false,
     .slot = SLOT(fileImport()),
     .needsSound = false,
     .separatorBefore = false},
    {.name = "snd_import_proj",
     .textId = 238,
     .checkable = false,
     .slot = SLOT(projImport()),
     .needsSound = false,
     .separatorBefore = false},
    {.name = "snd_prev_grp",
     .textId = 241,
     .checkable = false,
     .slot = SLOT(prevGrp()),
     .needsSound = true,
     .separatorBefore = false},
    {.name = "snd_next_grp",
     .textId = 242,
     .checkable = false,
     .slot = SLOT(nextGrp()),
     .needsSound = true,
     .separatorBefore = false},
    {.name = "snd_prev",
     .textId = 243,
     .checkable = false,
     .slot = SLOT(prevSnd()),
     .needsSound = true,
     .separatorBefore = false},
    {.name = "snd_next",
     .textId = 244,
     .checkable = false,
     .slot = SLOT(nextSnd()),
     .needsSound = true,
     .separatorBefore = false},
};
// Covers snd_new to snd_import_proj. A new menu entry belongs before snd_prev_grp and raises this
// number by one; otherwise the last menu entry drops out of the menu.
constexpr int menuActionCount = 17;

// The organizer's signals and the editor's slots they reach while it is active.
struct OrganizerWire {
    const char *signal;
    const char *slot;
};
// activate() connects along this table and deactivate() disconnects along it, so an entry added
// here is handled on both sides.
const OrganizerWire organizerWires[] = {
    {.signal = SIGNAL(changed(bool)), .slot = SLOT(orgChanged(bool))},
    {.signal = SIGNAL(object(bool)), .slot = SLOT(orgObject(bool))},
    {.signal = SIGNAL(itemClicked(int)), .slot = SLOT(definePos(int))},
};

// Lets the wiring pass over a signal the organizer does not declare, where a string connect would
// fail with a run-time warning. A null object gives false. The text must come from SIGNAL(),
// because its first character is dropped.
bool hasSignal(QObject *object, const char *signal) {
    // SIGNAL() puts a code digit in front of the signature
    return object && object->metaObject()->indexOfSignal(QMetaObject::normalizedSignature(signal + 1)) >= 0;
}

} // namespace

// Builds the menu, the actions and the panel controls once. The menu is made even without a frame,
// since retranslate() uses it unchecked; everything after that needs the frame. The controls are
// tied to the editor by signals such as setSelPos() and by slots such as selPosChanged(), so the
// rest of the class rarely touches a widget itself.
QSoundsEditor::QSoundsEditor() {
    QInterface *frame = QInterface::instance();
    workspace = frame ? frame->workspace(QWorkspaceType::Graphic) : nullptr;
    QMenuBar *bar = frame && frame->window() ? frame->window()->menuBar() : nullptr;
    menu_ = new QMenu(bar);
    menu_->setTitle(QInterface::uiText(221));
    if (!frame) return;
    QActionManager *manager = frame->actions();
    for (int i = 0; i < int(sizeof soundActions / sizeof *soundActions); ++i) {
        const SoundAction &a = soundActions[i];
        // Only actions that need a sound get the enabled(bool) signal; the others, such as snd_new
        // and snd_add, stay usable in an empty archive.
        QAction *action = manager->createAction({actionContextOf(QProjectFileType::SndFile)},
                                                QLatin1String(a.name), a.textId, a.checkable, this, a.slot,
                                                a.needsSound ? SIGNAL(enabled(bool)) : nullptr);
        manager->translateAction(action);
        if (i < menuActionCount) {
            if (a.separatorBefore) menu_->addSeparator();
            menu_->addAction(action);
        }
        frame->addControl(QLatin1String(a.name), new QInterfaceControlAction(action));
    }
    // Fetched by name because the loop keeps no pointers; checkPlayback() switches the check marks
    // of these three.
    playAction = manager->findAction(QStringLiteral("snd_play"));
    loopAction = manager->findAction(QStringLiteral("snd_play_loop"));
    stopAction = manager->findAction(QStringLiteral("snd_stop"));
    if (bar) {
        // The menu goes before the last two entries of the bar: with five entries it is inserted
        // before the one at index 3. With fewer than two, the null pointer makes insertMenu()
        // append it.
        const QList<QAction *> entries = bar->actions();
        bar->insertMenu(entries.size() >= 2 ? entries.at(entries.size() - 2) : nullptr, menu_);
    }

    // refresh() finds this control by its name and expects a QScrollBar, so name and kind have to
    // stay in step with it. A move of the bar arrives in selPosChanged().
    frame->addControl(QStringLiteral("snd_sel"),
                      new QInterfaceControlWidget(3, QInterfaceControlWidgetBase::noText, this,
                                                  SLOT(selPosChanged(int)), SIGNAL(setSelPos(int))));
    frame->addControl(QStringLiteral("snd_sel_lb"),
                      new QInterfaceControlWidget(2, QInterfaceControlWidgetBase::noText, this, nullptr,
                                                  SIGNAL(setPosText(QString))));
    frame->addControl(QStringLiteral("snd_grp_lb"), new QInterfaceControlWidget(2, 239));
    // The group and number boxes work in both directions: setGroup() and setNumber() fill them,
    // and their changes come back to grpChanged() and numChanged(), which store the sound's
    // identifier.
    frame->addControl(QStringLiteral("snd_grp"),
                      new QInterfaceControlWidget(5, QInterfaceControlWidgetBase::noText, this,
                                                  SLOT(grpChanged(int)), SIGNAL(setGroup(int)),
                                                  SIGNAL(enabled(bool)), &numberRange));
    frame->addControl(QStringLiteral("snd_num_lb"), new QInterfaceControlWidget(2, 240));
    frame->addControl(QStringLiteral("snd_num"),
                      new QInterfaceControlWidget(5, QInterfaceControlWidgetBase::noText, this,
                                                  SLOT(numChanged(int)), SIGNAL(setNumber(int)),
                                                  SIGNAL(enabled(bool)), &numberRange));
    // selPosChanged() looks this label up by name to set its word wrap and tool tip.
    frame->addControl(QStringLiteral("snd_info_lb"),
                      new QInterfaceControlWidget(2, QInterfaceControlWidgetBase::noText, this, nullptr,
                                                  SIGNAL(setInfoText(QString))));
}

QSoundsEditor::~QSoundsEditor() {
    // the menu belongs to the menu bar, which may already be gone with the window
}

bool QSoundsEditor::isModified() {
    return sounds_ && sounds_->isModified();
}

// Only the pointers change here. The archive's signals are connected and its sounds shown by
// activate().
void QSoundsEditor::setProject(QProject *project) {
    project_ = project;
    sounds_ = project ? project->sounds() : nullptr;
}

void QSoundsEditor::retranslate(QTranslationUnit *) {
    menu_->setTitle(QInterface::uiText(221));
}

// Only the middle argument is used, as the position of the sound.
void QSoundsEditor::navigateTo(int, int index, int) {
    definePos(index);
}

QWidget *QSoundsEditor::mainWindow() const {
    QInterface *frame = QInterface::instance();
    return frame ? frame->window() : nullptr;
}

// Gives 0 without an archive, so a result of 0 does not prove that there is a sound; hasCurrent()
// does.
int QSoundsEditor::currentIndex() const {
    return sounds_ ? sounds_->currentIndex() : 0;
}

bool QSoundsEditor::hasCurrent() const {
    return sounds_ && sounds_->currentIndex() >= 0 && sounds_->currentIndex() < sounds_->count();
}

void QSoundsEditor::setCurrentIndex(int index) {
    if (sounds_) sounds_->setCurrentIndex(index);
}

// The project's own folders win over the program's settings, and within each the sound folder
// comes before the project folder. An empty string means that none of the four is set.
QString QSoundsEditor::soundFolder() const {
    for (const QString &key : {QStringLiteral("snd_path"), QStringLiteral("proj_path")})
        if (project_ && !project_->lastPath(key).isEmpty()) return project_->lastPath(key);
    for (const QString &key : {QStringLiteral("snd_path"), QStringLiteral("proj_path")}) {
        const QString folder = tarkoModel()->settings.value(key).toString();
        if (!folder.isEmpty()) return folder;
    }
    return QString();
}

// Stored in the settings as well as in the project, so that soundFolder() finds the folder even
// when no project is open.
void QSoundsEditor::rememberFolder(const QString &file) {
    const QString folder = QFileInfo(file).absolutePath();
    tarkoModel()->settings[QStringLiteral("snd_path")] = folder;
    if (project_) project_->setLastPath(QStringLiteral("snd_path"), folder);
}

// --- activation ----------------------------------------------------------------------

void QSoundsEditor::activate(bool current) {
    QInterfaceEditor::activate(current);
    // Sent on both calls, before the early return, so the actions and boxes also follow when the
    // editor is told that it is not current.
    emit enabled(hasCurrent());
    if (!current) return;
    QInterface *frame = QInterface::instance();
    if (frame) {
        for (int i = 0; i < 3; ++i)
            frame->setStatusText(i, QString());
        if (sounds_) {
            // These connections last while the editor is active; deactivate() takes them down
            // again, and a new one here needs its counterpart there.
            reconnect(sounds_->notifier(), &QProjectFileNotifier::changed, frame,
                      &QInterface::updateEditorName);
            reconnect(sounds_, SIGNAL(stopped()), this, SLOT(forceStop()));
        }
        QObject *organizer = frame->extraEditor(QExtraEditorType::Organizer);
        for (const OrganizerWire &w : organizerWires)
            if (hasSignal(organizer, w.signal)) reconnect(organizer, w.signal, this, w.slot);
        frame->switchExtraEditor(tarkoModel()->settings[QStringLiteral("show_organizer")].toBool()
                                     ? QExtraEditorType::Organizer
                                     : QExtraEditorType::None);
    }
    // The workspace is held by its base type and may be null; the cast skips the canvas setup in
    // both cases where it does not fit.
    if (auto *host = dynamic_cast<QCanvasWorkspace *>(workspace)) {
        if (QSprRender *canvas = host->canvas()) {
            // The content stays hidden while view mode, item and onion setting change, and one
            // update() follows at the end, so no half-set state is meant to show.
            canvas->setContentHidden(true);
            canvas->setViewMode(0);
            // Without sprites, or when the search finds nothing, the -1 reaches the canvas as
            // uint(-1), which is 4294967295.
            const int sprite = project_ && project_->sprites() ? project_->sprites()->find(0, 9000, 1) : -1;
            canvas->setItem(uint(sprite));
            canvas->setOnion(false, 0, 100);
            canvas->setContentHidden(false);
            canvas->update();
            canvas->setLocked(true);
        }
    }
    // The counter holds selPosChanged() back while refresh() and setSelPos() move the scroll bar.
    // refresh() raises and lowers it too, but it stays at 1 or more until here, so the sound is
    // shown once, by the call after the block.
    ++busy;
    refresh();
    emit setSelPos(currentIndex());
    --busy;
    selPosChanged(currentIndex());
}

// Mirrors activate(): the same signals are disconnected, and the same test skips those the
// organizer does not have.
void QSoundsEditor::deactivate() {
    QInterfaceEditor::deactivate();
    QInterface *frame = QInterface::instance();
    if (sounds_) {
        if (frame)
            disconnect(sounds_->notifier(), &QProjectFileNotifier::changed, frame,
                       &QInterface::updateEditorName);
        disconnect(sounds_, SIGNAL(stopped()), this, SLOT(forceStop()));
    }
    QObject *organizer = frame ? frame->extraEditor(QExtraEditorType::Organizer) : nullptr;
    for (const OrganizerWire &w : organizerWires)
        if (hasSignal(organizer, w.signal)) disconnect(organizer, w.signal, this, w.slot);
}

// The archive travels back as the return value of the organizer's object(bool) signal, null when
// no project is set.
QObject *QSoundsEditor::orgObject(bool) {
    return sounds_;
}

// --- display and navigation ------------------------------------------------------------

void QSoundsEditor::selPosChanged(int index) {
    // The scroll bar reports back here for moves the editor makes itself; while busy is raised
    // these are dropped, and the code that raised it calls this method once it is done.
    if (busy) return;
    makeCurrent();
    setCurrentIndex(index);
    if (!sounds_ || index < 0 || index >= sounds_->count()) {
        emit setPosText(QStringLiteral("0 / 0"));
        emit setGroup(0);
        emit setNumber(0);
        emit setInfoText(tr("Channels: ---\nSample rate: ---\nBits per sample: ---\nDuration: ---"));
        return;
    }
    // This copy is what grpChanged() and numChanged() alter and write back, and its group is the
    // preset of the delete and rename dialogs. It has to be renewed whenever another sound is
    // shown, or an edit would store the identifier of the previous one.
    shown = sounds_->subItem(index);
    info = sounds_->info(index);
    // Without this, filling the boxes would reach grpChanged() and numChanged() and write the
    // identifier back as if the user had edited it.
    ++busy;
    // Counted from 1 for the reader: index 0 of 12 sounds shows as 1 / 12.
    emit setPosText(QStringLiteral("%1 / %2").arg(index + 1).arg(sounds_->count()));
    emit setGroup(int(shown.group));
    emit setNumber(int(shown.number));
    --busy;
    // what the kit's check read, also of a sound it refuses; the reason in full, over as many
    // lines as it takes, and in the tooltip
    const QString layout = info.channels == 1 ? tr("Mono") : info.channels == 2 ? tr("Stereo") : QString();
    // One channel reads "Channels: 1 (Mono)", while six read "Channels: 6", since only one and two
    // have a name. The duration is cut to six significant digits: 1.2345678 becomes 1.23457.
    QString text = (layout.isEmpty() ? tr("Channels: %1").arg(info.channels)
                                     : tr("Channels: %1 (%2)").arg(info.channels).arg(layout)) +
                   tr("\nSample rate: %1 Hz\nBits per sample: %2 bits\nDuration: %3 seconds")
                       .arg(info.sampleRate)
                       .arg(info.bits)
                       .arg(double(info.seconds), 0, 'g', 6);
    if (!info.refusal.isEmpty())
        text += QStringLiteral("\n") + tr("The engine does not play it: %1").arg(info.refusal);
    if (!info.silence.isEmpty()) text += QStringLiteral("\n") + tr("The sound has %1").arg(info.silence);
    QInterface *frame = QInterface::instance();
    if (auto *label = qobject_cast<QLabel *>(frame ? frame->controlWidget(QStringLiteral("snd_info_lb"), 0)
                                                   : nullptr)) {
        label->setWordWrap(true);
        // Cleared when there is nothing to report, so the note of the sound shown before does not
        // linger.
        label->setToolTip(info.refusal.isEmpty() && info.silence.isEmpty() ? QString() : text);
    }
    emit setInfoText(text);
}

// The step after a change to the archive's contents: it brings the scroll bar, the current index,
// the display, the enabled state and the organizer back in line with the sounds. Without the
// scroll bar only the last two are updated.
void QSoundsEditor::refresh() {
    QInterface *frame = QInterface::instance();
    const int count = sounds_ ? sounds_->count() : 0;
    if (auto *bar = qobject_cast<QScrollBar *>(frame ? frame->controlWidget(QStringLiteral("snd_sel"), 0)
                                                     : nullptr)) {
        // Narrowing the range can move the bar's value, which would show a sound before the index
        // has been corrected.
        ++busy;
        bar->setRange(0, qMax(0, count - 1));
        // After the last of five sounds is removed, index 4 is no longer below the count of 4 and
        // becomes 3. An empty archive ends at 0.
        if (currentIndex() >= count) setCurrentIndex(qMax(0, count - 1));
        emit setSelPos(currentIndex());
        --busy;
        // Called directly because the bar stays silent when its value is unchanged, although
        // another sound may now lie at that index.
        selPosChanged(currentIndex());
    }
    emit enabled(hasCurrent());
    // The organizer is known here only as a QObject, so its refresh() is looked up and called by
    // name, and left out if it has none.
    if (QObject *organizer = frame ? frame->extraEditor(QExtraEditorType::Organizer) : nullptr)
        if (organizer->metaObject()->indexOfMethod("refresh()") >= 0)
            QMetaObject::invokeMethod(organizer, "refresh");
}

// Only asks the scroll bar to move; the index and the display change when the bar reports back to
// selPosChanged(). At index 0 nothing is sent.
void QSoundsEditor::prevSnd() {
    if (currentIndex() != 0) emit setSelPos(currentIndex() - 1);
}

void QSoundsEditor::nextSnd() {
    if (sounds_ && currentIndex() < sounds_->count()) emit setSelPos(currentIndex() + 1);
}

void QSoundsEditor::prevGrp() {
    makeCurrent();
    if (sounds_) emit setSelPos(sounds_->prevGroup(currentIndex()));
}

void QSoundsEditor::nextGrp() {
    makeCurrent();
    if (sounds_) emit setSelPos(sounds_->nextGroup(currentIndex()));
}

// A scroll bar set to the value it already has sends no signal. For the sound that is already
// current the display is therefore renewed directly, which also shows changes made to it
// elsewhere.
void QSoundsEditor::definePos(int index) {
    const int before = currentIndex();
    emit setSelPos(index);
    if (index == before) selPosChanged(index);
}

// The organizer may have changed the order, so the shown sound is looked up by its group and
// number instead of its old position.
void QSoundsEditor::orgChanged(bool) {
    definePos(sounds_ ? sounds_->find(0, shown.group, shown.number) : -1);
}

// Ignored while the editor fills the box itself or is not active. The whole identifier is written
// from the shown copy, so the number stays as it is.
void QSoundsEditor::grpChanged(int group) {
    if (busy || !active || !sounds_) return;
    shown.group = quint32(group);
    sounds_->setSubItem(currentIndex(), shown);
}

// The counterpart of grpChanged(): the group is kept and only the number is new.
void QSoundsEditor::numChanged(int number) {
    if (busy || !active || !sounds_) return;
    shown.number = quint32(number);
    sounds_->setSubItem(currentIndex(), shown);
}

// --- editing ---------------------------------------------------------------------------

void QSoundsEditor::add() {
    if (!sounds_) return;
    QStringList files = askOpenFileNames(mainWindow(), QInterface::uiText(226), soundFolder(),
                                         tr("WAVEform Audio Format (*.wav)"));
    if (files.isEmpty()) return;
    QTarkoModel *settings = tarkoModel();
    // Sorting comes before the numbers are given out, because a file's place in the list decides
    // its number.
    if (settings->settings[QStringLiteral("sort_file_names")].toBool()) sortFileNames(files);
    makeCurrent();
    rememberFolder(files.first());
    AddSom dialog(mainWindow(), true);
    // New sounds follow the current one: with index 2 current, two files land at 3 and 4. In an
    // empty archive they start at 0.
    int position = sounds_->count() == 0 ? 0 : currentIndex() + 1;
    // The whole batch lies between beginChange() and endChange(). Paths from here on, a cancelled
    // dialog included, must reach endChange(), so no early return belongs in between.
    sounds_->beginChange();
    // The entry is inserted first, because openWav() and setSubItem() address it by position. The
    // position is captured by reference and moves on with each file.
    auto insertFile = [&](const QString &file, const QSubItem &id) {
        sounds_->insert(position);
        sounds_->openWav(position, file);
        sounds_->setSubItem(position, id);
        ++position;
    };
    if (settings->settings[QStringLiteral("show_addsound_dialog")].toBool()) {
        if (dialog.exec() == QDialog::Accepted) {
            const AddSomResult r = dialog.result();
            for (int k = 0; k < files.size(); ++k)
                insertFile(files.at(k), QSubItem(quint32(r.group), quint32(addSomNumber(r, k))));
        }
    } else {
        // Without the dialog the sounds go into group 0, numbered from 0: three files become 0,0
        // then 0,1 and 0,2.
        for (int k = 0; k < files.size(); ++k)
            insertFile(files.at(k), QSubItem(0, quint32(k)));
    }
    sounds_->endChange();
    // The position is one past the last inserted sound, so that sound becomes current. If a
    // cancelled dialog inserted nothing, the sound that was current stays so.
    setCurrentIndex(position - 1);
    refresh();
}

void QSoundsEditor::del() {
    if (!hasCurrent()) return;
    // The question is asked only when the setting wants it, and any answer but Yes keeps the
    // sound.
    if (tarkoModel()->settings[QStringLiteral("confirm_delete")].toBool() &&
        QUserPrompt::current()->ask(QUserPrompt::Question, QInterface::uiText(227),
                                    tr("Do you really want to delete the sound?"),
                                    QUserPrompt::Yes | QUserPrompt::No, QUserPrompt::Yes) != QUserPrompt::Yes)
        return;
    makeCurrent();
    sounds_->remove(uint(currentIndex()));
    // If the last sound was removed, refresh() pulls the index back into the range.
    refresh();
}

void QSoundsEditor::duplicate() {
    if (!hasCurrent()) return;
    makeCurrent();
    sounds_->duplicate(currentIndex());
    // Moves on to the entry after the original before refresh() shows the current one.
    setCurrentIndex(currentIndex() + 1);
    refresh();
}

// The dialog starts with the group of the shown sound, but what is removed follows the user's
// answer: the whole group or the span from start to end. Nothing is touched unless it is accepted.
void QSoundsEditor::delGroup() {
    if (!sounds_) return;
    DelGrp dialog(mainWindow(), shown.group);
    if (dialog.exec() != QDialog::Accepted) return;
    makeCurrent();
    const DelGrpSelection r = dialog.selection();
    sounds_->removeGroup(quint32(r.group), r.wholeGroup, r.start, r.end);
    refresh();
}

void QSoundsEditor::renameGroup() {
    if (!sounds_) return;
    RenGrp dialog(mainWindow(), int(shown.group));
    if (dialog.exec() != QDialog::Accepted) return;
    makeCurrent();
    const RenGrpResult r = dialog.result();
    sounds_->renameGroup(quint32(r.group), quint32(r.newGroup), r.entireGroup, r.start, r.end);
    refresh();
}

// --- playback --------------------------------------------------------------------------

void QSoundsEditor::checkPlayback(QAction *checked) {
    // Keeps a slot that setChecked() might set off from starting or stopping playback a second
    // time.
    ++busy;
    for (QAction *a : {playAction, loopAction, stopAction})
        if (a) a->setChecked(a == checked);
    --busy;
}

// The argument is ignored. A click on the action while it is checked would uncheck it, but
// checkPlayback() checks it again and the sound starts anew.
void QSoundsEditor::play(bool) {
    if (busy) return;
    makeCurrent();
    checkPlayback(playAction);
    startPlayback(false);
}

void QSoundsEditor::playLoop(bool) {
    if (busy) return;
    makeCurrent();
    checkPlayback(loopAction);
    startPlayback(true);
}

// A sound that cannot be played says why; nothing played, so none of the
// three stands checked, as before any playback.
void QSoundsEditor::startPlayback(bool loop) {
    QString error;
    if (!sounds_ || sounds_->play(currentIndex(), loop, &error)) return;
    // The caller set the check mark before the attempt, so a failure has to take it back.
    checkPlayback(nullptr);
    promptWarning(QInterface::uiText(233), tr("The sound cannot be played: %1").arg(error));
}

void QSoundsEditor::stop(bool) {
    if (busy) return;
    checkPlayback(stopAction);
    if (sounds_) sounds_->stop();
}

// Reached through the archive's stopped() signal. The mark is set before stop() is called, so if
// that sends stopped() again, the second call finds stop checked and returns.
void QSoundsEditor::forceStop() {
    if (busy) return;
    const bool wasStopped = stopAction && stopAction->isChecked();
    if (wasStopped) return;
    checkPlayback(stopAction);
    if (sounds_) sounds_->stop();
}

// --- file commands ---------------------------------------------------------------------

void QSoundsEditor::clear() {
    // The user can still back out here; after this point the sounds are dropped without another
    // question.
    if (!sounds_ || !sounds_->confirmDiscard()) return;
    makeCurrent();
    sounds_->clear();
    refresh();
}

void QSoundsEditor::open() {
    if (!sounds_ || !sounds_->confirmDiscard()) return;
    const QString file =
        askOpenFileName(mainWindow(), QInterface::uiText(223),
                        project_ ? project_->lastPath(QStringLiteral("proj_path")) : QString(),
                        tr(projectFileKind(QProjectFileType::SndFile)->filter));
    if (file.isEmpty()) return;
    makeCurrent();
    {
        QInterface *frame = QInterface::instance();
        // The block ends the progress display, and with it the connection made below, before the
        // sounds are shown.
        QProgress progress(mainWindow(), tr("Loading sounds..."), frame ? frame->taskbarButton() : nullptr);
        connect(sounds_, SIGNAL(progress(uint, uint, bool &)), &progress,
                SLOT(onProgress(uint, uint, bool &)));
        QString why;
        // a damaged archive is said by the archive; a name that is no file, here
        if (!sounds_->open(file, QProjectFile::OpenOptions{}, &why) && !QFileInfo(file).isFile())
            promptCritical(QInterface::uiText(223), why);
    }
    // Done whether or not the load succeeded; the refresh then shows what the archive holds now.
    setCurrentIndex(0);
    refresh();
}

void QSoundsEditor::save() {
    if (!sounds_) return;
    // A sound archive without a name, or whose file has vanished from the disk, goes through
    // saveAs(), which makes its own canSave() test.
    if (sounds_->fileName().isEmpty() || !QFileInfo::exists(sounds_->fileName())) {
        saveAs();
        return;
    }
    if (!sounds_->canSave(0)) return;
    makeCurrent();
    {
        QInterface *frame = QInterface::instance();
        QProgress progress(mainWindow(), tr("Saving sounds..."), frame ? frame->taskbarButton() : nullptr);
        connect(sounds_, SIGNAL(progress(uint, uint, bool &)), &progress,
                SLOT(onProgress(uint, uint, bool &)));
        sounds_->save(QProjectFile::SaveOptions{}, nullptr);
    }
    selPosChanged(currentIndex());
}

void QSoundsEditor::saveAs() {
    if (!sounds_ || !sounds_->canSave(0)) return;
    makeCurrent();
    const QString file =
        askSaveFileName(mainWindow(), QInterface::uiText(224),
                        project_ ? project_->lastPath(QStringLiteral("proj_path")) : QString(),
                        tr(projectFileKind(QProjectFileType::SndFile)->filter));
    if (file.isEmpty()) return;
    QInterface *frame = QInterface::instance();
    // Taken before saving, since followNewName() needs the old name and the save may change it.
    const QString oldPath = sounds_->fileName();
    // a file the definition cannot name is written as a copy: the project keeps its own
    const QProjectFile::SaveMode mode =
        frame ? frame->saveAsMode(project_, sounds_, file) : QProjectFile::SaveMode::NewName;
    bool saved;
    {
        QProgress progress(mainWindow(), tr("Saving sounds..."), frame ? frame->taskbarButton() : nullptr);
        connect(sounds_, SIGNAL(progress(uint, uint, bool &)), &progress,
                SLOT(onProgress(uint, uint, bool &)));
        saved = sounds_->save(QProjectFile::SaveOptions{.mode = mode, .path = file}, nullptr);
    }
    // the box says which file the project loads from now on
    if (saved && frame) frame->followNewName(project_, sounds_, oldPath, file);
    selPosChanged(currentIndex());
}

// Undoing can change the number of sounds as well as their contents, so the full refresh is
// needed, not just a new display of the current one.
void QSoundsEditor::undo() {
    if (!sounds_) return;
    sounds_->undo();
    refresh();
}

void QSoundsEditor::redo() {
    if (!sounds_) return;
    sounds_->redo();
    refresh();
}

// --- find and replace ------------------------------------------------------------------

namespace {

// The text that find and replace compare, such as "5,0". The parts are shown as signed numbers: a
// stored 4294967295 reads as -1, so a search for "-1,0" can match.
QString soundKey(const QSubItem &id) {
    return QStringLiteral("%1,%2").arg(qint32(id.group)).arg(qint32(id.number));
}

// The test of one key: anywhere in it for a regular expression, else the whole key.
bool keyMatches(const QRegExp &pattern, bool regExp, const QString &key) {
    return regExp ? pattern.indexIn(key) >= 0 : pattern.exactMatch(key);
}

QRegExp soundPattern(const QString &text, bool regExp) {
    // As a fixed string, characters such as "." or "*" stand for themselves.
    return QRegExp(text, Qt::CaseSensitive, regExp ? QRegExp::RegExp : QRegExp::FixedString);
}

} // namespace

// The search begins next to `from` and does not test it, nor does it wrap round. Passing -1
// forwards or the count backwards therefore covers the whole archive, which find() uses for its
// second pass.
int QSoundsEditor::findSound(int from, const QString &text,
                             const QMap<QQuickFindOption, bool> &options) const {
    if (!sounds_) return -1;
    const bool regExp = options.value(QuickFindRegExp);
    const QRegExp pattern = soundPattern(text, regExp);
    const bool backward = options.value(QuickFindBackward);
    const int count = sounds_->count();
    for (int i = backward ? from - 1 : from + 1; backward ? i >= 0 : i < count; i += backward ? -1 : 1)
        if (i >= 0 && i < count && keyMatches(pattern, regExp, soundKey(sounds_->subItem(i)))) return i;
    return -1;
}

void QSoundsEditor::find(QString text, QMap<QQuickFindOption, bool> options) {
    int r = -1;
    if (!text.isEmpty()) {
        r = findSound(currentIndex(), text, options);
        // The second pass includes the current sound, so a circular search can come back to the
        // one it started from.
        if (r < 0 && options.value(QuickFindCircular) && sounds_) {
            // once more over the whole archive, the first (or last) sound included
            const bool backward = options.value(QuickFindBackward);
            r = findSound(backward ? sounds_->count() : -1, text, options);
        }
    }
    if (r >= 0) {
        emit setSelPos(r);
        return;
    }
    QUserPrompt::current()->ask(QUserPrompt::Information, QInterface::uiText(339), tr("No sound found!"),
                                QUserPrompt::Ok, QUserPrompt::Ok);
}

void QSoundsEditor::replace(QString source, QString dest, QMap<QQuickFindOption, bool> options, bool all) {
    if (!sounds_) return;
    const bool regExp = options.value(QuickFindRegExp);
    const QRegExp pattern = soundPattern(source, regExp);
    // Group and number are both optional: "5" changes only the group, ",7" only the number, "5,7"
    // both. An empty text is valid too and changes nothing. Each part has at most five digits and
    // no sign.
    QRegExp form(QStringLiteral("^(\\d{1,5})?(?:,\\s*(\\d{1,5}))?$"));
    const bool valid = form.exactMatch(dest);
    // cap() reads the match that exactMatch() left in `form`, so that expression must not be used
    // for another match before the last change is made.
    auto change = [&](int i) {
        if (!valid || !keyMatches(pattern, regExp, soundKey(sounds_->subItem(i)))) return;
        QSubItem id = sounds_->subItem(i);
        if (!form.cap(1).isEmpty()) id.group = form.cap(1).toUInt();
        if (!form.cap(2).isEmpty()) id.number = form.cap(2).toUInt();
        sounds_->setSubItem(i, id);
    };
    if (all) {
        for (int i = 0; i < sounds_->count(); ++i)
            change(i);
        // The changed sounds may include the shown one, whose copy in `shown` would otherwise be
        // out of date.
        selPosChanged(currentIndex());
        return;
    }
    // The current sound is changed only if it matches; then the search moves to the next match.
    // With an invalid replacement nothing is changed, but the search still moves on.
    if (hasCurrent()) change(currentIndex());
    selPosChanged(currentIndex());
    find(source, options);
}

#include "moc_qsoundseditor.cpp"
