// The command loop and the runner, driven through the event queue and
// replay files, checked by the value lists a test handler receives.
#include "spine_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace spine;

namespace {

std::vector<std::string> g_log;  // one entry per handler call

// "-" for an empty list.
std::string describe(ValueNode* values) {
    if (!values) return "-";
    std::string out;
    char buf[64];
    for (ValueNode* v = values; v; v = v->next) {
        if (!out.empty()) out += ' ';
        out += std::to_string(v->option_id);
        switch (static_cast<ModType>(v->type)) {
        case ModType::FLAG: break;
        case ModType::INT:
        case ModType::TOGGLE:
            out += '=';
            if (v->count > 1 && v->type == int32_t(ModType::INT)) {
                for (int i = 0; i < v->count; ++i) {
                    out += std::to_string(v->values.ints[i]);
                    if (v->separators && v->separators[i]) out += v->separators[i];
                    else if (i + 1 < v->count) out += ',';
                }
            } else {
                out += std::to_string(v->int_value);
            }
            break;
        case ModType::REAL:
            out += '=';
            for (int i = 0; i < v->count; ++i) {
                std::snprintf(buf, sizeof buf, "%g", v->count > 1 ? v->values.reals[i] : v->real_value);
                out += buf;
                if (v->separators && v->separators[i]) out += v->separators[i];
            }
            break;
        default:
            out += "=[";
            for (int i = 0; i < v->count; ++i) {
                if (i) out += '|';
                out += v->values.texts[i] ? v->values.texts[i] : "^";
            }
            out += ']';
            if (v->int_value) out += "#" + std::to_string(v->int_value);
            break;
        }
    }
    return out;
}

void recording_handler(ValueNode* values, char) { g_log.push_back(describe(values)); }
void exit_handler(ValueNode*, char) { abort_command(ABORT_EXIT); }
void failing_handler(ValueNode*, char) {
    g_log.push_back("failing");
    abort_command(7);
    g_log.push_back("not reached");
}
void replay_handler(ValueNode* values, char) {
    g_log.push_back("replay");
    replay_command_file(values->values.texts[0]);
}
// Reads two picks as typed words, the way identification routines read
// typed coordinates, and writes them to the recording.
void pick_handler(ValueNode*, char) {
    std::string picks;
    for (int i = 0; i < 2; ++i) {
        ReadResult rr;
        char* t = read_text(LEVEL_IDENT, &rr);
        if (!t) break;
        picks += std::string(i ? " " : "") + t;
        if (FILE* f = command_recording()) std::fprintf(f, "%s \\\n", t);
    }
    g_log.push_back("picks " + picks);
}

struct Counters {
    std::vector<std::string> undo_labels;
    int undo_ignored = 0, undo_ended = 0, menubar_off = 0, menubar_on = 0, status = 0, redraw = 0, tmpgfx = 0,
        autosave = 0;
    std::vector<int> plain;
    std::vector<std::string> dialogs;
} g_count;

const char* kMenu =
    "menu name=Draw\n"
    "item name=draw,line command=drawline\n"
    "item name=draw,arc command=drawarc\n"
    "item name=change,arc command=chgarc\n"
    "item name=delete,entity command=delent\n"
    "item name=zoom,drawing command=zoomdraw\n"
    "menu name=hidden\n"
    "item name=exit,quarn command=exitkelda\n"
    "item name=replay,commands command=repcom\n"
    "item name=pick,points command=measdist\n"
    "item name=fail,now command=verdb\n";

const char* kDrawlineMods =
    "modifier name=layer type=int id=1 min=0 max=255\n"
    "modifier name=width type=real id=2 min_excl=0\n"
    "modifier name=dashed type=flag id=3 exclude=1\n"
    "modifier name=solid type=flag id=4 exclude=1\n"
    "modifier name=name type=string id=5\n"
    "modifier name=points type=int id=6 list=3\n"
    "modifier name=span type=real id=7 range\n"
    "modifier name=mode type=string id=8 choices=fast,slow\n"
    "modifier name=snap type=toggle id=9\n"
    "modifier name=attrs type=attribute id=10\n"
    "modifier name=opts type=flag id=11\n"
    "modifier name=depth type=int id=12 level=2\n"
    "modifier name=names type=string id=13 list\n"
    "modifier name=keys type=attribute id=14 widget=attribute_nv\n"
    "modifier name=copies type=int id=15 min=1 max_excl=10\n"
    "modifier name=scale type=real id=16 min_excl=0.5 max=2\n";

int attribute_types(const char* name) {
    std::string n = name;
    if (n == "colour") return 2;
    if (n == "weight") return 3;
    if (n == "label") return 4;
    if (n == "flagatt") return 1;
    if (n == "untyped") return 0;
    return -1;
}

class LoopTest : public SpineTest {
protected:
    void SetUp() override {
        SpineTest::SetUp();
        g_log.clear();
        g_count = Counters{};
        ASSERT_EQ(load_menu(kMenu), 1);
        // A data folder of our own, so that no shipped modifier file is found.
        std::filesystem::create_directories(dir / "data");
        std::filesystem::copy_file(std::filesystem::path(QUARN_SOURCE_ROOT) / "data" / "kelda_msg",
                                   dir / "data" / "kelda_msg");
        const char* old = std::getenv("QUARN_DATA");
        old_data = old ? old : "";
        had_data = old != nullptr;
        setenv("QUARN_DATA", (dir / "data").c_str(), 1);
        write_file(dir / "drawline", kDrawlineMods);
        write_file(dir / "chgarc", "modifier name=radius type=real id=1 required\nmodifier name=x type=flag id=2\n");
        write_file(dir / "repcom", "modifier name=file type=filename id=1\n");
        register_command_handler("drawline", recording_handler);
        register_command_handler("chgarc", recording_handler);
        register_command_handler("delent", recording_handler);
        register_command_handler("zoomdraw", recording_handler);
        register_command_handler("exitkelda", exit_handler);
        register_command_handler("repcom", replay_handler);
        register_command_handler("measdist", pick_handler);
        register_command_handler("verdb", failing_handler);
        CmdHooks& h = cmd_hooks();
        h.attribute_type = attribute_types;
        h.undo_begin = [](const char* l) { g_count.undo_labels.push_back(l); };
        h.undo_ignore = [](int f) { g_count.undo_ignored += f; };
        h.undo_end = [] { ++g_count.undo_ended; };
        h.menubar_set_sensitive = [](int f) { ++(f ? g_count.menubar_on : g_count.menubar_off); };
        h.status_update = [] { ++g_count.status; };
        h.redraw_all = [] { ++g_count.redraw; };
        h.clear_all_tmpgfx = [] { ++g_count.tmpgfx; };
        h.autosave_after_command = [] { ++g_count.autosave; };
        h.redraw_entity = [](int e, int mode) { g_count.plain.push_back(e * 10 + mode); };
    }

