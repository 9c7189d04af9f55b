// Opening a 20 000-line state file in the code editor: reading it into a text
// document (character-set detection, the engine-language processor
// highlighting and checking every line, the outline), showing it in the code
// editor and painting its first screen with the gutter, against loading the
// same text into a plain QPlainTextEdit and painting that, in the same run
// ("x_plain": time over the plain editor's time). The document alone, read
// and highlighted without being shown, tells the code editor's own share.
// "lines_per_s" is the measured path's rate.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <chrono>

#include "bench/bench_main.h"
#include "editor/language/qsyntaxdefinitions.h"
#include "editor/project/qsyntaxtexteditor.h"
#include "editor/widgets/qtexteditor.h"

namespace {

const int Lines = 20000;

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

struct Setup {
    QTemporaryDir dir;
    QString path;
    Setup() {
        loadSyntaxProperties(QStringLiteral(TK_BIN_DIR));
        path = dir.filePath(QStringLiteral("states.cns"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) file.write(stateFile().toUtf8());
    }
};

Setup &setup() {
    static Setup s;
    return s;
}

QPlainTextEdit &plainEditor() {
    static QPlainTextEdit *editor = [] {
        auto *e = new QPlainTextEdit;
        e->resize(800, 600);
        e->show();
        return e;
    }();
    return *editor;
}

QTextEditor &codeEditor() {
    static QTextEditor *editor = [] {
        auto *e = new QTextEditor;
        e->resize(800, 600);
        e->show();
        return e;
    }();
    return *editor;
}

// The same file read as text into a plain editor, first screen painted.
void plainOpen() {
    QFile file(setup().path);
    if (!file.open(QIODevice::ReadOnly)) return tkb::Fail("cannot read " + setup().path.toStdString());
    QPlainTextEdit &e = plainEditor();
    e.setPlainText(QString::fromUtf8(file.readAll()));
    benchmark::DoNotOptimize(e.grab().width());
}

// The file opened as a state document and shown in the code editor.
void codeEditorOpen() {
    QSyntaxTextEditor document(nullptr, QProjectFileType::StateFile, false, 0x01010000, true);
    if (!document.fromFile(setup().path, 0, false))
        return tkb::Fail("the state file does not load: " + setup().path.toStdString());
    QTextEditor &e = codeEditor();
    e.setDocument(document.document());
    benchmark::DoNotOptimize(e.grab().width());
    e.setDocument(nullptr);
}

// The file opened as a state document, not shown.
void documentOpen() {
    QSyntaxTextEditor document(nullptr, QProjectFileType::StateFile, false, 0x01010000, true);
    if (!document.fromFile(setup().path, 0, false))
        tkb::Fail("the state file does not load: " + setup().path.toStdString());
}

template <class Fn> double secondsPerRun(Fn fn, int rounds) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i)
        fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

template <class Fn> void measure(benchmark::State &state, Fn fn) {
    const double baseline = secondsPerRun(plainOpen, 3);
    int64_t n = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        fn();
        ++n;
    }
    const double each =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(n);
    state.counters["lines_per_s"] = Lines / each;
    state.counters["x_plain"] = each / baseline;
}

void BM_PlainEditorOpen(benchmark::State &state) {
    measure(state, plainOpen);
}

void BM_StateDocumentOpen(benchmark::State &state) {
    measure(state, documentOpen);
}

void BM_CodeEditorOpenStateFile(benchmark::State &state) {
    measure(state, codeEditorOpen);
}

} // namespace

BENCHMARK(BM_PlainEditorOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StateDocumentOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CodeEditorOpenStateFile)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int status = tkb::RunBenchmarks(argc, argv);
    delete &codeEditor();
    delete &plainEditor();
    freeSyntaxProperties();
    return status;
}
