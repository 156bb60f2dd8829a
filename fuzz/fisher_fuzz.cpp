// Feeds arbitrary bytes to the Fisher record reader as a picture would be
// read: every record until the end or an unknown keyword, each object's
// parameters split. Every input must end the loop in at most one step per
// byte, never crash or leak.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "import/fisher/fisher_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FisherSource in(std::string(reinterpret_cast<const char*>(data), size));
    FisherRecord record;
    size_t steps = 0;
    for (;;) {
        const size_t before = in.pos;
        FisherRead r = fisher_read_record(in, &record);
        if (r != FisherRead::RECORD) break;
        if (record.id == FISHER_END && in.pos == before) std::abort();  // no progress
        if (++steps > size + 1) std::abort();
        if (record.count() > 999) std::abort();
        for (const std::string& f : record.fields)
            if (fisher_split_params(f).empty()) std::abort();
    }
    if (in.pos > size) std::abort();
    return 0;
}
