// The passes that run once a display's elements are built: regeneration
// with the attribute memberships renewed, the parts of the symbols that
// stand for tags, trends and alarm summaries, and the trend links.
//
// Trends. A trend symbol (marker 26/3 with its trend number) holds, among
// its parts, two terminals that span the plot box (netlines start from the
// first) and one netline per pen. A dataset touch point (marker 26/2: trend
// number, dataset number, layer) names the pen it feeds; the tagged symbol
// at the touch point's own position gives the signal. Each fed pen moves to
// the touch point's layer and gets a trend link; pens nothing feeds are
// removed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "edit/edit.h"
#include "cmdkit/cmdkit.h"
#include "import/bailey/internal.h"
#include "import/tdc/rebuild.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumdb/symbols.h"
#include "platform/lumtrend/lumtrend.h"
#include "ui/display.h"

using cmd::ctx;

namespace {

constexpr int kTrendLinkValue = 4;
constexpr double kTrendSpan = 60.0, kTrendFactor = 1.0;

// The values of the entity's marker of that sub id; empty when it has none.
std::vector<int32_t> marker(int e, int sub) {
    int len = 0;
    const unsigned char* p = dbGetSrecData(ctx(), e, RecordType::IMPORT_MARKER, sub, 1, &len);
    std::vector<int32_t> v;
    if (!p || len < static_cast<int>(sizeof(int32_t))) return v;
    v.resize(static_cast<size_t>(len) / sizeof(int32_t));
    std::memcpy(v.data(), p, v.size() * sizeof(int32_t));
    return v;
}

// The entries of e's child lists of one kind, in order.
std::vector<int> children(int e, int kind) {
    std::vector<int> out;
    for (int n = 1;; ++n) {
        int len = 0;
        const unsigned char* p = dbGetSrecData(ctx(), e, RecordType::CHILD_LIST, kind, n, &len);
        if (!p) break;
        for (int i = 0; i + 1 < len; i += 2) {
            int16_t id;
            std::memcpy(&id, p + i, 2);
            if (id > 0) out.push_back(id);
        }
    }
    return out;
}

std::string symbol_name(int e) {
    int len = 0;
    const unsigned char* p = dbGetSrecData(ctx(), e, RecordType::TEXT_STRING, 0, 1, &len);
    return p ? std::string(reinterpret_cast<const char*>(p), TextString::length(p, len)) : std::string();
}

// True when an instance this one is a part of (at any depth) places the
// same symbol: a symbol that holds itself is not expanded again.
bool nested_in_itself(int e, const std::string& name) {
    std::vector<int> seen;
    for (int up = e;;) {
        int len = 0;
        const unsigned char* p = dbGetSrecData(ctx(), up, RecordType::PARENT_LIST, kLinkSymbolParts, 1, &len);
        int16_t parent = 0;
        if (!p || len < 2) return false;
        std::memcpy(&parent, p, 2);
        if (parent <= 0) return false;
        for (int s : seen)
            if (s == parent) return false;
        seen.push_back(parent);
        if (dbEntityType(ctx(), parent) == EntityType::SYMBOL && symbol_name(parent) == name) return true;
        up = parent;
    }
}

bool wants_parts(int e) {
    if (!marker(e, BAILEY_MARK_ALARM_SUMMARY).empty() || !marker(e, BAILEY_MARK_TREND).empty()) return true;
    const std::vector<int32_t> tag = marker(e, BAILEY_MARK_TAG);
    return !tag.empty() && bailey_tag_usable(bailey_lookup_tag(tag[0]));
}

// The trend symbols with their numbers, in database order.
std::vector<std::pair<int, int>> trend_symbols() {
    std::vector<std::pair<int, int>> out;
    for (int e = dbNextEntity(ctx(), kFirstOrdinaryEntity - 1); e; e = dbNextEntity(ctx(), e)) {
        if (dbEntityType(ctx(), e) != EntityType::SYMBOL) continue;
        const std::vector<int32_t> t = marker(e, BAILEY_MARK_TREND);
        if (!t.empty()) out.emplace_back(t[0], e);
    }
    return out;
}

// The plot box from the symbol's first two terminals, relative to the
// symbol's point; false without two terminals.
bool plot_box(int symbol, double box[4]) {
    std::vector<int> terminals;
    for (int c : children(symbol, kLinkSymbolParts))
        if (dbEntityType(ctx(), c) == EntityType::TERMINAL && terminals.size() < 2) terminals.push_back(c);
    Point2 origin{}, a{}, b{};
    if (terminals.size() < 2 || !read_first_point(ctx(), symbol, &origin)) return false;
    // The terminal the pens start from gives the first corner.
    if (!dbFirstIndex(ctx(), terminals[0], RecordType::CHILD_LIST, kLinkNetStart) &&
        dbFirstIndex(ctx(), terminals[1], RecordType::CHILD_LIST, kLinkNetStart))
        std::swap(terminals[0], terminals[1]);
    if (!read_first_point(ctx(), terminals[0], &a) || !read_first_point(ctx(), terminals[1], &b)) return false;
    box[0] = a.x - origin.x;
    box[1] = a.y - origin.y;
    box[2] = b.x - origin.x;
    box[3] = b.y - origin.y;
    return true;
}

void trend_base(int symbol, int number) {
    TrendBase base;
    if (!plot_box(symbol, base.box)) return;
    const std::string name = "T" + std::to_string(number);
    base.name = rvCopyText(name.c_str());
    base.span = kTrendSpan;
    base.factor = kTrendFactor;
    base.low = rvCopyText("0");
    base.high = rvCopyText("100");
    base.flag = 0;
    rvWriteTrendBase(ctx(), symbol, &base);
    std::free(base.name);
    std::free(base.low);
    std::free(base.high);
}

// The entities that carry a tag number, with their points, in database
// order.
struct Tagged {
    int id, number;
    Point2 at;
};
std::vector<Tagged> tagged_entities() {
    std::vector<Tagged> out;
    for (int e = dbNextEntity(ctx(), kFirstOrdinaryEntity - 1); e; e = dbNextEntity(ctx(), e)) {
        const std::vector<int32_t> tag = marker(e, BAILEY_MARK_TAG);
        Point2 p{};
        if (!tag.empty() && read_first_point(ctx(), e, &p)) out.push_back({e, tag[0], p});
    }
    return out;
}

// The signal of a dataset touch point: the tagged entity at exactly its
// position whose tag is usable. The name is written into that entity's data
// fields too. Empty when there is none.
std::string trend_signal(int touch, const std::vector<Tagged>& tagged) {
    Point2 at{};
    if (!read_first_point(ctx(), touch, &at)) return {};
    for (const Tagged& g : tagged) {
        const int e = g.id;
        if (e == touch || g.at.x != at.x || g.at.y != at.y) continue;
        const BaileyTag* t = bailey_lookup_tag(g.number);
        if (!bailey_tag_usable(t)) continue;
        const std::string name = bailey_trend_signal_name(t->name);
        if (!bailey_condition_safe(name)) {
            bailey_warn("the signal \"" + name + "\" of tag " + std::to_string(g.number) +
                        " is not a plain name; the trend pen is not linked");
            return {};
        }
        for (int c : children(e, kLinkSymbolParts)) {
            if (dbEntityType(ctx(), c) != EntityType::TNODE) continue;
            AniData* ani = rvReadAniData(ctx(), c, ANI_VARIABLE);
            if (!ani) continue;
            std::free(ani->variable->variable);
            ani->variable->variable = rvCopyText(name.c_str());
            for (int i = 0; i < ani->row_count; ++i) {
                std::free(ani->rows[i].condition);
                std::free(ani->rows[i].shown);
            }
            std::free(ani->rows);
            ani->rows = nullptr;
            ani->row_count = 0;
            rvWriteAniData(ctx(), c, ani);
            rvFreeAniData(ani);
        }
        return name;
    }
    return {};
}

void link_pen(int trend, int dataset, int layer, const std::string& signal) {
    int n = 0;
    for (int c : children(trend, kLinkSymbolParts)) {
        if (dbEntityType(ctx(), c) != EntityType::NETLINE || n++ != dataset) continue;
        dbSetLayer(ctx(), c, layer);
        dbRegen(ctx(), c);
        AniData* ani = rvReadAniData(ctx(), c, ANI_TREND);
        if (!ani) return;
        std::free(ani->trend->base);
        ani->trend->base = rvCopyText(signal.c_str());
        std::free(ani->trend->dataset);
        ani->trend->dataset = rvCopyText(("D" + std::to_string(dataset)).c_str());
        ani->trend->value = kTrendLinkValue;
        rvWriteAniData(ctx(), c, ani);
        rvFreeAniData(ani);
        return;
    }
}

bool has_trend_link(int e) { return dbGetSrec(ctx(), e, RecordType::RAVONA_TREND_DATASET, 0, 1) != nullptr; }

}  // namespace

