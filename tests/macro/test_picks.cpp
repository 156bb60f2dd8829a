// `locs` and `ents` hand the turn to the user: the answers come from the
// input queue (as the user would type them), not from the macro, and land in
// the macro's arrays; an aborted pick leaves the arrays as they were.
#include "kmac_test_support.h"

#include "cmdproc/console.h"
#include "cmdproc/context.h"
#include "cmdproc/hooks.h"
#include "cmdproc/input.h"
#include "idents/idents.h"
#include "macro/kmac_adapter.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumsys/lumsys.h"
#include "platform/lumview/lumview.h"
#include "tests/support/plain_surface.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

using kmac_test::print_of;

namespace {

class KmacPicks : public testing::Test {
protected:
    PlainSurface surface;
    GfxDisplay display = nullptr;
    std::string ids;

    void SetUp() override {
        cmd_hooks() = CmdHooks{};
        kmac_install_hooks();
        input_reset();
        console_reset();
        ConsoleSinks sinks{};
        sinks.console_append = [](const char*) {};
        console_set_sinks(sinks);
        drawing_context = static_cast<DrawingContext*>(std::calloc(1, sizeof(DrawingContext)));
        ASSERT_TRUE(dbInitDB(drawing_context));
        for (auto& l : drawing_context->layer_table) l = 0x8001;
        std::memset(depth_visible, 1, sizeof depth_visible);
        active_viewport = 0;
        std::vector<uint32_t> colours(GFX_COLOUR_COUNT, 0x00FFFFFF);
        display = gfxCreateDisplaySystem(&surface, colours.data(), static_cast<int>(colours.size()), nullptr, nullptr);
        ASSERT_NE(display, nullptr);
        drawing_context->display = display;
        GfxViewDefinition sheet;
        sheet.width = 1000;
        sheet.height = 800;
        ASSERT_EQ(gfxSetViewDefinition(display, 0, sheet), 1);
        ViewportData vp{};
        std::strcpy(vp.name, "Sheet");
        vp.width = 1000;
        vp.height = 800;
        vp.shown = 1;
        ASSERT_EQ(dbNewViewport(drawing_context, &vp, 1.0, 0), 2);
        // Marked entities of three types; `ents` narrows them by its mask.
        const int types[] = {EntityType::LINE, EntityType::SYMBOL, EntityType::TEXT, EntityType::SYMBOL};
        for (int type : types) {
            int e = dbNewEntity(drawing_context);
            dbSetType(drawing_context, e, type);
            dbMark(drawing_context, e);
            ids += (ids.empty() ? "" : " ") + std::to_string(e);
        }
    }
    void TearDown() override {
        input_reset();
        gfxClearSys(1);
        gfxFreeDisplaySystem(display);
        drawing_context->display = nullptr;
        dbReleaseDatabase(drawing_context);
        std::free(drawing_context);
        drawing_context = nullptr;
        console_set_sinks(ConsoleSinks{});
        cmd_hooks() = CmdHooks{};
    }
};

}  // namespace

TEST_F(KmacPicks, LocsStoresTheUsersLocations) {
    // The macro runs (its hooks are installed), yet the answers are read
    // from the queued input, and the turn is given back afterwards.
    queue_string("x10 y20 x-1.5 y.25 :");
    EXPECT_EQ(print_of("locs(5, p, 0, \"Pick points\", -1), p[0], p[1]", ""),
              "2 x 10.000000 y 20.000000 x -1.500000 y 0.250000");
    EXPECT_FALSE(kmac::kmac_user_turn());

    // The maximum ends the pick; elements past the answers stay as they were.
    queue_string("x1 y2 x3 y4 ");
    EXPECT_EQ(print_of("locs(1, p, 0, \"One\", -1), p[0], p[1]", "p[1] = 7:8"),
              "1 x 1.000000 y 2.000000 x 7.000000 y 8.000000");
}

TEST_F(KmacPicks, AbortedPicksGiveZeroAndLeaveTheArrays) {
    queue_string("x1 y1 ");
    queue_key_code(KEY_ABORT);
    EXPECT_EQ(print_of("locs(5, p, 0, \"Pick\", -1), p[0]", "p[0] = 3:4"), "0 x 3.000000 y 4.000000");
    EXPECT_FALSE(kmac::kmac_user_turn());

    queue_key_code(KEY_ABORT);
    EXPECT_EQ(print_of("ents(10, e, m, \"Pick\"), e[0]", "ent_mask(m, 0)\ne[0] = 99"), "0 99");
    EXPECT_FALSE(kmac::kmac_user_turn());
}

TEST_F(KmacPicks, EntsTakesOnlyTheTypesOfItsMask) {
    std::vector<std::string> id;
    for (std::size_t p = 0, q; p != std::string::npos; p = q == std::string::npos ? q : q + 1) {
        q = ids.find(' ', p);
        id.push_back(ids.substr(p, q == std::string::npos ? q : q - p));
    }
    struct Case {
        const char* mask;     // statements that make the mask array m
        std::string printed;  // count and the chosen ids
    };
    const Case cases[] = {
        // Symbols only: clear 0 to 31, then set the symbol's element.
        {"ent_mask(m, -1)\nm[14] = 1", "2 " + id[1] + " " + id[3]},
        {"ent_mask(m, -1)\nm[8] = 1\nm[11] = 1", "2 " + id[0] + " " + id[2]},
        {"ent_mask(m, 0)", "4 " + ids},     // 0 selects every type
        {"ent_mask(m, 11)", "1 " + id[2]},  // a type above 0 sets its element alone
        {"m[20] = 0", "0"},                 // no element set: nothing may be picked
    };
    for (const Case& c : cases) {
        for (const std::string& e : id) dbMark(drawing_context, std::atoi(e.c_str()));
        queue_string("marked :");
        std::string printed = print_of("ents(10, e, m, \"Pick\"), e[0], e[1], e[2], e[3]", c.mask);
        // Elements past the count print as 0 (the array was new).
        while (printed.size() >= 2 && printed.compare(printed.size() - 2, 2, " 0") == 0)
            printed.resize(printed.size() - 2);
        EXPECT_EQ(printed, c.printed) << c.mask;
        clear_all_highlights();
        input_reset();
    }
}
