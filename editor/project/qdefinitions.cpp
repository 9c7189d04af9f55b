/*
 * Reads a project's definition text for its type, version, coordinates and file names, and edits
 * the lines that name files. outlineUpdated takes its values from the syntax outline and passes a
 * changed version on to the project's other documents, while files() scans the current text afresh
 * with a lexer. Which key stands for which kind of file comes from the kinds' records, through
 * namesKind, so scanning and renaming follow the same table. The editing methods walk the text
 * block by block with patterns and leave the other lines as they are.
 */
#include "editor/project/qdefinitions.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "editor/model/qtextlexer.h"
#include "editor/project/qanimations.h"
#include "editor/project/qcommands.h"
#include "editor/project/qproject.h"
#include "editor/language/qsyntaxprocessor.h"
#include "engine/support/charcolours.h"

// An unknown type or an index out of range gives an empty string, which files() uses to see
// whether a sprite file was found yet.
QString QDefinitionFiles::name(QProjectFileType type, int index) const {
    return named.value(type).value(index);
}

// The two lists run side by side, entry for entry. files() stores 0 for a colour that was already
// given, so of two lines for colour 3 only the first is returned.
QList<QPair<int, QString>> QDefinitionFiles::colorPalettes() const {
    QList<QPair<int, QString>> out;
    for (int i = 0; i < palettes.size() && i < paletteColors.size(); ++i)
        if (paletteColors.at(i) > 0) out.append(qMakePair(paletteColors.at(i), palettes.at(i)));
    return out;
}

