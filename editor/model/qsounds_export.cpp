// Sound export to WAV files with a list file (the sound archive builder's
// answer list, or the editor's own definition text), and the import of the
// editor's own text.
#include <QFileInfo>
#include "editor/settings/qkitsavefile.h"

#include "editor/model/qarchiveio.h"
#include "editor/model/qdeflines.h"
#include "editor/model/qsounds.h"
#include "editor/model/qtextlexer.h"
#include "editor/settings/shellhelpers.h"

// The id alone makes the name, with both halves printed as signed values: group 0xFFFFFFFF and
// number 5 give "-1-5.wav". The list lines and the file writing both call this, so they agree on
// the name.
static QString wavName(const QSoundItem *s) {
    return QStringLiteral("%1-%2.wav").arg(qint32(s->id.group)).arg(qint32(s->id.number));
}

QStringList QSounds::exportAll(const QString &path) {
    return exportTo(sounds, path);
}

QStringList QSounds::exportGroup(quint32 group, const QString &path) {
    QList<QSoundItem *> list;
    // Keeps the archive's order. A group without sounds still gives a list file, just without
    // entries.
    for (QSoundItem *s : qAsConst(sounds))
        if (s->id.group == group) list.append(s);
    return exportTo(list, path);
}

QStringList QSounds::exportTo(const QList<QSoundItem *> &list, const QString &path) {
    QStringList failed;
    QString why;
    QKitSaveFile file(path);
    // The list file is opened before any sound is written, so a path that cannot be opened leaves
    // no WAV files behind.
    if (!openSaveFile(file, QIODevice::WriteOnly, &why)) return {why};
    const QFileInfo info(path);
    const QString folder = info.absolutePath() + QLatin1Char('/');
    // the builder reads its answers line by line: output name, then file, group, number
    const bool builder = info.suffix() == QLatin1String("def");
    QString text;
    // For "fx.old.def" the first line is "fx.old", as only the last suffix is dropped.
    if (builder) text = info.completeBaseName() + QLatin1Char('\n');
    bool proceed = true;
    // A receiver may clear `proceed` through the reference. The loop then ends early, and the list
    // file is still written with the sounds handled so far.
    emit progress(0, uint(list.size()), proceed);
    uint done = 0;
    for (int i = 0; proceed && i < list.size(); ++i) {
        const QSoundItem *s = list.at(i);
        if (builder)
            text += QStringLiteral("%1\n%2\n%3\n")
                        .arg(wavName(s))
                        .arg(qint32(s->id.group))
                        .arg(qint32(s->id.number));
        else
            text += QStringLiteral("\n[SoundDef]\ngroup = %1\nsample = %2\nfile = %3\n")
                        .arg(qint32(s->id.group))
                        .arg(qint32(s->id.number))
                        .arg(wavName(s));
        // a WAV file that cannot be written keeps its line all the same, and is said
        if (!writeWholeFile(folder + wavName(s), s->sample ? cache.read(s->sample) : QByteArray(), &why))
            failed << why;
        emit progress(++done, 0, proceed);
    }
    // The editor's own text goes out as UTF-8 because importDef decodes it that way.
    if (!writeWhole(file, builder ? text.toLatin1() : text.toUtf8())) {
        why = file.errorString();
        file.cancelWriting();
        commitWhole(file);
        failed << tr("%1 could not be written: %2").arg(path, why);
    } else if (!commitWhole(file, &why)) {
        failed << tr("%1 could not be written: %2").arg(path, why);
    }
    return failed;
}

void QSounds::importDef(const QString &path, int position) {
    QByteArray raw;
    if (!readWholeFile(path, raw)) return;
    const QString text = QString::fromUtf8(raw);
    const QString folder = QFileInfo(path).absolutePath() + QLatin1Char('/');
    // a position beyond the list imports at its end, where the undo steps find the sounds again
    if (position < 0 || position > sounds.size()) position = sounds.size();
    // The macro joins the steps of all imported sounds, so one undo takes back the whole import.
    undoStack_.beginMacro(QStringLiteral("import"));
    QTextLexer lex(text);
    int t = lex.next();
    while (t != QTextLexer::End) {
        if (t == QTextLexer::EndOfLine) {
            t = lex.next();
            continue;
        }
        if (t != QTextLexer::LBracket) {
            skipRestOfLine(lex, t);
            continue;
        }
        t = lex.next();
        // Must be read before the rest of the line is skipped, which moves both `t` and the
        // lexer's text on.
        const bool section = t == QTextLexer::Identifier && lex.text() == QLatin1String("SoundDef");
        skipRestOfLine(lex, t);
        if (!section) continue;
        // With recording off, openWav pushes no step of its own; the finished sound is recorded
        // once, below.
        recordUndo = false;
        insert(position);
        QSoundItem *s = sounds.at(position);
        bool hasSample = false;
        // keys until the first line that does not begin with one
        while (t == QTextLexer::Identifier) {
            const QString key = lex.text().toLower();
            int value = 0;
            if (key == QLatin1String("file")) {
                QString name;
                if (readAssignedText(lex, t, name) && openWav(position, folder + name)) hasSample = true;
            } else if (key == QLatin1String("group") || key == QLatin1String("number") ||
                       key == QLatin1String("sample")) {
                if (readAssignedInt(lex, t, value)) {
                    // Both "number" and "sample" set the number; exportTo writes it as "sample".
                    if (key == QLatin1String("group"))
                        s->id.group = quint32(value);
                    else
                        s->id.number = quint32(value);
                    updateRow(position);
                }
            }
            skipRestOfLine(lex, t);
        }
        if (hasSample) {
            recordUndo = true;
            // Recorded only now, when id and sample are final, so that redo brings back the
            // complete sound.
            record(new SoundInsert(this, position, s->id, true, sample(position)));
            // Keeps the file's order: sections imported at 3 land at 3, 4, 5.
            ++position;
        } else {
            // A section that loaded no WAV file is taken out while recording is still off, so the
            // history never sees it and the next section reuses the position.
            remove(uint(position));
            recordUndo = true;
        }
    }
    undoStack_.endMacro();
    notify();
}
