// Highlighting a 20 000-line state file from scratch with the engine-language
// processor, against loading the same text into a plain QTextDocument in the
// same run ("x_plain": time over the plain load's time); and checking the
// already loaded file again (highlighting with every check) against running
// the lexer alone over its lines ("x_lex"). "lines_per_s" is the measured
// path's rate.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTextDocument>

#include <chrono>

#include "bench/bench_main.h"
#include "editor/language/qtarkosyntaxprocessor.h"

namespace {

const int Lines = 20000;

// States of a character: a statedef, then controllers with triggers and
// parameters of the usual kinds, with comments and blank lines between.
QString stateFile() {
    QString text;
    int lines = 0;
    for (int s = 0; lines < Lines; ++s) {
        QString block = QStringLiteral("; state %1\n[Statedef %1]\ntype = S\nmovetype = A\nphysics = S\n"
                                       "anim = %1\nctrl = 0\nvelset = 0, 0\n\n")
                            .arg(s);
        for (int c = 0; c < 6; ++c)
            block += QStringLiteral("[State %1, %2]\n"
                                    "type = ChangeState\n"
                                    "triggerall = command = \"QCF_x\" && power >= 1000\n"
                                    "trigger1 = AnimElem = 3, >= 0 ; hit frame\n"
                                    "trigger2 = (Time > 10 && Vel X < 0.5) || var(3) := 2\n"
                                    "value = ifelse(p2bodydist x < 30, %1, 0)\n"
                                    "ctrl = 1\n\n")
                         .arg(s)
                         .arg(c);
        text += block;
        lines += block.count(QLatin1Char('\n'));
    }
    return text;
}

const QString &text() {
    static const QString t = stateFile();
    return t;
}

QTarkoSyntaxProperties &definition() {
    static QTarkoSyntaxProperties d;
    static const bool loaded = d.load(QStringLiteral(TK_SOURCE_DIR "/editor/data/syntax_tarko.xml"));
    if (!loaded) tkb::Fail("the syntax description does not load");
    return d;
}

void plainLoad() {
    QTextDocument doc;
    doc.setPlainText(text());
    benchmark::DoNotOptimize(doc.blockCount());
}

void highlightedLoad() {
    QTextDocument doc;
    QTarkoSyntaxProcessor processor(&doc, &definition(), true);
    doc.setPlainText(text());
    processor.rehighlight();
    benchmark::DoNotOptimize(processor.errorCount());
}

template <class Fn> double secondsPerRun(Fn fn, int rounds) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i)
        fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

template <class Fn> void measure(benchmark::State &state, Fn fn, double baseline, const char *ratio) {
    int64_t n = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        fn();
        ++n;
    }
    const double each =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(n);
    const int lines = text().count(QLatin1Char('\n'));
    state.counters["lines_per_s"] = lines / each;
    state.counters[ratio] = each / baseline;
}

void BM_PlainDocumentLoad(benchmark::State &state) {
    measure(state, plainLoad, secondsPerRun(plainLoad, 3), "x_plain");
}

void BM_HighlightStateFile(benchmark::State &state) {
    measure(state, highlightedLoad, secondsPerRun(plainLoad, 3), "x_plain");
}

} // namespace

// The lexer alone over every line, as the processor runs it before any check.
struct QSyntaxLexerProbe {
    static int lexAll(QTarkoSyntaxProcessor &p, const QStringList &lines) {
        int tokens = 0;
        for (const QString &line : lines) {
            p.resetLexer(line);
            while (p.nextToken().type != QTarkoSyntaxProcessor::End)
                ++tokens;
        }
        return tokens;
    }
};

namespace {

struct Loaded {
    QTextDocument doc;
    QTarkoSyntaxProcessor processor{&doc, &definition(), true};
    QStringList lines = text().split(QLatin1Char('\n'));
    Loaded() {
        doc.setPlainText(text());
        processor.rehighlight();
    }
};

Loaded &loaded() {
    static Loaded l;
    return l;
}

void lexOnly() {
    benchmark::DoNotOptimize(QSyntaxLexerProbe::lexAll(loaded().processor, loaded().lines));
}

void BM_LexStateFile(benchmark::State &state) {
    measure(state, lexOnly, secondsPerRun(lexOnly, 3), "x_lex");
}

// Highlighting with every check over a freshly loaded document; only the
// highlighting is timed.
void BM_CheckStateFile(benchmark::State &state) {
    const double baseline = secondsPerRun(lexOnly, 3);
    double seconds = 0;
    int64_t n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTextDocument doc;
        QTarkoSyntaxProcessor processor(&doc, &definition(), true);
        doc.setPlainText(text());
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        processor.rehighlight();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(processor.errorCount());
        ++n;
    }
    const double each = seconds / double(n);
    state.counters["lines_per_s"] = text().count(QLatin1Char('\n')) / each;
    state.counters["x_lex"] = each / baseline;
}

} // namespace

BENCHMARK(BM_LexStateFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckStateFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainDocumentLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HighlightStateFile)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int status = tkb::RunBenchmarks(argc, argv);
    return status;
}
