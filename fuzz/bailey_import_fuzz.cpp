// The whole Bailey import on arbitrary display files: the command reads the
// bytes as a display (or a symbol) with a tag database and a mode file, and
// builds every element, the symbols' parts, the trend links and the page
// links from them. The symbol folder holds a trend (two terminals, three
// pens), a symbol with a data field and a symbol that holds itself. Every
// input must be imported or refused, never crash, hang or leak, and the
// drawing left must be sound: every record readable, every family listable,
// and the database check clean.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "cmdproc/commands.h"
#include "cmdproc/console.h"
#include "cmdproc/context.h"
#include "cmdproc/input.h"
#include "cmdproc/modifiers.h"
#include "cmdproc/runner.h"
#include "fuzz/memfile.h"
#include "fuzz/command_session.h"
#include "idents/idents.h"
#include "import/bailey/bailey.h"
#include "network/network.h"
#include "objects/objects.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumdb/verify.h"
#include "platform/lumwin/lumwin.h"

namespace {

std::string g_folder;

void typed(const std::string& text) {
    queue_string(text.c_str());
    command_loop();
}

void put(const std::string& name, const std::string& text) {
    std::ofstream(g_folder + "/" + name, std::ios::binary) << text;
}

// Files a Bailey symbol file as sym/<name>, with what `more` draws after it.
void file_symbol(const std::string& name, const std::string& text, const std::string& more = "") {
    put(name + ".dt", text);
    typed("Input Bailey File " + g_folder + "/" + name + ".dt Symbol :\n" + more + "Define Symbol Name " + g_folder +
          "/sym/" + name + " : Viewport : X 0 Y 0 :\n");
}

void set_up() {
    setenv("QUARN_DATA", QUARN_FUZZ_DATA_DIR, 1);
    g_folder = fuzz_temp_folder("bailey_import");
    std::system(("mkdir -p " + g_folder + "/sym").c_str());
    setenv("KD_SYMDIR", (g_folder + "/sym").c_str(), 1);
    setenv("BAILEY_SYM_DIR", (g_folder + "/sym").c_str(), 1);
    start_command_session();
    objects_register_commands();
    network_register_commands();
    bailey_register_commands();

    file_symbol("trend_et531", "lc 15\npl 0,0,400,0,0,300,-400,0,0,-300\n",
                "Draw Terminal Allowed any : X 40 Y 30 :\nDraw Terminal Allowed any : X 360 Y 270 :\n"
                "Draw Netline : X 40 Y 30 X 200 Y 30 X 360 Y 270 :\n"
                "Draw Netline : X 40 Y 30 X 40 Y 270 X 360 Y 270 :\n"
                "Draw Netline : X 40 Y 30 X 200 Y 270 X 360 Y 270 :\n");
    file_symbol("pen", "ed 42,0,0,0,0,10,1\nea 56,34,0,5,5,5,1,1,1\npl 0,0,10,10\n");
    file_symbol("trend_et539", "pl 0,0,10,10\net 0,9,0,0,0,0,5,5\nas 0,0,0,0,0,0,0,0,0,1,1\n");
    put("tags.txt",
        "20,FIC101|FIC101A,B20,Feed flow,1.5,10,2.5,99\n21,oos_FIC,B21,Out,1,2,3\n"
        "22,A|B|C|D:PV|E,B22,Four parts\n23,A|B|C|D}X,B23,Bad\n");
    put("modes.txt",
        "start ed 49\nmode * * FIC101:PV 0 100\nend\nstart ed 46 45\n"
        "index FIC* 1 state 1 CLOSED 0 expression {<TAG>:X}>1\nend\n"
        "start ea 56 34\nmode HI expression {<TAG>:PV}>5\nend\n");
    input_reset();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (set_up(), true);
    (void)ready;
    put("in.dt", std::string(reinterpret_cast<const char*>(data), size));
    input_reset();
    console_reset();
    typed("Input Bailey File " + g_folder + "/in.dt Tags " + g_folder + "/tags.txt Modes " + g_folder +
          "/modes.txt :\n");
    for (int e = dbNextEntity(drawing_context, 0); e; e = dbNextEntity(drawing_context, e)) {
        for (int n = 1; Srec* r = dbGetSrec(drawing_context, e, 0, 0, n); ++n)
            if (r->length < 0 || (r->length > 0 && !r->data)) std::abort();
        int16_t* ids = nullptr;
        const int count = dbGenerateFamily(drawing_context, e, &ids, 0);
        for (int i = 0; i < count; ++i)
            if (dbEntityType(drawing_context, ids[i]) < 0) std::abort();
        std::free(ids);
    }
    if (dbVerify(drawing_context, nullptr, nullptr) != 0) std::abort();
    free_value_list();
    input_reset();
    return 0;
}
