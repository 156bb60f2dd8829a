// intdc: a TDC picture source converted into an operator-station drawing.
// The checks and side files come first, so that nothing is changed when
// one fails; the filing passes write the symbols from databases of their
// own, and only when every symbol was written is the picture built into
// the open drawing, as one undo step with the sheet set-up.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "cmdproc/commands.h"
#include "cmdproc/console.h"
#include "cmdproc/fileerror.h"
#include "cmdproc/input.h"
#include "cmdproc/msg_ids.h"
#include "cmdproc/option_ids.h"
#include "cmdproc/runner.h"
#include "filecmd/filecmd.h"
#include "cmdkit/cmdkit.h"
#include "import/tdc/passes.h"
#include "import/tdc/tdc.h"
#include "platform/lumsys/lumsys.h"
#include "platform/lumwin/lumwin.h"
#include "ui/display.h"

namespace {

bool read_text(const char* path, std::string* out) {
    struct stat st {};
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool write_text(const std::string& path, const std::string& text) {
    return gfxReplaceFile(path.c_str(), text.data(), text.size());
}

// The dump file: the source path with its last two characters replaced by
// "txt" (PIC.DX gives PIC.txt).
std::string dump_path(const std::string& source) {
    return (source.size() >= 2 ? source.substr(0, source.size() - 2) : source + ".") + "txt";
}

// True when the source holds at least one record.
bool holds_records(const tdc::Stream& s) {
    tdc::Stream copy = s;
    std::string r;
    return tdc::read_record(&copy, &r, nullptr, false);
}

// Says where the source's line ends change, once it has been read through.
void report_line_ends(const char* source, const tdc::Stream& s) {
    if (s.change_at == std::string::npos) return;
    static const char kCrLf[] = "CR LF", kBare[] = "a bare line feed";
    print_message("ravona_msg", msg::ravona::tdc_line_ends_change, source, tdc::line_of(s, s.change_at),
                  s.bare_lines ? kBare : kCrLf, s.bare_lines ? kCrLf : kBare);
}

// Says what reading the source left out or read by a guess, once it has
// been read through: an incomplete last record (a rest whose lines end at
// a bare carriage return, which ends no record, said as such), an object
// without END, and each STRING that went on past a line feed.
void report_reading(const char* source, const tdc::Stream& s) {
    if (s.cut_at != std::string::npos) {
        size_t end = s.bytes.size();
        while (end > s.cut_at && (s.bytes[end - 1] == '\r' || s.bytes[end - 1] == ' ' || s.bytes[end - 1] == 0x1A))
            --end;
        const bool cr_lines = std::find(s.bytes.begin() + static_cast<std::ptrdiff_t>(s.cut_at),
                                        s.bytes.begin() + static_cast<std::ptrdiff_t>(end),
                                        '\r') != s.bytes.begin() + static_cast<std::ptrdiff_t>(end);
        if (cr_lines)
            print_message("ravona_msg", msg::ravona::tdc_carriage_return_lines, source, tdc::line_of(s, s.cut_at));
        else print_message("ravona_msg", msg::ravona::tdc_last_line_unended, source, tdc::line_of(s, s.cut_at));
    } else if (s.unclosed) {
        print_message("ravona_msg", msg::ravona::tdc_object_unended, source);
    }
    if (s.left_after != std::string::npos)
        print_message("ravona_msg", msg::ravona::tdc_more_after_picture, source, tdc::line_of(s, s.picture_end - 1),
                      tdc::line_of(s, s.left_after));
    for (const size_t at : s.strings_joined)
        print_message("ravona_msg", msg::ravona::tdc_string_past_line_feed, tdc::line_of(s, at), source);
}

void dump(const char* source, tdc::Stream* s) {
    const std::string path = dump_path(source);
    // An old dump is never replaced by an empty one.
    if (!holds_records(*s)) {
        print_message("ravona_msg", msg::ravona::tdc_dump_empty, source);
        return;
    }
    if (output_file_refused(path.c_str())) return;
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && is_interactive() &&
        !gfxMessageConfirmDiscard("app_msg", msg::app::file_exists_overwrite, path.c_str()))
        return;
    const std::string records = tdc::dump_records(s);
    report_line_ends(source, *s);
    report_reading(source, *s);
    if (!write_text(path, records)) report_file_problem(FileUse::write, path.c_str(), errno);
}

}  // namespace

// Input Tdc File path [Dump] Enumerations path Quekeys path :
void intdc(ValueNode* values, char) {
    using namespace tdc;
    // Every way out leaves the tables empty for the next import.
    struct Reset {
        Reset() { reset_import(); }
        ~Reset() { reset_import(); }
    } reset;
    const char* sym_dir = std::getenv("TDC_SYM_DIR");
    if (!sym_dir || !*sym_dir) {
        print_message("ravona_msg", msg::ravona::tdc_symbol_folder_not_set);
        abort_command(ABORT_NORMAL);
    }
    const char* path = option_text(find_option(opt::intdc::file, values), 0);
    const char* enumerations = option_text(find_option(opt::intdc::enumerations, values), 0);
    const char* que_keys = option_text(find_option(opt::intdc::quekeys, values), 0);
    if (!path || !enumerations || !que_keys) abort_command(ABORT_NORMAL);
    Stream source;
    if (!open_stream(path, &source)) {
        report_file_problem(FileUse::read, path, errno);
        abort_command(ABORT_NORMAL);
    }
    set_record_mode(&source);
    if (find_option(opt::intdc::dump, values)) {
        dump(path, &source);
        abort_command(ABORT_NORMAL);
    }
    if (!holds_records(source)) {
        print_message("ravona_msg", msg::ravona::tdc_source_empty, path);
        abort_command(ABORT_NORMAL);
    }
    Import& im = current_import();
    const auto table = [](const char* file) {
        std::string text;
        if (!read_text(file, &text)) {
            report_file_problem(FileUse::read, file, errno);
            abort_command(ABORT_NORMAL);
        }
        return text;
    };
    read_enumerations(table(enumerations), &im.tables);
    read_que_keys(table(que_keys), &im.tables);
    const bool has_variables = read_variables(&source, &im.tables);
    report_line_ends(path, source);  // the whole source has been read
    if (!has_variables) {
        print_message("ravona_msg", msg::ravona::tdc_no_variables, path);
        abort_command(ABORT_NORMAL);
    }
    source.position = 0;
    console_print("\n");
    im.tables.picture_name = picture_name(path);
    im.sym_dir = sym_dir;
    im.path = path;
    im.translator.warn = [](const std::string& w) { console_print(w.c_str()); };

    // The picture goes into the open drawing: ask before adding to unsaved work.
    if (drawing_has_unsaved_changes() && is_interactive() &&
        !gfxMessageConfirm("app_msg", msg::app::import_into_unsaved_drawing))
        abort_command(ABORT_NORMAL);
    note_existing_entities();

    tdc_conditional_pass(&source);
    source.position = 0;
    tdc_subpicture_pass(&source);
    if (const int failed = failed_symbol_files()) {
        console_print(("\nThe import of " + std::string(path) + " failed: " + std::to_string(failed) + " symbol file" +
                       (failed == 1 ? "" : "s") + " could not be written (see above); the drawing is unchanged.\n")
                          .c_str());
        abort_command(ABORT_NORMAL);
    }
    source.position = 0;
    tdc_setup_picture();
    tdc_picture_pass(&source);
    report_reading(path, source);
}

void tdc_register_commands() { register_command_handler("intdc", intdc); }
