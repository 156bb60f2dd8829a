// drawtext: the strings of a command placed as texts at picked points, along
// a picked curve, fitted to a box or between two points, on picked text
// nodes, or as the label of a picked terminal or netline; and the counter
// stepping and fitting routines the text commands share.
#include "objects/text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "cmdproc/commands.h"
#include "cmdproc/msg_ids.h"
#include "cmdproc/option_ids.h"
#include "cmdkit/cmdkit.h"
#include "geometry/geom2d.h"
#include "geometry/regen.h"
#include "idents/idents.h"
#include "objects/objects.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumsys/lumsys.h"

// ---------------------------------------------------------------------------
// Counters

namespace {

// The decimal digits of a non-negative number plus n, never below zero.
std::string add_to_digits(std::string digits, int n) {
    // Work on the number without its leading zeros.
    size_t nz = digits.find_first_not_of('0');
    // An all-zero run becomes "0", and other runs start at their first non-zero digit, which lets
    // less() compare by length first. An empty input also becomes "0".
    digits = nz == std::string::npos ? "0" : digits.substr(nz);
    if (n == 0) return digits;
    const bool up = n > 0;
    // The amount is widened to long long before it is negated, because negating the smallest int
    // would overflow. The number itself stays a digit string, so a run too long for any integer
    // type can still be stepped.
    std::string amount = std::to_string(up ? static_cast<long long>(n) : -static_cast<long long>(n));
    auto less = [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    };
    // Clamping here means the subtraction below never has a larger amount than number, so no
    // borrow is left over after the last digit.
    if (!up && less(digits, amount)) return "0";
    std::string out;
    int carry = 0;
    // Column arithmetic from the last digit, with the shorter number read as padded with zeros.
    // For "100" and n = -1 the columns give 9, 9 and 0, so out is "990" until the zeros at its
    // back are popped and it is reversed to "99".
    for (size_t i = 0; i < std::max(digits.size(), amount.size()); ++i) {
        int a = i < digits.size() ? digits[digits.size() - 1 - i] - '0' : 0;
        int b = i < amount.size() ? amount[amount.size() - 1 - i] - '0' : 0;
        int v = up ? a + b + carry : a - b - carry;
        carry = up ? v / 10 : (v < 0 ? 1 : 0);
        if (!up && v < 0) v += 10;
        out.push_back(static_cast<char>('0' + v % 10));
    }
    // A sum can outgrow both inputs: "99" plus 1 leaves "00" with a carry of 1, which becomes the
    // leading digit of "100".
    if (up && carry) out.push_back(static_cast<char>('0' + carry));
    while (out.size() > 1 && out.back() == '0') out.pop_back();
    std::reverse(out.begin(), out.end());
    return out;
}

// Copies the terminator as well. Null when the allocation fails, which callers of
// step_text_counter must allow for.
char* pool_copy(const std::string& s) {
    char* out = static_cast<char*>(gfxAllocSys(s.size() + 1, 1));
    if (out) std::memcpy(out, s.c_str(), s.size() + 1);
    return out;
}

char step_letter(char c, char first, int n) {
    // The remainder of a negative number is negative in C++, hence the second + 26 and % 26. From
    // 'a' with n = -1, -1 % 26 is -1, plus 26 is 25, which gives 'z'.
    int k = ((c - first + n) % 26 + 26) % 26;
    return static_cast<char>(first + k);
}

}  // namespace

char* step_text_counter(const char* s, int n) {
    if (!s || !*s) return nullptr;
    std::string t(s);
    // A reference into t, so the letter branches change the string in place. The digit branch
    // replaces t and must not use it afterwards.
    char& last = t.back();
    if (last >= 'a' && last <= 'z') {
        last = step_letter(last, 'a', n);
    } else if (last >= 'A' && last <= 'Z') {
        last = step_letter(last, 'A', n);
    } else if (last >= '0' && last <= '9') {
        // Only the digits at the very end count. "R009" stepped by 1 splits into "R" and "009",
        // the number becomes "10" and is padded to "R010"; "R99" has no leading zero and simply
        // grows to "R100".
        size_t start = t.find_last_not_of("0123456789");
        start = start == std::string::npos ? 0 : start + 1;
        const std::string run = t.substr(start);
        std::string number = add_to_digits(run, n);
        // A run with leading zeros keeps its width as far as the number leaves room.
        if (run.size() > 1 && run[0] == '0' && number.size() < run.size())
            number.insert(0, run.size() - number.size(), '0');
        t = t.substr(0, start) + number;
    }
    return pool_copy(t);
}

