// Translation of TDC dynamics into the operator station's notation:
// references, operands, conditions with enumeration states, formats, IF
// statements and their SET actions, and TARGET ACTION scripts; tables of
// cases over small side tables written here.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cmdkit/cmdkit.h"
#include "import/tdc/translate.h"
#include "platform/lumdb/records.h"
#include "tests/support/command_fixture.h"

namespace {

using namespace tdc;

// Groups MODE (MAN 0, AUTO 4, CAS 5) and ALARM (UNACKED 0, ACKED 1); the
// picture variables MODE and ACKSTAT name them, OP names a group that the
// enumerations lack.
class Translation : public ::testing::Test {
protected:
    // Stands before t because members are initialised in the order they are declared, and t is
    // built from it. SetUp fills it only after that, so the cases work only while t refers to this
    // member and does not keep an earlier copy.
    Tables tables;
    // Texts are appended with nothing between them. The expected strings show that a warning
    // brings its own line end, so two warnings from one call compare as one string of two lines.
    std::string warnings;
    Translator t{tables, [this](const std::string& w) { warnings += w; }};

    // Runs before the body of each test on this fixture. A failed ASSERT here keeps that body from
    // running, so no case is compared against half-filled tables.
    void SetUp() override {
        // The part before the underscore gives the group and the rest the state. Values count up
        // from the last one given, so MODE_CAS after MODE_AUTO = 4 is 5. The ALARM lines stand
        // outside the braces and are still read, and their count starts again at 0.
        ASSERT_TRUE(
            read_enumerations("enum MODE {\nMODE_MAN,\nMODE_AUTO = 4,\nMODE_CAS\n}\n"
                              "ALARM_UNACKED\nALARM_ACKED\n",
                              &tables));
        // Rows are a variable's name and its group. The name is what follows the dot in a
        // reference, so LOOP.MODE reaches the row MODE, and through its group the state AUTO with
        // value 4.
        tables.variables = {{"ACKSTAT", "ALARM"}, {"MODE", "MODE"}, {"OP", "NOGROUP"}};
        // The translation is already a finished action with its closing "; ", since QUE_KEY puts
        // it into the script as it stands.
        tables.que_keys = {{"F1", "Action=Key,F1; "}, {"F2", "Action=Key,F2; "}};
    }
};

// A leading $ gives the prefix _TDC_ and a leading & gives TDC_. The first dot becomes a colon and
// later dots stay, so &LEVEL.SP.HI ends in :SP.HI. An index goes into square brackets, inside the
// parentheses when the name has a prefix: $TAG(3).PV gives %(_TDC_TAG[3]):PV.
TEST(Reference, Forms) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"$LOOP.PV", "%(_TDC_LOOP):PV"},
        {"&MODE", "%(TDC_MODE)"},
        {"TAG(3).PV", "TAG[3]:PV"},
        {"$TAG(3).PV", "%(_TDC_TAG[3]):PV"},
        {"&LEVEL.SP.HI", "%(TDC_LEVEL):SP.HI"},
        {"$LOOP", "%(_TDC_LOOP)"},
        {"VAR01", "%(_TDC_VAR01)"},
        // A standard variable is written under its own name up to the dot.
        {"VAR01G.PV", "%(_TDC_VAR01G):PV"},
        {"int07", "%(_TDC_int07)"},
        {"FIC101.PV", "FIC101:PV"},
        {"PLAIN", "PLAIN"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(translate_reference(c.in), c.out) << c.in;
}

