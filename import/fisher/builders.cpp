// The object builders of a DISPLAY section and their dispatcher.
//
// The dispatcher keeps two pieces of state between records (in
// FisherImport): the open group, whose member entities are gathered until
// its member count is reached, and the pending conditional, offered to the
// first later object that makes an entity (use count 0). A group that
// follows a conditional takes it through its first member, whose animation
// is copied to the others when the group closes.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cmdproc/console.h"
#include "filecmd/filecmd.h"
#include "cmdkit/cmdkit.h"
#include "geometry/construct.h"
#include "import/fisher/fisher_internal.h"
#include "network/simdata.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumdb/symbols.h"
#include "platform/lumtrend/lumtrend.h"
#include "platform/lumview/lumview.h"

namespace {

using Params = std::vector<std::string>;

struct ObjectType {
    const char* name;
    int code;
};

// Names are compared exactly, with case and inner spaces, so "OWS BUTTON" matches and "Ows Button"
// does not. A name that is not listed gives code 0, which the dispatcher treats as unknown.
constexpr ObjectType kTypes[] = {
    {"TEXT", FO_TEXT},
    {"VALUE", FO_VALUE},
    {"GROUP", FO_GROUP},
    {"POLYGON", FO_POLYGON},
    {"CIRCLE", FO_CIRCLE},
    {"LINE", FO_LINE},
    {"BOX", FO_BOX},
    {"ARC", FO_ARC},
    {"DSR", FO_DSR},
    {"CONDITIONAL", FO_CONDITIONAL},
    {"ALARM", FO_ALARM},
    {"SYMBOL", FO_SYMBOL},
    {"BARGRAPH", FO_BARGRAPH},
    {"OWS DISCRETE", FO_OWS_DISCRETE},
    {"DATE", FO_DATE},
    {"TIME", FO_TIME},
    {"FACEPLATE", FO_FACEPLATE},
    {"OWS BUTTON", FO_OWS_BUTTON},
    {"OWS ONE OF N", FO_ONE_OF_N},
    {"OWS TEXT", FO_OWS_TEXT},
    {"HEADER", FO_HEADER},
};

// A group never holds more members than a drawing holds entities.
constexpr int kMaxGroupMembers = kLastEntity;

// Gives an empty string for a parameter past the end, so builders can read short records without
// testing the length. Through Pi and Pr such a parameter becomes 0. The static string keeps the
// returned reference valid.
const std::string& P(const Params& p, size_t i) {
    static const std::string empty;
    return i < p.size() ? p[i] : empty;
}
int Pi(const Params& p, size_t i) { return std::atoi(P(p, i).c_str()); }
double Pr(const Params& p, size_t i) {
    double v = std::atof(P(p, i).c_str());
    // atof accepts "inf" and "nan"; they are turned into 0 here so that they do not reach the
    // coordinates.
    return std::isfinite(v) ? v : 0.0;
}

void console(const std::string& text) { console_print(text.c_str()); }

void set_index(int entity, const FisherRecord& record) {
    int32_t index = std::atoi(record.field(0).c_str());
    dbAddAttr(cmd::ctx(), entity, "Index", 1, &index);
}

void set_text_attr(int entity, const char* name, const std::string& value) {
    dbAddAttr(cmd::ctx(), entity, name, 1, value.c_str());
}

// Every entity made: undo, drawn, its "Index".
int made(FisherImport& im, int entity, const FisherRecord& record) {
    if (!entity) return 0;
    finish_created_entity(entity, {});
    set_index(entity, record);
    ++im.entities_made;
    return entity;
}

TextParameters field_text_params(uint16_t flags, int box_colour) {
    TextParameters tp{};
    std::snprintf(tp.font, sizeof tp.font, "DCS");
    tp.height = 6.2f;
    tp.alignment = 9;
    tp.flags = flags;
    tp.box_colour = static_cast<int16_t>(box_colour);
    return tp;
}

// A data field: a TNODE with the data-field text parameters.
int data_field(double x, double y, int layer, int depth, uint16_t flags = 0, int box_colour = 0) {
    int e = new_point_entity(EntityType::TNODE, Point2{x, y}, 0, fisher_layer(layer), depth, kActiveViewport, 0);
    if (!e) return 0;
    TextParameters tp = field_text_params(flags, box_colour);
    if (!dbAddSrec(cmd::ctx(), e, RecordType::TEXT_PARAMETERS, 0, sizeof tp, &tp)) {
        dbDeleteEntity(cmd::ctx(), e);
        return 0;
    }
    dbRegen(cmd::ctx(), e);
    return e;
}

PatternFill solid_fill(uint16_t flags, int colour) {
    PatternFill f{};
    f.kind = 1;
    f.flags = flags;
    f.colour = static_cast<int16_t>(colour);
    return f;
}

// `last` is the index of the last point used, not the count: a box has five points and last = 4.
// The upper bound is what fits the loop's int16_t; an empty point list gives last = -1 and is
// refused as well.
int filled_polygon(std::vector<Point2>& points, int last, const PatternFill& fill, int layer, int depth) {
    if (last < 1 || last > 32767) return 0;
    PointLoop loop{points.data(), static_cast<int16_t>(last)};
    return new_polygon_entity(&loop, 1, &fill, fisher_layer(layer), depth, kActiveViewport, 1);
}

int outline(std::vector<Point2>& points, int last, int layer) {
    if (last < 1 || last > 32767) return 0;
    return new_line_entity(points.data(), last, nullptr, fisher_layer(layer), 0, 0, 1, kActiveViewport, 1);
}

std::vector<Point2> arc_points(double r, double start, double end, double cx, double cy) {
    std::vector<GfxPoint> v;
    gfxGenerateArcVectors(r, start, end, cx, cy, 0.0, v);
    std::vector<Point2> out;
    // The extra place is for the centre point that fisher_arc appends to a filled arc.
    out.reserve(v.size() + 1);
    for (const GfxPoint& p : v) out.push_back(Point2{p.x, p.y});
    return out;
}

// "$FISHER_HOME/symbols/" + name, the form stored in the drawing.
std::string symbol_name(const std::string& name) { return "$FISHER_HOME/symbols/" + name; }

// Numbered symbols come from FISHER_HOME alone.
bool shipped_only(const std::string& name) { return !name.empty() && name[0] >= '0' && name[0] <= '9'; }

int place(const std::string& name, const Point2* points, int count, double xs, double ys, uint16_t flags, int layer,
          int depth) {
    SymbolParameters sp{};
    sp.x_scale = xs;
    sp.y_scale = ys;
    sp.flags = flags;
    // FISHER_HOME's own symbol, else the one of the shipped library.
    std::string full = symbol_name(name);
    // The second library is tried only if the first lacks the symbol and the name does not begin
    // with a digit. If neither has it, `full` keeps the FISHER_HOME form, which is then the name
    // the console message shows.
    if (!dbSymbolExists(full.c_str()) && !shipped_only(name)) {
        const std::string shipped = symbol_file_name(name.c_str(), 1);
        if (dbSymbolExists(shipped.c_str())) full = shipped;
    }
    int e = new_symbol_entity(points, 0, count, &sp, full.c_str(), fisher_layer(layer), depth, 0, 1, kActiveViewport,
                              1);
    if (!e) console("Symbol " + full + " cannot be placed.\n");
    return e;
}

// The scales are the signed differences of the corners, so the symbol is stretched to the box:
// corners (99, 49) and (131, 58) give scales 32 and 9.
int place_box(const std::string& name, double x1, double y1, double x2, double y2, uint16_t flags, int layer,
              int depth) {
    const Point2 corners[2] = {{x1, y1}, {x2, y2}};
    return place(name, corners, 2, x2 - x1, y2 - y1, flags, layer, depth);
}

void select_box(int entity, double a, double b, double c, double d) {
    const double box[4] = {a, b, c, d};
    dbAddAttr(cmd::ctx(), entity, "SelectBox", 4, box);
}

// A tag or panel name pasted into an action script: refused when it holds
// what would end an item, start an argument or quote, or (in a path) leave
// the folder or name a variable.
}  // namespace

