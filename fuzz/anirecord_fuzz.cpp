// Animation records and trend bases on arbitrary bytes: the first byte
// chooses the record type (202 to 207), the rest is the record. A record
// that reads is written back and must read again to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/lumdb/lumdb.h"
#include "platform/lumtrend/lumtrend.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int type = 202 + data[0] % 6;
    static DrawingContext* d = [] {
        auto* c = static_cast<DrawingContext*>(std::calloc(1, sizeof(DrawingContext)));
        dbInitDB(c);
        return c;
    }();
    static const int e = [] {
        const int n = dbNewEntity(d);
        dbSetType(d, n, EntityType::SYMBOL);
        return n;
    }();
    rvRemoveAniData(d, e);
    if (!dbAddSrec(d, e, type, 0, static_cast<int>(size - 1), data + 1)) return 0;
    int length = 0;
    const unsigned char* stored = dbGetSrecData(d, e, type, 0, 1, &length);
    const std::vector<unsigned char> before(stored, stored + length);
    if (type == 207) {
        TrendBase* t = rvReadTrendBase(d, e);
        if (t) {
            rvWriteTrendBase(d, e, t);
            rvFreeTrendBase(t);
            stored = dbGetSrecData(d, e, type, 0, 1, &length);
            if (std::vector<unsigned char>(stored, stored + length) != before) std::abort();
        }
        return 0;
    }
    AniData* a = rvReadAniData(d, e, ANI_STORED);
    if (a) {
        rvWriteAniData(d, e, a);
        rvFreeAniData(a);
        stored = dbGetSrecData(d, e, type, 0, 1, &length);
        if (!stored || std::vector<unsigned char>(stored, stored + length) != before) std::abort();
    }
    return 0;
}
