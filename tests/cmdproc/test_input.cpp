// The input reader and the readers of the command language.
#include "spine_fixture.h"

#include <vector>

using namespace spine;

namespace {

class InputTest : public SpineTest {
protected:
    // Candidates whose thing is their index + 1 and whose code is 10 * (index + 1).
    KeywordList* list(std::initializer_list<const char*> words) {
        KeywordList* l = new_keyword_list();
        intptr_t i = 0;
        for (const char* w : words) {
            ++i;
            add_keyword(l, w, reinterpret_cast<void*>(i), static_cast<int>(10 * i));
        }
        return l;
    }
    std::string echo_plain() {
        std::string s;
        for (const char* p = echo_line_text(); *p; ++p)
            if (*p != 27) s += *p;
        return s;
    }
};

TEST_F(InputTest, CompletionEchoesTypedCapitalsAndCompletesInLowerCase) {
    struct Case {
        std::vector<const char*> words;
        const char* typed;
        intptr_t chosen;  // 0: none
        const char* echo;
    } cases[] = {
        {{"Draw", "Delete"}, "dra ", 1, "DRaw "},
        {{"Draw", "Delete"}, "de ", 2, "DElete "},
        {{"Line", "Arc"}, "l ", 1, "Line "},
        {{"Line", "Arc"}, "line", 1, "Line "},  // completed by its last letter
        {{"Set", "Setup"}, "set ", 1, "SET "},  // exact word beats the longer one
        {{"Set", "Setup"}, "setu ", 2, "SETUp "},
        {{"Draw", "Delete"}, "  dra\t", 1, "DRaw\t"},  // leading blanks are skipped
        {{"Draw", "Delete"}, "dx", 0, "D"},            // 'x' refused
    };
    for (const Case& c : cases) {
        input_reset();
        KeywordList* l = new_keyword_list();
        for (size_t i = 0; i < c.words.size(); ++i)
            add_keyword(l, c.words[i], reinterpret_cast<void*>(static_cast<intptr_t>(i + 1)), int(i));
        type(c.typed);
        ReadResult rr;
        void* got = select_keyword(l, LEVEL_GROUP, &rr, nullptr);
        free_keyword_list(l);
        EXPECT_EQ(reinterpret_cast<intptr_t>(got), c.chosen) << c.typed;
        EXPECT_EQ(rr, c.chosen ? ReadResult::done : ReadResult::end_of_input) << c.typed;
        EXPECT_EQ(echo_plain(), c.echo) << c.typed;
    }
}

TEST_F(InputTest, RefusedCharacterDiscardsQueuedInput) {
    KeywordList* l = list({"Line"});
    type("x");
    type("line ");
    queue_key_code(KEY_ABORT);
    ReadResult rr;
    EXPECT_EQ(select_keyword(l, LEVEL_GROUP, &rr, nullptr), nullptr);
    EXPECT_EQ(rr, ReadResult::end_of_input);
    EXPECT_EQ(queued_event_count(), 0);
    free_keyword_list(l);
}

TEST_F(InputTest, BackStepCutsCandidatesBack) {
    KeywordList* l = list({"Draw", "Delete"});
    type("de");
    queue_key_code(KEY_BACK);
    type("r ");
    ReadResult rr;
    EXPECT_EQ(reinterpret_cast<intptr_t>(select_keyword(l, LEVEL_GROUP, &rr, nullptr)), 1);
    EXPECT_EQ(echo_plain(), "DRaw ");
    EXPECT_EQ(console_text(), "DERaw ");  // the console keeps what was written
    free_keyword_list(l);
}

TEST_F(InputTest, SelectByCode) {
    KeywordList* l = list({"Layer", "Width"});
    queue_key_code(KEY_SELECT);
    queue_key_code(20);
    ReadResult rr;
    EXPECT_EQ(reinterpret_cast<intptr_t>(select_keyword(l, LEVEL_MODIFIER, &rr, nullptr)), 2);
    EXPECT_EQ(echo_plain(), "Width ");
    // A code no candidate has is refused like an unknown character.
    queue_key_code(KEY_SELECT);
    queue_key_code(99);
    type("layer ");
    EXPECT_EQ(select_keyword(l, LEVEL_MODIFIER, &rr, nullptr), nullptr);
    EXPECT_EQ(rr, ReadResult::end_of_input);
    free_keyword_list(l);
}

TEST_F(InputTest, ResultsByLevel) {
    struct Case {
        int level;
        std::vector<int> keys;  // key codes queued first (0: none)
        const char* typed;
        ReadResult result;
    } cases[] = {
        {LEVEL_GROUP, {}, "\n", ReadResult::end_of_line},
        {LEVEL_GROUP, {}, "dr|", ReadResult::end_of_line},
        {LEVEL_GROUP, {KEY_ABORT}, "", ReadResult::abort},
        {LEVEL_GROUP, {KEY_ABORT_ALT}, "", ReadResult::abort},
        {LEVEL_GROUP, {KEY_BACK}, "", ReadResult::back},
        {LEVEL_GROUP, {}, "*x", ReadResult::comment_star},
        {LEVEL_GROUP, {}, ".x", ReadResult::comment_dot},
        {LEVEL_MODIFIER, {}, "@", ReadResult::dialog},
        {LEVEL_MODIFIER, {}, ":", ReadResult::execute},
        {LEVEL_IDENT, {}, ":", ReadResult::execute},
        {LEVEL_IDENT, {}, ",", ReadResult::next},
        {LEVEL_COMMAND, {}, "@:", ReadResult::end_of_input},  // ordinary characters there: refused
        {LEVEL_GROUP, {}, ",", ReadResult::end_of_input},
    };
    for (const Case& c : cases) {
        input_reset();
        KeywordList* l = list({"Draw", "Delete"});
        for (int k : c.keys) queue_key_code(k);
        type(c.typed);
        ReadResult rr;
        EXPECT_EQ(select_keyword(l, c.level, &rr, nullptr), nullptr) << c.typed;
        EXPECT_EQ(rr, c.result) << c.level << " " << c.typed;
        free_keyword_list(l);
    }
}

TEST_F(InputTest, LocationsAnswerOnlyTheIdentificationLevel) {
    KeywordList* l = list({"Draw"});
    queue_location(10, 20, 2, 0, 1);
    InputRecord rec;
    ReadResult rr;
    EXPECT_EQ(select_keyword(l, LEVEL_IDENT, &rr, &rec), nullptr);
    EXPECT_EQ(rr, ReadResult::location);
    EXPECT_EQ(rec.kind, 2);
    EXPECT_EQ(rec.x, 10);
    EXPECT_EQ(rec.y, 20);
    EXPECT_EQ(rec.button_class, 1);
    queue_location(1, 1, 1, 0, 1);
    type("d ");
    EXPECT_EQ(reinterpret_cast<intptr_t>(select_keyword(l, LEVEL_GROUP, &rr, nullptr)), 1);
    free_keyword_list(l);
}

TEST_F(InputTest, QuestionMarkListsThreeToALine) {
    struct Case {
        std::vector<const char*> words;
        const char* listing;
    } cases[] = {
        {{"Aa", "Bb", "Cc"}, "?\nAa                  Bb                  Cc                  \n"},
        {{"Aa", "Bb", "Cc", "Dd"},
         "?\nAa                  Bb                  Cc                  \nDd                  \n"},
        {{"Aa"}, "?\nAa                  \n"},
    };
    for (const Case& c : cases) {
        input_reset();
        console_text().clear();
        KeywordList* l = new_keyword_list();
        for (const char* w : c.words) add_keyword(l, w, nullptr, 0);
        type("?");
        ReadResult rr;
        select_keyword(l, LEVEL_GROUP, &rr, nullptr);
        EXPECT_EQ(console_text(), c.listing);
        free_keyword_list(l);
    }
    // Only the candidates still alive are listed, and the typed part is echoed again.
    input_reset();
    console_text().clear();
    KeywordList* l = list({"Draw", "Delete", "Arc"});
    type("d?");
    ReadResult rr;
    select_keyword(l, LEVEL_GROUP, &rr, nullptr);
    EXPECT_EQ(console_text(), "D?\nDraw                Delete              \nD");
    free_keyword_list(l);
}

TEST_F(InputTest, ReadText) {
    struct Case {
        std::vector<int> keys;  // queued before the text; -1 stands for the text
        const char* typed;
        const char* text;  // null: no text
        ReadResult result;
        const char* echo;
    } cases[] = {
        {{-1}, "abc def", "abc", ReadResult::done, "abc "},
        {{-1}, "  abc ", "abc", ReadResult::done, "abc "},
        {{-1}, "\"a b\" ", "a b", ReadResult::done, "\"a b\" "},
        {{-1}, "a\\\"b ", "a\"b", ReadResult::done, "a\\\"b "},
        {{-1}, "\n", nullptr, ReadResult::end_of_line, ""},
        {{KEY_BACK}, "", nullptr, ReadResult::back, ""},
        {{KEY_ABORT}, "", nullptr, ReadResult::abort, ""},
        // Key-code quoting keeps blanks and is echoed as double quotes.
        {{KEY_QUOTE, -1, KEY_QUOTE}, "a b", "a b", ReadResult::end_of_input, "\"a b\""},
    };
    for (const Case& c : cases) {
        input_reset();
        for (int k : c.keys) {
            if (k == -1) type(c.typed);
            else queue_key_code(k);
        }
        ReadResult rr;
        char* got = read_text(LEVEL_VALUE, &rr);
        if (c.result == ReadResult::end_of_input) {
            // the text is complete once a blank follows
            EXPECT_EQ(got, nullptr);
        } else if (c.text) {
            ASSERT_NE(got, nullptr) << c.typed;
            EXPECT_STREQ(got, c.text) << c.typed;
        } else {
            EXPECT_EQ(got, nullptr) << c.typed;
        }
        EXPECT_EQ(rr, c.result) << c.typed;
        EXPECT_EQ(echo_plain(), c.echo) << c.typed;
    }
    input_reset();
    queue_key_code(KEY_QUOTE);
    type("my file");
    queue_key_code(KEY_QUOTE);
    type(" ");
    ReadResult rr;
    char* got = read_text(LEVEL_VALUE, &rr);
    ASSERT_NE(got, nullptr);
    EXPECT_STREQ(got, "my file");
    EXPECT_EQ(echo_plain(), "\"my file\" ");
    // Erasing the whole quoted text ends the quoting and its echoed quote.
    input_reset();
    type("\"a");
    queue_key_code(KEY_BACK);
    type("b c");
    got = read_text(LEVEL_VALUE, &rr);
    ASSERT_NE(got, nullptr);
    EXPECT_STREQ(got, "b");
    EXPECT_EQ(echo_plain(), "b ");
}

TEST_F(InputTest, ReadTextKeepsTextOfAnyLength) {
    type(std::string(6000, 'x') + " ");
    ReadResult rr;
    char* got = read_text(LEVEL_VALUE, &rr);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(std::string(got), std::string(6000, 'x'));
}

TEST_F(InputTest, ReadNumberToken) {
    struct Case {
        const char* typed;
        double value;
        ReadResult result;
        int left;  // events left in the queue
    } cases[] = {
        {"12.5 ", 12.5, ReadResult::done, 0},
        {"-3,", -3, ReadResult::next, 0},
        {"7/", 7, ReadResult::done, 1},            // '/' is left for the caller
        {"1-2 ", 0, ReadResult::end_of_input, 0},  // '-' after digits refused, queue discarded
        {"--1 ", 0, ReadResult::end_of_input, 0},
        {"x", 0, ReadResult::end_of_input, 0},
        {"1.2.3 ", 0, ReadResult::end_of_input, 0},
    };
    static int beeps = 0;
    cmd_hooks().beep = [] { ++beeps; };
    for (const Case& c : cases) {
        input_reset();
        beeps = 0;
        type(c.typed);
        ReadResult rr;
        double v = read_number_token(&rr);
        // A character the number cannot take is refused with a beep.
        EXPECT_EQ(beeps, c.result == ReadResult::end_of_input ? 1 : 0) << c.typed;
        EXPECT_EQ(rr, c.result) << c.typed;
        if (c.result != ReadResult::end_of_input) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.typed;
        }
        EXPECT_EQ(queued_event_count(), c.left) << c.typed;
    }
    input_reset();
    type("4");
    queue_key_code(KEY_BACK);
    type("5 ");
    ReadResult rr;
    EXPECT_DOUBLE_EQ(read_number_token(&rr), 5);
}

