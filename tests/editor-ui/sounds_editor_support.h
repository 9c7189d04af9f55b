// The sounds editor in a main window with the interface, the placeholder
// editors of the other kinds and a graphic workspace that holds a real sprite
// canvas; the settings at their defaults, a scripted prompt, a playback
// backend that records its calls, and helpers that answer the editor's
// dialogs.
#ifndef PM3_TESTS_EDITOR_UI_SOUNDS_EDITOR_SUPPORT_H
#define PM3_TESTS_EDITOR_UI_SOUNDS_EDITOR_SUPPORT_H

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>

#include "editor/editors/canvas/qcanvasworkspace.h"
#include "editor/editors/sounds/qsoundseditor.h"
#include "editor/editors/canvas/qsprrender.h"
#include "editor/editors/common/rangedialogs.h"
#include "editor/editors/canvas/spritedialogs.h"
#include "editor/editors/common/tabimport.h"
#include "editor/widgets/qinterfacecontrol.h"
#include "editor/project/qproject.h"
#include "tests/editor-common/modaldriver.h"
#include "tests/editor-model/sounds_support.h"
#include "tests/editor-shell/interface_support.h"
#include "tests/editor-common/qstringprint.h"

struct QSprRenderTestAccess {
    static bool locked(const QSprRender &r) { return r.locked; }
    static bool contentHidden(const QSprRender &r) { return r.contentHidden; }
    static bool onion(const QSprRender &r) { return r.onionOn; }
    static const QSprite *sprite(const QSprRender &r) { return r.sprite; }
};

namespace sndui {

// The graphic workspace with the one sprite canvas of the editors that share it.
class CanvasWorkspace : public QInterfaceWorkspace, public QCanvasWorkspace {
  public:
    CanvasWorkspace() : page(new QLabel(QStringLiteral("canvas"))) {}
    QWorkspaceType type() override { return QWorkspaceType::Graphic; }
    const char *name() override { return "animsprites"; }
    QWidget *widget() override { return page; }
    void applyConfig() override {}
    void setProject(QProject *p) override { render.setSprites(p ? p->sprites() : nullptr); }
    void retranslate(QTranslationUnit *) override {}
    QSprRender *canvas() override { return &render; }

    QLabel *page;
    QSprRender render;
};

// An organizer panel as the editors see it: the signals it sends and the
// refresh it is asked for.
class FakeOrganizer : public QInterfaceExtraEditor {
    Q_OBJECT
  public:
    QExtraEditorType type() override { return QExtraEditorType::Organizer; }
    const char *name() override { return "organizer"; }
    bool isModified() override { return false; }
    void applyConfig() override {}
    void setProject(QProject *) override {}
    unsigned textId() override { return 245; }
    void retranslate(QTranslationUnit *) override {}
    int refreshes = 0;
    // Connections to the three signals.
    int receiversOf() const {
        return receivers(SIGNAL(changed(bool))) + receivers(SIGNAL(object(bool))) +
               receivers(SIGNAL(itemClicked(int)));
    }

  public slots:
    void refresh() { ++refreshes; }

  signals:
    void changed(bool moved);
    QObject *object(bool on);
    void itemClicked(int index);
};

// The window: text workspace, canvas workspace, placeholder editors 0 to 4,
// the sounds editor, placeholder extra editors; one project, the sounds
// editor current.
struct Window {
    QMainWindow *window;
    QInterface *frame;
    PlaceholderTextWorkspace *text;
    CanvasWorkspace *graphic;
    QSoundsEditor *editor;
    FakeOrganizer *organizer;

    Window() {
        tarkoModel()->loadDefaults();
        QInterface::setProgramFolder(QDir::currentPath());
        window = new QMainWindow;
        window->setCentralWidget(new QWidget);
        for (const char *title : {"Project", "Edit", "View", "Tools", "Help"})
            window->menuBar()->addMenu(QString::fromLatin1(title));
        frame = new QInterface(window, nullptr, nullptr);
        frame->addWorkspace(text = new PlaceholderTextWorkspace);
        frame->addWorkspace(graphic = new CanvasWorkspace);
        for (int t = 0; t < 5; ++t) {
            QInterfaceEditor *e = t == 1 ? static_cast<QInterfaceEditor *>(new PlaceholderEditor(t))
                                         : new PlaceholderTextEditor(t);
            frame->addEditor(e);
        }
        frame->addEditor(editor = new QSoundsEditor);
        frame->addExtraEditor(organizer = new FakeOrganizer);
        for (int t = 1; t < 3; ++t)
            frame->addExtraEditor(new PlaceholderExtraEditor(t));
        frame->init();
        frame->switchEditor(QProjectFileType::SndFile);
    }
    // The interface deletes the workspaces and editors registered with it.
    ~Window() {
        delete frame;
        delete window;
        frameLog().clear();
    }
    QSounds *sounds() const { return frame->current()->sounds(); }
    QAction *action(const char *name) const {
        return frame->actions()->findAction(QString::fromLatin1(name));
    }
    template <class W> W *control(const char *name) const {
        return qobject_cast<W *>(frame->controlWidget(QString::fromLatin1(name), 0));
    }
    QString posText() const { return control<QLabel>("snd_sel_lb")->text(); }
    QString infoText() const { return control<QLabel>("snd_info_lb")->text(); }
    int position() const { return sounds()->currentIndex(); }
    // Moves the position the way the user does, through the scroll bar.
    void show(int index) const { control<QScrollBar>("snd_sel")->setValue(index); }
    // Ids of every sound, "g,n" in archive order.
    QStringList ids() const {
        QStringList out;
        for (int i = 0; i < sounds()->count(); ++i)
            out << QStringLiteral("%1,%2")
                       .arg(qint32(sounds()->subItem(i).group))
                       .arg(qint32(sounds()->subItem(i).number));
        return out;
    }
};

// A scratch folder under the test's working folder.
inline QString scratch(const char *name) {
    const QString path = QDir::current().absoluteFilePath(QLatin1String(name));
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

// Answers the next file dialog with `names` (file names in `folder`); an
// empty list cancels it.
inline void answerFiles(const QString &folder, const QStringList &names) {
    whenModal<QFileDialog>([folder, names](QFileDialog *d) {
        if (names.isEmpty()) {
            d->reject();
            return;
        }
        d->setDirectory(folder);
        if (names.size() == 1) {
            d->selectFile(QDir(folder).filePath(names.first()));
        } else {
            QStringList quoted;
            for (const QString &n : names)
                quoted << QLatin1Char('"') + n + QLatin1Char('"');
            d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(quoted.join(QLatin1Char(' ')));
        }
        QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
    });
}
inline void answerFile(const QString &path) {
    answerFiles(QFileInfo(path).absolutePath(), {QFileInfo(path).fileName()});
}

// Sets the next dialog of type T up with `set`, then presses OK (or Cancel).
template <class T> void answerDialog(std::function<void(T *)> set, bool ok = true) {
    whenModal<T>([set, ok](T *d) {
        if (set) set(d);
        if (ok)
            d->accept();
        else
            d->reject();
    });
}

// Runs `command` and lets queued events run until every dialog is closed.
inline void run(const std::function<void()> &command) {
    command();
    QApplication::processEvents();
}

} // namespace sndui

#endif
