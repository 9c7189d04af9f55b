#include "editor/project/qsyntaxtexteditor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include "editor/settings/qkitsavefile.h"
#include <QTextBlock>
#include <QTextCodec>
#include <QTextCursor>
#include <QTextDocument>

#include "editor/model/qarchiveio.h"
#include "editor/settings/shellhelpers.h"
#include "editor/project/qdefinitions.h"
#include "editor/project/qfilewatchermanager.h"
#include "editor/project/qproject.h"
#include "editor/language/qluasyntax.h"
#include "editor/language/qsyntaxdefinitions.h"
#include "editor/language/qtarkosyntaxprocessor.h"
#include "editor/settings/codepages.h"

namespace {
bool isAscii(const QByteArray &bytes) {
    for (char c : bytes)
        if (uchar(c) >= 0x80) return false;
    return true;
}

// The block data of a line, made when it has none.
QTextEditorBlockData *dataOf(QTextBlock block, bool make) {
    auto *data = dynamic_cast<QTextEditorBlockData *>(block.userData());
    if (!data && make) {
        data = new QTextEditorBlockData;
        block.setUserData(data);
    }
    return data;
}

// How a codec writes line ends: the bytes of a line feed, of a carriage return
// and of a CR LF, each as written after text (a stateful code page writes what
// it needs before its first character apart), and the size of its code units
// (a line end counts only at a whole unit).
struct LineEnds {
    QByteArray lf, cr, crlf;
    int unit = 1;
};

QByteArray bytesAfterText(QTextCodec *codec, const QString &end) {
    QTextEncoder before(codec, QTextCodec::IgnoreHeader), after(codec, QTextCodec::IgnoreHeader);
    const QByteArray text = before.fromUnicode(QStringLiteral("a"));
    const QByteArray ended = after.fromUnicode(QStringLiteral("a") + end);
    return ended.startsWith(text) ? ended.mid(text.size()) : QByteArray();
}

LineEnds lineEndsOf(QTextCodec *codec) {
    LineEnds e;
    e.lf = bytesAfterText(codec, QStringLiteral("\n"));
    e.cr = bytesAfterText(codec, QStringLiteral("\r"));
    e.crlf = bytesAfterText(codec, QStringLiteral("\r\n"));
    if (e.lf.isEmpty()) e.lf = QByteArray("\n");
    if (e.crlf.isEmpty()) e.crlf = e.cr + e.lf;
    e.unit = codeUnitSize(codec);
    return e;
}

// A line of a file: where its bytes lie (without its line end), what they
// read as (a paragraph separator in it makes more than one line of the
// document), and the line end after it: its bytes and what they read as
// ("\r\n", "\n" or "\r"; none after the last line).
struct SourceLine {
    int start, end;
    QString text;
    QByteArray lineEnd;
    QString lineEndText;
};

struct SourceLines {
    int prefix = 0; // the bytes of a byte-order mark before the first line
    QList<SourceLine> lines;
};

// The line ends of bytes in order: the bytes of a line feed or of a carriage
// return, whichever comes first, on a whole code unit. Each kind is looked for
// again only once it was passed, so a file is searched once for each.
class LineEndFinder {
  public:
    LineEndFinder(const QByteArray &bytes, int prefix, const LineEnds &ends)
        : bytes(bytes), prefix(prefix), ends(ends) {}
    // The first at or after `from`; -1 when there is none.
    int next(int from, bool *isCr) {
        feed = find(ends.lf, from, feed);
        cr = find(ends.cr, from, cr);
        *isCr = cr >= 0 && (feed < 0 || cr < feed);
        return *isCr ? cr : feed;
    }

