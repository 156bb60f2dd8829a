// Feeds arbitrary bytes to the toolbar-file reader, both as a file and line
// by line, and to the token splitter under it: every input must give a
// consistent list or none, never crash or leak.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/memfile.h"
#include "ui/ui_core.h"

namespace {

// The list must link both ways, rows must never go back, and every entry
// must give an icon path.
void check(ToolbarEntry* head) {
    ToolbarEntry* prev = nullptr;
    int row = 0;
    for (ToolbarEntry* e = head; e; e = e->next) {
        if (e->prev != prev) std::abort();
        if (e->row < row) std::abort();
        row = e->row;
        if (e->icon && toolbar_icon_path(e->icon, "/images").empty()) std::abort();
        if (e->tooltip) (void)std::strlen(e->tooltip);
        if (e->command) (void)std::strlen(e->command);
        prev = e;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::string tokens[8];
    const int n = split_tokens(text.c_str(), tokens, 8);
    if (n < 0 || n > 8) std::abort();

    static MemFile file("toolbar.dat");
    ToolbarEntry* list = toolbar_parse_file(file.set(data, size));
    check(list);
    toolbar_free(list);

    // The same bytes split into lines by hand.
    ToolbarEntry* head = nullptr;
    ToolbarEntry* tail = nullptr;
    int row = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        toolbar_parse_line(text.substr(start, end - start).c_str(), &head, &tail, &row);
        start = end + 1;
    }
    check(head);
    toolbar_free(head);
    return 0;
}
