// Makes the code editor's data at build time:
//
//   pm3_codeeditor_data completer <syntax_tarko.xml> <completer.xml>
//     the completion lists, read from the engine-language syntax description
//     with the editor's own reader, so the words offered are exactly the names
//     the highlighter knows:
//       "type="                        every word a type key takes: the controller
//                                      types (state controllers, background types
//                                      and controllers, font definition types) and
//                                      the state types of a [Statedef] (S, C, A,
//                                      L, U), so that a whole one is a word of
//                                      the list;
//       "triggerall=", "trigger1=" ... "trigger9=", "(", "!", "&&", "||"
//                                      the triggers;
//       "<group>("                     the names of a constants group (const(),
//                                      gethitvar(), stagevar()).
//     Each list is sorted without regard to case and holds each word once, as
//     the completer's case-insensitive search needs.
//   pm3_codeeditor_data icons <folder>
//     the fold indicators "contract.png" (a box with a minus) and "expand.png"
//     (a box with a plus), 9 x 9 pixels.
//
// A file is written whole or not at all; the exit code is 0 on success, 1 on
// any failure, with the reason on standard error.
#include <QCoreApplication>
#include <QImage>
#include <QSaveFile>
#include <QStringList>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cstdio>

#include "editor/language/qtarkosyntaxprocessor.h"
#include "editor/language/qtarkosyntaxproperties.h"

namespace {

int fail(const QString &message) {
    std::fprintf(stderr, "pm3_codeeditor_data: %s\n", qPrintable(message));
    return 1;
}

// Sorted without regard to case, each word once.
QStringList wordList(QStringList words) {
    std::stable_sort(words.begin(), words.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    QStringList unique;
    for (const QString &w : words)
        if (!w.isEmpty() && (unique.isEmpty() || unique.last().compare(w, Qt::CaseInsensitive) != 0))
            unique.append(w);
    return unique;
}

int writeCompleter(const QString &syntaxPath, const QString &outPath) {
    QTarkoSyntaxProperties syntax;
    if (!syntax.load(syntaxPath))
        return fail(QStringLiteral("cannot read the syntax description %1").arg(syntaxPath));

    QStringList types;
    for (const QList<QSyntaxController *> *list :
         {&syntax.stateControllers, &syntax.bgTypes, &syntax.bgControllers, &syntax.fontDefTypes})
        for (const QSyntaxController *c : *list)
            types.append(c->name);
    const QStringList triggers = wordList(syntax.triggers.keys());
    if (types.isEmpty() || triggers.isEmpty())
        return fail(
            QStringLiteral("the syntax description %1 names no controller or no trigger").arg(syntaxPath));
    types.append(QTarkoSyntaxProcessor::statedefValues(QStringLiteral("type")));

    QList<QPair<QString, QStringList>> models;
    models.append({QStringLiteral("type="), wordList(types)});
    QStringList triggerPrefixes{QStringLiteral("triggerall="), QStringLiteral("("), QStringLiteral("!"),
                                QStringLiteral("&&"), QStringLiteral("||")};
    for (int i = 1; i <= 9; ++i)
        triggerPrefixes.append(QStringLiteral("trigger%1=").arg(i));
    for (const QString &prefix : triggerPrefixes)
        models.append({prefix, triggers});
    for (auto it = syntax.constants.cbegin(); it != syntax.constants.cend(); ++it)
        if (!it.key().isEmpty()) models.append({it.key() + QLatin1Char('('), wordList(it.value())});
    std::sort(models.begin(), models.end(), [](const auto &a, const auto &b) { return a.first < b.first; });

    QSaveFile file(outPath);
    if (!file.open(QIODevice::WriteOnly)) return fail(QStringLiteral("cannot write %1").arg(outPath));
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeDTD(QStringLiteral("<!DOCTYPE ZWQCompletionML>"));
    xml.writeComment(
        QStringLiteral(" The code editor's word lists by context, made from syntax_tarko.xml. "));
    xml.writeStartElement(QStringLiteral("completion"));
    for (const auto &model : models) {
        xml.writeStartElement(QStringLiteral("model"));
        xml.writeAttribute(QStringLiteral("prefix"), model.first);
        for (const QString &word : model.second) {
            xml.writeEmptyElement(QStringLiteral("word"));
            xml.writeAttribute(QStringLiteral("value"), word);
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    if (xml.hasError() || !file.commit()) return fail(QStringLiteral("cannot write %1").arg(outPath));
    return 0;
}

// A 9 x 9 box: gray frame, white inside, a black minus, and for `plus` the
// vertical bar too.
QImage foldIcon(bool plus) {
    QImage image(9, 9, QImage::Format_ARGB32);
    image.fill(qRgb(255, 255, 255));
    for (int i = 0; i < 9; ++i) {
        image.setPixel(i, 0, qRgb(128, 128, 128));
        image.setPixel(i, 8, qRgb(128, 128, 128));
        image.setPixel(0, i, qRgb(128, 128, 128));
        image.setPixel(8, i, qRgb(128, 128, 128));
    }
    for (int i = 2; i <= 6; ++i) {
        image.setPixel(i, 4, qRgb(0, 0, 0));
        if (plus) image.setPixel(4, i, qRgb(0, 0, 0));
    }
    return image;
}

int writeIcons(const QString &folder) {
    for (const bool plus : {false, true}) {
        const QString path =
            folder + (plus ? QStringLiteral("/expand.png") : QStringLiteral("/contract.png"));
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || !foldIcon(plus).save(&file, "PNG") || !file.commit())
            return fail(QStringLiteral("cannot write %1").arg(path));
    }
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args.at(1) == QLatin1String("completer"))
        return writeCompleter(args.at(2), args.at(3));
    if (args.size() == 3 && args.at(1) == QLatin1String("icons")) return writeIcons(args.at(2));
    return fail(
        QStringLiteral("usage: pm3_codeeditor_data completer <syntax.xml> <completer.xml> | icons <folder>"));
}
