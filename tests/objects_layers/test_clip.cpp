// Clipping a viewport window to the sheet.
#include <gtest/gtest.h>

#include "objects/viewports.h"

namespace {

TEST(ClipToSheet, WindowsInsideAcrossAndOutsideTheSheet) {
    struct Case {
        double x, y, w, h;
        SheetClip result;
        double cx, cy, cw, ch;  // the window afterwards
    } cases[] = {
        {10, 10, 100, 50, SheetClip::inside, 10, 10, 100, 50},
        {0, 0, 841, 594, SheetClip::inside, 0, 0, 841, 594},
        {700, 500, 200, 200, SheetClip::clipped, 700, 500, 141, 94},
        {-50, -20, 100, 100, SheetClip::clipped, 0, 0, 50, 80},
        {-10, 100, 900, 10, SheetClip::clipped, 0, 100, 841, 10},
        {-100, 10, 100, 10, SheetClip::misses, -100, 10, 100, 10},  // ends at the left edge
        {10, -30, 10, 30, SheetClip::misses, 10, -30, 10, 30},      // ends at the lower edge
        {900, 10, 50, 10, SheetClip::misses, 900, 10, 50, 10},
        {10, 600, 50, 10, SheetClip::misses, 10, 600, 50, 10},
        {841, 10, 50, 10, SheetClip::misses, 841, 10, 50, 10},  // only touches the right edge
        {10, 594, 50, 10, SheetClip::misses, 10, 594, 50, 10},  // only touches the upper edge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.w << " " << c.h);
        double x = c.x, y = c.y, w = c.w, h = c.h;
        EXPECT_EQ(clip_to_sheet(&x, &y, &w, &h, 841, 594), c.result);
        EXPECT_DOUBLE_EQ(x, c.cx);
        EXPECT_DOUBLE_EQ(y, c.cy);
        EXPECT_DOUBLE_EQ(w, c.cw);
        EXPECT_DOUBLE_EQ(h, c.ch);
    }
}

}  // namespace
