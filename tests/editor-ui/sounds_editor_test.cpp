// The sounds editor over a project's archive: its menu and controls, the
// display of a position, navigation, editing, playback, the archive's file
// commands, find and replace.
#include <gtest/gtest.h>

#include <QToolButton>

#include "editor/settings/qiconsetmanager.h"
#include "editor/widgets/qpresetmanager.h"
#include "tests/editor-model/sprites_support.h"
#include "tests/editor-ui/sounds_editor_support.h"

namespace {

using namespace sndui;
using snd::addSound;
using snd::stereoWav;
using snd::wavImage;

struct Id {
    qint32 group, number;
};

// Sounds with these ids (each its own small stereo sample), as loaded: no undo steps.
void fill(QSounds *sounds, std::initializer_list<Id> ids) {
    int seed = 1;
    for (const Id &id : ids)
        addSound(*sounds, id.group, id.number, stereoWav(4 + seed, seed)), ++seed;
    QSoundsTestAccess::history(*sounds).clear();
}

QStringList actionNames(const QList<QAction *> &actions) {
    QStringList out;
    for (QAction *a : actions)
        out << (a->isSeparator() ? QStringLiteral("-") : QActionInfo::of(a)->name);
    return out;
}

TEST(SoundsEditor, BuildsItsMenuActionsAndControls) {
    Window w;
    QMenu *menu = w.editor->menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), QInterface::uiText(221));
    EXPECT_EQ(actionNames(menu->actions()),
              QStringList({"snd_new", "snd_open", "snd_save", "snd_saveas", "-", "snd_add", "snd_delete",
                           "snd_openwav", "snd_savewav", "snd_duplicate", "snd_delete_grp", "snd_rename_grp",
                           "snd_play", "snd_play_loop", "snd_stop", "-", "snd_export", "snd_import",
                           "snd_import_proj"}));
    // inserted before the entry second from the end of the bar as it stood
    const QList<QAction *> bar = w.window->menuBar()->actions();
    const int at = bar.indexOf(menu->menuAction());
    ASSERT_GE(at, 0);
    EXPECT_EQ(bar.value(at + 1)->text(), QStringLiteral("Tools"));

    // every action is a side-panel control; the navigation actions only there
    for (const char *name : {"snd_new", "snd_add", "snd_stop", "snd_import_proj", "snd_prev_grp",
                             "snd_next_grp", "snd_prev", "snd_next"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(w.frame->control(QLatin1String(name)), nullptr);
        EXPECT_EQ(w.frame->control(QLatin1String(name))->kind, 1);
    }
    EXPECT_FALSE(menu->actions().contains(w.action("snd_next")));
    EXPECT_NE(w.control<QScrollBar>("snd_sel"), nullptr);
    auto *grp = w.control<QSpinBox>("snd_grp");
    ASSERT_NE(grp, nullptr);
    EXPECT_EQ(grp->maximum(), 65535);
    EXPECT_EQ(w.control<QLabel>("snd_grp_lb")->text(), QInterface::uiText(239));
    EXPECT_EQ(w.control<QLabel>("snd_num_lb")->text(), QInterface::uiText(240));

    // the playback actions are checkable and none is checked before any playback
    for (const char *name : {"snd_play", "snd_play_loop", "snd_stop"}) {
        EXPECT_TRUE(w.action(name)->isCheckable());
        EXPECT_FALSE(w.action(name)->isChecked());
    }
    EXPECT_EQ(w.editor->type(), QProjectFileType::SndFile);
    EXPECT_EQ(w.editor->panelFlags(), 7u);
}

// The shipped preset puts every control of the editor on its page of the left
// panel, each inside the panel, none over another, the buttons with icons.
TEST(SoundsEditor, ShippedPresetPlacesEveryControl) {
    QIconsetManager icons(QStringLiteral(TK_BIN_DIR "/iconsets"));
    QPresetManager presets(QStringLiteral(TK_BIN_DIR));
    Window w;
    ASSERT_EQ(tarkoModel()->settings.value(QStringLiteral("preset")).toString(), QStringLiteral("Classic"));
    QWidget *page = w.frame->panelPage(QStringLiteral("sounds"), false);
    ASSERT_NE(page, nullptr);
    const char *const names[] = {
        "snd_add",         "snd_delete",   "snd_openwav",   "snd_savewav", "snd_duplicate", "snd_delete_grp",
        "snd_rename_grp",  "snd_play",     "snd_play_loop", "snd_stop",    "snd_export",    "snd_import",
        "snd_import_proj", "snd_prev_grp", "snd_next_grp",  "snd_prev",    "snd_next",      "snd_sel",
        "snd_sel_lb",      "snd_grp_lb",   "snd_grp",       "snd_num_lb",  "snd_num",       "snd_info_lb"};
    QList<QRect> taken;
    for (const char *name : names) {
        SCOPED_TRACE(name);
        QWidget *widget = w.frame->controlWidget(QLatin1String(name), 0);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->parentWidget(), page);
        const QRect r(widget->pos(), widget->size());
        EXPECT_GE(r.left(), 0);
        EXPECT_LE(r.right(), presets.scaled(220));
        for (const QRect &other : taken)
            EXPECT_FALSE(r.intersects(other));
        taken << r;
        if (auto *button = qobject_cast<QToolButton *>(widget)) {
            EXPECT_FALSE(button->icon().isNull());
        }
    }
}

