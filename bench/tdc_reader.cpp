// The TDC source reader over a source of about 35 MB: every record read and
// trimmed, as the import's passes read the source, and every object of the
// picture parsed. The line ends are CR LF, CR LF with a line feed in every
// text's string, and bare line feeds; the figure per byte should be the
// same for each.
#include <benchmark/benchmark.h>

#include <string>

#include "import/tdc/reader.h"

namespace {

// An attribute record: the name padded so the colon stands in column 20.
std::string attr(std::string name, const std::string& value) {
    name.resize(19, ' ');
    return name + ":" + value;
}

enum LineEnds { kCrLf, kCrLfWithLineFeedsInStrings, kBareLineFeeds };

// A picture of texts and lines, about `bytes` long.
std::string make_source(size_t bytes, LineEnds ends) {
    const char* end = ends == kBareLineFeeds ? "\n" : "\r\n";
    std::string s;
    s.reserve(bytes + 256);
    const auto add = [&](const std::string& record) { s += record + end; };
    add("VARIABLES");
    add(attr("NAME", "LOOP.MODE"));
    add("PICTURE PLANT");
    add("BEGIN");
    for (int i = 0; s.size() < bytes; ++i) {
        add("TEXT");
        add("BEGIN");
        add(attr("STRING",
                 "   TANK " + std::to_string(i) + (ends == kCrLfWithLineFeedsInStrings ? "\nLEVEL" : " LEVEL")));
        add(attr("POSITION (X, Y)", "(" + std::to_string(i % 80) + ", " + std::to_string(i % 24) + ")"));
        add(attr("COLOR", "GREEN"));
        add("END");
        add("LINE");
        add("BEGIN");
        add(attr("COLOR", "RED"));
        add(attr("NUMBER OF VERTICES", "2"));
        add(attr("VERTICES (X, Y)", "(0, 0)"));
        add(attr("VERTICES (X, Y)", "(40, 40)"));
        add("END");
    }
    add("END");
    return s;
}

tdc::Stream stream_of(const std::string& bytes) {
    tdc::Stream s;
    s.bytes.assign(bytes.begin(), bytes.end());
    tdc::set_record_mode(&s);
    return s;
}

constexpr size_t kSourceBytes = 35u << 20;

void BM_TdcReadRecords(benchmark::State& state) {
    tdc::Stream s = stream_of(make_source(kSourceBytes, static_cast<LineEnds>(state.range(0))));
    for (auto _ : state) {
        s.position = 0;
        size_t records = 0;
        for (std::string r; tdc::read_record(&s, &r, nullptr, true);) ++records;
        benchmark::DoNotOptimize(records);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(s.bytes.size()));
}
BENCHMARK(BM_TdcReadRecords)
    ->Arg(kCrLf)
    ->Arg(kCrLfWithLineFeedsInStrings)
    ->Arg(kBareLineFeeds)
    ->Unit(benchmark::kMillisecond);

// As the picture pass reads it: the picture's own attributes, then each
// object parsed and dropped.
void BM_TdcParsePicture(benchmark::State& state) {
    tdc::Stream s = stream_of(make_source(kSourceBytes, static_cast<LineEnds>(state.range(0))));
    for (auto _ : state) {
        s.position = 0;
        std::string r;
        while (tdc::read_record(&s, &r, nullptr, true) && r != "PICTURE PLANT") {
        }
        const std::string keyword = r;
        tdc::parse_object(keyword, &s, true);
        size_t objects = 0;
        while (tdc::read_record(&s, &r, nullptr, true) && r != "END") {
            const std::string record = r;
            objects += tdc::parse_object(record, &s, false)->attributes.size();
        }
        benchmark::DoNotOptimize(objects);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(s.bytes.size()));
}
BENCHMARK(BM_TdcParsePicture)
    ->Arg(kCrLf)
    ->Arg(kCrLfWithLineFeedsInStrings)
    ->Arg(kBareLineFeeds)
    ->Unit(benchmark::kMillisecond);

}  // namespace
