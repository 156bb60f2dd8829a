// Writes a benchmark drawing as a drawing file the program opens.
//   bench_make_drawing <file> [count] [dense]
// The benchmark drawing: the most entities the database holds (31,743),
// mixed lines, strings, arcs, texts, polygons and construction points laid
// out row by row over an A1 sheet, so that fewer entities fill less of it.
// Dense: the same mix, a size as a plant sheet holds (pipes, vessels, tag
// texts), scattered over the whole A1 sheet whatever the count, so that ten
// times the entities lie ten times as thick on the same sheet.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cmdproc/context.h"
#include "geometry/construct.h"
#include "platform/lumdb/lumdb.h"

namespace {

constexpr double kSheetWidth = 841, kSheetHeight = 594;  // A1, millimetres

// Makes entity i of the mix at (x, y), its parts `size` times the benchmark
// drawing's; 0 when the drawing is full.
int make_entity(int i, double x, double y, double size) {
    TextParameters t{};
    t.height = static_cast<float>(1.2 * size);
    t.alignment = 9;
    t.flags = 0x40;
    t.line_spacing = 1.5f;
    const double s = size;
    Point2 pts[4] = {{x, y}, {x + 1.2 * s, y + 0.8 * s}, {x + 2.4 * s, y - 0.3 * s}, {x + 3.2 * s, y + 1.0 * s}};
    Point2 outer[4] = {{x, y}, {x + 2.5 * s, y}, {x + 2.5 * s, y + 2.5 * s}, {x, y + 2.5 * s}};
    PointLoop loop = {outer, 3};
    int layer = i % 16;
    switch (i % 6) {
    case 0: return new_line_entity(pts, -1, nullptr, layer, 0, 0, 1, 0, 0);
    case 1: return new_line_entity(pts, 3, nullptr, layer, 0, 2, 2, 0, 0);
    case 2: return new_arc_entity(1.4 * s, x + 1.5 * s, y + 1.5 * s, 0, 4.5, 0, nullptr, layer, 0, 0, 1, 0, 0);
    case 3: return new_text_entity("P-101", x, y, 0, &t, nullptr, layer, 0, 0, 1, 0, 0);
    case 4: return new_polygon_entity(&loop, 1, nullptr, layer, 0, 0, 0);
    default: return new_point_entity(EntityType::CPOINT, pts[0], 0, layer, 0, 0, 0);
    }
}

// A fixed scatter: the same count gives the same drawing on every build.
double scatter(uint32_t i, uint32_t salt) {
    uint32_t h = i * 0x9E3779B1u ^ salt;
    h ^= h >> 15;
    h *= 0x85EBCA77u;
    h ^= h >> 13;
    h *= 0xC2B2AE3Du;
    h ^= h >> 16;
    return h / 4294967296.0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <file> [count] [dense]\n", argv[0]);
        return 2;
    }
    const int wanted = argc > 2 ? std::atoi(argv[2]) : 1 << 30;
    const bool dense = argc > 3 && std::strcmp(argv[3], "dense") == 0;
    static DrawingContext ctx{};
    dbInitDB(&ctx);
    for (int i = 0; i < 256; ++i) ctx.layer_table[i] = static_cast<uint16_t>(0x8000 + i + 1);
    drawing_context = &ctx;
    active_layer = active_depth = active_viewport = 0;
    ViewportData vp{};
    std::snprintf(vp.name, sizeof vp.name, "SHEET");
    vp.width = kSheetWidth;
    vp.height = kSheetHeight;
    vp.reserved2 = 1.0;
    vp.shown = 1;
    if (!dbNewViewport(&ctx, &vp, 1.0, 0)) return 1;

    int made = 0;
    for (int i = 0; made < wanted; ++i) {
        int e = 0;
        if (dense) {
            constexpr double kSize = 8, kMargin = 10 + 3.2 * kSize;
            double x = 10 + scatter(i, 0x1234567u) * (kSheetWidth - kMargin - 10);
            double y = 10 + scatter(i, 0x7654321u) * (kSheetHeight - kMargin - 10);
            e = make_entity(i, x, y, kSize);
        } else {
            e = make_entity(i, 5 + (i % 200) * 4.15, 5 + (i / 200 % 160) * 3.6, 1);
        }
        if (!e) break;  // the drawing is full
        ++made;
    }
    int r = dbSavePart(&ctx, argv[1], nullptr);
    std::printf("%d entities, save result %d\n", made, r);
    return r == 0 ? 0 : 1;
}