  private:
    // `known`: where the mark was last found (-1 none left, -2 not looked for yet).
    int find(const QByteArray &mark, int from, int known) const {
        if (mark.isEmpty()) return -1;
        if (known == -1 || known >= from) return known;
        int at = bytes.indexOf(mark, from);
        while (at >= 0 && (at - prefix) % ends.unit != 0)
            at = bytes.indexOf(mark, at + 1);
        return at;
    }
    const QByteArray &bytes;
    int prefix;
    const LineEnds &ends;
    int feed = -2, cr = -2;
};

// The lines of the bytes in the codec. One decoder reads them all in order, so
// that a stateful code page reads each line as the whole text reads it. A line
// ends where the document would break it: at a line feed, at a carriage return
// alone and at a carriage return with a line feed after it, each only where it
// reads as one (in some code pages such a byte can be part of something else:
// the line then goes on).
SourceLines readSourceLines(const QByteArray &bytes, QTextCodec *codec, const LineEnds &ends) {
    SourceLines out;
    static const QByteArray marks[] = {QByteArray("\0\0\xFE\xFF", 4), QByteArray("\xFF\xFE\0\0", 4),
                                       QByteArray("\xEF\xBB\xBF"), QByteArray("\xFE\xFF"),
                                       QByteArray("\xFF\xFE")};
    QTextDecoder decoder(codec);
    for (const QByteArray &mark : marks)
        if (bytes.startsWith(mark) && QTextDecoder(codec).toUnicode(mark).isEmpty()) {
            out.prefix = mark.size();
            decoder.toUnicode(bytes.constData(), out.prefix);
            break;
        }
    int at = out.prefix, scan = at;
    QString text;
    LineEndFinder finder(bytes, out.prefix, ends);
    for (;;) {
        bool isCr = false;
        const int found = finder.next(scan, &isCr);
        if (found < 0) {
            text += decoder.toUnicode(bytes.constData() + scan, bytes.size() - scan);
            out.lines.append(SourceLine{
                .start = at, .end = int(bytes.size()), .text = text, .lineEnd = {}, .lineEndText = {}});
            return out;
        }
        const QByteArray &mark = isCr ? ends.cr : ends.lf;
        const QLatin1Char reads(isCr ? '\r' : '\n');
        text += decoder.toUnicode(bytes.constData() + scan, found + mark.size() - scan);
        scan = found + mark.size();
        if (!text.endsWith(reads)) continue;
        text.chop(1);
        SourceLine line{
            .start = at, .end = found, .text = text, .lineEnd = mark, .lineEndText = QString(reads)};
        text.clear();
        at = scan;
        if (isCr && bytes.mid(scan, ends.lf.size()) == ends.lf) {
            // A line feed after it: one line end of the two where it reads as one,
            // else what it reads as begins the next line.
            const QString next = decoder.toUnicode(bytes.constData() + scan, ends.lf.size());
            scan += ends.lf.size();
            if (next == QLatin1String("\n")) {
                line.lineEnd += ends.lf;
                line.lineEndText = QStringLiteral("\r\n");
                at = scan;
            } else {
                text = next;
            }
        }
        out.lines.append(line);
    }
}

// The lines a text makes in a document: it breaks at a line feed, at a
// carriage return (one break with a line feed after it) and at the paragraph
// and frame separators.
QStringList documentLines(const QString &text) {
    QStringList lines;
    int start = 0;
    for (int i = 0; i < text.size(); ++i) {
        const ushort c = text.at(i).unicode();
        if (c != '\n' && c != '\r' && c != 0x2029 && c != 0xFDD0 && c != 0xFDD1) continue;
        lines << text.mid(start, i - start);
        if (c == '\r' && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) ++i;
        start = i + 1;
    }
    lines << text.mid(start);
    return lines;
}

// Keeps on each line of the document the bytes it was read from with the text
// they read as (the block data's source and source text; a line of the file
// that makes several lines of the document keeps them on its first); false
// when the document's lines are not the file's lines.
bool keepLineSources(QTextDocument *document, const QByteArray &bytes, const QList<SourceLine> &lines) {
    QTextBlock block = document->begin();
    for (const SourceLine &line : lines) {
        const QStringList parts = documentLines(line.text);
        const QTextBlock first = block;
        for (const QString &part : parts) {
            if (!block.isValid() || block.text() != part) return false;
            block = block.next();
        }
        QTextEditorBlockData *data = dataOf(first, true);
        // never null, an empty line included: the bytes of every line are kept
        data->source = QByteArray(bytes.constData() + line.start, line.end - line.start);
        data->sourceText = parts.join(QLatin1Char('\n'));
        // the line end after the line, on its last line in the document
        QTextEditorBlockData *last =
            block.isValid() ? dataOf(block.previous(), true) : dataOf(document->lastBlock(), true);
        last->lineEnd = line.lineEnd;
        last->lineEndText = line.lineEndText;
    }
    return !block.isValid();
}

// Whether two paths name the same file.
bool samePath(const QString &a, const QString &b) {
    if (a.isEmpty() || b.isEmpty()) return false;
    const QFileInfo fa(a), fb(b);
    if (fa.absoluteFilePath() == fb.absoluteFilePath()) return true;
    return fa.exists() && fb.exists() && fa.canonicalFilePath() == fb.canonicalFilePath();
}
} // namespace

