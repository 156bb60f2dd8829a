// Shared set-up of the grid, layer-tool, soft-font and find-panel tests: the
// real main window under the offscreen platform with a fresh drawing per
// test, captured console text, and value lists built by hand.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "cmdproc/console.h"
#include "cmdproc/context.h"
#include "cmdproc/hooks.h"
#include "cmdproc/input.h"
#include "cmdproc/modifiers.h"
#include "cmdproc/runner.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumview/lumview.h"
#include "platform/lumwin/lumwin.h"
#include "platform/lumwin/lumwin_qt.h"
#include "ui/display.h"
#include "ui/main_window.h"

namespace envlayer {

inline std::string& console_text() {
    static std::string text;
    return text;
}

inline GfxDisplay display() { return drawing_display(); }

inline QTemporaryDir& home() {
    static QTemporaryDir dir;
    return dir;
}

// The main window, made once for the whole test program.
inline void start_window() {
    // Set before any of the steps below, so the set-up is tried at most once: the many SetUp calls
    // after the first return here.
    static bool started = false;
    if (started) return;
    started = true;
    // The variables come before gfxInitialize because Qt chooses its platform plugin when the
    // application object is made. Both home folders point into a temporary directory, so settings
    // written by a test stay out of the user's own.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("HOME", home().path().toUtf8().constData(), 1);
    setenv("XDG_CONFIG_HOME", home().path().toUtf8().constData(), 1);
    setenv("QUARN_TEST_MODE", "1", 1);
    // The last argument 0 keeps a value that is already in the environment, unlike the 1 used
    // above.
    setenv("QUARN_DATA", QUARN_TEST_DATA_DIR, 0);
    ASSERT_EQ(gfxInitialize("QUARN", nullptr, 0, exit_request), 0);
    ui_install_hooks();
    cmd_hooks().wait_for_event = nullptr;
    ASSERT_NE(main_window_create(), nullptr);
    gfxQWidget(gfxToplevel())->resize(1280, 960);
    gfxMapToplevel(0);
    for (int i = 0; i < 3; ++i) gfxFlushInput();
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        start_window();
        gfxSetTestMode(1);
        gfxClearTestAnswers();
        input_reset();
        // The old drawing has to go before init_new_drawing fills the context again; no entity of
        // an earlier test is carried over.
        dbDeleteDatabase(drawing_context);
        ASSERT_TRUE(init_new_drawing());
        console_text().clear();
        ConsoleSinks sinks{};
        // The lambda captures nothing and reaches the shared string through console_text().
        sinks.console_append = [](const char* t) { console_text() += t; };
        console_set_sinks(sinks);
        pending_highlight_count = 0;
    }
    void TearDown() override {
        // Repeated here because a test may have ended with test mode off.
        gfxSetTestMode(1);
        gfxClearTestAnswers();
        console_set_sinks(ConsoleSinks{});
    }
};

// A value list built by hand, in the order the options are added.
class Values {
public:
    Values& flag(int id) { return add(id, ModType::FLAG, 1); }
    Values& integer(int id, std::vector<int> v) {
        ValueNode& n = add(id, ModType::INT, static_cast<int16_t>(v.size())).last();
        ints_.push_back(std::move(v));
        // The node carries the first value and a pointer to all of them: {3, 4} gives int_value 3
        // and count 2. An empty list gives 0, and add() still raises its count to 1.
        n.int_value = ints_.back().empty() ? 0 : ints_.back()[0];
        n.values.ints = ints_.back().data();
        return *this;
    }
    Values& integer(int id, int v) { return integer(id, std::vector<int>{v}); }
    Values& real(int id, std::vector<double> v) {
        ValueNode& n = add(id, ModType::REAL, static_cast<int16_t>(v.size())).last();
        reals_.push_back(std::move(v));
        n.real_value = reals_.back().empty() ? 0.0 : reals_.back()[0];
        n.values.reals = reals_.back().data();
        return *this;
    }
    Values& real(int id, double v) { return real(id, std::vector<double>{v}); }
    Values& text(int id, const std::string& s) {
        ValueNode& n = add(id, ModType::STRING, 1).last();
        strings_.push_back(s);
        // The pointer is taken from the stored copy of the string, so the caller's text may go
        // away.
        text_ptrs_.push_back({strings_.back().data()});
        n.values.texts = text_ptrs_.back().data();
        return *this;
    }
    ValueNode* head() { return nodes_.empty() ? nullptr : &nodes_.front(); }

private:
    Values& add(int id, ModType type, int16_t count) {
        nodes_.emplace_back();
        ValueNode& n = nodes_.back();
        n.option_id = static_cast<int16_t>(id);
        n.type = static_cast<int32_t>(type);
        n.count = count < 1 ? 1 : count;
        if (nodes_.size() > 1) nodes_[nodes_.size() - 2].next = &n;
        return *this;
    }
    ValueNode& last() { return nodes_.back(); }
    // Adding at the end of a deque leaves references to its elements valid, which keeps the next
    // links and data pointers good. They all point into this object, so it must outlive the use of
    // head().
    std::deque<ValueNode> nodes_;
    std::deque<std::vector<int>> ints_;
    std::deque<std::vector<double>> reals_;
    std::deque<std::string> strings_;
    std::deque<std::vector<char*>> text_ptrs_;
};

}  // namespace envlayer
