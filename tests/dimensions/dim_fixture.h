// The command-loop fixture with the dimension, label and arrowhead commands
// bound, and read-back of what they make.
#pragma once

#include "tests/support/command_fixture.h"

#include <string>
#include <vector>

#include "cmdkit/cmdkit.h"
#include "geometry/construct.h"
#include "geometry/dimension.h"
#include "objects/objects.h"

// Binds the object commands for the command loop and gives tests two ways to get a dimension:
// typed through run(), or built directly with dimension(). The static readers then fetch an
// entity's records from the shared drawing_context, so a test can check what was stored.
class DimensionTest : public CommandTest {
protected:
    void register_commands() override {
        objects_register_commands();
        // One undo step per command, as the program's runner opens them.
        cmd_hooks().undo_begin = [](const char* label) { dbInitUndo(drawing_context, label); };
    }

public:
    // Clearing first means console_text() holds only this command's output, so a message from an
    // earlier command cannot satisfy a check.
    void run(const std::string& text) {
        console_text().clear();
        CommandTest::run(text);
    }
    // A failed read is reported but does not stop the test, and the zeroed struct is returned.
    static DimensionParameters params_of(int e) {
        DimensionParameters p{};
        EXPECT_TRUE(recordRead(dbGetSrec(drawing_context, e, RecordType::DIMENSION_PARAMETERS, 0, 1), &p)) << e;
        return p;
    }
    static DimensionStructure structure_of(int e) {
        DimensionStructure s{};
        EXPECT_TRUE(recordRead(dbGetSrec(drawing_context, e, RecordType::DIMENSION_STRUCTURE, 0, 1), &s)) << e;
        return s;
    }
    static std::string string_of(int e, int sub = 0) {
        Srec* r = dbGetSrec(drawing_context, e, RecordType::TEXT_STRING, sub, 1);
        return r ? std::string(reinterpret_cast<const char*>(r->data), TextString::length(r->data, r->length))
                 : std::string("<none>");
    }
    // A dimension made directly, with the sheet's default records.
    static int dimension(int kind, std::vector<Point2> pts, uint32_t set_flags = 0, uint8_t structure_flags = 0) {
        DimensionStructure s{};
        s.kind = static_cast<uint8_t>(kind);
        s.flags = structure_flags;
        s.count = static_cast<uint8_t>(pts.size());
        // At most five points are copied; unused ones stay zero.
        for (size_t i = 0; i < pts.size() && i < 5; ++i) s.points[i] = pts[i];
        DimensionParameters p = *default_dimension_sizes();
        // Flags are added to a copy of the default sizes, so a caller can set flags but not clear
        // a default one.
        p.flags |= set_flags;
        return new_dimension_entity(&s, &p, nullptr, nullptr, nullptr, 0, 0, 1, default_text_font(), nullptr, -1, -200,
                                    -1, 1);
    }
};
