// Feeds arbitrary bytes to the Bailey display-file reader, and the same
// bytes to the tag database and mode-file readers: every input must be read
// to its end in bounded steps, never crash.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "import/bailey/reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (size > 0) {
        std::FILE* f = fmemopen(const_cast<char*>(text.data()), size, "rb");
        if (!f) std::abort();
        BaileyLine line;
        int counter = 0;
        size_t fields = 0;
        while (bailey_read_command(f, &line, &counter) == BaileyRead::COMMAND) {
            fields += line.fields.size();
            for (int i = 0; i < line.count() + 1; ++i) (void)(line.integer(i) + line.real(i) + line.text(i).size());
        }
        std::fclose(f);
        if (fields > size) std::abort();  // every field takes at least one byte
    }
    BaileyTagDatabase tags;
    tags.load_text(text);
    for (int n : {0, 1, 2, 20, -1, 2147483647}) tags.lookup(n);
    BaileyModeFile modes;
    modes.load_text(text);
    modes.find("ed", -1, -1);
    modes.find("ea", 56, 34);
    return 0;
}
