// Writes the benchmark drawing: the most entities the database holds
// (31,743), mixed lines, strings, arcs, texts, polygons and construction
// points spread over an A1 sheet, as a drawing file the program opens.
//   bench_make_drawing <file> [count]
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "cmdproc/context.h"
#include "geometry/construct.h"
#include "platform/lumdb/lumdb.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <file> [count]\n", argv[0]);
        return 2;
    }
    const int wanted = argc > 2 ? std::atoi(argv[2]) : 1 << 30;
    static DrawingContext ctx{};
    dbInitDB(&ctx);
    for (int i = 0; i < 256; ++i) ctx.layer_table[i] = static_cast<uint16_t>(0x8000 + i + 1);
    drawing_context = &ctx;
    active_layer = active_depth = active_viewport = 0;
    ViewportData vp{};
    std::snprintf(vp.name, sizeof vp.name, "SHEET");
    vp.width = 841;
    vp.height = 594;
    vp.reserved2 = 1.0;
    vp.shown = 1;
    if (!dbNewViewport(&ctx, &vp, 1.0, 0)) return 1;

    TextParameters t{};
    t.height = 1.2f;
    t.alignment = 9;
    t.flags = 0x40;
    t.line_spacing = 1.5f;
    int made = 0;
    for (int i = 0; made < wanted; ++i) {
        double x = 5 + (i % 200) * 4.15, y = 5 + (i / 200 % 160) * 3.6;
        Point2 pts[4] = {{x, y}, {x + 1.2, y + 0.8}, {x + 2.4, y - 0.3}, {x + 3.2, y + 1.0}};
        Point2 outer[4] = {{x, y}, {x + 2.5, y}, {x + 2.5, y + 2.5}, {x, y + 2.5}};
        PointLoop loop = {outer, 3};
        int layer = i % 16, e = 0;
        switch (i % 6) {
        case 0: e = new_line_entity(pts, -1, nullptr, layer, 0, 0, 1, 0, 0); break;
        case 1: e = new_line_entity(pts, 3, nullptr, layer, 0, 2, 2, 0, 0); break;
        case 2: e = new_arc_entity(1.4, x + 1.5, y + 1.5, 0, 4.5, 0, nullptr, layer, 0, 0, 1, 0, 0); break;
        case 3: e = new_text_entity("P-101", x, y, 0, &t, nullptr, layer, 0, 0, 1, 0, 0); break;
        case 4: e = new_polygon_entity(&loop, 1, nullptr, layer, 0, 0, 0); break;
        default: e = new_point_entity(EntityType::CPOINT, pts[0], 0, layer, 0, 0, 0); break;
        }
        if (!e) break;  // the drawing is full
        ++made;
    }
    int r = dbSavePart(&ctx, argv[1], nullptr);
    std::printf("%d entities, save result %d\n", made, r);
    return r == 0 ? 0 : 1;
}