TextStrings::TextStrings(const ValueNode* option, int step) : step_(step) {
    if (!option) return;
    // A count of zero or less is read as a single value. Values without text are left out, so
    // count() can be lower than the option's count.
    const int n = option->count > 0 ? option->count : 1;
    for (int i = 0; i < n; ++i)
        if (const char* s = option_text(option, i)) strings_.emplace_back(s);
}

std::string TextStrings::next() {
    if (strings_.empty()) return {};
    if (position_ == strings_.size()) {
        position_ = 0;
        // The counter moves on the call that starts a new round, not on the one that ends the old.
        // With "A1", "B1" and step 1 the results are A1, B1, A2, B2.
        counter_ += step_;
    }
    const std::string& s = strings_[position_++];
    if (counter_ == 0) return s;
    // Steps the stored string by the whole counter, leaving strings_ unchanged, so widths and
    // wrapping are worked out from the typed text each time. A null result, from an empty string
    // or a failed allocation, falls back to the string as typed.
    const char* stepped = step_text_counter(s.c_str(), counter_);
    return stepped ? std::string(stepped) : s;
}

// ---------------------------------------------------------------------------
// Fitting

namespace {

// The size of s drawn with the width set to the height.
bool measure_square(const char* s, TextParameters* p, double* w, double* h) {
    // Changes the caller's parameters, so the fitting routines pass a copy and write it back only
    // on success. The flag is cleared so that the width set here, and the fitted one later, counts
    // on its own.
    p->flags = static_cast<uint16_t>(p->flags & ~kTextFlagWidthFromHeight);
    p->width = p->height;
    return dbGetTextExtents(cmd::ctx(), s, p, w, h) && *w > 0 && *h > 0;
}

}  // namespace

int fit_text_to_box(const char* s, Point2 a, Point2 b, TextParameters* p, Point2* position) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    // Only the zero and non-finite cases are refused; negative extents go on, since their sign is
    // what mirrors the text.
    if (dx == 0 || dy == 0 || !std::isfinite(dx) || !std::isfinite(dy)) return 0;
    TextParameters t = *p;
    double w = 0, h = 0;
    if (!measure_square(s, &t, &w, &h)) return 0;
    // The trial size is scaled by wanted over measured extent. With height 5, a string measuring
    // 20 by 5 and a box 40 by 10, the width becomes 5 * 40 / 20 = 10 and the height 5 * 10 / 5 =
    // 10.
    t.width = static_cast<float>(t.width * dx / w);
    t.height = static_cast<float>(t.height * dy / h);
    const int horizontal = t.alignment & kTextAlignHorizontal, vertical = t.alignment & kTextAlignVertical;
    // The offsets use the signed dx and fitted height, so the insertion point also follows a box
    // picked backwards.
    position->x = a.x + (horizontal == 2 ? dx / 2 : horizontal == 4 ? dx : 0);
    position->y = b.y - t.height + (vertical == 16 ? t.height / 2.0 : vertical == 32 ? t.height : 0);
    *p = t;
    return 1;
}

int fit_text_to_line(const char* s, Point2 a, Point2 b, TextParameters* p, Point2* position) {
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    // Written as a negated comparison so that a NaN length is refused too.
    if (!(length > 0) || !std::isfinite(length)) return 0;
    TextParameters t = *p;
    double w = 0, h = 0;
    if (!measure_square(s, &t, &w, &h)) return 0;
    // Only the width is scaled; the height stays as the caller gave it.
    t.width = static_cast<float>(t.width * length / w);
    const int horizontal = t.alignment & kTextAlignHorizontal;
    const double along = horizontal == 2 ? length / 2 : horizontal == 4 ? length : 0;
    // Swapping the ends makes the text read left to right, so `along` is measured from the left
    // end whichever point was picked first. From (10,0) to (0,0) with horizontal alignment 4, the
    // insertion point is (10,0) and the angle 0. Points with equal x are not swapped, so a
    // vertical text follows the order of picking.
    if (b.x < a.x) std::swap(a, b);
    const double angle = std::atan2(b.y - a.y, b.x - a.x);
    t.angle = static_cast<float>(dbAtan2(b.y - a.y, b.x - a.x));
    position->x = a.x + along * std::cos(angle);
    position->y = a.y + along * std::sin(angle);
    *p = t;
    return 1;
}

// ---------------------------------------------------------------------------
// drawtext

