// Redrawing one entity of the open drawing: the constructors' callers and
// the picks use it after a change, the command runner for its highlights.
#pragma once

// How redraw_entity draws an entity, in every window; nothing for an entity
// without a display element.
enum RedrawMode : int {
    REDRAW_ERASE = 0,
    REDRAW_PLAIN = 1,
    REDRAW_HIGHLIGHT = 2,
    REDRAW_FLAGGED = 3,  // in the display's flagged colour
};
void redraw_entity(int entity, int mode);
