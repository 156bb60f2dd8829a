// Ties the identification to the main window: its bars in the bar area,
// its popup menus on button 3, its dynamics and continuous digitising on
// pointer motion, and the filter popup of the left gesture.
#include "cmdproc/hooks.h"
#include "cmdkit/cmdkit.h"
#include "idents/idents.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumview/lumview.h"
#include "platform/lumwin/lumwin.h"
#include "ui/display.h"
#include "ui/main_window.h"

namespace {

// A pending highlight stays on the screen until the next command: the
// display keeps it through the redraw that ends a command, and the plain
// drawing before the next command takes it away. An entity that stays
// highlighted for longer (by a pick or a highlight command) keeps its own.
void draw_pending_highlight(int entity, int mode) {
    const EntityHeader* h = drawing_context ? dbEntityHeader(drawing_context, entity) : nullptr;
    if (GfxElement el = entityElement(h); el && !(h->status & kStatusHighlighted)) {
        if (mode == REDRAW_HIGHLIGHT) gfxSetStatusBits(drawing_display(), el, GFX_STATUS_HIGHLIGHTED, 0, 1);
        else gfxSetStatusBits(drawing_display(), el, 0, GFX_STATUS_HIGHLIGHTED, 1);
    }
    redraw_entity(entity, mode);
}

}  // namespace

void ui_install_idents() {
    UiHooks& u = ui_hooks();
    u.idents_bar_create = [](GfxWidget parent) { return idents_bar_create(parent); };
    u.idents_bar_select = idents_bar_select;
    identification_running_hook = [] { return idents_mode != IDENT_NONE; };
    entity_filter_popup_hook = [](int x, int y) { entity_filter_popup(x, y, 1); };
    idents_popup_hook = [](int, int x, int y) {
        int gx, gy;
        gfxWidgetToScreen(canvas, x, y, &gx, &gy);
        idents_post_menu(gx, gy);
    };
    idents_drag_hook = [](int window, int x, int y) { continuous_location(x, y, window); };
    dynamics_update_hook = [](int x, int y) { dynamics_update(x, y); };
    // The runner draws the previous command's highlights plainly.
    cmd_hooks().redraw_entity = draw_pending_highlight;
}