void bailey_regenerate_all() {
    dbRegenPart(ctx(), nullptr);
    for (int e = dbNextEntity(ctx(), 0); e; e = dbNextEntity(ctx(), e)) renew_attribute_members(e);
    redraw_all();
}

void bailey_rebuild_tagged_symbols() {
    std::map<std::string, bool> found;  // symbol name -> its file exists
    // Parts made on the way are visited too: a trend inside a symbol gets
    // its parts as well.
    for (int e = dbNextEntity(ctx(), kFirstOrdinaryEntity - 1); e; e = dbNextEntity(ctx(), e)) {
        if (dbEntityType(ctx(), e) != EntityType::SYMBOL || !wants_parts(e)) continue;
        const std::string name = symbol_name(e);
        if (nested_in_itself(e, name)) {
            bailey_warn("the symbol " + name + " holds itself; the inner one is left without parts");
            continue;
        }
        // Looked up and reported once per symbol: a display may place it
        // many times.
        auto known = found.find(name);
        if (known == found.end()) {
            known = found.emplace(name, dbSymbolExists(name.c_str()) != 0).first;
            if (!known->second)
                bailey_warn("the symbol file of " + name + " cannot be found; its instances have no parts");
        }
        if (!known->second) continue;
        rebuild_symbol_instance(e, 0, 0, false);
    }
}

