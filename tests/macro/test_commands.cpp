// The macro commands through the runner: runkmac with its options and load
// errors, the title line that opens the input dialog, and kminput.
#include "kmac_test_support.h"

#include "cmdproc/commands.h"
#include "cmdproc/console.h"
#include "cmdproc/hooks.h"
#include "cmdproc/input.h"
#include "cmdproc/modifiers.h"
#include "cmdproc/runner.h"
#include "macro/kmac_adapter.h"

#include <gtest/gtest.h>

namespace {

// Gathers what the commands print. It lives outside the fixture because the sink is a lambda
// without captures.
std::string console_text;

// Builds the linked list of option values that a command handler receives, and owns all the memory
// the nodes point into. It must outlive the run.
struct Options {
    std::vector<ValueNode> nodes;
    std::vector<char*> texts;
    std::vector<std::string> storage;

    // n is the most options that may be added. The nodes hold pointers into these vectors, so
    // growing past the reserved room would move the elements and leave the pointers dangling.
    explicit Options(std::size_t n) {
        nodes.reserve(n);
        storage.reserve(n);
        texts.reserve(n);
    }
    Options& text(int id, const std::string& value, const char* name = nullptr, ModType type = ModType::FILENAME) {
        storage.push_back(value);
        // Points into the stored string itself. A short string keeps its characters inside the
        // object, so moving it would break this pointer too.
        texts.push_back(storage.back().data());
        ValueNode v{};
        v.option_id = static_cast<int16_t>(id);
        v.count = 1;
        v.type = static_cast<int32_t>(type);
        // The node takes a list of texts; with a count of 1, the address of the newest slot serves
        // as that list.
        v.values.texts = &texts.back();
        v.name = name;
        return add(v);
    }
    Options& flag(int id, const char* name = nullptr) {
        ValueNode v{};
        v.option_id = static_cast<int16_t>(id);
        v.count = 1;
        v.type = static_cast<int32_t>(ModType::FLAG);
        v.name = name;
        return add(v);
    }
    Options& integer(int id, int value, const char* name) {
        ValueNode v{};
        v.option_id = static_cast<int16_t>(id);
        v.count = 1;
        v.type = static_cast<int32_t>(ModType::INT);
        v.int_value = value;
        v.name = name;
        return add(v);
    }
    // Links every node to its successor again after each addition. The last one keeps the null
    // next it was created with, which ends the list.
    Options& add(const ValueNode& v) {
        nodes.push_back(v);
        for (std::size_t i = 0; i + 1 < nodes.size(); ++i) nodes[i].next = &nodes[i + 1];
        return *this;
    }
    // Null without any options, the same as passing no values at all.
    ValueNode* head() { return nodes.empty() ? nullptr : nodes.data(); }
};

// Calls the handler through run_command on a throwaway menu item, so the tests take the runner's
// path and not a direct call.
void run(CommandHandler handler, ValueNode* values) {
    MenuItem item{};
    item.handler = handler;
    item.flag = CMD_NO_REDRAW;
    run_command(nullptr, &item, values);
}

// Echo, the interactive flag, the sinks and the event queue are global, so each test starts and
// ends with the same settings.
class KmacCommands : public testing::Test {
protected:
    void SetUp() override {
        kmac_install_hooks();
        ConsoleSinks sinks{};
        sinks.console_append = [](const char* t) { console_text += t; };
        console_set_sinks(sinks);
        console_text.clear();
        set_echo(1);
        set_interactive(1);
        flush_events();
    }
    void TearDown() override {
        // A test may leave its macro running, so the remaining lines are drawn until it ends.
        while (kmac::kmac_next_command_line()) {
        }
        console_set_sinks(ConsoleSinks{});
        set_echo(1);
        set_interactive(1);
        flush_events();
    }
};

}  // namespace

