// Feeds arbitrary bytes to the palette-file reader (.gcl) over a table of
// display colours: every input must set colours from the high byte of each
// component or leave them, never crash, and a written palette must read back
// as the same colours.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/memfile.h"
#include "ui/layertool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MemFile in("in.gcl");
    // The written palette goes to a real file: a palette is replaced through
    // a temporary beside it, which a memory file has no folder for.
    static const std::string out = fuzz_temp_folder("palette") + "/out.gcl";
    in.set(data, size);

    // The table is larger than any palette: nothing past 260 may change.
    std::vector<uint32_t> colours(300, 0xFF000000u);
    if (!palette_read(in.path(), colours.data(), 1000)) std::abort();
    for (size_t i = 0; i < colours.size(); ++i) {
        if (i >= 260 && colours[i] != 0xFF000000u) std::abort();
        if (colours[i] != 0xFF000000u && (colours[i] >> 24) != 0) std::abort();
    }
    for (uint32_t& c : colours) c &= 0x00FFFFFFu;
    if (!palette_write(out.c_str(), colours.data(), 260)) return 0;
    std::vector<uint32_t> back(260, 0xFF000000u);
    if (!palette_read(out.c_str(), back.data(), 260)) std::abort();
    for (size_t i = 0; i < back.size(); ++i)
        if (back[i] != colours[i]) std::abort();
    return 0;
}