// ------------------------------------------------------------------ code page record

QSyntaxTextEditorData::QSyntaxTextEditorData(QSyntaxTextEditor *editor, QTextDocument *document)
    : QObject(document), editor(editor) {}

QSyntaxTextEditorData *QSyntaxTextEditorData::of(const QTextDocument *document) {
    return document ? document->findChild<QSyntaxTextEditorData *>(QString(), Qt::FindDirectChildrenOnly)
                    : nullptr;
}

// ------------------------------------------------------------------ document

const QProjectFileKind &QSyntaxTextEditor::stateFileKind() {
    static const QProjectFileKind kind = {
        .type = QProjectFileType::StateFile,
        .suffix = "cns",
        .filter = "Constants (*.cns);;States (*.st);;Text (*.txt);;Lua script (*.lua)",
        .captionText = 211,
        .caption = nullptr,
        .isProject = false,
        .characterOnly = true,
        .many = true,
        .versioned = false,
        .openedKeepsName = false,
        .make = [](const QProjectFileOwner &owner) -> QProjectFile * {
            return new QSyntaxTextEditor(owner.project, QProjectFileType::StateFile, false,
                                         owner.project->definitions()->version(), true);
        },
        .editor = "editor_st",
        .keys = {{"files", "cns", false}, {"files", "st", true}},
        .namedOnce = 0,
        .what = QT_TRANSLATE_NOOP("QProject", "the state file"),
        .listedAs = QT_TRANSLATE_NOOP("QInterface", "state file"),
        // the state files are told apart by their place among the project's
        .messageText =
            [](const QMessage &m, int documentIndex) {
                return QStringLiteral("ST %1(%2): %3").arg(documentIndex + 1).arg(m.line + 1).arg(m.text);
            },
        .makeText = nullptr,
        .copyKey = nullptr,
    };
    return kind;
}

QSyntaxTextEditor::QSyntaxTextEditor(QProject *project, QProjectFileType kind, bool parseChanges,
                                     quint32 version, bool keepOutline)
    : QElementTextEditor(parseChanges), QProjectFile(project, kind),
      data_(new QSyntaxTextEditorData(this, document())), scriptCursor_(document()),
      keepOutline(keepOutline) {
    data_->codePage = codecIndex("UTF-8");
    document()->setDefaultFont(textFormatSet()->font());
    connect(document(), &QTextDocument::contentsChanged, this, &QSyntaxTextEditor::docChanged);
    // an edit, an undo, a load; a save or an undo back to the file's text
    connect(document(), &QTextDocument::contentsChanged, this, [this] { emitChanged(); });
    connect(document(), &QTextDocument::modificationChanged, this, [this] { emitChanged(); });
    setProcessor(QSyntaxProcessor::EngineLanguage);
    processor_->setVersion(version);
    outlineTimer_.setSingleShot(true);
    connect(&outlineTimer_, &QTimer::timeout, this, &QSyntaxTextEditor::updateHierarchy);
}

QSyntaxTextEditor::~QSyntaxTextEditor() {
    if (QFileWatcherManager *watcher = QFileWatcherManager::instance()) watcher->removeFile(this);
    outlineTimer_.stop();
    document()->disconnect(this);
    releaseElements();
    purgeParamElementPools();
    delete processor_;
}

void QSyntaxTextEditor::setProcessor(qint32 kind) {
    if (processor_ && processor_->kind() == kind) return;
    delete processor_;
    switch (kind) {
    case QSyntaxProcessor::EngineLanguage:
        processor_ = new QTarkoSyntaxProcessor(document(), tarkoSyntaxProperties(), true);
        break;
    case QSyntaxProcessor::LuaLanguage:
        processor_ = new QLuaSyntaxProcessor(document(), luaSyntaxProperties());
        break;
    default:
        processor_ = new QNullSyntaxProcessor(document());
        break;
    }
    connect(processor_->hierarchy(), &QSyntaxHierarchy::updated, this,
            [this] { emitChanged(QProjectFileChange::Outline); });
}

