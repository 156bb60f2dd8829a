// The Bailey importer run by the whole program: display and symbol files
// written here imported from the start-up file, with tag databases, mode
// files and symbol folders of the case's own, and the drawing saved; the
// saved drawing is read back.
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/lumtrend/lumtrend.h"
#include "tests/programs/program.h"
#include "tests/support/dbcheck.h"

namespace {

// One entity of the saved drawing, as far as the cases look at it.
struct Saved {
    // The zeros double as "none": entity numbers start above 0, so a parent of 0 marks an entity
    // that stands on its own.
    int id = 0, type = 0, layer = 0;
    std::vector<Point2> points;
    std::string text, command;  // its text or symbol name; its "BaileyCommand"
    std::map<std::string, std::string> attrs;
    // One string for each parameter record, in record order and in the form NAME=value.
    std::vector<std::string> mmi;
    std::map<int, std::vector<int32_t>> markers;  // sub id -> values
    // Holds values only when has_tp is set; otherwise it stays zeroed, which would look like a
    // text of height 0.
    TextParameters tp{};
    bool has_tp = false;
    // A copy of one animation row with its strings as std::string, because the row it is taken
    // from is freed before the checks run. A null string becomes an empty one.
    struct Row {
        int value, match, count, colour, colour2;
        std::string condition, shown;
    };
    std::vector<Row> rows;
    // These flags tell an absent part from one that is present but empty, which the strings alone
    // cannot do.
    bool has_variable = false, has_state = false;
    std::string variable, format, expression;
    int has_third = 0;
    double corners3[4] = {};
    bool has_rect = false;
    int parent = 0;             // the instance this is a part of
    std::vector<int> children;  // its parts
    bool has_trend_base = false;
    std::string trend_base_name, trend_low, trend_high;
    double trend_box[4] = {}, trend_span = 0;
    bool has_trend_link = false;
    std::string trend_signal, trend_dataset;
    int trend_value = 0;
    // Compares the whole NAME=value string, so a parameter with the right name and another value
    // does not match.
    bool has_mmi(const std::string& text) const {
        for (const std::string& m : mmi)
            if (m == text) return true;
        return false;
    }
};

// A plain copy of what the cases look at, with the entities in the order the database walks them.
// The lookups return pointers into the entities vector, so the Drawing must outlive them and the
// vector must not change meanwhile. That is why the checks keep it in a local constant.
struct Drawing {
    std::vector<Saved> entities;
    std::map<std::string, std::string> drawing_attrs;
    std::vector<uint16_t> layers;
    std::string problems;  // the database check's findings
    double sheet_width = 0, sheet_height = 0;

