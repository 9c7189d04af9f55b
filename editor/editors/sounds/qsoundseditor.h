// The sounds editor: the document editor of a project's sound archive. It
// shows one sound at a time (position, group, number and the WAV properties),
// plays it once or in a loop, adds, deletes, duplicates and renumbers sounds,
// deletes and renames groups, opens and saves the archive, finds and replaces
// sounds by their "group,number" key, and moves samples between the archive,
// WAV files, export lists and other open projects. It owns no document: the
// current position is the archive's, and every change goes through the
// archive's own operations and undo history.
#ifndef PM3_EDITORS_SOUNDS_QSOUNDSEDITOR_H
#define PM3_EDITORS_SOUNDS_QSOUNDSEDITOR_H

#include <QString>

#include "editor/frame/qinterfaceeditor.h"
#include "editor/model/qsounds.h"
#include "editor/model/qsubitem.h"

class QAction;
class QMenu;
struct TabImportResult;

class QSoundsEditor : public QInterfaceEditor {
    Q_OBJECT
  public:
    // Takes the graphic workspace from the interface, which must exist with
    // its workspaces registered; builds the menu, the actions and the
    // side-panel controls.
    QSoundsEditor();
    ~QSoundsEditor() override;

    QProjectFileType type() override { return QProjectFileType::SndFile; }
    const char *panelKey() override { return "sounds"; }
    bool isModified() override;
    QMenu *menu() override { return menu_; }
    unsigned panelFlags() override { return ExtraToolBar | LeftPanel | RightPanel; }
    QWorkspaceType workspaceType() override { return QWorkspaceType::Graphic; }
    void activate(bool current) override;
    void deactivate() override;
    void applyConfig() override {}
    QProjectTypes projectTypes() override { return QProjectType::Character; }
    void setProject(QProject *project) override;
    unsigned textId() override { return 221; }
    void retranslate(QTranslationUnit *unit) override;
    void navigateTo(int fileIndex, int index, int line) override;

    QProject *project() const { return project_; }
    QSounds *sounds() const { return sounds_; }

    // Rebuilds the position range and the display after a change of the list.
    void refresh();
    // The first non-empty of the remembered sound and project folders.
    QString soundFolder() const;
    // The first sound after `from` (before it when searching backward) whose
    // key "group,number" matches `text`; -1 when none.
    int findSound(int from, const QString &text, const QMap<QQuickFindOption, bool> &options) const;

  signals:
    void enabled(bool on);
    void setSelPos(int index);
    void setPosText(QString text);
    void setGroup(int group);
    void setNumber(int number);
    void setInfoText(QString text);

  public slots:
    void clear() override;
    void open() override;
    void save() override;
    void saveAs() override;
    void undo() override;
    void redo() override;
    void cut() override {}
    void copy() override {}
    void paste() override {}
    void find(QString text, QMap<QQuickFindOption, bool> options) override;
    void replace(QString source, QString dest, QMap<QQuickFindOption, bool> options, bool all) override;

    void definePos(int index);
    void orgChanged(bool moved);
    QObject *orgObject(bool on);
    void forceStop();
    void prevSnd();
    void nextSnd();
    void add();
    void del();
    void openWav();
    void saveWav();
    void duplicate();
    void delGroup();
    void renameGroup();
    void play(bool on);
    void playLoop(bool on);
    void stop(bool on);
    void fileExport();
    void fileImport();
    void projImport();
    void selPosChanged(int index);
    void prevGrp();
    void grpChanged(int group);
    void nextGrp();
    void numChanged(int number);

  private:
    int currentIndex() const;
    bool hasCurrent() const;
    void setCurrentIndex(int index);
    QWidget *mainWindow() const;
    // Stores the folder of `file` as the project's and the settings' snd_path.
    void rememberFolder(const QString &file);
    // Plays the current sound once or in a loop; a failure is shown with its reason.
    void startPlayback(bool loop);
    // Checks exactly one of the three playback actions (null: none).
    void checkPlayback(QAction *checked);
    // Copies the sounds that the dialog's answer selects from its source
    // project; returns how many were inserted.
    int importFrom(const TabImportResult &answer);

    QMenu *menu_ = nullptr;
    QInterfaceWorkspace *workspace = nullptr;
    QProject *project_ = nullptr;
    QSounds *sounds_ = nullptr;
    QAction *playAction = nullptr, *loopAction = nullptr, *stopAction = nullptr;
    QSubItem shown;
    QSoundInfo info;
    int busy = 0;
};

#endif