void QSyntaxTextEditor::elementsRead(bool countChanged) {
    emitChanged(countChanged ? QProjectFileChange::Items | QProjectFileChange::ItemCount
                             : QProjectFileChanges(QProjectFileChange::Items));
}

qint32 QSyntaxTextEditor::languageOf(const QString &text) {
    static const QRegularExpression engine(QStringLiteral("^\\s*[;\\[]"));
    static const QRegularExpression lua(QStringLiteral("\\bfunction\\b"));
    if (engine.match(text).hasMatch()) return QSyntaxProcessor::EngineLanguage;
    if (lua.match(text).hasMatch()) return QSyntaxProcessor::LuaLanguage;
    return QSyntaxProcessor::NoLanguage;
}

QString QSyntaxTextEditor::fileName() {
    return document()->metaInformation(QTextDocument::DocumentUrl);
}

void QSyntaxTextEditor::setFileName(const QString &path) {
    QFileWatcherManager *watcher = QFileWatcherManager::instance();
    if (watcher) watcher->removeFile(this);
    document()->setMetaInformation(QTextDocument::DocumentUrl, path);
    if (watcher) watcher->addFile(this);
    emitChanged();
}

bool QSyntaxTextEditor::reload(const QString &path) {
    return fromFile(path, codePage(), true);
}

void QSyntaxTextEditor::notifyChanges(QList<QTextElementChange> &changes) {
    linkElementChanges(changes);
    QElementTextEditor::notifyChanges(changes);
}

bool QSyntaxTextEditor::fromFile(const QString &path, int codePage, bool keepName) {
    errorString_.clear();
    QByteArray bytes;
    if (!readWholeFile(path, bytes)) return false;
    int used = 0;
    QTextCodec *codec = nullptr;
    const QString whole = decodeText(bytes, codePage, &used, &codec);
    // Plain ASCII reads the same in any code page that writes it back the same:
    // the hint then stays the document's code page, so that characters typed
    // later are not lost to an ASCII-only code page.
    if (isAscii(bytes)) {
        const int hint = codePage < 0 || codePage > codecList().size() ? 0 : codePage;
        if (encodeText(whole, hint) == bytes) {
            used = hint;
            codec = pageCodec(hint);
        }
    }
    const QString unreadable = unreadableReason(bytes, codec);
    if (!unreadable.isEmpty()) {
        // read in that page anyway, it would be written back as other bytes
        errorString_ = tr("\"%1\" can't be read in the code page %2: %3.")
                           .arg(QFileInfo(path).fileName(), QString::fromLatin1(codec->name()), unreadable);
        promptCritical(tr("Open file"), errorString_);
        return false;
    }
    const LineEnds ends = lineEndsOf(codec);
    const SourceLines source = readSourceLines(bytes, codec, ends);
    // The lines as the document's text, each made a paragraph of its own: a
    // line feed after a line that ends in a carriage return would make one line
    // end of the two.
    QString text;
    text.reserve(whole.size());
    for (const SourceLine &line : source.lines) {
        if (&line != &source.lines.first()) text += QChar(QChar::ParagraphSeparator);
        text += line.text;
    }
    data_->codePage = used;
    setProcessor(languageOf(QString(text).replace(QChar(QChar::ParagraphSeparator), QLatin1Char('\n'))));

    const QString title = documentTitle();
    document()->setPlainText(text);
    sourceCodePage = used;
    sourceCodec = codec;
    sourcePrefix = bytes.left(source.prefix);
    // A line made since ends as most lines of the file end (CR LF in a file
    // without line ends).
    sourceLineEnd = ends.crlf;
    sourceLineEndText = QStringLiteral("\r\n");
    QHash<QString, int> endCounts;
    int most = 0;
    for (const SourceLine &line : source.lines) {
        if (line.lineEndText.isEmpty()) continue;
        const int count = ++endCounts[line.lineEndText];
        if (count <= most) continue;
        most = count;
        sourceLineEnd = line.lineEnd;
        sourceLineEndText = line.lineEndText;
    }
    sourcesWhole = keepLineSources(document(), bytes, source.lines);
    // A processor made for a document that held text highlights it from the
    // event loop; the text is highlighted now, before the check below.
    QCoreApplication::sendPostedEvents(processor_, QEvent::MetaCall);
    if (keepName) {
        setDocumentTitle(title);
    } else {
        const QFileInfo info(path);
        setDocumentTitle(info.fileName());
        setFileName(info.absoluteFilePath());
    }
    document()->setModified(false);
    updateHierarchy();
    return true;
}

