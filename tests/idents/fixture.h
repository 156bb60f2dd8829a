// Fixture of the identification tests: a small drawing with a display whose
// window 0 shows the sheet (0, 0) to (1000, 800) one pixel per unit, a
// reset input reader, a bell counter and captured console text. Answers are
// queued as the user would type or click them, then the identification runs
// until the queue is empty (the reader then reports the end of the input).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cmdproc/console.h"
#include "cmdproc/context.h"
#include "cmdproc/hooks.h"
#include "cmdproc/input.h"
#include "cmdproc/msgtext.h"
#include "idents/idents.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumsys/lumsys.h"
#include "platform/lumview/lumview.h"
#include "tests/support/plain_surface.h"

namespace idtest {

using Surface = PlainSurface;

inline int& bells() {
    static int n = 0;
    return n;
}
inline std::string& console_text() {
    static std::string t;
    return t;
}
inline std::string kelda(int n) {
    std::string s;
    msg_text("kelda_msg", n, s);
    return s;
}

inline std::vector<Point2> points_of(const IdentsResult* r) {
    std::vector<Point2> v;
    for (int i = 0; r && i < r->count; ++i) v.push_back(r->points[i]);
    return v;
}
inline std::vector<int> ids_of(const IdentsResult* r) {
    std::vector<int> v;
    for (int i = 0; r && i < r->count; ++i) v.push_back(r->ids[i]);
    return v;
}

class IdentsTest : public ::testing::Test {
protected:
    Surface surface;
    GfxDisplay display = nullptr;
    FILE* recording = nullptr;

    void SetUp() override {
        cmd_hooks() = CmdHooks{};
        cmd_hooks().beep = [] { ++bells(); };
        bells() = 0;
        input_reset();
        console_reset();
        console_text().clear();
        ConsoleSinks sinks{};
        sinks.console_append = [](const char* t) { console_text() += t; };
        console_set_sinks(sinks);

        drawing_context = static_cast<DrawingContext*>(std::calloc(1, sizeof(DrawingContext)));
        ASSERT_TRUE(dbInitDB(drawing_context));
        for (auto& l : drawing_context->layer_table) l = 0x8001;
        std::memset(depth_visible, 1, sizeof depth_visible);
        active_viewport = 0;

        display = plain_display(surface);
        ASSERT_NE(display, nullptr);
        drawing_context->display = display;
        ASSERT_TRUE(show_sheet(display));

        ViewportData vp{};
        std::strcpy(vp.name, "Sheet");
        vp.width = 1000;
        vp.height = 800;
        vp.shown = 1;
        ASSERT_EQ(dbNewViewport(drawing_context, &vp, 1.0, 0), 2);
        idents_state().pick_box = 10;
    }

    void TearDown() override {
        input_reset();
        set_command_recording(nullptr);
        if (recording) std::fclose(recording);
        gfxClearSys(1);
        gfxFreeDisplaySystem(display);
        drawing_context->display = nullptr;
        dbReleaseDatabase(drawing_context);
        std::free(drawing_context);
        drawing_context = nullptr;
        console_set_sinks(ConsoleSinks{});
        cmd_hooks() = CmdHooks{};
    }

    // A line entity of `type` with its display element in view 0.
    int line(double x0, double y0, double x1, double y1, int type = EntityType::LINE) {
        const int e = dbNewEntity(drawing_context);
        dbSetType(drawing_context, e, type);
        GfxElementData data;
        GfxPoint p[2] = {{x0, y0}, {x1, y1}};
        data.add_polyline(p, 2);
        const GfxElement el = gfxCreateElement(display, e, 0, std::move(data));
        gfxSetElementAttributes(display, el, 1, 0, 0, 128, 1, -1, -1, type, 0);
        dbEntityHeader(drawing_context, e)->element = el;
        return e;
    }

    // A button-1 click (button 2 with button = 2) at a sheet point of window 0.
    void click(double x, double y, int button = 1) {
        double sx = 0, sy = 0;
        gfxModelToScreen(display, 0, 0, x, y, &sx, &sy);
        queue_location(int(std::lround(sx)), int(std::lround(sy)), button, 0, 1);
    }
    void type(const char* text) { queue_string(text); }

    void start_recording() {
        recording = std::tmpfile();
        set_command_recording(recording);
    }
    std::string recorded() {
        std::fflush(recording);
        std::rewind(recording);
        std::string s;
        int c;
        while ((c = std::fgetc(recording)) != EOF) s += char(c);
        return s;
    }
};

}  // namespace idtest
