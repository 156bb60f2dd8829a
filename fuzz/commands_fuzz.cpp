// The real command handlers (drawing, editing, objects and the process
// model) fed typed input through the runner: command words, modifiers with
// hostile values, typed coordinates and identification answers, on a sheet
// (0, 0)-(1000, 800) with two lines and a circle. Each input starts from
// that drawing again. Every input must run or be refused, never crash,
// hang or leak, and the drawing must stay consistent: every record
// readable, every family listable, and the database check clean.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cmdproc/commands.h"
#include "cmdproc/console.h"
#include "cmdproc/context.h"
#include "cmdproc/hooks.h"
#include "cmdproc/input.h"
#include "cmdproc/modifiers.h"
#include "cmdproc/runner.h"
#include "draw/draw.h"
#include "edit/edit.h"
#include "fuzz/memfile.h"
#include "geometry/regen.h"
#include "idents/idents.h"
#include "network/network.h"
#include "objects/objects.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumdb/verify.h"
#include "platform/lumview/lumview.h"
#include "fuzz/command_session.h"
#include "platform/lumwin/lumwin.h"

namespace {

int g_base_last = 0;  // the last entity of the starting drawing

void typed(const char* text) {
    queue_string(text);
    command_loop();
}

void set_up() {
    setenv("QUARN_DATA", QUARN_FUZZ_DATA_DIR, 1);
    setenv("KD_SYMDIR", fuzz_temp_folder("commands").c_str(), 1);
    start_command_session();
    draw_register_commands();
    edit_register_commands();
    objects_register_commands();
    network_register_commands();

    typed("Draw Line : x100y100 x400y300 :\nDraw Line : x100y500 x600y500 :\nDraw Circle : x700y300 x750y300 :\n");
    g_base_last = dbLastEntity();
    dbClearUndo(drawing_context);
    input_reset();
}

// Back to the starting drawing: what the input made goes, the rest stays
// (an input that changed a starting entity leaves it changed, which is
// still a sound drawing).
void restore() {
    for (int e = dbLastEntity(); e > g_base_last; --e)
        if (dbEntityType(drawing_context, e) >= 0) dbDeleteEntity(drawing_context, e);
    dbClearUndo(drawing_context);
    active_layer = 0;
    active_depth = 0;
    active_viewport = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (set_up(), true);
    (void)ready;
    // Typed characters: a zero byte ends a line.
    std::string text(reinterpret_cast<const char*>(data), size);
    for (char& c : text)
        if (c == '\0') c = '\n';
    input_reset();
    console_reset();
    typed(text.c_str());
    // Every entity left must be whole: its records readable, its family
    // listable.
    bool linked = false;
    for (int e = dbNextEntity(drawing_context, 0); e; e = dbNextEntity(drawing_context, e)) {
        if (dbEntityType(drawing_context, e) == EntityType::ATTRIBUTE) linked = true;
        for (int n = 1; Srec* r = dbGetSrec(drawing_context, e, 0, 0, n); ++n) {
            if (r->length <= 0 || !r->data) std::abort();  // no empty record either
            if (r->type == RecordType::CHILD_LIST || r->type == RecordType::EQUAL_LIST ||
                r->type == RecordType::PARENT_LIST)
                linked = true;
        }
        int16_t* ids = nullptr;
        const int count = dbGenerateFamily(drawing_context, e, &ids, 0);
        for (int i = 0; i < count; ++i)
            if (dbEntityType(drawing_context, ids[i]) < 0) std::abort();
        std::free(ids);
    }
    // Links keep their inverses and attribute values their definitions,
    // whatever the commands did (the check's cost does not shrink with the
    // drawing, so it runs only when there are links or attributes).
    if (linked && dbVerify(drawing_context, nullptr, nullptr) != 0) std::abort();
    free_value_list();
    input_reset();
    restore();
    return 0;
}
