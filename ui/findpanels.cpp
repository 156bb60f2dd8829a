// The find panels of the side menu.
#include "ui/findpanels.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <QLineEdit>

#include "cmdproc/context.h"
#include "cmdproc/runner.h"
#include "cmdkit/cmdkit.h"
#include "geometry/geom2d.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumsys/lumsys.h"
#include "platform/lumwin/lumwin.h"
#include "platform/lumwin/lumwin_qt.h"
#include "ui/display.h"

namespace {

// Finds symbol entities by name and shows them in the drawing. Both the Find button and a choice
// in the list lead to find_symbol_instance, which either opens the list for a wildcard text or
// zooms to the first match and highlights it. The widget pointers are null while their panel does
// not exist, and the handlers test them before use. The name vector runs parallel to the rows of
// the list.
GfxWidget find_panel = nullptr;
GfxWidget bfield = nullptr;
GfxWidget list_panel = nullptr;
std::vector<std::string> list_names;

void close_list_panel() {
    if (!list_panel) return;
    // The pointer is cleared before the widget is destroyed, so a close arriving during the
    // destruction returns at once.
    GfxWidget p = list_panel;
    list_panel = nullptr;
    list_names.clear();
    gfxDestroyWidget(p);
}

void find_pressed(GfxWidget, void*) {
    if (bfield) find_symbol_instance(gfxGetFieldText(bfield));
}

// Only unmaps the panel: the typed text survives and open_find_panel shows the same widgets again.
// Closing the window goes through find_panel_closed, which destroys them.
void hide_pressed(GfxWidget, void*) {
    if (find_panel) gfxUnmapWidget(find_panel);
}

void find_panel_closed(GfxWidget p, void*) {
    // The field is a descendant of the panel and goes with it, so both pointers are dropped
    // together. An open list is closed as well.
    find_panel = nullptr;
    bfield = nullptr;
    gfxDestroyWidget(p);
    close_list_panel();
}

void list_closed(GfxWidget, void*) { close_list_panel(); }

void list_chosen(GfxWidget list, void*) {
    int i = gfxListSelected(list);
    if (i < 0 || i >= static_cast<int>(list_names.size())) return;
    // A copy, so the name stays valid even if the list is closed and the vector cleared meanwhile.
    std::string name = list_names[static_cast<size_t>(i)];
    if (bfield) gfxSetFieldText(bfield, name.c_str());
    find_symbol_instance(name.c_str());
}

bool first_point(int entity, Point2* out) { return read_first_point(drawing_context, entity, out); }

void open_list_panel(const char* pattern) {
    // While a list is open a new pattern is ignored; the list must be closed first.
    if (list_panel || !drawing_context) return;
    std::vector<std::string> names;
    for (int e = dbNextEntity(drawing_context, 0); e; e = dbNextEntity(drawing_context, e)) {
        if (dbEntityType(drawing_context, e) != EntityType::SYMBOL) continue;
        const char* name = symbol_name_of(e);
        // A symbol without a name is left out, even for the pattern "*". Each matching entity adds
        // its name, so a name used three times gives three rows.
        if (*name && gfxPatternMatch(name, pattern)) {
            dbMark(drawing_context, e);
            names.emplace_back(name);
        } else {
            dbUnmark(drawing_context, e);
        }
    }
    // The marks only gather the matches for the list.
    for (int e = dbNextEntity(drawing_context, 0); e; e = dbNextEntity(drawing_context, e))
        if (dbEntityType(drawing_context, e) == EntityType::SYMBOL) dbUnmark(drawing_context, e);
    if (names.empty()) {
        gfxBeep();
        return;
    }
    // Sorting must come before the rows are added, since list_chosen uses the row number as an
    // index into this vector.
    std::sort(names.begin(), names.end());
    list_names = std::move(names);
    list_panel = gfxCreatePopup("rv_wcfind_panel", "Find");
    GfxWidget list = gfxCreateList(list_panel, "list", 10, list_chosen, nullptr);
    for (const std::string& n : list_names) gfxAddListItem(list, n.c_str(), -1);
    gfxSetPopupCloseProc(list_panel, list_closed, nullptr);
    gfxMapWidget(list_panel);
}

}  // namespace

const char* symbol_name_of(int entity) {
    // The buffer is shared by all calls: the next call overwrites the returned text, so a caller
    // that keeps a name must copy it.
    static char name[256];
    name[0] = 0;
    if (!drawing_context) return name;
    int len = 0;
    unsigned char* data = dbGetSrecData(drawing_context, entity, RecordType::TEXT_STRING, 0, 1, &len);
    if (!data || len <= 0) return name;
    // The record is copied by its length and terminated here; names are cut at 255 characters.
    size_t n = std::min(static_cast<size_t>(len), sizeof name - 1);
    std::memcpy(name, data, n);
    name[n] = 0;
    return name;
}

void open_find_panel() {
    if (find_panel) {
        gfxMapWidget(find_panel);
        return;
    }
    find_panel = gfxCreatePopup("rv_find_panel", "Find");
    GfxWidget row = gfxCreateRow(find_panel, "find_row", GFX_BORDER_NONE, 0, 4);
    gfxCreateLabel(row, "block_label", "Block:", 1);
    bfield = gfxCreateTextField(row, "bfield", "*", 20, nullptr, nullptr);
    GfxWidget buttons = gfxCreateRow(find_panel, "find_buttons", GFX_BORDER_NONE, 0, 4);
    gfxCreateButton(buttons, "find", "Find", find_pressed, nullptr);
    gfxCreateButton(buttons, "close", "Close", hide_pressed, nullptr);
    gfxSetPopupCloseProc(find_panel, find_panel_closed, nullptr);
    gfxMapWidget(find_panel);
    if (auto* f = qobject_cast<QLineEdit*>(gfxQWidget(bfield))) {
        // With the initial "*" selected, typing replaces it; pressing Find at once lists every
        // named symbol.
        f->selectAll();
        f->setFocus();
    }
}

int find_symbol_instance(const char* text) {
    if (!text || !drawing_context) return 0;
    if (std::strpbrk(text, "*?")) {
        open_list_panel(text);
        // Returns 0 even when the list opens, because no entity has been chosen yet.
        return 0;
    }
    int found = 0;
    for (int e = dbNextEntity(drawing_context, 0); e && !found; e = dbNextEntity(drawing_context, e))
        if (dbEntityType(drawing_context, e) == EntityType::SYMBOL && gfxTextSame(symbol_name_of(e), text, true))
            found = e;
    if (!found) {
        gfxBeep();
        return 0;
    }
    Point2 p{0, 0};
    first_point(found, &p);
    // The zoom works on the sheet: a symbol of another viewport is placed
    // through it.
    int v = dbEntityViewport(drawing_context, found);
    // Viewport 0 is the sheet itself and needs no conversion.
    if (v > 0) dbViewToView(drawing_context, p.x, p.y, v, 0, &p.x, &p.y);
    const ViewportData* sheet = dbViewport(drawing_context, 0);
    double larger = sheet ? std::max(sheet->width, sheet->height) : 841.0;
    // The box side is 7.5 percent of the larger sheet side: for 841 by 594, half is 31.5375 and
    // the box is 63.075 wide, centred on the symbol's first point.
    double half = 0.075 * larger / 2.0;
    zoom_to_box(p.x - half, p.y - half, p.x + half, p.y + half);
    pending_highlight_append(found);
    // Comes after the zoom, so that the highlight is drawn in the new view.
    redraw_entity(found, REDRAW_HIGHLIGHT);
    return found;
}
