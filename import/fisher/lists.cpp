// The side files of FISHER_HOME: the tag cross-reference (read at the start
// of an import, written anew at its end) and the four list files the
// builders consult. Each list file is read once into lines; a look-up walks
// the lines from the top, as a rewound file would be read.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "cmdproc/console.h"
#include "cmdproc/fileerror.h"
#include "cmdproc/msg_ids.h"
#include "cmdproc/runner.h"
#include "filecmd/filecmd.h"
#include "import/fisher/fisher.h"
#include "import/fisher/fisher_internal.h"
#include "import/tdc/reader.h"
#include "platform/lumsys/lumsys.h"
#include "platform/lumtrend/lumtrend.h"
#include "platform/lumwin/lumwin.h"

namespace {

// The commit marker of the pair tag_graphic.txt and tag_list.txt.
constexpr char kListsCommit[] = "tag_lists.commit";

// The blank-separated words of a line (quoted texts as one word).
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    LexToken* list = gfxTokenize(line.c_str(), nullptr);
    for (LexToken* t = list; t && t->kind != LEX_END; t = t->next) out.emplace_back(t->text ? t->text : "");
    gfxFreeLexToken(&list);
    return out;
}

bool tag_less(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; }

// The first line whose first word, as a pattern, matches the tag and that
// has at least `need` words.
const std::vector<std::string>* first_match(const FisherLists::Lines& lines, const std::string& tag, size_t need) {
    for (const std::vector<std::string>& w : lines)
        if (w.size() >= need && gfxPatternMatch(tag.c_str(), w[0].c_str())) return &w;
    return nullptr;
}

FisherLists::Lines read_lines(const std::string& home, const char* name) {
    std::string text;
    if (!fisher_read_file(path_join(home, name), &text)) return {};
    FisherLists::Lines out;
    for (const std::string& line : tdc::split_lines(text)) out.push_back(words(line));
    return out;
}

void insert_tag(FisherLists& lists, const std::string& tag, const std::string& picture) {
    auto at = std::lower_bound(lists.xref.begin(), lists.xref.end(), tag,
                               [](const auto& pair, const std::string& t) { return tag_less(pair.first, t); });
    if (at != lists.xref.end() && strcasecmp(at->first.c_str(), tag.c_str()) == 0) return;
    lists.xref.insert(at, {tag, picture});
}

}  // namespace

bool fisher_open_lists(FisherLists& lists, const char* home, const std::string& picture) {
    if (!home) return false;
    fisher_finish_lists(home);
    lists = FisherLists{};
    lists.home = home;
    std::string text;
    if (fisher_read_file(path_join(lists.home, "tag_graphic.txt"), &text)) {
        // A count, then pairs; the count is believed only as far as the
        // pairs really stand in the file.
        std::vector<std::string> w;
        size_t start = 0;
        while (start < text.size()) {
            size_t b = text.find_first_not_of(" \t\r\n", start);
            if (b == std::string::npos) break;
            size_t e = text.find_first_of(" \t\r\n", b);
            if (e == std::string::npos) e = text.size();
            w.push_back(text.substr(b, e - b));
            start = e;
        }
        long count = w.empty() ? 0 : std::strtol(w[0].c_str(), nullptr, 10);
        for (long i = 0; i < count && size_t(2 * i + 2) < w.size(); ++i)
            insert_tag(lists, w[size_t(2 * i + 1)], w[size_t(2 * i + 2)]);
    }
    lists.alarm = read_lines(lists.home, "alarm_cond.txt");
    lists.dsr = read_lines(lists.home, "dsr.txt");
    lists.dpl = read_lines(lists.home, "dpl.txt");
    lists.graphics = read_lines(lists.home, "graphic_list.txt");
    lists.picture = picture;
    return true;
}

// An object without a tag has nothing to cross-reference.
void fisher_note_tag(FisherLists& lists, const std::string& tag) {
    if (!tag.empty()) insert_tag(lists, tag, lists.picture);
}

