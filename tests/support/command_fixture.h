// A drawing on the sheet (0, 0)-(1000, 800), one pixel per unit, with the
// shipped menu file and the real command loop, for tests that type command
// lines as a user would (typed coordinates for every pick) and read the
// entities back from their records. A fixture derives from CommandTest and
// registers the commands it tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "cmdproc/commands.h"
#include "cmdproc/console.h"
#include "cmdproc/context.h"
#include "cmdproc/hooks.h"
#include "cmdproc/input.h"
#include "cmdproc/modifiers.h"
#include "cmdproc/runner.h"
#include "geometry/regen.h"
#include "idents/idents.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumview/lumview.h"
#include "tests/support/plain_surface.h"
#include "tests/support/session_fixture.h"

class CommandTest : public SessionTest {
protected:
    PlainSurface surface;
    GfxDisplay display = nullptr;

    virtual void register_commands() = 0;
    // The units code of the sheet (0 millimetres).
    virtual int sheet_units() const { return 0; }

    void SetUp() override {
        SessionTest::SetUp();
        console_set_output(1);

        drawing_context = new DrawingContext{};
        ASSERT_TRUE(dbInitDB(drawing_context));
        for (int i = 0; i < 256; ++i) drawing_context->layer_table[i] = uint16_t(0x8000 + i + 1);
        std::memset(depth_visible, 1, sizeof depth_visible);
        display = plain_display(surface);
        ASSERT_NE(display, nullptr);
        drawing_context->display = display;
        ASSERT_TRUE(show_sheet(display));
        ViewportData vp = sheet_viewport();
        vp.units = static_cast<int16_t>(sheet_units());
        ASSERT_NE(dbNewViewport(drawing_context, &vp, 1.0, 0), 0);
        active_layer = 0;
        active_depth = 0;
        active_viewport = 0;
        regen_install();
        idents_state().pick_box = 10;

        ASSERT_EQ(menubar_load_file(nullptr, QUARN_TEST_DATA_DIR "/vn"), 1);
        register_commands();
    }

    void TearDown() override {
        end_session();
        regen_install();
        gfxClearSys(1);
        drawing_context->display = nullptr;
        dbReleaseDatabase(drawing_context);
        gfxFreeDisplaySystem(display);
        delete drawing_context;
        drawing_context = nullptr;
        leave_folder();
    }

    void run(const std::string& text) {
        queue_string(text.c_str());
        command_loop();
    }

public:
    // Start and end angle of an arc or ellipse, or the curve parameters.
    static std::pair<double, double> range(int e) {
        const int type = dbEntityType(drawing_context, e);
        if (type == EntityType::ARC) {
            ArcParameters a{};
            EXPECT_TRUE(recordRead(dbGetSrec(drawing_context, e, RecordType::ARC_PARAMETERS, 0, 1), &a));
            return {a.start_angle, a.end_angle};
        }
        if (type == EntityType::ELLIPSE) {
            EllipseParameters p{};
            EXPECT_TRUE(recordRead(dbGetSrec(drawing_context, e, RecordType::ELLIPSE_PARAMETERS, 0, 1), &p));
            return {p.start_angle, p.end_angle};
        }
        CurveParameters cp{0, 1};
        recordRead(dbGetSrec(drawing_context, e, RecordType::CURVE_PARAMETERS, 0, 1), &cp);
        return {cp.t0, cp.t1};
    }
    // The word of the entity's pen record (font in the low byte, weight in
    // the high one), or -1 when it has no pen record of two bytes.
    static int pen_word(int e) {
        int length = 0;
        const unsigned char* pen = dbGetSrecData(drawing_context, e, RecordType::FONT_DATA, 1, 1, &length);
        if (!pen || length != 2) return -1;
        uint16_t word = 0;
        std::memcpy(&word, pen, 2);
        return word;
    }
    // The body of the entity's first record of that type and sub id (zeros
    // when it has none or a shorter one).
    template <class T>
    static T record(int e, int type, int sub = 0) {
        T out{};
        int length = 0;
        const unsigned char* d = dbGetSrecData(drawing_context, e, type, sub, 1, &length);
        if (d && length >= static_cast<int>(sizeof out)) std::memcpy(&out, d, sizeof out);
        return out;
    }
    // The entities of one type, in database order.
    static std::vector<int> of_type(int type) {
        std::vector<int> out;
        for (int e = dbNextEntity(drawing_context, 0); e; e = dbNextEntity(drawing_context, e))
            if (dbEntityType(drawing_context, e) == type) out.push_back(e);
        return out;
    }
    // The points of the entity's first coordinate list.
    static std::vector<Point2> points(int e) {
        int length = 0;
        const unsigned char* data = dbGetSrecData(drawing_context, e, RecordType::COORDINATE_LIST, 0, 1, &length);
        std::vector<Point2> out(size_t(length > 0 ? length / 16 : 0));
        if (data && !out.empty()) std::memcpy(out.data(), data, out.size() * 16);
        return out;
    }

protected:
    // Entities of the drawing besides the drawing and its viewports.
    static int entity_count() {
        int n = 0;
        for (int e = dbNextEntity(drawing_context, 0); e; e = dbNextEntity(drawing_context, e)) {
            const int t = dbEntityType(drawing_context, e);
            if (t != EntityType::DRAWING && t != EntityType::VIEWPORT) ++n;
        }
        return n;
    }
    // The entity made after `e`, or 0.
    static int made_after(int e) { return dbNextEntity(drawing_context, e); }

    // The entities a test's fixture made; created() leaves them out.
    std::vector<int> fixture_ids;
    // Entities made since the fixture, in database order.
    std::vector<int> created() const {
        std::vector<int> out;
        for (int e = dbNextEntity(drawing_context, 0); e; e = dbNextEntity(drawing_context, e)) {
            const int t = dbEntityType(drawing_context, e);
            if (t == EntityType::DRAWING || t == EntityType::VIEWPORT) continue;
            bool fixture = false;
            for (int f : fixture_ids) fixture = fixture || f == e;
            if (!fixture) out.push_back(e);
        }
        return out;
    }
    // Deletes what the test made since the fixture and empties the console.
    void clear_created() {
        for (int e : created()) dbDeleteEntity(drawing_context, e);
        console_text().clear();
    }
};
