// Symbol files on arbitrary bytes: a refused file caches nothing, and an
// accepted one builds its parts into a drawing under a turned, mirrored,
// unequally scaled placement (and a two-point one), with every part of the
// chain a live entity; the drawing is emptied after each input. Inputs whose
// first byte is odd get their length and checksum mended first, so the
// fuzzer reaches the checks behind the checksum.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/drawing_bytes.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumdb/symbols.h"

namespace {

DrawingContext* drawing() {
    static DrawingContext* d = [] {
        auto* c = static_cast<DrawingContext*>(std::calloc(1, sizeof(DrawingContext)));
        dbInitDB(c);
        return c;
    }();
    return d;
}

void build(DrawingContext* d, const SymbolParameters& p, const Point2* at, int count) {
    const int first = dbBuildSymbol(d, "/fuzz/symbol", kBuildPlace, &p, at, count, 0, 0, 3, 0, 0, nullptr);
    int guard = 0;
    for (int part = first; part; part = dbPartNext(d, part)) {
        if (dbEntityType(d, part) < 0 || ++guard > kLastEntity) std::abort();
        dbPartSource(d, part);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<unsigned char> mended;
    fuzz_drawing::file_bytes(data, size, mended);
    DrawingContext* d = drawing();
    dbUncacheSymbol();
    if (dbCacheSymbolFromMemory("/fuzz/symbol", data, size) == DB_LOAD_OK) {
        SymbolHeader h{};
        if (!dbGetSymbolHeader(&h) || h.entries < 1) std::abort();
        SymbolParameters p{};
        p.x_scale = -2.5;
        p.y_scale = 0.5;
        p.angle = 1.0;
        p.flags = kSymbolMirrored | kSymbolTextRotateOff;
        const Point2 at[2] = {{10, 20}, {40, 60}};
        build(d, p, at, 1);
        p.flags = kSymbolAllPoints;
        build(d, p, at, 2);
    }
    dbDeleteDatabase(d);
    dbInitDB(d);
    return 0;
}
