// The DXF reader on arbitrary bytes: every input imports into a sheet
// (0, 0)-(1000, 800), or stops with a message, and never crashes, hangs or
// leaks. The first byte chooses the reader flags (echo, no grouping, blocks
// as symbols). What an input made must be whole (records readable,
// families listable, links with their inverses) and no block template may
// stay behind; the drawing is emptied after each input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cmdproc/console.h"
#include "cmdproc/context.h"
#include "dxf/dxf.h"
#include "geometry/regen.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumdb/verify.h"
#include "platform/lumview/lumview.h"
#include "fuzz/sheet_drawing.h"
#include "platform/lumwin/lumwin.h"

namespace {

void set_up() {
    setenv("QUARN_DATA", QUARN_FUZZ_DATA_DIR, 1);
    gfxSetTestMode(1);
    ConsoleSinks sinks{};
    sinks.console_append = [](const char*) {};
    console_set_sinks(sinks);
    console_set_output(1);
    make_sheet_drawing();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (set_up(), true);
    (void)ready;
    if (size == 0) return 0;
    const int flags = data[0] & (kDxfEcho | kDxfNoGrouping | kDxfBlockSymbols);
    std::vector<uint8_t> bytes(data + 1, data + size);
    std::FILE* in = fmemopen(bytes.empty() ? nullptr : bytes.data(), bytes.size(), "r");
    if (!in) return 0;
    const DxfImportResult r = dxf_import(in, flags, Point2{5, 7}, 0);
    std::fclose(in);
    int count = 0;
    bool linked = false;
    // What a family reaches is a family of its own: each is listed once.
    std::vector<bool> in_family(1u << 16);
    std::vector<int16_t> all;
    for (int e = dbNextEntity(drawing_context, 0); e; e = dbNextEntity(drawing_context, e)) {
        if (e < kFirstOrdinaryEntity) continue;
        ++count;
        all.push_back(static_cast<int16_t>(e));
        for (int n = 1; Srec* rec = dbGetSrec(drawing_context, e, 0, 0, n); ++n) {
            if (rec->length < 0 || (rec->length > 0 && !rec->data)) std::abort();
            if (rec->type == RecordType::CHILD_LIST || rec->type == RecordType::EQUAL_LIST ||
                rec->type == RecordType::PARENT_LIST)
                linked = true;
        }
        if (in_family[static_cast<uint16_t>(e)]) continue;
        int16_t* ids = nullptr;
        const int family = dbGenerateFamily(drawing_context, e, &ids, 0);
        for (int i = 0; i < family; ++i) {
            if (dbEntityType(drawing_context, ids[i]) < 0) std::abort();
            in_family[static_cast<uint16_t>(ids[i])] = true;
        }
        std::free(ids);
    }
    // Symbols made with flag 4 are kept without being counted as entities
    // read; every other entity left is one the import reported.
    if (!(flags & kDxfBlockSymbols) && count != r.entities) std::abort();
    if (linked && dbVerify(drawing_context, nullptr, nullptr) != 0) std::abort();
    dbDeleteEntities(drawing_context, all.data(), static_cast<int>(all.size()));
    dbClearUndo(drawing_context);
    return 0;
}
