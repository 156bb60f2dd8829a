// Touch points, alarm texts, parameter texts and the page links that page
// buttons near touch points give the drawing.
#include <cmath>
#include <initializer_list>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cmdkit/cmdkit.h"
#include "geometry/construct.h"
#include "import/bailey/internal.h"
#include "network/simdata.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumtrend/lumtrend.h"

using cmd::ctx;

namespace {

// Values of field 1 of a touch point record, on which bailey_touch_point switches. Any other value
// still leaves a touch point with a SelectBox, but without an ItemType or highlight.
enum TouchKind : int { TOUCH_GOTO = 82, TOUCH_DATASET = 86, TOUCH_POPUP = 90, TOUCH_POPUP_TAG = 91 };
constexpr int kTouchLayer = 65;
constexpr int kDatasetHighlight = 5, kPopupHighlight = 4;
// Scales the height read from a record before it becomes a text height: 10 in the record gives 8.
constexpr double kTextHeightFactor = 0.8;
constexpr uint8_t kAlignPlain = 73, kAlignField = 201;
constexpr int kAlarmCode0 = 56, kAlarmCode1 = 34;
// Limit on the distance between a button and a touch point, tested on x and y separately and
// exclusive: offsets of 39 and 39 count as near, an x offset of 40 does not.
constexpr double kNavigationReach = 40.0;

// %g keeps six significant digits and drops trailing zeros: 100.0 becomes "100", while 1234567
// becomes "1.23457e+06".
std::string fmt_g(double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
}

// Defines the attribute as real if its name is not known yet, then stores the whole list under it;
// the length of the list becomes the value count.
void real_attr(int e, const char* name, std::initializer_list<double> values) {
    if (!dbFindAttrIndex(ctx(), name)) dbNewAttrEntity(ctx(), name, kAttrReal);
    std::vector<double> v(values);
    dbAddAttr(ctx(), e, name, static_cast<int>(v.size()), v.data());
}

void text_attr(int e, const char* name, const std::string& value) { dbAddAttr(ctx(), e, name, 1, value.c_str()); }

// Ties the colour of e to a comparison of _SELECTED with its own entity number: for e = 120 the
// row's expression is {%%_SELECTED} == "120". The number is fixed in the text, so the row fits
// this entity alone and cannot be copied to another.
void selection_highlight(int e, int colour) {
    const std::string id = std::to_string(e);
    store_mmi_parameter(e, "BGSELECTED", "BGSELECTED=" + id);
    AniData* ani = rvReadAniData(ctx(), e, ANI_GRAPHIC);
    if (!ani) return;
    ani->state->default_colour = 0;
    const std::vector<std::string> item = {"expression", "{%%_SELECTED} == \"" + id + "\""};
    const int row = bailey_add_anim_item(ani, nullptr, item, 0, false);
    if (row >= 0) {
        ani->rows[row].value = 0;
        ani->rows[row].colour2 = colour;
    }
    bailey_write_anim(e, ani);
}

// The number of a field as text, "" when it is not one.
double number_of(const std::string& s) { return std::strtod(s.c_str(), nullptr); }

// With `fourth` the limit is the fourth parameter as it stands. Otherwise it is the sum of the
// second and third: "10" and "90" give "100". Text without a leading number counts as 0 in the
// sum.
std::string hilimit(const BaileyTag& t, bool fourth) {
    if (fourth) return t.params[3];
    return fmt_g(number_of(t.params[1]) + number_of(t.params[2]));
}

// Takes the length before the position, in the order of the record's fields 9 and 10. The position
// counts from 0; one past the end gives an empty string, and a length that runs over is cut:
// "FIC101" with 4, 3 gives "101".
std::string substring(const std::string& text, int length, int position) {
    if (position < 0 || length <= 0 || static_cast<size_t>(position) >= text.size()) return {};
    return text.substr(static_cast<size_t>(position), static_cast<size_t>(length));
}

void param_field(const BaileyLine& line, Point2 at, const std::string& text) {
    const int box = line.integer(7);
    const TextParameters p = bailey_text_params(kTextHeightFactor * line.real(5), box ? kAlignField : kAlignPlain,
                                                box ? box : -1);
    const int layer = line.integer(6);
    int field = 0;
    // In symbol mode the text gets a data field at the same point and becomes its child. Outside
    // it `field` stays 0 and the text stands alone. Both must exist before they are connected.
    if (bailey_symbol_mode()) field = bailey_data_field(at, layer, p);
    const int t = bailey_text_entity(text, at, p, layer, 0);
    if (field && t) {
        const int16_t child = static_cast<int16_t>(t);
        dbConnect(ctx(), field, &child, 1, RecordType::CHILD_LIST, 1);
    }
}

struct SymbolAt {
    int id;
    std::string name;
    Point2 at;
};

std::vector<SymbolAt> symbols() {
    std::vector<SymbolAt> out;
    // The walk starts one below the first ordinary entity because dbNextEntity gives the entity
    // after its argument. A symbol without a name or a first point is left out, so callers can
    // rely on both.
    for (int e = dbNextEntity(ctx(), kFirstOrdinaryEntity - 1); e; e = dbNextEntity(ctx(), e)) {
        if (dbEntityType(ctx(), e) != EntityType::SYMBOL) continue;
        int len = 0;
        const unsigned char* name = dbGetSrecData(ctx(), e, RecordType::TEXT_STRING, 0, 1, &len);
        Point2 at{};
        if (!name || !read_first_point(ctx(), e, &at)) continue;
        out.push_back({e, std::string(reinterpret_cast<const char*>(name), TextString::length(name, len)), at});
    }
    return out;
}

}  // namespace