TEST_F(InputTest, StringEventsAndPeeking) {
    type("a");
    InputRecord r;
    ASSERT_EQ(read_input(&r, true), 1);
    EXPECT_EQ(r.character, 'a');
    EXPECT_EQ(queued_event_count(), 1);
    ASSERT_EQ(read_input(&r, false), 1);
    EXPECT_EQ(queued_event_count(), 0);  // a one-character string is freed at once
    type("xyz");
    push_string("p");
    std::string got;
    while (read_input(&r, false)) got += r.character;
    EXPECT_EQ(got, "pxyz");
    queue_key_code(33);
    read_input(&r, false);
    EXPECT_EQ(r.key_code, 33);
    EXPECT_EQ(read_input(&r, false), 0);  // nothing more and no window: the input has ended
}

// What a command pushes is read next, before the file being replayed, and
// dropping the rest of that file's line after the command keeps it; a
// refusal that discards the queued input takes it too.
TEST_F(InputTest, APushedStringIsReadNextAndOutlivesTheDroppedLine) {
    write_file(dir / "r", "ab c\nde\n");
    replay_command_file((dir / "r").c_str());
    InputRecord r;
    ASSERT_EQ(read_input(&r, false), 1);
    push_string("xy");
    EXPECT_EQ(discard_input_line(), "b c");
    std::string got;
    while (read_input(&r, false)) got += r.character;
    EXPECT_EQ(got, "xyde\n");
    push_string("xy");
    flush_events();
    EXPECT_EQ(queued_event_count(), 0);
}

