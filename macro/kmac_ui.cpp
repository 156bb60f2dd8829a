// The builtin that reads the main window's state: `draw_name`, the name of
// the open drawing.
#include "macro/kmac_adapter.h"

#include "macro/kmac.h"
#include "ui/display.h"

#include <cstring>

void kmac_install_window_builtins() {
    kmac::kmac_install_builtin("draw_name", [](kmac::KmacCall& c) {
        c.has_text = true;
        c.text.assign(drawing_name, strnlen(drawing_name, sizeof drawing_name));
    });
}