    // Gives null for a number that read() did not collect, for example one below
    // kFirstOrdinaryEntity. Callers have to test for that.
    const Saved* by_id(int id) const {
        for (const Saved& s : entities)
            if (s.id == id) return &s;
        return nullptr;
    }
    // The parts of `of` that have the type.
    std::vector<const Saved*> parts(const Saved& of, int type) const {
        // Follows the order of the child list, so the position of a part in the result is the one
        // its instance gives it. Children that were not collected or have another type are passed
        // over.
        std::vector<const Saved*> out;
        for (int c : of.children)
            if (const Saved* p = by_id(c); p && p->type == type) out.push_back(p);
        return out;
    }
    // Returns the first match in walking order, and parts inside other symbols count too. Where a
    // name can occur several times, the checks collect the entities themselves instead.
    const Saved* symbol(const std::string& name) const {
        for (const Saved& s : entities)
            if (s.type == EntityType::SYMBOL && s.text == name) return &s;
        return nullptr;
    }
    // Parts of expanded symbols are included. A count from here is the count over the whole
    // drawing, not just over the elements of the display file.
    std::vector<const Saved*> of_type(int type) const {
        std::vector<const Saved*> out;
        for (const Saved& s : entities)
            if (s.type == type) out.push_back(&s);
        return out;
    }
};

// Three outcomes: the text of a text attribute, "(flag)" for an attribute that is present without
// text, and an empty string for one that is absent. An attribute with an empty text therefore
// looks absent to the callers.
std::string attr(DrawingContext* d, int e, const char* name) {
    const char* v = dbHasTextAttr(d, e, name);
    return v ? v : (dbHasAttr(d, e, name) ? "(flag)" : "");
}

// The saved drawing, with the attributes `names` of each entity.
Drawing read(const SavedDrawing& saved, const std::vector<const char*>& names = {}) {
    // Copies everything out of the database in one pass, so that the checks work on plain values.
    // Attributes are picked up only for the names asked for, while BaileyCommand is read for each
    // collected entity.
    Drawing out;
    DrawingContext* d = saved.context();
    // Only attributes with a value are entered, so count() on the map tells whether the attribute
    // is there.
    for (const char* n : names)
        if (!attr(d, kDrawingEntity, n).empty()) out.drawing_attrs[n] = attr(d, kDrawingEntity, n);
    // The 256 entries are copied raw. The checks mask them with 0x7FFF, since the top bit is not
    // part of the colour.
    out.layers.assign(d->layer_table, d->layer_table + 256);
    out.problems = db_problems(d);
    // Viewport 0 is the sheet. Without it the width and height stay 0 and the size checks fail
    // instead of reading through a null pointer.
    if (const ViewportData* v = dbViewport(d, 0)) {
        out.sheet_width = v->width;
        out.sheet_height = v->height;
    }
    // The walk starts after 0 and ends when dbNextEntity gives 0 again. Its order becomes the
    // order of the entities vector, which several checks rely on.
    for (int e = dbNextEntity(d, 0); e; e = dbNextEntity(d, e)) {
        if (e < kFirstOrdinaryEntity) continue;
        Saved s;
        s.id = e;
        s.type = dbEntityType(d, e);
        s.layer = dbEntityLayer(d, e);
        int len = 0;
        if (unsigned char* p = dbGetSrecData(d, e, RecordType::COORDINATE_LIST, 0, 1, &len)) {
            // A point is two doubles, 16 bytes. The condition leaves out an incomplete tail: a
            // record of 40 bytes would give two points and ignore the last 8 bytes.
            for (int i = 0; i + 16 <= len; i += 16) {
                Point2 pt;
                // The record is a byte array with no promised alignment for doubles, so the point
                // is copied and not read through a cast pointer.
                std::memcpy(&pt, p + i, 16);
                s.points.push_back(pt);
            }
        }
        if (unsigned char* p = dbGetSrecData(d, e, RecordType::TEXT_STRING, 0, 1, &len))
            s.text.assign(reinterpret_cast<char*>(p), TextString::length(p, len));
        if (unsigned char* p = dbGetSrecData(d, e, RecordType::TEXT_PARAMETERS, 0, 1, &len);
            p && len >= static_cast<int>(sizeof(TextParameters))) {
            // The length was tested in the condition above; a shorter record would make this copy
            // read past its end.
            std::memcpy(&s.tp, p, sizeof s.tp);
            s.has_tp = true;
        }
        // Records of one type are numbered from 1 and the first null ends the loop, so any number
        // of parameters is gathered.
        for (int n = 1;; ++n) {
            unsigned char* p = dbGetSrecData(d, e, RecordType::RAVONA_MMI_PARAMETER, 0, n, &len);
            if (!p) break;
            s.mmi.emplace_back(reinterpret_cast<char*>(p), TextString::length(p, len));
        }
        // The checks find the tag number under sub id 1, the trend, dataset and a third number
        // under 2, the trend number under 3, and the alarm summary under 4. A sub id without a
        // record gets no entry in the map, so at() throws for it.
        for (int sub = 1; sub <= 4; ++sub) {
            unsigned char* p = dbGetSrecData(d, e, RecordType::IMPORT_MARKER, sub, 1, &len);
            if (!p) continue;
            // Dividing the length first rounds down to whole 4-byte values, so the copy below
            // stays inside the record.
            std::vector<int32_t> v(static_cast<size_t>(len) / 4);
            std::memcpy(v.data(), p, v.size() * 4);
            s.markers[sub] = v;
        }
        // The animation data is owned here and freed at the end of the block. Its parts are
        // optional pointers, hence a test before each is read.
        if (AniData* a = rvReadAniData(d, e, ANI_STORED)) {
            for (int i = 0; i < a->row_count; ++i) {
                // The row's strings may be null, and a std::string must not be built from a null
                // pointer.
                const AniItem& r = a->rows[i];
                s.rows.push_back({r.value, r.match, r.count, r.colour, r.colour2, r.condition ? r.condition : "",
                                  r.shown ? r.shown : ""});
            }
            s.has_variable = a->variable != nullptr;
            if (a->variable && a->variable->variable) s.variable = a->variable->variable;
            s.has_state = a->state != nullptr;
            if (a->variable && a->variable->format) s.format = a->variable->format;
            if (a->rectangle) {
                s.has_rect = true;
                if (a->rectangle->expression) s.expression = a->rectangle->expression;
                s.has_third = a->rectangle->has_third;
                std::memcpy(s.corners3, a->rectangle->corners3, sizeof s.corners3);
            }
            if (a->trend) {
                s.has_trend_link = true;
                s.trend_signal = a->trend->base ? a->trend->base : "";
                s.trend_dataset = a->trend->dataset ? a->trend->dataset : "";
                s.trend_value = a->trend->value;
            }
            // Everything needed has been copied by now; no pointer into the animation data is used
            // afterwards.
            rvFreeAniData(a);
        }
        // The parts can be spread over several records, so the outer loop walks the records and
        // the inner one the 16-bit numbers in each.
        for (int n = 1;; ++n) {
            unsigned char* p = dbGetSrecData(d, e, RecordType::CHILD_LIST, kLinkSymbolParts, n, &len);
            if (!p) break;
            for (int i = 0; i + 1 < len; i += 2) {
                int16_t id;
                std::memcpy(&id, p + i, 2);
                s.children.push_back(id);
            }
        }
        // One number is enough here: an instance's part is taken to have one parent, so the first
        // entry of the first record is read.
        if (unsigned char* p = dbGetSrecData(d, e, RecordType::PARENT_LIST, kLinkSymbolParts, 1, &len); p && len >= 2) {
            int16_t id;
            std::memcpy(&id, p, 2);
            s.parent = id;
        }
        // Follows the pattern of the animation data: copy, replace null strings by empty ones,
        // then free.
        if (TrendBase* b = rvReadTrendBase(d, e)) {
            s.has_trend_base = true;
            s.trend_base_name = b->name ? b->name : "";
            s.trend_low = b->low ? b->low : "";
            s.trend_high = b->high ? b->high : "";
            std::memcpy(s.trend_box, b->box, sizeof s.trend_box);
            s.trend_span = b->span;
            rvFreeTrendBase(b);
        }
        s.command = attr(d, e, "BaileyCommand");
        for (const char* n : names)
            if (!attr(d, e, n).empty()) s.attrs[n] = attr(d, e, n);
        out.entities.push_back(s);
    }
    return out;
}

// This first line is what makes a file a display. Without it the importer treats the file as a
// symbol, which changes percent signs, parameter texts and drawing attributes.
constexpr const char* kHead = "bm 0,0,0\n";

// The fields are the number, the name in parts divided by a bar, the block tag, the description
// and up to four parameters. Tag 20 is usable; the cases treat tag 21, whose name begins with
// oos_, as out of service. The expected high limit of 12.5 equals the second parameter plus the
// third, 10 + 2.5, and 2.5 is also the low range pasted into expressions.
constexpr const char* kTags =
    "20,FIC101|FIC101A,B20,Feed flow,1.5,10,2.5,99\n"
    "21,oos_FIC,B21,Out of service,1,2,3\n";

// Imports display.dt with the further options, `before` run first, and
// saves the drawing as out.vzd, which `check` reads back.
Launch importing(const std::string& options, std::function<void(const SavedDrawing&)> check,
                 const std::string& before = "") {
    // The commands run in the order before, import, save, exit, so symbols filed by the first part
    // are there when the display needs them. The Launch is returned by value, and callers add
    // expected output or environment to it.
    return {.keldarc = before + "Input Bailey File {home}/display.dt " + options +
                       " :\nSaveAs Graphic File {home}/out.vzd :\nExit Quarn :\n",
            .drawings = {{"out.vzd", std::move(check)}}};
}

// A case of one import of `text` as display.dt, with the tag database `tags`.
ProgramCase display(std::string name, std::string text, Launch l, std::string tags = "") {
    ProgramCase c{.name = std::move(name), .files = {{"display.dt", std::move(text)}}, .launches = {std::move(l)}};
    if (!tags.empty()) c.files.push_back({"tags.txt", std::move(tags)});
    return c;
}

// A symbol folder of the case's own (BAILEY_SYM_DIR) holding copies of the
// shipped symbols named.
std::function<void(ProgramRun&)> own_symbols(std::vector<std::string> shipped) {
    // The list is captured by value because the returned function runs later, when the case is
    // prepared. An empty list just makes the folder, for a case that files its own symbol.
    return [shipped](ProgramRun& run) {
        ASSERT_TRUE(QDir(run.folder()).mkpath("sym"));
        for (const std::string& n : shipped) {
            const QString from = QString(QUARN_BINARY_DIR) + "/bin/data/bailey/" + QString::fromStdString(n) + ".sym";
            // EXPECT instead of ASSERT lets the remaining symbols be copied, so one run names
            // every symbol that could not be copied. QFile::copy does not overwrite and fails if
            // the target already exists.
            EXPECT_TRUE(QFile::copy(from, run.folder() + QString::fromStdString("/sym/" + n + ".sym"))) << n;
        }
    };
}
// This goes into a launch's environment together with own_symbols. The folder alone would have no
// effect, since the importer looks where BAILEY_SYM_DIR points.
const std::pair<std::string, std::string> kOwnSymbolFolder{"BAILEY_SYM_DIR", "{home}/sym"};

// Commands that file the Bailey symbol file <name>.dt as sym/<name>.
std::string file_symbol(const std::string& name) {
    // Two commands: the first imports the file as a symbol, the second files the result under sym
    // with its origin at 0,0. The folder has to exist beforehand, which own_symbols sees to.
    return "Input Bailey File {home}/" + name + ".dt Symbol :\nDefine Symbol Name {home}/sym/" + name +
           " : Viewport : X 0 Y 0 :\n";
}

// ---- Elements

void expect_polyline_text_and_trace(const SavedDrawing& saved) {
    // The numbers come from kPolylineDisplay. Its polyline gives a start and then steps: 100,100
    // plus 10,0 is 110,100, and plus 0,10 is 110,110.
    const Drawing d = read(saved, {"BGMimic"});
    EXPECT_EQ(d.drawing_attrs.count("BGMimic") ? d.drawing_attrs.at("BGMimic") : "", "DISPLAY");
    EXPECT_DOUBLE_EQ(d.sheet_width, 10000.0);
    EXPECT_DOUBLE_EQ(d.sheet_height, 7600.0);
    auto strings = d.of_type(EntityType::STRING);
    ASSERT_EQ(strings.size(), 1u);
    ASSERT_EQ(strings[0]->points.size(), 3u);
    const Point2 want[] = {{100, 100}, {110, 100}, {110, 110}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(strings[0]->points[i].x, want[i].x);
        EXPECT_DOUBLE_EQ(strings[0]->points[i].y, want[i].y);
    }
    // The layer is the line colour, set to 7 by lc 7 before the polyline.
    EXPECT_EQ(strings[0]->layer, 7);
    EXPECT_EQ(strings[0]->command, "pl 100 100 - line 5");
    auto texts = d.of_type(EntityType::TEXT);
    ASSERT_EQ(texts.size(), 1u);
    // The file says 50%[A], B#. On a display the percent sign, the brackets and the hash sign are
    // each doubled, and the comma inside the text does not end it.
    EXPECT_EQ(texts[0]->text, "50%%[[A]], B##");
    EXPECT_EQ(texts[0]->layer, 3);
    EXPECT_LT(texts[0]->id, strings[0]->id) << "what the file draws first lies on top";
    ASSERT_TRUE(texts[0]->has_tp);
    // A character height of 10 in the file becomes 8, a factor of 0.8.
    EXPECT_FLOAT_EQ(texts[0]->tp.height, 8.0f);
    EXPECT_EQ(texts[0]->tp.alignment, 73);
    // The layer map: layer j shows colour j below 32, 16 + j mod 16 above.
    EXPECT_EQ(d.layers[7] & 0x7FFF, 7);
    // Layer 40 is in the upper range: 40 mod 16 is 8, so it shows colour 24.
    EXPECT_EQ(d.layers[40] & 0x7FFF, 16 + 40 % 16);
}

// Without "bm 0," first the file is a symbol: no palette, no BGMimic.
void expect_symbol_mode_text(const SavedDrawing& saved) {
    // The same kind of text without the bm line: the brackets are still doubled, but the percent
    // sign stays single, because in a symbol it introduces a parameter name.
    const Drawing d = read(saved, {"BGMimic"});
    auto texts = d.of_type(EntityType::TEXT);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->text, "50%[[A]]");
    EXPECT_TRUE(d.drawing_attrs.empty());
}

