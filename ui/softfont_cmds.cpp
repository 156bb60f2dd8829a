// The soft-font commands, the default pen command and the graphic menu.
#include "ui/softfont_cmds.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "cmdproc/context.h"
#include "cmdproc/input.h"
#include "cmdproc/msg_ids.h"
#include "cmdproc/option_ids.h"
#include "cmdproc/runner.h"
#include "cmdkit/cmdkit.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lummenu/lummenu.h"
#include "platform/lumview/lumview.h"
#include "platform/lumwin/lumwin.h"
#include "ui/main_window.h"

namespace {

int active_units() {
    const ViewportData* v = drawing_context ? dbViewport(drawing_context, active_viewport) : nullptr;
    return v ? v->units : 0;
}

}  // namespace

// Define Soft_font Name text [Units On | Off] Style [From text] [Factor r] [Width r] [Ends n]
//   [Solid] [Fill n] [Pattern text] [Dashes r ...] [Thickness n] ... :
void defsoft(ValueNode* values, char) {
    const ValueNode* name_node = find_option(opt::defsoft::name, values);
    const char* name = option_text(name_node, 0);
    if (!find_option(opt::defsoft::style, values) || !name || !*name) return;
    GfxDisplay d = drawing_display();
    if (!d) return;
    KdFont kd;
    // A name the record cannot hold whole is refused rather than cut.
    if (!name_fits(name, sizeof kd.name, "soft font name")) return;
    if (gfxGetSoftfont(d, name) && is_interactive()) {
        if (!gfxMessageConfirm("app_msg", msg::app::soft_font_exists_replace, name)) return;
    }
    if (font_from_options(&kd, values) != StyleOptions::built) return;
    kd.kind = static_cast<uint8_t>(kd.kind | 2);
    std::memset(kd.name, 0, sizeof kd.name);
    std::memcpy(kd.name, name, std::strlen(name));
    const ValueNode* units = find_option(opt::defsoft::units, values);
    if (units && option_int(units, 0) == 1) {
        int u = active_units();
        kd.units = static_cast<uint8_t>(u);
        kd.kind = static_cast<uint8_t>(kd.kind | 4);
        double k = dbUnits(u);
        kd.width = static_cast<float>(kd.width * k);
        for (int i = 0; i < kd.dash_count && i < 16; ++i) kd.dashes[i] = static_cast<float>(kd.dashes[i] * k);
    }
    GfxSoftFont sf;
    kdfont_to_softfont(kd, &sf);
    if (!gfxAddSoftfont(d, &sf)) print_message("app_msg", msg::app::soft_font_cannot_be_defined, name);
}

// Delete Soft_font Name text :
void delsoft(ValueNode* values, char) {
    const char* name = option_text(find_option(opt::delsoft::name, values), 0);
    if (!name || !gfxRemoveSoftfont(drawing_display(), name))
        print_message("app_msg", msg::app::no_such_soft_font, name ? name : "");
}

// Select Font Pen [Font n] [Weight n] :
void selfont(ValueNode* values, char) {
    if (!find_option(opt::selfont::pen, values) || !drawing_context) return;
    int font = current_hard_font();
    int weight = current_weight();
    if (const ValueNode* f = find_option(opt::selfont::pen_font, values)) font = option_int(f, 0);
    if (const ValueNode* w = find_option(opt::selfont::pen_weight, values)) weight = option_int(w, 0);
    // Each half of the pen word is one byte; a value outside it would spill
    // into the other half.
    if (font < 0 || font > 255 || weight < 0 || weight > 255) return;
    FontData pen = FontData::make(font, weight);
    dbDeleteSrec(drawing_context, kFirstViewportEntity, RecordType::FONT_DATA, kFontDataPen, 1);
    dbAddSrec(drawing_context, kFirstViewportEntity, RecordType::FONT_DATA, kFontDataPen, static_cast<int>(sizeof pen),
              &pen);
    status_update();
}

// ---------------------------------------------------------------------------
// Graphic menu

namespace {

GfxGmenuSystem gmenu = nullptr;

void gmenu_command(const char* command, void*) {
    if (command && *command) queue_string(command);
}

void gmenu_help(const char* help, void*) { status_help_text(help ? help : ""); }

}  // namespace

int load_gmenu(const char* path) {
    if (gmenu) {
        gfxFreeGmenuSystem(gmenu);
        gmenu = nullptr;
    }
    if (!path) return 0;
    std::string p = path;
    size_t cut = p.find_last_of("/\\");
    std::string folder = cut == std::string::npos ? p : p.substr(0, cut);
    setenv("KD_MENU", folder.c_str(), 1);
    gmenu = gfxCreateGmenuSystem(path, gmenu_command, gmenu_help, nullptr);
    return gmenu ? 1 : 0;
}