    void TearDown() override {
        if (had_data) setenv("QUARN_DATA", old_data.c_str(), 1);
        else unsetenv("QUARN_DATA");
        SpineTest::TearDown();
    }
    std::string old_data;
    bool had_data = false;

    // Queues the input ('\b' back-step, '\x1d' abort, '\x04' quoting key,
    // '\x11' and a code byte: select by code, as the modifier dialog sends) and
    // runs the loop until the input ends; returns the handler calls.
    std::string run(const std::string& input) {
        g_log.clear();
        for (size_t i = 0; i < input.size(); ++i) {
            const char c = input[i];
            if (c == '\x11' && i + 1 < input.size()) {  // select by code: the next byte is the code
                queue_key_code(KEY_SELECT);
                queue_key_code(input[++i]);
            } else if (c == '\b') queue_key_code(KEY_BACK);
            else if (c == '\x1d') queue_key_code(KEY_ABORT);
            else if (c == '\x04') queue_key_code(KEY_QUOTE);
            else queue_char(c);
        }
        command_loop();
        std::string out;
        for (const std::string& s : g_log) out += (out.empty() ? "" : ";") + s;
        return out;
    }
};

TEST_F(LoopTest, ValueListsHandedToTheHandler) {
    struct Case {
        const char* input;
        const char* log;
    } cases[] = {
        {"draw line layer 5 width 2.5 dashed :", "1=5 2=2.5 3"},
        {"dr l la 7 :", "1=7"},
        {"DRAW LINE LAYER 0 :", "1=0"},
        {"draw line points 1,2,3 :", "6=1,2,3"},
        {"draw line span 1~2,3 :", "7=1~2,3"},
        {"draw line span 4 :", "7=4"},
        {"draw line mode slow :", "8=[slow]#1"},
        {"draw line snap on :", "9=1"},
        {"draw line snap off :", "9=0"},
        {"draw line name \"a b\" :", "5=[a b]"},
        {"draw line name \x04"
         "a b\x04 :",
         "5=[a b]"},
        {"draw line names a,b\\,c :", "13=[a|b\\,c]"},
        {"draw line attrs colour,1,2;label,hi;flagatt :", "10=[colour|1|2|^|label|hi|^|flagatt|^]"},
        {"draw line keys colour;label :", "14=[colour|^|label|^]"},  // names alone are allowed here
        {"draw line opts depth 3 :", "11 12=3"},
        {"draw line depth 3 :", ""},       // a sub-modifier is offered only after its parent
        {"draw line dashed solid :", ""},  // excluded by the shared group
        {"draw line dashed layer 1 :", "3 1=1"},
        {"delete entity", "-"},                    // no modifiers: runs at once
        {"delete entity :", "-"},                  // typed input is read before the queued ':'
        {"delete entity layer", ""},               // ... and refused like any wrong word
        {"draw line layer 5 \ndraw line :", "-"},  // a newline abandons the line
        {"draw line layer 5\n :", "1=5"},          // ... but inside a typed value it is refused
        {"draw line \n", ""},
        {"draw line layer 5 \x1d draw line :", "-"},
        {"* a comment\n. another\n\ndraw line layer 1 :", "1=1"},
        {"draw line dashed \bdashed :", "3"},  // back-step removes the flag and offers it again
        {"draw line layer 5 \b7 :", "1=7"},    // back-step reopens the value
        {"draw line layer \bwidth 1 :", "2=1"},
        {"draw \bdelete entity", "-"},
        {"change arc : radius 2 :", "1=2"},
        // What the modifier dialog sends: code selections, a quoted value, ':'.
        {"Draw Line @\x11\x01 7 \x11\x05\x04"
         "a b\x04 :",
         "1=7 5=[a b]"},
        {"draw line \x11\x63 layer 1 :", ""},  // a code no modifier has is refused
    };
    for (const Case& c : cases) {
        input_reset();
        EXPECT_EQ(run(c.input), c.log) << c.input;
    }
}

TEST_F(LoopTest, MacroInputDialogUsesTheMacroTitleAsModifierFile) {
    static const char* title = nullptr;
    cmd_hooks().runkmac_macro_name = [] { return title; };
    write_file(dir / "mytitle", "modifier name=count type=int id=1\n");
    MenuItem item{};
    EXPECT_EQ(modifier_get("kminput", &item), nullptr);  // no macro title
    title = "mytitle";
    ModifierNode* t = modifier_get("kminput", &item);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->label, "Count");
}