// An empty text is refused too. "A;B" is refused in both uses, "AREA/1" and "A..B" only when
// in_path is set. The bytes are read as unsigned so that those from 0x80 up do not turn negative
// and fall under the control character test.
bool fisher_script_safe(const std::string& text, bool in_path) {
    if (text.empty()) return false;
    for (unsigned char c : text) {
        if (c < 0x20 || c == ';' || c == ',' || c == '"' || c == '\'' || c == '{' || c == '}') return false;
        if (in_path && (c == '/' || c == '\\' || c == '$' || c == ':')) return false;
    }
    return !(in_path && text.find("..") != std::string::npos);
}

namespace {

// The pick symbol's own number and the animation that lights it.
void target_animation(int symbol) {
    char text[64];
    std::snprintf(text, sizeof text, "_TARGET_ID=%d", symbol);
    store_mmi_parameter(symbol, "_TARGET_ID", text);
    auto* ani = new AniData();
    ani->state = new AniState();
    ani->state->default_colour = 0;
    ani->rows = new AniItem[1];
    ani->row_count = 1;
    // Four percent signs in the format leave two in the text: symbol 57 gets the condition
    // {%%_TARGET_ID} == "57", matching the _TARGET_ID=57 stored above.
    std::snprintf(text, sizeof text, "{%%%%_TARGET_ID} == \"%d\"", symbol);
    ani->rows[0].value = 0;
    ani->rows[0].match = 2;
    ani->rows[0].condition = rvCopyText(text);
    ani->rows[0].colour = -1000;
    ani->rows[0].colour2 = 7;
    rvWriteAniData(cmd::ctx(), symbol, ani);
    rvFreeAniData(ani);
}

// The faceplate action of a tag's pick symbol; `set_field` adds the
// SetField item of the DSR object.
void faceplate_action(FisherImport& im, int symbol, const std::string& tag, bool set_field) {
    std::optional<std::string> panel = fisher_dsr_panel(im.lists, tag);
    if (panel && fisher_script_safe(*panel, false) && fisher_script_safe(tag, false)) {
        std::string script = "Action=Popdown,faceplate; Action=Panel," + *panel + ";";
        if (set_field) script += "Action=SetField,menuandscrollers:13," + tag + ";";
        set_text_attr(symbol, "ActionList", script);
        set_text_attr(symbol, "ItemType", "fisher_g.mnu");
    } else if (panel) {
        console("The tag or panel name of " + tag + " cannot stand in an action: no DSR action.\n");
    } else {
        console("Couldn't configure DSR for tag: " + tag + "\n");
    }
}

// Everything a pick symbol needs for its tag. The tag is noted and the target animation added even
// if no faceplate action could be made.
void tag_pick(FisherImport& im, int symbol, const std::string& tag, bool set_field) {
    store_mmi_parameter(symbol, "TAG_NAME", "TAG_NAME=" + tag);
    fisher_note_tag(im.lists, tag);
    faceplate_action(im, symbol, tag, set_field);
    target_animation(symbol);
}

// The caller owns the result and hands it to write_animation, which frees it. Both strings are
// copied, so the arguments need not outlive the call; a null format stays null.
AniData* variable_animation(const std::string& variable, const char* format) {
    auto* ani = new AniData();
    ani->variable = new AniVariable();
    ani->variable->variable = rvCopyText(variable.c_str());
    ani->variable->format = format ? rvCopyText(format) : nullptr;
    return ani;
}

// Sets a fresh array without releasing an earlier one, so it is to be called once per animation.
// The count must be the number of rows the caller then fills.
void add_rows(AniData* ani, int count) {
    ani->rows = new AniItem[static_cast<size_t>(count)];
    ani->row_count = count;
}

// Writes and then frees the animation, so `ani` must not be used after this call.
void write_animation(int entity, AniData* ani) {
    rvWriteAniData(cmd::ctx(), entity, ani);
    rvFreeAniData(ani);
}

// ---- the builders ----------------------------------------------------------------

int fisher_line(FisherImport& im, const FisherRecord& r, const Params& p) {
    std::vector<Point2> pts = {{Pr(p, 2), Pr(p, 3)}, {Pr(p, 4), Pr(p, 5)}};
    return made(im, new_line_entity(pts.data(), -1, nullptr, fisher_layer(Pi(p, 1)), 0, 0, 1, kActiveViewport, 1), r);
}

int fisher_polygon(FisherImport& im, const FisherRecord& r, const Params& p) {
    // The points the record really holds, however many it claims.
    long n = std::atol(P(p, 5).c_str());
    // The points start at parameter 6, two numbers each: with 13 parameters there are (13 - 6) / 2
    // = 3 whole points, and a claim of 10 is cut to 3.
    const long available = p.size() > 6 ? static_cast<long>((p.size() - 6) / 2) : 0;
    if (n > available) n = available;
    // Keeps the index of the closing point below the 32767 that filled_polygon and outline accept.
    if (n > 32000) n = 32000;
    if (n < 1) return 0;
    std::vector<Point2> pts;
    for (long i = 0; i < n; ++i) pts.push_back({Pr(p, size_t(6 + 2 * i)), Pr(p, size_t(7 + 2 * i))});
    pts.push_back(pts[0]);
    // The first point was appended again at the end; this decides whether it is used. Three points
    // give last = 3 for a closed figure and last = 2 for an open one.
    const int last = Pi(p, 4) == 1 ? static_cast<int>(n) : static_cast<int>(n) - 1;
    if (Pi(p, 3) == 1)
        return made(im, filled_polygon(pts, last, solid_fill(0x160, fisher_layer_colour(Pi(p, 2))), Pi(p, 1), 0), r);
    return made(im, outline(pts, last, Pi(p, 1)), r);
}

int fisher_box(FisherImport& im, const FisherRecord& r, const Params& p) {
    const double x1 = Pr(p, 4), y1 = Pr(p, 5), x2 = Pr(p, 6), y2 = Pr(p, 7);
    std::vector<Point2> pts = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}};
    // A filled box in colour 1 is drawn as an outline, unlike a polygon or circle, which are
    // filled in any colour.
    if (Pi(p, 3) == 1 && Pi(p, 2) != 1)
        return made(im, filled_polygon(pts, 4, solid_fill(0x160, fisher_layer_colour(Pi(p, 2))), Pi(p, 1), 0), r);
    return made(im, outline(pts, 4, Pi(p, 1)), r);
}