namespace {

// Identification flags.

constexpr AbortCode kTooFewPoints = 2;
// The most points one pick may return when neither Label nor Along limits it to one.
constexpr int kMaxPositions = 1000;
constexpr int kMaxTnodes = 5000;

bool has_option(const ValueNode* list, int option) { return find_option(option, list) != nullptr; }

// What every text of one drawtext command is made with.
struct TextCommand {
    int layer = kActiveLayer;
    int depth = kActiveDepth;
    int plane = 0;
    TextTemplate text;
    AttributeNode* attributes = nullptr;
    bool label = false;      // Label
    bool along = false;      // Along
    // Negative means not given: the text then goes at the picked point itself. Zero is a real
    // distance and puts it on the segment's line.
    double distance = -1.0;  // Distance
};

// The picked terminal or netline a label goes under (Label).
struct LabelTarget {
    // Zero means there is no label target, and place_text and unhighlight then leave it alone.
    int16_t entity = 0;
    Point2 pick{};
};

// Makes one text and does what follows its creation.
int place_text(const TextCommand& c, const std::string& s, Point2 at, const TextParameters& params,
               const LabelTarget& label) {
    const TextTemplate& t = c.text;
    const PatternFill* fill = (params.flags & kTextFlagBoxed) ? &t.fill : nullptr;
    const int e = new_text_entity(s.c_str(), at.x, at.y, c.plane, &params, fill, c.layer, c.depth, t.hard_font,
                                  t.weight, kActiveViewport, 1);
    // The command's loop carries on after a text that could not be made; callers here ignore the
    // zero.
    if (!e) return 0;
    redraw_entity(e, REDRAW_PLAIN);
    attach_attributes(e, c.attributes);
    dbStackUndo(cmd::ctx(), e, kUndoCreated);
    // The new text is linked under the target as its label text, which is why the target's undo
    // entry is stacked earlier, in pick_label_target.
    if (label.entity) {
        const int16_t child = static_cast<int16_t>(e);
        dbConnect(cmd::ctx(), label.entity, &child, 1, RecordType::CHILD_LIST, kLinkLabelText);
    }
    return e;
}

LabelTarget pick_label_target() {
    const EntityTypeMask mask = entityTypeMaskOf({EntityType::TERMINAL, EntityType::NETLINE});
    Picks r = identify_entities(kActiveViewport, 1, ENTS_KEEP_HIGHLIGHTS | ENTS_KEEP_POINTS,
                                msg::kelda::identify_terminal_or_netline_to_label, &mask, nullptr);
    // The lines below use r without another test, so they rely on give_up not returning.
    if (!r || r->count != 1) give_up();
    LabelTarget target;
    target.entity = r->ids[0];
    if (r->points) target.pick = r->points[0];
    r.reset();
    // Stacked before the label is linked, so the undo entry precedes the change to the target.
    dbStackUndo(cmd::ctx(), target.entity, kUndoChanged);
    return target;
}

void unhighlight(const LabelTarget& label) {
    if (label.entity) unhighlight_entities(&label.entity, 1);
}

// Lets go of a pick of two points, fits the next string between them by
// `fit` and places it; returns the pick's end.
char place_fitted(const TextCommand& c, TextStrings& strings, const LabelTarget& label, Picks& r,
                  int (*fit)(const char*, Point2, Point2, TextParameters*, Point2*)) {
    // Points and end character are copied out first because they belong to the pick, which is
    // released before the text is made.
    const Point2 a = r->points[0], b = r->points[1];
    const char end = r->end;
    r.reset();
    // A fresh copy for each text, so one fit does not become the starting size of the next.
    TextParameters params = c.text.params;
    Point2 at;
    const std::string s = strings.next();
    if (!fit(s.c_str(), a, b, &params, &at)) abort_command(ABORT_NORMAL);
    place_text(c, s, at, params, label);
    return end;
}

char box_pass(const TextCommand& c, TextStrings& strings, const LabelTarget& label) {
    Picks r = identify_locations(kActiveViewport, 2, LOCS_BOX | LOCS_IGNORED, msg::kelda::pick_window_corners, nullptr,
                                 nullptr);
    // Done before the result is tested, so the target loses its highlight even when the pick falls
    // short and the command ends.
    unhighlight(label);
    if (!r || r->count < 2) give_up(came_short(r));
    return place_fitted(c, strings, label, r, fit_text_to_box);
}

char line_pass(const TextCommand& c, TextStrings& strings, const LabelTarget& label) {
    Picks r = identify_locations(kActiveViewport, 2, LOCS_CONNECT | LOCS_RUBBER_LINE, msg::kelda::pick_text_line_ends,
                                 nullptr, nullptr);
    unhighlight(label);
    if (!r || r->count < 2) give_up(came_short(r), nullptr, 0, kTooFewPoints);
    return place_fitted(c, strings, label, r, fit_text_to_line);
}

char tnode_pass(const TextCommand& c, TextStrings& strings) {
    const EntityTypeMask mask = entityTypeMaskOf({EntityType::TNODE});
    Picks r = identify_entities(kActiveViewport, kMaxTnodes, ENTS_PLAIN, msg::kelda::identify_text_nodes_to_fill, &mask,
                                nullptr);
    if (!r || r->count == 0) give_up();
    const std::vector<int16_t> nodes(r->ids, r->ids + r->count);
    const char end = r->end;
    r.reset();
    // The shared TextStrings is passed on, so the strings and their counter continue from one node
    // pick to the next.
    texts_on_tnodes(nodes.data(), static_cast<int>(nodes.size()), strings, c.attributes);
    return end;
}

// The segment texts are placed along: its reading direction and, for a
// distance, its own direction and start.
struct AlongCurve {
    double text_angle = 0;
    double segment_angle = 0;
    Point2 start{};
};

AlongCurve curve_direction(int16_t curve, Point2 pick) {
    NearestSegment seg{};
    if (!nearest_segment(cmd::ctx(), curve, pick.x, pick.y, &seg)) abort_command(ABORT_NORMAL);
    double dx = seg.second.x - seg.first.x, dy = seg.second.y - seg.first.y;
    AlongCurve a;
    // Taken before the direction is turned for reading. A segment from (10,10) to (0,0) has a
    // segment angle of -135 degrees but a text angle of 45.
    a.segment_angle = std::atan2(dy, dx);
    a.start = seg.first;
    // Text reads left to right, and upwards on a vertical segment.
    if (dx == 0) dy = std::fabs(dy);
    else if (dx < 0) dx = -dx, dy = -dy;
    a.text_angle = dbAtan2(dy, dx);
    return a;
}

AlongCurve pick_curve(const LabelTarget& label) {
    // A netline picked as the label target also serves as the curve, at the point where it was
    // picked, so the user is not asked again. A terminal has no segment to follow, and a curve is
    // asked for.
    if (label.entity && dbEntityType(cmd::ctx(), label.entity) == EntityType::NETLINE) {
        unhighlight(label);
        return curve_direction(label.entity, label.pick);
    }
    const EntityTypeMask mask = entityTypeMaskOf(
        {EntityType::STRING, EntityType::POLYGON, EntityType::LINE, EntityType::XHATCH, EntityType::NETLINE});
    Picks r = identify_entities(kActiveViewport, 1, ENTS_KEEP_POINTS, msg::kelda::pick_curve_for_text, &mask, nullptr);
    if (!r || r->count != 1 || !r->points) give_up();
    // The text's position is still to be picked, so input that ends here instead of going on with
    // ':' is given up.
    if (r->end != ':') give_up_before(Wanted::points, r);
    const int16_t curve = r->ids[0];
    const Point2 pick = r->points[0];
    r.reset();
    return curve_direction(curve, pick);
}

// A ghost of the text that follows the pointer while the position is picked.
int make_ghost(const TextCommand& c, const std::string& s) {
    const TextTemplate& t = c.text;
    const PatternFill* fill = (t.params.flags & kTextFlagBoxed) ? &t.fill : nullptr;
    // Placed at the origin without attributes or an undo entry, since point_pass deletes it as
    // soon as the pick is over.
    const int ghost = new_text_entity(s.c_str(), 0, 0, c.plane, &t.params, fill, c.layer, c.depth, t.hard_font,
                                      t.weight, kActiveViewport, 2);
    if (ghost) redraw_entity(ghost, REDRAW_HIGHLIGHT);
    return ghost;
}

char point_pass(const TextCommand& c, TextStrings& strings, const LabelTarget& label) {
    TextParameters params = c.text.params;
    AlongCurve curve;
    if (c.along) {
        curve = pick_curve(label);
        params.angle = static_cast<float>(curve.text_angle);
    }
    int ghost = 0;
    int flags = LOCS_IGNORED;
    // The ghost takes a string from the list, which is harmless only with one string and no step:
    // next() then returns the same text every time. With more strings or a step, the first placed
    // text would be the second in turn.
    if (!c.along && strings.count() == 1 && strings.step() == 0) {
        ghost = make_ghost(c, strings.next());
        if (ghost) flags = LOCS_GHOST | LOCS_GHOST_COPIES;
    }
    const IdentsGhost drag{ghost, 0};
    const int maximum = c.label || c.along ? 1 : kMaxPositions;
    Picks r = identify_locations(kActiveViewport, maximum, flags, msg::kelda::pick_points_to_place_at,
                                 ghost ? &drag : nullptr, nullptr);
    // The ghost goes before the result is looked at, so no way out of the command leaves it in the
    // drawing.
    if (ghost) {
        redraw_entity(ghost, REDRAW_ERASE);
        dbDeleteEntity(cmd::ctx(), ghost);
    }
    unhighlight(label);
    if (!r || r->count == 0) {
        // Along a curve, the curve was already picked.
        if (c.along) give_up_after(came_short(r), nullptr, 0);
        give_up();
    }
    const std::vector<Point2> points(r->points, r->points + r->count);
    const char end = r->end;
    r.reset();
    const double cu = std::cos(curve.segment_angle), su = std::sin(curve.segment_angle);
    for (Point2 p : points) {
        if (c.along && c.distance >= 0) {
            // Projects the pick onto the segment's direction, then moves it `distance` to the left
            // of that direction. For a segment from (0,0) to (10,0), distance 2 and a pick at
            // (4,7), along is 4 and the text goes to (4,2); with the segment's ends reversed it
            // goes to (4,-2).
            const double along = cu * (p.x - curve.start.x) + su * (p.y - curve.start.y);
            p = {curve.start.x + along * cu - c.distance * su, curve.start.y + along * su + c.distance * cu};
        }
        place_text(c, strings.next(), p, params, label);
    }
    return end;
}

}  // namespace