// A polygon of an interior style: its filled areas and outlines.
ProgramCase interior_style(const std::string& name, const std::string& lines, size_t polygons, size_t strings) {
    // The first value of is switches the filling and the second the edge. With 1,1 an edge in the
    // fill colour adds nothing visible and no string is made, while another line colour gives one
    // polygon and one string. With 0,1 only the string remains, and with 1,0 only the polygon.
    return display("PolygonFillAndOutlineByInteriorStyle_" + name,
                   std::string(kHead) + lines + "pg 0,0,100,0,0,100,-100,0\n",
                   importing("", [lines, polygons, strings](const SavedDrawing& saved) {
                       const Drawing d = read(saved);
                       EXPECT_EQ(d.of_type(EntityType::POLYGON).size(), polygons) << lines;
                       EXPECT_EQ(d.of_type(EntityType::STRING).size(), strings) << lines;
                       // The filling lies on the layer of the fill colour, 3 in all four cases,
                       // even where the line colour is 4.
                       for (const Saved* p : d.of_type(EntityType::POLYGON)) EXPECT_EQ(p->layer, 3);
                   }));
}

void expect_arcs_pies_and_circles(const SavedDrawing& saved) {
    const Drawing d = read(saved);
    // The file has a second ac whose three points 0,0, 5,5 and 10,10 lie on one line. It gives a
    // warning and no arc, so it must not raise this count.
    EXPECT_EQ(d.of_type(EntityType::ARC).size(), 3u) << "the arc, the pie's arc and the circle";
    EXPECT_EQ(d.of_type(EntityType::POLYGON).size(), 2u) << "the pie's and the circle's filled areas";
    // The polyline asks for line type 9, which the importer replaces by 4 with a warning. It is
    // still drawn and counted here.
    EXPECT_EQ(d.of_type(EntityType::STRING).size(), 2u) << "the pie's radii and the polyline";
}

void expect_symbols_placements_trends_and_alarm_summaries(const SavedDrawing& saved) {
    const Drawing d = read(saved, {"SymName", "SymPlacement"});
    auto symbols = d.of_type(EntityType::SYMBOL);
    // The file has three es lines, but the one whose name climbs out of the folder is refused. The
    // valve, the pump, the trend and the alarm summary remain.
    ASSERT_EQ(symbols.size(), 4u);
    std::map<std::string, const Saved*> by_name;
    // A repeated name would overwrite the earlier entry. That does not happen here, as the four
    // expected names differ.
    for (const Saved* s : symbols) by_name[s->text] = s;
    ASSERT_TRUE(by_name.count("$BAILEY_SYM_DIR/valve")) << symbols[0]->text;
    EXPECT_EQ(by_name["$BAILEY_SYM_DIR/valve"]->layer, 3);
    // The fifth field of es is the tag number. It is kept in the marker although this case loads
    // no tag database.
    EXPECT_EQ(by_name["$BAILEY_SYM_DIR/valve"]->markers.at(1), std::vector<int32_t>{42});
    ASSERT_TRUE(by_name.count("$BAILEY_SYM_DIR/pump"));
    EXPECT_TRUE(by_name["$BAILEY_SYM_DIR/pump"]->markers.empty()) << "four fields: no tag";
    ASSERT_TRUE(by_name.count("$BAILEY_SYM_DIR/trend_et531"));
    // The second field of et is the trend number. It goes into the marker and also ends the
    // symbol's name: 1 gives trend_et531, 2 gives trend_et532.
    EXPECT_EQ(by_name["$BAILEY_SYM_DIR/trend_et531"]->markers.at(3), std::vector<int32_t>{1});
    ASSERT_TRUE(by_name.count("$BAILEY_SYM_DIR/alm_sum"));
    EXPECT_EQ(by_name["$BAILEY_SYM_DIR/alm_sum"]->markers.at(4), std::vector<int32_t>{0});
    auto points = d.of_type(EntityType::CPOINT);
    // The bp line names the page and the rf line places it. Together they leave one point that
    // carries the name and a flag, not a symbol.
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0]->attrs.at("SymName"), "PAGE1");
    EXPECT_EQ(points[0]->attrs.at("SymPlacement"), "(flag)");
}

// ---- Tags

void expect_tagged_symbols_carry_the_tags_parameters(const SavedDrawing& saved) {
    const Drawing d = read(saved);
    const Saved* valve = d.symbol("$BAILEY_SYM_DIR/valve");
    ASSERT_NE(valve, nullptr);
    // Tag 20 has a name of two parts, so the third name parameter is NULL and not left out. The
    // remaining values are the fields of its line in kTags, in order.
    for (const char* want : {"_BGTAGA=FIC101", "_BGTAGB=FIC101A", "_BGTAGC=NULL", "BGDESC=Feed flow", "BGBTAG=B20",
                             "PAR01=1.5", "PAR02=10", "PAR03=2.5", "PAR04=99"})
        EXPECT_TRUE(valve->has_mmi(want)) << want;
    const Saved* pump = d.symbol("$BAILEY_SYM_DIR/pump");
    const Saved* vessel = d.symbol("$BAILEY_SYM_DIR/vessel");
    ASSERT_TRUE(pump && vessel);
    EXPECT_TRUE(pump->mmi.empty()) << "four fields: no tag";
    EXPECT_TRUE(vessel->mmi.empty()) << "a tag out of service";
    // Being out of service takes away the parameters but not the link to the tag: the number 21 is
    // still in the marker.
    EXPECT_EQ(vessel->markers.at(1), std::vector<int32_t>{21});
}

