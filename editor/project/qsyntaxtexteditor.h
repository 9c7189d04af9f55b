// The text document of a project's text files (definitions, animation text,
// commands, states): an element document and a project document at once. It
// reads a file with character-set detection and keeps the code page it found,
// writes the file back with the line ends it was read with (CR LF, LF or CR,
// line by line) through a save file, chooses the
// syntax processor by the content, rebuilds the processor's outline a second
// after the last edit, turns the processor's problems into project messages
// and takes part in file watching.
#ifndef PM3_PROJECT_QSYNTAXTEXTEDITOR_H
#define PM3_PROJECT_QSYNTAXTEXTEDITOR_H

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTextCursor>
#include <QTimer>

#include "editor/model/qprojectfile.h"
#include "editor/project/qtextelement.h"

class QTextCodec;
class QTextDocument;
class QSyntaxProcessor;
class QSyntaxTextEditor;

// The code-page record of a text document, a child of its QTextDocument, so
// that whoever holds only the QTextDocument finds its document and code page.
class QSyntaxTextEditorData : public QObject {
    Q_OBJECT
  public:
    QSyntaxTextEditorData(QSyntaxTextEditor *editor, QTextDocument *document);
    // The record of a text document's QTextDocument; null for other documents.
    static QSyntaxTextEditorData *of(const QTextDocument *document);

    QSyntaxTextEditor *editor;
    qint32 codePage = 0; // 0 the system code page, i >= 1 entry i - 1 of the codec list
};

class QSyntaxTextEditor : public QElementTextEditor, public QProjectFile {
    Q_OBJECT
    Q_INTERFACES(QProjectFile)
  public:
    // An empty document with the code page of UTF-8 and an engine-language
    // processor checking against `version`.
    QSyntaxTextEditor(QProject *project, QProjectFileType kind, bool parseChanges, quint32 version,
                      bool keepOutline);
    ~QSyntaxTextEditor() override;

    // The record of the state files' kind of document (registerProjectFileKind):
    // text documents checked against the engine version their project's
    // definition gives.
    static const QProjectFileKind &stateFileKind();

    QSyntaxProcessor *processor() const { return processor_; }
    QSyntaxTextEditorData *data() const { return data_; }

    // Keeps the processor when it is of that language kind; otherwise replaces
    // it: 1 engine language, 2 Lua, any other kind no language.
    void setProcessor(qint32 kind);
    // The language kind the content shows: 1 when the first non-blank character
    // is ';' or '[', else 2 when the word "function" occurs, else 0.
    static qint32 languageOf(const QString &text);

    // QFileWatchObject
    QString fileName() override;
    bool reload(const QString &path) override;
    // Links the grouping of the changes, then emits `update`.
    void notifyChanges(QList<QTextElementChange> &changes) override;

    // Reads the file, detecting its character set (`codePage` is the hint);
    // false, with the document unchanged, when it cannot be read, and when its
    // bytes cannot be read in the code page found (UTF-16 or UTF-32 bytes that
    // are no whole characters: they would be written back as others), which is
    // said in a box. With keepName the document keeps its title and file name.
    virtual bool fromFile(const QString &path, int codePage, bool keepName);
    // Why the last fromFile or toFile failed; empty after a success, and when
    // the file was not there to read. A write that failed names its file and
    // why ("hero.cns could not be written: Permission denied").
    QString errorString() const { return errorString_; }
    // Back to the empty, unnamed document.
    void clear() override;
    // Runs after every outline refresh.
    virtual void outlineUpdated();
    // The question asked before unsaved changes are thrown away.
    virtual QString discardQuestion();

    // Writes the text in the document's code page (UTF-8 when forced), each
    // line ended as it was read (a line made since as most lines of the file
    // end, CR LF in a file without line ends). In the code page the file was
    // read in, every line not edited keeps the bytes it was read from, its line
    // end included; where that page cannot write the
    // edited text so that the file reads back as it stands, nothing is written.
    // Either the new file is complete or the old one stays; on failure the
    // result is false, the document keeps its name and modified state, and the
    // file and the reason are said in a box (errorString() holds them). A copy
    // leaves the document's name and modified state as they were.
    bool toFile(const QString &path, bool forceUtf8, bool asCopy);
    // Writes the document's own file; false when it has none on disk.
    bool save();