TEST_F(LoopTest, RequiredModifierStopsExecution) {
    EXPECT_EQ(run("change arc x :"), "");
    EXPECT_EQ(prompt_label_text(), kelda(23, "Radius"));
    EXPECT_FALSE(kelda(23, "Radius").empty());
    console_reset();
    EXPECT_EQ(run("change arc x radius 1.5 :"), "2 1=1.5");
}

TEST_F(LoopTest, BadValuesAreRefusedWithTheirMessage) {
    struct Case {
        const char* input;
        int message;           // 0: refused without a message
        const char* argument;  // the attribute name for messages that take it
    } cases[] = {
        {"layer 300 ", 18, nullptr},         {"layer -1 ", 18, nullptr},
        {"layer x ", 16, nullptr},           {"layer 1.5 ", 16, nullptr},
        {"layer 1,2 ", 15, nullptr},         {"width 0 ", 18, nullptr},
        {"width x ", 17, nullptr},           {"points 1,2,3,4 ", 22, nullptr},
        {"points 1;2 ", 12, nullptr},        {"points 1, ", 13, nullptr},
        {"points 1~2 ", 12, nullptr},        {"points ,1 ", 12, nullptr},
        {"span 1~~2 ", 14, nullptr},         {"span 1:2 ", 12, nullptr},
        {"span 1~ ", 13, nullptr},           {"attrs abcdefghijklmnopq ", 36, nullptr},
        {"attrs ,x ", 37, nullptr},          {"attrs untyped ", 38, "untyped"},
        {"attrs colour ", 39, "colour"},     {"attrs colour~3 ", 40, "colour"},
        {"attrs flagatt,1 ", 41, "flagatt"}, {"attrs colour,x ", 42, "colour"},
        {"attrs weight,y ", 43, "weight"},   {"attrs label,a,b ", 44, "label"},
        {"attrs nosuch,1 ", 252, "nosuch"},  // a name the drawing does not define is named
    };
    for (const Case& c : cases) {
        input_reset();
        console_reset();
        std::string input = std::string("draw line ") + c.input + "width 1 :";
        EXPECT_EQ(run(input), "") << c.input;  // the queued rest is discarded
        if (c.message) {
            EXPECT_TRUE(prompt_label_visible()) << c.input;
            // Message 18 goes on with the limits (checked below).
            const std::string shown = prompt_label_text();
            const std::string want = kelda(c.message, c.argument);
            EXPECT_EQ(c.message == 18 ? shown.substr(0, want.size()) : shown, want) << c.input;
        } else {
            EXPECT_FALSE(prompt_label_visible()) << c.input;
        }
        // The refused word is erased from the echo line.
        std::string value = std::string(c.input).substr(std::string(c.input).find(' ') + 1);
        value.pop_back();
        EXPECT_EQ(std::string(echo_line_text()).find(value), std::string::npos) << c.input;
    }
    // The value is asked again: input that arrives after the refusal is taken.
    input_reset();
    cmd_hooks().wait_for_event = [] {
        type("7 :");
        cmd_hooks().wait_for_event = nullptr;
    };
    EXPECT_EQ(run("draw line layer 300 "), "1=7");
}

