// The database check on large drawings: 30,000 entities each with an
// attribute value, linked in pairs of children, and one equal group of
// `range` members (the largest group linkent makes is 5,000).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/lumdb/lumdb.h"
#include "platform/lumdb/verify.h"

static void BM_Verify(benchmark::State& state) {
    DrawingContext d{};
    dbInitDB(&d);
    dbNewAttrEntity(&d, "TAG", kAttrText);
    std::vector<int16_t> ids;
    for (int i = 0; i < 30000; ++i) {
        const int e = dbNewEntity(&d);
        dbAddAttr(&d, e, "TAG", 1, "P-101");
        ids.push_back(int16_t(e));
        if (i % 2) dbConnect(&d, ids[size_t(i) - 1], &ids.back(), 1, RecordType::CHILD_LIST, kLinkUserGroup);
    }
    dbConnect(&d, 0, ids.data(), int(state.range(0)), RecordType::EQUAL_LIST, kLinkUserGroup);
    for (auto _ : state) benchmark::DoNotOptimize(dbVerify(&d, nullptr, nullptr));
    dbReleaseDatabase(&d);
}
BENCHMARK(BM_Verify)->Arg(2)->Arg(5000)->Unit(benchmark::kMillisecond);
