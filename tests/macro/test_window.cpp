// `draw_name` reads the name of the open drawing from the main window.
#include "kmac_test_support.h"

#include "macro/kmac_adapter.h"
#include "ui/display.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(KmacWindow, DrawNameIsTheOpenDrawingsName) {
    kmac_install_window_builtins();
    drawing_name[0] = 0;
    EXPECT_EQ(kmac_test::print_of("draw_name() == \"\", strlen(draw_name())"), "1 0");
    std::strcpy(drawing_name, "/plans/unit 3.vzd");
    EXPECT_EQ(kmac_test::print_of("draw_name()"), "/plans/unit 3.vzd");
    // A name that fills the whole field is read within it.
    std::memset(drawing_name, 'n', sizeof drawing_name);
    EXPECT_EQ(kmac_test::print_of("strlen(draw_name())"), std::to_string(sizeof drawing_name));
    drawing_name[0] = 0;
}