// Limits at their bounds: an inclusive bound is taken, an exclusive one and
// one past an inclusive one are refused with message 18 (non-zero minimum
// and exclusive maximum, as the shipped modifier files write them).
TEST_F(LoopTest, LimitsAreCheckedExactlyAtTheirBounds) {
    // The refusal names the limits, so that the user knows what to type.
    const std::string copies = kelda(18, nullptr) + " Allowed: at least 1 and below 10.";
    const std::string scale = kelda(18, nullptr) + " Allowed: above 0.5 and at most 2.";
    struct Row {
        const char* value;
        const char* handed;          // what the handler receives; "" refused
        const std::string* refusal;  // the message then shown
    } rows[] = {
        {"copies 1 ", "15=1", nullptr},
        {"copies 0 ", "", &copies},
        {"copies 9 ", "15=9", nullptr},
        {"copies 10 ", "", &copies},
        {"copies -1 ", "", &copies},
        {"scale 0.5 ", "", &scale},
        {"scale 0.5001 ", "16=0.5001", nullptr},
        {"scale 2 ", "16=2", nullptr},
        {"scale 2.0001 ", "", &scale},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        input_reset();
        console_reset();
        EXPECT_EQ(run(std::string("draw line ") + row.value + ":"), row.handed);
        if (row.refusal) {
            EXPECT_EQ(prompt_label_text(), *row.refusal);
        }
    }
}

