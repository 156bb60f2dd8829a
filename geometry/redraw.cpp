// Redrawing one entity of the open drawing in every window.
#include "geometry/redraw.h"

#include "cmdproc/context.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumview/lumview.h"

// Finds the entity's stored display element through its header and redraws that as it stands,
// without rebuilding it from the records.
void redraw_entity(int entity, int mode) {
    if (!drawing_context) return;
    EntityHeader* h = dbEntityHeader(drawing_context, entity);
    GfxElement el = entityElement(h);
    if (!el) return;
    // REDRAW_PLAIN has no test of its own: it and any unlisted value, such as 7, end in
    // GFX_DRAW_PLAIN.
    const int code = mode == REDRAW_ERASE       ? GFX_DRAW_ERASED
                     : mode == REDRAW_HIGHLIGHT ? GFX_DRAW_HIGHLIGHTED
                     : mode == REDRAW_FLAGGED   ? GFX_DRAW_FLAGGED
                                                : GFX_DRAW_PLAIN;
    gfxRedrawElement(drawing_context->display, -1, el, code);
}
