// Tags and the routines that turn mode-file lists into animation rows.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cmdkit/cmdkit.h"
#include "import/bailey/internal.h"
#include "network/simdata.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumsys/lumsys.h"
#include "platform/lumtrend/lumtrend.h"

using cmd::ctx;

namespace {

// Turns tag records and the word lists of a mode file into stored parameters and animation rows. A
// caller tests a list with bailey_tag_matches, passes it to bailey_add_anim_item, which puts the
// tag's name into the condition, and hands the AniData to bailey_write_anim at the end. A tag name
// is split at "|", and the same parts fill the _BGTAG parameters and the <TAG> marks.
constexpr size_t kParamLimit = 199;

// Empty parts are kept: "A||B" gives "A", "" and "B". An empty name gives one empty part, so
// callers can rely on parts[0].
std::vector<std::string> split_bar(const std::string& name) {
    std::vector<std::string> parts;
    size_t b = 0;
    for (;;) {
        const size_t c = name.find('|', b);
        parts.push_back(name.substr(b, c == std::string::npos ? std::string::npos : c - b));
        if (c == std::string::npos) break;
        b = c + 1;
    }
    return parts;
}

bool starts_nocase(const std::string& s, const char* prefix) {
    const size_t n = std::strlen(prefix);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

}  // namespace

// These characters could close a quoted or braced piece of a condition or start a new statement.
// An empty part passes.
bool bailey_condition_safe(const std::string& part) { return part.find_first_of("{}\"';\\\n\r") == std::string::npos; }

const BaileyTag* bailey_lookup_tag(int number) { return bailey_tags().lookup(number); }

bool bailey_tag_usable(const BaileyTag* tag) {
    return tag && tag->has_name && !tag->name.empty() && !starts_nocase(tag->name, "oos") &&
           !starts_nocase(tag->name, "???");
}

void bailey_add_param(int entity, const std::string& name, const std::string& value) {
    if (!entity || value.empty()) return;
    std::string text = name + "=" + value;
    // The limit covers the whole "name=value" text, not the value alone.
    if (text.size() > kParamLimit) text.resize(kParamLimit);
    store_mmi_parameter(entity, name, text);
}

void bailey_tag_params(int entity, int number) {
    const BaileyTag* found = bailey_lookup_tag(number);
    if (!entity || !bailey_tag_usable(found)) return;
    // Copied because the lookup hands out a shared answer that a later lookup may replace.
    const BaileyTag tag = *found;
    const std::vector<std::string> parts = split_bar(tag.name);
    // At least three parameters, and at most 26 so the letter stays within A to Z: "P1|FIC" stores
    // _BGTAGA=P1, _BGTAGB=FIC and _BGTAGC=NULL.
    const size_t letters = parts.size() < 3 ? 3 : std::min<size_t>(parts.size(), 26);
    for (size_t i = 0; i < letters; ++i) {
        const std::string name = std::string("_BGTAG") + static_cast<char>('A' + i);
        std::string text = name + "=" + (i < parts.size() && !parts[i].empty() ? parts[i] : "NULL");
        if (text.size() > kParamLimit) text.resize(kParamLimit);
        store_mmi_parameter(entity, name, text);
    }
    bailey_add_param(entity, "BGDESC", tag.desc);
    bailey_add_param(entity, "BGBTAG", tag.btag);
    for (int i = 0; i < tag.param_count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "PAR%02d", i + 1);
        bailey_add_param(entity, name, tag.params[i]);
    }
}

std::string bailey_replace_all(const std::string& pattern, const std::string& replacement, const std::string& text) {
    // An empty pattern would match at b again and again without moving on.
    if (pattern.empty()) return text;
    std::string out;
    size_t b = 0;
    for (size_t at; (at = text.find(pattern, b)) != std::string::npos; b = at + pattern.size())
        out += text.substr(b, at - b) + replacement;
    return out + text.substr(b);
}

