// The process-wide values of the open drawing (see context.h).
#include "cmdproc/context.h"

DrawingContext* drawing_context;
int active_layer;
int active_depth;
int active_viewport;
unsigned char depth_visible[256];