QByteArray QSyntaxTextEditor::encodedText(int page) const {
    const QTextDocument *doc = document();
    // The line end after a line: the one it was read with, else the one of
    // lines made since.
    auto endOf = [this](const QTextBlock &b, QByteArray *bytes) {
        const QTextEditorBlockData *data = dataOf(b, false);
        const bool read = data && !data->lineEndText.isEmpty();
        if (bytes) *bytes = read ? data->lineEnd : sourceLineEnd;
        return read                          ? data->lineEndText
               : sourceLineEndText.isEmpty() ? QStringLiteral("\r\n")
                                             : sourceLineEndText;
    };
    if (page != sourceCodePage || !sourceCodec) {
        // another code page than the file's: every line is written as its text reads
        QString text;
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
            text += b.text();
            if (b.next().isValid()) text += endOf(b, nullptr);
        }
        return encodeText(text, page);
    }
    // The file's own code page: a line that reads as it was read is written as
    // the bytes it was read from, and each line end read as its bytes; the
    // lines edited since are encoded, together with the line ends between them
    // and the one after them (which ends what a stateful code page opened in
    // them).
    QByteArray out = sourcePrefix;
    QString run;
    QByteArray owedBytes; // the line end owed after the last line
    QString owedText;     // empty: none is owed
    auto lineEnd = [&] {
        if (owedText.isEmpty()) return;
        if (run.isEmpty())
            out += owedBytes;
        else
            run += owedText;
        owedText.clear();
    };
    auto flush = [&] {
        if (run.isEmpty()) return;
        out += encodeWithoutMark(run, sourceCodec);
        run.clear();
    };
    // Whether the lines from `b` on read as the line `data` was read from;
    // `after` is then the line after them, `last` the last of them.
    auto reads = [](const QTextBlock &b, const QTextEditorBlockData *data, QTextBlock *after,
                    QTextBlock *last) {
        const int count = data->sourceText.count(QLatin1Char('\n')) + 1;
        QString now;
        *after = b;
        int seen = 0;
        for (; seen < count && after->isValid(); ++seen, *last = *after, *after = after->next()) {
            if (seen) now += QLatin1Char('\n');
            now += after->text();
        }
        return seen == count && now == data->sourceText;
    };
    // A line typed at the start of a line keeps that line's record (Qt leaves
    // it on the first of the two), and the line's own text moves down to lines
    // without one: they are matched with the record still unmatched above them.
    const QTextEditorBlockData *moved = nullptr;
    for (QTextBlock b = doc->begin(); b.isValid();) {
        const QTextEditorBlockData *data = dataOf(b, false);
        const QTextEditorBlockData *kept = nullptr;
        QTextBlock after, last;
        if (data && !data->source.isNull()) {
            if (reads(b, data, &after, &last))
                kept = data;
            else
                moved = data;
        } else if (moved && reads(b, moved, &after, &last)) {
            kept = moved;
        }
        if (kept) {
            moved = nullptr;
            lineEnd();
            flush();
            out += kept->source;
            if (after.isValid()) {
                // the line end read after it (kept on its last line)
                if (!kept->lineEndText.isEmpty()) {
                    owedText = kept->lineEndText;
                    owedBytes = kept->lineEnd;
                } else {
                    owedText = endOf(last, &owedBytes);
                }
            }
            b = after;
            continue;
        }
        lineEnd();
        run += b.text();
        if (b.next().isValid()) owedText = endOf(b, &owedBytes);
        b = b.next();
    }
    flush();
    return out;
}

