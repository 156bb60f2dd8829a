// The entry point: the message port, the application main and the start-up
// up to the command loop.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "cmdproc/commands.h"
#include "cmdproc/console.h"
#include "cmdproc/fileerror.h"
#include "cmdproc/hooks.h"
#include "cmdproc/input.h"
#include "cmdproc/modifiers.h"
#include "cmdproc/runner.h"
#include "draw/draw.h"
#include "edit/edit.h"
#include "filecmd/filecmd.h"
#include "geometry/regen.h"
#include "import/fisher/fisher.h"
#include "macro/kmac.h"
#include "macro/kmac_adapter.h"
#include "network/network.h"
#include "objects/objects.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumport/lumport.h"
#include "platform/lumsys/lumsys.h"
#include "platform/lumwin/lumwin.h"
#include "startup/register_all.h"
#include "startup/startup.h"
#include "ui/display.h"
#include "ui/main_window.h"
#include "ui/ui_core.h"

namespace {

const char* start_file;

bool data_folder_missing() {
    if (!get_kddata()) return true;
    return get_gfxdata() == nullptr;
}

// Puts every text value of the settings key "environment" into the process
// environment, then a second time with the environment references in the
// value substituted, so that one stored value may use another.
void env_load_default() {
    for (int pass = 0; pass < 2; ++pass) {
        char name[256];
        int type = 0;
        for (int i = 0; gfxReadRegdbKey("environment", i, name, sizeof name, &type); ++i) {
            if (type != GFX_REG_STRING || !name[0] || std::strchr(name, '=')) continue;
            char value[4096];
            if (!gfxReadRegdbStrValue("environment", name, value, sizeof value)) continue;
            if (pass == 1) gfxSubEnvs(value, sizeof value, 0);
            setenv(name, value, 1);
        }
    }
}

}  // namespace

int app_init(int argc, char** argv, void* instance, int show_mode) {
    start_file = file_argument(argc, argv);
    if (gfxInitialize("QUARN", instance, show_mode, exit_request) != 0) {
        std::fputs("quarn: the window system cannot be started.\n", stderr);
        return 2;
    }
    register_all_commands();
    regen_install();
    ui_hooks().kmac_stop = [] { kmac::kmac_stop(); };
    if (ui_hooks().env_load) ui_hooks().env_load();
    else env_load_default();
    font_data_switch = 0;
    if (std::getenv("REV3_DEFAULT")) font_data_switch |= 3;
    if (std::getenv("REV3_FONTS")) font_data_switch |= 1;
    // A Fisher import killed while it replaced its cross-reference files.
    fisher_finish_lists(std::getenv("FISHER_HOME"));
    if (data_folder_missing()) gfxPopupMessageDialog("Environment not set correctly.", GFX_MESSAGE_ERROR);
    if (!main_window_create()) {
        // The menu file has said why it cannot be read; a data folder named
        // by QUARN_DATA that is no folder is said with its value.
        const char* named = std::getenv("QUARN_DATA");
        if (named && *named && data_folder_missing())
            std::fprintf(stderr,
                         "quarn: the main window cannot be built: QUARN_DATA is %s, which is no folder; it must name "
                         "the data folder that holds the menu file vn.\n",
                         named);
        return 1;
    }
    zoom_drawing();
    dbSetRegenMode(1);
    console_print(banner_text());
    report_unusable_catalogues();
    set_window_title("Unnamed");
    gfxMapToplevel(0);
    startup_open(start_file);
    return 0;
}

int app_main(int argc, char** argv, void* instance, int show_mode) {
    setenv("KELDA_REV3", "unset", 1);
    setenv("QUARN", "set", 1);
    setenv("WINDOWS", "set", 1);
    // Without a symbol folder of the user's, symbols come from the library
    // shipped in the data folder.
    if (!std::getenv("KD_SYMDIR") && data_folder()) setenv("KD_SYMDIR", path_join(data_folder(), "symbols").c_str(), 1);
    // Likewise the shared symbols of Bailey displays.
    if (!std::getenv("BAILEY_SYM_DIR") && data_folder())
        setenv("BAILEY_SYM_DIR", path_join(data_folder(), "bailey").c_str(), 1);
    int r = app_init(argc, argv, instance, show_mode);
    if (r != 0) return r;
    command_loop();
    gfxSaveToplevelGeometry();
    return 0;
}

// The argument vector is the one the system hands over: a file name with
// blanks stays one argument.
int main(int argc, char** argv) {
    // A write past the file size limit fails with an error the writer
    // reports, instead of ending the program and losing the drawing.
    std::signal(SIGXFSZ, SIG_IGN);
    tcplMsgPort port(argc, argv, 1048576, 1, 0, 1);
    int r = app_main(argc, argv, nullptr, 1);
    std::fflush(stdout);
    return r;
}