// A parameter text of a code, imported on a display or in a symbol.
ProgramCase parameter_text(const std::string& name, const std::string& line, bool symbol, const std::string& want) {
    // Each line is imported twice by the table, once with the bm line and once without. A display
    // shows the tag's value at once, while a symbol keeps a placeholder such as %PAR01 for later
    // filling.
    return display("ParameterTextsByCode_" + name + (symbol ? "_Symbol" : "_Display"),
                   (symbol ? "" : std::string(kHead)) + line + "\n",
                   importing("Tags {home}/tags.txt",
                             [line, symbol, want](const SavedDrawing& saved) {
                                 const Drawing d = read(saved);
                                 auto texts = d.of_type(EntityType::TEXT);
                                 ASSERT_EQ(texts.size(), 1u) << line;
                                 // For a part of a field the two numbers are a length and a start
                                 // counted from 0. With 3,2 the description Feed flow gives "ed ".
                                 // With 3,9 the block tag B20 is shorter than the start, and the
                                 // text is empty but still made.
                                 EXPECT_EQ(texts[0]->text, want) << line << (symbol ? " (symbol)" : "");
                                 EXPECT_EQ(texts[0]->layer, 3);
                                 EXPECT_EQ(d.of_type(EntityType::TNODE).size(), symbol ? 1u : 0u)
                                     << "a data field in symbol mode";
                             }),
                   kTags);
}

// Two texts: the moved one first, then the one at the position.
void expect_moved_parameter_text_first(const SavedDrawing& saved) {
    // The last field moves one of the two texts up: 20 plus 7 is 27. That text shows the high
    // limit 12.5, the other one the second parameter, 10.
    const Drawing d = read(saved);
    auto texts = d.of_type(EntityType::TEXT);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0]->text, "12.5");
    ASSERT_FALSE(texts[0]->points.empty());
    EXPECT_DOUBLE_EQ(texts[0]->points.at(0).y, 27.0);
    EXPECT_EQ(texts[1]->text, "10");
}

// The element numbers below follow the order of the ei lines in the case: popup, popup with a tag,
// dataset, page, and a page name that is refused.
void expect_touch_points(const SavedDrawing& saved) {
    const Drawing d = read(saved, {"ItemType", "Popup", "Position", "SelectBox", "Goto", "Next", "Previous"});
    std::vector<const Saved*> touch;
    // Touch points are told apart by symbol name and not by type, so the page buttons in the same
    // file stay out of the list.
    for (const Saved& s : d.entities)
        if (s.text == "$BAILEY_SYM_DIR/touch_point") touch.push_back(&s);
    ASSERT_EQ(touch.size(), 5u) << "an ei of another first field is ignored";
    std::reverse(touch.begin(), touch.end());  // a display is built last element first
    for (const Saved* t : touch) {
        EXPECT_EQ(t->layer, 65);
        EXPECT_EQ(t->attrs.count("SelectBox"), 1u);
    }
    const Saved* popup = touch[0];
    EXPECT_EQ(popup->attrs.at("ItemType"), "Popup");
    // The file gives the bare name faceplate; the importer puts the symbol folder variable in
    // front, so the drawing does not depend on one folder.
    EXPECT_EQ(popup->attrs.at("Popup"), "$BAILEY_SYM_DIR/faceplate");
    EXPECT_EQ(popup->attrs.count("Position"), 1u);
    EXPECT_TRUE(popup->rows.empty()) << "kind 90 has no highlight";
    EXPECT_TRUE(popup->mmi.empty());

    const Saved* tagged = touch[1];
    EXPECT_TRUE(tagged->has_mmi("HILIMIT=12.5"));
    EXPECT_TRUE(tagged->has_mmi("_POPUPNAME=faceplate"));
    EXPECT_TRUE(tagged->has_mmi("_BGTAGA=FIC101"));
    // The touch point carries its own entity number as a parameter, and its row compares the
    // selected item with that number. The expected text is built from the saved id because the
    // number depends on what else was drawn.
    EXPECT_TRUE(tagged->has_mmi("BGSELECTED=" + std::to_string(tagged->id)));
    ASSERT_EQ(tagged->rows.size(), 1u);
    EXPECT_EQ(tagged->rows[0].condition, "{%%_SELECTED} == \"" + std::to_string(tagged->id) + "\"");
    EXPECT_EQ(tagged->rows[0].match, 2);
    EXPECT_EQ(tagged->rows[0].colour2, 4);
    EXPECT_TRUE(tagged->has_state);

    const Saved* dataset = touch[2];
    EXPECT_EQ(dataset->attrs.at("ItemType"), "Dataset");
    // The range comes from the fields -5 and 50.5 of the line. T1 and D0 are the trend drawn by
    // the et line before it and the first dataset of that trend.
    for (const char* want : {"TREND_YLO=-5", "TREND_YHI=50.5", "_DATASET_ID=D0", "_TREND_ID=T1"})
        EXPECT_TRUE(dataset->has_mmi(want)) << want;
    // Trend number 1, dataset 0, and the 9 from the line. In the case with linked pens that third
    // number becomes the pen's layer.
    EXPECT_EQ(dataset->markers.at(2), (std::vector<int32_t>{1, 0, 9}));
    ASSERT_EQ(dataset->rows.size(), 1u);
    EXPECT_EQ(dataset->rows[0].colour2, 5);

    // A page name becomes the path of a drawing: folder variable, name and the ending .vzd.
    EXPECT_EQ(touch[3]->attrs.at("Goto"), "$BAILEY_GRAPHIC_DIR/PAGE2.vzd");
    EXPECT_EQ(touch[4]->attrs.count("Goto"), 0u) << "a page name that leaves its folder";
    // The page button beside the Goto touch point; the one far off gives nothing.
    EXPECT_EQ(d.drawing_attrs.count("Next") ? d.drawing_attrs.at("Next") : "", "$BAILEY_GRAPHIC_DIR/PAGE2.vzd");
    // RIGHTPB at 310,310 lies inside the box from 300,300 to 320,320 and so becomes Next. LEFTPB
    // at 400,400 is far from the box that ends at 420,10, so Previous is not set.
    EXPECT_EQ(d.drawing_attrs.count("Previous"), 0u);
}

// ---- Mode files