bool QSyntaxTextEditor::readsBack(const QByteArray &bytes) const {
    const SourceLines back = readSourceLines(bytes, sourceCodec, lineEndsOf(sourceCodec));
    QStringList lines;
    for (const SourceLine &line : back.lines)
        lines += documentLines(line.text);
    QTextBlock b = document()->begin();
    for (const QString &line : qAsConst(lines)) {
        if (!b.isValid() || b.text() != line) return false;
        b = b.next();
    }
    return !b.isValid();
}

bool QSyntaxTextEditor::toFile(const QString &path, bool forceUtf8, bool asCopy) {
    return write(path, forceUtf8, asCopy, false);
}

bool QSyntaxTextEditor::write(const QString &path, bool forceUtf8, bool asCopy, bool said) {
    errorString_.clear();
    auto fail = [&](const QString &why) {
        errorString_ = why;
        if (!said) promptCritical(tr("Save file"), errorString_);
        return false;
    };
    const int page = forceUtf8 ? codecIndex("UTF-8") : codePage();
    const QByteArray bytes = encodedText(page);
    if (page == sourceCodePage && sourceCodec && (!sourcesWhole || !readsBack(bytes))) {
        // The lines not edited keep their bytes, and the file must read back as
        // the text stands: where the code page cannot give both, nothing is written.
        return fail(tr("\"%1\" was not written: in the code page %2 its text would not read back as it "
                       "stands without changing lines that were not edited. Choose another code page for "
                       "it, or save it as UTF-8.")
                        .arg(QFileInfo(path).fileName(), QString::fromLatin1(sourceCodec->name())));
    }

    // nothing is written where the file cannot be replaced (a file with other names, a
    // write-protected one, a folder that cannot be written), the reason naming the file
    QKitSaveFile file(path);
    QString why;
    if (!openSaveFile(file, QIODevice::WriteOnly, &why)) return fail(why);
    if (!writeWhole(file, bytes)) {
        why = tr("%1 could not be written: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        file.cancelWriting();
        return fail(why);
    }
    // Only a write of the document's own file is passed over by the watcher.
    const bool own = samePath(path, fileName());
    const bool ignored = ignoreNextChange;
    if (own) ignoreNextChange = true;
    if (!commitWhole(file, &why)) {
        ignoreNextChange = ignored;
        return fail(tr("%1 could not be written: %2").arg(QDir::toNativeSeparators(path), why));
    }
    if (!asCopy) {
        document()->setModified(false);
        if (path != fileName()) setFileName(path);
        setDocumentTitle(QFileInfo(path).fileName());
        written(path);
    }
    return true;
}

void QSyntaxTextEditor::written(const QString &) {}

bool QSyntaxTextEditor::save() {
    const QString path = fileName();
    if (path.isEmpty() || !QFileInfo(path).isFile()) return false;
    return toFile(path, false, false);
}

void QSyntaxTextEditor::takeBackup(QProjectFile *kept, const QString &backupFile) {
    takeBackupText(static_cast<QSyntaxTextEditor *>(kept)->toPlainText(), backupFile);
}

void QSyntaxTextEditor::takeBackupText(const QString &text, const QString &backupFile) {
    if (toPlainText() != text) {
        QTextCursor cursor(document());
        cursor.beginEditBlock();
        cursor.select(QTextCursor::Document);
        cursor.insertText(text);
        cursor.endEditBlock();
    }
    QByteArray own, kept;
    if (isModified() && readWholeFile(fileName(), own) && readWholeFile(backupFile, kept) && own == kept)
        document()->setModified(false);
}

void QSyntaxTextEditor::clear() {
    if (QFileWatcherManager *watcher = QFileWatcherManager::instance()) watcher->removeFile(this);
    document()->clear();
    document()->setModified(false);
    document()->setMetaInformation(QTextDocument::DocumentUrl, QString());
    setDocumentTitle(QString());
    data_->codePage = codecIndex("UTF-8");
    sourceCodePage = -1;
    sourceCodec = nullptr;
    sourcePrefix.clear();
    sourceLineEnd.clear();
    sourceLineEndText.clear();
    sourcesWhole = false;
    errorString_.clear();
    updateHierarchy();
}

void QSyntaxTextEditor::outlineUpdated() {}

QString QSyntaxTextEditor::discardQuestion() {
    if (messages.fileKind() != quint32(QProjectFileType::StateFile)) return QString();
    const QString title = documentTitle();
    if (title.isEmpty()) return tr("Do you really want to discard the changes made in the states?");
    return tr("Do you really want to discard the changes made in the state file \"%1\"?").arg(title);
}

qint32 QSyntaxTextEditor::codePage() const {
    return data_->codePage;
}

bool QSyntaxTextEditor::isUtf8() const {
    const int utf8 = codecIndex("UTF-8");
    return utf8 > 0 && data_->codePage == utf8;
}

bool QSyntaxTextEditor::writesAlikeInUtf8() const {
    if (isUtf8()) return true;
    const int utf8 = codecIndex("UTF-8");
    return utf8 > 0 && encodedText(codePage()) == encodedText(utf8);
}

QString QSyntaxTextEditor::codePageName() const {
    return codecName(data_->codePage);
}

QString QSyntaxTextEditor::documentTitle() const {
    return document()->metaInformation(QTextDocument::DocumentTitle);
}

void QSyntaxTextEditor::setDocumentTitle(const QString &title) {
    document()->setMetaInformation(QTextDocument::DocumentTitle, title);
}

QString QSyntaxTextEditor::toPlainText() const {
    // Block by block: QTextDocument::toPlainText would turn no-break spaces
    // into spaces and line separators into line feeds.
    const QTextDocument *doc = document();
    QString out;
    out.reserve(doc->characterCount());
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        if (b != doc->begin()) out += QLatin1Char('\n');
        out += b.text();
    }
    return out;
}

