// The interpreter's own builtins that need neither the drawing nor the
// command loop: values, texts, time, files and printing.
#pragma once

#include "macro/kmac.h"

namespace kmac {

void kmac_c(KmacCall& c);
void kmac_put(KmacCall& c);
void kmac_split(KmacCall& c);
void kmac_alloc(KmacCall& c);
void kmac_formati(KmacCall& c);
void kmac_formatr(KmacCall& c);
void kmac_formatt(KmacCall& c);
void kmac_string_sort(KmacCall& c);
void kmac_match(KmacCall& c);
void kmac_time(KmacCall& c);
void kmac_strftime(KmacCall& c);
void kmac_fread(KmacCall& c);
void kmac_fwrite(KmacCall& c);
void kmac_ent_mask(KmacCall& c);
void kmac_print(KmacCall& c);

// The size of the format buffer of formati, formatr and formatt.
constexpr int kmac_format_buffer = 1024;

}  // namespace kmac
