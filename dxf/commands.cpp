// The commands indxf and outdxf.
#include <cerrno>
#include <cstdio>
#include <string>
#include <cstdlib>
#include <sys/stat.h>

#include "cmdproc/console.h"

#include "cmdproc/commands.h"
#include "cmdproc/fileerror.h"
#include "cmdproc/msg_ids.h"
#include "cmdproc/option_ids.h"
#include "cmdproc/runner.h"
#include "dxf/dxf.h"
#include "filecmd/filecmd.h"
#include "cmdkit/cmdkit.h"
#include "idents/idents.h"
#include "platform/lumsys/lumsys.h"
#include "ui/display.h"

namespace {

// End codes of indxf and outdxf.
enum DxfEnd : AbortCode {
    DXF_END_NO_FILE = 10,
    DXF_END_NOT_OPENED = 20,
};

// Input Dxf File name [Offset] [Echo] [Nogroup] [Symbols] [: offset point]
void indxf(ValueNode* values, char) {
    const char* path = option_text(find_option(opt::indxf::file, values), 0);
    if (!path) abort_command(DXF_END_NO_FILE);
    Point2 offset{0, 0};
    if (find_option(opt::indxf::offset, values)) {
        const Picks r = identify_locations(kActiveViewport, 1, LOCS_PLAIN, -1, nullptr, "Offset ");
        if (!r || r->count != 1) abort_command(ABORT_NORMAL);
        offset = r->points[0];
    }
    std::FILE* in = gfxOpenInputFile(path, "r");
    if (!in) {
        report_file_problem(FileUse::read, path, errno);
        abort_command(DXF_END_NOT_OPENED);
    }
    int flags = 0;
    if (find_option(opt::indxf::echo, values)) flags |= kDxfEcho;
    if (find_option(opt::indxf::nogroup, values)) flags |= kDxfNoGrouping;
    else if (find_option(opt::indxf::symbols, values)) flags |= kDxfBlockSymbols;
    struct stat st {};
    const long size = fstat(fileno(in), &st) == 0 ? static_cast<long>(st.st_size) : 0;
    const DxfImportResult r = dxf_import(in, flags, offset, size);
    std::fclose(in);
    if (r.end == DxfImportEnd::Done) zoom_drawing();
    else if (r.entities == 0) print_message("dxf_msg", msg::dxf::file_not_read, path);
    else print_message("dxf_msg", msg::dxf::import_stopped, path, r.entities);
}

// Output Dxf File name [Ltscale r] [Width r] [Viewport name]
// The export goes to a locked temporary beside the target, renamed over it
// only when the whole file was written (gfxBeginReplacement): a failed or
// killed export leaves an earlier file as it was, and the temporary of a
// killed one goes at the next export to that name.
void outdxf(ValueNode* values, char) {
    const char* path = option_text(find_option(opt::outdxf::file, values), 0);
    if (!path) abort_command(DXF_END_NO_FILE);
    double scale = 1.0, width = 1.0;
    if (const ValueNode* n = find_option(opt::outdxf::ltscale, values)) scale = option_real(n, 0);
    if (scale == 0) scale = 1.0;
    if (const ValueNode* n = find_option(opt::outdxf::width, values)) width = option_real(n, 0);
    int viewport = 0;
    if (const char* name = option_text(find_option(opt::outdxf::viewport, values), 0)) {
        viewport = find_view_by_name(name);
        if (viewport < 0) {
            print_message("app_msg", msg::app::no_viewport_named, name);
            abort_command(DXF_END_NO_FILE);
        }
    }
    if (!confirm_overwrite(path)) abort_command(ABORT_NORMAL);
    FileReplacement out;
    if (!gfxBeginReplacement(&out, path)) {
        report_file_problem(FileUse::write, path, out.error);
        abort_command(DXF_END_NOT_OPENED);
    }
    errno = 0;
    const bool ok = dxf_export(out.stream, viewport, scale, width);
    const int why = errno;
    if (!ok) gfxAbandonReplacement(&out);
    if (ok && gfxFinishReplacement(&out)) print_message("dxf_msg", msg::dxf::exported, path);
    else report_file_problem(FileUse::write, path, ok ? out.error : why);
}

}  // namespace

void dxf_register_commands() {
    register_command_handler("indxf", indxf);
    register_command_handler("outdxf", outdxf);
}