// What needs a sound follows whether there is one; the others stay enabled.
TEST(SoundsEditor, EnablesTheCommandsThatNeedASound) {
    Window w;
    for (bool withSound : {false, true}) {
        SCOPED_TRACE(withSound);
        if (withSound) {
            fill(w.sounds(), {{1, 1}});
            w.editor->refresh();
        }
        for (const char *name : {"snd_delete", "snd_play", "snd_export", "snd_next", "snd_prev_grp"})
            EXPECT_EQ(w.action(name)->isEnabled(), withSound) << name;
        EXPECT_EQ(w.control<QSpinBox>("snd_grp")->isEnabled(), withSound);
        for (const char *name : {"snd_new", "snd_add", "snd_import", "snd_import_proj"})
            EXPECT_TRUE(w.action(name)->isEnabled()) << name;
    }
}

TEST(SoundsEditor, ShowsThePositionAndTheSampleProperties) {
    Window w;
    EXPECT_EQ(w.posText(), QStringLiteral("0 / 0"));
    EXPECT_EQ(w.infoText(),
              QStringLiteral("Channels: ---\nSample rate: ---\nBits per sample: ---\nDuration: ---"));
    EXPECT_EQ(w.control<QSpinBox>("snd_grp")->value(), 0);

    QSounds *s = w.sounds();
    addSound(*s, 5, 2, stereoWav(22050, 1));                                 // 88200 data bytes
    addSound(*s, 6, 9, wavImage(1, 1, 22050, 8, QByteArray(1000, '\x40')));  // mono
    addSound(*s, 7, 1, wavImage(3, 2, 8000, 32, QByteArray(64, '\x01')));    // not PCM
    addSound(*s, 8, 0, wavImage(1, 1, 11025, 8, QByteArray(12345, '\x10'))); // 1.119728... s
    addSound(*s, 9, 3, wavImage(1, 3, 22050, 16, QByteArray(13230, '\0')));  // three channels: 0.1 s
    addSound(*s, 9, 4, wavImage(1, 1, 48000, 16, QByteArray()));             // no samples: silence
    QSoundsTestAccess::history(*s).clear();
    w.editor->refresh();
    struct Case {
        int index;
        const char *pos;
        int group, number;
        const char *info;
    } cases[] = {
        {0, "1 / 6", 5, 2,
         "Channels: 2 (Stereo)\nSample rate: 44100 Hz\nBits per sample: 16 bits\nDuration: 0.5 seconds"},
        {1, "2 / 6", 6, 9,
         "Channels: 1 (Mono)\nSample rate: 22050 Hz\nBits per sample: 8 bits\nDuration: 0.0453515 seconds"},
        // what the check read of a sample that is not plain PCM, and why the engine does not play it
        {2, "3 / 6", 7, 1,
         "Channels: 2 (Stereo)\nSample rate: 8000 Hz\nBits per sample: 32 bits\nDuration: 0.001 seconds\nThe "
         "engine does not play it: Unsupported sample format (only PCM supported) (format tag 3)"},
        {3, "4 / 6", 8, 0,
         "Channels: 1 (Mono)\nSample rate: 11025 Hz\nBits per sample: 8 bits\nDuration: 1.11973 seconds"},
        {4, "5 / 6", 9, 3,
         "Channels: 3\nSample rate: 22050 Hz\nBits per sample: 16 bits\nDuration: 0.1 seconds\nThe engine "
         "does "
         "not play it: Unsupported number of channels (only mono or stereo supported) (3 channels)"},
        // taken by the engine, which plays it as silence, and said in the words of its log
        {5, "6 / 6", 9, 4,
         "Channels: 1 (Mono)\nSample rate: 48000 Hz\nBits per sample: 16 bits\nDuration: 0 seconds\nThe "
         "sound "
         "has no samples (its data chunk holds 0 bytes), so it plays as silence"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        w.show(c.index);
        EXPECT_EQ(w.position(), c.index);
        EXPECT_EQ(w.posText(), QLatin1String(c.pos));
        EXPECT_EQ(w.control<QSpinBox>("snd_grp")->value(), c.group);
        EXPECT_EQ(w.control<QSpinBox>("snd_num")->value(), c.number);
        EXPECT_EQ(w.infoText(), QLatin1String(c.info));
        // the text wraps in the panel, and the reason of a refusal or of silence is in the tooltip whole
        auto *label = w.control<QLabel>("snd_info_lb");
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(label->wordWrap());
        const QString info = QString::fromLatin1(c.info);
        EXPECT_EQ(label->toolTip(), info.contains(QLatin1String("does not play")) ||
                                            info.contains(QLatin1String("plays as silence"))
                                        ? info
                                        : QString());
    }
    // showing never writes back into the archive
    EXPECT_EQ(QSoundsTestAccess::history(*s).count(), 0);
}

TEST(SoundsEditor, NavigatesBySoundAndByGroup) {
    Window w;
    fill(w.sounds(), {{1, 0}, {1, 1}, {2, 0}, {2, 1}, {2, 2}, {3, 0}});
    w.editor->refresh();
    struct Case {
        const char *action;
        int from, to;
    } cases[] = {
        {"snd_next", 0, 1},     {"snd_next", 5, 5},     {"snd_prev", 3, 2},     {"snd_prev", 0, 0},
        {"snd_next_grp", 0, 2}, {"snd_next_grp", 3, 5}, {"snd_next_grp", 5, 0}, {"snd_prev_grp", 4, 0},
        {"snd_prev_grp", 5, 2}, {"snd_prev_grp", 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.action) + " from " + std::to_string(c.from));
        w.show(c.from);
        ASSERT_EQ(w.position(), c.from);
        w.action(c.action)->trigger();
        EXPECT_EQ(w.position(), c.to);
        EXPECT_EQ(w.posText(), QStringLiteral("%1 / 6").arg(c.to + 1));
    }
    // a position asked for from outside (the organizer, the issues list)
    w.editor->definePos(3);
    EXPECT_EQ(w.posText(), QStringLiteral("4 / 6"));
    w.editor->navigateTo(5, 4, 0);
    EXPECT_EQ(w.position(), 4);
}