// The lookup ignores case, returns the table's own spelling and takes the longest name that begins
// the word. VAR01G.PV gives VAR01G and not VAR01. The word may run on past the name, so ACTSTATUS
// still gives ACTSTAT.
TEST(StandardVariables, TableAndLongestName) {
    const auto& table = standard_variables();
    // The count and the two end rows pin the table, so a row added or lost shows up here even when
    // no lookup below touches it.
    ASSERT_EQ(table.size(), 337u);
    EXPECT_EQ(table.front(), "ACTSTAT");
    EXPECT_EQ(table.back(), "VAR20G");
    // DATIME numbers have no leading zero, unlike VAR01 or INT03, so the two spellings are checked
    // as a pair.
    EXPECT_NE(std::find(table.begin(), table.end(), "DATIME4"), table.end());
    EXPECT_EQ(std::find(table.begin(), table.end(), "DATIME04"), table.end());
    EXPECT_NE(std::find(table.begin(), table.end(), "TR_SCRLL"), table.end());
    const struct {
        const char* word;
        const char* name;  // null: none
    } cases[] = {
        {"VAR01G", "VAR01G"}, {"VAR01G.PV", "VAR01G"},  {"var05x", "VAR05"},    {"STRING01G", "STRING01G"},
        {"STR01", "STR01"},   {"ACTSTATUS", "ACTSTAT"}, {"VARX", nullptr},      {"DATIME5", nullptr},
        {"", nullptr},        {"TR_TIME", "TR_TIME"},   {"BOOL20G", "BOOL20G"},
    };
    for (const auto& c : cases) {
        const char* got = standard_variable(c.word);
        if (!c.name) EXPECT_EQ(got, nullptr) << c.word;
        else EXPECT_STREQ(got, c.name) << c.word;
    }
}

// GS_ wraps the translated reference in #( ), while G_ leaves the bare reference; both count as
// calls, and so does a name led by &. Quotes are dropped and the kind alone tells that the text
// was quoted. ON and false become the numbers 1 and 0. GS_ without parentheses is just a word.
TEST_F(Translation, Operands) {
    const struct {
        const char* in;
        const char* out;
        OperandKind kind;
    } cases[] = {
        {"GS_(X.PV)", "#(X:PV)", TDC_OPERAND_CALL},
        {"G_(X.PV)", "X:PV", TDC_OPERAND_CALL},
        {"gs_(&LIM)", "#(%(TDC_LIM))", TDC_OPERAND_CALL},
        {"\"ab, c\"", "ab, c", TDC_OPERAND_QUOTED},
        {"12.5", "12.5", TDC_OPERAND_NUMBER},
        {"-3", "-3", TDC_OPERAND_NUMBER},
        {"ON", "1", TDC_OPERAND_NUMBER},
        {"false", "0", TDC_OPERAND_NUMBER},
        {"&LEVEL", "%(TDC_LEVEL)", TDC_OPERAND_CALL},
        {"INT03", "%(_TDC_INT03)", TDC_OPERAND_STANDARD},
        {"$LOOP.PV", "%(_TDC_LOOP):PV", TDC_OPERAND_REFERENCE},
        {"A.PV(3)", "A:PV[3]", TDC_OPERAND_REFERENCE},
        {"PUMP", "PUMP", TDC_OPERAND_WORD},
        {"GS_", "GS_", TDC_OPERAND_WORD},
        {"", "", TDC_OPERAND_WORD},
    };
    for (const auto& c : cases) {
        // Starts as a kind that only the INT03 row expects, so in the other rows a call that left
        // the kind unset would fail.
        OperandKind kind = TDC_OPERAND_STANDARD;
        EXPECT_EQ(translate_operand(t, c.in, &kind), c.out) << c.in;
        EXPECT_EQ(kind, c.kind) << c.in;
    }
    // Not cleared inside the loop, so this one check covers the operands of the whole table.
    EXPECT_EQ(warnings, "");
}

TEST_F(Translation, Conditions) {
    const struct {
        const char* in;
        const char* out;
        const char* warnings;
    } cases[] = {
        // ACKED is looked up with the variable ACKSTAT: ACKSTAT clears the
        // remembered reference LOOP.MODE.
        {"LOOP.MODE = AUTO AND ACKSTAT(LOOP) <> ACKED", "{LOOP:MODE} == 4 && {LOOP:@B_alarm} != 1", ""},
        {"LOOP.MODE = cas", "{LOOP:MODE} == 5", ""},
        {"A.PV >= 5 OR NOT (B.PV < 2)", "{A:PV} >= 5 || !({B:PV} < 2)", ""},
        {"A.PV <= 1.5", "{A:PV} <= 1.5", ""},
        {"A.PV > 1", "{A:PV} > 1", ""},
        {"$LOOP.OP > &LIM", "{%(_TDC_LOOP):OP} > %(TDC_LIM)", ""},
        {"TAG.PV(2) = 3", "{TAG:PV[2]} == 3", ""},
        {"INT01 = ON", "{%%_TDC_INT01} == 1", ""},
        {"X.PV = \"RUN\"", "{X:PV} == \"RUN\"", ""},
        {"UNACKED", "0", ""},
        {"LOOP.MODE = FOO", "{LOOP:MODE} == FOO", "Warning: \"FOO\" not found in enumerations list\n"},
        {"X.OP = AUTO", "{X:OP} == AUTO",
         "Warning: Group \"NOGROUP\" not found in enumerations list\n"
         "Warning: \"AUTO\" not found in enumerations list\n"},
        // Nothing from the source can close the quoted text or end an item.
        {"X.PV = \"a'; Action=Send\"", "{X:PV} == \"\"",
         "Warning: \"a'; Action=Send\" cannot stand in a condition; an empty text stands in its place\n"},
    };
    for (const auto& c : cases) {
        // The sink appends, so without this a case would also see the warnings of the cases before
        // it.
        warnings.clear();
        EXPECT_EQ(translate_condition(t, c.in), c.out) << c.in;
        EXPECT_EQ(warnings, c.warnings) << c.in;
    }
}