int fisher_circle(FisherImport& im, const FisherRecord& r, const Params& p) {
    const double cx = Pr(p, 4), cy = Pr(p, 5), radius = Pr(p, 6);
    if (Pi(p, 3) == 1) {
        // A filled circle becomes a polygon through the generated arc points, while an unfilled
        // one stays a true arc entity over a full turn.
        std::vector<Point2> pts = arc_points(radius, 0.0, cmd::kTurn, cx, cy);
        const int last = static_cast<int>(pts.size()) - 1;
        return made(im, filled_polygon(pts, last, solid_fill(0x160, fisher_layer_colour(Pi(p, 2))), Pi(p, 1), 0), r);
    }
    return made(im,
                new_arc_entity(radius, cx, cy, 0.0, cmd::kTurn, 0, nullptr, fisher_layer(Pi(p, 1)), 0, 0, 1,
                               kActiveViewport, 1),
                r);
}

int fisher_arc(FisherImport& im, const FisherRecord& r, const Params& p) {
    const double cx = Pr(p, 4), cy = Pr(p, 5), radius = Pr(p, 6);
    const double start = Pr(p, 7) * 0.017453292519943295;
    double end = Pr(p, 8) * 0.017453292519943295;
    // The angles are now in radians, and the end is moved on by a turn if it lies before the
    // start: 350 to 10 degrees becomes 350 to 370, an arc of 20 degrees across zero.
    if (end < start) end += cmd::kTurn;
    auto arc = [&] {
        return new_arc_entity(radius, cx, cy, start, end, 0, nullptr, fisher_layer(Pi(p, 1)), 0, 0, 1, kActiveViewport,
                              1);
    };
    if (Pi(p, 3) != 1) return made(im, arc(), r);
    std::vector<Point2> pts = arc_points(radius, start, end, cx, cy);
    if (pts.empty()) return 0;
    // Adding the centre as the last point turns the arc into a pie slice. The test for no points
    // comes first, since otherwise the centre would stand alone.
    pts.push_back({cx, cy});
    const int last = static_cast<int>(pts.size()) - 1;
    int polygon = made(im, filled_polygon(pts, last, solid_fill(0x20, 0), Pi(p, 2), -1), r);
    // The curve is drawn as an entity of its own only when its layer differs from that of the
    // fill. The polygon is what the builder returns, so the dispatcher applies groups and
    // conditionals to it and not to the curve.
    if (polygon && fisher_layer(Pi(p, 1)) != fisher_layer(Pi(p, 2))) made(im, arc(), r);
    return polygon;
}