// The organizer panel talks to the editor while it is active: it asks for the
// archive, follows the shown sound it moved, goes to a double-clicked sound,
// and is refreshed with the editor.
TEST(SoundsEditor, AnswersTheOrganizer) {
    Window w;
    fill(w.sounds(), {{1, 0}, {2, 0}, {3, 0}});
    const int refreshes = w.organizer->refreshes;
    w.editor->refresh();
    EXPECT_EQ(w.organizer->refreshes, refreshes + 1);
    EXPECT_EQ(emit w.organizer->object(true), w.sounds());

    w.show(0);
    w.sounds()->move(0, 2);
    emit w.organizer->changed(true);
    EXPECT_EQ(w.position(), 2);
    EXPECT_EQ(w.control<QSpinBox>("snd_grp")->value(), 1);
    emit w.organizer->itemClicked(1);
    EXPECT_EQ(w.posText(), QStringLiteral("2 / 3"));

    // another editor current: the organizer's signals do not reach this one,
    // also after it was activated several times (each connection made once)
    for (int i = 0; i < 3; ++i) {
        w.frame->switchEditor(QProjectFileType::SffFile);
        w.frame->switchEditor(QProjectFileType::SndFile);
    }
    EXPECT_EQ(w.organizer->receiversOf(), 3);
    w.frame->switchEditor(QProjectFileType::SffFile);
    EXPECT_EQ(w.organizer->receiversOf(), 0);
    emit w.organizer->itemClicked(0);
    EXPECT_EQ(w.position(), 1);
}

TEST(SoundsEditor, TypedGroupAndNumberChangeTheSoundAsUndoSteps) {
    Window w;
    fill(w.sounds(), {{1, 0}, {1, 1}});
    w.editor->refresh();
    w.show(1);
    w.control<QSpinBox>("snd_grp")->setValue(40);
    w.control<QSpinBox>("snd_num")->setValue(7);
    EXPECT_EQ(w.ids(), QStringList({"1,0", "40,7"}));
    EXPECT_EQ(QSoundsTestAccess::history(*w.sounds()).count(), 2);
    w.editor->undo();
    EXPECT_EQ(w.ids(), QStringList({"1,0", "40,1"}));
    EXPECT_EQ(w.control<QSpinBox>("snd_num")->value(), 1);
    w.editor->redo();
    EXPECT_EQ(w.ids(), QStringList({"1,0", "40,7"}));

    // not while another editor is current
    w.frame->switchEditor(QProjectFileType::DefFile);
    w.control<QSpinBox>("snd_grp")->setValue(3);
    EXPECT_EQ(w.ids(), QStringList({"1,0", "40,7"}));
}

