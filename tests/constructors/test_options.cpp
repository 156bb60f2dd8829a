// The shared command routines: options by number, line styles from font
// options, pens, default sizes, views by name and layer sets.
#include <cstdlib>
#include <cstring>
#include <deque>

#include <functional>

#include "cmdkit/cmdkit.h"
#include "cmdproc/commands.h"
#include "cmdproc/modifiers.h"
#include "fixture.h"

namespace {

// A value list built in a test: nodes in the order added.
struct Values {
    // Deques, because push_back leaves earlier elements where they are: nodes point at each other
    // through next and at the data in the containers below, so nothing may move while the list is
    // in use.
    std::deque<ValueNode> nodes;
    std::deque<std::vector<int32_t>> ints;
    std::deque<std::vector<double>> reals;
    std::deque<std::vector<char*>> texts;
    std::deque<std::string> seps;
    // Frees the strdup copies made by text(). A Values must not be copied, since both copies would
    // free the same strings; functions therefore take it by reference.
    ~Values() {
        for (auto& t : texts)
            for (char* s : t) std::free(s);
    }
    ValueNode* head() { return nodes.empty() ? nullptr : &nodes.front(); }
    ValueNode& add(int option, ModType type) {
        ValueNode v{};
        v.option_id = static_cast<int16_t>(option);
        v.type = int32_t(type);
        v.count = 1;
        if (!nodes.empty()) nodes.back().next = nullptr;
        nodes.push_back(v);
        // The link is set after push_back because it needs the address of the stored node, not of
        // the local v.
        if (nodes.size() > 1) nodes[nodes.size() - 2].next = &nodes.back();
        return nodes.back();
    }
    Values& flag(int option) {
        add(option, ModType::FLAG);
        return *this;
    }
    // The first value goes into the node itself, and an array is attached only for two or more.
    // One separator stands between neighbouring values: 1, 4, 9 with ",~" means 1 and the range 4
    // to 9.
    Values& integer(int option, std::vector<int32_t> v, const char* separators = nullptr) {
        ValueNode& n = add(option, ModType::INT);
        n.int_value = v.empty() ? 0 : v[0];
        n.count = static_cast<int16_t>(v.size());
        ints.push_back(std::move(v));
        if (n.count > 1) n.values.ints = ints.back().data();
        if (separators) {
            seps.emplace_back(separators);
            n.separators = seps.back().data();
        }
        return *this;
    }
    Values& real(int option, std::vector<double> v) {
        ValueNode& n = add(option, ModType::REAL);
        n.real_value = v.empty() ? 0 : v[0];
        n.count = static_cast<int16_t>(v.size());
        reals.push_back(std::move(v));
        if (n.count > 1) n.values.reals = reals.back().data();
        return *this;
    }
    Values& text(int option, const char* s) {
        ValueNode& n = add(option, ModType::STRING);
        texts.emplace_back(1, strdup(s));
        n.values.texts = texts.back().data();
        return *this;
    }
};

TEST_F(DrawingTest, FindOptionGivesTheFirstNodeOfANumber) {
    Values v;
    v.integer(1, {5}).integer(2, {7}).integer(1, {9});
    ASSERT_NE(find_option(1, v.head()), nullptr);
    EXPECT_EQ(find_option(1, v.head())->int_value, 5);
    EXPECT_EQ(find_option(2, v.head())->int_value, 7);
    EXPECT_EQ(find_option(3, v.head()), nullptr);
    EXPECT_EQ(find_option(1, nullptr), nullptr);
}

TEST_F(DrawingTest, FontFromOptionsTable) {
    struct Case {
        const char* name;
        std::function<void(Values&)> options;
        int result;  // 2: a style is built, 0: none
        // Without options the flags are 0x100, and a width adds 1 to give 0x101. A weight goes
        // into the high byte: 4 becomes 0x400. Dashes are kept in pairs, at most sixteen: five
        // give 4, one gives 0 and therefore no style.
        int flags, dash_count, weight_word, fill_number, pattern_value;
        float width;
    };
    const Case cases[] = {
        {"no font options", [](Values&) {}, 0, 0x100, 0, 0x100, 0, 0, 0},
        {"weight alone is no style", [](Values& v) { v.integer(30009, {4}); }, 0, 0x100, 0, 0x400, 0, 0, 0},
        {"width", [](Values& v) { v.real(30003, {0.7}); }, 2, 0x101, 0, 0x100, 0, 0, 0.7f},
        {"width with end style 2 and plain fill",
         [](Values& v) { v.real(30003, {1}).integer(30004, {2}).flag(30005).integer(30006, {9}); }, 2, 0x129, 0, 0x100,
         0, 0, 1},
        {"width with fill number, pattern and value, 0x100 cleared",
         [](Values& v) { v.real(30003, {1}).integer(30006, {9}).text(30007, "brick").integer(30010, {3}).flag(30012); },
         2, 0x2E1, 0, 0x100, 9, 3, 1},
        {"pattern variant without a value", [](Values& v) { v.real(30003, {1}).text(30007, "b").flag(30011); }, 2,
         0x5A1, 0, 0x100, 0, 0, 1},
        {"fill options without a width are not read",
         [](Values& v) { v.flag(30005).integer(30006, {2}).text(30007, "b"); }, 0, 0x100, 0, 0x100, 0, 0, 0},
        {"even dashes",
         [](Values& v) {
             v.real(30008, {2, 1, 0.5, 1});
         },
         2, 0x100, 4, 0x100, 0, 0, 0},
        {"odd dashes drop the last",
         [](Values& v) {
             v.real(30008, {2, 1, 0.5, 1, 3}).integer(30013, {6});
         },
         2, 0x900, 4, 0x100, 0, 6, 0},
        {"a single dash keeps none", [](Values& v) { v.real(30008, {2}); }, 0, 0x100, 0, 0x100, 0, 0, 0},
        {"more than sixteen dashes keep sixteen", [](Values& v) { v.real(30008, std::vector<double>(20, 1.0)); }, 2,
         0x100, 16, 0x100, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Values v;
        c.options(v);
        KdFont k;
        // Filled with junk so that a field the routine leaves unset shows up, also in the cases
        // that build no style.
        std::memset(&k, 0x5A, sizeof k);
        EXPECT_EQ(font_from_options(&k, v.head()), c.result == 2 ? StyleOptions::built : StyleOptions::none);
        EXPECT_EQ(k.kind, 1);
        EXPECT_EQ(k.flags, c.flags);
        EXPECT_EQ(k.dash_count, c.dash_count);
        EXPECT_EQ(k.weight_word, c.weight_word);
        EXPECT_EQ(k.fill_number, c.fill_number);
        EXPECT_EQ(k.pattern_value, c.pattern_value);
        EXPECT_FLOAT_EQ(k.width, c.width);
    }
    Values v;
    v.real(30008, {2, 1, 0.5, 1});
    KdFont k;
    font_from_options(&k, v.head());
    EXPECT_FLOAT_EQ(k.dashes[2], 0.5f);
    EXPECT_EQ(k.name[0], '\0');
}

TEST_F(DrawingTest, FontFromOptionsReadsANamedSoftFont) {
    GfxSoftFont f{};
    std::snprintf(f.name, sizeof f.name, "Dashed");
    f.kind = 2 | 4;
    f.units = 1;
    f.width = 0.5f;
    f.dash_count = 2;
    f.dashes[0] = 4;
    f.dashes[1] = 2;
    ASSERT_TRUE(gfxAddSoftfont(display, &f));
    // Lengths in centimetres, the sheet in millimetres: scaled by 1 / dbUnits(0)
    // and then by option 30002.
    Values v;
    // The scale 3 applies to the width and the dashes alike: 0.5 becomes 1.5, 4 becomes 12 and 2
    // becomes 6. The name is found without regard to case, and the result keeps the stored
    // spelling.
    v.text(30001, "dashed").real(30002, {3});
    KdFont k;
    ASSERT_EQ(font_from_options(&k, v.head()), StyleOptions::built);
    EXPECT_STREQ(k.name, "Dashed");
    EXPECT_FLOAT_EQ(k.width, 1.5f);
    EXPECT_FLOAT_EQ(k.dashes[0], 12.0f);
    EXPECT_FLOAT_EQ(k.dashes[1], 6.0f);
    // A soft font that does not exist.
    Values missing;
    missing.text(30001, "Nowhere");
    EXPECT_EQ(font_from_options(&k, missing.head()), StyleOptions::no_such_font);
    EXPECT_NE(console_text().find("Nowhere"), std::string::npos) << console_text();
}

TEST_F(DrawingTest, PensReadBackAsWritten) {
    EXPECT_EQ(current_hard_font(), 0);
    EXPECT_EQ(current_weight(), 1);
    FontData pen = FontData::make(20, 17);
    ASSERT_TRUE(dbAddSrec(ctx, kFirstViewportEntity, RecordType::FONT_DATA, kFontDataPen, 2, &pen));
    EXPECT_EQ(current_hard_font(), 20);
    EXPECT_EQ(current_weight(), 17);

    const Point2 pts[2] = {{0, 0}, {1, 1}};
    int font = -1, weight = -1;
    // The entity's own pen, 18 and 33, has to be read back, not the viewport pen 20 and 17 set
    // above.
    int with_pen = new_line_entity(pts, -1, nullptr, 0, 0, 18, 33, 0, 0);
    EXPECT_EQ(entity_font_data(with_pen, &font, &weight, nullptr), 1);
    EXPECT_EQ(font, 18);
    EXPECT_EQ(weight, 33);
    KdFont k{}, got{};
    k.kind = 1;
    k.width = 2.5f;
    int styled = new_line_entity(pts, -1, &k, 0, 0, 18, 33, 0, 0);
    // A style takes the place of the pen: the 18 and 33 passed along are dropped and the defaults
    // 0 and 1 come back. The result tells what was found: 0 for neither, 1 for a pen, 3 for a
    // style.
    EXPECT_EQ(entity_font_data(styled, &font, &weight, &got), 3);
    EXPECT_EQ(font, 0);
    EXPECT_EQ(weight, 1);
    EXPECT_FLOAT_EQ(got.width, 2.5f);
    // A boxed text's pattern fill is no pen.
    TextParameters t = text_params(2, 9, kTextWidthFollowsHeight | kTextBoxed);
    PatternFill f{};
    int boxed = new_text_entity("x", 0, 0, 0, &t, &f, 0, 0, 3, 3, 0, 0);
    EXPECT_EQ(entity_font_data(boxed, &font, &weight, nullptr), 0);
    EXPECT_EQ(font, 0);
    EXPECT_EQ(weight, 1);
}

TEST_F(DrawingTest, DefaultSizesFollowTheViewportUnits) {
    EXPECT_FLOAT_EQ(default_text_font()->height, 2.0f);
    EXPECT_STREQ(default_text_font()->font, "Arial");
    EXPECT_EQ(default_text_font()->alignment, 9);
    EXPECT_EQ(default_text_font()->flags, kTextWidthFollowsHeight);
    EXPECT_FLOAT_EQ(default_text_font()->line_spacing, 1.5f);
    // The sizes follow the viewport's units at the time of the call, so the height that was 2
    // reads as 0.2 after this change.
    dbViewport(ctx, 0)->units = 1;  // centimetres
    EXPECT_FLOAT_EQ(default_text_font()->height, 0.2f);
    const DimensionParameters* p = default_dimension_sizes();
    EXPECT_EQ(p->flags, 16777412u);
    EXPECT_FLOAT_EQ(p->gap, 0.2f);
    EXPECT_FLOAT_EQ(p->extension, 0.4f);
    EXPECT_FLOAT_EQ(p->arrowhead, 0.5f);
    EXPECT_FLOAT_EQ(p->ratio, 2.0f);
    EXPECT_DOUBLE_EQ(p->scale, 1.0);
    EXPECT_EQ(p->precision, 2);
    EXPECT_EQ(p->units, 255);
}

TEST_F(DrawingTest, ViewsAreFoundByNameWithoutCase) {
    ASSERT_NE(add_viewport("Detail A", 10), 0);
    // The sheet is view 0, so 0 is a hit and -1 means no match. The whole name must match: the
    // prefix "Detail" finds nothing.
    EXPECT_EQ(find_view_by_name("sheet"), 0);
    EXPECT_EQ(find_view_by_name("DETAIL a"), 1);
    EXPECT_EQ(find_view_by_name("Detail"), -1);
    EXPECT_EQ(find_view_by_name(nullptr), -1);
}

TEST_F(DrawingTest, LayerSetAddTable) {
    struct {
        std::vector<int32_t> values;
        const char* separators;
        int offset;
        std::vector<int> bits;
        // Counts the given numbers, not the layers, that fall outside 0 to 255 once the offset is
        // added. The range 250 to 300 is cut to 250 to 255 and counts 1; 1 to 2 with offset 300
        // becomes 301 to 302, sets nothing and counts 2.
        int refused;
    } cases[] = {
        {{7}, nullptr, 0, {7}, 0},
        {{5, 2}, "~", 0, {2, 3, 4, 5}, 0},
        {{1, 4, 9}, ",~", 0, {1, 4, 5, 6, 7, 8, 9}, 0},
        {{-128, -126}, "~", 128, {0, 1, 2}, 0},
        {{255}, nullptr, 0, {255}, 0},
        {{300}, nullptr, 0, {}, 1},
        {{-5, 3}, ",", 0, {3}, 1},
        {{250, 300}, "~", 0, {250, 251, 252, 253, 254, 255}, 1},
        {{-3, 2}, "~", 0, {0, 1, 2}, 1},
        {{1, 2}, "~", 300, {}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.values[0] << " offset " << c.offset);
        Values v;
        v.integer(1, c.values, c.separators);
        // The set is 256 bits in sixteen words, layer 255 being bit 15 of word 15. The seventeenth
        // word is a guard that shows a write past the end.
        uint16_t words[17] = {};
        words[16] = 0xBEEF;  // just past the set
        EXPECT_EQ(layer_set_add(v.head(), words, c.offset), c.refused);
        std::vector<int> bits;
        for (int n = 0; n < 256; ++n)
            if (words[n / 16] & (1u << (n % 16))) bits.push_back(n);
        EXPECT_EQ(bits, c.bits);
        EXPECT_EQ(words[16], 0xBEEF);
    }
}

TEST_F(DrawingTest, PrintLayerSetTable) {
    // The base is added to the printed number, not to the table index: entry 5 with base -128
    // prints as -123. Neighbours such as 0 to 3 are joined with "~", and entry 256 still belongs
    // to the table.
    struct {
        std::vector<int> set;
        int base;
        const char* printed;
    } cases[] = {
        {{0, 1, 2, 3, 7}, 0, "0~3,7\n"}, {{}, 0, "none\n"}, {{5}, -128, "-123\n"}, {{254, 255, 256}, 0, "254~256\n"},
        {{0, 2, 4}, 10, "10,12,14\n"},
    };
    for (const auto& c : cases) {
        uint8_t table[257] = {};
        for (int n : c.set) table[n] = 1;
        // Text left from the case before would otherwise stand in front of this one.
        console_text().clear();
        print_layer_set(table, c.base);
        EXPECT_EQ(console_text(), c.printed);
    }
}

}  // namespace

namespace {

// The creation options of a drawing command, read inside a running command.
Values* g_values = nullptr;
CreationOptions g_read;
bool g_finished = false;
// The flag is set after creation_options returns, so it stays false when a bad option ends the
// command inside that call.
void creation_handler(ValueNode*, char) {
    creation_options(g_values->head(), 4, &g_read);
    g_finished = true;
}

class CreationTest : public DrawingTest {
protected:
    // Runs the handler as a real command and tells whether it got to its end. The globals are
    // reset first, so that the result of an earlier run cannot pass for this one. The handler
    // reads the list through a pointer, so v must live until the call is over.
    bool run(Values& v) {
        g_values = &v;
        g_finished = false;
        g_read = CreationOptions{};
        char word[] = "test", name[] = "test";
        MenuItem item{word, name, creation_handler, CMD_NO_REDRAW, 0, nullptr, nullptr};
        run_command(nullptr, &item, nullptr);
        return g_finished;
    }
};

TEST_F(CreationTest, OptionsGiveLayerDepthPenAndStyle) {
    FontData pen = FontData::make(2, 3);
    dbAddSrec(ctx, kFirstViewportEntity, RecordType::FONT_DATA, kFontDataPen, 2, &pen);
    {
        Values v;  // nothing given: the convention and the default pen
        ASSERT_TRUE(run(v));
        EXPECT_EQ(g_read.layer, -1);
        EXPECT_EQ(g_read.depth, -200);
        EXPECT_EQ(g_read.hard_font, 2);
        EXPECT_EQ(g_read.weight, 3);
        EXPECT_EQ(g_read.soft(), nullptr);
    }
    {
        Values v;  // the hard-font switch wins over a soft font
        // The weight 7 replaces the pen's 3, while the hard font stays the pen's 2. Option 30003
        // would give a style here, but option 4 keeps soft() null.
        v.integer(1, {12}).integer(2, {-4}).flag(4).integer(6, {7}).flag(30000).real(30003, {1});
        ASSERT_TRUE(run(v));
        EXPECT_EQ(g_read.layer, 12);
        EXPECT_EQ(g_read.depth, -4);
        EXPECT_EQ(g_read.hard_font, 2);
        EXPECT_EQ(g_read.weight, 7);
        EXPECT_EQ(g_read.soft(), nullptr);
    }
    {
        Values v;
        v.flag(30000).real(30003, {0.35});
        ASSERT_TRUE(run(v));
        ASSERT_NE(g_read.soft(), nullptr);
        EXPECT_FLOAT_EQ(g_read.soft()->width, 0.35f);
    }
    {
        Values v;  // a soft font that does not exist ends the command
        v.flag(30000).text(30001, "Missing");
        EXPECT_FALSE(run(v));
        // The abort must be over once run_command has returned, with no code left behind.
        EXPECT_EQ(abort_code, 0);
    }
}

TEST_F(CreationTest, AFinishedEntityIsUndoneAsCreated) {
    // Called before the entity is made, so that its creation belongs to the step undone below.
    dbInitUndo(ctx, "draw");
    const Point2 pts[2] = {{0, 0}, {5, 5}};
    CreationOptions o;
    int e = new_line_entity(pts, -1, nullptr, 0, 0, 0, 1, 0, 1);
    finish_created_entity(e, o);
    EXPECT_GT(dbUndoLast(ctx), 0);
    // Type -1 shows that the entity itself is gone after the undo.
    EXPECT_EQ(dbEntityType(ctx, e), -1);
}

}  // namespace