int fisher_text(FisherImport& im, const FisherRecord& r, const Params& p) {
    std::string text;
    for (char c : P(p, 7)) {
        text += c;
        // The signs % and # are doubled so that the stored text holds them as pairs: "50%" becomes
        // "50%%".
        if (c == '%' || c == '#') text += c;
    }
    TextParameters tp = field_text_params(kTextFlagBoxColour, fisher_layer_colour(Pi(p, 2)));
    return made(im,
                new_text_entity_as_is(text.c_str(), Pr(p, 5), Pr(p, 6), 0, &tp, nullptr, fisher_layer(Pi(p, 1)), 2, 0,
                                      1, kActiveViewport, 1),
                r);
}

int fisher_alarm(FisherImport& im, const FisherRecord& r, const Params& p) {
    int e = made(im, data_field(Pr(p, 3), Pr(p, 4), 2, 1), r);
    if (!e) return 0;
    const std::string tag = fisher_tag_name(P(p, 8), nullptr);
    // A tag for which no alarm condition is returned leaves the field without an animation, but
    // the field still gets its TAG_NAME and ParamA.
    if (AniData* ani = fisher_alarm_condition(im.lists, tag)) write_animation(e, ani);
    store_mmi_parameter(e, "TAG_NAME", "TAG_NAME=" + tag);
    set_text_attr(e, "ParamA", "Alarm");
    return e;
}