TEST(SoundsEditor, AddsWavFilesWithOrWithoutTheAddDialog) {
    const QString folder = scratch("add");
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(
            snd::writeFile(QDir(folder).filePath(QStringLiteral("s%1.wav").arg(i)), stereoWav(10 + i, i)));
    const QStringList names{"s0.wav", "s1.wav", "s2.wav"};
    struct Case {
        const char *what;
        bool dialog, accept, tens;
        QStringList ids;
        int position;
    } cases[] = {
        {"no dialog", false, true, false, {"1,0", "0,0", "0,1", "0,2", "2,0"}, 3},
        {"dialog, tens", true, true, true, {"1,0", "7,10", "7,20", "7,30", "2,0"}, 3},
        {"dialog, ones", true, true, false, {"1,0", "7,10", "7,11", "7,12", "2,0"}, 3},
        {"dialog cancelled", true, false, false, {"1,0", "2,0"}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Window w;
        fill(w.sounds(), {{1, 0}, {2, 0}});
        w.editor->refresh();
        tarkoModel()->settings[QStringLiteral("show_addsound_dialog")] = c.dialog;
        answerFiles(folder, names);
        if (c.dialog)
            answerDialog<AddSom>(
                [&c](AddSom *d) {
                    d->Grp->setValue(7);
                    d->Num->setValue(10);
                    (c.tens ? d->TenInc : d->OneInc)->setChecked(true);
                },
                c.accept);
        run([&] { w.action("snd_add")->trigger(); });
        EXPECT_EQ(w.ids(), c.ids);
        EXPECT_EQ(w.position(), c.position);
        EXPECT_EQ(w.frame->current()->lastPath(QStringLiteral("snd_path")), folder);
        if (c.ids.size() == 5) {
            EXPECT_EQ(w.sounds()->sample(1), stereoWav(10, 0));
            EXPECT_EQ(w.sounds()->sample(3), stereoWav(12, 2));
            // one undo step for the whole command
            w.editor->undo();
            EXPECT_EQ(w.ids(), QStringList({"1,0", "2,0"}));
        }
    }
}

TEST(SoundsEditor, DeletesAndDuplicatesTheCurrentSound) {
    Window w;
    ScriptedPrompt prompt;
    // an empty archive ignores both
    w.editor->del();
    w.editor->duplicate();
    EXPECT_TRUE(prompt.boxes.isEmpty());
    EXPECT_EQ(w.sounds()->count(), 0);

    fill(w.sounds(), {{1, 0}, {1, 1}, {2, 0}});
    w.editor->refresh();
    w.show(2);
    prompt.answers = {QUserPrompt::No};
    w.action("snd_delete")->trigger();
    ASSERT_EQ(prompt.boxes.size(), 1);
    EXPECT_EQ(prompt.boxes[0].text, QStringLiteral("Do you really want to delete the sound?"));
    EXPECT_EQ(prompt.boxes[0].defaultButton, QUserPrompt::Yes);
    EXPECT_EQ(w.sounds()->count(), 3);
    prompt.answers = {QUserPrompt::Yes};
    w.action("snd_delete")->trigger();
    // the new last sound becomes current
    EXPECT_EQ(w.ids(), QStringList({"1,0", "1,1"}));
    EXPECT_EQ(w.position(), 1);
    EXPECT_EQ(w.posText(), QStringLiteral("2 / 2"));

    tarkoModel()->settings[QStringLiteral("confirm_delete")] = false;
    w.show(0);
    w.action("snd_duplicate")->trigger();
    EXPECT_EQ(w.ids(), QStringList({"1,0", "1,0", "1,1"}));
    EXPECT_EQ(w.position(), 1);
    EXPECT_EQ(w.sounds()->sample(1), w.sounds()->sample(0));
    const QStringList messages = snd::messageTexts(*w.sounds());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("already in use"))) << messages[0].toStdString();
    w.action("snd_delete")->trigger();
    EXPECT_EQ(w.ids(), QStringList({"1,0", "1,1"}));
    EXPECT_EQ(prompt.boxes.size(), 2);
}

