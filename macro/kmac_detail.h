// Helpers shared by the interpreter's own files.
#pragma once

#include <locale.h>

namespace kmac {

// The "C" locale, for every number the interpreter reads or prints.
inline locale_t kmac_c_locale() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

// Runs `f` with the calling thread switched to the "C" locale.
template <class F>
inline auto kmac_in_c_locale(F f) {
    struct Restore {
        locale_t old;
        ~Restore() { uselocale(old); }
    } restore{uselocale(kmac_c_locale())};
    return f();
}

}  // namespace kmac
