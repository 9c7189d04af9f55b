// Loading animation text whose action holds one collision-box line repeated many times, as a
// project reads it (character-set detection, the engine-language processor, the element parse,
// the animation model and the outline): n copies of a box line (of a declaration with its box, of
// a declaration alone) between an action header and its frame, at n = 5 000 and n = 40 000. Each
// row gives how the time of a line grows from 5 000 to 40 000 lines (a model that looked up every
// box's declaration through the boxes above it, and every declaration's frame through the lines
// below it, grew 18 to 24 times over that range) against how it grows for the same text read
// into a plain QTextDocument: the row's ratio is the document's growth over the plain document's,
// linear at 1.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTextDocument>

#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "bench/bench_table.h"
#include "editor/language/qsyntaxdefinitions.h"
#include "editor/language/qtextdoclayout.h"
#include "editor/project/qanimations.h"
#include "editor/project/qsyntaxtexteditor.h"
#include "editor/project/qtextelement.h"

namespace {

// (fewer in the short mode)
const int Small = tkb::Sized(5000, 500);
const int Large = tkb::Sized(40000, 4000);

struct Kind {
    const char *name;
    const char *line; // the line repeated
};

const Kind kinds[] = {
    {"one box line", "  Clsn2[0] = -10, -80, 10, 0\n"},
    {"a declaration and its box", "Clsn2: 1\n  Clsn2[0] = -10, -80, 10, 0\n"},
    {"a declaration", "Clsn2: 1\n"},
};

struct Files {
    QTemporaryDir dir;
    QString path(int kind, int lines) const {
        return dir.filePath(QStringLiteral("boxes%1-%2.air").arg(kind).arg(lines));
    }
    Files() {
        loadSyntaxProperties(QStringLiteral(TK_BIN_DIR));
        for (int k = 0; k < int(sizeof kinds / sizeof kinds[0]); ++k)
            for (int lines : {Small, Large}) {
                QByteArray text = "[Begin Action 0]\nClsn2Default: 1\n  Clsn2[0] = -5, -90, 5, -80\n";
                for (int i = 0; i < lines; ++i)
                    text += kinds[k].line;
                text += "0,0, 0,0, 5\n";
                QFile file(path(k, lines));
                if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
                    tkb::Fail("cannot write " + file.fileName().toStdString());
            }
    }
};

Files &files() {
    static Files f;
    return f;
}

void loadAnimations(const QString &path) {
    QSyntaxTextEditor text(nullptr, QProjectFileType::AirFile, true, 0x01010000, true);
    QAnimations model(nullptr, &text);
    if (!model.fromFile(path, 0, false)) tkb::Fail("the animations do not load: " + path.toStdString());
    benchmark::DoNotOptimize(model.count());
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

void BM_BoxLineGrowth(benchmark::State &state) {
    for (auto _ : state) {
    }
    for (int k = 0; k < int(sizeof kinds / sizeof kinds[0]); ++k) {
        // Seconds a line of one load (as many loads as fill 0.2 s, at least one).
        auto perLine = [k](void (*load)(const QString &), int lines) {
            const QString path = files().path(k, lines);
            return tkb::SecondsPerCall([&] { load(path); }, 0.2) / lines;
        };
        // Growth a line from 5 000 to 40 000, the median of rounds that alternate the two loads.
        std::vector<double> document, plain;
        for (int round = 0; round < tkb::Sized(5, 1); ++round) {
            document.push_back(perLine(loadAnimations, Large) / perLine(loadAnimations, Small));
            plain.push_back(perLine(loadPlain, Large) / perLine(loadPlain, Small));
        }
        tkb::ReportRatio(state,
                         {std::string("growth: editor loading .air with ") + kinds[k].name +
                              " repeated, a line at 40 000 over a line at 5 000",
                          "document:", "plain QTextDocument:", "<= 1.5 (linear)", 1.5},
                         tkb::Median(document), tkb::Median(plain), "x");
    }
}
BENCHMARK(BM_BoxLineGrowth)->Iterations(1);

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QAnimations::registerElements();
    QNameComment::registerElement();
    const int status = tkb::RunBenchmarks(argc, argv);
    QAnimations::freeElementPools();
    freeParamElementPools();
    QElementTextEditor::clearRegistrations();
    return status;
}
