// Opaque handles that the platform layers hand out and the program passes
// back, declared once so that every layer can name them without including
// the layer that owns them (the database keeps the drawing's display, the
// command layer keeps the widgets of a modifier dialog).
//
// Each kind is a pointer to its own incomplete struct, so the compiler tells
// a display from a widget and neither converts to or from a plain pointer.
// Null means none throughout.
#pragma once

#include <cstdint>

// A display system of lumview: the picture of one drawing.
struct GfxDisplayRec;
using GfxDisplay = GfxDisplayRec*;

// A widget of lumwin (a window, popup, menu, button, field...).
struct GfxWidgetRec;
using GfxWidget = GfxWidgetRec*;

// A display element of a GfxDisplay: a positive number, 0 means none.
using GfxElement = int32_t;
