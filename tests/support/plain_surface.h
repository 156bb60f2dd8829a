// The surface of a display for tests that draw without a window: 1000 by
// 800 pixels, no repaint and no cursor; a display on it, the sheet shown in
// its window 0 and the sheet's viewport record.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/lumdb/records.h"
#include "platform/lumview/lumview.h"

class PlainSurface : public LumSurface {
public:
    int surface_width() const override { return 1000; }
    int surface_height() const override { return 800; }
    void request_repaint() override {}
    void set_cursor_shape(LumCursorShape) override {}
};

// A display system on `surface` with every colour white; null when none
// could be made.
inline GfxDisplay plain_display(PlainSurface& surface) {
    std::vector<uint32_t> colours(GFX_COLOUR_COUNT, 0x00FFFFFF);
    return gfxCreateDisplaySystem(&surface, colours.data(), GFX_COLOUR_COUNT, nullptr, nullptr);
}

// Window 0 of `display` shows the sheet (0, 0) to (1000, 800), one pixel per
// unit; false when the view or the zoom is refused.
inline bool show_sheet(GfxDisplay display) {
    GfxViewDefinition sheet;
    sheet.width = 1000;
    sheet.height = 800;
    const bool viewed = gfxSetViewDefinition(display, 0, sheet) == 1;
    return gfxZoomSheet(display, 0, 0, 0, 1000, 800) == 1 && viewed;
}

// The viewport record of that sheet: "SHEET", 1000 by 800 at scale 1, shown.
inline ViewportData sheet_viewport() {
    ViewportData vp{};
    std::snprintf(vp.name, sizeof vp.name, "SHEET");
    vp.width = 1000;
    vp.height = 800;
    vp.reserved2 = 1.0;
    vp.shown = 1;
    return vp;
}