TEST(SoundsEditor, DeletesAndRenamesGroups) {
    struct Case {
        const char *what;
        bool rename, whole;
        int start, end;
        QStringList ids;
    } cases[] = {
        {"delete whole", false, true, 0, 0, {"1,0", "3,0"}},
        {"delete interval", false, false, 1, 2, {"1,0", "2,0", "2,5", "3,0"}},
        {"rename whole", true, true, 0, 0, {"1,0", "9,0", "9,1", "9,2", "9,5", "3,0"}},
        {"rename interval", true, false, 2, 5, {"1,0", "2,0", "2,1", "9,2", "9,5", "3,0"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Window w;
        fill(w.sounds(), {{1, 0}, {2, 0}, {2, 1}, {2, 2}, {2, 5}, {3, 0}});
        w.editor->refresh();
        w.show(2);
        int proposed = -1;
        if (c.rename)
            answerDialog<RenGrp>([&](RenGrp *d) {
                proposed = d->Grp->value();
                d->Grp_2->setValue(9);
                (c.whole ? d->AllGroup : d->Intervall)->setChecked(true);
                d->Start->setValue(c.start);
                d->End->setValue(c.end);
            });
        else
            answerDialog<DelGrp>([&](DelGrp *d) {
                proposed = d->Grp->value();
                (c.whole ? d->AllGroup : d->Intervall)->setChecked(true);
                d->Start->setValue(c.start);
                d->End->setValue(c.end);
            });
        run([&] { w.action(c.rename ? "snd_rename_grp" : "snd_delete_grp")->trigger(); });
        EXPECT_EQ(proposed, 2); // the group shown
        EXPECT_EQ(w.ids(), c.ids);
        EXPECT_LT(w.position(), w.sounds()->count());
        w.editor->undo();
        EXPECT_EQ(w.ids(), QStringList({"1,0", "2,0", "2,1", "2,2", "2,5", "3,0"}));
    }
    // cancelled: nothing changes
    Window w;
    fill(w.sounds(), {{2, 0}});
    w.editor->refresh();
    answerDialog<DelGrp>(nullptr, false);
    run([&] { w.editor->delGroup(); });
    EXPECT_EQ(w.ids(), QStringList({"2,0"}));
}

QString checkedPlayback(const Window &w) {
    QStringList on;
    for (const char *name : {"snd_play", "snd_play_loop", "snd_stop"})
        if (w.action(name)->isChecked()) on << QLatin1String(name);
    return on.join(QLatin1Char(' '));
}

TEST(SoundsEditor, PlaysLoopsAndStopsAsOneExclusiveSet) {
    snd::RecordingPlayback backend;
    Window w;
    QSounds *s = w.sounds();
    addSound(*s, 1, 0, stereoWav(22050, 1)); // half a second
    addSound(*s, 1, 1, stereoWav(100, 2));
    w.editor->refresh();
    using P = QSoundPlayback;
    // each step is a click: a checked action is unchecked by it first
    struct Step {
        const char *action;
        const char *checked;
        quint32 flags; // of the backend's last call
        bool sample;   // the last call hands the sound over
    } steps[] = {
        {"snd_play", "snd_play", P::Async | P::Memory, true},
        {"snd_play", "snd_play", P::Async | P::Memory, true}, // again: plays anew
        {"snd_play_loop", "snd_play_loop", P::Async | P::Memory | P::Loop, true},
        {"snd_stop", "snd_stop", P::Memory, false},
        {"snd_stop", "snd_stop", P::Memory, false},
        {"snd_play_loop", "snd_play_loop", P::Async | P::Memory | P::Loop, true},
        {"snd_play", "snd_play", P::Async | P::Memory, true},
    };
    for (const Step &st : steps) {
        SCOPED_TRACE(st.action);
        const int before = backend.calls.size();
        w.action(st.action)->trigger();
        EXPECT_EQ(checkedPlayback(w), QLatin1String(st.checked));
        ASSERT_GE(backend.calls.size(), before + 1);
        EXPECT_EQ(backend.calls.last().flags, st.flags);
        EXPECT_EQ(backend.calls.last().bytes, st.sample ? s->sample(0) : QByteArray());
    }
    // a single playback that runs out ends with Stop checked, one second after the sound
    QTimer &timer = QSoundsTestAccess::stopTimer(*s);
    ASSERT_TRUE(timer.isActive());
    EXPECT_EQ(timer.interval(), 1500);
    const int before = backend.calls.size();
    timer.start(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.action("snd_stop")->isChecked(); }, 30000));
    EXPECT_EQ(checkedPlayback(w), QStringLiteral("snd_stop"));
    ASSERT_EQ(backend.calls.size(), before + 1);
    EXPECT_EQ(backend.calls.last().bytes, QByteArray());
    EXPECT_EQ(backend.bufferChanged, 0);

    // an end reported while Stop is already checked changes nothing
    w.editor->forceStop();
    EXPECT_EQ(backend.calls.size(), before + 1);
}

