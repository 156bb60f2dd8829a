// A pick finished (Finish, the newline) before the command had what it
// needs: the command ends with one message saying which pick came short and
// that nothing was changed. A pick aborted, or finished before its first
// answer to leave a repeating command, ends it without a word.
#include "tests/programs/program.h"

namespace {

constexpr const char* kPointsShort =
    "The point pick was finished before this command had the points it needs: nothing was changed.";
constexpr const char* kEntitiesShort =
    "The entity pick was finished before this command had the entities it needs: nothing was changed.";
constexpr const char* kPointsNeverAsked =
    "The entity pick was finished, so the points this command needs were never asked for: nothing was changed. "
    "End the entity pick with Next (:) to go on to the points.";

// The saved drawing holds this many ordinary entities of each type given.
std::function<void(const SavedDrawing&)> holds(std::vector<std::pair<int, size_t>> want) {
    return [want](const SavedDrawing& s) {
        ASSERT_TRUE(s.loaded());
        for (const auto& [type, n] : want) EXPECT_EQ(s.entities(type).size(), n) << "entity type " << type;
    };
}

// One early-finished command after `before`, then the drawing saved; the
// output holds `said` and none of the other messages.
ProgramCase finished_early(const char* name, const std::string& before, const std::string& command, const char* said,
                           std::vector<std::pair<int, size_t>> left) {
    std::vector<std::string> others;
    for (const char* m : {kPointsShort, kEntitiesShort, kPointsNeverAsked})
        if (!said || std::string(m) != said) others.emplace_back(m);
    Launch l{.keldarc = before + command + "SaveAs Graphic File {home}/left.vzd :\nExit Quarn :\n",
             .not_out = others,
             .drawings = {{"left.vzd", holds(std::move(left))}}};
    if (said) l.out = {said};
    return {.name = name, .launches = {l}};
}

const std::string kLine = "Draw Line : X 0 Y 100 X 200 Y 100 \n";
const std::string kNet = "Draw Netline : X 0 Y 100 X 200 Y 100 \n";

const std::vector<ProgramCase> kPicks = {
    // A draw command needing two points, given one.
    finished_early("DrawLineOnePointFinishedSaysThePointsWereShort", "", "Draw Line : X 0 Y 0 \n", kPointsShort,
                   {{EntityType::LINE, 0}}),
    // A netline needs two points; breaking one needs its break point (the
    // pick of the one netline goes on by itself).
    finished_early("DrawNetlineOnePointFinishedSaysThePointsWereShort", "", "Draw Netline : X 0 Y 0 \n", kPointsShort,
                   {{EntityType::NETLINE, 0}}),
    finished_early("BreakNetlineFinishedBeforeTheBreakPointSaysThePointsWereShort", kNet,
                   "Break Netline : X 100 Y 100 \n", kPointsShort, {{EntityType::NETLINE, 1}}),
    // An edit command outside the transforms: a fillet needs two curves.
    finished_early("FilletOneCurveFinishedSaysTheEntitiesWereShort", kLine, "Generate Fillet Radius 5 : X 100 Y 100 \n",
                   kEntitiesShort, {{EntityType::LINE, 1}, {EntityType::ARC, 0}}),
    // A dimension needs three points; text between two.
    finished_early("LinearDimTwoPointsFinishedSaysThePointsWereShort", "",
                   "Draw LinearDim Horizontal : X 0 Y 0 X 100 Y 0 \n", kPointsShort, {{EntityType::DIMENSION, 0}}),
    finished_early("TextBetweenOnePointFinishedSaysThePointsWereShort", "", "Draw Text String ABC Between : X 0 Y 0 \n",
                   kPointsShort, {{EntityType::TEXT, 0}}),
    // Silent ends: a repeating command left by Finish before its next
    // answer, and a pick aborted.
    finished_early("DrawLineLeftAfterARoundSaysNothing", "", "Draw Line : X 0 Y 0 X 10 Y 0 : \n", nullptr,
                   {{EntityType::LINE, 1}}),
    finished_early("DrawLineAbortedAfterOnePointSaysNothing", "", "Draw Line : X 0 Y 0 \x02\n", nullptr,
                   {{EntityType::LINE, 0}}),
    finished_early("BreakNetlineAbortedBeforeTheBreakPointSaysNothing", kNet, "Break Netline : X 100 Y 100 \x02\n",
                   nullptr, {{EntityType::NETLINE, 1}}),
};

}  // namespace

INSTANTIATE_PROGRAM_CASES(Picks, kPicks);