bool QSyntaxTextEditor::sectionExists(const QString &name) {
    return processor_->hierarchy()->sectionExists(name);
}

QString QSyntaxTextEditor::findValue(const QString &section, const QString &key) {
    return processor_->hierarchy()->findValue(section, key);
}

void QSyntaxTextEditor::updateHierarchy() {
    outlineTimer_.stop();
    if (keepOutline) processor_->hierarchy()->rebuild(toPlainText());
    outlineUpdated();
    emitChanged(QProjectFileChange::Outline);
    check();
}

void QSyntaxTextEditor::docChanged() {
    outlineTimer_.start(1000);
}

bool QSyntaxTextEditor::open(const QString &path, const OpenOptions &options, QString *error) {
    if (fromFile(path, options.codePage, options.keepName)) return true;
    return failed(error, errorString_.isEmpty() ? readFailure(path) : errorString_);
}

bool QSyntaxTextEditor::save(const SaveOptions &options, QString *error) {
    const QString path = options.mode == SaveMode::Plain ? fileName() : options.path;
    if (path.isEmpty()) return failed(error, writeFailure(path));
    if (write(path, options.forceUtf8, options.mode == SaveMode::AsCopy, error != nullptr)) return true;
    return failed(error, errorString_.isEmpty() ? writeFailure(path) : errorString_);
}

bool QSyntaxTextEditor::reload(int codePage, QString *error) {
    return open(fileName(),
                OpenOptions{.codePage = codePage < 0 ? this->codePage() : codePage, .keepName = true}, error);
}

bool QSyntaxTextEditor::confirmDiscard() {
    if (!isModified()) return true;
    const QString question = discardQuestion();
    if (question.isEmpty()) return true;
    return promptYesNo(tr("Discard changes"), question);
}

bool QSyntaxTextEditor::isModified() {
    return document()->isModified();
}

bool QSyntaxTextEditor::isEmpty() {
    return document()->isEmpty();
}

void QSyntaxTextEditor::startHistory() {
    document()->clearUndoRedoStacks();
    // changed for good: the undo history never comes back to the state the file holds
    if (fileName().isEmpty() && !document()->isEmpty()) {
        document()->setModified(false);
        document()->setModified(true);
    }
}

void QSyntaxTextEditor::check() {
    messages.clear();
    const QTextDocument *doc = document();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        const auto *data = dynamic_cast<const QTextEditorBlockData *>(b.userData());
        if (!data) continue;
        for (const QTextProblem &p : data->problems)
            messages.add(p.kind == QTextProblem::Error ? 0 : 1, p.message, p.start, b.blockNumber());
    }
}

#include "moc_qsyntaxtexteditor.cpp"