// Both files are replaced whole and as one pair (gfxReplaceTogether): a
// failure or a kill before the commit marker stands leaves both old files,
// and one after it leaves the marker, which the next import or start
// carries out first, so the pair is never found half old and half new.
// A pair is words between blanks, so a tag or picture name holding white
// space would shift every pair after it when the file is read again: such a
// pair is left out, with a line naming it.
bool fisher_save_lists(const FisherLists& lists) {
    const std::string graphic = path_join(lists.home, "tag_graphic.txt");
    const std::string list = path_join(lists.home, "tag_list.txt");
    auto blank = [](const std::string& w) { return w.find_first_of(" \t\r\n\v\f") != std::string::npos; };
    std::string pairs, tags;
    int count = 0;
    for (const auto& [tag, picture] : lists.xref) {
        if (tag.empty()) continue;
        if (blank(tag) || blank(picture)) {
            console_print(("The tag \"" + tag + "\" of the picture \"" + picture +
                           "\" holds white space and is left out of " + graphic + ".\n")
                              .c_str());
            continue;
        }
        pairs += tag + " " + picture + "\n";
        tags += tag + "\n";
        ++count;
    }
    const std::string counted = std::to_string(count) + "\n" + pairs;
    const int bad = gfxReplaceTogether({{graphic, counted}, {list, tags}}, path_join(lists.home, kListsCommit));
    if (bad < 0) return true;
    const std::string& path = bad == 0 ? graphic : list;
    report_file_problem(FileUse::write, path.c_str(), errno);
    return false;
}

void fisher_finish_lists(const char* home) {
    if (!home || !*home) return;
    gfxRollForward(path_join(home, kListsCommit),
                   {path_join(home, "tag_graphic.txt"), path_join(home, "tag_list.txt")});
}

AniData* fisher_alarm_condition(const FisherLists& lists, const std::string& tag) {
    const std::vector<std::string>* found = first_match(lists.alarm, tag, 1);
    if (!found) return nullptr;
    const std::vector<std::string>& w = *found;
    auto* ani = new AniData();
    ani->variable = new AniVariable();
    ani->variable->variable = rvCopyText("*");
    const size_t pairs = (w.size() - 1) / 2;
    if (pairs) {
        ani->rows = new AniItem[pairs];
        ani->row_count = static_cast<int32_t>(pairs);
        for (size_t k = 0; k < pairs; ++k) {
            AniItem& row = ani->rows[k];
            row.value = static_cast<int32_t>(k);
            row.match = 2;
            row.condition = rvCopyText(w[1 + 2 * k].c_str());
            row.shown = rvCopyText(w[2 + 2 * k].c_str());
            row.colour = row.colour2 = -1000;
        }
    }
    return ani;
}

std::optional<std::string> fisher_dsr_panel(const FisherLists& lists, const std::string& tag) {
    const std::vector<std::string>* w = first_match(lists.dsr, tag, 2);
    if (!w) return std::nullopt;
    return (*w)[1];
}

int fisher_display_format(const FisherLists& lists, const std::string& tag, int* kind, std::vector<std::string>* texts,
                          std::vector<int>* values) {
    *kind = FISHER_FORMAT_REAL;
    texts->clear();
    values->clear();
    const std::vector<std::string>* found = first_match(lists.dpl, tag, 2);
    if (!found) return -1;
    const std::vector<std::string>& w = *found;
    const int number = std::atoi(w[1].c_str());
    if (w.size() > 2) {
        const char k = static_cast<char>(std::tolower(static_cast<unsigned char>(w[2][0])));
        if (k == 's') *kind = FISHER_FORMAT_STATES;
        else if (k == 'i') *kind = FISHER_FORMAT_INTEGER;
    }
    if (*kind == FISHER_FORMAT_STATES) {
        // As many states as the number says, but never more than the line
        // holds.
        for (int i = 0; i < number && size_t(4 + 2 * i) < w.size(); ++i) {
            values->push_back(std::atoi(w[size_t(3 + 2 * i)].c_str()));
            texts->push_back(w[size_t(4 + 2 * i)]);
        }
    }
    return number;
}

FisherScope fisher_graphic_scope(const FisherLists& lists, const std::string& name) {
    for (const std::vector<std::string>& w : lists.graphics) {
        if (w.size() >= 2 && strcasecmp(w[0].c_str(), name.c_str()) == 0)
            return std::tolower(static_cast<unsigned char>(w[1][0])) == 'i' ? FisherScope::IN_SCOPE
                                                                            : FisherScope::OUT_OF_SCOPE;
    }
    return FisherScope::NOT_LISTED;
}

std::string fisher_tag_name(const std::string& tag, const std::string* parameter) {
    std::string out = tag;
    for (char& c : out)
        if (c == ' ' || c == '-' || c == '.') c = '_';
    if (!parameter) return out;
    if (!out.empty() && out[0] == '#') {
        out[0] = '%';
        out += '_';
    } else {
        out += ':';
    }
    out += !parameter->empty() && (*parameter)[0] == '%' ? parameter->substr(1) : *parameter;
    return out;
}