TEST_F(InputTest, ReplayFileJoinsContinuedLinesAndPeekDoesNotMove) {
    write_file(dir / "r1", "ab\\\ncd\\\r\nef\\x\\");
    replay_command_file((dir / "r1").c_str());
    EXPECT_TRUE(is_replaying());
    type("Q");
    std::string got;
    InputRecord r;
    ASSERT_EQ(read_input(&r, true), 1);
    EXPECT_EQ(r.character, 'a');
    while (read_input(&r, false)) {
        got += r.character;
        if (got.size() == 2) {
            InputRecord p;
            read_input(&p, true);
            EXPECT_EQ(p.character, 'c');
        }
    }
    EXPECT_EQ(got, "abcdef\\x\\Q");  // the queue follows the file
    EXPECT_FALSE(is_replaying());
}

TEST_F(InputTest, NestedReplaySuspendsTheOuterFile) {
    write_file(dir / "outer", "12");
    write_file(dir / "inner", "ab");
    replay_command_file((dir / "outer").c_str());
    InputRecord r;
    std::string got;
    read_input(&r, false);
    got += r.character;
    replay_command_file((dir / "inner").c_str());
    EXPECT_EQ(replay_depth(), 2);
    // A file that cannot be opened leaves the file that asked for it going on.
    replay_command_file((dir / "missing").c_str());
    EXPECT_EQ(replay_depth(), 2);
    while (read_input(&r, false)) got += r.character;
    // The inner file's last line ends with it: the outer file's next byte
    // is not read into it.
    EXPECT_EQ(got, "1ab\n2");
    EXPECT_EQ(replay_depth(), 0);
}