// The format of a VALUE's variable: J the justification letter.
std::optional<std::string> value_format(int kind, int d, int w, char j) {
    char text[64];
    if (j != 'L' && j != 'R') return std::nullopt;
    const char* minus = j == 'R' ? "-" : "";
    if (kind == FISHER_FORMAT_INTEGER) std::snprintf(text, sizeof text, "%%%s%dd", minus, d);
    else if (d >= 0) std::snprintf(text, sizeof text, "%%%s%d.%df", minus, w, d);
    else std::snprintf(text, sizeof text, "%%%s%d.f", minus, w);
    return std::string(text);
}

int fisher_value(FisherImport& im, const FisherRecord& r, const Params& p) {
    const double x = Pr(p, 4), y = Pr(p, 5);
    int e = made(im, data_field(x, y, Pi(p, 1), 2, kTextFlagBoxColour, fisher_layer_colour(Pi(p, 2))), r);
    if (!e) return 0;
    const std::string name = fisher_tag_name(P(p, 7), &P(p, 8));
    DrawingContext* d = cmd::ctx();
    if (!name.empty() && name[0] == '%') {
        // A picture variable, shown as its name.
        redraw_entity(e, REDRAW_ERASE);
        dbSetType(d, e, EntityType::TEXT);
        dbAddSrec(d, e, RecordType::TEXT_STRING, 0, static_cast<int>(name.size() + 1), name.c_str());
        dbRegen(d, e);
        redraw_entity(e, REDRAW_PLAIN);
        return e;
    }
    int kind = FISHER_FORMAT_REAL;
    std::vector<std::string> texts;
    std::vector<int> values;
    const int digits = fisher_display_format(im.lists, name, &kind, &texts, &values);
    const int width = Pi(p, 6);
    const char j = P(p, 10).empty() ? '\0' : P(p, 10)[0];
    AniData* ani = nullptr;
    // A variable with states shows a text for each value: row k pairs texts[k] with values[k], so
    // the two lists must be equally long. No texts leaves the animation without rows.
    if (kind == FISHER_FORMAT_STATES) {
        ani = variable_animation(name, nullptr);
        if (!texts.empty()) {
            add_rows(ani, static_cast<int>(texts.size()));
            for (size_t k = 0; k < texts.size(); ++k) {
                AniItem& row = ani->rows[k];
                row.value = values[k];
                row.match = 0;
                row.condition = rvCopyText(name.c_str());
                row.shown = rvCopyText(texts[k].c_str());
            }
        }
    } else {
        std::optional<std::string> format = value_format(kind, digits, width, j);
        ani = variable_animation(name, format ? format->c_str() : nullptr);
    }
    write_animation(e, ani);
    const std::string& param = P(p, 8);
    if (param == "PV" || param == "SP" || param == "OUTPUT") {
        // These three parameters also get a pick symbol around the value, reckoned at 6 units per
        // character: x = 100 and width 5 give a box from 99 to 131. The field is returned even if
        // the symbol fails.
        int s = made(im, place_box("dsr", x - 1, y - 1, x + 6 * width + 1, y + 8, 0x240, 0, 1), r);
        if (s) {
            select_box(s, 0, 0, 1, 1);
            tag_pick(im, s, fisher_tag_name(P(p, 7), nullptr), false);
        }
    }
    return e;
}