// Calls the step for a single word directly, with the remembered reference passed in by hand.
// ACKED is found with ACKSTAT but not with LOOP.MODE, which shows that the search stays inside the
// variable's group. TRUE and OFF need no group, so they work with no variable or with one the
// table lacks.
TEST_F(Translation, ConditionWords) {
    // Named strings, because the rows hold pointers to them and a null pointer stands for no
    // remembered reference.
    const std::string mode = "LOOP.MODE", ack = "ACKSTAT", plain = "NODOT";
    const struct {
        const std::string* variable;
        const char* word;
        const char* out;
        bool warned;
    } cases[] = {
        {&mode, "auto", "4", false},
        {&ack, "ACKED", "1", false},
        {&mode, "ACKED", "ACKED", true},
        {nullptr, "TRUE", "1", false},
        {&plain, "OFF", "0", false},
        {nullptr, "AUTO", "AUTO", true},
        {&mode, "VAR02G", "{%%_TDC_VAR02G}", false},
    };
    for (const auto& c : cases) {
        warnings.clear();
        EXPECT_EQ(translate_condition_word(t, c.variable, c.word), c.out) << c.word;
        EXPECT_EQ(!warnings.empty(), c.warned) << c.word;
    }
}

// The width counts the characters after the leading letter, the point included: R999.99 has 6 of
// them and two digits after the point, so %6.2f. Z and L count too, which makes IZZ9L %4d. Text is
// aligned left, and a width too large to read is dropped, leaving %s. Lower case text:5 is no
// format.
TEST(Format, Forms) {
    const struct {
        const char* in;
        const char* out;  // null: no format
        FormatKind kind;
    } cases[] = {
        {"I999", "%3d", TDC_FORMAT_INTEGER},   {"I99", "%2d", TDC_FORMAT_INTEGER},
        {"IZZ9L", "%4d", TDC_FORMAT_INTEGER},  {"R999.99", "%6.2f", TDC_FORMAT_REAL},
        {"R99.9", "%4.1f", TDC_FORMAT_REAL},   {"R999", "%3.0f", TDC_FORMAT_REAL},
        {"TEXT:12", "%-12s", TDC_FORMAT_TEXT}, {"TEXT", "%s", TDC_FORMAT_TEXT},
        {"TEXT:", "%s", TDC_FORMAT_TEXT},      {"TEXT:99999999999999999999", "%s", TDC_FORMAT_TEXT},
        {"text:5", nullptr, TDC_FORMAT_NONE},  {"X99", nullptr, TDC_FORMAT_NONE},
        {"", nullptr, TDC_FORMAT_NONE},
    };
    for (const auto& c : cases) {
        // Starts as REAL so that the rows without a format prove that the kind is set to NONE as
        // well.
        FormatKind kind = TDC_FORMAT_REAL;
        const std::optional<std::string> f = translate_format(c.in, &kind);
        if (c.out) EXPECT_EQ(f, std::string(c.out)) << c.in;
        else EXPECT_FALSE(f) << c.in;
        EXPECT_EQ(kind, c.kind) << c.in;
    }
}