void bailey_link_trends() {
    // Every trend symbol gets its base; datasets and pens go by the first
    // symbol of each number.
    std::map<int, int> trends;
    for (const auto& [number, symbol] : trend_symbols()) {
        trend_base(symbol, number);
        trends.emplace(number, symbol);
    }
    const std::vector<Tagged> tagged = tagged_entities();
    for (int e = dbNextEntity(ctx(), kFirstOrdinaryEntity - 1); e; e = dbNextEntity(ctx(), e)) {
        if (dbEntityType(ctx(), e) != EntityType::SYMBOL) continue;
        const std::vector<int32_t> link = marker(e, BAILEY_MARK_DATASET);
        if (link.size() < 3) continue;
        const auto trend = trends.find(link[0]);
        const std::string signal = trend_signal(e, tagged);
        if (trend == trends.end() || signal.empty()) continue;
        link_pen(trend->second, link[1], link[2], signal);
    }
    // Pens that nothing feeds go, with their links.
    for (int number = 1;; ++number) {
        const auto trend = trends.find(number);
        if (trend == trends.end()) break;
        for (int c : children(trend->second, kLinkSymbolParts)) {
            if (dbEntityType(ctx(), c) != EntityType::NETLINE || has_trend_link(c)) continue;
            redraw_entity(c, REDRAW_ERASE);
            dbUnlink(ctx(), c, kUnlinkAll, 0);
            dbDeleteEntity(ctx(), c);
        }
    }
    redraw_all();
}