int fisher_dsr(FisherImport& im, const FisherRecord& r, const Params& p) {
    const double x = Pr(p, 1), y = Pr(p, 2), w = Pr(p, 3), h = Pr(p, 4);
    int s = made(im, place_box("dsr", x, y, x + w, y + h, 0x240, 0, 1), r);
    if (!s) return 0;
    select_box(s, 0, 0, 1, 1);
    const std::string tag = fisher_tag_name(P(p, 8), nullptr);
    // The tag may name a graphic instead of a point. A listed graphic gets a message or a Load
    // action and ends here; a name that is not listed is taken as a tag and gets the faceplate
    // pick with its SetField item.
    const FisherScope scope = fisher_graphic_scope(im.lists, tag);
    if (scope != FisherScope::NOT_LISTED) {
        if (scope == FisherScope::OUT_OF_SCOPE) {
            set_text_attr(s, "ActionList", "Action=MessageBox,\"Graphic out of scope.\",Info;");
        } else if (fisher_script_safe(tag, true)) {
            // The tag becomes part of a file path here, so it is tested with in_path set, which
            // also refuses separators, "$" and "..".
            set_text_attr(s, "ActionList", "Action=Load,\"$FISHER_HOME/graphics/" + tag + ".vzd\";");
        } else {
            console("The graphic name " + tag + " cannot stand in a Load action: no action.\n");
        }
        // The symbol is erased while it still has its old layer, then drawn again on the new one.
        redraw_entity(s, REDRAW_ERASE);
        dbSetLayer(cmd::ctx(), s, 201);
        redraw_entity(s, REDRAW_PLAIN);
        return s;
    }
    tag_pick(im, s, tag, true);
    return s;
}

int fisher_symbol(FisherImport& im, const FisherRecord& r, const Params& p) {
    char name[64];
    const char letter = P(p, 6).empty() ? '\0' : P(p, 6)[0];
    // Number 12 with letter A gives "12_A", and without a letter "12_": the underscore is kept.
    // Such a name begins with a digit, so place() does not turn to the second library.
    if (letter) std::snprintf(name, sizeof name, "%d_%c", Pi(p, 4), letter);
    else std::snprintf(name, sizeof name, "%d_", Pi(p, 4));
    const Point2 at{Pr(p, 2), Pr(p, 3)};
    return made(im, place(name, &at, 1, 1.0, 1.0, 0xC0, Pi(p, 1), 0), r);
}

