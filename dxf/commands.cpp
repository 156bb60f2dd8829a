// The commands indxf and outdxf.
#include <cstdio>
#include <string>
#include <sys/stat.h>

#include "cmdproc/commands.h"
#include "cmdproc/runner.h"
#include "dxf/dxf.h"
#include "filecmd/filecmd.h"
#include "geometry/cmdhelp.h"
#include "geometry/cmdshared.h"
#include "idents/idents.h"
#include "ui/display.h"

namespace {

// indxf options.
enum IndxfOption {
    INDXF_FILE = 1,
    INDXF_ECHO = 2,
    INDXF_NO_GROUPING = 3,
    INDXF_SYMBOLS = 4,
    INDXF_OFFSET = 10,
};

// End codes of indxf and outdxf.
enum DxfEnd : AbortCode {
    DXF_END_NO_FILE = 10,
    DXF_END_NOT_OPENED = 20,
};

constexpr int kMsgCannotOpen = 8;

void indxf(ValueNode* values, char) {
    const char* path = option_text(find_option(INDXF_FILE, values), 0);
    if (!path) abort_command(DXF_END_NO_FILE);
    Point2 offset{0, 0};
    if (find_option(INDXF_OFFSET, values)) {
        IdentsResult* r = identify_locations(-1, 1, 0, -1, nullptr, "Offset ");
        const bool one = r && r->count == 1;
        if (one) offset = r->points[0];
        free_idents(&r);
        if (!one) abort_command(ABORT_NORMAL);
    }
    std::FILE* in = std::fopen(path, "r");
    if (!in) {
        print_message("dxf_msg", kMsgCannotOpen, path);
        abort_command(DXF_END_NOT_OPENED);
    }
    int flags = 0;
    if (find_option(INDXF_ECHO, values)) flags |= kDxfEcho;
    if (find_option(INDXF_NO_GROUPING, values)) flags |= kDxfNoGrouping;
    else if (find_option(INDXF_SYMBOLS, values)) flags |= kDxfBlockSymbols;
    struct stat st{};
    const long size = fstat(fileno(in), &st) == 0 ? static_cast<long>(st.st_size) : 0;
    const DxfImportResult r = dxf_import(in, flags, offset, size);
    std::fclose(in);
    if (r.end == DxfImportEnd::Done) zoom_drawing();
}

}  // namespace

void dxf_register_commands() {
    register_command_handler("indxf", indxf);
}
