// The drawing the command-level fuzz harnesses start from: an A-size sheet of
// 1000 x 800 units shown on a display with no screen, every layer shown,
// the regenerators registered. Aborts when it cannot be made.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "cmdproc/context.h"
#include "geometry/regen.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumview/lumview.h"

class FuzzSurface : public LumSurface {
public:
    int surface_width() const override { return 1000; }
    int surface_height() const override { return 800; }
    void request_repaint() override {}
    void set_cursor_shape(LumCursorShape) override {}
};

inline void make_sheet_drawing() {
    static FuzzSurface surface;
    drawing_context = new DrawingContext{};
    if (!dbInitDB(drawing_context)) std::abort();
    for (int i = 0; i < 256; ++i) drawing_context->layer_table[i] = uint16_t(0x8000 + i + 1);
    std::vector<uint32_t> colours(GFX_COLOUR_COUNT, 0x00FFFFFF);
    GfxDisplay display = gfxCreateDisplaySystem(&surface, colours.data(), GFX_COLOUR_COUNT, nullptr, nullptr);
    if (!display) std::abort();
    drawing_context->display = display;
    GfxViewDefinition sheet;
    sheet.width = 1000;
    sheet.height = 800;
    if (gfxSetViewDefinition(display, 0, sheet) != 1 || gfxZoomSheet(display, 0, 0, 0, 1000, 800) != 1) std::abort();
    ViewportData vp{};
    std::snprintf(vp.name, sizeof vp.name, "SHEET");
    vp.width = 1000;
    vp.height = 800;
    vp.reserved2 = 1.0;
    vp.shown = 1;
    if (!dbNewViewport(drawing_context, &vp, 1.0, 0)) std::abort();
    regen_install();
}
