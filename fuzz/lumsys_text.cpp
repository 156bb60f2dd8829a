// Fuzzes the text routines of the system library that see typed input:
// the tokenizer, environment substitution and wild-card matching.
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/lumsys/lumsys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string first = text.substr(0, text.find('\0'));

    LexToken* list = gfxTokenize(first.c_str(), ",~;:");
    int n = 0;
    for (LexToken* t = list; t; t = t->next) {
        if (t->kind == LEX_END) break;
        ++n;
    }
    gfxFreeLexToken(&list);

    // Substitution stays within the buffer whatever its size.
    for (size_t cap : {size_t(1), size_t(8), first.size() + 1, first.size() + 64}) {
        std::string buf(cap + 16, '\x7f');
        std::memcpy(buf.data(), first.c_str(), std::min(first.size() + 1, cap));
        buf[cap - 1] = '\0';
        gfxSubEnvs(buf.data(), static_cast<int>(cap), 0);
        for (size_t i = cap; i < buf.size(); ++i)
            if (buf[i] != '\x7f') __builtin_trap();
    }

    size_t half = first.size() / 2;
    gfxPatternMatch(first.substr(0, half).c_str(), first.substr(half).c_str());
    return n >= 0 ? 0 : 1;
}