// Makes an empty text node and returns its entity number, or 0 when it cannot be made. The text
// parameters are added before dbRegen so that the regeneration works with them.
int bailey_data_field(Point2 at, int layer, const TextParameters& p) {
    const int e = new_point_entity(EntityType::TNODE, at, 0, layer, 0, active_viewport, 0);
    if (!e) return 0;
    dbAddSrec(ctx(), e, RecordType::TEXT_PARAMETERS, kTextParametersOwn, sizeof p, &p);
    dbRegen(ctx(), e);
    bailey_finish(e);
    return e;
}

int bailey_touch_point(const BaileyLine& line) {
    const Point2 a{line.real(2), line.real(3)}, b{line.real(4), line.real(5)};
    const int e = bailey_place("touch_point", a, &b, b.x - a.x, b.y - a.y, kSymbolTwoCorners, kTouchLayer, 1);
    // Nothing is numbered or stored for a touch point that could not be placed, so a failure here
    // uses up no dataset number.
    if (!e) return 0;
    BaileyImport& im = bailey();
    int highlight = 0;
    switch (line.integer(1)) {
    case TOUCH_GOTO:
        text_attr(e, "ItemType", "Goto");
        if (bailey_safe_leaf(line.text(6))) text_attr(e, "Goto", "$BAILEY_GRAPHIC_DIR/" + line.text(6) + ".vzd");
        else bailey_warn("the page name \"" + line.text(6) + "\" is not a plain name; the touch point has no Goto");
        break;
    case TOUCH_DATASET: {
        text_attr(e, "ItemType", "Dataset");
        // The dataset number is taken and advanced in one step, while the trend number is only
        // read here. With datasets at 4 and trends at 2 this point stores D4 and T2, and the next
        // dataset gets 5.
        const int dataset = im.datasets++;
        store_mmi_parameter(e, "TREND_YLO", "TREND_YLO=" + fmt_g(line.real(8)));
        store_mmi_parameter(e, "TREND_YHI", "TREND_YHI=" + fmt_g(line.real(9)));
        store_mmi_parameter(e, "_DATASET_ID", "_DATASET_ID=D" + std::to_string(dataset));
        store_mmi_parameter(e, "_TREND_ID", "_TREND_ID=T" + std::to_string(im.trends));
        bailey_add_marker(e, BAILEY_MARK_DATASET, {im.trends, dataset, line.integer(7)});
        highlight = kDatasetHighlight;
        break;
    }
    case TOUCH_POPUP:
    case TOUCH_POPUP_TAG:
        text_attr(e, "ItemType", "Popup");
        if (bailey_safe_leaf(line.text(6))) text_attr(e, "Popup", "$BAILEY_SYM_DIR/" + line.text(6));
        else bailey_warn("the popup name \"" + line.text(6) + "\" is not a plain name; the touch point has no Popup");
        real_attr(e, "Position", {line.real(7), line.real(8)});
        // Only this kind reads a tag, from field 9. HILIMIT is the sum form of the limit here, and
        // the highlight depends on the tag being usable, so a popup with an unusable tag keeps its
        // link but does not light up.
        if (line.integer(1) == TOUCH_POPUP_TAG) {
            bailey_tag_params(e, line.integer(9));
            const BaileyTag* t = bailey_lookup_tag(line.integer(9));
            if (bailey_tag_usable(t)) {
                bailey_add_param(e, "HILIMIT", hilimit(*t, false));
                bailey_add_param(e, "_POPUPNAME", line.text(6));
                highlight = kPopupHighlight;
            }
        }
        break;
    default: break;
    }
    real_attr(e, "SelectBox", {0.0, 0.0, 1.0, 1.0});
    if (highlight) selection_highlight(e, highlight);
    return e;
}