struct FakeMacro {
    static inline std::vector<std::string> lines;
    static inline size_t next = 0;
    static inline bool running = false;
    static inline bool user_turn = false;
};

TEST_F(InputTest, MacroLinesComeFirstAndTheQueueWaitsForTheUsersTurn) {
    FakeMacro::lines = {"ab", "c"};
    FakeMacro::next = 0;
    FakeMacro::running = true;
    FakeMacro::user_turn = false;
    cmd_hooks().kmac_is_running = [] { return FakeMacro::running; };
    cmd_hooks().kmac_user_turn = [] { return FakeMacro::user_turn; };
    cmd_hooks().kmac_next_command_line = []() -> const char* {
        if (FakeMacro::next >= FakeMacro::lines.size()) {
            FakeMacro::running = false;
            return nullptr;
        }
        return FakeMacro::lines[FakeMacro::next++].c_str();
    };
    set_echo(0);
    set_interactive(0);
    type("Q");
    InputRecord r;
    std::string got;
    read_input(&r, false);
    got += r.character;
    FakeMacro::user_turn = true;  // the user's turn: the queue is read
    read_input(&r, false);
    got += r.character;
    FakeMacro::user_turn = false;
    while (read_input(&r, false)) got += r.character;
    EXPECT_EQ(got, "aQbc");
    EXPECT_EQ(echo_on(), 1);  // the macro's end switches echo on
    EXPECT_EQ(is_interactive(), 1);
}

