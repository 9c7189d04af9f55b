// One paint of the sprite canvas: a 256 x 256 indexed sprite at 4:1 in the
// sprite view with rulers and guides, into a 640 x 480 picture, against the
// least a view of that sprite costs with QPainter: one fill of the picture and
// one QPainter::drawImage of the same sprite already converted to the screen
// format, scaled into the same rectangle. A second row counts the heap
// allocations of one paint after warm-up (malloc, calloc and realloc of every
// library of the process, counted here).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>

#include <atomic>
#include <functional>
#include <cstdlib>

#include "bench/bench_main.h"
#include "bench/bench_table.h"
#include "editor/editors/common/qrenderer.h"
#include "editor/editors/canvas/qsprrender.h"
#include "editor/model/qsprites.h"

namespace {
std::atomic<long> allocations{0};
} // namespace

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer owns malloc and its kin: its allocation hook counts them (and operator new,
// which comes to malloc in the plain build too). The sanitizer's runtime has the call; GCC ships
// no header for it.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void *, size_t),
                                                         void (*)(const volatile void *));

namespace {
void CountAllocation(const volatile void *, size_t) {
    allocations.fetch_add(1, std::memory_order_relaxed);
}
void NoteFree(const volatile void *) {}
const int hooked = __sanitizer_install_malloc_and_free_hooks(CountAllocation, NoteFree);
} // namespace
#else
extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void __libc_free(void *);
}

extern "C" void *malloc(size_t n) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}
extern "C" void *calloc(size_t n, size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, size);
}
extern "C" void *realloc(void *p, size_t n) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}
extern "C" void free(void *p) {
    __libc_free(p);
}
#endif

namespace {

QVector<QRgb> palette() {
    QVector<QRgb> c(256);
    for (int i = 0; i < 256; ++i)
        c[i] = qRgba(i, (i * 3) & 255, 255 - i, i == 0 ? 0 : 255);
    return c;
}

QImage sprite256() {
    QImage img(256, 256, QImage::Format_Indexed8);
    img.setColorTable(palette());
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const int dx = x - 128, dy = y - 128;
            img.scanLine(y)[x] = uchar(dx * dx + dy * dy < 120 * 120 ? 1 + (x ^ y) % 255 : 0);
        }
    return img;
}

struct Scene {
    QSprites sprites{nullptr, 0, false};
    QSprRender render;
    QRenderWidget host{&render, nullptr};
    QImage target{640, 480, QImage::Format_ARGB32_Premultiplied};
    QImage converted;
    QRect spriteRect;
    // the event a widget's repaint hands over (made once: its region is the window system's)
    QPaintEvent event{QRect(0, 0, 640, 480)};

    Scene() {
        host.resize(640, 480);
        QSpritePalette *pal = sprites.addPalette(palette(), false, 1, 1);
        QSprite *s = sprites.add();
        s->setInfo(QSubItem(0, 0), QPoint(128, 240), pal, 0);
        s->setImage(sprite256(), QSpriteShareMode::NoShare, false, QSpritePaletteMode::Ignore, QSubItem());
        render.setSprites(&sprites);
        render.setBackground(QColor(230, 236, 250), QColor(150, 160, 190), 0, 0, 0, QString());
        render.setClsnVisibility(true, true, true, true, true);
        render.setGuidesVisible(true);
        render.setCrossVisibility(true, false);
        render.setAxisPos(320, 400);
        render.setViewMode(0);
        render.setZoomMode(1);
        render.setZoomLevel(5); // 4:1
        render.setItem(0);
        converted =
            s->image(QSpriteImagePalette::Remapped).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        spriteRect = QRect(320 - 128 * 4, 400 - 240 * 4, 1024, 1024);
    }
    void paintCanvas() {
        QPainter p(&target);
        render.paint(&p, &event);
    }
    void paintPeer() {
        QPainter p(&target);
        p.fillRect(QRect(0, 0, 640, 480), QColor(230, 236, 250));
        p.drawImage(spriteRect, converted);
    }
};

Scene *scene = nullptr;

void BM_CanvasPaint(benchmark::State &state) {
    Scene &s = *scene;
    tkb::Timing t;
    for (auto _ : state)
        t = tkb::Compare([&] { s.paintCanvas(); }, [&] { s.paintPeer(); });
    tkb::Report(state,
                {"editor: sprite canvas paint, 256x256 indexed at 4:1, rulers and guides, 640x480",
                 "QSprRender::paint", "fillRect + QPainter::drawImage (pre-converted)", "<= 3", 3.0, false},
                t, "per paint");
}

void BM_CanvasPaintAllocations(benchmark::State &state) {
    Scene &s = *scene;
    auto perCall = [](const std::function<void()> &fn) {
        for (int i = 0; i < 3; ++i)
            fn(); // warm-up
        const long before = allocations.load();
        const int calls = 20;
        for (int i = 0; i < calls; ++i)
            fn();
        return double(allocations.load() - before) / calls;
    };
    double canvas = 0, peer = 0;
    for (auto _ : state) {
        canvas = perCall([&] { s.paintCanvas(); });
        peer = perCall([&] { s.paintPeer(); });
    }
    state.counters["canvas_allocs"] = canvas;
    state.counters["peer_allocs"] = peer;
    // both sides open a QPainter on the picture, whose own allocations count on both
    tkb::ReportRatio(state,
                     {"editor: sprite canvas paint, heap allocations per paint after warm-up",
                      "QSprRender::paint", "fillRect + QPainter::drawImage", "<= 1", 1.0, false},
                     canvas, peer, "allocations");
}

} // namespace

BENCHMARK(BM_CanvasPaint)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CanvasPaintAllocations)->Iterations(1);

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    scene = new Scene;
    const int status = tkb::RunBenchmarks(argc, argv);
    delete scene;
    return status;
}