void bailey_alarm_text(const BaileyLine& line) {
    if (line.integer(6) == 0 && line.integer(7) == 0 && line.integer(8) == 0) return;
    const Point2 at{line.real(3), line.real(4)};
    const int field = bailey_data_field(at, 1, bailey_text_params(kTextHeightFactor * line.real(5), kAlignField, -1));
    // The field is made before these tests, so a record with other codes still leaves an empty
    // data field in the drawing, just without an animation.
    if (!field || line.integer(0) != kAlarmCode0 || line.integer(1) != kAlarmCode1) return;
    const BaileyTag* found = bailey_lookup_tag(line.integer(2));
    // Outside symbol mode a usable tag is required. In symbol mode the tag may be missing; the
    // rows are then built with a null tag.
    if (!bailey_symbol_mode() && !bailey_tag_usable(found)) return;
    const BaileyTag tag = found ? *found : BaileyTag{};
    const BaileyMode* mode = bailey_modes().find(line.name, line.integer(0), line.integer(1));
    if (!mode) return;
    AniData* ani = nullptr;
    for (const std::vector<std::string>& list : mode->lists) {
        if (list.size() <= 2 || (list[0] != "mode" && list[0] != "MODE" && list[0] != "Mode")) continue;
        // The animation is read when the first mode list turns up and shared by the later ones, so
        // a mode without such a list leaves the field untouched and nothing is written at the end.
        if (!ani) {
            ani = rvReadAniData(ctx(), field, ANI_VARIABLE);
            if (!ani) return;
            std::free(ani->variable->variable);
            ani->variable->variable = rvCopyText("*");
            ani->variable->default_colour = 0;
        }
        // Element 1 of the list is the text to show, so the condition is read from element 2 on;
        // hence the demand for at least three elements above.
        const int row = bailey_add_anim_item(ani, found ? &tag : nullptr, list, 2, false);
        if (row < 0) continue;
        // The row owns its text, so the old one is freed before the copy replaces it.
        std::free(ani->rows[row].shown);
        ani->rows[row].shown = rvCopyText(list[1].c_str());
        ani->rows[row].colour = line.integer(8);
        ani->rows[row].colour2 = line.integer(7) ? line.integer(7) : 16;
    }
    if (ani) bailey_write_anim(field, ani);
}

