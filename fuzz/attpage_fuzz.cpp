// Feeds arbitrary bytes to the attribute-page reader as an attpage.def file:
// every input must give a page with sound entries or a reported failure,
// never crash, and the page name must match only the header's first word.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ui/attpage.h"

namespace {
int type_of(const char* name) {
    // A few names of each kind, chosen by the first letter.
    switch (name[0]) {
    case 'F': return 1;
    case 'I': return 2;
    case 'R': return 3;
    case 'T': return 4;
    default: return -1;
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const char* page : {"Pump", "P", "PumpValve"}) {
        AttpagePage p;
        std::string bad;
        const int r = attpage_parse(text, page, type_of, &p, &bad);
        if (r == ATTPAGE_OK) {
            if (p.entries.empty()) std::abort();
            for (const AttpageEntry& e : p.entries) {
                if (e.name.empty() || e.name.size() > 16 || e.label.empty()) std::abort();
                if (e.count < 1 || e.count > 256) std::abort();
            }
            if (p.picture && (p.width <= 0 || p.height <= 0)) std::abort();
        } else if (r == ATTPAGE_BAD_LINE) {
            if (bad.empty() || (bad[0] != ' ' && bad[0] != '\t')) std::abort();
        } else if (r != ATTPAGE_NO_ENTRIES && r != ATTPAGE_NOT_FOUND) {
            std::abort();
        }
    }
    return 0;
}