// A backend that plays nothing, as the program's without an audio device.
class DeviceLessPlayback : public QSoundPlayback {
  public:
    DeviceLessPlayback() { QSoundPlayback::install(this); }
    ~DeviceLessPlayback() override { QSoundPlayback::install(nullptr); }
    bool playSound(const char *sound, qint64, quint32) override { return !sound; }
    QString errorString() const override { return QStringLiteral("no audio device could be opened (none)."); }
};

// Play and Play loop without an audio device say why in a box; nothing
// played, so none of the three stands checked afterwards, whichever was
// checked before.
TEST(SoundsEditor, APlayThatCannotSoundSaysWhy) {
    ScriptedPrompt prompt;
    DeviceLessPlayback backend;
    Window w;
    fill(w.sounds(), {{1, 0}});
    w.editor->refresh();
    const struct {
        const char *before; // clicked first (stopping plays nothing); null: nothing
        const char *action;
    } cases[] = {
        {nullptr, "snd_play"},
        {nullptr, "snd_play_loop"},
        {"snd_stop", "snd_play"},
        {"snd_stop", "snd_play_loop"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.before ? c.before : "-") + " " + c.action);
        if (c.before) {
            w.action(c.before)->trigger();
            ASSERT_EQ(checkedPlayback(w), QLatin1String(c.before));
        }
        prompt.boxes.clear();
        w.action(c.action)->trigger();
        ASSERT_EQ(prompt.boxes.size(), 1);
        EXPECT_EQ(prompt.boxes[0].icon, QUserPrompt::Warning);
        EXPECT_EQ(prompt.boxes[0].text,
                  QStringLiteral("The sound cannot be played: no audio device could be opened (none)."));
        EXPECT_EQ(checkedPlayback(w), QString());
    }
}

TEST(SoundsEditor, PlaysNothingWithoutASound) {
    snd::RecordingPlayback backend;
    Window w;
    w.editor->play(true);
    EXPECT_EQ(checkedPlayback(w), QStringLiteral("snd_play"));
    for (const auto &call : backend.calls)
        EXPECT_TRUE(call.bytes.isNull());
    EXPECT_FALSE(QSoundsTestAccess::stopTimer(*w.sounds()).isActive());
}

// The archive's end of playback reaches only the active editor; a stop
// connection made on every activation is made once.
TEST(SoundsEditor, HearsTheEndOfPlaybackOnlyWhileActive) {
    snd::RecordingPlayback backend;
    Window w;
    fill(w.sounds(), {{1, 0}});
    w.editor->refresh();
    for (int i = 0; i < 3; ++i) {
        w.frame->switchEditor(QProjectFileType::SffFile);
        w.frame->switchEditor(QProjectFileType::SndFile);
    }
    w.editor->play(true);
    const int before = backend.calls.size();
    emit w.sounds()->stopped();
    EXPECT_EQ(checkedPlayback(w), QStringLiteral("snd_stop"));
    EXPECT_EQ(backend.calls.size(), before + 1); // one stop, not one per activation

    w.editor->play(true);
    w.frame->switchEditor(QProjectFileType::SffFile);
    emit w.sounds()->stopped();
    EXPECT_EQ(checkedPlayback(w), QStringLiteral("snd_play"));
}

TEST(SoundsEditor, SetsTheSharedCanvasUpOnActivation) {
    Window w;
    QSprRender &canvas = w.graphic->render;
    EXPECT_TRUE(QSprRenderTestAccess::locked(canvas));
    EXPECT_FALSE(QSprRenderTestAccess::contentHidden(canvas));
    EXPECT_FALSE(QSprRenderTestAccess::onion(canvas));
    EXPECT_EQ(canvas.viewMode(), 0);
    EXPECT_EQ(QSprRenderTestAccess::sprite(canvas), nullptr); // the project has no sprite 9000,1

    // another editor changed the canvas; activation sets it up again
    w.frame->switchEditor(QProjectFileType::SffFile);
    canvas.setLocked(false);
    canvas.setViewMode(1);
    w.frame->setStatusText(0, QStringLiteral("x"));
    tarkoModel()->settings[QStringLiteral("show_organizer")] = true;
    w.frame->switchEditor(QProjectFileType::SndFile);
    EXPECT_TRUE(QSprRenderTestAccess::locked(canvas));
    EXPECT_EQ(canvas.viewMode(), 0);
    EXPECT_EQ(w.frame->statusText(0), QString());
    EXPECT_EQ(w.frame->currentExtraEditorType(), QExtraEditorType::Organizer);
    w.frame->switchEditor(QProjectFileType::SffFile);
    tarkoModel()->settings[QStringLiteral("show_organizer")] = false;
    w.frame->switchEditor(QProjectFileType::SndFile);
    EXPECT_EQ(w.frame->currentExtraEditorType(), QExtraEditorType::None);

    // the canvas shows the project's sprite 9000,1 wherever it stands
    QSprites *sprites = w.frame->current()->sprites();
    QRGBPal ramp = spr::rampPal();
    QSpritePalette *pal = sprites->addRGBPalette(&ramp, false, 1, 1);
    spr::addSprite(*sprites, 0, 0, 0, 0, pal, spr::indexedImage(4, 4, 1));
    spr::addSprite(*sprites, 9000, 0, 0, 0, pal, spr::indexedImage(4, 4, 2));
    QSprite *portrait = spr::addSprite(*sprites, 9000, 1, 0, 0, pal, spr::indexedImage(5, 5, 3));
    w.frame->switchEditor(QProjectFileType::SffFile);
    w.frame->switchEditor(QProjectFileType::SndFile);
    EXPECT_EQ(QSprRenderTestAccess::sprite(canvas), portrait);
    EXPECT_TRUE(QSprRenderTestAccess::locked(canvas));
}