void bailey_param_text(const BaileyLine& line) {
    // Joins the two code fields into one number for the switch: 34 and 32 give 3432. The second
    // field has to stay below 100 for the pairs to remain distinct.
    const int code = line.integer(0) * 100 + line.integer(1);
    const Point2 at{line.real(3), line.real(4)};
    const bool sym = bailey_symbol_mode();
    BaileyTag tag;
    if (!sym) {
        const BaileyTag* t = bailey_lookup_tag(line.integer(2));
        if (!t) return;
        tag = *t;
    }
    // Gives parameter n, counted from 1, as a reference in symbol mode and as the tag's value
    // otherwise: par(5) is "%PAR05" or params[4]. In symbol mode no tag was looked up, so its
    // values must not be used there.
    auto par = [&](int n) {
        char ref[16];
        std::snprintf(ref, sizeof ref, "%%PAR%02d", n);
        return sym ? std::string(ref) : tag.params[n - 1];
    };
    const bool fourth = line.integer(11) != 0;
    auto hi = [&]() { return sym ? std::string(fourth ? "%PAR04" : "%HILIMIT") : hilimit(tag, fourth); };
    char ref[64];
    switch (code) {
    case 3432:
    case 3532:
        if (sym) {
            std::snprintf(ref, sizeof ref, code == 3432 ? "%%(BGBTAG[%d,%d])" : "%%(BGDESC[%d,%d])", line.integer(9),
                          line.integer(10));
            param_field(line, at, ref);
        } else {
            param_field(line, at, substring(code == 3432 ? tag.btag : tag.desc, line.integer(9), line.integer(10)));
        }
        break;
    case 3832: param_field(line, at, par(1)); break;
    case 4036: param_field(line, at, par(2)); break;
    case 3733: param_field(line, at, par(5)); break;
    case 3734: param_field(line, at, par(6)); break;
    case 3747: param_field(line, at, par(7)); break;
    case 3748: param_field(line, at, par(8)); break;
    case 3935: param_field(line, at, par(17)); break;
    case 3936: param_field(line, at, par(18)); break;
    case 4035: param_field(line, at, hi()); break;
    case 3939:
    case 3940: {
        const double d = line.real(11);
        // Two values from one record: parameter 17 is shifted by d, upwards in y for 3939 and
        // along x for 3940, and parameter 18 stays at the record's point. The pair 4039 and 4040
        // works alike but takes its distance from field 12, since field 11 chooses the limit
        // there.
        param_field(line, code == 3939 ? Point2{at.x, at.y + d} : Point2{at.x + d, at.y}, par(17));
        param_field(line, at, par(18));
        break;
    }
    case 4039:
    case 4040: {
        const double d = line.real(12);
        param_field(line, code == 4039 ? Point2{at.x, at.y + d} : Point2{at.x + d, at.y}, hi());
        param_field(line, at, par(2));
        break;
    }
    default: param_field(line, at, "*"); break;
    }
}

// Works on the symbols already in the drawing, so it has to run after the page's buttons and touch
// points are placed. A touch point without a Goto is passed over, and one near two buttons gives
// its link to both directions.
void bailey_page_navigation() {
    static const struct {
        const char* button;
        const char* attribute;
    } kButtons[] = {{"$BAILEY_SYM_DIR/LEFTPB", "Previous"},
                    {"$BAILEY_SYM_DIR/UPPB", "Backward"},
                    {"$BAILEY_SYM_DIR/DOWNPB", "Forward"},
                    {"$BAILEY_SYM_DIR/RIGHTPB", "Next"}};
    const std::vector<SymbolAt> all = symbols();
    for (const SymbolAt& t : all) {
        if (t.name != "$BAILEY_SYM_DIR/touch_point") continue;
        const char* go = dbHasTextAttr(ctx(), t.id, "Goto");
        if (!go) continue;
        // The link is copied because `go` points into the database's storage, which the dbAddAttr
        // calls below write to.
        const std::string link = go;
        for (const SymbolAt& s : all) {
            if (std::fabs(s.at.x - t.at.x) >= kNavigationReach || std::fabs(s.at.y - t.at.y) >= kNavigationReach)
                continue;
            for (const auto& b : kButtons)
                if (s.name == b.button) dbAddAttr(ctx(), kDrawingEntity, b.attribute, 1, link.c_str());
        }
    }
}
