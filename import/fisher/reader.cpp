// The Fisher field and record reader.
//
// A field is read character by character in one of two states, plain and
// quoted. Plain: blanks and tabs are skipped, a comma ends the field, a
// double quote opens quoting when it is the field's first character (any
// other is dropped). Quoted: everything is kept up to the closing quote.
// In both states line ends are skipped, except that a line end after a
// plain field that reads exactly "END" makes the field the end marker, and
// a backslash takes the next character literally ("n" a line feed, "t" a
// tab) after skipping the line ends that follow it. The end of the bytes
// ends every loop, so no input can keep the reader going.
#include "import/fisher/fisher_reader.h"

#include <cstdio>
#include <cstring>

#include "platform/lumsys/lumsys.h"

namespace {

struct Keyword {
    const char* name;
    int id;
    int fields;
};

constexpr Keyword kKeywords[] = {
    {"INFORMATION", FISHER_INFORMATION, 5}, {"END", FISHER_END, 0},
    {"DISPLAY", FISHER_DISPLAY, 13},        {"DISPLAY_PDF", FISHER_DISPLAY_PDF, 6},
    {"COND_COLOR", FISHER_COND_COLOR, 999},
};

bool is_line_end(char c) { return c == '\n' || c == '\r'; }

// Consumes one byte, counting lines.
char take(FisherSource& in) {
    char c = in.text[in.pos++];
    if (c == '\n') ++in.line;
    return c;
}

}  // namespace

const std::string& FisherRecord::field(int i) const {
    static const std::string empty;
    return i >= 0 && i < count() ? fields[static_cast<size_t>(i)] : empty;
}

FisherField fisher_read_field(FisherSource& in, std::string& out) {
    out.clear();
    bool quoted = false, was_quoted = false;
    const size_t n = in.text.size();
    while (in.pos < n) {
        char c = take(in);
        if (is_line_end(c)) {
            if (!quoted && !was_quoted && out == "END") {
                // The rest of a CR LF pair belongs to this line end.
                if (c == '\r' && in.pos < n && in.text[in.pos] == '\n') take(in);
                return FisherField::END_MARKER;
            }
            continue;
        }
        if (c == '\\') {
            while (in.pos < n && is_line_end(in.text[in.pos])) take(in);
            if (in.pos >= n) return FisherField::END_OF_FILE;
            char next = take(in);
            out += next == 'n' ? '\n' : next == 't' ? '\t' : next;
            continue;
        }
        if (quoted) {
            if (c == '"') quoted = false;
            else out += c;
            continue;
        }
        if (c == ',') return FisherField::VALUE;
        if (c == ' ' || c == '\t') continue;
        if (c == '"') {
            if (out.empty() && !was_quoted) quoted = was_quoted = true;
            continue;
        }
        out += c;
    }
    return !was_quoted && out == "END" ? FisherField::END_MARKER : FisherField::END_OF_FILE;
}

FisherRead fisher_read_record(FisherSource& in, FisherRecord* out) {
    out->id = 0;
    out->fields.clear();
    std::string text;
    FisherField r = fisher_read_field(in, text);
    out->line = in.line;
    if (r == FisherField::END_OF_FILE) return FisherRead::END_OF_FILE;
    if (r == FisherField::END_MARKER) {
        out->id = FISHER_END;
        return FisherRead::RECORD;
    }
    const Keyword* k = nullptr;
    for (const Keyword& row : kKeywords)
        if (text == row.name) k = &row;
    if (!k) {
        out->fields.push_back(std::move(text));
        return FisherRead::UNKNOWN_KEYWORD;
    }
    out->id = k->id;
    for (int i = 0; i < k->fields; ++i) {
        r = fisher_read_field(in, text);
        if (r != FisherField::VALUE) break;
        out->fields.push_back(text);
    }
    return FisherRead::RECORD;
}

std::vector<std::string> fisher_split_params(std::string_view text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t tab = text.find('\t', start);
        if (tab == std::string_view::npos) {
            out.emplace_back(text.substr(start));
            return out;
        }
        out.emplace_back(text.substr(start, tab - start));
        start = tab + 1;
    }
}

bool fisher_read_file(const std::string& path, std::string* out, size_t limit) {
    out->clear();
    FILE* f = gfxOpenInputFile(path.c_str(), "rb");
    if (!f) return false;
    char buf[65536];
    bool ok = true;
    for (;;) {
        size_t got = std::fread(buf, 1, sizeof buf, f);
        if (got) {
            if (out->size() + got > limit) {
                ok = false;
                break;
            }
            out->append(buf, got);
        }
        if (got < sizeof buf) {
            if (std::ferror(f)) ok = false;
            break;
        }
    }
    std::fclose(f);
    return ok;
}