TEST(SoundsEditor, NewAsksBeforeDiscardingChanges) {
    Window w;
    ScriptedPrompt prompt;
    fill(w.sounds(), {{1, 0}, {2, 0}});
    w.sounds()->setSubItem(0, QSubItem(4, 4)); // modified
    prompt.answers = {QUserPrompt::No};
    w.action("snd_new")->trigger();
    EXPECT_EQ(w.sounds()->count(), 2);
    ASSERT_EQ(prompt.boxes.size(), 1);
    prompt.answers = {QUserPrompt::Yes};
    w.action("snd_new")->trigger();
    EXPECT_EQ(w.sounds()->count(), 0);
    EXPECT_EQ(w.posText(), QStringLiteral("0 / 0"));
    EXPECT_FALSE(w.action("snd_delete")->isEnabled());
}

TEST(SoundsEditor, SavesOpensAndRefusesAnEmptyArchive) {
    const QString folder = scratch("files");
    const QString path = QDir(folder).filePath(QStringLiteral("hero.snd"));
    ScriptedPrompt prompt;
    {
        Window w;
        // an empty archive is refused before any dialog, and nothing is written
        w.action("snd_save")->trigger();
        ASSERT_EQ(prompt.boxes.size(), 1);
        EXPECT_EQ(prompt.boxes[0].title, QStringLiteral("Save SND"));
        EXPECT_FALSE(QFileInfo::exists(path));

        // without a file, Save runs Save as
        fill(w.sounds(), {{1, 0}, {2, 7}});
        answerFile(path);
        run([&] { w.action("snd_save")->trigger(); });
        ASSERT_TRUE(QFileInfo::exists(path));
        EXPECT_EQ(w.sounds()->fileName(), path);
        EXPECT_EQ(w.frame->current()->lastPath(QStringLiteral("snd_path")), QString()); // not remembered
        // with its file, Save writes there without asking
        w.sounds()->setSubItem(1, QSubItem(2, 8));
        run([&] { w.action("snd_save")->trigger(); });
        EXPECT_FALSE(w.sounds()->isModified());
    }
    Window w;
    fill(w.sounds(), {{5, 5}}); // not saved: the discard question comes first
    prompt.answers = {QUserPrompt::Yes};
    answerFile(path);
    run([&] { w.action("snd_open")->trigger(); });
    EXPECT_EQ(w.ids(), QStringList({"1,0", "2,8"}));
    EXPECT_EQ(w.position(), 0);
    EXPECT_EQ(w.posText(), QStringLiteral("1 / 2"));
    // a cancelled dialog keeps everything
    answerFiles(folder, {});
    run([&] { w.action("snd_open")->trigger(); });
    EXPECT_EQ(w.ids(), QStringList({"1,0", "2,8"}));
}

// A damaged archive opened in the editor says why in one box, and the editor shows the empty
// archive the refusal leaves.
TEST(SoundsEditor, OpeningADamagedArchiveSaysWhy) {
    const QString folder = scratch("damaged");
    const QString path = QDir(folder).filePath(QStringLiteral("damaged.snd"));
    {
        QSounds good(nullptr, 0, false);
        fill(&good, {{1, 0}, {2, 7}});
        ASSERT_TRUE(good.toFile(path));
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(16));
    ASSERT_EQ(file.write(QByteArray("\xff\xff\xff\x7f", 4)), 4); // a count far beyond the file
    const qint64 size = file.size();
    file.close();

    ScriptedPrompt prompt;
    Window w;
    fill(w.sounds(), {{5, 5}});
    prompt.answers = {QUserPrompt::Yes}; // the changes held may go
    answerFile(path);
    run([&] { w.action("snd_open")->trigger(); });
    ASSERT_EQ(prompt.boxes.size(), 2);
    EXPECT_EQ(prompt.boxes[0].title, QStringLiteral("Discard changes"));
    EXPECT_EQ(prompt.boxes[1].title, QStringLiteral("Sound loading error"));
    EXPECT_EQ(prompt.boxes[1].text,
              QStringLiteral(
                  "damaged.snd: The archive announces 2147483647 sounds, more than its %1 bytes can hold")
                  .arg(size));
    EXPECT_EQ(w.ids(), QStringList());
}