// Draw Text [Layer n] [Depth n] String "s" ... [Step n] [Fit | Between | Nodes | Label | Along [Distance d]]
//     [IsoPlane n] [Font n] [Weight n] [Text ...] [Attributes ...] : positions ... [: ...]
void drawtext(ValueNode* values, char) {
    TextCommand c;
    if (const ValueNode* o = find_option(opt::drawtext::layer, values)) c.layer = option_int(o, 0);
    if (const ValueNode* o = find_option(opt::drawtext::depth, values)) c.depth = option_int(o, 0);
    uint32_t mask = 0;
    text_options(values, &c.text.params, &c.text.fill, &c.text.hard_font, &c.text.weight, &mask);
    int step = 0;
    // The option's value is a choice, not an amount: 0 counts up by one, anything else down by
    // one. Without the option the strings repeat unchanged.
    if (const ValueNode* o = find_option(opt::drawtext::step, values)) step = option_int(o, 0) == 0 ? 1 : -1;
    // Made outside the loop, so a ':' that starts another round of picks continues the counter
    // instead of restarting it.
    TextStrings strings(find_option(opt::drawtext::string, values), step);
    if (strings.empty()) {
        print_message("app_msg", msg::app::string_must_be_entered);
        abort_command(ABORT_NORMAL);
    }
    c.label = has_option(values, opt::drawtext::label);
    c.along = has_option(values, opt::drawtext::along);
    if (const ValueNode* o = find_option(opt::drawtext::distance, values)) c.distance = option_real(o, 0);
    // The typed number is stored one higher, which keeps 0 for a command without the option.
    if (const ValueNode* o = find_option(opt::drawtext::isoplane, values)) c.plane = option_int(o, 0) + 1;
    c.attributes = attribute_options(values);

    char end = ':';
    // Each round picks its own label target first, then runs one placing pass. When several
    // placing options are given, Fit goes before Between, and Between before Nodes; a pass returns
    // the pick's end character, and only ':' asks for another round.
    while (end == ':') {
        LabelTarget label;
        if (c.label) label = pick_label_target();
        if (has_option(values, opt::drawtext::fit)) {
            end = box_pass(c, strings, label);
        } else if (has_option(values, opt::drawtext::between)) {
            end = line_pass(c, strings, label);
        } else if (has_option(values, opt::drawtext::nodes)) {
            end = tnode_pass(c, strings);
            unhighlight(label);
        } else {
            end = point_pass(c, strings, label);
        }
    }
    // The ordinary way out as well: the handler ends through abort_command even when all went
    // well.
    abort_command(ABORT_NORMAL);
}

// Also registers the commands of the text node and text editing groups, so one call covers them
// all.
void objects_register_text() {
    register_command_handler("drawtext", drawtext);
    objects_register_textnodes();
    objects_register_textedit();
}