    qint32 codePage() const;
    QString codePageName() const;
    // Whether the document's code page is UTF-8: written so, forced or not.
    bool isUtf8() const;
    // Whether toFile writes the same bytes with UTF-8 forced as without (a text of
    // plain ASCII in any code page, a document in UTF-8 already).
    bool writesAlikeInUtf8() const;
    QString documentTitle() const;
    void setDocumentTitle(const QString &title);
    // The whole text, lines separated by line feeds, every character as stored.
    QString toPlainText() const;

    bool sectionExists(const QString &name);
    QString findValue(const QString &section, const QString &key);

    // The cursor of the scripts ("TextDocument"); edits through it change the
    // document like typing does.
    QTextCursor &scriptCursor() { return scriptCursor_; }
    // The single-shot timer behind the outline refresh.
    QTimer &outlineTimer() { return outlineTimer_; }
    bool keepsOutline() const { return keepOutline; }

    // Where the document was last shown: the cursor's line (block number) and
    // column and the vertical scroll value, restored when it is shown again.
    struct ViewPosition {
        qint32 line = 0, column = 0, scroll = 0;
    } viewPosition;

    // QProjectFile
    bool confirmDiscard() override;
    bool isModified() override;
    bool isEmpty() override;
    void check() override;
    void startHistory() override;
    // Through fromFile and toFile; a save whose caller takes the reason (`error`
    // given) says nothing itself.
    bool open(const QString &path, const OpenOptions &options, QString *error) override;
    bool save(const SaveOptions &options, QString *error) override;
    bool reload(int codePage, QString *error) override;
    QString filePath() override { return fileName(); }
    bool takesBackup() const override { return true; }
    // takeBackupText of the backup's text.
    void takeBackup(QProjectFile *kept, const QString &backupFile) override;
    // Puts `text` in place of the document's as one undo step, nothing when
    // they are the same; when the document's own file holds the very bytes of
    // `backupFile`, the text is what its file holds and no change.
    void takeBackupText(const QString &text, const QString &backupFile);
    // The refresh of its outline.
    QProjectFileChanges settledBy() const override { return QProjectFileChange::Outline; }

  protected:
    // Tells the elements read again as a change of the document's items.
    void elementsRead(bool countChanged) override;
    // Runs after the text was written under `path` as the document's own file
    // (a save or a save under a new name; never for a copy).
    virtual void written(const QString &path);

  public slots:
    // Rebuilds the outline from the whole text (when the document keeps one),
    // refreshes what depends on it and checks the text.
    void updateHierarchy();
    // Restarts the outline timer (one second).
    void docChanged();

  private:
    void setFileName(const QString &path);
    // The text in code page `page`, each line with its line end. In the code
    // page the file was read in: the byte-order mark it began with, and each
    // line's kept bytes while it reads as it was read, else its text encoded;
    // in another, every line's text encoded.
    QByteArray encodedText(int page) const;
    // Whether the bytes, read in the code page the file was read in, give the
    // document's lines as they stand.
    bool readsBack(const QByteArray &bytes) const;

    QSyntaxProcessor *processor_ = nullptr;
    QSyntaxTextEditorData *data_;
    QTextCursor scriptCursor_;
    QTimer outlineTimer_;
    bool keepOutline;
    // The code page the kept bytes were read in, and its codec; other code
    // pages encode every line.
    qint32 sourceCodePage = -1;
    QTextCodec *sourceCodec = nullptr;
    QByteArray sourcePrefix; // the byte-order mark the file began with
    // The line end of lines made since: the one most lines of the file end
    // with, as its bytes in that code page and as text; CR LF in a file
    // without line ends.
    QByteArray sourceLineEnd;
    QString sourceLineEndText;
    bool sourcesWhole = false; // every line keeps its bytes
    QString errorString_;
    // toFile, telling a failure in a box only when `said` is false (its caller tells it).
    bool write(const QString &path, bool forceUtf8, bool asCopy, bool said);
};

#endif
