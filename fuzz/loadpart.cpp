// dbLoadPart on arbitrary bytes: a refused file must leave the open drawing
// as it was, and an accepted one must be usable.  Inputs whose first byte is
// odd get their body length and checksum mended before loading, so that the
// fuzzer reaches the checks behind the checksum as well.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <vector>

#include "fuzz/drawing_bytes.h"
#include "platform/lumdb/lumdb.h"

namespace {

DrawingContext* context() {
    static DrawingContext* d = [] {
        auto* c = static_cast<DrawingContext*>(std::calloc(1, sizeof(DrawingContext)));
        dbInitDB(c);
        return c;
    }();
    return d;
}

// Walks every record and view the way the program's readers do.
void use(DrawingContext* d) {
    for (int e = dbNextEntity(d, 0); e; e = dbNextEntity(d, e)) {
        for (int n = 1;; ++n) {
            Srec* r = dbGetSrec(d, e, 0, 0, n);
            if (!r) break;
            volatile unsigned char sink = r->length > 0 ? r->data[r->length - 1] : 0;
            (void)sink;
        }
        int16_t* ids = nullptr;
        int count = dbGenerateFamily(d, e, &ids, 0);
        for (int i = 0; i < count; ++i) dbEntityType(d, ids[i]);
        std::free(ids);
    }
    for (int v = 0; v < kViewportCount; ++v) {
        double x, y;
        dbViewToView(d, 1.0, 2.0, v, 0, &x, &y);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DrawingContext* d = context();
    int before = dbLastEntity();
    int version = 0;
    std::vector<unsigned char> mended;
    fuzz_drawing::file_bytes(data, size, mended);
    int rc = dbLoadPartFromMemory(d, data, size, &version);
    if (rc != DB_LOAD_OK && dbLastEntity() != before) std::abort();
    use(d);
    if (rc == DB_LOAD_OK) {
        dbDeleteDatabase(d);
        dbInitDB(d);
    }
    return 0;
}
