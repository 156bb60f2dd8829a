// The process-wide values of the open drawing (see context.h).
#include "cmdproc/context.h"

#include "platform/lumdb/records.h"

DrawingContext* drawing_context;
int active_layer;
int active_depth;
int active_viewport;
unsigned char depth_visible[256];

GfxDisplay drawing_display() { return drawing_context ? drawing_context->display : nullptr; }
