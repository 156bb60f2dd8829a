// Construction points, circles and arcs drawn by typed coordinates; the
// saved file's records are read back.
#include <cstring>

#include "platform/lumsys/angles.h"
#include "tests/programs/program.h"

namespace {

// Feeds one session a script of drawing commands, then checks the entities in the drawing it
// saved. A single table supplies both sides: its command strings are joined into the input, and
// its expected entities are joined into the list that the saved file is compared with. The
// comparison goes by position, so the order of the rows matters, both for that match and because a
// later row may pick geometry drawn by an earlier one.
constexpr double kPi = angles::kPi;

struct Made {
    int type;
    // Angles are in radians, and a full circle is an arc from 0 to 2 pi. For anything but an arc,
    // radius, start and end stay 0.
    double x, y, radius, start, end;
    int layer;
};

// One command line per row, with what it must leave in the drawing. The
// first row draws the line (0, 100)-(200, 100) that the tangent row picks
// at (150, 100).
struct Row {
    const char* command;
    std::vector<Made> made;
};

// Expected values are worked out by hand: the pick from (500, 500) to (503, 504) spans 3 and 4, so
// the radius is 5. A start of -90 degrees is expected as 1.5 pi, with the end above it at 2.5 pi
// rather than wrapped to pi / 2.
const Row kRows[] = {
    {"Draw Line : X 0 Y 100 X 200 Y 100 \n", {{EntityType::LINE, 0, 100, 0, 0, 0, 0}}},
    {"Draw Point Layer 5 : X 10 Y 20 X 30 Y 40 \n",
     {{EntityType::CPOINT, 10, 20, 0, 0, 0, 5}, {EntityType::CPOINT, 30, 40, 0, 0, 0, 5}}},
    {"Draw Circle Diameter 10 : X 300 Y 300 X 320 Y 300 \n",
     {{EntityType::ARC, 300, 300, 5, 0, 2 * kPi, 0}, {EntityType::ARC, 320, 300, 5, 0, 2 * kPi, 0}}},
    {"Draw Circle Pickradius Layer 3 : X 500 Y 500 X 503 Y 504 \n", {{EntityType::ARC, 500, 500, 5, 0, 2 * kPi, 3}}},
    {"Draw Circle Pickradius : X 600 Y 600 X 600 Y 600 \n", {}},  // a zero radius is refused
    {"Draw Circle Tangent : X 150 Y 100 X 150 Y 130 \n", {{EntityType::ARC, 150, 130, 30, 0, 2 * kPi, 0}}},
    {"Draw Arc Radius 5 Start 0 End 90 : X 700 Y 100 \n", {{EntityType::ARC, 700, 100, 5, 0, kPi / 2, 0}}},
    {"Draw Arc Radius 5 Start -90 : X 800 Y 100 X 800 Y 110 \n",
     {{EntityType::ARC, 800, 100, 5, 1.5 * kPi, 2.5 * kPi, 0}}},
    {"Draw Arc : X 410 Y 700 X 400 Y 710 X 390 Y 700 \n", {{EntityType::ARC, 400, 700, 10, 0, kPi, 0}}},
};

std::string every_row() {
    std::string rc;
    for (const Row& r : kRows) rc += r.command;
    // The save must come before the exit, and its file name must match the one listed in the case
    // below.
    return rc + "SaveAs Graphic File {home}/circles.vzd :\nExit Quarn :\n";
}

void expect_every_row(const SavedDrawing& s) {
    DrawingContext* d = s.context();
    std::vector<Made> got;
    // Id 0 both starts the walk and ends it.
    for (int e = dbNextEntity(d, 0); e; e = dbNextEntity(d, e)) {
        const int type = dbEntityType(d, e);
        // These entities come from no row, so counting them would shift every later index.
        if (type == EntityType::DRAWING || type == EntityType::VIEWPORT) continue;
        Made m{type, 0, 0, 0, 0, 0, dbEntityLayer(d, e)};
        int length = 0;
        const unsigned char* data = dbGetSrecData(d, e, RecordType::COORDINATE_LIST, 0, 1, &length);
        ASSERT_NE(data, nullptr);
        ASSERT_GE(length, 16);
        Point2 p{};
        // Only the leading point is kept, so a line is represented by its first end, (0, 100).
        std::memcpy(&p, data, sizeof p);
        m.x = p.x;
        m.y = p.y;
        if (type == EntityType::ARC) {
            data = dbGetSrecData(d, e, RecordType::ARC_PARAMETERS, 0, 1, &length);
            ASSERT_NE(data, nullptr);
            ASSERT_EQ(length, int(sizeof(ArcParameters)));
            ArcParameters a{};
            std::memcpy(&a, data, sizeof a);
            m.radius = a.radius;
            m.start = a.start_angle;
            m.end = a.end_angle;
        }
        got.push_back(m);
    }
    std::vector<Made> want;
    for (const Row& r : kRows) want.insert(want.end(), r.made.begin(), r.made.end());
    // A fatal check, since the loop below indexes got by the size of want.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE("entity " + std::to_string(i));
        EXPECT_EQ(got[i].type, want[i].type);
        EXPECT_NEAR(got[i].x, want[i].x, 1e-6);
        EXPECT_NEAR(got[i].y, want[i].y, 1e-6);
        EXPECT_NEAR(got[i].radius, want[i].radius, 1e-6);
        EXPECT_NEAR(got[i].start, want[i].start, 1e-6);
        EXPECT_NEAR(got[i].end, want[i].end, 1e-6);
        EXPECT_EQ(got[i].layer, want[i].layer);
    }
}

// The one expected message belongs to the zero-radius row, which adds no entity.
const std::vector<ProgramCase> kCircles = {
    {.name = "EveryCommandReachesTheSavedDrawing",
     .launches = {{.keldarc = every_row(),
                   .out = {"\nBad circle definition.\n"},
                   .drawings = {{"circles.vzd", expect_every_row}}}}},
};

}  // namespace

INSTANTIATE_PROGRAM_CASES(Circles, kCircles);