TEST_F(InputTest, RecordingWritesTheLineAndRepeatTypesIt) {
    FILE* f = std::fopen((dir / "rec").c_str(), "wb");
    set_command_recording(f);
    KeywordList* l = list({"Draw"});
    type("d ");
    ReadResult rr;
    select_keyword(l, LEVEL_GROUP, &rr, nullptr);
    type("line x :");
    read_text(LEVEL_VALUE, &rr);
    read_text(LEVEL_VALUE, &rr);
    echo_char(':');
    record_command_line();
    set_command_recording(nullptr);
    std::fclose(f);
    // One candidate: the word is unique from its first letter, so all lower case.
    EXPECT_EQ(read_file(dir / "rec"), "\ndraw line x :\\\n");
    EXPECT_STREQ(last_command(), "draw line x :");
    flush_events();
    repeat_last_command(1);
    std::string got;
    InputRecord r;
    while (read_input(&r, false)) got += r.character;
    EXPECT_EQ(got, "draw line @");
    // With echo off nothing is recorded.
    set_echo(0);
    command_prompt();
    record_command_line();
    EXPECT_STREQ(last_command(), "draw line x :");
    free_keyword_list(l);
}

}  // namespace

namespace {

// A message left without its line end, and a line left by another writer,
// never run into the next text: it starts on a line of its own. Pieces of
// one writer join; a text that begins with a line end is left alone.
TEST_F(InputTest, ConsoleStartsANewLineAfterAnOpenMessageOrAnotherWriter) {
    enum Writer { input, output, message };
    struct Case {
        std::vector<std::pair<Writer, const char*>> writes;
        const char* shown;
    } cases[] = {
        {{{message, "\nNetwork list built."}, {output, "NETWORK REPORT\n"}}, "\nNetwork list built.\nNETWORK REPORT\n"},
        {{{message, "The family holds 3 entities."}, {input, "Ent (1) "}}, "The family holds 3 entities.\nEnt (1) "},
        {{{message, "One."}, {message, "Two."}}, "One.\nTwo."},
        {{{input, "Ent (1) "}, {input, "ID 7 "}, {output, "Tnode (7) is taken.\n"}},
         "Ent (1) ID 7 \nTnode (7) is taken.\n"},
        {{{input, "Ent "}, {message, "2 found.\n"}}, "Ent \n2 found.\n"},
        {{{output, " Visible layers: "}, {output, "0~3"}, {output, "\n"}}, " Visible layers: 0~3\n"},
        {{{message, "Done."}, {input, "\nCommand: "}, {input, "x"}}, "Done.\nCommand: x"},
        {{{message, "Ended.\n"}, {input, "Loc "}}, "Ended.\nLoc "},
    };
    for (const Case& c : cases) {
        console_reset();
        console_text().clear();
        for (const auto& [writer, text] : c.writes) {
            if (writer == input) console_print_input(text);
            else if (writer == output) console_print(text);
            else console_print_message(text);
        }
        EXPECT_EQ(console_text(), c.shown) << c.writes.front().second;
    }
    console_reset();
}

TEST_F(InputTest, PromptFieldPositionsAndSuppressedOutput) {
    prompt_write("\nDraw Line... ", 0);
    EXPECT_STREQ(prompt_field_text(), "Draw Line... ");
    prompt_write("more", 0);  // no newline: appended
    EXPECT_STREQ(prompt_field_text(), "Draw Line... more");
    prompt_write("pick:", 1);  // cut to the length remembered for position 1
    EXPECT_STREQ(prompt_field_text(), "Draw Line... morepick:");
    prompt_write("again", 1);
    EXPECT_STREQ(prompt_field_text(), "Draw Line... moreagain");
    prompt_write("tail\n", 0);  // a text ending in a newline empties the field
    EXPECT_STREQ(prompt_field_text(), "");

    // Echo off silences the console and the prompt field, except on the user's turn in a macro.
    static bool turn = false;
    cmd_hooks().kmac_user_turn = [] { return turn; };
    set_echo(0);
    console_print("hidden");
    prompt_write("x", 0);
    EXPECT_EQ(console_text(), "");
    EXPECT_STREQ(prompt_field_text(), "");
    turn = true;
    console_print("shown");
    EXPECT_EQ(console_text(), "shown");
    turn = false;
    // The label is kept while a replay runs; kelda_msg texts that are missing show nothing.
    prompt_show_msg(25);
    EXPECT_TRUE(prompt_label_visible());
    write_file(dir / "r", "x");
    replay_command_file((dir / "r").c_str());
    prompt_hide();
    EXPECT_TRUE(prompt_label_visible());
    input_reset();
    prompt_hide();
    EXPECT_FALSE(prompt_label_visible());
    prompt_show_msg(99999);
    EXPECT_FALSE(prompt_label_visible());
}

}  // namespace