bool bailey_subst_tag(const std::string& tag_name, std::string* text) {
    const std::vector<std::string> parts = split_bar(tag_name);
    // All parts are checked before anything is replaced, so *text is unchanged when the answer is
    // false.
    for (const std::string& p : parts)
        if (!bailey_condition_safe(p)) return false;
    // <TAG> and <TAG1> both stand for the first part: with "P1|FIC", "<TAG>.<TAG2>" becomes
    // "P1.FIC". A mark numbered beyond the last part stays in the text.
    std::string t = bailey_replace_all("<TAG>", parts[0], *text);
    for (size_t n = 1; n <= parts.size(); ++n)
        t = bailey_replace_all("<TAG" + std::to_string(n) + ">", parts[n - 1], t);
    *text = t;
    return true;
}

bool bailey_tag_matches(const BaileyTag* tag, const std::string& pattern) {
    // In symbol mode the pattern is held against the picture name and the tag is not looked at, so
    // a null tag can match.
    if (bailey_symbol_mode()) return gfxPatternMatch(bailey_picture_name().c_str(), pattern.c_str()) != 0;
    const std::vector<std::string> words = bailey_words(pattern);
    if (words.empty() || !tag) return false;
    const std::string* fields[3] = {tag->has_name ? &tag->name : nullptr, tag->has_btag ? &tag->btag : nullptr,
                                    tag->has_desc ? &tag->desc : nullptr};
    // Words one to three are patterns for name, btag and desc in that order; further words are
    // ignored, and a field the tag lacks fails its word.
    for (size_t i = 0; i < words.size() && i < 3; ++i)
        if (!fields[i] || !gfxPatternMatch(fields[i]->c_str(), words[i].c_str())) return false;
    return true;
}

// Gives expression rows the lowest values that no other row uses, in row order: with 0 and 2
// taken, three expression rows get 1, 3 and 4. Run after each new expression row, it renumbers the
// earlier ones as well.
void bailey_number_expressions(AniData* ani) {
    std::vector<int32_t> taken;
    for (int i = 0; i < ani->row_count; ++i)
        if (ani->rows[i].match != 2) taken.push_back(ani->rows[i].value);
    int32_t next = 0;
    for (int i = 0; i < ani->row_count; ++i) {
        if (ani->rows[i].match != 2) continue;
        while (std::find(taken.begin(), taken.end(), next) != taken.end()) ++next;
        ani->rows[i].value = next++;
    }
}

int bailey_add_anim_item(AniData* ani, const BaileyTag* tag, const std::vector<std::string>& list, size_t p,
                         bool blink) {
    // A start position past the end is refused, so a caller may pass the list's length to mean "no
    // item".
    if (!ani || p >= list.size()) return -1;
    const std::string& kind = list[p];
    const size_t words = list.size() - p;
    AniItem row;
    std::string text;
    if ((kind == "integer" || kind == "state") && words >= 3) {
        row.match = kind == "integer" ? 0 : 1;
        row.value = std::atoi(list[p + 1].c_str());
        text = list[p + 2];
        row.count = words > 3 ? std::atoi(list[p + 3].c_str()) : 0;
    } else if (kind == "expression" && words >= 2) {
        row.match = 2;
        text = list[p + 1];
        row.count = words > 2 ? std::atoi(list[p + 2].c_str()) : 0;
    } else {
        return -1;
    }
    if (tag && tag->has_name && !bailey_subst_tag(tag->name, &text)) {
        bailey_warn("the tag name \"" + tag->name + "\" cannot stand in a condition; the row is left out");
        return -1;
    }
    row.colour = -1000;
    row.colour2 = blink ? -1001 : -1000;
    row.condition = rvCopyText(text.c_str());
    // Renumbering changes values, not positions, so this index still names the new row afterwards.
    const int index = ani->row_count;
    rvAppendAniItem(ani) = row;
    if (row.match == 2) bailey_number_expressions(ani);
    return index;
}

void bailey_write_anim(int entity, AniData* ani) {
    // Frees ani even when nothing is written; the caller must not use it after this call.
    if (entity && ani) rvWriteAniData(ctx(), entity, ani);
    rvFreeAniData(ani);
}