TEST_F(KmacCommands, RunkmacRunsTheFileWithEchoOffUnlessAsked) {
    run(runkmac, nullptr);  // without a path: nothing
    EXPECT_FALSE(kmac::kmac_is_running());
    EXPECT_EQ(console_text, "");

    std::string path = kmac_test::write_file("x = 4\nline {x * 2}\n");
    Options plain(1);
    plain.text(1, path);
    run(runkmac, plain.head());
    EXPECT_TRUE(kmac::kmac_is_running());
    EXPECT_EQ(echo_on(), 0);
    // The assignment gives no command line, so the first one is the second line of the file, with
    // 4 * 2 filled in.
    EXPECT_STREQ(kmac_next_command_line(), "line 8 \n");  // through the spine's hook
    EXPECT_EQ(kmac_next_command_line(), nullptr);

    // Set on again by hand, so that the check below shows runkmac leaving echo alone and does not
    // depend on the first run.
    set_echo(1);
    Options echoed(2);
    echoed.text(1, path).flag(2);
    run(runkmac, echoed.head());
    EXPECT_TRUE(kmac::kmac_is_running());
    EXPECT_EQ(echo_on(), 1);
}

TEST_F(KmacCommands, LoadErrorsArePrintedAndTheQuietFlagIsGivenBack) {
    Options missing(2);
    // Option 3 is the quiet flag. The interactive flag must be 1 again after the run, even though
    // the load failed.
    missing.text(1, (kmac_test::temp_dir() / "missing.km").string()).flag(3);
    run(runkmac, missing.head());
    EXPECT_FALSE(kmac::kmac_is_running());
    EXPECT_NE(console_text.find("missing.km cannot be read: it does not exist."), std::string::npos) << console_text;
    EXPECT_EQ(is_interactive(), 1);

    console_text.clear();
    Options bad(1);
    bad.text(1, kmac_test::write_file("draw line\nx = (1\nnot read\n"));
    run(runkmac, bad.head());
    EXPECT_FALSE(kmac::kmac_is_running());
    // rfind with position 0 matches only at the start, so the error must be the first thing
    // printed. The faulty line follows it in full.
    EXPECT_EQ(console_text.rfind("\nerror (40): ", 0), 0u) << console_text;
    EXPECT_NE(console_text.find("\nx = (1\n"), std::string::npos) << console_text;
}

TEST_F(KmacCommands, FileErrorBoxOnlyWhenInteractiveAndNotQuiet) {
    // Static so that the hook, a lambda without captures, can count in it.
    static int boxes = 0;
    cmd_hooks().warning_box = [](const char*) { ++boxes; };
    struct Case {
        int interactive;
        bool quiet;
        int box;
    };
    const Case cases[] = {{1, false, 1}, {1, true, 0}, {0, false, 0}, {0, true, 0}};
    for (const Case& c : cases) {
        boxes = 0;
        set_interactive(c.interactive);
        Options missing(2);
        missing.text(1, (kmac_test::temp_dir() / "missing.km").string());
        if (c.quiet) missing.flag(3);
        run(runkmac, missing.head());
        EXPECT_EQ(boxes, c.box) << c.interactive << c.quiet;
        // The flag must come back as it was, which for half the cases is 0, so setting it to 1
        // after each load would fail here.
        EXPECT_EQ(is_interactive(), c.interactive) << c.interactive << c.quiet;
    }
    cmd_hooks().warning_box = nullptr;
}

TEST_F(KmacCommands, TitleOpensTheInputDialogAndKminputRunsWithItsValues) {
    Options none(0);
    run(kminput, none.head());  // no titled runkmac yet: nothing
    EXPECT_FALSE(kmac::kmac_is_running());

    std::string path = kmac_test::write_file("!place_valve\nline {Count} {Text} {Fast}\n");
    Options plain(1);
    plain.text(1, path);
    run(runkmac, plain.head());
    EXPECT_FALSE(kmac::kmac_is_running());
    // The title line keeps the macro from starting; one event is queued instead, and the name is
    // kept without its exclamation mark.
    EXPECT_EQ(queued_event_count(), 1);  // "input kmac @" waits at the head of the queue
    EXPECT_STREQ(runkmac_macro_name(), "place_valve");

    Options dialog(3);
    // The name of each option becomes a variable of the macro: Count is 3, Text is abc, and a flag
    // that is present gives 1.
    dialog.integer(1, 3, "Count").text(2, "abc", "Text", ModType::STRING).flag(3, "Fast");
    run(kminput, dialog.head());
    ASSERT_TRUE(kmac::kmac_is_running());
    EXPECT_EQ(echo_on(), 0);
    EXPECT_STREQ(kmac::kmac_next_command_line(), "line 3 abc 1 \n");
    EXPECT_EQ(kmac::kmac_next_command_line(), nullptr);

    run(pastcomm, nullptr);
    EXPECT_FALSE(kmac::kmac_is_running());
}