int fisher_bargraph(FisherImport& im, const FisherRecord& r, const Params& p) {
    const double x = Pr(p, 4), y = Pr(p, 5), w = Pr(p, 6), h = Pr(p, 7);
    int s = made(im, place_box("bar", x, y, x + w, y + h, 0x2C0, Pi(p, 1), 1), r);
    if (!s) return 0;
    auto* ani = new AniData();
    ani->rectangle = new AniRectangle();
    AniRectangle& rect = *ani->rectangle;
    rect.colour = fisher_layer_colour(Pi(p, 1));
    rect.expression = rvCopyText(fisher_tag_name(P(p, 8), &P(p, 9)).c_str());
    rect.lower_left = rvCopyText(P(p, 12).c_str());
    rect.upper_right = rvCopyText(P(p, 11).c_str());
    // The two corner sets are the box with height 0 and the full box, measured from its own origin
    // and cut to whole units: 20.7 by 50.2 gives (0, 0, 20, 0) and (0, 0, 20, 50).
    const double wi = std::trunc(w), hi = std::trunc(h);
    const double c1[4] = {0, 0, wi, 0}, c2[4] = {0, 0, wi, hi};
    std::memcpy(rect.corners1, c1, sizeof c1);
    std::memcpy(rect.corners2, c2, sizeof c2);
    write_animation(s, ani);
    return s;
}

int fisher_ows_discrete(FisherImport& im, const FisherRecord& r, const Params& p) {
    int e = made(im, data_field(Pr(p, 1), Pr(p, 2), 8, 2), r);
    if (!e) return 0;
    const std::string name = fisher_tag_name(P(p, 5), &P(p, 6));
    AniData* ani = variable_animation("*", nullptr);
    add_rows(ani, 2);
    const char* shown[2] = {"Off", "On"};
    // Both rows watch the same variable and differ in value and text: 0 shows Off and 1 shows On.
    for (int k = 0; k < 2; ++k) {
        ani->rows[k].value = k;
        ani->rows[k].match = 0;
        ani->rows[k].condition = rvCopyText(name.c_str());
        ani->rows[k].shown = rvCopyText(shown[k]);
    }
    write_animation(e, ani);
    set_text_attr(e, "ItemType", "ParamA");
    return e;
}

int fisher_one_of_n(FisherImport& im, const FisherRecord& r, const Params& p) {
    const double x = Pr(p, 1), y = Pr(p, 2);
    const std::string tag = fisher_tag_name(P(p, 5), nullptr);
    const Point2 at{x, y};
    // The button and the data field are made independently: if the button cannot be placed the
    // field is still tried. The field is the result the dispatcher sees.
    if (int s = made(im, place("button", &at, 1, 1.0, 1.0, 0, 0, 1), r)) {
        select_box(s, -1, -1, 62, 10);
        if (fisher_script_safe(tag, false)) set_text_attr(s, "ActionList", "Action=Menu," + tag + ";");
        else console("The tag " + tag + " cannot stand in an action: no Menu action.\n");
    }
    int e = made(im, data_field(x + 1, y + 2, 1, 2), r);
    if (!e) return 0;
    write_animation(e, variable_animation(tag + ":OWS_ONE_OF_N", "%s"));
    return e;
}

// Gives every member the group's id and the head's conditional.
void close_group(FisherImport& im) {
    int head = 0;
    for (int member : im.members) {
        if (!member) continue;
        int32_t id = im.group_id;
        dbAddAttr(cmd::ctx(), member, "GroupId", 1, &id);
        if (!head) head = member;
        else fisher_copy_conditional(head, member);
    }
    if (head) fisher_copy_conditional(head, 0);
    im.members.clear();
    im.group_count = 0;
}

}  // namespace

// Keeps the value usable as an index into the layer table: 0 to 255 pass, while -1 and 256 both
// become 0.
int fisher_layer(int value) { return value >= 0 && value <= 255 ? value : 0; }

