// A drawing with a display for the constructor and regeneration tests: a
// fresh database, the sheet viewport (millimetres), a display on a plain
// surface, the regenerators installed and the process-wide values set.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmdproc/console.h"
#include "cmdproc/context.h"
#include "geometry/construct.h"
#include "geometry/regen.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumview/lumview.h"
#include "tests/support/plain_surface.h"

// Gives the constructor and regeneration tests a live drawing and short ways to look at what was
// stored and drawn. SetUp() builds the context, database, display and sheet viewport, then points
// the process-wide drawing_context and active values at them; the constructors get no context
// argument, so this must be done before any is called. records() reduces an entity to RecordShape
// values that can be compared as a list, while element() and runs() look at the display side.
struct RecordShape {
    int type, sub, length;
    bool operator==(const RecordShape& o) const { return type == o.type && sub == o.sub && length == o.length; }
};
// Lets a failed comparison print readable shapes: type 5, sub 0 and length 32 come out as 5/0:32.
inline std::ostream& operator<<(std::ostream& os, const RecordShape& r) {
    return os << r.type << "/" << r.sub << ":" << r.length;
}

class DrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ctx = new DrawingContext{};
        ASSERT_TRUE(dbInitDB(ctx));
        // All 256 layers get a non-zero entry, from 0x8001 for layer 0 to 0x8100 for layer 255.
        for (int i = 0; i < 256; ++i) ctx->layer_table[i] = static_cast<uint16_t>(0x8000 + i + 1);
        display = plain_display(surface);
        ASSERT_NE(display, nullptr);
        ctx->display = display;
        show_sheet(display);
        gfxOpenSoftfont(display, "Kelda");
        ViewportData vp = sheet_viewport();
        ASSERT_NE(dbNewViewport(ctx, &vp, 1.0, 0), 0);
        drawing_context = ctx;
        // A test may change the active values, so each one starts again from 0.
        active_layer = 0;
        active_depth = 0;
        active_viewport = 0;
        regen_install();
        console_set_output(1);
        console_set_sinks(ConsoleSinks{&DrawingTest::capture, nullptr, nullptr, nullptr, nullptr});
        // The captured text is static and outlives a test, so what the previous one wrote has to
        // go.
        console_text().clear();
    }
    // A shown viewport of the given name and square size after the sheet;
    // its number.
    static int add_viewport(const char* name, double size) {
        ViewportData vp{};
        std::snprintf(vp.name, sizeof vp.name, "%s", name);
        vp.width = vp.height = size;
        vp.shown = 1;
        return dbNewViewport(drawing_context, &vp, 1.0, -1);
    }
    void TearDown() override {
        console_set_sinks(ConsoleSinks{});
        // The context lets go of the display before the database is released; the display is then
        // freed once, on its own, and the context last.
        ctx->display = nullptr;
        dbReleaseDatabase(ctx);
        gfxFreeDisplaySystem(display);
        delete ctx;
        drawing_context = nullptr;
    }

    // The sink is a plain function without an object, so the text it collects has to be reachable
    // statically. Being local to a function, it exists from the first use on.
    static std::string& console_text() {
        static std::string text;
        return text;
    }
    static void capture(const char* t) { console_text() += t; }

    // Every record of e, in order.
    std::vector<RecordShape> records(int e) {
        std::vector<RecordShape> out;
        // Record numbers start at 1. Type 0 and sub 0 match every record, and the first null ends
        // the list.
        for (int n = 1;; ++n) {
            Srec* r = dbGetSrec(ctx, e, 0, 0, n);
            if (!r) break;
            out.push_back({r->type, r->sub, r->length});
        }
        return out;
    }
    int entity_count() {
        int n = 0;
        for (int e = dbNextEntity(ctx, 0); e; e = dbNextEntity(ctx, e)) ++n;
        return n;
    }
    GfxElement element(int e) { return entity_element(ctx, e); }
    // The runs of e's element: each run's points.
    std::vector<std::vector<GfxPoint>> runs(int e) {
        std::vector<std::vector<GfxPoint>> out;
        gfxUserDraw(
            display, element(e),
            [](int count, const double* p, const double*, const double*, void* data) {
                auto* o = static_cast<std::vector<std::vector<GfxPoint>>*>(data);
                o->emplace_back();
                // Points arrive as packed triples, so point i starts at p[3 * i]; the third
                // coordinate is dropped.
                for (int i = 0; i < count; ++i) o->back().push_back({p[3 * i], p[3 * i + 1]});
                return 1;
            },
            &out);
        return out;
    }
    std::string text_record(int e, int sub = 0) {
        Srec* r = dbGetSrec(ctx, e, RecordType::TEXT_STRING, sub, 1);
        // The marker keeps a missing record apart from a stored empty text.
        return r ? std::string(reinterpret_cast<const char*>(r->data)) : std::string("<none>");
    }

    PlainSurface surface;
    DrawingContext* ctx = nullptr;
    GfxDisplay display = nullptr;
};

// Text parameters of a plain text: height h, width following the height.
inline TextParameters text_params(float h, uint8_t alignment = 9, uint16_t flags = kTextWidthFollowsHeight) {
    TextParameters t{};
    std::snprintf(t.font, sizeof t.font, "Standard");
    t.height = h;
    t.alignment = alignment;
    t.flags = flags;
    t.line_spacing = 1.5f;
    return t;
}
