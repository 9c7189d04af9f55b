// The animation model, without highlighting (the null processor): loading an
// animation text of 1 000 actions into a text document with the model attached
// (full parse into elements, actions, frames and collision sections) against
// loading the same text into a plain QTextDocument with the same layout
// ("x_plain"); and one keystroke in a frame line in the middle of that text,
// typed and taken back (incremental parse and the model's update), against the
// same two edits in the plain document ("x_plain").
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <chrono>

#include "bench/bench_main.h"
#include "editor/project/qanimations.h"
#include "editor/language/qsyntaxprocessor.h"
#include "editor/project/qsyntaxtexteditor.h"
#include "editor/language/qtextdoclayout.h"

namespace {

const int Actions = 1000;
const int LinesPerAction = 12;

QString animationFile() {
    QString text;
    for (int i = 0; i < Actions; ++i)
        text += QStringLiteral("; move %1\n[Begin Action %1]\nClsn2Default: 2\n  Clsn2[0] = -10, -80, 10, 0\n"
                               "  Clsn2[1] = -5, -90, 5, -80\n0,0, 0,0, 5\n0,1, 0,0, 5, H\nClsn1: 1\n"
                               "  Clsn1[0] = 0, -60, 30, -50\n0,2, 2,0, 6, , A\nLoopStart\n0,3, 0,0, -1\n")
                    .arg(i);
    return text;
}

const QString &text() {
    static const QString t = animationFile();
    return t;
}

template <class Fn> double secondsPerRun(Fn fn, int rounds) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i)
        fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

template <class Fn> void measure(benchmark::State &state, Fn fn, double baseline) {
    int64_t n = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        fn();
        ++n;
    }
    const double each =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(n);
    state.counters["x_plain"] = each / baseline;
}

void plainLoad() {
    QTextDocument doc;
    doc.setDocumentLayout(new QTextDocLayout(&doc));
    doc.setPlainText(text());
    benchmark::DoNotOptimize(doc.blockCount());
}

struct AnimationText {
    QSyntaxTextEditor text{nullptr, QProjectFileType::AirFile, true, 0x01010000, false};
    QAnimations model{nullptr, &text};
    AnimationText() { text.setProcessor(QSyntaxProcessor::NoLanguage); }
};

void modelLoad() {
    AnimationText doc;
    doc.text.document()->setPlainText(text());
    if (doc.model.count() != Actions) tkb::Fail("the animation model does not read every action");
    benchmark::DoNotOptimize(doc.model.count());
}

void BM_PlainLoad(benchmark::State &state) {
    measure(state, plainLoad, secondsPerRun(plainLoad, 3));
}

void BM_AnimationModelLoad(benchmark::State &state) {
    measure(state, modelLoad, secondsPerRun(plainLoad, 3));
}

// Types a digit into the time of a frame of the middle action and takes it back.
void keystroke(QTextDocument *doc) {
    const QTextBlock line = doc->findBlockByNumber(LinesPerAction * (Actions / 2) + 5);
    QTextCursor c(doc);
    c.setPosition(line.position() + line.length() - 1);
    c.insertText(QStringLiteral("7"));
    c.deletePreviousChar();
}

struct Loaded {
    QTextDocument plain;
    AnimationText model;
    Loaded() {
        plain.setDocumentLayout(new QTextDocLayout(&plain));
        plain.setPlainText(text());
        model.text.document()->setPlainText(text());
    }
};

Loaded *loadedDocuments = nullptr;

Loaded &loaded() {
    if (!loadedDocuments) loadedDocuments = new Loaded;
    return *loadedDocuments;
}

void BM_PlainKeystroke(benchmark::State &state) {
    auto plain = [] { keystroke(&loaded().plain); };
    measure(state, plain, secondsPerRun(plain, 200));
}

void BM_AnimationModelKeystroke(benchmark::State &state) {
    auto plain = [] { keystroke(&loaded().plain); };
    auto model = [] { keystroke(loaded().model.text.document()); };
    measure(state, model, secondsPerRun(plain, 200));
}

} // namespace

BENCHMARK(BM_PlainLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnimationModelLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainKeystroke)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnimationModelKeystroke)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QAnimations::registerElements();
    QNameComment::registerElement();
    const int status = tkb::RunBenchmarks(argc, argv);
    delete loadedDocuments; // while the application lives
    QAnimations::freeElementPools();
    freeParamElementPools();
    QElementTextEditor::clearRegistrations();
    return status;
}
