// Process-wide values of the open drawing: the drawing context (the handle
// every database and display call takes) and the active layer, depth and
// viewport that the creation convention (-1, -1, -200) stands for.
// Every layer above the command spine reads them from here; the display
// routines of the main window set them.
#pragma once

#include "platform/lumsys/handles.h"

struct DrawingContext;

extern DrawingContext* drawing_context;
namespace cmd {
// The open drawing's database context, as every handler writes it.
inline DrawingContext* ctx() { return drawing_context; }
}  // namespace cmd
// The open drawing's display system; null without a drawing or before its
// display is made.
GfxDisplay drawing_display();
extern int active_layer;
extern int active_depth;
extern int active_viewport;
// The creation convention's words for "the active one": a constructor or an
// option given these puts its entity on the active layer, depth or viewport.
constexpr int kActiveLayer = -1;
constexpr int kActiveDepth = -200;
constexpr int kActiveViewport = -1;
extern unsigned char depth_visible[256];  // indexed by depth + 128
