// The whole program imports the sample TDC picture, written here in both
// record modes, with the shared symbols the data folder ships, and saves
// the drawing; the tests read the saved drawing and the filed symbols back.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/lumdb/lumdb.h"
#include "platform/lumtrend/lumtrend.h"
#include "tests/support/dbcheck.h"
#include "tests/support/quarn_run.h"
#include "tests/support/saved_drawing.h"
#include "tests/tdc/tdc_source.h"

namespace {

using namespace tdc_test;

struct Saved {
    int id = 0, type = 0, layer = 0;
    std::string text;  // text or symbol name
    std::vector<std::string> mmi;
    std::vector<int> parts;               // symbol parts (child list of kind 3)
    std::string actions;                  // "ActionList"
    std::vector<std::string> conditions;  // of its animation rows
    std::string variable, format;         // of its variable animation
    bool rectangle = false;               // it has a rectangle animation
};

struct Drawing {
    bool loaded = false;
    std::string problems;
    double sheet_width = 0;
    std::vector<std::string> mmi;  // of the drawing entity
    std::vector<Saved> entities;
    std::vector<const Saved*> of_type(int type) const {
        std::vector<const Saved*> out;
        for (const Saved& s : entities)
            if (s.type == type) out.push_back(&s);
        return out;
    }
    std::vector<const Saved*> symbols(const std::string& name) const {
        std::vector<const Saved*> out;
        for (const Saved& s : entities)
            if (s.type == EntityType::SYMBOL && s.text == name) out.push_back(&s);
        return out;
    }
    // Type, layer and text of every entity in order (a conditional's symbol
    // without the source offset in its name): two imports of one picture
    // give the same.
    std::string outline() const {
        std::string out;
        for (const Saved& s : entities) {
            const bool conditional = s.text.rfind("$TDC_SYM_DIR/cond_", 0) == 0;
            out += std::to_string(s.type) + "/" + std::to_string(s.layer) + " " +
                   (conditional ? std::string("a conditional") : s.text) + "\n";
        }
        return out;
    }
};

std::vector<std::string> mmi_of(DrawingContext* d, int e) {
    std::vector<std::string> out;
    int len = 0;
    for (int n = 1; unsigned char* p = dbGetSrecData(d, e, RecordType::RAVONA_MMI_PARAMETER, 0, n, &len); ++n)
        out.emplace_back(reinterpret_cast<char*>(p), TextString::length(p, len));
    return out;
}

Drawing load(const std::string& file) {
    Drawing out;
    const SavedDrawing saved(file);
    DrawingContext* d = saved.context();
    if (!saved.loaded()) return out;
    out.loaded = true;
    out.problems = db_problems(d);
    if (const ViewportData* v = dbViewport(d, 0)) out.sheet_width = v->width;
    out.mmi = mmi_of(d, kDrawingEntity);
    for (int e = dbNextEntity(d, kLastAttrEntity); e; e = dbNextEntity(d, e)) {
        Saved s;
        s.id = e;
        s.type = dbEntityType(d, e);
        s.layer = dbEntityLayer(d, e);
        s.text = saved.text(e);
        s.mmi = mmi_of(d, e);
        if (const char* a = dbHasTextAttr(d, e, "ActionList")) s.actions = a;
        if (AniData* a = rvReadAniData(d, e, ANI_STORED)) {
            for (int i = 0; i < a->row_count; ++i)
                s.conditions.push_back(a->rows[i].condition ? a->rows[i].condition : "");
            if (a->variable && a->variable->variable) s.variable = a->variable->variable;
            if (a->variable && a->variable->format) s.format = a->variable->format;
            s.rectangle = a->rectangle != nullptr;
            rvFreeAniData(a);
        }
        int len = 0;
        if (unsigned char* p = dbGetSrecData(d, e, RecordType::CHILD_LIST, kLinkSymbolParts, 1, &len))
            for (int i = 0; i + 1 < len; i += 2) {
                int16_t id;
                std::memcpy(&id, p + i, 2);
                s.parts.push_back(id);
            }
        out.entities.push_back(s);
    }
    return out;
}

class TdcProgram : public QuarnRun {
protected:
    RunResult result;