void expect_alarm_text_rows(const SavedDrawing& saved) {
    // The mode file has four lines in the list, but two rows are expected: the expression without
    // a text and the line that is not a mode give none. In the condition <TAG> has been replaced
    // by the first part of tag 20's name.
    const Drawing d = read(saved);
    auto fields = d.of_type(EntityType::TNODE);
    ASSERT_EQ(fields.size(), 1u) << "fields 6, 7 and 8 all 0 give nothing";
    const Saved* f = fields[0];
    EXPECT_TRUE(f->has_variable);
    EXPECT_EQ(f->variable, "*");
    ASSERT_EQ(f->rows.size(), 2u);
    EXPECT_EQ(f->rows[0].condition, "{FIC101:PV}>50");
    EXPECT_EQ(f->rows[0].match, 2);
    EXPECT_EQ(f->rows[0].shown, "HIGH");
    EXPECT_EQ(f->rows[0].value, 0) << "the lowest index the state row does not hold";
    // The colour is the 7 at the end of the first ea line.
    EXPECT_EQ(f->rows[0].colour, 7);
    EXPECT_EQ(f->rows[0].colour2, 16);
    EXPECT_EQ(f->rows[1].match, 1);
    // State 1 is taken from the words "state 1 OPEN 2", and the closing 2 is the count checked
    // below. Because the state holds 1, the expression row above could take 0.
    EXPECT_EQ(f->rows[1].value, 1);
    EXPECT_EQ(f->rows[1].condition, "OPEN");
    EXPECT_EQ(f->rows[1].count, 2);
}

// The valve of a saved drawing carries the tag name.
DrawingCheck valve_tagged(const std::string& file, const std::string& tag, const char* why = "") {
    // Gives the file name and its check as a pair for the drawings of a launch. The tag is
    // captured as a string, but why as a pointer, so callers must pass a literal or another text
    // that lives as long as the cases.
    return {file, [tag, why](const SavedDrawing& saved) {
                const Drawing d = read(saved);
                const Saved* valve = d.symbol("$BAILEY_SYM_DIR/valve");
                ASSERT_NE(valve, nullptr);
                EXPECT_TRUE(valve->has_mmi("_BGTAGA=" + tag)) << why;
            }};
}

void expect_dynamic_element_lists(const SavedDrawing& saved) {
    // The results of the ed and rs lines are checked in file order, which is why the collected
    // lists are reversed before they are indexed.
    const Drawing d = read(saved);
    // The value: the mvalue symbol with its rectangle, the field with its variable.
    std::vector<const Saved*> mvalues;
    for (const Saved& s : d.entities)
        if (s.text == "$BAILEY_SYM_DIR/mvalue") mvalues.push_back(&s);
    ASSERT_EQ(mvalues.size(), 2u);
    // The usable tag 20 stands first in the file and the unusable 21 second; after reversing, the
    // indexes agree with that.
    std::reverse(mvalues.begin(), mvalues.end());  // a display is built last element first
    EXPECT_TRUE(mvalues[0]->has_rect);
    EXPECT_EQ(mvalues[0]->expression, "FIC101:PV");
    EXPECT_EQ(mvalues[0]->has_third, 1);
    // The 40 at the end of the ed line reaches the third rectangle's corners.
    EXPECT_DOUBLE_EQ(mvalues[0]->corners3[2], 40.0);
    EXPECT_FALSE(mvalues[1]->has_rect) << "a tag out of service";
    auto fields = d.of_type(EntityType::TNODE);
    ASSERT_EQ(fields.size(), 3u) << "two values and a mode text";
    std::reverse(fields.begin(), fields.end());
    EXPECT_EQ(fields[0]->variable, "FIC101:PV");
    // Width 8 and two decimals are the fields 8,2 of the ed line.
    EXPECT_EQ(fields[0]->format, "%8.2f");
    ASSERT_EQ(fields[0]->rows.size(), 1u) << "the alarm row";
    EXPECT_EQ(fields[0]->rows[0].condition, "{FIC101:@B_alarm} >= 2");
    EXPECT_EQ(fields[0]->rows[0].colour2, 4);
    bool grey = false;
    // The result is gathered over all texts, since the drawing holds others and the position of
    // this one is not of interest.
    for (const Saved* t : d.of_type(EntityType::TEXT)) grey |= t->text == "*****" && t->layer == 30;
    EXPECT_TRUE(grey) << "the unusable tag's value shows *****";
    // The bar: its box, and the symbol animated by the list of code 2.
    const Saved* bar = d.symbol("$BAILEY_SYM_DIR/bar");
    // The mode list for ed 50 has an entry for code 2, and the element ends in 0,2,40. The
    // expression therefore comes from that entry and not from the tag's own name.
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->expression, "BAR:PV");
    // Arrows 76 and 44 are placed alike.
    const Saved* a76 = d.symbol("$BAILEY_SYM_DIR/downa");
    const Saved* a44 = d.symbol("$BAILEY_SYM_DIR/downaf");
    ASSERT_TRUE(a76 && a44);
    ASSERT_EQ(a76->points.size(), 2u);
    ASSERT_EQ(a44->points.size(), 2u);
    EXPECT_DOUBLE_EQ(a76->points[0].x, a44->points[0].x);
    EXPECT_DOUBLE_EQ(a76->points[1].y, a44->points[1].y);
    // Both arrows stand at 400,100 with size 8. The first point begins 2 before that x, and the
    // second ends 8 above that y.
    EXPECT_DOUBLE_EQ(a76->points[0].x, 398.0);
    EXPECT_DOUBLE_EQ(a76->points[1].y, 108.0);
    // State symbols: numbers 1, 2, then 1 again after another command.
    std::vector<const Saved*> states;
    for (const Saved& s : d.entities)
        if (s.text == "$BAILEY_SYM_DIR/valve") states.push_back(&s);
    ASSERT_EQ(states.size(), 3u);
    // After reversing, index 0 and 1 are the two symbols before the lc command and index 2 is the
    // one after it. The numbering starts again there, so 0 and 2 must show the same state.
    std::reverse(states.begin(), states.end());
    ASSERT_EQ(states[0]->rows.size(), 2u) << "the item and its blinking second";
    EXPECT_EQ(states[0]->rows[0].match, 1);
    EXPECT_EQ(states[0]->rows[0].condition, "CLOSED");
    EXPECT_EQ(states[0]->rows[1].condition, "{FIC101:X}>1");
    EXPECT_EQ(states[0]->rows[1].colour2, -1001);
    ASSERT_GE(states[1]->rows.size(), 1u);
    // The list says {<TAG>:PV}><LORANGE>. The tag gives FIC101 and the low range 2.5, so both
    // words are replaced within one expression.
    EXPECT_EQ(states[1]->rows[0].condition, "{FIC101:PV}>2.5") << "the low range pasted in";
    ASSERT_EQ(states[2]->rows.size(), 2u);
    EXPECT_EQ(states[2]->rows[0].condition, "CLOSED");
    bool rt = false;
    // Only the presence of such a text on layer 30 is asked, not its place or number.
    for (const Saved* t : d.of_type(EntityType::TEXT)) rt |= t->text == "RT" && t->layer == 30;
    EXPECT_TRUE(rt);
}

// ---- Whole displays and symbol parts

