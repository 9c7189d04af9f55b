// Loading text documents whose comments come in long blocks, as a project
// reads them: the definition, command, animation and state documents each read
// a file of n comment lines between two sections (character-set detection, the
// engine-language processor, the element parse, the outline), at n = 2 000 and
// n = 32 000. Each row gives, for one kind of document, how the time of a line
// grows from 2 000 to 32 000 lines (a load that looked through the rest of the
// block for every comment line grew 16 times here), against how it grows for
// the same text read into a plain QTextDocument, which is not quite linear
// itself: the row's ratio is the document's growth over the plain document's.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTextDocument>

#include <functional>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "bench/bench_table.h"
#include "editor/language/qsyntaxdefinitions.h"
#include "editor/language/qtextdoclayout.h"
#include "editor/project/qanimations.h"
#include "editor/project/qcommands.h"
#include "editor/project/qdefinitions.h"
#include "editor/project/qsyntaxtexteditor.h"
#include "editor/project/qtextelement.h"

namespace {

// (fewer in the short mode)
const int Small = tkb::Sized(2000, 200);
const int Large = tkb::Sized(32000, 3200);

struct Kind {
    const char *suffix;
    const char *head; // the section before the comments
    const char *tail; // the section after them
    std::function<void(const QString &path)> load;
};

void loadDefinitions(const QString &path) {
    QDefinitions doc(nullptr);
    if (!doc.fromFile(path, 0, false)) tkb::Fail("the definitions do not load: " + path.toStdString());
    benchmark::DoNotOptimize(doc.document()->blockCount());
}

void loadCommands(const QString &path) {
    QCommands doc(nullptr);
    if (!doc.fromFile(path, 0, false)) tkb::Fail("the commands do not load: " + path.toStdString());
    benchmark::DoNotOptimize(doc.commandCount());
}

void loadAnimations(const QString &path) {
    QSyntaxTextEditor text(nullptr, QProjectFileType::AirFile, true, 0x01010000, true);
    QAnimations model(nullptr, &text);
    if (!text.fromFile(path, 0, false)) tkb::Fail("the animations do not load: " + path.toStdString());
    benchmark::DoNotOptimize(model.count());
}

void loadStates(const QString &path) {
    QSyntaxTextEditor doc(nullptr, QProjectFileType::StateFile, false, 0x01010000, true);
    if (!doc.fromFile(path, 0, false)) tkb::Fail("the states do not load: " + path.toStdString());
    benchmark::DoNotOptimize(doc.document()->blockCount());
}

const Kind kinds[] = {
    {"def", "[Info]\nname = \"Kit\"\n", "[Files]\ncmd = kit.cmd\n", loadDefinitions},
    {"cmd", "[Command]\nname = \"a\"\ncommand = a\n", "[Command]\nname = \"b\"\ncommand = b\n", loadCommands},
    {"air", "[Begin Action 0]\n0,0, 0,0, 5\n", "[Begin Action 1]\n0,1, 0,0, 5\n", loadAnimations},
    {"cns", "[Statedef 0]\ntype = S\n", "[State 0, 1]\ntype = Null\ntrigger1 = 1\n", loadStates},
};

struct Files {
    QTemporaryDir dir;
    QString path(const Kind &kind, int lines) const {
        return dir.filePath(QStringLiteral("comments%1.%2").arg(lines).arg(QLatin1String(kind.suffix)));
    }
    Files() {
        loadSyntaxProperties(QStringLiteral(TK_BIN_DIR));
        for (const Kind &kind : kinds)
            for (int lines : {Small, Large}) {
                QByteArray text = kind.head;
                for (int i = 0; i < lines; ++i)
                    text += "; a note of the maker, line " + QByteArray::number(i) + "\n";
                text += kind.tail;
                QFile file(path(kind, lines));
                if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
                    tkb::Fail("cannot write " + file.fileName().toStdString());
            }
    }
};

Files &files() {
    static Files f;
    return f;
}

// The same text read into a plain document with the editor's layout.
void loadPlain(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return tkb::Fail("cannot read " + path.toStdString());
    QTextDocument doc;
    doc.setDocumentLayout(new QTextDocLayout(&doc));
    doc.setPlainText(QString::fromUtf8(file.readAll()));
    benchmark::DoNotOptimize(doc.blockCount());
}

void BM_CommentBlockGrowth(benchmark::State &state) {
    for (auto _ : state) {
    }
    for (const Kind &kind : kinds) {
        // Seconds a line of one load (as many loads as fill 0.2 s, at least one).
        auto perLine = [&kind](const std::function<void(const QString &)> &load, int lines) {
            const QString path = files().path(kind, lines);
            return tkb::SecondsPerCall([&] { load(path); }, 0.2) / lines;
        };
        // Growth a line from 2 000 to 32 000, the median of rounds that alternate the two loads.
        std::vector<double> document, plain;
        for (int round = 0; round < tkb::Sized(5, 1); ++round) {
            document.push_back(perLine(kind.load, Large) / perLine(kind.load, Small));
            plain.push_back(perLine(loadPlain, Large) / perLine(loadPlain, Small));
        }
        tkb::ReportRatio(state,
                         {std::string("growth: editor loading .") + kind.suffix +
                              " with a block of comment lines, a line at 32 000 over a line at 2 000",
                          "document:", "plain QTextDocument:", "<= 1.5 (linear)", 1.5},
                         tkb::Median(document), tkb::Median(plain), "x");
    }
}
BENCHMARK(BM_CommentBlockGrowth)->Iterations(1);

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QAnimations::registerElements();
    QCommands::registerElements();
    QNameComment::registerElement();
    const int status = tkb::RunBenchmarks(argc, argv);
    QElementTextEditor::clearRegistrations();
    return status;
}
