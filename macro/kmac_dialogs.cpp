// The builtins that ask the user through a message box: `ok` and
// `ok_or_cancel`.
#include "macro/kmac_adapter.h"

#include "macro/kmac.h"
#include "platform/lumwin/lumwin.h"

void kmac_install_dialog_builtins() {
    kmac::kmac_install_builtin("ok", [](kmac::KmacCall& c) {
        gfxPopupMessageDialogButton("OK", c.slot[0].text ? c.slot[0].text : "", c.slot[1].integer);
    });
    kmac::kmac_install_builtin("ok_or_cancel", [](kmac::KmacCall& c) {
        c.integer = gfxPopupYesNoDialog(c.slot[0].text ? c.slot[0].text : "", "OK", "Cancel", 1, c.slot[1].integer);
    });
}