TEST_F(LoopTest, RunnerStepsAndAfterSteps) {
    pending_highlight_append(42);
    EXPECT_EQ(run("draw arc :"), "");  // no handler
    EXPECT_EQ(prompt_label_text(), kelda(25));
    EXPECT_EQ(g_count.plain, std::vector<int>{421});  // drawn plainly even without a handler
    EXPECT_TRUE(g_count.undo_labels.empty());
    EXPECT_EQ(pending_highlight_count, 0);

    EXPECT_EQ(run("draw line layer 2 :"), "1=2");
    EXPECT_EQ(g_count.undo_labels, std::vector<std::string>{"Draw Line"});
    EXPECT_EQ(g_count.undo_ended, 1);
    EXPECT_EQ(g_count.menubar_off, 1);
    EXPECT_EQ(g_count.menubar_on, 1);
    EXPECT_EQ(g_count.status, 1);
    EXPECT_EQ(g_count.autosave, 1);
    EXPECT_EQ(g_count.redraw, 1);
    EXPECT_EQ(g_count.tmpgfx, 1);
    EXPECT_STREQ(prompt_field_text(), "Command ?");

    // An abort with any code but EXIT gets the same after-steps.
    EXPECT_EQ(run("fail now :"), "failing");
    EXPECT_EQ(g_count.undo_ended, 2);
    EXPECT_EQ(g_count.autosave, 2);
    EXPECT_EQ(g_count.redraw, 2);
    // A command marked as doing its own redraw is not redrawn.
    EXPECT_EQ(run("zoom drawing"), "-");
    EXPECT_EQ(g_count.redraw, 2);
    EXPECT_EQ(g_count.tmpgfx, 3);
}

TEST_F(LoopTest, ExitEndsTheLoopAtOnce) {
    EXPECT_EQ(run("exit quarn:draw line :"), "");
    EXPECT_GT(queued_event_count(), 0);  // the rest is not read
    EXPECT_EQ(g_count.autosave, 0);
    EXPECT_EQ(g_count.tmpgfx, 0);
}

TEST_F(LoopTest, MacroAndReplayLeaveTheWindowAlone) {
    static std::vector<std::string> lines;
    static size_t next;
    static bool running;
    lines = {"draw line layer 4 :"};
    next = 0;
    running = true;
    cmd_hooks().kmac_is_running = [] { return running; };
    cmd_hooks().kmac_next_command_line = []() -> const char* {
        if (next < lines.size()) return lines[next++].c_str();
        running = false;
        return nullptr;
    };
    EXPECT_EQ(run(""), "1=4");
    EXPECT_TRUE(g_count.undo_labels.empty());
    EXPECT_EQ(g_count.undo_ignored, 1);
    EXPECT_EQ(g_count.undo_ended, 0);
    EXPECT_EQ(g_count.menubar_off, 0);
    EXPECT_EQ(g_count.status, 0);
    EXPECT_EQ(g_count.autosave, 0);
    EXPECT_EQ(g_count.redraw, 0);
    EXPECT_EQ(g_count.tmpgfx, 1);

    g_count = Counters{};
    write_file(dir / "cmds", "draw line layer 6 :\n");
    replay_command_file((dir / "cmds").c_str());
    EXPECT_EQ(run(""), "1=6");
    EXPECT_EQ(g_count.undo_labels.size(), 1u);  // a replay makes undo steps
    EXPECT_EQ(g_count.menubar_off, 0);
    EXPECT_EQ(g_count.status, 0);
    EXPECT_EQ(g_count.autosave, 0);
    EXPECT_EQ(g_count.menubar_on, 1);  // the end of the replay
}

TEST_F(LoopTest, RecordingReplaysAsTheSameCommands) {
    FILE* rec = std::fopen((dir / "rec").c_str(), "wb");
    set_command_recording(rec);
    std::string first = run(
        "draw line layer 5 name \x04"
        "a b\x04 span 1~2 :"
        "pick points:x1.5y2 id7 ");
    set_command_recording(nullptr);
    std::fclose(rec);
    EXPECT_EQ(first, "1=5 5=[a b] 7=1~2;picks x1.5y2 id7");
    EXPECT_EQ(read_file(dir / "rec"),
              "\nDRaw Line Layer 5 NAME \"a b\" SPan 1~2 :\\\n"
              "\nPick points :\\\nx1.5y2 \\\nid7 \\\n");
    input_reset();
    replay_command_file((dir / "rec").c_str());
    EXPECT_EQ(run(""), first);
}