// Semicolons cut the source into five pieces, and X = 1 gives no statement because it does not
// start with IF, which leaves four. ELSE IF is read as one ELSEIF, so the first statement has four
// branches in a single list and no nested IF.
TEST_F(Translation, StatementsAndBranches) {
    const StatementList list = parse_statements(
        t,
        "IF LOOP.MODE = AUTO THEN SET RED ELSEIF A.PV>2 THEN GOTO ELSE IF B.PV THEN SET BLUE ELSE SET GREEN BLI;"
        " X = 1 ; \t if C.PV;IF A THEN GOTO; IF B THEN SET RED");
    ASSERT_EQ(list.size(), 4u);
    const auto& b = list[0].branches;
    ASSERT_EQ(b.size(), 4u);
    const struct {
        BranchKind kind;
        const char* condition;  // null: none
        const char* translated;
        const char* action;
    } want[] = {
        {TDC_BRANCH_IF, "LOOP.MODE = AUTO", "{LOOP:MODE} == 4", "SET RED"},
        {TDC_BRANCH_ELSEIF, "A.PV>2", "{A:PV} > 2", "GOTO"},
        {TDC_BRANCH_ELSEIF, "B.PV", "{B:PV}", "SET BLUE"},
        {TDC_BRANCH_ELSE, nullptr, nullptr, "SET GREEN BLI"},
    };
    // The indexing of want relies on the ASSERT on the branch count above, which ends the test
    // when the sizes differ.
    for (size_t i = 0; i < b.size(); ++i) {
        EXPECT_EQ(b[i].kind, want[i].kind) << i;
        EXPECT_EQ(b[i].condition, want[i].condition ? std::optional<std::string>(want[i].condition) : std::nullopt);
        EXPECT_EQ(b[i].translated, want[i].translated ? std::optional<std::string>(want[i].translated) : std::nullopt);
        EXPECT_EQ(b[i].action, std::optional<std::string>(want[i].action)) << i;
    }
    // An IF without THEN has its condition and no action.
    ASSERT_EQ(list[1].branches.size(), 1u);
    EXPECT_EQ(list[1].branches[0].condition, "C.PV");
    EXPECT_FALSE(list[1].branches[0].action);
    EXPECT_TRUE(branch_is_goto(list[2].branches[0]));
    EXPECT_FALSE(branch_is_goto(list[3].branches[0]));
    EXPECT_EQ(list[3].branches[0].translated, "B");

    Object value;
    // The name carries trailing blanks, and statements_of has to find the attribute in spite of
    // them.
    value.attributes.push_back({"EXPRESSION        ", {"IF A.PV THEN SET RED"}});
    EXPECT_EQ(statements_of(t, value).size(), 1u);
    // An expression that is a bare reference has no IF, so the list is empty instead of holding a
    // statement without a condition.
    value.attributes[0].values[0] = "A.PV";
    EXPECT_TRUE(statements_of(t, value).empty());
}

// RED is 5 and HALF adds 8, which gives 13. HALF counts only after the colour and only once, so
// SET HALF RED stays 5 and SET R HALF HALF is 13. NO cancels just the next word: NO REVERSE BLINK
// still blinks. A colour may be shortened to R, but the longer REDDISH matches nothing and leaves
// -1.
TEST(BranchSet, Words) {
    const struct {
        const char* action;
        bool set;
        int colour;
        bool reverse, blink;
    } cases[] = {
        {"SET RED HALF BLI", true, 13, false, true},
        {"SET HALF RED", true, 5, false, false},
        {"SET RED NO BLI", true, 5, false, false},
        {"set blue rev", true, 3, true, false},
        {"SET NO REVERSE BLINK", true, -1, false, true},
        {"SET REDDISH", true, -1, false, false},
        {"SET R HALF HALF", true, 13, false, false},
        {"SET", true, -1, false, false},
        {"GOTO", false, -1, false, false},
    };
    for (const auto& c : cases) {
        Branch b;
        b.action = c.action;
        // Start values that no row expects for the colour, and true for the flags, so a SET that
        // leaves an output unwritten fails in the rows expecting false.
        int colour = 99;
        bool reverse = true, blink = true;
        ASSERT_EQ(branch_set(b, &colour, &reverse, &blink), c.set) << c.action;
        // For an action that is no SET only the return value is checked; the outputs are left out
        // of the comparison.
        if (!c.set) continue;
        EXPECT_EQ(colour, c.colour) << c.action;
        EXPECT_EQ(reverse, c.reverse) << c.action;
        EXPECT_EQ(blink, c.blink) << c.action;
    }
    // A branch without an action must return false before it writes, since the outputs here are
    // null pointers.
    EXPECT_FALSE(branch_set(Branch{}, nullptr, nullptr, nullptr));
}

