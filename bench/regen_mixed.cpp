// Regeneration of a drawing of 30,000 mixed entities: strings, lines,
// polygons with holes, construction points, arcs, ellipses, the three curve
// kinds, cross-hatches and texts, each regenerated into its display element.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "cmdproc/context.h"
#include "geometry/construct.h"
#include "geometry/regen.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumview/lumview.h"

namespace {

class NoSurface : public LumSurface {
public:
    int surface_width() const override { return 1000; }
    int surface_height() const override { return 800; }
    void request_repaint() override {}
    void set_cursor_shape(LumCursorShape) override {}
};

struct Drawing {
    NoSurface surface;
    DrawingContext ctx{};
    GfxDisplay display = nullptr;

    explicit Drawing(int count) {
        dbInitDB(&ctx);
        for (int i = 0; i < 256; ++i) ctx.layer_table[i] = static_cast<uint16_t>(0x8000 + i + 1);
        std::vector<uint32_t> colours(GFX_COLOUR_COUNT, 0x00FFFFFF);
        display = gfxCreateDisplaySystem(&surface, colours.data(), GFX_COLOUR_COUNT, nullptr, nullptr);
        ctx.display = display;
        GfxViewDefinition sheet;
        sheet.width = 10000;
        sheet.height = 8000;
        gfxSetViewDefinition(display, 0, sheet);
        ViewportData vp{};
        std::snprintf(vp.name, sizeof vp.name, "SHEET");
        vp.width = 10000;
        vp.height = 8000;
        vp.shown = 1;
        dbNewViewport(&ctx, &vp, 1.0, 0);
        drawing_context = &ctx;
        active_layer = active_depth = active_viewport = 0;
        regen_install();

        TextParameters t{};
        t.height = 2.5f;
        t.alignment = 9;
        t.flags = 0x40;
        t.line_spacing = 1.5f;
        for (int i = 0; i < count; ++i) {
            double x = (i % 200) * 40.0, y = (i / 200) * 40.0;
            Point2 pts[5] = {{x, y}, {x + 10, y + 3}, {x + 20, y - 2}, {x + 30, y + 8}, {x + 35, y}};
            Point2 outer[4] = {{x, y}, {x + 20, y}, {x + 20, y + 20}, {x, y + 20}};
            Point2 hole[4] = {{x + 5, y + 5}, {x + 15, y + 5}, {x + 15, y + 15}, {x + 5, y + 15}};
            PointLoop loops[2] = {{outer, 3}, {hole, 3}};
            int layer = i % 16;
            switch (i % 11) {
            case 0: new_line_entity(pts, 4, nullptr, layer, 0, 0, 1, 0, 0); break;
            case 1: new_line_entity(pts, -1, nullptr, layer, 0, 2, 2, 0, 0); break;
            case 2: new_polygon_entity(loops, 2, nullptr, layer, 0, 0, 0); break;
            case 3: new_point_entity(EntityType::CPOINT, pts[0], 0, layer, 0, 0, 0); break;
            case 4: new_arc_entity(8, x, y, 0, 4, 0, nullptr, layer, 0, 0, 1, 0, 0); break;
            case 5: new_ellipse_entity(10, 4, x, y, 0, 2 * M_PI, 0.4, 0, nullptr, layer, 0, 0, 1, 0, 0); break;
            case 6: new_spline_entity(pts, 5, 0, nullptr, nullptr, layer, 0, 0, 1, 0, 0); break;
            case 7: new_bezier_entity(pts, 5, 0, nullptr, nullptr, layer, 0, 0, 1, 0, 0); break;
            case 8: new_bspline_entity(pts, 5, 0, 3, nullptr, nullptr, layer, 0, 0, 1, 0, 0); break;
            case 9: new_xhatch_entity(loops, 2, 0.785, 1.0, nullptr, layer, 0, 0, 1, 0, 0); break;
            default: new_text_entity("Pump P-101", x, y, 0, &t, nullptr, layer, 0, 0, 1, 0, 0); break;
            }
        }
    }
    ~Drawing() {
        ctx.display = nullptr;
        dbReleaseDatabase(&ctx);
        gfxFreeDisplaySystem(display);
        drawing_context = nullptr;
    }
};

void BM_RegenerateMixedDrawing(benchmark::State& state) {
    Drawing drawing(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        int ok = dbRegenPart(&drawing.ctx, nullptr);
        benchmark::DoNotOptimize(ok);
        if (!ok) state.SkipWithError("an entity did not regenerate");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RegenerateMixedDrawing)->Arg(3000)->Arg(30000)->Unit(benchmark::kMillisecond);

}  // namespace
