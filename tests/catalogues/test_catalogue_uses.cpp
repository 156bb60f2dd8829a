// Every catalogue number the program asks for is in its catalogue.
//
// The numbers are gathered from the sources themselves, so that a new use of
// an entry nobody wrote fails here rather than showing an empty prompt:
//  - calls that name a catalogue ("kelda_msg", or a constant holding such a
//    name) followed by a number: print_message, msg_text, gfxMessageBox, ...;
//  - the functions that take a number of one catalogue (kNumberTakers);
//  - constants named as prompts (PROMPT_..., k...Prompt...): kelda_msg numbers;
//  - the help numbers of the button tables (kHelpTables) and of the
//    modifier files (intf_msg).
// A number is a literal, a named entry msg::<c>::<name> (cmdproc/msg_ids.h),
// a constant of the same file or of a project header it includes
// (enumerators and constexpr integers, given a number or a named entry), or a
// choice between such (c ? a : b). Anything else is a value handed on from a
// caller, whose own numbers are gathered where they are written. A named
// entry must be of the catalogue its call asks: print_message("app_msg",
// msg::kelda::...) fails, as does a msg:: name the header does not hold, and
// so does a number kept under a name of the source's own (enum { PROMPT_X =
// 120 }): the catalogue names its entries. Every prompt is looked up,
// whatever its number, and one above 500 handed to an identification
// routine fails even when the catalogue held it, since those routines show
// no prompt above 500.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "cmdproc/msg_ids.h"
#include "msg_header.h"
#include "tests/support/source_text.h"

namespace fs = std::filesystem;

