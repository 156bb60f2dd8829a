// Small scene fixtures for the display layer tests.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/lumview/lumview.h"

class FakeSurface : public LumSurface {
public:
    FakeSurface(int w = 1000, int h = 800) : w(w), h(h) {}
    int surface_width() const override { return w; }
    int surface_height() const override { return h; }
    void request_repaint() override { ++repaints; }
    void set_cursor_shape(LumCursorShape s) override { shape = s; }
    int w, h;
    int repaints = 0;
    LumCursorShape shape = LUM_CURSOR_ARROW;
};

// Colour slot i holds 0x000000ii-ish distinct values; background black.
inline std::vector<uint32_t> test_colours() {
    std::vector<uint32_t> c(GFX_COLOUR_COUNT);
    c[0] = 0x00000000;  // background black
    c[1] = 0x00FFFFFF;  // white
    c[2] = 0x000000FF;  // red
    c[3] = 0x0000FF00;  // green
    c[4] = 0x00FF0000;  // blue
    for (int i = 5; i < 257; ++i) c[i] = 0x00404040 + i;
    c[GFX_COLOUR_HIGHLIGHT] = 0x0000FFFF;  // yellow
    c[GFX_COLOUR_TEMPORARY] = 0x00FFFF00;  // cyan
    c[GFX_COLOUR_FLAGGED] = 0x00FF00FF;    // magenta
    return c;
}

// A display on a 1000 x 800 surface whose window 0 shows exactly the sheet
// rectangle (0, 0) to (1000, 800): one pixel per sheet unit, sheet y up.
class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto colours = test_colours();
        d = gfxCreateDisplaySystem(&surface, colours.data(), static_cast<int>(colours.size()), &SceneTest::on_expose,
                                   this);
        ASSERT_NE(d, nullptr);
        GfxViewDefinition sheet;
        sheet.width = 1000;
        sheet.height = 800;
        ASSERT_EQ(gfxSetViewDefinition(d, 0, sheet), 1);
        ASSERT_EQ(gfxZoomSheet(d, 0, 0, 0, 1000, 800), 1);
        exposes = 0;
    }
    void TearDown() override { gfxFreeDisplaySystem(d); }

    static void on_expose(GfxDisplay, int window, void* data) {
        auto* self = static_cast<SceneTest*>(data);
        ++self->exposes;
        self->last_exposed = window;
    }

    // A line element from (x0, y0) to (x1, y1) in `view`, entity `entity`,
    // type `type`, layer `layer`.
    GfxElement line(int entity, double x0, double y0, double x1, double y1, int type = 2, int layer = 0, int view = 0,
                    int colour = 2) {
        GfxElementData data;
        GfxPoint p[2] = {{x0, y0}, {x1, y1}};
        data.add_polyline(p, 2);
        GfxElement e = gfxCreateElement(d, entity, view, std::move(data));
        gfxSetElementAttributes(d, e, 1, layer, 0, 128, colour, -1, -1, type, 0);
        return e;
    }
    GfxElement box(int entity, double x0, double y0, double x1, double y1, bool filled, int type = 3, int colour = 3,
                   int depth_index = 128) {
        GfxElementData data;
        GfxPoint p[5] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
        if (filled) data.add_polygon(p, 4);
        else data.add_polyline(p, 5);
        GfxElement e = gfxCreateElement(d, entity, 0, std::move(data));
        gfxSetElementAttributes(d, e, 1, 0, 0, depth_index, colour, -1, -1, type, 0);
        return e;
    }

    FakeSurface surface;
    GfxDisplay d = nullptr;
    int exposes = 0;
    int last_exposed = -1;
};
