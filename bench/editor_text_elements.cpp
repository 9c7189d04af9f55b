// The element parse of the text documents, without highlighting (the null
// processor): loading a command file of 2 000 [Command] groups into the command
// document (full parse into elements and the command list) against loading the
// same text into a plain QTextDocument with the same layout ("x_plain"); and
// one keystroke in the middle of that file, typed and taken back (incremental
// parse, grouping links and the organizer's row update), against the same two
// edits in the plain document ("x_plain").
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <chrono>

#include "bench/bench_main.h"
#include "editor/project/qcommands.h"
#include "editor/language/qsyntaxprocessor.h"
#include "editor/language/qtextdoclayout.h"

namespace {

const int Commands = 2000;

QString commandFile() {
    QString text = QStringLiteral("[Remap]\nx = x\ny = y\n\n[Defaults]\ncommand.time = 15\n\n");
    for (int i = 0; i < Commands; ++i)
        text +=
            QStringLiteral("; move %1\n[Command]\nname = \"move%1\"\ncommand = ~D, DF, F, x\ntime = 15\n\n")
                .arg(i);
    return text + QStringLiteral("[Statedef -1]\n");
}

const QString &text() {
    static const QString t = commandFile();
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

void elementLoad() {
    QCommands doc(nullptr);
    doc.setProcessor(QSyntaxProcessor::NoLanguage);
    doc.document()->setPlainText(text());
    if (doc.commandCount() != Commands) tkb::Fail("the command document does not read every command");
    benchmark::DoNotOptimize(doc.commandCount());
}

void BM_PlainLoad(benchmark::State &state) {
    measure(state, plainLoad, secondsPerRun(plainLoad, 3));
}

void BM_ElementLoadCommandFile(benchmark::State &state) {
    measure(state, elementLoad, secondsPerRun(plainLoad, 3));
}

// Types one character into the name of the middle command and takes it back.
void keystroke(QTextDocument *doc) {
    const QTextBlock line = doc->findBlockByNumber(7 + 6 * (Commands / 2) + 2);
    QTextCursor c(doc);
    c.setPosition(line.position() + 8);
    c.insertText(QStringLiteral("z"));
    c.deletePreviousChar();
}

struct Loaded {
    QTextDocument plain;
    QCommands elements{nullptr};
    Loaded() {
        plain.setDocumentLayout(new QTextDocLayout(&plain));
        plain.setPlainText(text());
        elements.setProcessor(QSyntaxProcessor::NoLanguage);
        elements.document()->setPlainText(text());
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

void BM_ElementKeystroke(benchmark::State &state) {
    auto plain = [] { keystroke(&loaded().plain); };
    auto elements = [] { keystroke(loaded().elements.document()); };
    measure(state, elements, secondsPerRun(plain, 200));
}

} // namespace

BENCHMARK(BM_PlainLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ElementLoadCommandFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainKeystroke)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ElementKeystroke)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommands::registerElements();
    QNameComment::registerElement();
    const int status = tkb::RunBenchmarks(argc, argv);
    delete loadedDocuments; // while the application lives
    QElementTextEditor::clearRegistrations();
    return status;
}