// A display with every kind of element: the saved drawing passes the
// database check (links with their inverses, attribute members).
void expect_whole_display_consistent(const SavedDrawing& saved) {
    const Drawing d = read(saved);
    // A lower limit and not an exact count, because the parts come from shipped symbol files and
    // their number may change with those.
    EXPECT_GT(d.entities.size(), 20u);
    EXPECT_EQ(d.problems, "");
    // The trend keeps the one pen its dataset feeds.
    const Saved* trend = d.symbol("$BAILEY_SYM_DIR/trend_et531");
    ASSERT_NE(trend, nullptr);
    const auto pens = d.parts(*trend, EntityType::NETLINE);
    // The dataset touch point and the tagged indicator both stand at 0,0, so the dataset has a
    // signal. Pens without a dataset are expected to be removed, which leaves one.
    ASSERT_EQ(pens.size(), 1u);
    EXPECT_EQ(pens[0]->trend_signal, "FIC101:signal");
    for (const Saved& s : d.entities) {
        if (s.parent) continue;  // the parts of a symbol come from its file
        // The trace is what leads from an entity back to its line in the file, so an element kind
        // that forgets to write it fails here with its type named.
        EXPECT_FALSE(s.command.empty()) << "entity " << s.id << " of type " << s.type << " has no trace";
    }
}

// The symbols that stand for usable tags, trends and alarm summaries get
// their parts from the shipped symbol files; the others stay bare
// instances that show their symbol.
void expect_parts_of_tagged_symbols_trends_and_alarm_summaries(const SavedDrawing& saved) {
    const Drawing d = read(saved);
    EXPECT_EQ(d.problems, "");
    // Grouped by name without nested symbols, which would otherwise add to the counts. Looking up
    // a name that does not occur gives an empty list, and the size assertions catch that.
    std::map<std::string, std::vector<const Saved*>> instances;
    for (const Saved& s : d.entities)
        if (s.type == EntityType::SYMBOL && !s.parent) instances[s.text].push_back(&s);
    const auto& indicators = instances["$BAILEY_SYM_DIR/msdd_indicator"];
    ASSERT_EQ(indicators.size(), 3u);
    for (const Saved* s : indicators) {
        // The file has three indicators with tag 20, tag 21 and no tag. The marker is tested for
        // before it is read, because the last one has none.
        if (s->markers.count(1) && s->markers.at(1)[0] == 20) {
            const auto parts = d.parts(*s, EntityType::POLYGON);
            ASSERT_EQ(parts.size(), 1u) << "a usable tag: the symbol's parts";
            EXPECT_EQ(parts[0]->layer, 1) << "the parts keep the layers of the symbol file";
            // The link is checked from both ends: the part was found through the instance's
            // children, and here it names the instance as its parent.
            EXPECT_EQ(parts[0]->parent, s->id);
        } else {
            EXPECT_TRUE(s->children.empty()) << "tag out of service or none: a bare instance";
        }
    }
    ASSERT_EQ(instances["$BAILEY_SYM_DIR/LEFTPB"].size(), 1u);
    EXPECT_TRUE(instances["$BAILEY_SYM_DIR/LEFTPB"][0]->children.empty());
    ASSERT_EQ(instances["$BAILEY_SYM_DIR/alm_sum"].size(), 1u);
    EXPECT_GT(d.parts(*instances["$BAILEY_SYM_DIR/alm_sum"][0], EntityType::TEXT).size(), 3u);
    ASSERT_EQ(instances["$BAILEY_SYM_DIR/trend_et532"].size(), 1u);
    const Saved& trend = *instances["$BAILEY_SYM_DIR/trend_et532"][0];
    EXPECT_EQ(d.parts(trend, EntityType::TERMINAL).size(), 2u);
    // The shipped trend symbol is expanded, but the display has no dataset touch point, so its
    // pens are taken out and the terminals stay.
    EXPECT_TRUE(d.parts(trend, EntityType::NETLINE).empty()) << "no dataset feeds a pen";
    ASSERT_TRUE(trend.has_trend_base);
    EXPECT_EQ(trend.trend_base_name, "T1");
    const double box[4] = {400, 300, 3800, 2300};
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(trend.trend_box[i], box[i]) << i;
    EXPECT_DOUBLE_EQ(trend.trend_span, 60.0);
    EXPECT_EQ(trend.trend_low, "0");
    EXPECT_EQ(trend.trend_high, "100");
}

// A dataset touch point feeds the pen of its number when a symbol of a
// usable tag stands at its position: the pen takes the touch point's layer
// and a trend link, the symbol's data fields show the signal, and pens
// nothing feeds are removed.
void expect_trend_pens_linked(const SavedDrawing& saved) {
    // The display places four touch points and three pen symbols. At 1000 stands tag 20, at 2000
    // nothing, at 3000 tag 22, and at 4000 tag 24, whose fourth name part would break a term and
    // is refused. Two linked pens are left.
    const Drawing d = read(saved);
    EXPECT_EQ(d.problems, "");
    const Saved* trend = d.symbol("$BAILEY_SYM_DIR/trend_et531");
    ASSERT_NE(trend, nullptr);
    ASSERT_TRUE(trend->has_trend_base);
    const auto pens = d.parts(*trend, EntityType::NETLINE);
    ASSERT_EQ(pens.size(), 2u) << "datasets 0 and 2 have a signal, dataset 1 has none, 3 a refused one";
    // The layer comes from the touch point's own field: 5 for the first and 7 for the third.
    EXPECT_EQ(pens[0]->layer, 5);
    EXPECT_TRUE(pens[0]->has_trend_link);
    // Tag 20 has no fourth name part, so the signal is formed from its first part. Tag 22 is
    // A|B|C|D:PV|E, and its fourth part is taken as it stands.
    EXPECT_EQ(pens[0]->trend_signal, "FIC101:signal");
    EXPECT_EQ(pens[0]->trend_dataset, "D0");
    EXPECT_EQ(pens[0]->trend_value, 4);
    EXPECT_EQ(pens[1]->layer, 7);
    EXPECT_EQ(pens[1]->trend_signal, "D:PV") << "the fourth part names the signal";
    EXPECT_EQ(pens[1]->trend_dataset, "D2");
    // The tagged symbol's data field shows the signal, without rows.
    std::vector<std::string> variables;
    for (const Saved& s : d.entities) {
        if (s.type != EntityType::SYMBOL || s.text != "$BAILEY_SYM_DIR/pen") continue;
        for (const Saved* f : d.parts(s, EntityType::TNODE)) {
            variables.push_back(f->variable);
            EXPECT_TRUE(f->rows.empty());
        }
    }
    // Sorting makes the comparison independent of the order in which the symbols were built.
    std::sort(variables.begin(), variables.end());
    // The three pen symbols hold one data field each. The empty entry belongs to tag 24, whose
    // signal was refused, so its field exists but shows nothing.
    EXPECT_EQ(variables, (std::vector<std::string>{"", "D:PV", "FIC101:signal"}));
}

const std::string kPolylineDisplay = std::string(kHead) +
                                     "lc 7\nlw 50\nlt 1\npl 100,100,10,0,0,10\n"
                                     "ch 10\ntc 3\ntx 10,20,0,50%[A], B#\n";

// The text with each line feed made `line_end`.
std::string with_line_ends(std::string text, const std::string& line_end) {
    // The search goes on after the inserted line end, not one character further. With CrLf the
    // replacement itself contains a line feed, and stepping by 1 would find it again and never
    // finish.
    for (size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += line_end.size())
        text.replace(at, 1, line_end);
    return text;
}