namespace {

const fs::path kRoot = QUARN_SOURCE_ROOT;

const char* const kCatalogues[] = {"app_msg", "kelda_msg", "intf_msg", "dxf_msg", "ravona_msg", "kmac_msg"};

// The highest prompt the identification routines show: above it they print
// "(IDENTS prompt not mapped yet)" in its place.
constexpr long kHighestShownPrompt = 500;

// Functions whose argument `arg` (0-based) is a number of `catalogue`, and
// the highest number they show (0: any).
struct NumberTaker {
    const char* function;
    int arg;
    const char* catalogue;
    long highest = 0;
};
const NumberTaker kNumberTakers[] = {
    {"prompt_show_msg", 0, "kelda_msg"},
    {"identify_locations", 3, "kelda_msg", kHighestShownPrompt},
    {"identify_entities", 3, "kelda_msg", kHighestShownPrompt},
    {"identify_views", 2, "kelda_msg", kHighestShownPrompt},
    {"pick_entities_or_end", 2, "kelda_msg", kHighestShownPrompt},
    {"message_box", 0, "kelda_msg"},
    {"show_box", 0, "kelda_msg"},
    {"refuse_at", 0, "kelda_msg"},
    {"report_error", 0, "kmac_msg"},
    {"report_load_error", 1, "kmac_msg"},
    {"prompt_refuse_msg", 0, "kelda_msg"},
    {"refuse", 0, "kelda_msg"},
};

// Tables of buttons whose field `field` is a help number of `catalogue`.
struct HelpTable {
    const char* row_type;
    int field;
    const char* catalogue;
};
const HelpTable kHelpTables[] = {{"IdentsButton", 3, "intf_msg"}, {"SideButton", 2, "kelda_msg"}};

std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A catalogue number, and for a named entry its catalogue and name.
struct Number {
    long value;
    std::string catalogue;  // "kelda_msg" for msg::kelda::..., empty for a bare number
    std::string name;
    std::string local = {};  // the constant of the sources that gives a bare number
};
using Constants = std::map<std::string, Number>;

// "msg::kelda::pick_terminals" -> 216 of kelda_msg, from the generated header.
const std::map<std::string, Number>& named_entries() {
    static const std::map<std::string, Number> names = [] {
        std::map<std::string, Number> out;
        for (const auto& [name, number] : msg_header_names())
            out["msg::" + name] = {number, name.substr(0, name.find(':')) + "_msg", "msg::" + name};
        return out;
    }();
    return names;
}

// The value of a constant: a number or a named entry the header holds.
bool constant_value(const std::string& text, Number& out) {
    if (text.rfind("msg::", 0) != 0) {
        out = {std::stol(text), "", ""};
        return true;
    }
    const auto it = named_entries().find(text);
    if (it == named_entries().end()) return false;
    out = it->second;
    return true;
}

// Enumerators and constexpr integers given a number or a named entry, and
// names bound to a catalogue name (const char* kApp = "app_msg").
void read_constants(const std::string& t, Constants& numbers, std::map<std::string, std::string>& catalogue_names) {
    static const std::regex enum_body(R"re(enum[^{;]*\{([^}]*)\})re");
    static const std::regex enumerator(R"re((\w+)\s*=\s*(-?\d+|msg::\w+::\w+)\s*(?=,|$))re");
    static const std::regex constant(
        R"re(constexpr\s+(?:int|int16_t|int32_t|long)\s+(\w+)\s*=\s*(-?\d+|msg::\w+::\w+)\s*;)re");
    static const std::regex catalogue_name(R"re((\w+)\s*=\s*"(\w+_msg)"\s*;)re");
    Number n;
    for (auto m = std::sregex_iterator(t.begin(), t.end(), enum_body); m != std::sregex_iterator(); ++m) {
        const std::string body = (*m)[1];
        for (auto e = std::sregex_iterator(body.begin(), body.end(), enumerator); e != std::sregex_iterator(); ++e)
            if (constant_value((*e)[2], n)) numbers[(*e)[1]] = n;
    }
    for (auto m = std::sregex_iterator(t.begin(), t.end(), constant); m != std::sregex_iterator(); ++m)
        if (constant_value((*m)[2], n)) numbers[(*m)[1]] = n;
    for (auto m = std::sregex_iterator(t.begin(), t.end(), catalogue_name); m != std::sregex_iterator(); ++m)
        catalogue_names[(*m)[1]] = (*m)[2];
}

// The arguments of a call whose '(' is at `open`, split at top-level commas.
std::vector<std::string> call_arguments(const std::string& t, size_t open) {
    std::vector<std::string> args;
    std::string cur;
    int depth = 0;
    for (size_t i = open + 1; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '"' || c == '\'') {
            const size_t start = i;
            for (++i; i < t.size() && t[i] != c; ++i)
                if (t[i] == '\\') ++i;
            cur.append(t, start, i - start + 1);
            continue;
        }
        if (c == '(' || c == '[' || c == '{') ++depth;
        if (c == ')' || c == ']' || c == '}') {
            if (depth == 0) {
                args.push_back(cur);
                return args;
            }
            --depth;
        }
        if (c == ',' && depth == 0) {
            args.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    return args;
}

std::string trim(std::string s) {
    while (!s.empty() && (std::isspace(static_cast<unsigned char>(s.back())) || s.back() == ')')) s.pop_back();
    size_t b = 0;
    while (b < s.size() && (std::isspace(static_cast<unsigned char>(s[b])) || s[b] == '(')) ++b;
    return s.substr(b);
}

// The numbers an argument can be: a literal, a named entry, a known
// constant, or each branch of a choice. Empty when the value comes from
// elsewhere.
std::vector<Number> numbers_of(const std::string& expression, const Constants& constants) {
    std::vector<std::string> branches;
    const size_t q = expression.find('?');
    if (q == std::string::npos) {
        branches.push_back(expression);
    } else {
        std::string rest = expression.substr(q + 1), cur;
        for (size_t i = 0; i < rest.size(); ++i) {
            const char c = rest[i];
            if (c == ':' && i + 1 < rest.size() && rest[i + 1] == ':') {  // a qualified name goes on
                cur += "::";
                ++i;
            } else if (c == '?' || c == ':') {
                branches.push_back(cur);
                cur.clear();
            } else {
                cur += c;
            }
        }
        branches.push_back(cur);
    }
    static const std::regex literal(R"re(-?\d+)re");
    static const std::regex name(R"re([A-Za-z_]\w*(::\w+)*)re");
    std::vector<Number> out;
    for (std::string b : branches) {
        b = trim(b);
        if (std::regex_match(b, literal)) {
            out.push_back({std::stol(b), "", ""});
        } else if (b.rfind("msg::", 0) == 0) {
            const auto it = named_entries().find(b);
            if (it != named_entries().end()) out.push_back(it->second);
        } else if (std::regex_match(b, name)) {
            const std::string last = b.substr(b.rfind(':') == std::string::npos ? 0 : b.rfind(':') + 1);
            auto it = constants.find(last);
            if (it == constants.end()) continue;
            out.push_back(it->second);
            if (it->second.catalogue.empty()) out.back().local = b;
        }
    }
    return out;
}

struct Use {
    std::string catalogue;
    long number;
    std::string where;
};

class Scanner {
public:
    std::vector<Use> uses;
    std::set<std::string> wrong_catalogue;  // "where: msg::app::... handed to a call of kelda_msg"
    std::set<std::string> unknown_names;    // "where: msg::kelda::..." the header does not hold
    std::set<std::string> local_numbers;    // "where: PROMPT_X = 120 of kelda_msg": a number kept under a local name
    std::set<std::string> unshown;          // "where: identify_views prompt 999": above what the call shows

    void scan_source(const fs::path& path) {
        const std::string text = strip_comments(read_all(path));
        Constants constants;
        std::map<std::string, std::string> catalogue_names;
        read_constants(text, constants, catalogue_names);
        // Constants of the project headers it includes, its own first.
        static const std::regex include(R"re(#include\s+"([^"]+)")re");
        for (auto m = std::sregex_iterator(text.begin(), text.end(), include); m != std::sregex_iterator(); ++m) {
            const fs::path header = kRoot / std::string((*m)[1]);
            if (!fs::exists(header)) continue;
            Constants more;
            read_constants(strip_comments(read_all(header)), more, catalogue_names);
            constants.insert(more.begin(), more.end());
        }
        const std::string where = fs::relative(path, kRoot).string();
        scan_calls(text, constants, catalogue_names, where);
        scan_named_entries(text, where);
        scan_prompt_constants(text, where);
        scan_help_tables(text, where);
    }

    void scan_modifier_file(const fs::path& path) {
        static const std::regex help(R"re((?:^|\s)(?:help|arg)=(\d+))re");
        const std::string text = read_all(path);
        for (auto m = std::sregex_iterator(text.begin(), text.end(), help); m != std::sregex_iterator(); ++m)
            add("intf_msg", std::stol((*m)[1]), fs::relative(path, kRoot).string());
    }

private:
    void add(const std::string& catalogue, long number, const std::string& where) {
        if (number > 0) uses.push_back({catalogue, number, where});
    }

    void add(const std::string& catalogue, const Number& n, const std::string& where) {
        if (!n.local.empty() && n.value > 0)
            local_numbers.insert(where + ": " + n.local + " = " + std::to_string(n.value) + " of " + catalogue);
        if (n.catalogue.empty() || n.catalogue == catalogue) add(catalogue, n.value, where);
        else wrong_catalogue.insert(where + ": " + n.name + " handed to a call of " + catalogue);
    }

    void scan_named_entries(const std::string& t, const std::string& where) {
        static const std::regex entry(R"re(\bmsg::\w+::\w+)re");
        for (auto m = std::sregex_iterator(t.begin(), t.end(), entry); m != std::sregex_iterator(); ++m)
            if (!named_entries().count(m->str())) unknown_names.insert(where + ": " + m->str());
    }

    void scan_calls(const std::string& t, const Constants& constants,
                    const std::map<std::string, std::string>& catalogue_names, const std::string& where) {
        static const std::regex call(R"re(([A-Za-z_]\w*)\s*\()re");
        for (auto m = std::sregex_iterator(t.begin(), t.end(), call); m != std::sregex_iterator(); ++m) {
            const std::string function = (*m)[1];
            const size_t open = static_cast<size_t>(m->position(0) + m->length(0) - 1);
            std::vector<std::string> args;
            bool have_args = false;
            auto arguments = [&]() -> const std::vector<std::string>& {
                if (!have_args) args = call_arguments(t, open);
                have_args = true;
                return args;
            };
            for (const NumberTaker& taker : kNumberTakers) {
                if (function != taker.function) continue;
                const auto& a = arguments();
                if (static_cast<int>(a.size()) <= taker.arg) continue;
                for (const Number& n : numbers_of(a[taker.arg], constants)) {
                    add(taker.catalogue, n, where);
                    if (taker.highest > 0 && n.value > taker.highest)
                        unshown.insert(where + ": " + function + " prompt " + std::to_string(n.value));
                }
            }
            // f("app_msg", n, ...) and f(kApp, n, ...).
            const std::string rest = t.substr(open + 1, 64);
            static const std::regex first_arg(R"re(^\s*(?:"(\w+_msg)"|([A-Za-z_]\w*))\s*,)re");
            std::smatch fm;
            if (!std::regex_search(rest, fm, first_arg)) continue;
            std::string catalogue = fm[1];
            if (catalogue.empty()) {
                auto it = catalogue_names.find(fm[2]);
                if (it == catalogue_names.end()) continue;
                catalogue = it->second;
            }
            const auto& a = arguments();
            if (a.size() < 2) continue;
            for (const Number& n : numbers_of(a[1], constants)) add(catalogue, n, where);
        }
    }

    void scan_prompt_constants(const std::string& t, const std::string& where) {
        static const std::regex prompt(R"re(\b(PROMPT_\w+|k\w*Prompt\w*)\s*=\s*(-?\d+)\b)re");
        for (auto m = std::sregex_iterator(t.begin(), t.end(), prompt); m != std::sregex_iterator(); ++m) {
            const long n = std::stol((*m)[2]);
            add("kelda_msg", n, where);
            if (n > 0)
                local_numbers.insert(where + ": " + std::string((*m)[1]) + " = " + std::to_string(n) + " of kelda_msg");
        }
    }

    void scan_help_tables(const std::string& t, const std::string& where) {
        for (const HelpTable& table : kHelpTables) {
            const std::regex head(std::string(table.row_type) + R"re(\s+\w+\s*\[\s*\]\s*=\s*\{)re");
            for (auto m = std::sregex_iterator(t.begin(), t.end(), head); m != std::sregex_iterator(); ++m) {
                size_t i = static_cast<size_t>(m->position(0) + m->length(0));
                while (i < t.size()) {
                    while (i < t.size() && t[i] != '{' && t[i] != '}') ++i;
                    if (i >= t.size() || t[i] == '}') break;
                    const std::vector<std::string> fields = call_arguments(t, i);
                    if (static_cast<int>(fields.size()) > table.field) {
                        const std::string f = trim(fields[table.field]);
                        if (std::regex_match(f, std::regex(R"re(\d+)re"))) add(table.catalogue, std::stol(f), where);
                        else if (f.rfind("msg::", 0) == 0)
                            for (const Number& n : numbers_of(f, {})) add(table.catalogue, n, where);
                    }
                    i = t.find('}', i) + 1;
                }
            }
        }
    }
};

std::set<long> catalogue_numbers(const char* name) {
    std::set<long> out;
    std::ifstream in(kRoot / "data" / name);
    std::string line;
    while (std::getline(in, line)) {
        size_t i = 0;
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) out.insert(std::stol(line.substr(i)));
    }
    return out;
}

Scanner scan_program() {
    Scanner s;
    // The program's own sources: not the tests, benchmarks or fuzz harnesses.
    static const std::set<std::string> kLeftOut = {"tests", "bench", "fuzz", "build", "tools", "cmake", "docs"};
    for (auto it = fs::recursive_directory_iterator(kRoot); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& p = it->path();
        if (it->is_directory()) {
            const std::string name = p.filename().string();
            if (it.depth() == 0 && (kLeftOut.count(name) || name.rfind("build", 0) == 0 || name[0] == '.'))
                it.disable_recursion_pending();
            continue;
        }
        const std::string ext = p.extension().string();
        if (ext == ".cpp" || ext == ".h") s.scan_source(p);
    }
    for (const auto& e : fs::directory_iterator(kRoot / "data" / "mods"))
        if (e.is_regular_file()) s.scan_modifier_file(e.path());
    return s;
}

TEST(CatalogueUses, EveryNumberTheProgramAsksForIsInItsCatalogue) {
    const Scanner s = scan_program();
    std::map<std::string, std::set<long>> have;
    for (const char* c : kCatalogues) have[c] = catalogue_numbers(c);
    std::map<std::string, int> found;
    std::set<std::string> missing;
    for (const Use& u : s.uses) {
        ASSERT_TRUE(have.count(u.catalogue)) << u.where << " names the unknown catalogue " << u.catalogue;
        ++found[u.catalogue];
        if (!have[u.catalogue].count(u.number))
            missing.insert(u.catalogue + " " + std::to_string(u.number) + " (" + u.where + ")");
    }
    EXPECT_EQ(missing, std::set<std::string>{}) << "entries the program asks for but its catalogues do not hold";
    EXPECT_EQ(s.wrong_catalogue, std::set<std::string>{}) << "named entries handed to a call of another catalogue";
    EXPECT_EQ(s.unknown_names, std::set<std::string>{}) << "msg:: names that no catalogue gives";
    EXPECT_EQ(s.unshown, std::set<std::string>{})
        << "prompts above " << kHighestShownPrompt << ", which the identification routines do not show";
    EXPECT_EQ(s.local_numbers, std::set<std::string>{})
        << "catalogue numbers kept under a name of their own: give the entry a \"#: name\" line in its catalogue and "
           "use msg::<catalogue>::<name>";
    // The scan itself must see the program: every catalogue is used.
    for (const char* c : kCatalogues) EXPECT_GT(found[c], 0) << "no use of " << c << " found";
    EXPECT_GT(found["kelda_msg"], 100);
    EXPECT_GT(found["app_msg"], 100);
}

// The scanner finds the forms it promises and nothing in comments.
TEST(CatalogueUses, ScannerReadsEachFormOfUse) {
    const fs::path dir = fs::temp_directory_path() / ("quarn_catalogue_uses_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path file = dir / "sample.cpp";
    std::ofstream(file) << "enum : int { PROMPT_PICK = 401, MSG_DONE = 7 };\n"
                           "constexpr int kHatchPrompt = 402;\n"
                           "constexpr int kMsgWide = 8;\n"
                           "constexpr int kPickThem = msg::kelda::pick_terminals;\n"
                           "void f(int n, bool b) {\n"
                           "    const char* kApp = \"app_msg\";\n"
                           "    print_message(\"dxf_msg\", MSG_DONE, n);\n"
                           "    print_message(kApp, b ? 9 : kMsgWide);\n"
                           "    msg_text(\"ravona_msg\", n, s);  // handed on: not a number here\n"
                           "    // print_message(\"app_msg\", 999);\n"
                           "    identify_entities(-1, 1, 0, 403, nullptr, nullptr);\n"
                           "    identify_locations(-1, 1, 0, -1, nullptr, \"x\");\n"
                           "    prompt_show_msg(b ? 404 : 405);\n"
                           "    identify_views(1, 0, 999);\n"
                           "    print_message(\"app_msg\", msg::app::no_such_viewport, n);\n"
                           "    identify_entities(-1, 1, 0, kPickThem, nullptr, nullptr);\n"
                           "    print_message(\"dxf_msg\", b ? msg::dxf::binary_file : msg::kelda::pick_entities);\n"
                           "    pick_locations(1, 0, msg::kelda::no_such_entry, 0);\n"
                           "}\n"
                           "const IdentsButton kBar[] = {{0, 1, 0, 450}, {-1, 0, 0, 0}};\n";
    Scanner s;
    s.scan_source(file);
    std::set<std::string> got;
    for (const Use& u : s.uses) got.insert(u.catalogue + " " + std::to_string(u.number));
    std::set<std::string> want = {"kelda_msg 401", "kelda_msg 402", "dxf_msg 7",     "app_msg 9",     "app_msg 8",
                                  "kelda_msg 403", "kelda_msg 404", "kelda_msg 405", "kelda_msg 999", "intf_msg 450"};
    const std::set<std::string> named = {"kelda_msg " + std::to_string(msg::kelda::pick_terminals),
                                         "app_msg " + std::to_string(msg::app::no_such_viewport),
                                         "dxf_msg " + std::to_string(msg::dxf::binary_file)};
    want.insert(named.begin(), named.end());
    EXPECT_EQ(got, want);
    const std::string where = fs::relative(file, kRoot).string();
    EXPECT_EQ(s.wrong_catalogue,
              std::set<std::string>{where + ": msg::kelda::pick_entities handed to a call of dxf_msg"});
    EXPECT_EQ(s.unknown_names, std::set<std::string>{where + ": msg::kelda::no_such_entry"});
    EXPECT_EQ(s.unshown, std::set<std::string>{where + ": identify_views prompt 999"});
    const std::set<std::string> local = {
        where + ": MSG_DONE = 7 of dxf_msg", where + ": PROMPT_PICK = 401 of kelda_msg",
        where + ": kHatchPrompt = 402 of kelda_msg", where + ": kMsgWide = 8 of app_msg"};
    EXPECT_EQ(s.local_numbers, local);
    fs::remove_all(dir);
}

}  // namespace
