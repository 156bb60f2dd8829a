// A drawing for the benchmarks: a database with a display on no screen, a
// sheet of 10,000 x 8,000 units (or the size given), every layer shown, and the regenerators
// registered, made the open drawing.
#pragma once

#include <cstdio>
#include <vector>

#include "cmdproc/context.h"
#include "geometry/regen.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumview/lumview.h"

class BenchSurface : public LumSurface {
public:
    int surface_width() const override { return 1000; }
    int surface_height() const override { return 800; }
    void request_repaint() override {}
    void set_cursor_shape(LumCursorShape) override {}
};

struct BenchDrawing {
    BenchSurface surface;
    DrawingContext ctx{};
    GfxDisplay display = nullptr;

    explicit BenchDrawing(double width = 10000, double height = 8000) {
        dbInitDB(&ctx);
        for (int i = 0; i < 256; ++i) ctx.layer_table[i] = static_cast<uint16_t>(0x8000 + i + 1);
        std::vector<uint32_t> colours(GFX_COLOUR_COUNT, 0x00FFFFFF);
        display = gfxCreateDisplaySystem(&surface, colours.data(), GFX_COLOUR_COUNT, nullptr, nullptr);
        ctx.display = display;
        GfxViewDefinition sheet;
        sheet.width = width;
        sheet.height = height;
        gfxSetViewDefinition(display, 0, sheet);
        ViewportData vp{};
        std::snprintf(vp.name, sizeof vp.name, "SHEET");
        vp.width = width;
        vp.height = height;
        vp.shown = 1;
        dbNewViewport(&ctx, &vp, 1.0, 0);
        drawing_context = &ctx;
        active_layer = active_depth = active_viewport = 0;
        regen_install();
    }
};