// The mask keeps the low 15 bits, so the colour is not negative and fits the int16_t fields it is
// stored in.
int fisher_layer_colour(int c) { return cmd::ctx()->layer_table[fisher_layer(c)] & 0x7FFF; }

int fisher_object_code(const std::string& name) {
    for (const ObjectType& t : kTypes)
        if (name == t.name) return t.code;
    return 0;
}

int fisher_build_object(FisherImport& im, const FisherRecord& record) {
    if (record.id == FISHER_DISPLAY) return 1;
    // Taken before the record is handled, so it refers to a conditional from an earlier record.
    // Once one object has used it the count is no longer 0 and it is not offered again.
    const std::vector<std::string>* conditional = im.has_pending && im.use_count == 0 ? &im.pending : nullptr;
    // Counted before the type is looked at, so a record of unknown type or one that makes nothing
    // still takes its place among the group's members.
    ++im.group_index;
    const std::string& type = record.field(1);
    const int code = fisher_object_code(type);
    if (!code) {
        console("Don't know " + type + " " + std::to_string(std::atoi(record.field(0).c_str())) + "\n");
        return 0;
    }
    Params p = fisher_split_params(record.field(4));
    int entity = 0;
    switch (code) {
    case FO_GROUP:
        if (im.group_count > 0) break;  // a member that made nothing
        // The count is limited before it sizes the member list, and a negative one becomes 0,
        // which opens no group. The index is reset so that the next record is member 1.
        im.group_count = Pi(p, 1) > kMaxGroupMembers ? kMaxGroupMembers : Pi(p, 1);
        if (im.group_count < 0) im.group_count = 0;
        im.group_id = std::atoi(record.field(0).c_str());
        im.group_index = 0;
        im.members.assign(static_cast<size_t>(im.group_count), 0);
        break;
    case FO_CONDITIONAL:
        // A new conditional replaces a pending one even if that was not used, and starts with a
        // use count of 0.
        im.pending = std::move(p);
        im.has_pending = true;
        im.use_count = 0;
        return 1;
    case FO_DATE:
    case FO_TIME:
    case FO_FACEPLATE:
    case FO_OWS_BUTTON:
    case FO_OWS_TEXT:
    case FO_HEADER: return 1;
    case FO_TEXT: entity = fisher_text(im, record, p); break;
    case FO_VALUE: entity = fisher_value(im, record, p); break;
    case FO_POLYGON: entity = fisher_polygon(im, record, p); break;
    case FO_CIRCLE: entity = fisher_circle(im, record, p); break;
    case FO_LINE: entity = fisher_line(im, record, p); break;
    case FO_BOX: entity = fisher_box(im, record, p); break;
    case FO_ARC: entity = fisher_arc(im, record, p); break;
    case FO_DSR: entity = fisher_dsr(im, record, p); break;
    case FO_ALARM: entity = fisher_alarm(im, record, p); break;
    case FO_SYMBOL: entity = fisher_symbol(im, record, p); break;
    case FO_BARGRAPH: entity = fisher_bargraph(im, record, p); break;
    case FO_OWS_DISCRETE: entity = fisher_ows_discrete(im, record, p); break;
    case FO_ONE_OF_N: entity = fisher_one_of_n(im, record, p); break;
    default: break;
    }
    // Member 1 goes to slot 0. A VALUE leaves its slot at 0, so it gets neither a GroupId nor the
    // group's conditional.
    if (im.group_count > 0 && im.group_index >= 1 && im.group_index <= im.group_count && code != FO_VALUE)
        im.members[static_cast<size_t>(im.group_index - 1)] = entity;
    // A VALUE does not use up the conditional; it stays pending for the next object that makes an
    // entity. This has to come before close_group, which copies the animation from the head to the
    // others.
    if (entity && conditional && code != FO_VALUE) {
        fisher_apply_conditional(im, entity, *conditional);
        ++im.use_count;
    }
    // The types that return early in the switch advance the index but do not reach this test. If
    // the last member is one of them, the index is past the count at the next object, and the
    // comparison with >= closes the group then.
    if (im.group_count > 0 && im.group_index >= im.group_count) close_group(im);
    return 1;
}