    void SetUp() override {
        ASSERT_TRUE(QDir(home.path()).mkpath("sym"));
        // The shared symbols the data folder ships.
        const QDir shipped(QString(QUARN_BINARY_DIR) + "/bin/data/tdc");
        ASSERT_TRUE(shipped.exists());
        for (const QString& f : shipped.entryList({"*.sym"}, QDir::Files))
            ASSERT_TRUE(QFile::copy(shipped.filePath(f), home.filePath("sym/" + f)));
        write("enum.txt", kEnumerations);
        write("keys.txt", kQueKeys);
    }
    // Imports `source` (written as `name`) and saves the drawing.
    Drawing import(const std::string& source, const std::string& name = "PLANT.DX") {
        write(QString::fromStdString(name), source);
        const std::string out = path("out.vzd");
        QFile::remove(QString::fromStdString(out));
        write("keldarc", "Input Tdc File " + path(QString::fromStdString(name)) + " Enumerations " + path("enum.txt") +
                             " Quekeys " + path("keys.txt") + " :\nSaveAs Graphic File " + out + " :\nExit Quarn :\n");
        RunOptions o;
        o.env = {{"TDC_SYM_DIR", home.filePath("sym")}, {"TDC_GRAPHIC_DIR", home.filePath("pictures")}};
        result = run(o);
        EXPECT_TRUE(result.finished) << result.out << result.err;
        return load(out);
    }
};

TEST_F(TdcProgram, TheSamplePictureImportsInBothRecordModes) {
    const Drawing d = import(as_text(sample_picture()));
    ASSERT_TRUE(d.loaded) << result.out << result.err;
    EXPECT_EQ(d.problems, "");
    EXPECT_DOUBLE_EQ(d.sheet_width, 640.0);
    EXPECT_FALSE(has(result.out, "not processed")) << result.out;

    // The subpicture and the conditional were filed beside the shared ones.
    EXPECT_TRUE(exists("sym/PLANT-VALVE.sym"));
    EXPECT_FALSE(QDir(home.filePath("sym")).entryList({"cond_PLANT-*.sym"}, QDir::Files).isEmpty());

    // Lines, solids and texts of the picture itself.
    EXPECT_GE(d.of_type(EntityType::STRING).size(), 1u);
    EXPECT_GE(d.of_type(EntityType::POLYGON).size(), 1u);
    EXPECT_GE(d.of_type(EntityType::TEXT).size(), 2u);

    // Two references to VALVE and the variant's: each expanded, the first
    // with its parameters.
    const auto valves = d.symbols("$TDC_SYM_DIR/PLANT-VALVE");
    ASSERT_EQ(valves.size(), 3u) << d.outline();
    for (const Saved* v : valves) EXPECT_EQ(v->parts.size(), 2u) << "the valve's line and solid";
    EXPECT_EQ(valves[0]->mmi, (std::vector<std::string>{"TDC_A=5", "TDC_B={X:PV}"}));
    EXPECT_EQ(valves[1]->mmi, (std::vector<std::string>{"TDC_A=6"}));
    // Relative layers: the parts show the reference's colour.
    for (int part : valves[0]->parts)
        for (const Saved& s : d.entities)
            if (s.id == part) {
                EXPECT_EQ(s.layer, valves[0]->layer);
            }

    // The shared symbols have their parts.
    for (const char* shared : {"$TDC_SYM_DIR/bar", "$TDC_SYM_DIR/target-INVISIBLE"}) {
        const auto s = d.symbols(shared);
        ASSERT_EQ(s.size(), 1u) << shared << "\n" << d.outline();
        EXPECT_FALSE(s[0]->parts.empty()) << shared;
    }

    // The dynamics: the pick area's script, the bar's rectangle, the value
    // field's variable and the conditional's colour states, which its
    // members take over.
    const auto pick = d.symbols("$TDC_SYM_DIR/target-INVISIBLE");
    EXPECT_TRUE(has(pick[0]->actions, "Action=Load,\"$TDC_GRAPHIC_DIR/OVERVIEW.vzd\"; ")) << pick[0]->actions;
    EXPECT_TRUE(d.symbols("$TDC_SYM_DIR/bar")[0]->rectangle);
    bool value = false;
    for (const Saved* f : d.of_type(EntityType::TNODE))
        if (f->variable == "LOOP:PV") {
            value = true;
            EXPECT_EQ(f->format, "%6.2f");
        }
    EXPECT_TRUE(value) << d.outline();
    const Saved* conditional = nullptr;
    for (const Saved* s : d.of_type(EntityType::SYMBOL))
        if (s->text.rfind("$TDC_SYM_DIR/cond_PLANT-", 0) == 0) conditional = s;
    ASSERT_NE(conditional, nullptr);
    EXPECT_EQ(conditional->parts.size(), 3u) << "the tank, its label's field and text";
    for (const Saved* t : d.of_type(EntityType::TEXT))
        if (t->text == "TANK 1") {
            EXPECT_EQ(t->conditions.size(), 2u) << "the tank's colour states on its label";
        }

    // The drawing's own parameters.
    for (const char* p : {"_CHANGEZONE_UP=FALSE", "_CURRENTTYPE=MIMIC", "_DRAWINGTYPE=MIMIC", "_SELECT=0",
                          "_TARGET_SELECTED=0", "_CURRENT=$TDC_GRAPHIC_DIR/PLANT.vzd"})
        EXPECT_NE(std::find(d.mmi.begin(), d.mmi.end(), p), d.mmi.end()) << p;

    // The same picture as counted records gives the same drawing.
    const Drawing counted = import(as_counted(sample_picture()));
    ASSERT_TRUE(counted.loaded) << result.out;
    EXPECT_EQ(counted.outline(), d.outline());
}

TEST_F(TdcProgram, WithoutTheSymbolFolderNothingIsImported) {
    write("PLANT.DX", as_text(sample_picture()));
    write("keldarc", "Input Tdc File " + path("PLANT.DX") + " Enumerations " + path("enum.txt") + " Quekeys " +
                         path("keys.txt") + " :\nSaveAs Graphic File " + path("out.vzd") + " :\nExit Quarn :\n");
    RunOptions o;
    o.env = {{"TDC_SYM_DIR", ""}};
    result = run(o);
    ASSERT_TRUE(result.finished);
    EXPECT_TRUE(has(result.out, "TDC_SYM_DIR is not set")) << result.out;
    const Drawing d = load(path("out.vzd"));
    ASSERT_TRUE(d.loaded);
    EXPECT_TRUE(d.entities.empty());
}

}  // namespace
