// Feeds arbitrary bytes to location identification as typed input: the
// keyword table, typed coordinates, arrays, the local origin, locks, snaps
// and the recording of the locations all see the bytes. A small drawing of
// two lines is shown in window 0 of a display without a window. Every input
// must give locations or an abort, never crash, hang or leak.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cmdproc/console.h"
#include "cmdproc/context.h"
#include "cmdproc/hooks.h"
#include "cmdproc/input.h"
#include "idents/idents.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumsys/lumsys.h"
#include "platform/lumview/lumview.h"

namespace {

class Surface : public LumSurface {
public:
    int surface_width() const override { return 1000; }
    int surface_height() const override { return 800; }
    void request_repaint() override {}
    void set_cursor_shape(LumCursorShape) override {}
};

GfxDisplay g_display = nullptr;

void add_line(double x0, double y0, double x1, double y1) {
    const int e = dbNewEntity(drawing_context);
    dbSetType(drawing_context, e, EntityType::LINE);
    GfxElementData d;
    GfxPoint p[2] = {{x0, y0}, {x1, y1}};
    d.add_polyline(p, 2);
    const GfxElement el = gfxCreateElement(g_display, e, 0, std::move(d));
    gfxSetElementAttributes(g_display, el, 1, 0, 0, 128, 1, -1, -1, EntityType::LINE, 0);
    entitySetElement(dbEntityHeader(drawing_context, e), el);
}

bool set_up() {
    setenv("QUARN_DATA", QUARN_FUZZ_DATA_DIR, 1);
    std::freopen("/dev/null", "w", stdout);
    ConsoleSinks sinks{};
    sinks.console_append = [](const char*) {};
    console_set_sinks(sinks);
    cmd_hooks().beep = [] {};

    drawing_context = static_cast<DrawingContext*>(std::calloc(1, sizeof(DrawingContext)));
    if (!dbInitDB(drawing_context)) std::abort();
    for (auto& l : drawing_context->layer_table) l = 0x8001;
    std::memset(depth_visible, 1, sizeof depth_visible);
    active_viewport = 0;
    static Surface surface;
    std::vector<uint32_t> colours(GFX_COLOUR_COUNT, 0x00FFFFFF);
    g_display = gfxCreateDisplaySystem(&surface, colours.data(), int(colours.size()), nullptr, nullptr);
    if (!g_display) std::abort();
    drawing_context->display = g_display;
    GfxViewDefinition sheet;
    sheet.width = 1000;
    sheet.height = 800;
    gfxSetViewDefinition(g_display, 0, sheet);
    gfxZoomSheet(g_display, 0, 0, 0, 1000, 800);
    ViewportData vp{};
    std::strcpy(vp.name, "Sheet");
    vp.width = 1000;
    vp.height = 800;
    vp.shown = 1;
    dbNewViewport(drawing_context, &vp, 1.0, 0);
    idents_state().pick_box = 10;
    add_line(100, 100, 500, 400);
    add_line(100, 400, 500, 100);
    set_command_recording(std::fopen("/dev/null", "w"));
    return true;
}

// Flags without a ghost, then flags that drag the ghost (the first line).
constexpr int kFlags[] = {0,
                          0x1,
                          0x2,
                          0x4,
                          0x40,
                          0x200,
                          0x20000,
                          0x100000,
                          0x1 | 0x40,
                          0x4 | 0x100000,
                          0x20,
                          0x20 | 0x400 | 0x10000 | 0x200,
                          0x20 | 0x20000,
                          0x20 | 0x80000 | 0x2};
constexpr int kGhostFlag = 0x20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = set_up();
    (void)ready;
    if (size < 2) return 0;
    const int maximum = 1 + data[0] % 64;
    const int flags = kFlags[data[1] % (sizeof kFlags / sizeof kFlags[0])];
    const IdentsGhost ghost{1, 0.25 * (data[0] % 8)};
    input_reset();
    reset_idents(IDENT_LOCATIONS);
    // '\b' steps back, 0x1d aborts, 0x01 and two bytes are a pick (the
    // low bits of the first choose the button), every other byte is typed.
    for (size_t i = 2; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == '\b') {
            queue_key_code(KEY_BACK);
        } else if (c == '\x1d') {
            queue_key_code(KEY_ABORT);
        } else if (c == '\x01' && i + 2 < size) {
            const int x = data[i + 1] * 4, y = data[i + 2] * 3;
            queue_location(x, y, 1 + data[i + 1] % 3, 0, 1);
            i += 2;
        } else {
            queue_char(c);
        }
    }
    IdentsResult* r = identify_locations(0, maximum, flags, -1, (flags & kGhostFlag) ? &ghost : nullptr, ":");
    if (r) {
        if (r->count > r->capacity) std::abort();
        // A location beyond the range of double never reaches the caller.
        for (int i = 0; i < r->count; ++i)
            if (!std::isfinite(r->points[i].x) || !std::isfinite(r->points[i].y)) std::abort();
        free_idents(&r);
    }
    input_reset();
    gfxClearAllTmpgfx(g_display);
    gfxClearSys(1);
    return 0;
}
