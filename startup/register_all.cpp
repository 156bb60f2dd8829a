// Binds the handlers of every command group (see register_all.h).
#include "startup/register_all.h"

#include "draw/draw.h"
#include "dxf/dxf.h"
#include "edit/edit.h"
#include "filecmd/filecmd.h"
#include "import/advant/advant.h"
#include "import/bailey/bailey.h"
#include "import/fisher/fisher.h"
#include "import/tdc/tdc.h"
#include "macro/kmac_adapter.h"
#include "network/network.h"
#include "objects/objects.h"
#include "ui/main_window.h"

void register_all_commands() {
    ui_install_hooks();  // the window's hooks, with the commands of its tools
    ui_register_commands();
    draw_register_commands();
    edit_register_commands();
    objects_register_commands();
    network_register_commands();
    dxf_register_commands();
    advant_register_commands();
    bailey_register_commands();
    fisher_register_commands();
    tdc_register_commands();
    kmac_install_hooks();
    filecmd_register();
}