QMap<QQuickFindOption, bool> options(bool regExp, bool backward = false, bool wrap = false) {
    QMap<QQuickFindOption, bool> o;
    o[QuickFindRegExp] = regExp;
    o[QuickFindCase] = false;
    o[QuickFindBackward] = backward;
    o[QuickFindCircular] = wrap;
    return o;
}

TEST(SoundsEditor, FindsSoundsByTheirKey) {
    Window w;
    ScriptedPrompt prompt;
    fill(w.sounds(), {{5, 2}, {15, 2}, {5, 20}, {5, 3}, {52, 1}, {6, 0}});
    w.editor->refresh();
    struct Case {
        const char *text;
        bool regExp, backward, wrap;
        int from, to; // -1: not found
    } cases[] = {
        {"5,2", false, false, false, 0, -1}, // only the whole key, never the start itself
        {"5,2", false, false, true, 3, 0},   // wraps to the first sound
        {"5,2", false, true, false, 5, 0},   {"^5,", true, false, false, 0, 2}, // every sound of group 5
        {"^5,", true, false, false, 2, 3},   {"^5,", true, false, false, 3, -1},
        {"^5,", true, false, true, 3, 0},    {"^5,", true, true, false, 3, 2},
        {"^5,", true, true, true, 0, 3},   // backward from the last sound down
        {"5,2", true, false, false, 0, 1}, // a regular expression matches anywhere: 15,2
        {"", false, false, true, 0, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " from " + std::to_string(c.from));
        w.show(c.from);
        prompt.boxes.clear();
        w.editor->find(QLatin1String(c.text), options(c.regExp, c.backward, c.wrap));
        if (c.to >= 0) {
            EXPECT_EQ(w.position(), c.to);
            EXPECT_TRUE(prompt.boxes.isEmpty());
        } else {
            EXPECT_EQ(w.position(), c.from);
            ASSERT_EQ(prompt.boxes.size(), 1);
            EXPECT_EQ(prompt.boxes[0].text, QStringLiteral("No sound found!"));
            EXPECT_EQ(prompt.boxes[0].title, QInterface::uiText(339));
        }
    }
}

TEST(SoundsEditor, ReplacesGroupsAndNumbers) {
    const std::initializer_list<Id> start = {{5, 2}, {1, 5}, {3, 3}, {25, 0}};
    struct Case {
        const char *find;
        bool regExp;
        const char *by;
        bool all;
        QStringList ids;
        int position; // after the command, from 0
    } cases[] = {
        {"5", true, "9", true, {"9,2", "9,5", "3,3", "9,0"}, 0},
        {"5", true, ",7", true, {"5,7", "1,7", "3,3", "25,7"}, 0},
        {"5", true, "8, 1", true, {"8,1", "8,1", "3,3", "8,1"}, 0},
        {"5", true, "99999", true, {"99999,2", "99999,5", "3,3", "99999,0"}, 0},
        {"5", true, "123456", true, {"5,2", "1,5", "3,3", "25,0"}, 0}, // six digits: no change
        {"5", true, "x", true, {"5,2", "1,5", "3,3", "25,0"}, 0},
        {"5,2", false, "7,3", false, {"7,3", "1,5", "3,3", "25,0"}, 0}, // current changed, no more match
        {"5", true, "7", false, {"7,2", "1,5", "3,3", "25,0"}, 1},      // then on to the next match
        {"3,3", false, "4", false, {"5,2", "1,5", "3,3", "25,0"}, 2},   // current does not match: moves
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.find) + " -> " + c.by);
        Window w;
        ScriptedPrompt prompt;
        fill(w.sounds(), start);
        w.editor->refresh();
        w.editor->replace(QLatin1String(c.find), QLatin1String(c.by), options(c.regExp), c.all);
        EXPECT_EQ(w.ids(), c.ids);
        EXPECT_EQ(w.position(), c.position);
        EXPECT_EQ(w.control<QSpinBox>("snd_grp")->value(),
                  qMin(65535, int(w.sounds()->subItem(c.position).group)));
    }
}

} // namespace
