// An editor window for the sprites editor's tests: the interface over a main
// window with the graphic workspace, the sprites editor and the palettes
// editor's placeholder, the other editors as the shell's placeholders, and the
// current project's sprite archive read from the fixture file. The editor's
// file questions answer from a list.
#ifndef PM3_TESTS_EDITOR_UI_SPRITES_EDITOR_SUPPORT_H
#define PM3_TESTS_EDITOR_UI_SPRITES_EDITOR_SUPPORT_H

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QMenuBar>

#include <functional>

#include "editor/editors/canvas/qanimspriteworkspace.h"
#include "editor/editors/sprites/qpaletteseditor.h"
#include "editor/editors/palettes/qpalettewidget.h"
#include "editor/editors/sprites/qspriteseditor.h"
#include "editor/editors/canvas/qsprrender.h"
#include "editor/frame/qinterface.h"
#include "editor/settings/qtarkomodel.h"
#include "tests/editor-shell/interface_placeholders.h"
#include "tests/editor-ui/sprites_fixture.h"
#include "tests/editor-common/qstringprint.h"

class ScriptedSpritesEditor : public QSpritesEditor {
  public:
    QStringList files;
    QStringList captions;
    QString archive;      // the answer of the archive file questions
    quint32 version = 0;  // the answer of the version question
    int versionAsked = 0; // with the current version offered
    quint32 versionOffered = 0;
    QStringList names;   // the answers of the export and image file questions, in turn
    QStringList folders; // the folders those questions started in
    QStringList filters;

  protected:
    QStringList askImageFiles(const QString &caption, bool several) override {
        captions << caption;
        return several ? files : files.mid(0, 1);
    }
    QString askArchiveFile(const QString &caption, bool save) override {
        captions << caption + (save ? QStringLiteral(" (save)") : QString());
        return archive;
    }
    quint32 askVersion(quint32 current) override {
        ++versionAsked;
        versionOffered = current;
        return version;
    }
    QString askFileName(const QString &caption, const QString &folder, const QString &filter,
                        bool save) override {
        captions << caption + (save ? QStringLiteral(" (save)") : QString());
        folders << folder;
        filters << filter;
        return names.isEmpty() ? QString() : names.takeFirst();
    }
};

// The fixture archive plus one true-colour sprite (group 10, index 20), 21
// sprites in all, written as a version 2.01 file; returns its path.
inline QString writeSpritesFixture(const QString &name = QStringLiteral("fixture.sff")) {
    QSprites sprites(nullptr, 0, false);
    buildProject(sprites);
    spr::addSprite(sprites, 10, 20, 4, 6, nullptr, spr::colourImage(9, 7, 5, QImage::Format_RGB32));
    QSpritesTestAccess::history(sprites).clear();
    EXPECT_TRUE(sprites.toFile(name, QSprites::Version_201, true));
    return QDir::current().absoluteFilePath(name);
}

// What a file holds, as spr::describe tells it.
inline QString describeFile(const QString &path) {
    QSprites sprites(nullptr, 0, false);
    EXPECT_TRUE(sprites.fromFile(path, true));
    return spr::describe(sprites);
}

// The palettes panel with its questions answered from fields: the files and
// the colour to give, and a function that fills and answers its modal dialogs
// (none: every dialog is cancelled).
class ScriptedPalettesEditor : public QPalettesEditor {
  public:
    QStringList files;
    QString saveFile;
    QColor colour;
    std::function<int(QDialog *)> dialogs;
    QStringList captions;

  protected:
    QStringList askPaletteFiles(const QString &caption, bool several) override {
        captions << caption;
        return several ? files : files.mid(0, 1);
    }
    QString askSaveFile(const QString &caption) override {
        captions << caption;
        return saveFile;
    }
    QColor askColor(const QColor &) override { return colour; }
    int runDialog(QDialog *dialog) override { return dialogs ? dialogs(dialog) : int(QDialog::Rejected); }
};

struct SpritesWindow {
    QMainWindow *window;
    QInterface *frame;
    PlaceholderTextWorkspace *text;
    QAnimSpriteWorkspace *graphic;
    ScriptedSpritesEditor *editor;
    ScriptedPalettesEditor *palettes;

    // `fixture` empty: the project stays empty.
    explicit SpritesWindow(const QString &fixture, QSize size = QSize(820, 560)) {
        QInterface::setProgramFolder(QDir::currentPath());
        QPaletteWidget::installControlMaker();
        window = new QMainWindow;
        window->setCentralWidget(new QWidget);
        for (const char *title : {"Project", "Edit", "View", "Tools", "Help"})
            window->menuBar()->addMenu(QString::fromLatin1(title));
        window->resize(size);
        frame = new QInterface(window, nullptr, nullptr);
        frame->addWorkspace(text = new PlaceholderTextWorkspace);
        frame->addWorkspace(graphic = new QAnimSpriteWorkspace(window->centralWidget()));
        for (int t = 0; t < 6; ++t) {
            QInterfaceEditor *e;
            if (t == 1)
                e = editor = new ScriptedSpritesEditor;
            else if (t == 5)
                e = new PlaceholderEditor(t);
            else
                e = new PlaceholderTextEditor(t);
            frame->addEditor(e);
        }
        QInterfaceExtraEditor *extras[3] = {new PlaceholderExtraEditor(0),
                                            palettes = new ScriptedPalettesEditor,
                                            new PlaceholderExtraEditor(2)};
        for (QInterfaceExtraEditor *e : extras)
            frame->addExtraEditor(e);
        frame->init();
        frame->retranslate();
        if (!fixture.isEmpty()) load(fixture);
        frame->switchEditor(QProjectFileType::SffFile);
    }
    // The interface deletes what is registered with it.
    ~SpritesWindow() {
        delete frame;
        delete window;
    }
    void load(const QString &fixture) {
        EXPECT_TRUE(sprites()->fromFile(fixture, true));
        sprites()->setCurrentIndex(0);
        if (frame->currentEditorType() == QProjectFileType::SffFile) editor->refresh();
    }
    QSprites *sprites() const { return frame->current()->sprites(); }
    QSprRender *canvas() const { return graphic->renderer(); }
    QAction *action(const char *name) const {
        return frame->actions()->findAction(QString::fromLatin1(name));
    }
    template <class T> T *control(const char *name, int i = 0) const {
        return qobject_cast<T *>(frame->controlWidget(QString::fromLatin1(name), i));
    }
    void undoAll() {
        while (sprites()->undoStack()->canUndo())
            editor->undo();
    }
};

#endif
