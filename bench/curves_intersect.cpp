// Intersection of 10,000 curve pairs of every combination of kinds, in
// general position around the origin, and sampling of the same curves.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "platform/lumsys/curves/curves.h"

namespace {

// Builds random plane curves of six kinds from a fixed seed, then times crossing them pair by pair
// and sampling them one by one. Each benchmark sizes a CurveSet first and fills it in place
// through make(), all before its timed loop, so only the intersecting or sampling is measured. The
// set owns its curves and makes the curve(4) call on each when it goes; result arrays belong to
// the caller, which frees them inside the loop.
struct CurveSet {
    std::vector<CurveObject> curves;
    ~CurveSet() {
        for (CurveObject& c : curves) curve(4, &c, 0, 0);
    }
};

// Curve k of kind (k % 6) with random shape.
void make(CurveObject* c, int kind, std::mt19937& rng) {
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const double ref[3] = {1, 0, 0};
    switch (kind) {
    case 0: {
        // The two random numbers become the midpoint: p0 lies 2 back along direction a and p1 lies
        // 4 on from p0, so each line is 4 long and centred within 1 of the origin on either axis.
        const double a = 3.14159 * (u(rng) + 1);
        const double p0[3] = {u(rng) - 2 * std::cos(a), u(rng) - 2 * std::sin(a), 0};
        const double p1[3] = {p0[0] + 4 * std::cos(a), p0[1] + 4 * std::sin(a), 0};
        create_ln_curve(p0, p1, c);
        break;
    }
    case 1: {
        const double ce[3] = {0.5 * u(rng), 0.5 * u(rng), 0};
        create_ar_curve(ce, 0.9 + 0.5 * u(rng), ref, c);
        break;
    }
    case 2: {
        const double ce[3] = {0.5 * u(rng), 0.5 * u(rng), 0};
        // The first semi-axis stays within 1.0 to 1.6 and the second within 0.3 to 0.7, so the
        // first is the longer whatever the draw.
        const double i = 3.14159 * u(rng);
        const double rot[3][3] = {{std::cos(i), std::sin(i), 0}, {-std::sin(i), std::cos(i), 0}, {0, 0, 1}};
        create_el_curve(ce, 1.3 + 0.3 * u(rng), 0.5 + 0.2 * u(rng), rot, c);
        break;
    }
    default: {
        const int n = 6;
        std::vector<double> v;
        for (int i = 0; i < n; ++i) {
            // The even steps are 0.6 apart (-1.5, -0.9, up to 1.5) and the shift is at most 0.2
            // either way, so x still rises by about 0.2 or more from point to point.
            v.push_back(-1.5 + 3.0 * i / (n - 1) + 0.2 * u(rng));
            v.push_back(1.2 * u(rng));
            v.push_back(0);
        }
        if (kind == 3) create_sp_curve(v.data(), n, c);
        if (kind == 4) create_bz_curve(v.data(), n, c);
        if (kind == 5) create_bs_curve(v.data(), n, 3, c);
    }
    }
}

void BM_IntersectCurvePairs(benchmark::State& state) {
    const int pairs = static_cast<int>(state.range(0));
    std::mt19937 rng(2024);
    CurveSet a, b;
    a.curves.resize(pairs);
    b.curves.resize(pairs);
    // Cycle through the 21 unordered combinations of the six kinds.
    std::vector<std::pair<int, int>> combos;
    for (int i = 0; i < 6; ++i)
        for (int j = i; j < 6; ++j) combos.push_back({i, j});
    // 10,000 pairs make 476 full cycles of the 21 combinations and 4 over, so the first four come
    // up once more than the rest.
    for (int k = 0; k < pairs; ++k) {
        make(&a.curves[k], combos[k % combos.size()].first, rng);
        make(&b.curves[k], combos[k % combos.size()].second, rng);
    }
    long total = 0;
    for (auto _ : state) {
        for (int k = 0; k < pairs; ++k) {
            // Both are reset for each pair, so no count or pointer carries over from the pair
            // before, and freeing a null pointer does nothing.
            CurveIntersection* r = nullptr;
            int n = 0;
            intersect_curves(&a.curves[k], &b.curves[k], &r, &n);
            total += n;
            std::free(r);
        }
    }
    state.counters["crossings_per_run"] = benchmark::Counter(static_cast<double>(total) /
                                                             static_cast<double>(state.iterations()));
    state.counters["pairs_per_s"] = benchmark::Counter(static_cast<double>(pairs),
                                                       benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_IntersectCurvePairs)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_SampleCurves(benchmark::State& state) {
    std::mt19937 rng(7);
    CurveSet s;
    s.curves.resize(6000);
    for (int k = 0; k < 6000; ++k) make(&s.curves[k], k % 6, rng);
    for (auto _ : state) {
        for (CurveObject& c : s.curves) {
            double* p = nullptr;
            int n = 0;
            generate_curve(0.0, 1.0, &c, 0.001, &p, &n);
            benchmark::DoNotOptimize(p);
            std::free(p);
        }
    }
}
BENCHMARK(BM_SampleCurves)->Unit(benchmark::kMillisecond);

}  // namespace
