// The whole program imports Bailey display files written here and saves
// the drawing; the tests read the saved drawing back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/lumdb/lumdb.h"
#include "tests/support/quarn_run.h"

namespace {

// One entity of the saved drawing, as far as the tests look at it.
struct Saved {
    int id = 0, type = 0, layer = 0;
    std::vector<Point2> points;
    std::string text, command;  // its text or symbol name; its "BaileyCommand"
    std::map<std::string, std::string> attrs;
    // All records of this type in their stored order.
    std::vector<std::string> mmi;
    std::map<int, std::vector<int32_t>> markers;  // sub id -> values
    TextParameters tp{};
    // Tells parameters that were read from the zeroed default in tp.
    bool has_tp = false;
};

// A copy of what the tests need from a saved file, independent of the database it came from. If
// the file cannot be loaded, loaded stays false and the rest is empty.
struct Drawing {
    bool loaded = false;
    std::vector<Saved> entities;
    std::map<std::string, std::string> drawing_attrs;
    std::vector<uint16_t> layers;

    // The pointers lead into entities, so they are good only while this Drawing exists and the
    // vector is not changed.
    std::vector<const Saved*> of_type(int type) const {
        std::vector<const Saved*> out;
        for (const Saved& s : entities)
            if (s.type == type) out.push_back(&s);
        return out;
    }
};

// Gives the text if there is one, "(flag)" for an attribute present without a text, and an empty
// string for none. load() leaves out empty results, so an attribute with an empty text looks the
// same as a missing one.
std::string attr(DrawingContext* d, int e, const char* name) {
    const char* v = dbHasTextAttr(d, e, name);
    return v ? v : (dbHasAttr(d, e, name) ? "(flag)" : "");
}

Drawing load(const std::string& file, const std::vector<const char*>& names) {
    Drawing out;
    DrawingContext* d = static_cast<DrawingContext*>(std::calloc(1, sizeof(DrawingContext)));
    dbInitDB(d);
    if (dbLoadPart(d, file.c_str(), nullptr, nullptr, 0) == DB_LOAD_OK) {
        out.loaded = true;
        for (const char* n : names)
            if (!attr(d, kDrawingEntity, n).empty()) out.drawing_attrs[n] = attr(d, kDrawingEntity, n);
        out.layers.assign(d->layer_table, d->layer_table + 256);
        // Passing 0 asks for the first entity, and 0 coming back ends the walk. The numbers below
        // the first ordinary entity are skipped; the drawing's own attributes were read separately
        // above.
        for (int e = dbNextEntity(d, 0); e; e = dbNextEntity(d, e)) {
            if (e < kFirstOrdinaryEntity) continue;
            Saved s;
            s.id = e;
            s.type = dbEntityType(d, e);
            s.layer = dbEntityLayer(d, e);
            int len = 0;
            if (unsigned char* p = dbGetSrecData(d, e, RecordType::COORDINATE_LIST, 0, 1, &len)) {
                // A point is two doubles, 16 bytes, and only whole points are taken: a length of
                // 40 gives those at 0 and 16, then stops because 32 + 16 is more than 40.
                for (int i = 0; i + 16 <= len; i += 16) {
                    Point2 pt;
                    // Copied bytewise because the record is a plain byte buffer, with no promise
                    // that it is aligned for doubles.
                    std::memcpy(&pt, p + i, 16);
                    s.points.push_back(pt);
                }
            }
            if (unsigned char* p = dbGetSrecData(d, e, RecordType::TEXT_STRING, 0, 1, &len))
                s.text.assign(reinterpret_cast<char*>(p), TextString::length(p, len));
            if (unsigned char* p = dbGetSrecData(d, e, RecordType::TEXT_PARAMETERS, 0, 1, &len);
                p && len >= static_cast<int>(sizeof(TextParameters))) {
                std::memcpy(&s.tp, p, sizeof s.tp);
                s.has_tp = true;
            }
            for (int n = 1;; ++n) {
                unsigned char* p = dbGetSrecData(d, e, RecordType::RAVONA_MMI_PARAMETER, 0, n, &len);
                if (!p) break;
                s.mmi.emplace_back(reinterpret_cast<char*>(p), TextString::length(p, len));
            }
            // Only sub ids that exist get an entry in the map, so a test can check for the absence
            // of a marker as well as for its values.
            for (int sub = 1; sub <= 4; ++sub) {
                unsigned char* p = dbGetSrecData(d, e, RecordType::IMPORT_MARKER, sub, 1, &len);
                if (!p) continue;
                std::vector<int32_t> v(static_cast<size_t>(len) / 4);
                std::memcpy(v.data(), p, v.size() * 4);
                s.markers[sub] = v;
            }
            s.command = attr(d, e, "BaileyCommand");
            for (const char* n : names)
                if (!attr(d, e, n).empty()) s.attrs[n] = attr(d, e, n);
            out.entities.push_back(s);
        }
    }
    dbReleaseDatabase(d);
    std::free(d);
    return out;
}

// A test hands import() the text of a display file. It goes to disk, a script makes the program
// read it and save a drawing, and load() turns that drawing into plain data to check.
class BaileyProgram : public QuarnRun {
protected:
    // Kept after import() returns, so that tests can search the program's messages and show them
    // on failure. The next import() replaces it.
    RunResult result;
    // Imports `display` (written as display.dt) with the further options and
    // saves the drawing.
    Drawing import(const std::string& display, const std::string& options = "",
                   const std::vector<const char*>& names = {}) {
        write("display.dt", display);
        const std::string out = path("out.vzd");
        write("keldarc", "Input Bailey File " + path("display.dt") + " " + options + " :\nSaveAs Graphic File " +
                             out + " :\nExit Quarn :\n");
        result = run(RunOptions{});
        EXPECT_TRUE(result.finished) << result.out << result.err;
        return load(out, names);
    }
};

constexpr const char* kHead = "bm 0,0,0\n";

TEST_F(BaileyProgram, PolylineTextAndTraceOnADisplay) {
    Drawing d = import(std::string(kHead) +
                           "lc 7\nlw 50\nlt 1\npl 100,100,10,0,0,10\n"
                           "ch 10\ntc 3\ntx 10,20,0,50%[A], B#\n",
                       "", {"BGMimic"});
    ASSERT_TRUE(d.loaded) << result.out;
    EXPECT_EQ(d.drawing_attrs["BGMimic"], "DISPLAY");
    auto strings = d.of_type(EntityType::STRING);
    ASSERT_EQ(strings.size(), 1u) << result.out;
    ASSERT_EQ(strings[0]->points.size(), 3u);
    // After the first point the numbers are offsets from the point before: 100,100, then 10,0
    // leads to 110,100, and 0,10 to 110,110.
    const Point2 want[] = {{100, 100}, {110, 100}, {110, 110}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(strings[0]->points[i].x, want[i].x);
        EXPECT_DOUBLE_EQ(strings[0]->points[i].y, want[i].y);
    }
    EXPECT_EQ(strings[0]->layer, 7);
    EXPECT_EQ(strings[0]->command, "pl 100 100 - line 5");
    auto texts = d.of_type(EntityType::TEXT);
    ASSERT_EQ(texts.size(), 1u);
    // On a display the percent sign, both brackets and the number sign are each written twice.
    EXPECT_EQ(texts[0]->text, "50%%[[A]], B##");
    EXPECT_EQ(texts[0]->layer, 3);
    ASSERT_TRUE(texts[0]->has_tp);
    // The height is not taken over as it stands: ch 10 comes out as 8.
    EXPECT_FLOAT_EQ(texts[0]->tp.height, 8.0f);
    EXPECT_EQ(texts[0]->tp.alignment, 73);
    // The layer map: layer j shows colour j below 32, 16 + j mod 16 above.
    EXPECT_EQ(d.layers[7] & 0x7FFF, 7);
    // The mask drops the top bit, which is not part of the colour. For layer 40 the rest is 16 + 8
    // = 24.
    EXPECT_EQ(d.layers[40] & 0x7FFF, 16 + 40 % 16);
}

TEST_F(BaileyProgram, SymbolModeKeepsPercentSigns) {
    // Without "bm 0," first the file is a symbol: no palette, no BGMimic.
    Drawing d = import("tx 10,20,0,50%[A]\n", "", {"BGMimic"});
    ASSERT_TRUE(d.loaded) << result.out;
    auto texts = d.of_type(EntityType::TEXT);
    ASSERT_EQ(texts.size(), 1u);
    // Unlike on a display, the percent sign stays single, while the brackets are still doubled.
    EXPECT_EQ(texts[0]->text, "50%[[A]]");
    EXPECT_TRUE(d.drawing_attrs.empty());
}

TEST_F(BaileyProgram, PolygonFillAndOutlineByInteriorStyle) {
    const struct {
        // The first number of "is" turns the fill on, the second the outline. With both on, an
        // outline in the fill's own colour is left out: fc 3 with lc 3 gives one polygon and no
        // string, lc 4 gives both.
        const char* lines;
        size_t polygons, strings;
    } cases[] = {
        {"is 1,1\nfc 3\nlc 3\n", 1, 0},
        {"is 1,1\nfc 3\nlc 4\n", 1, 1},
        {"is 0,1\nfc 3\nlc 4\n", 0, 1},
        {"is 1,0\nfc 3\nlc 4\n", 1, 0},
    };
    for (const auto& c : cases) {
        Drawing d = import(std::string(kHead) + c.lines + "pg 0,0,100,0,0,100,-100,0\n");
        ASSERT_TRUE(d.loaded) << result.out;
        EXPECT_EQ(d.of_type(EntityType::POLYGON).size(), c.polygons) << c.lines;
        EXPECT_EQ(d.of_type(EntityType::STRING).size(), c.strings) << c.lines;
        // The filled area goes to the layer of the fill colour, 3, not to that of the line colour.
        for (const Saved* p : d.of_type(EntityType::POLYGON)) EXPECT_EQ(p->layer, 3);
    }
}

TEST_F(BaileyProgram, ArcsPiesAndCircles) {
    // The first arc comes before "is 1,1" and so gets no filled area. The last one has its three
    // points on the line y = x, through which no circle passes, so it adds no arc, only the
    // message.
    Drawing d = import(std::string(kHead) +
                       "lc 2\nac 10,0,0,10,-10,0\n"
                       "is 1,1\nfc 5\nca 10,0,0,10,-10,0\n"
                       "cc 50,50,20\n"
                       "ac 0,0,5,5,10,10\n");
    ASSERT_TRUE(d.loaded) << result.out;
    EXPECT_EQ(d.of_type(EntityType::ARC).size(), 3u) << "the arc, the pie's arc and the circle";
    EXPECT_EQ(d.of_type(EntityType::POLYGON).size(), 2u) << "the pie's and the circle's filled areas";
    EXPECT_EQ(d.of_type(EntityType::STRING).size(), 1u) << "the pie's radii";
    EXPECT_TRUE(has(result.out, "lie on one line")) << result.out;
}

TEST_F(BaileyProgram, SymbolsPlacementsTrendsAndAlarmSummaries) {
    Drawing d = import(std::string(kHead) +
                           "es valve,3,100,200,42\n"
                           "es pump,5,10,20\n"
                           "es ../../etc/passwd,3,0,0\n"
                           "bp 1,PAGE1\nrf 5,6\n"
                           "et 0,1,0,0,0,0,300,400\n"
                           "as 0,0,0,0,0,0,0,0,0,50,60\n",
                       "", {"SymName", "SymPlacement"});
    ASSERT_TRUE(d.loaded) << result.out;
    auto symbols = d.of_type(EntityType::SYMBOL);
    // The four are valve, pump, the trend and the alarm summary. The name that holds a path is
    // refused with a message and places nothing.
    ASSERT_EQ(symbols.size(), 4u) << result.out;
    EXPECT_TRUE(has(result.out, "not a plain name")) << result.out;
    std::map<std::string, const Saved*> by_name;
    for (const Saved* s : symbols) by_name[s->text] = s;
    // Asserted first, because operator[] on a missing name would insert a null pointer, which the
    // next line would follow.
    ASSERT_TRUE(by_name.count("$BAILEY_SYM_DIR/valve")) << symbols[0]->text;
    EXPECT_EQ(by_name["$BAILEY_SYM_DIR/valve"]->layer, 3);
    // The fifth field of "es" is the tag and is kept as marker 1. The pump line has only four
    // fields, so it must carry no marker at all.
    EXPECT_EQ(by_name["$BAILEY_SYM_DIR/valve"]->markers.at(1), std::vector<int32_t>{42});
    EXPECT_TRUE(by_name["$BAILEY_SYM_DIR/pump"]->markers.empty()) << "four fields: no tag";
    ASSERT_TRUE(by_name.count("$BAILEY_SYM_DIR/trend_et531"));
    EXPECT_EQ(by_name["$BAILEY_SYM_DIR/trend_et531"]->markers.at(3), std::vector<int32_t>{1});
    ASSERT_TRUE(by_name.count("$BAILEY_SYM_DIR/alm_sum"));
    EXPECT_EQ(by_name["$BAILEY_SYM_DIR/alm_sum"]->markers.at(4), std::vector<int32_t>{0});
    auto points = d.of_type(EntityType::CPOINT);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0]->attrs.at("SymName"), "PAGE1");
    // This attribute has no text of its own, so attr() reports it as a flag.
    EXPECT_EQ(points[0]->attrs.at("SymPlacement"), "(flag)");
}

TEST_F(BaileyProgram, MissingAndCutFilesAreReported) {
    // Calls run() directly, because import() would write the display file first and then expect a
    // saved drawing.
    write("keldarc", "Input Bailey File " + path("nothere.dt") + " :\nExit Quarn :\n");
    RunResult r = run(RunOptions{});
    ASSERT_TRUE(r.finished);
    EXPECT_TRUE(has(r.out, "does not exist")) << r.out;
    // The file stops after a single letter, with no line end. That must be reported and not
    // silently passed over.
    Drawing d = import(std::string(kHead) + "lc 3\nl");
    EXPECT_TRUE(has(result.out, "ends inside a command")) << result.out;
}

}  // namespace