// The numbers are rows of the keyword table, so a row put in its middle shifts the later ones.
// Case is ignored but the whole word must match: SCHEMA is -1 although SCHEM is row 0. A note in
// braces gets -2, which keeps it apart from an unknown word.
TEST(ActionKeyword, Rows) {
    const struct {
        const char* word;
        int row;
    } cases[] = {{"SCHEM", 0},    {"mult_ov", 1}, {"S_INT", 2},    {"S_BOOL", 5},  {"USER_CZ", 6}, {"SS_ENM", 7},
                 {"GROUP", 8},    {"SS_INT", 9},  {"SS_BOOL", 12}, {"IF", 13},     {"ELSE", 14},   {"ENDIF", 15},
                 {"QUE_KEY", 16}, {"DETAIL", 18}, {"{note}", -2},  {"SCHEMA", -1}, {"", -1}};
    for (const auto& c : cases) EXPECT_EQ(find_action_keyword(c.word), c.row) << c.word;
}

TEST_F(Translation, TargetActionScripts) {
    const struct {
        const char* in;
        const char* out;
        const char* warnings;
    } cases[] = {
        {"SCHEM(PUMPS)",
         "Action=Set,_PRIORTYPE,MIMIC; Action=Set,_PRIOR,%_CURRENT; "
         "Action=Load,\"$TDC_GRAPHIC_DIR/PUMPS.vzd\"; ",
         ""},
        // The popups come last, never with the IF prefix.
        {"MULT_OV(FACE); IF(X.PV); S_REAL(A, 1.5); MULT_OV(TREND); ELSE; S_STR(A, \"off\"); ENDIF; S_BOOL(B, ON)",
         "ActionIf='X:PV',NOP; ActionIf=*,Set,_TDC_A,\"1.5\"; ActionElse=NOP; ActionIf=*,Set,_TDC_A,\"off\"; "
         "ActionEndif; Action=Set,_TDC_B,\"1\"; Action=RemovePopup,100; Action=Popup,$TDC_SYM_DIR/FACE,0,0,100; "
         "Action=RemovePopup,100; Action=Popup,$TDC_SYM_DIR/TREND,0,0,100; ",
         ""},
        // A plain word as the value gives an empty quoted value.
        {"S_INT(COUNT, PLAIN)", "Action=Set,_TDC_COUNT,\"\"; ", ""},
        {"USER_CZ(&ZONE)",
         "Action=Set,_TDC_CZ_ENTY,\"%(TDC_ZONE)\"; Action=Set,_TAG_NAME,\"%(TDC_ZONE)\"; "
         "Action=Set,_CHANGEZONE_UP,\"TRUE\"; ",
         ""},
        {"SS_ENM(LOOP.MODE, AUTO)", "Action=Send,SetVariable,S,\"LOOP:MODE\",I,4; ", ""},
        {"SS_ENM(&MODE, AUTO)", "",
         "Warning: TARGET ACTION SS_ENM variable &MODE is not a point reference; action not processed\n"},
        {"GROUP(12)", "Action=LoadGroup,12,\"%_GROUPFILE_\"; ", ""},
        {"SS_INT(A.PV(3), G_(B.PV))", "Action=Send,SetVariable,S,\"A:PV[3]\",I,B:PV; ", ""},
        {"SS_REAL(A.PV, GS_(B.PV)); SS_INT(A.PV, 3); SS_STR(A.DESC, \"ok\"); SS_BOOL(A.FL, OFF)",
         "Action=Send,SetVariable,S,\"A:PV\",R,#(B:PV); Action=Send,SetVariable,S,\"A:PV\",I,3; "
         "Action=Send,SetVariable,S,\"A:DESC\",S,ok; Action=Send,SetVariable,S,\"A:FL\",I,0; ",
         ""},
        {"QUE_KEY(f2); QUE_KEY(F9)", "Action=Key,F2; ", "Warning: QUE_KEY translation F9 not found\n"},
        {"UPDATE; DETAIL; {a note}; ;", "", ""},
        {"IF(); S_INT(A, 1); ENDIF; S_INT(B, 2)", "Action=Set,_TDC_B,\"2\"; ",
         "Warning: TARGET ACTION IF not processed\n"
         "Warning: TARGET ACTION IF refused: the actions up to its ENDIF are left out\n"},
        {"FOO(1); S_INT(A)", "",
         "Warning: TARGET ACTION FOO not processed\nWarning: TARGET ACTION S_INT not processed\n"},
    };
    for (const auto& c : cases) {
        warnings.clear();
        EXPECT_EQ(target_action_script(t, c.in), c.out) << c.in;
        EXPECT_EQ(warnings, c.warnings) << c.in;
    }
}

