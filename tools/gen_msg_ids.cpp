// Writes the header of named catalogue entries: for every message catalogue
// of the data folder (a file named <c>_msg), a namespace msg::<c> with one
// constant per named message (msg::kelda::pick_terminals, 216), typed by its
// catalogue: an msg::Id<msg::kelda_msg> (platform/lumsys/msgid.h), so that a
// name handed to a call of another catalogue does not compile.
//
// A message is named by a line "#: name" directly above it. The program's
// catalogue reader skips the line as a comment, so the names cost it nothing;
// here they are held to a few rules, and a slip fails the build instead of
// naming the wrong text:
//  - a name is lower case, letters, digits and '_', starting with a letter,
//    and not a C++ keyword;
//  - a name line stands directly above a message line ("number text", read
//    as the program reads it), not above a blank line, a comment, another
//    name or the end of the file;
//  - a name is given once in its catalogue, and the message it names is the
//    one the program keeps (the first of a number given twice).
//
//   gen_msg_ids <data folder> <header>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/lumsys/msgtext_parse.h"
#include "tools/cpp_keywords.h"
#include "tools/write_if_changed.h"

namespace fs = std::filesystem;

namespace {

bool is_name(const std::string& s) {
    if (s.empty() || s[0] < 'a' || s[0] > 'z' || is_cpp_keyword(s)) return false;
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; });
}

std::string trimmed(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// The number of a message line as the program's reader takes it, or -1.
int message_number(const std::string& line) {
    const std::string t = trimmed(line);
    if (t.empty() || t[0] == '#') return -1;
    int n = -1;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), n);
    if (r.ec != std::errc() || n < 0) return -1;
    if (r.ptr != t.data() + t.size() && *r.ptr != ' ' && *r.ptr != '\t') return -1;
    return n;
}

struct Entry {
    std::string name;
    int number;
};

// The named entries of one catalogue, in file order; false (with the fault on
// the error output) when the names break a rule.
bool read_names(const fs::path& path, std::vector<Entry>& entries) {
    const std::string file = path.filename().string();
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) {
        std::fprintf(stderr, "gen_msg_ids: %s does not read\n", path.string().c_str());
        return false;
    }
    std::vector<std::string> lines;
    std::istringstream s(text);
    for (std::string l; std::getline(s, l);) lines.push_back(l);

    // What the program reads, so that a name stands for the text it shows.
    MsgCatalogue shown;
    std::istringstream again(text);
    msg_parse_catalogue(again, file.c_str(), &shown);

    std::map<std::string, size_t> named_at;  // name -> line number
    std::set<int> numbers;                   // message numbers met so far
    bool ok = true;
    auto refuse = [&](size_t line_no, const std::string& why) {
        std::fprintf(stderr, "%s:%zu: %s\n", path.string().c_str(), line_no, why.c_str());
        ok = false;
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string t = trimmed(lines[i]);
        if (t.rfind("#:", 0) != 0) {
            const int n = message_number(lines[i]);
            if (n >= 0) numbers.insert(n);
            continue;
        }
        const std::string name = trimmed(t.substr(2));
        if (!is_name(name)) {
            refuse(i + 1, "\"" + name + "\" is not a name (lower case letters, digits and '_', not a keyword)");
            continue;
        }
        const auto [at, fresh] = named_at.emplace(name, i + 1);
        if (!fresh)
            refuse(i + 1, "the name " + name + " is given twice (first at line " + std::to_string(at->second) + ")");
        const int n = i + 1 < lines.size() ? message_number(lines[i + 1]) : -1;
        if (n < 0) {
            refuse(i + 1, "the name " + name + " does not stand directly above a message line");
            continue;
        }
        if (numbers.count(n)) {
            refuse(i + 1, "the name " + name + " stands above message " + std::to_string(n) +
                              ", which is given earlier in the catalogue; the program shows the first one");
            continue;
        }
        if (!shown.count(n)) {
            refuse(i + 1, "the name " + name + " stands above a line the program does not read as message " +
                              std::to_string(n));
            continue;
        }
        if (fresh) entries.push_back({name, n});
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: gen_msg_ids <data folder> <header>\n");
        return 2;
    }
    std::vector<fs::path> catalogues;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(argv[1], ec)) {
        const std::string name = e.path().filename().string();
        if (e.is_regular_file() && name.size() > 4 && name.compare(name.size() - 4, 4, "_msg") == 0)
            catalogues.push_back(e.path());
    }
    if (ec || catalogues.empty()) {
        std::fprintf(stderr, "gen_msg_ids: no message catalogue in %s\n", argv[1]);
        return 1;
    }
    std::sort(catalogues.begin(), catalogues.end());

    std::string text =
        "// Generated by tools/gen_msg_ids.cpp from the message catalogues of the data\n"
        "// folder; do not edit. msg::<c>::<name> is the number of the message that the\n"
        "// line \"#: name\" stands above in the catalogue <c>_msg.\n"
        "#pragma once\n\n#include \"platform/lumsys/msgid.h\"\n\nnamespace msg {\n";
    bool ok = true;
    for (const fs::path& path : catalogues) {
        const std::string file = path.filename().string();
        const std::string space = file.substr(0, file.size() - 4);
        if (!is_name(space)) {
            std::fprintf(stderr, "gen_msg_ids: the catalogue %s has no name usable in C++\n", file.c_str());
            ok = false;
            continue;
        }
        std::vector<Entry> entries;
        if (!read_names(path, entries)) ok = false;
        text += "struct " + file + " {\n    static constexpr const char* file = \"" + file + "\";\n};\n";
        text += "namespace " + space + " {\n";
        for (const Entry& e : entries)
            text += "inline constexpr Id<" + file + "> " + e.name + "{" + std::to_string(e.number) + "};\n";
        text += "}  // namespace " + space + "\n";
    }
    // Every catalogue by its file name, for what looks at them all.
    text += "inline constexpr const char* catalogues[] = {";
    for (size_t i = 0; i < catalogues.size(); ++i)
        text += (i ? ", \"" : "\"") + catalogues[i].filename().string() + "\"";
    text += "};\n";
    text += "}  // namespace msg\n";
    if (!ok) return 1;

    // Written only when it changes, so that an edit of a catalogue's texts
    // recompiles nothing.
    return write_if_changed(argv[2], text) ? 0 : 1;
}
