// Writes the seeds of the drawing harnesses (fuzz/seeds/drawing) with the
// program's own code: a new drawing as the program makes it, entities drawn
// through the typed commands, a background image, the drawing's symbol
// folder and a part status, each saved by the drawing-file writer. Each
// file is written three times: as saved, behind a first byte 1 (the
// harness then mends its length and checksum) and behind a 3 (mended, and
// exported as XML). Run it after a change of
// the file format:  build-fuzz/bin/gen_drawing_seeds fuzz/seeds/drawing
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "cmdproc/commands.h"
#include "cmdproc/console.h"
#include "cmdproc/context.h"
#include "cmdproc/input.h"
#include "cmdproc/modifiers.h"
#include "cmdproc/runner.h"
#include "draw/draw.h"
#include "filecmd/filecmd.h"
#include "geometry/regen.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumwin/lumwin.h"
#include "ui/display.h"

namespace {

void typed(const char* text) {
    queue_string(text);
    command_loop();
}

bool save(const std::string& folder, const char* name) {
    const std::string path = folder + "/" + name;
    if (!save_drawing_file(path.c_str())) return false;
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Behind a first byte 1 the harness mends length and checksum; 3 asks
    // for the XML export as well.
    bool ok = true;
    for (const auto& [prefix, first] : {std::pair<const char*, char>{"mended-", '\1'}, {"xml-", '\3'}}) {
        std::ofstream out(folder + "/" + prefix + name, std::ios::binary);
        out.put(first);
        out << bytes;
        ok = ok && bool(out);
    }
    return ok;
}

void add_text_record(int type, int sub, const char* text) {
    dbAddSrec(drawing_context, kDrawingEntity, type, sub, static_cast<int>(std::strlen(text) + 1), text);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    setenv("QUARN_DATA", QUARN_FUZZ_DATA_DIR, 1);
    gfxSetTestMode(1);
    ConsoleSinks sinks{};
    sinks.console_append = [](const char*) {};
    console_set_sinks(sinks);
    regen_install();
    if (menubar_load_file(nullptr, QUARN_FUZZ_DATA_DIR "/vn") != 1) return 1;
    draw_register_commands();
    filecmd_register();
    modcache_reset(16);

    if (!init_new_drawing()) return 1;
    bool ok = save(folder, "new.vzd");
    typed(
        "Draw Line Layer 3 : X 10 Y 10 X 200 Y 120 \n"
        "Draw Circle : X 300 Y 300 X 340 Y 300 \n"
        "Draw String : X 10 Y 10 X 60 Y 10 X 60 Y 40 \n"
        "Draw Bezier : X 0 Y 0 X 30 Y 60 X 60 Y 60 X 90 Y 0 \n"
        "Draw Hatch Spacing 5 : X 0 Y 0 X 100 Y 0 X 100 Y 100 X 0 Y 100 \n"
        "Draw Arc Ellipse Radius 10 Start 0 End 90 : X 50 Y 50 \n"
        "Draw Point Layer 9 Depth 4 : X 1 Y 2 \n");
    ok = ok && save(folder, "entities.vzd");
    typed("load background file $KD_MENU/back.png fit 1 :\n");
    add_text_record(RecordType::DRAWING_PARAMETERS, kDrawingParamsSymbolFolder, "symbols/plant");
    part_status = 0x83;
    ok = ok && save(folder, "background.vzd");
    std::printf("%s\n", ok ? "seeds written" : "a seed could not be written");
    return ok ? 0 : 1;
}