// No text of the source can end an item or a quoted argument, or lead a
// picture or popup name out of its folder: such an action is not written.
TEST_F(Translation, SourceValuesCannotAddActions) {
    // A refusal concerns one action, so a valid S_INT after a refused S_STR is still written. Only
    // a refused IF takes others with it, up to its ENDIF, and its ELSE branch goes too.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"S_STR(MSG, \"; Action=Stop)", ""},
        {"S_STR(MSG, \"x\"\"; Action=Stop\"); S_INT(N, 1)", "Action=Set,_TDC_N,\"1\"; "},
        {"SS_STR(A.PV, \"a; Action=Stop\")", ""},
        {"S_INT(A\"B, 1)", ""},
        {"USER_CZ(\"z\"\"; Action=Stop\")", ""},
        // A refused IF leaves out its whole block.
        {"IF(\"x'; Action=Stop\"); S_INT(A, 1); ELSE; S_INT(A, 2); ENDIF; S_INT(B, 3)", "Action=Set,_TDC_B,\"3\"; "},
        {"SCHEM(../x)", ""},
        {"SCHEM($HOME)", ""},
        {"SCHEM(a\\b)", ""},
        {"SCHEM(\"P; Action=Stop\")", ""},
        {"MULT_OV(a/b)", ""},
        {"MULT_OV(\"x,1,1,1\")", ""},
    };
    for (const auto& c : cases) {
        warnings.clear();
        const std::string script = target_action_script(t, c.in);
        EXPECT_EQ(script, c.out) << c.in;
        // Holds apart from the expected text: were a row's out edited wrongly, text from the
        // source reaching the script would still show here.
        EXPECT_EQ(script.find("Stop"), std::string::npos) << c.in;
        // Each row has at least one refused action, and a refusal must leave a warning so that the
        // missing action can be noticed.
        EXPECT_NE(warnings, "") << c.in;
    }
}

// The script on the pick entity: appended to what it holds.
class ActionList : public CommandTest {
protected:
    // Left empty because the test calls the translation functions directly and runs no command;
    // the base fixture is used for the drawing that cmd::ctx() reaches.
    void register_commands() override {}
};

TEST_F(ActionList, TargetActionsAppendToTheScript) {
    Tables tables;
    // The warning for FOO is dropped here, and the tables stay empty because the actions used
    // below look up no state or key.
    Translator t{tables, [](const std::string&) {}};
    EXPECT_EQ(dbHasTextAttr(cmd::ctx(), kDrawingEntity, "ActionList"), nullptr);
    Object target;
    target.type = TDC_TARGET;
    target.attributes.push_back({"TARGET ACTION     ", {"FOO(1)"}});
    // FOO is unknown, so the script comes out empty. The attribute must then stay absent, not be
    // created with an empty text.
    translate_target_actions(t, target, kDrawingEntity);
    EXPECT_EQ(dbHasTextAttr(cmd::ctx(), kDrawingEntity, "ActionList"), nullptr);  // nothing to write

    // Gives the entity a script to start from. Its closing "; " is what separates it from the text
    // appended next.
    append_action_list(kDrawingEntity, "Action=Key,F1; ");
    target.attributes[0].values[0] = "S_INT(N, 1); MULT_OV(FACE)";
    translate_target_actions(t, target, kDrawingEntity);
    const char* script = dbHasTextAttr(cmd::ctx(), kDrawingEntity, "ActionList");
    ASSERT_NE(script, nullptr);
    // The earlier text stays in front, and the popup pair still ends the newly added part.
    EXPECT_STREQ(script,
                 "Action=Key,F1; Action=Set,_TDC_N,\"1\"; Action=RemovePopup,100; "
                 "Action=Popup,$TDC_SYM_DIR/FACE,0,0,100; ");
}

}  // namespace
