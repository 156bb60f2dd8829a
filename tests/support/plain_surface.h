// The surface of a display for tests that draw without a window: 1000 by
// 800 pixels, no repaint and no cursor.
#pragma once

#include "platform/lumview/lumview.h"

class PlainSurface : public LumSurface {
public:
    int surface_width() const override { return 1000; }
    int surface_height() const override { return 800; }
    void request_repaint() override {}
    void set_cursor_shape(LumCursorShape) override {}
};