TEST_F(LoopTest, NestedReplayRunsTheInnerFileInPlace) {
    write_file(dir / "inner", "draw line layer 2 :\n");
    write_file(dir / "outer",
               "draw line layer 1 :\nreplay commands file " + (dir / "inner").string() + " :\ndraw line layer 3 :\n");
    replay_command_file((dir / "outer").c_str());
    EXPECT_EQ(run(""), "1=1;replay;1=2;1=3");
}

// Read from a file, a word the reader refuses ends its whole line, and so
// does a command that ends in an error: nothing more of that line is read
// as commands, and nothing of the next line is lost. Typed, a refused
// keystroke is only refused.
TEST_F(LoopTest, FromAFileARefusedWordOrAFailedCommandEndsItsLine) {
    struct Row {
        const char* file;
        const char* handed;
        const char* said;  // the console names the file's line (empty: nothing said)
    } rows[] = {
        {"draw lxne layer 4 :\ndraw line layer 5 :\n", "1=5", ":1: \"lxne\" is not a keyword here;"},
        {"draw line lyer 4 :\ndraw line layer 5 :\n", "1=5", ":1: \"lyer\" is not a keyword here;"},
        {"draw line mode fsat :\ndraw line layer 5 :\n", "1=5", ":1: \"fsat\" is not a keyword here;"},
        {"draw line layer 4 :\nzoom drawinx :\ndraw line layer 5 :\n", "1=4;1=5", ":2: \"drawinx\""},
        {"fail now : draw line layer 4 :\ndraw line layer 5 :\n", "failing;1=5",
         ":1: The command ended in an error; the rest of its line is not run: draw line layer 4 :"},
        {"fail now : \\\ndraw line layer 4 :\ndraw line layer 5 :\n", "failing;1=5", ":1: The command ended"},
        {"fail now :\ndraw line layer 5 :\n", "failing;1=5", ""},
        {"fail now :   \r\ndraw line layer 5 :\r\n", "failing;1=5", ""},
        // A refused value ends its line too: the words after it are neither
        // its value nor further modifiers.
        {"draw line layer 300 width 2 :\ndraw line layer 5 :\n", "1=5",
         ":1: The value is outside the allowed limits. Allowed: from 0 to 255. Nothing of this line is run."},
        {"draw line layer x layer 4 :\ndraw line layer 5 :\n", "1=5",
         ":1: An integer value is expected. Nothing of this line is run."},
        // A command without modifiers runs at its line end, and leaves
        // nothing queued for the next line; a word after it is refused.
        {"delete entity\ndraw line layer 5\n", "-", ""},
        {"delete entity\r\ndraw line layer 5 :\r\n", "-;1=5", ""},
        {"delete entity :\ndraw line layer 5 :\n", "-;1=5", ""},
        {"delete entity layer\ndraw line layer 5 :\n", "1=5", ":1: \"layer\" is not a keyword here;"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        input_reset();
        console_text().clear();
        write_file(dir / "cmds", row.file);
        replay_command_file((dir / "cmds").c_str());
        EXPECT_EQ(run(""), row.handed);
        if (*row.said) {
            EXPECT_NE(console_text().find((dir / "cmds").string() + row.said), std::string::npos) << console_text();
        } else {
            EXPECT_EQ(console_text().find("is not run"), std::string::npos) << console_text();
        }
        EXPECT_EQ(console_text().find("No keyword here begins"), std::string::npos);
    }
    // Typed, the refused keystroke goes with what was typed ahead, and the
    // prompt label says what was refused.
    input_reset();
    console_text().clear();
    EXPECT_EQ(run("draw lxine layer 4 :"), "");
    EXPECT_EQ(prompt_label_text(), kelda(251, "lx"));
    EXPECT_TRUE(prompt_label_visible());
}

// A pick that a file's line end finished looks at the next line: it is
// a command line when its first words complete to a group and a command
// word as the loop reads them, or a comment.
TEST_F(LoopTest, ALineStartsACommandWhenItsWordsCompleteAsTheLoopReadsThem) {
    const struct {
        const char* line;
        bool command;
    } rows[] = {
        {"Draw Line : X 0 Y 0", true},
        {"dr li", true},
        {"  DRAW ARC\r", true},
        {"zoom drawing", true},
        {"* a note", true},
        {". a note", true},
        {"Draw", false},
        {"Draw Lx :", false},
        {"D Line :", false},
        {"Change Line", false},
        {"X 0 Y 0 X 1 Y 1", false},
        {"ID 1025", false},
        {"", false},
        {"? draw", false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(line_starts_command(row.line), row.command) << row.line;
        EXPECT_STREQ(echo_line_text(), "") << "nothing of it is echoed: " << row.line;
    }
    EXPECT_TRUE(console_text().empty()) << console_text();
}

// The next line of a replayed file is looked at, not taken: joined lines
// are one, and the end of the file leaves none.
TEST_F(LoopTest, TheNextLineOfAFileIsLookedAtNotTaken) {
    const struct {
        const char* file;
        bool line;
        const char* text;
    } rows[] = {
        {"draw line :\nx", true, "draw line :"},
        {"draw \\\r\nline :\r\n", true, "draw line :\r"},
        {"draw line", true, "draw line"},
        {"\nzoom drawing\n", true, ""},
        {"", false, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        input_reset();
        write_file(dir / "cmds", row.file);
        ASSERT_EQ(replay_command_file((dir / "cmds").c_str()), ReplayStart::started);
        std::string text = "x";
        EXPECT_EQ(peek_file_line(&text, 256), row.line);
        EXPECT_EQ(text, row.text);
        if (!row.line) continue;
        InputRecord first;
        ASSERT_EQ(read_input(&first, false), 1);
        EXPECT_EQ(first.character, row.file[0]) << "the line is still there to read";
    }
    // Typed input is no file: nothing is looked at.
    input_reset();
    queue_string("draw line :\n");
    std::string text;
    EXPECT_FALSE(peek_file_line(&text, 256));
    EXPECT_EQ(queued_event_count(), 1);
}

TEST_F(LoopTest, DialogOpensOnAtSignAndAgainOnABadValue) {
    static std::vector<std::string> shown;
    shown.clear();
    cmd_hooks().modifier_dialog_show = [](const char* g, const char* c, const char* n, ModifierNode*,
                                          ModifierNode* cur) {
        shown.push_back(std::string(g) + " " + c + " " + n + " " + (cur ? cur->label : "-") +
                        (cur && cur->value_error ? "!" : ""));
    };
    menu_item_select("Draw Line @");
    EXPECT_EQ(run(""), "");
    EXPECT_EQ(shown, std::vector<std::string>{"Draw Line drawline -"});
    shown.clear();
    EXPECT_EQ(run("draw line layer 5 @width x "), "");
    EXPECT_EQ(shown, (std::vector<std::string>{"Draw Line drawline Layer", "Draw Line drawline Width!"}));
    // Without a modifier tree '@' does nothing and the command runs.
    shown.clear();
    EXPECT_EQ(run("delete entity @"), "-");
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(g_log.size(), 1u);
}

// A command that pushes a command line with '@' (a titled macro's input)
// from a replayed file: its dialog's answers are read before the file's
// next line, which runs after it as a command of its own.
TEST_F(LoopTest, TheDialogOfAPushedCommandIsAnsweredBeforeTheFileGoesOn) {
    register_command_handler("verdb", [](ValueNode*, char) {
        push_string("draw line @");
        abort_command(ABORT_NORMAL);
    });
    static int shown = 0;
    shown = 0;
    // A value the dialog sends that is refused opens it again, as typed.
    cmd_hooks().modifier_dialog_show = [](const char*, const char*, const char*, ModifierNode*, ModifierNode*) {
        if (++shown == 1) {
            queue_key_code(KEY_SELECT);
            queue_key_code(1);
        }
        queue_string(shown == 1 ? " 300 " : " 7 :");
    };
    write_file(dir / "cmds", "fail now :\ndraw line layer 5 :\n");
    replay_command_file((dir / "cmds").c_str());
    EXPECT_EQ(run(""), "1=7;1=5");
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(console_text().find("is not a keyword here"), std::string::npos) << console_text();
}

}  // namespace