// Where a launch needs more than importing() sets, a lambda called on the spot takes the Launch,
// adds to it and returns it. The table is built before the tests run, so the constants it reads
// stand above it in this file.
const std::vector<ProgramCase> kBailey = {
    display("PolylineTextAndTraceOnADisplay", kPolylineDisplay, importing("", expect_polyline_text_and_trace)),
    // Its first line ends as every line does, and a byte-order mark before
    // it leaves it a display.
    display("ADisplayWithCarriageReturnsForLineEndsIsReadAlike", with_line_ends(kPolylineDisplay, "\r"),
            importing("", expect_polyline_text_and_trace)),
    display("ADisplayWithCrLfForLineEndsIsReadAlike", with_line_ends(kPolylineDisplay, "\r\n"),
            importing("", expect_polyline_text_and_trace)),
    display("ADisplayAfterAByteOrderMarkIsReadAsADisplay", "\xEF\xBB\xBF" + kPolylineDisplay,
            importing("", expect_polyline_text_and_trace)),
    display("SymbolModeKeepsPercentSigns", "tx 10,20,0,50%[A]\n", importing("", expect_symbol_mode_text)),
    interior_style("FilledEdgeOfTheFillColour", "is 1,1\nfc 3\nlc 3\n", 1, 0),
    interior_style("FilledEdgeOfAnotherColour", "is 1,1\nfc 3\nlc 4\n", 1, 1),
    interior_style("HollowWithEdge", "is 0,1\nfc 3\nlc 4\n", 0, 1),
    interior_style("FilledWithoutEdge", "is 1,0\nfc 3\nlc 4\n", 1, 0),
    display("ArcsPiesAndCircles",
            std::string(kHead) + "lc 2\nac 10,0,0,10,-10,0\n"
                                 "is 1,1\nfc 5\nca 10,0,0,10,-10,0\n"
                                 "cc 50,50,20\n"
                                 "ac 0,0,5,5,10,10\n"
                                 "lt 9\npl 0,0,5,5\n",
            [] {
                // Both warnings belong to input that is tolerated: the import goes on and the
                // drawing is still checked in full.
                Launch l = importing("", expect_arcs_pies_and_circles);
                l.out = {"line type 9 is beyond the table; line type 4 is used", "lie on one line"};
                return l;
            }()),
    display("SymbolsPlacementsTrendsAndAlarmSummaries",
            std::string(kHead) + "es valve,3,100,200,42\n"
                                 "es pump,5,10,20\n"
                                 "es ../../etc/passwd,3,0,0\n"
                                 "bp 1,PAGE1\nrf 5,6\n"
                                 "et 0,1,0,0,0,0,300,400\n"
                                 "as 0,0,0,0,0,0,0,0,0,50,60\n",
            [] {
                // The warning belongs to the es line with a path for a name; the check counts the
                // symbols that are left.
                Launch l = importing("", expect_symbols_placements_trends_and_alarm_summaries);
                l.out = {"not a plain name"};
                return l;
            }()),
    {.name = "MissingAndCutFilesAreReported",
     .files = {{"display.dt", std::string(kHead) + "lc 3\nl"}},
     .launches = {{.keldarc = "Input Bailey File {home}/nothere.dt :\nExit Quarn :\n", .out = {"does not exist"}},
                  {.keldarc = "Input Bailey File {home}/display.dt  :\nSaveAs Graphic File {home}/out.vzd :\n"
                              "Exit Quarn :\n",
                   .out = {"ends inside a command"}}}},
    display(
        "TaggedSymbolsCarryTheTagsParameters",
        std::string(kHead) + "es valve,3,100,200,20\nes pump,3,10,20\nes vessel,3,0,0,21\n",
        [] {
            Launch l = importing("Tags {home}/tags.txt", expect_tagged_symbols_carry_the_tags_parameters);
            // The valve's file is not there: said once, and the instance stays bare.
            l.out = {"Bailey import: the symbol file of $BAILEY_SYM_DIR/valve cannot be found"};
            l.not_out = {"$BAILEY_SYM_DIR/vessel cannot"};  // an unusable tag wants no parts
            return l;
        }(),
        kTags),
    parameter_text("HighLimit", "ec 40,35,20,10,20,5,3,0,0,0,0,0", false, "12.5"),
    parameter_text("HighLimit", "ec 40,35,20,10,20,5,3,0,0,0,0,0", true, "%HILIMIT"),
    parameter_text("Parameter4", "ec 40,35,20,10,20,5,3,0,0,0,0,1", false, "99"),
    parameter_text("Parameter4", "ec 40,35,20,10,20,5,3,0,0,0,0,1", true, "%PAR04"),
    parameter_text("Parameter1", "ec 38,32,20,10,20,5,3,0", false, "1.5"),
    parameter_text("Parameter1", "ec 38,32,20,10,20,5,3,0", true, "%PAR01"),
    parameter_text("PartOfTheDescription", "ec 35,32,20,10,20,5,3,0,0,3,2", false, "ed "),
    parameter_text("PartOfTheDescription", "ec 35,32,20,10,20,5,3,0,0,3,2", true, "%(BGDESC[3,2])"),
    parameter_text("PartOfTheBlockTag", "ec 34,32,20,10,20,5,3,0,0,3,9", false, ""),
    parameter_text("PartOfTheBlockTag", "ec 34,32,20,10,20,5,3,0,0,3,9", true, "%(BGBTAG[3,9])"),
    parameter_text("Star", "ec 12,34,20,10,20,5,3,0", false, "*"),
    parameter_text("Star", "ec 12,34,20,10,20,5,3,0", true, "*"),
    display("ParameterTextsByCode_MovedTextFirst", std::string(kHead) + "ec 40,39,20,10,20,5,3,0,0,0,0,0,7\n",
            importing("Tags {home}/tags.txt", expect_moved_parameter_text_first), kTags),
    // Outside symbol mode a tag that is not found gives nothing.
    display("ParameterTextsByCode_UnknownTagGivesNothing", std::string(kHead) + "ec 40,35,77,10,20,5,3,0\n",
            importing("Tags {home}/tags.txt",
                      [](const SavedDrawing& saved) { EXPECT_TRUE(read(saved).of_type(EntityType::TEXT).empty()); }),
            kTags),
    display(
        "TouchPointsByKind",
        std::string(kHead) + "ei 107,90,0,0,20,10,faceplate,5,6\n"
                             "ei 107,91,100,0,120,10,faceplate,5,6,20\n"
                             "et 0,1,0,0,0,0,300,400\n"
                             "ei 107,86,200,0,220,10,x,9,-5,50.5\n"
                             "ei 107,82,300,300,320,320,PAGE2\n"
                             "ei 107,82,400,0,420,10,../secret\n"
                             "ei 106,82,0,0,1,1,NONE\n"
                             "es RIGHTPB,3,310,310\nes LEFTPB,3,400,400\n",
        [] {
            // The refused name is ../secret. Its touch point is still made, just without a page to
            // go to.
            Launch l = importing("Tags {home}/tags.txt", expect_touch_points);
            l.out = {"not a plain name"};
            return l;
        }(),
        kTags),
    {.name = "AlarmTextsTakeTheirRowsFromTheModeFile",
     .files = {{"tags.txt", kTags},
               {"modes.txt",
                "* alarm texts\n"
                "start ea 56 34\n"
                "mode HIGH expression {<TAG>:PV}>50\n"
                "mode OPEN state 1 OPEN 2\n"
                "mode BAD expression\n"
                "other line\n"
                "end\n"},
               {"display.dt", std::string(kHead) + "ea 56,34,20,10,20,5,0,0,7\nea 56,34,20,10,20,5,0,0,0\n"}},
     .launches = {importing("Tags {home}/tags.txt Modes {home}/modes.txt", expect_alarm_text_rows)}},
    {.name = "ALaterImportReadsTheTagDatabaseItNames",
     .files = {{"tags1.txt", "20,FIRST,B1,one\n"},
               {"tags2.txt", "20,SECOND,B2,two\n"},
               {"display.dt", std::string(kHead) + "es valve,3,100,200,20\n"}},
     .launches = {{.keldarc = "Input Bailey File {home}/display.dt Tags {home}/tags1.txt :\n"
                              "SaveAs Graphic File {home}/a.vzd :\n"
                              "Input Bailey File {home}/display.dt Tags {home}/tags2.txt :\n"
                              "SaveAs Graphic File {home}/b.vzd :\n"
                              "Input Bailey File {home}/display.dt :\n"
                              "SaveAs Graphic File {home}/c.vzd :\nExit Quarn :\n",
                   .drawings = {valve_tagged("a.vzd", "FIRST"), valve_tagged("b.vzd", "SECOND"),
                                valve_tagged("c.vzd", "SECOND", "without a name the loaded database stays in use")}}}},
    {.name = "DynamicElementsTakeTheirListsFromTheModeFile",
     .files = {{"tags.txt", kTags},
               {"modes.txt",
                "start ed 49\n"
                "mode FIC* * FIC101:PV 0 100\n"
                "end\n"
                "start ed 50\n"
                "mode * 2 BAR:PV 0\n"
                "end\n"
                "start ed 46 45\n"
                "index FIC* 1 state 1 CLOSED 0 expression {<TAG>:X}>1\n"
                "index FIC* 2 expression {<TAG>:PV}><LORANGE> 1\n"
                "mode FIC* OPN expression {<TAG>:OPEN}\n"
                "end\n"},
               {"display.dt", std::string(kHead) +
                                  "ed 49,0,20,100,100,10,3,0,4,0,8,2,0,40\n"
                                  "ed 49,0,21,200,100,10,3\n"
                                  "ed 50,39,20,300,100,10,6,7,0,2,40\n"
                                  "ed 51,76,20,400,100,8,6\n"
                                  "ed 51,44,20,400,100,8,6\n"
                                  "ed 100,0,0,10,10,5\n"
                                  "ed 46,45,20,500,100,2.5,7.5\n"
                                  "rs 0,valve,500,100,0,3\nrs 0,valve,520,100,0,3\nlc 1\nrs 0,valve,540,100,0,3\n"}},
     .launches = {[] {
         // The tag and mode files are both needed: the lists select by tag name, and the
         // placeholders are filled from the tag's fields.
         Launch l = importing("Tags {home}/tags.txt Modes {home}/modes.txt", expect_dynamic_element_lists);
         l.out = {"has no word 6"};  // a five-word list warns
         return l;
     }()}},
    {.name = "AWholeDisplayPassesTheDatabaseCheck",
     .files = {{"tags.txt", kTags},
               {"modes.txt",
                "start ed 49\nmode * * FIC101:PV 0 100\nend\nstart ea 56 34\nmode HI expression {<TAG>:PV}>5\nend\n"},
               {"display.dt", std::string(kHead) +
                                  "is 1,1\nfc 3\nlc 4\npg 0,0,100,0,0,100\npl 0,0,10,10\nca 10,0,0,10,-10,0\ncc 5,5,3\n"
                                  "ch 10\ntx 0,0,0,TITLE\nes valve,3,50,50,20\nbp 1,SYM\nrf 1,1\n"
                                  "et 0,1,0,0,0,0,300,400\nei 107,86,0,0,10,10,x,1,0,100\nes msdd_indicator,3,0,0,20\n"
                                  "ei 107,91,0,0,5,5,fp,1,1,20\n"
                                  "ea 56,34,20,1,1,5,1,2,3\nec 40,35,20,2,2,5,3,1\nas 0,0,0,0,0,0,0,0,0,9,9\n"
                                  "ed 49,0,20,100,100,10,3,0,4,0,8,2,0,40\ned 49,0,21,200,100,10,3\n"
                                  "ed 42,0,21,100,100,10,3\nrs 0,valve,1,1,0,3\n"}},
     .launches = {importing("Tags {home}/tags.txt Modes {home}/modes.txt", expect_whole_display_consistent)}},
    display("TaggedSymbolsTrendsAndAlarmSummariesGetTheirParts",
            std::string(kHead) + "es msdd_indicator,3,50,50,20\nes msdd_indicator,3,80,80,21\nes LEFTPB,3,400,400\n"
                                 "es msdd_indicator,4,90,90\nas 0,0,0,0,0,0,0,0,0,100,2000\net 0,2,0,0,0,0,300,4000\n",
            importing("Tags {home}/tags.txt", expect_parts_of_tagged_symbols_trends_and_alarm_summaries), kTags),
    {.name = "DatasetTouchPointsLinkTrendPens",
     .files = {{"tags.txt", std::string(kTags) + "22,A|B|C|D:PV|E,B22,Four parts\n24,A|B|C|D}X,B24,Breaks a term\n"},
               {"pen.dt", "ed 42,0,0,0,0,10,1\n"},
               {"display.dt", std::string(kHead) + "et 0,1,0,0,0,0,300,400\n"
                                                   "ei 107,86,1000,1000,1100,1100,x,5,0,100\nes pen,3,1000,1000,20\n"
                                                   "ei 107,86,2000,1000,2100,1100,x,6,0,100\n"
                                                   "ei 107,86,3000,1000,3100,1100,x,7,0,100\nes pen,3,3000,1000,22\n"
                                                   "ei 107,86,4000,1000,4100,1100,x,8,0,100\nes pen,3,4000,1000,24\n"}},
     .prepare = own_symbols({"trend_et531", "touch_point"}),
     .launches = {[] {
         // The pen symbol is filed first in the same launch, because the display import that
         // follows looks it up to expand the three instances.
         Launch l = importing("Tags {home}/tags.txt", expect_trend_pens_linked, file_symbol("pen"));
         // Without this the importer would look in another folder and not find the pen symbol just
         // filed.
         l.env = {kOwnSymbolFolder};
         // The message comes from tag 24, whose fourth part D}X would close a term in an
         // expression too early.
         l.out = {"is not a plain name"};
         return l;
     }()}},
    // A symbol that holds a trend of its own name is expanded once; the
    // inner one stays bare, with a warning, instead of filling the drawing.
    {.name = "ASymbolHoldingItselfIsExpandedOnce",
     .files = {{"trend_et539.dt", "pl 0,0,10,10\net 0,9,0,0,0,0,5,5\n"},
               {"display.dt", std::string(kHead) + "et 0,9,0,0,0,0,100,100\n"}},
     .prepare = own_symbols({}),
     .launches = {[] {
         // The symbol file's own et line has the number 9 and so refers to trend_et539, the symbol
         // being filed. The display then places that trend once, which starts the expansion.
         Launch l = importing(
             "",
             [](const SavedDrawing& saved) {
                 const Drawing d = read(saved);
                 EXPECT_EQ(d.problems, "");
                 // An upper limit is enough: one expansion gives a handful of entities, while a
                 // symbol expanded inside itself again and again would soon pass it.
                 EXPECT_LT(d.entities.size(), 10u);
             },
             file_symbol("trend_et539"));
         l.env = {kOwnSymbolFolder};
         l.out = {"holds itself"};
         return l;
     }()}},
};

}  // namespace

INSTANTIATE_PROGRAM_CASES(Bailey, kBailey);