namespace {
// The colour the engine gives the palette file of a [Files] key: the kit's rule (pal1 to pal12).
int paletteColorOfKey(const QString &key) {
    // The temporary byte array lives until the call returns, so the pointer is valid for that long
    // and no longer.
    return CharColour_OfKey(key.toLatin1().constData());
}

// Whether `key` of the section `section` names a file of `kind`.
bool namesKind(const QProjectFileKind &kind, const QString &section, const QString &key) {
    // The first entry without a section ends the table. An entry either matches the whole key or,
    // with prefix set, its beginning: the command file's entry accepts "CMD" but not "cmd2".
    for (const QDefinitionKey &k : kind.keys) {
        if (!k.section) break;
        if (section.compare(QLatin1String(k.section), Qt::CaseInsensitive) != 0) continue;
        if (k.prefix ? key.startsWith(QLatin1String(k.key), Qt::CaseInsensitive)
                     : key.compare(QLatin1String(k.key), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}
} // namespace

const QProjectFileKind &QDefinitions::fileKind() {
    // With no keys, namesKind is false for each line and freeKey finds nothing, so a definition
    // cannot be named by a line of a definition.
    static const QProjectFileKind kind = {
        .type = QProjectFileType::DefFile,
        .suffix = "def",
        .filter = "Definitions (*.def)",
        .captionText = 0,
        .caption = QT_TRANSLATE_NOOP("QInterface", "Save project"),
        .isProject = true,
        .characterOnly = false,
        .many = false,
        .versioned = false,
        .openedKeepsName = false,
        .make = [](const QProjectFileOwner &owner) -> QProjectFile * {
            return new QDefinitions(owner.project);
        },
        .editor = "editor_def",
        .keys = {},
        .namedOnce = 0,
        .what = QT_TRANSLATE_NOOP("QProject", "the definition"),
        .listedAs = QT_TRANSLATE_NOOP("QInterface", "definitions"),
        .messageText = [](const QMessage &m,
                          int) { return QStringLiteral("DEF(%1): %2").arg(m.line + 1).arg(m.text); },
        .makeText = nullptr,
        .copyKey = nullptr,
    };
    return kind;
}

QDefinitions::QDefinitions(QProject *project)
    : QSyntaxTextEditor(project, QProjectFileType::DefFile, true, kEngineVersion, true) {
    // its list of files is read by the keys the kinds' records give
    registerKitFileKinds();
}

// The folder is what files() hands out beside the names. It is emptied when loading fails, so that
// names are not looked up in the folder of an earlier file.
bool QDefinitions::fromFile(const QString &path, int codePage, bool keepName) {
    const bool ok = QSyntaxTextEditor::fromFile(path, codePage, keepName);
    folder_ = ok ? QFileInfo(path).absolutePath() : QString();
    return ok;
}

// Saving to another place moves the folder along, as the names are given together with it.
void QDefinitions::written(const QString &path) {
    folder_ = QFileInfo(path).absolutePath();
}

void QDefinitions::clear() {
    QSyntaxTextEditor::clear();
    folder_.clear();
}

QString QDefinitions::discardQuestion() {
    return tr("Do you really want to discard the changes made in the definitions?");
}

quint32 QDefinitions::parseVersion(const QString &text) {
    static const QRegularExpression pattern(QStringLiteral("^(\\d)\\.(\\d)\\.?(\\d)?\\.?(\\d)?$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch()) return 0;
    quint32 version = 0;
    for (int i = 1; i <= 4; ++i)
        version |= quint32(m.captured(i).toUInt()) << (32 - 8 * i);
    return version;
}

void QDefinitions::outlineUpdated() {
    QSyntaxHierarchy *outline = processor()->hierarchy();
    // An empty document counts as written for the present engine version; a text whose version
    // cannot be read gets 0 instead.
    const quint32 version =
        document()->isEmpty()
            ? kEngineVersion
            : parseVersion(
                  outline->findValue(QStringLiteral("info"), QStringLiteral("tarkoversion")).trimmed());

    // The pattern needs something other than a digit between the numbers. "1280,720" sets both,
    // while "640" alone does not match and leaves 320 by 240.
    int width = 320, height = 240;
    static const QRegularExpression coords(QStringLiteral("(\\d*)[^\\d]+(\\d*)"));
    const QRegularExpressionMatch m =
        coords.match(outline->findValue(QStringLiteral("info"), QStringLiteral("localcoord")));
    if (m.hasMatch()) {
        width = m.captured(1).toInt();
        height = m.captured(2).toInt();
    }

    // Starts from the present type, so a text that has none of these sections for the moment keeps
    // it. The first section found in this order decides: a text with both [Files] and [BGDef] is a
    // character.
    QProjectType type = type_;
    if (outline->sectionExists(QStringLiteral("files")))
        type = QProjectType::Character;
    else if (outline->sectionExists(QStringLiteral("bgdef")))
        type = QProjectType::Stage;
    else if (outline->sectionExists(QStringLiteral("scenedef")))
        type = QProjectType::Storyboard;
    else if (outline->sectionExists(QStringLiteral("def")))
        type = QProjectType::Font;
    if (type != type_) {
        // The field is set before the signal, so that a receiver asking for the type gets the new
        // one.
        type_ = type;
        emit typeChanged(project);
    }

    localCoord[0] = width;
    localCoord[1] = height;

    // Outline updates that leave the version alone do not touch the other documents.
    if (version != version_) {
        version_ = version;
        processor()->setVersion(version);
        // the other text documents of the project check against the same version
        if (project) {
            QAnimations *animations = project->animations();
            // The animations may share this very document, whose processor has just been given the
            // version.
            if (animations && animations->document() && animations->document() != this)
                animations->document()->processor()->setVersion(version);
            if (QCommands *commands = project->commands()) commands->processor()->setVersion(version);
            for (int i = 0; i < project->statesCount(); ++i)
                project->states(i)->processor()->setVersion(version);
        }
        emit versionChanged(project);
    }
    // Unlike the signals for type and version, this one is sent on every update, whether or not
    // the title changed.
    emit nameChanged(project, outline->title());
}

// Scans section by section, with t holding the token read last; the helpers take and return it so
// that no token is read twice or lost. The text is read as it stands in the editor, unsaved edits
// included. The method also sets the outline's title, so calling it is not a pure query.
QDefinitionFiles QDefinitions::files() {
    QDefinitionFiles f;
    f.folder = folder_;
    const QString text = toPlainText();
    QTextLexer lx(text);
    auto same = [&lx](const char *word) {
        return lx.text().compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    };
    // The first token of the next line that holds one.
    auto nextLine = [&lx](int t) {
        // When t is already a line end or the end of the text, there is no rest of the line to
        // skip.
        if (t != QTextLexer::EndOfLine && t != QTextLexer::End) t = lx.skipLine();
        while (t == QTextLexer::EndOfLine)
            t = lx.next();
        return t;
    };
    // Takes the raw rest of the line instead of tokens, so a name with dots or spaces stays whole,
    // and moves t on. Callers must call it once per line, since it uses the line up. A value
    // "stages\x.sff" comes out as "stages/x.sff".
    auto value = [&lx](int &t) {
        QString out;
        t = lx.readUntil(out, QLatin1Char('\n'));
        return out.trimmed().replace(QLatin1Char('\\'), QLatin1Char('/'));
    };

    int t = lx.next();
    while (t != QTextLexer::End && t != QTextLexer::LBracket)
        t = lx.next();
    while (t == QTextLexer::LBracket) {
        t = lx.next();
        // Other stands for a section whose lines are not read; the loop at the end then runs on to
        // the next bracket.
        enum { Other, Info, Files, BGDef, SceneDef, Def } section = Other;
        if (t == QTextLexer::Identifier) {
            if (same("info"))
                section = Info;
            else if (same("files"))
                section = Files;
            else if (same("bgdef"))
                section = BGDef;
            else if (same("scenedef"))
                section = SceneDef;
            else if (same("def"))
                section = Def;
        }
        // a storyboard's sprite archive is the one its first scene gives
        if (section == SceneDef && !f.name(QProjectFileType::SffFile).isEmpty()) section = Other;
        if (section != Other) {
            t = nextLine(t);
            // A line that does not begin with an identifier ends the section, be it the next
            // header or something else.
            while (t == QTextLexer::Identifier) {
                const QString key = lx.text().toLower();
                t = lx.next();
                const bool assigned = t == QTextLexer::Equal;
                // Set once the one key wanted from a section was met, even without a value; the
                // remaining lines are then skipped. [Files] leaves it false, as all its lines
                // count.
                bool ends = false;
                switch (section) {
                case Info:
                    if (key == QLatin1String("name")) {
                        ends = true;
                        if (assigned) {
                            t = lx.next();
                            processor()->hierarchy()->setTitle(lx.text());
                        }
                    }
                    break;
                case Files:
                    if (!assigned) break;
                    // Tested before the kinds, so a key that begins with "pal" is taken as a
                    // palette and does not reach their table.
                    if (key.startsWith(QLatin1String("pal"))) {
                        f.palettes.append(value(t));
                        const int color = paletteColorOfKey(key);
                        // Both lists grow by one for each palette line. A repeated colour becomes
                        // 0 but keeps its place, or the entries after it would be paired with the
                        // wrong palettes.
                        f.paletteColors.append(f.paletteColors.contains(color) ? 0 : color);
                        break;
                    }
                    if (key == QLatin1String("ai")) {
                        f.learnedData = value(t);
                        break;
                    }
                    // the kind of document whose file the key names: one name, or a list without repeats
                    for (const QProjectFileKind &kind : projectFileKinds()) {
                        // The first kind whose record has the key takes the line and ends the
                        // search.
                        if (!namesKind(kind, QStringLiteral("files"), key)) continue;
                        const QString name = value(t);
                        if (key == QLatin1String("stcommon")) f.commonStates = name;
                        QStringList &names = f.named[kind.type];
                        // For a kind with a single file the last line wins. For one with many the
                        // order of the text is kept, and a repeat is recognised only in the same
                        // letter case.
                        if (!kind.many)
                            names = QStringList{name};
                        else if (!names.contains(name))
                            names.append(name);
                        break;
                    }
                    break;
                case BGDef:
                case SceneDef:
                    if (key == QLatin1String("spr")) {
                        ends = true;
                        if (assigned) {
                            // For a stage, "stages/x.sff" is listed as "x.sff", dropping the 7
                            // characters of the folder. renameFile keeps that folder when it
                            // writes a new name.
                            QString name = value(t);
                            if (section == BGDef &&
                                name.startsWith(QLatin1String("stages/"), Qt::CaseInsensitive))
                                name.remove(0, 7);
                            f.named[QProjectFileType::SffFile] = QStringList{name};
                        }
                    }
                    break;
                case Def:
                    if (key == QLatin1String("file")) {
                        ends = true;
                        if (assigned) f.named[QProjectFileType::SffFile] = QStringList{value(t)};
                    }
                    break;
                default:
                    break;
                }
                if (ends) break;
                t = nextLine(t);
            }
        }
        // Also passes over what is left of a section that was finished early.
        while (t != QTextLexer::End && t != QTextLexer::LBracket)
            t = lx.next();
    }
    return f;
}

// Replaces the name on each line that gives `from` for this kind, and returns whether there was
// one. Lines before the first header cannot match, since the section is still empty there.
bool QDefinitions::renameFile(QProjectFileType type, const QString &from, const QString &to) {
    // The value stops before a ";", so a comment behind the name is not part of it and survives
    // the change.
    static const QRegularExpression keyLine(QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_.]*)\\s*=([^;]*)"));
    static const QRegularExpression header(QStringLiteral("^\\s*\\[\\s*([A-Za-z_][A-Za-z0-9_]*)"));
    const QProjectFileKind *kind = projectFileKind(type);
    if (!kind) return false;
    QTextCursor cursor(document());
    bool renamed = false;
    QString section;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QString line = block.text();
        const QRegularExpressionMatch h = header.match(line);
        if (h.hasMatch()) {
            section = h.captured(1);
            continue;
        }
        const QRegularExpressionMatch m = keyLine.match(line);
        if (!m.hasMatch() || !namesKind(*kind, section, m.captured(1))) continue;
        // the value as the scanner reads it: trimmed, with "/" for "\\"; a
        // stage's sprite file may carry the folder "stages/" in front
        const QString raw = m.captured(2);
        QString value = raw.trimmed();
        value.replace(QLatin1Char('\\'), QLatin1Char('/'));
        QString prefix;
        if (section.compare(QLatin1String("bgdef"), Qt::CaseInsensitive) == 0 &&
            value.startsWith(QLatin1String("stages/"), Qt::CaseInsensitive)) {
            prefix = value.left(7);
            value.remove(0, 7);
        }
        // names in a definition are matched in any letter case, as loading finds them
        if (value.compare(from, Qt::CaseInsensitive) != 0) continue;
        // "stages\old.sff" was compared as "old.sff" with "stages/" set aside. The new name is
        // joined to that folder first, and then gets its backslash back if the line had no forward
        // slash.
        QString name = prefix + to;
        // written with the separator the definition used
        if (raw.contains(QLatin1Char('\\')) && !raw.contains(QLatin1Char('/')))
            name.replace(QLatin1Char('/'), QLatin1Char('\\'));
        // Narrows the range to the name itself, so the spaces around it stay. In "cmd = a.cmd ; x"
        // the value spans 5 to 12 and the name 6 to 11.
        int start = m.capturedStart(2);
        while (start < m.capturedEnd(2) && line.at(start).isSpace())
            ++start;
        int end = m.capturedEnd(2);
        while (end > start && line.at(end - 1).isSpace())
            --end;
        // Opened at the first hit: the whole rename is one undo step, and a search without a hit
        // leaves none.
        if (!renamed) cursor.beginEditBlock();
        renamed = true;
        // Offsets in the line become positions in the document by adding the block's start.
        // Inserting over the selection replaces it.
        cursor.setPosition(block.position() + start);
        cursor.setPosition(block.position() + end, QTextCursor::KeepAnchor);
        cursor.insertText(name);
    }
    if (renamed) cursor.endEditBlock();
    return renamed;
}

#include "moc_qdefinitions.cpp"

namespace {
// A key has to begin with a letter or an underscore, so a line that starts with ";" is not taken
// for one.
const QRegularExpression &keyLinePattern() {
    static const QRegularExpression keyLine(QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_.]*)\\s*="));
    return keyLine;
}
// The closing bracket is not asked for, and spaces are allowed: "[ Files ]" and "[Files" both give
// "Files".
const QRegularExpression &headerPattern() {
    static const QRegularExpression header(QStringLiteral("^\\s*\\[\\s*([A-Za-z_][A-Za-z0-9_]*)"));
    return header;
}
} // namespace

// Compares with the names as files() lists them, so `name` needs forward slashes and, for a
// stage's sprite file, no "stages/" in front. Each call scans the whole text again.
bool QDefinitions::namesFile(QProjectFileType type, const QString &name) {
    const QProjectFileKind *kind = projectFileKind(type);
    if (!kind || name.isEmpty()) return false;
    for (const QString &named : files().names(type))
        if (named.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

namespace {
// The keys [Files] gives (in lower case), and the last line of its first
// section, or of the sections named so after it (invalid when there is none).
QStringList filesKeys(QTextDocument *document, QTextBlock *last) {
    QStringList keys;
    bool inFiles = false;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QRegularExpressionMatch h = headerPattern().match(block.text());
        if (h.hasMatch()) {
            inFiles = h.captured(1).compare(QLatin1String("files"), Qt::CaseInsensitive) == 0;
            // Callers pass an invalid block. The first header fills it, so that a section without
            // keys still has a place to insert after; a later [Files] header does not move it, but
            // a key line below that header does.
            if (inFiles && last && !last->isValid()) *last = block;
            continue;
        }
        if (!inFiles) continue;
        const QRegularExpressionMatch m = keyLinePattern().match(block.text());
        if (!m.hasMatch()) continue;
        keys << m.captured(1).toLower();
        if (last) *last = block;
    }
    return keys;
}
} // namespace

// Gives the key under which a further file of this kind can be written into [Files], or an empty
// string when there is none. Only a character has such keys.
QString QDefinitions::freeKey(QProjectFileType type) {
    const QProjectFileKind *kind = projectFileKind(type);
    if (!kind || type_ != QProjectType::Character) return QString();
    if (!kind->many) {
        // The text is not consulted for a kind with a single file: the key is returned even if it
        // is in use, and files() lets the last such line count.
        for (const QDefinitionKey &k : kind->keys)
            if (k.section && !k.prefix && QLatin1String(k.section) == QLatin1String("files"))
                return QLatin1String(k.key);
        return QString();
    }
    // the constants and first states, then the further state files the engine reads
    const QStringList keys = filesKeys(document(), nullptr);
    // Twelve keys are tried in this order, so with "cns", "st" and "st0" taken the answer is
    // "st1". They are fixed here and not read from the record, so another kind marked as many
    // would be given them too.
    QStringList free{QStringLiteral("cns"), QStringLiteral("st")};
    for (int i = 0; i <= 9; ++i)
        free << QStringLiteral("st%1").arg(i);
    // filesKeys returns lower case, as these are, so "CNS" in the text counts as taken.
    for (const QString &k : free)
        if (!keys.contains(k)) return k;
    return QString();
}

// Adds the line as one undo step. Without a free key or a name it returns false and leaves the
// text untouched.
bool QDefinitions::nameFile(QProjectFileType type, const QString &name) {
    const QString key = freeKey(type);
    if (key.isEmpty() || name.isEmpty()) return false;
    QTextBlock last;
    filesKeys(document(), &last);
    const QString line = key + QStringLiteral(" = ") + name;
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    if (last.isValid()) {
        // The length of a block includes its separator, so one less is the end of its text: a line
        // of 11 characters at position 20 has length 12 and ends at 31. The new line thus follows
        // the last key, ahead of any blank lines that close the section.
        cursor.setPosition(last.position() + last.length() - 1);
        cursor.insertText(QLatin1Char('\n') + line);
    } else {
        // no [Files] yet: it closes the text
        cursor.movePosition(QTextCursor::End);
        // Looked up before inserting, as both answers depend on the old text. An empty document
        // starts with "[Files]" at once; otherwise one blank line goes before it, which takes two
        // newlines if the last line has text and one if it is empty.
        const bool empty = document()->isEmpty();
        const bool lineEnded = empty || document()->lastBlock().text().isEmpty();
        cursor.insertText((lineEnded ? QString() : QStringLiteral("\n")) +
                          (empty ? QString() : QStringLiteral("\n")) + QStringLiteral("[Files]\n") + line);
    }
    cursor.endEditBlock();
    return true;
}

// Adds the project's findings on missing and unnamed files to the messages, after the syntax check
// has run. Without a project there is nothing to compare the names with.
void QDefinitions::check() {
    QSyntaxTextEditor::check();
    if (!project) return;
    const QStringList problems = project->missingFiles() + project->unnamedFiles();
    if (problems.isEmpty()) return;
    // Each problem is reported at the first [Files] header, counted from 0, or at the first line
    // of the text when there is no such header.
    int line = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QRegularExpressionMatch h = headerPattern().match(block.text());
        if (h.hasMatch() && h.captured(1).compare(QLatin1String("files"), Qt::CaseInsensitive) == 0) {
            line = block.blockNumber();
            break;
        }
    }
    for (const QString &problem : problems)
        messages.add(1, problem, 0, line);
}
