// The command-loop fixture with the text commands bound, and read-back of
// the texts they make.
#pragma once

#include "tests/support/command_fixture.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cmdkit/cmdkit.h"
#include "geometry/construct.h"
#include "objects/objects.h"
#include "objects/text.h"
#include "objects/textparams.h"

// Runs the text commands from typed lines and reads back the strings, parameters and positions of
// the texts in the drawing. A test calls run(), finds its texts through texts() or an entity
// number, and compares; text() puts one there without a command.
class TextCommandTest : public CommandTest {
protected:
    void register_commands() override { objects_register_commands(); }

public:
    void run(const std::string& text) {
        console_text().clear();
        CommandTest::run(text);
    }
    static TextParameters params_of(int e) {
        TextParameters t{};
        EXPECT_TRUE(recordRead(dbGetSrec(drawing_context, e, RecordType::TEXT_PARAMETERS, 0, 1), &t)) << e;
        return t;
    }
    static std::string string_of(int e) {
        Srec* r = dbGetSrec(drawing_context, e, RecordType::TEXT_STRING, 0, 1);
        return r ? std::string(reinterpret_cast<const char*>(r->data), TextString::length(r->data, r->length))
                 : std::string("<none>");
    }
    static std::vector<std::string> texts() {
        std::vector<std::string> out;
        for (int e : of_type(EntityType::TEXT)) out.push_back(string_of(e));
        return out;
    }
    static Point2 at(int e) {
        auto p = points(e);
        // NaN equals nothing, so a text without points fails a coordinate check and cannot pass as
        // (0, 0).
        return p.empty() ? Point2{NAN, NAN} : p[0];
    }
    static int text(const char* s, double x, double y, double height) {
        TextParameters t = *default_text_font();
        t.height = static_cast<float>(height);
        return new_text_entity(s, x, y, 0, &t, nullptr, -1, -200, 0, 1, -1, 1);
    }
};
