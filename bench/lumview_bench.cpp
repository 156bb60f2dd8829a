// Display layer: painting, overlays and picking with 30,000 line elements on
// an A1 sheet in a 1000 x 800 canvas.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "platform/lumview/lumview.h"
#include "platform/lumview/lumview_qt.h"

namespace {

class Surface : public LumSurface {
public:
    int surface_width() const override { return 1000; }
    int surface_height() const override { return 800; }
    void request_repaint() override {}
    void set_cursor_shape(LumCursorShape) override {}
};

QGuiApplication& app() {
    static int argc = 1;
    static char name[] = "bench_lumview";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication a(argc, argv);
    return a;
}

struct Scene {
    Surface surface;
    GfxDisplay d = nullptr;
    std::vector<GfxElement> elements;
    QImage canvas{1000, 800, QImage::Format_RGB32};
    explicit Scene(int count) {
        app();
        std::vector<uint32_t> colours(GFX_COLOUR_COUNT, 0x00FFFFFF);
        colours[0] = 0;
        d = gfxCreateDisplaySystem(&surface, colours.data(), GFX_COLOUR_COUNT, nullptr, nullptr);
        GfxViewDefinition sheet;
        sheet.width = 841;
        sheet.height = 594;
        gfxSetViewDefinition(d, 0, sheet);
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> x(0, 841), y(0, 594), step(-8, 8);
        for (int i = 0; i < count; ++i) {
            GfxElementData data;
            GfxPoint p[2];
            p[0] = {x(rng), y(rng)};
            p[1] = {p[0].x + step(rng), p[0].y + step(rng)};
            data.add_polyline(p, 2);
            GfxElement e = gfxCreateElement(d, i + 1, 0, std::move(data));
            elements.push_back(e);
            gfxSetElementAttributes(d, e, 1, i % 256, 0, 128, 1 + i % 200, -1, -1, 2, 0);
        }
        gfxUpdateExtents(d);
        gfxZoomDrawing(d, 0);
    }
    ~Scene() { gfxFreeDisplaySystem(d); }
    void paint() {
        QPainter p(&canvas);
        lumview_paint(d, 0, p, canvas.rect());
    }
};

// A full repaint of the picture: what a redraw after a command costs.
void BM_RedrawAll(benchmark::State& state) {
    Scene s(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        gfxRedraw(s.d, 0);
        s.paint();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RedrawAll)->Arg(8000)->Arg(32000)->Arg(128000)->Unit(benchmark::kMillisecond);

// A pointer motion with a rubber band: the overlays only.
void BM_RubberBandMotion(benchmark::State& state) {
    Scene s(30000);
    s.paint();
    gfxDynamicsOn(s.d, 0, 1, 100, 100, 0, 0, 0);
    int x = 0;
    for (auto _ : state) {
        gfxCursorMotion(s.d, 0, 200 + (x++ % 500), 300);
        s.paint();
    }
}
BENCHMARK(BM_RubberBandMotion)->Unit(benchmark::kMicrosecond);

// Highlighting one picked element (a patch of the back buffer).
void BM_HighlightOne(benchmark::State& state) {
    Scene s(30000);
    s.paint();
    size_t i = 0;
    for (auto _ : state) {
        gfxRedrawElement(s.d, -1, s.elements[i], 2);
        s.paint();
        i = (i + 1) % s.elements.size();
    }
}
BENCHMARK(BM_HighlightOne)->Unit(benchmark::kMicrosecond);

// A pick near a point among 30,000 elements.
void BM_PickNear(benchmark::State& state) {
    Scene s(30000);
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> x(0, 841), y(0, 594);
    int found = 0;
    for (auto _ : state) found += gfxIdentifyEntityMloc(s.d, x(rng), y(rng), 0, -1, nullptr, 10, 1) != 0;
    benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_PickNear)->Unit(benchmark::kMicrosecond);

// Window selection, inside or crossing: a square window about the sheet's
// middle sized to hold about `hits` of the 30,000 lines; the time per hit
// should not grow with the hits.
void BM_WindowSelect(benchmark::State& state) {
    Scene s(30000);
    const double hits = static_cast<double>(state.range(0));
    const double side = std::sqrt(hits * 841.0 * 594.0 / 30000.0);
    std::vector<int32_t> ids(65536);
    long selected = 0;
    for (auto _ : state)
        selected += gfxIdentifyWindow(s.d, ids.data(), 65536, 420 - side / 2, 297 - side / 2, 420 + side / 2,
                                      297 + side / 2, 5, -1, nullptr);
    state.counters["hits"] = benchmark::Counter(static_cast<double>(selected) / state.iterations());
    // Seconds per hit.
    state.counters["per_hit"] = benchmark::Counter(static_cast<double>(selected),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WindowSelect)->Arg(10)->Arg(200)->Arg(2700)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Polygon selection, inside or crossing, with a diamond about the sheet's
// middle holding about a tenth of the lines.
void BM_PolygonSelect(benchmark::State& state) {
    Scene s(30000);
    const double v[] = {420, 150, 0, 570, 297, 0, 420, 444, 0, 270, 297, 0, 420, 150, 0};
    std::vector<int32_t> ids(65536);
    long selected = 0;
    for (auto _ : state) selected += gfxIdentifyPwin(s.d, ids.data(), 65536, v, 5, 5, -1, nullptr);
    state.counters["hits"] = benchmark::Counter(static_cast<double>(selected) / state.iterations());
}
BENCHMARK(BM_PolygonSelect)->Unit(benchmark::kMicrosecond);

// Every element replaced by a copy moved a little, as a regeneration or a
// move over everything does, with ever more elements on the same sheet: the
// time per element should not grow with how thickly they lie.
void BM_ReplaceEvery(benchmark::State& state) {
    Scene s(static_cast<int>(state.range(0)));
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> x(0, 841), y(0, 594), step(-8, 8);
    for (auto _ : state)
        for (GfxElement e : s.elements) {
            GfxElementData data;
            GfxPoint p[2];
            p[0] = {x(rng), y(rng)};
            p[1] = {p[0].x + step(rng), p[0].y + step(rng)};
            data.add_polyline(p, 2);
            gfxReplaceElement(s.d, e, std::move(data));
        }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReplaceEvery)->Arg(3000)->Arg(30000)->Arg(120000)->Unit(benchmark::kMillisecond);

// Building the scene: one element per regenerated entity.
void BM_CreateElements(benchmark::State& state) {
    for (auto _ : state) {
        Scene s(30000);
        benchmark::DoNotOptimize(s.d);
    }
}
BENCHMARK(BM_CreateElements)->Unit(benchmark::kMillisecond);

}  // namespace
