// TDC picture sources on arbitrary bytes: every object of the source is
// parsed into its tree and walked, the variables read, the dump made; the
// side files are fed the same bytes. Nothing may loop without end.
#include <cstdint>
#include <string>

#include "import/tdc/reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tdc;
    Stream s;
    s.bytes.assign(data, data + size);
    set_record_mode(&s);
    std::string keyword;
    while (read_record(&s, &keyword, nullptr, true)) {
        const size_t before = s.position;
        auto o = parse_object(keyword, &s, keyword.size() % 2 == 0);
        walk_objects(*o, [](const Object& x) { return object_colour(x) >= 0; });
        if (s.position < before) __builtin_trap();
    }
    Tables t;
    s.position = 0;
    read_variables(&s, &t);
    for (const Variable& v : t.variables) variable_group(t, v.name);
    s.position = 0;
    dump_records(&s);
    const std::string text(reinterpret_cast<const char*>(data), size);
    read_enumerations(text, &t);
    read_que_keys(text, &t);
    picture_name(text);
    return 0;
}
