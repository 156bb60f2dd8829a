// The real main window with every command bound, driven as a user drives it:
// keys pressed in the window, buttons of the identification bar, typed
// command lines and picks, checked by what the drawing, the console and the
// prompt then hold.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cmdproc/console.h"
#include "cmdproc/context.h"
#include "cmdproc/hooks.h"
#include "cmdproc/input.h"
#include "cmdproc/runner.h"
#include "geometry/regen.h"
#include "idents/idents.h"
#include "platform/lumdb/label_holder.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumview/lumview.h"
#include "platform/lumview/lumview_qt.h"
#include "platform/lumwin/lumwin.h"
#include "platform/lumwin/lumwin_qt.h"
#include "startup/register_all.h"
#include "tests/support/command_fixture.h"
#include "ui/display.h"
#include "ui/main_window.h"
#include "tests/support/program_window.h"
#include "tests/dxf/dxf_support.h"
#include "platform/lumsys/lumsys.h"

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

struct Typist;

class WindowCommands : public ProgramWindowTest {
protected:
    void SetUp() override {
        ProgramWindowTest::SetUp();
        settle();
        gfxREConsoleClear(console_widget);
    }
    static void settle() {
        for (int i = 0; i < 3; ++i) gfxFlushInput();
    }
    // The command loop, typed into by `t` at each wait as a user would.
    static void run_typed(Typist& t);
    static void run() {
        command_loop();
        settle();
    }
    static void press(Qt::Key key) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(gfxQWidget(canvas), &e);
    }
    static std::string console() {
        gfxREConsoleFlush();
        return gfxREConsoleText(console_widget);
    }
    static std::vector<int> entities(int type) { return CommandTest::of_type(type); }
    static std::vector<Point2> points(int e) { return CommandTest::points(e); }
};

// Escape, pressed anywhere in the window, ends the pick or the typed line in
// progress as the cancel button of the identification bar does, and the
// next command runs as typed.
TEST_F(WindowCommands, EscapeCancelsThePickOrLineAsTheCancelButtonDoes) {
    struct Case {
        const char* name;
        const char* before;  // typed before the cancel
        const char* after;   // typed after it
        int lines;           // lines in the drawing at the end
    } cases[] = {
        // The first point given, the second not: no line is drawn.
        {"location pick", "Draw Line : X 10 Y 10 ", "X 50 Y 50 \n", 0},
        // The next command runs after the cancelled pick.
        {"then a command", "Draw Line : X 10 Y 10 ", "Draw Line : X 0 Y 0 X 50 Y 50 \n", 1},
        // A line still being typed is abandoned.
        {"typed line", "Draw Line Layer 5 ", "Draw Line : X 0 Y 0 X 50 Y 50 \n", 1},
        // An entity pick: the line under it stays.
        {"entity pick", "Draw Line : X 0 Y 0 X 50 Y 50 \nDelete Entity : ", "X 25 Y 25 \n", 1},
    };
    struct Cancel {
        const char* name;
        void (*act)();
    } cancels[] = {
        {"Escape", [] { press(Qt::Key_Escape); }},
        {"cancel button", [] { idents_button(IDENTS_ABORT); }},
    };
    for (const Case& c : cases) {
        std::string seen[2];
        for (int k = 0; k < 2; ++k) {
            SetUp();
            queue_string(c.before);
            cancels[k].act();
            queue_string(c.after);
            run();
            const std::vector<int> lines = entities(EntityType::LINE);
            ASSERT_EQ(lines.size(), size_t(c.lines)) << c.name << " with " << cancels[k].name << "\n" << console();
            if (c.lines) {
                const std::vector<Point2> p = points(lines[0]);
                ASSERT_EQ(p.size(), 2u);
                EXPECT_EQ(p[1].x, 50) << c.name;
                EXPECT_EQ(dbEntityLayer(drawing_context, lines[0]), 0) << c.name;
            }
            EXPECT_STREQ(gfxGetStatusString(status_bar), "Command ?") << c.name << " with " << cancels[k].name;
            seen[k] = console();
        }
        EXPECT_EQ(seen[0], seen[1]) << c.name;
    }
}

// What the reader does when the input runs dry, once: the test looks at the
// window and gives the rest of the input.
std::function<void()> at_wait;
void wait_once() {
    cmd_hooks().wait_for_event = nullptr;
    if (auto act = std::exchange(at_wait, nullptr)) act();
}
std::string label_shown() { return gfxIsMapped(prompt_msg) ? gfxGetLabelText(prompt_msg) : ""; }
// A click on the toolbar button of that icon.
void click_toolbar(const char* icon) {
    for (ToolbarEntry* e = toolbar_list; e; e = e->next)
        if (e->icon && std::strcmp(e->icon, icon) == 0 && e->widget)
            if (auto* b = qobject_cast<QAbstractButton*>(gfxQWidget(static_cast<GfxWidget>(e->widget)))) b->click();
}

// Input that goes nowhere says so: an unknown word given up with Enter
// leaves its refusal in the prompt label; "100,200" during a location pick
// is a location, and a lone number is refused with how to type one while
// the pick goes on; a refused value leaves the echo, which then holds what
// was taken; a toolbar button starts its own line and types nothing into
// the open one.
TEST_F(WindowCommands, InputThatGoesNowhereSaysSoAndTheEchoHoldsWhatWasTaken) {
    struct Case {
        const char* name;
        const char* before;  // typed first
        const char* after;   // typed when the window waits
        const char* label;   // the prompt label when it waits (and, with Enter, at the end)
        int lines;
        const char* echo;  // in the console at the end
        const char* not_echo;
    } cases[] = {
        {"unknown word", "fo", "\n", "No keyword here begins with fo; type ? to list the keywords.", 0, "", "fo"},
        {"pair", "Draw Line : 100,200 300,50 \n", "", "", 1, "Loc 100,200 300,50", "refuse"},
        {"lone number", "Draw Line : 7 ", "100,200 300,50 \n", "Type a location as 100,200 or as X 100 Y 200.", 1,
         "Loc 100,200 300,50", " 7 "},
        {"refused value", "Draw Line Layer 300 ", "5 : 100,200 300,50 \n",
         "The value is outside the allowed limits. Allowed: from 0 to 255.", 1, "LAyer 5 :", "LAyer 300"},
    };
    for (const Case& c : cases) {
        SetUp();
        std::string waited_label = "-";
        at_wait = [&] {
            waited_label = label_shown();
            queue_string(c.after);
        };
        cmd_hooks().wait_for_event = wait_once;
        queue_string(c.before);
        run();
        cmd_hooks().wait_for_event = nullptr;
        if (*c.after) {
            EXPECT_EQ(waited_label, c.label) << c.name;
        }
        if (std::string(c.after) == "\n") {
            EXPECT_EQ(label_shown(), c.label) << c.name;
        }
        const std::vector<int> lines = entities(EntityType::LINE);
        ASSERT_EQ(lines.size(), size_t(c.lines)) << c.name << "\n" << console();
        if (c.lines) {
            const std::vector<Point2> p = points(lines[0]);
            ASSERT_EQ(p.size(), 2u);
            EXPECT_EQ(p[0].x, 100);
            EXPECT_EQ(p[0].y, 200);
            EXPECT_EQ(p[1].x, 300);
            EXPECT_EQ(p[1].y, 50);
        }
        EXPECT_NE(console().find(c.echo), std::string::npos) << c.name << "\n" << console();
        EXPECT_EQ(console().find(c.not_echo), std::string::npos) << c.name << "\n" << console();
    }
    // A toolbar button while a command's dialog is open: that line is given
    // up and the button's command typed on a line of its own.
    SetUp();
    at_wait = [] { click_toolbar("circle"); };
    cmd_hooks().wait_for_event = wait_once;
    queue_string("Draw Line @");
    run();
    cmd_hooks().wait_for_event = nullptr;
    const std::string text = console();
    EXPECT_NE(text.find("Command: DRaw LINE \nCommand: DRaw CIrcle"), std::string::npos) << text;
    queue_key_code(KEY_ABORT);
    run();
}

// Keys typed one at a time (a character each, by the rule of a text's
// bytes), the reader waiting before each as it waits for a user: '\x1b' is Escape, '\b' Backspace, '\n' Return, kClick a click of
// button 1 in the canvas. At the wait after
// the last key of each step `look` sees the window.
struct Typist {
    std::vector<std::string> steps;
    std::function<void(size_t step)> look;
    size_t step = 0, key = 0;
};
Typist* typist = nullptr;
constexpr char kClick = '\x01';

void type_key(unsigned c) {
    QWidget* w = gfxQWidget(canvas);
    const auto send = [w](int key, const QString& text) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(w, &e);
    };
    if (c == kClick) {
        // Button 1 pressed and let go in the middle of the canvas.
        const QPointF at(w->width() / 2.0, w->height() / 2.0);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(w, &e);
        }
    } else if (c == '\x1b') send(Qt::Key_Escape, {});
    else if (c == '\b') send(Qt::Key_Backspace, {});
    else if (c == '\n') send(Qt::Key_Return, "\r");
    else if (c < 0x80) send(std::toupper(static_cast<int>(c)), QString(QChar(char16_t(c))));
    else send(Qt::Key_unknown, QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1));
}

void type_next() {
    Typist& t = *typist;
    if (t.key == t.steps[t.step].size()) {
        t.look(t.step++);
        t.key = 0;
        if (t.step == t.steps.size()) {
            cmd_hooks().wait_for_event = nullptr;
            return;
        }
        if (t.steps[t.step].empty()) return;  // looked at again at the next wait
    }
    // One key per character, read by the rule of a text's bytes: a UTF-8
    // sequence is one letter, any other byte its Latin-1 letter.
    const std::string& keys = t.steps[t.step];
    unsigned c;
    t.key += gfxTextChar(keys.data() + t.key, keys.size() - t.key, &c);
    type_key(c);
}

void WindowCommands::run_typed(Typist& t) {
    typist = &t;
    cmd_hooks().wait_for_event = type_next;
    run();
    cmd_hooks().wait_for_event = nullptr;
    typist = nullptr;
}

// A refused keystroke leaves the line holding only what was taken, and its
// message standing until the next key that is taken: a blank right after it
// completes nothing, Escape leaves no letter behind for the next command's
// echo (nor for the recording made from it), and a key taken again hides
// the message.
TEST_F(WindowCommands, ARefusedKeystrokeLeavesTheLineWithWhatWasTakenAndItsMessageStanding) {
    const std::string fo = "No keyword here begins with fo; type ? to list the keywords.";
    const std::string zq = "No keyword here begins with zq; type ? to list the keywords.";
    struct Step {
        const char* keys;
        std::string label;  // the prompt label after them ("": hidden)
        const char* echo;   // the echo line after them
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        const char* recorded;  // the last command line recorded
    } cases[] = {
        {"blank after the refusal",
         {{"fo", fo, "F"}, {" ", fo, "F"}, {"\b", "", ""}, {"fi", "", "Fi"}, {" ", "", "Find "}, {"\x1b", "", ""}},
         ""},
        {"escape after the refusal", {{"zq", zq, "Z"}, {"\x1b", "", ""}, {"zoom extents :", "", ""}}, "Zoom Extents :"},
        {"escape and backspace",
         {{"zq", zq, "Z"}, {"\x1b\b", "", ""}, {"draw line : 0,0 50,50 \n", "", ""}},
         "DRaw LINE :"},
    };
    for (const Case& c : cases) {
        SetUp();
        Typist t;
        for (const Step& s : c.steps) t.steps.push_back(s.keys);
        t.look = [&](size_t i) {
            const Step& s = c.steps[i];
            EXPECT_EQ(label_shown(), s.label) << c.name << ", after \"" << s.keys << "\"";
            std::string echo = echo_line_text();
            echo.erase(std::remove(echo.begin(), echo.end(), '\x1b'), echo.end());
            EXPECT_EQ(echo, s.echo) << c.name << ", after \"" << s.keys << "\"";
        };
        run_typed(t);
        EXPECT_EQ(t.step, c.steps.size()) << c.name;
        EXPECT_STREQ(last_command(), c.recorded) << c.name;
        const std::string text = console();
        if (*c.recorded) {
            EXPECT_NE(text.find(std::string("Command: ") + c.recorded), std::string::npos) << c.name << "\n" << text;
        }
    }
}

// A letter outside ASCII typed into a text is stored in UTF-8 and echoed as
// that letter; Backspace takes back one character as it shows, and the text
// drawn is what the echo showed.
TEST_F(WindowCommands, ALatin1LetterTypedEchoesAsItselfAndBackspaceTakesOneCharacter) {
    struct Step {
        const char* keys;
        const char* shown;  // the end of the console's last line after them (UTF-8)
    };
    const std::vector<Step> steps = {
        {"draw text string q\xE9q", "STRing q\xC3\xA9q"}, {"\b", "STRing q\xC3\xA9"}, {"\b", "STRing q"},
        {"\xB0\xB5", "STRing q\xC2\xB0\xC2\xB5"},  // degree and micro signs
        {"\b\xE9", "STRing q\xC2\xB0\xC3\xA9"},           {" : 10,10 \n", ""},
    };
    Typist t;
    for (const Step& s : steps) t.steps.push_back(s.keys);
    t.look = [&](size_t i) {
        if (!*steps[i].shown) return;
        const std::string text = console();
        const std::string last = text.substr(text.rfind('\n') + 1);
        const std::string shown = steps[i].shown;
        EXPECT_TRUE(last.size() >= shown.size() && last.compare(last.size() - shown.size(), shown.size(), shown) == 0)
            << "after \"" << steps[i].keys << "\": " << last;
    };
    run_typed(t);
    EXPECT_EQ(t.step, steps.size());
    const std::vector<int> texts = entities(EntityType::TEXT);
    ASSERT_EQ(texts.size(), 1u) << console();
    EXPECT_EQ(dbVisibleText(drawing_context, texts[0]), "q\xC2\xB0\xC3\xA9");
    EXPECT_NE(console().find("STRing q\xC2\xB0\xC3\xA9 :"), std::string::npos) << console();
}

// Texts with a letter outside ASCII, typed or held as its Latin-1 byte,
// show as that letter: a refused word in the prompt label (the letter whole),
// a prompt in the status bar's prompt field, and the console log holds it
// in UTF-8, Backspace taking back the whole character there.
TEST_F(WindowCommands, ALatin1LetterShowsAsItselfInTheLabelTheStatusBarAndTheLog) {
    const std::string refusal = "No keyword here begins with \xC3\xA9; type ? to list the keywords.";
    QTemporaryDir dir;
    const std::string log = dir.filePath("log.txt").toStdString();
    const auto status_prompt = [] {
        auto* l = gfxQWidget(status_bar)->findChild<QLabel*>("status_prompt");
        return l ? l->text().toStdString() : std::string("no status prompt");
    };
    Typist t;
    t.steps = {"record console file " + log + " :\n\xE9",
               "\x1b",
               "draw text string a\xE9\b\xB5 : 10,10 \n",
               "record console stop :\n",
               "\u20ac",
               "\x1b"};
    std::vector<std::string> labels;
    t.look = [&](size_t) { labels.push_back(label_shown()); };
    run_typed(t);
    ASSERT_EQ(labels.size(), t.steps.size()) << console();
    EXPECT_EQ(labels[0], refusal);
    EXPECT_EQ(labels[4], "No keyword here begins with \u20ac; type ? to list the keywords.");  // three bytes, whole
    QFile file(QString::fromStdString(log));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << log;
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(QString::fromUtf8(bytes).toUtf8(), bytes) << "not UTF-8: " << bytes.toStdString();
    EXPECT_TRUE(bytes.contains("STRing a\xC2\xB5 :")) << bytes.toStdString();
    // The prompt field shows its newest text at the latest a moment later.
    gfxSetStatusString(status_bar, "Caf\xE9 Sch\xC3\xB6n ?");
    QElapsedTimer waited;
    waited.start();
    while (status_prompt() != "Caf\xC3\xA9 Sch\xC3\xB6n ?" && waited.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(status_prompt(), "Caf\xC3\xA9 Sch\xC3\xB6n ?");
}

// Letters typed at the console go into the input in UTF-8, as they do in a
// dialog's field: a letter from À to ß or × followed by a sign such as ½ or
// ± stays two letters (their Latin-1 bytes would make one foreign one), a
// letter beyond Latin-1 can be typed, and one Backspace takes one letter.
// The text stored, measured, and read back from the XML and the DXF export
// (by ezdxf) is the one typed.
TEST_F(WindowCommands, LettersTypedAtTheConsoleAreStoredInUtf8AsTyped) {
    struct Case {
        std::string typed;
        size_t letters;
    } cases[] = {
        {"2\u00d7\u00bd", 3}, {"Stra\u00dfe\u00b15", 8}, {"\u00d8\u00bd", 2}, {"\u20ac", 1}, {"\u00e9\u00f6", 2},
    };
    const auto console_ends_with = [](const std::string& end) {
        const std::string text = console();
        const std::string last = text.substr(text.rfind('\n') + 1);
        return last.size() >= end.size() && last.compare(last.size() - end.size(), end.size(), end) == 0;
    };
    for (const Case& c : cases) {
        SetUp();
        QTemporaryDir dir;
        const std::string xml = dir.filePath("t.xml").toStdString(), dxf = dir.filePath("t.dxf").toStdString();
        const std::string last = c.typed.substr(c.typed.size() - gfxTextLastCharSize(c.typed));
        const std::string before = c.typed.substr(0, c.typed.size() - last.size());
        Typist t;
        t.steps = {"draw text string " + c.typed, "\b", last + " : 10,10 \n",
                   "output xml file " + xml + " :\noutput dxf file " + dxf + " :\n"};
        t.look = [&](size_t i) {
            if (i < 2) {
                const std::string shown = "STRing " + (i == 0 ? c.typed : before);
                EXPECT_TRUE(console_ends_with(shown)) << c.typed << " after step " << i << ": " << console();
            }
        };
        run_typed(t);
        ASSERT_EQ(t.step, t.steps.size()) << c.typed;
        const std::vector<int> texts = entities(EntityType::TEXT);
        ASSERT_EQ(texts.size(), 1u) << c.typed << "\n" << console();
        const std::string stored = dbVisibleText(drawing_context, texts[0]);
        EXPECT_EQ(stored, c.typed);
        // Drawn as many letters wide as typed.
        TextParameters params{};
        ASSERT_TRUE(recordRead(dbGetSrec(drawing_context, texts[0], RecordType::TEXT_PARAMETERS, 0, 1), &params));
        double w = 0, h = 0, letters_w = 0;
        ASSERT_TRUE(dbGetTextExtents(drawing_context, stored.c_str(), &params, &w, &h));
        ASSERT_TRUE(dbGetTextExtents(drawing_context, std::string(c.letters, 'x').c_str(), &params, &letters_w, &h));
        EXPECT_DOUBLE_EQ(w, letters_w) << c.typed;
        QFile x(QString::fromStdString(xml));
        ASSERT_TRUE(x.open(QIODevice::ReadOnly)) << console();
        EXPECT_TRUE(x.readAll().contains(("<text>" + c.typed + "</text>").c_str())) << c.typed;
        if (ezdxf_python().empty()) continue;
        int status = 0;
        const std::string read = run_ezdxf(dir.path().toStdString(),
                                           "from ezdxf import recover\ndoc, auditor = recover.readfile('" + dxf +
                                               "')\nfor e in doc.modelspace().query('TEXT'):\n"
                                               "    print(e.dxf.text.encode('utf-8').hex())\n",
                                           &status);
        EXPECT_EQ(status, 0) << read;
        EXPECT_EQ(read, QByteArray::fromStdString(c.typed).toHex().toStdString() + "\n") << c.typed;
    }
}

// A file name typed at the console names the file in UTF-8, so the file
// dialog lists it under the name typed and choosing it there opens it.
TEST_F(WindowCommands, AFileNameTypedAtTheConsoleIsListedByTheFileDialog) {
    QTemporaryDir dir;
    const std::string name = "typed_\u00e4\u00df.vzd";
    Typist t;
    t.steps = {"draw line : 0,0 10,10 \n", "saveas graphic file " + dir.path().toStdString() + "/" + name + " :\n"};
    t.look = [](size_t) {};
    run_typed(t);
    const QStringList listed = QDir(dir.path()).entryList({"*.vzd"}, QDir::Files);
    EXPECT_EQ(listed, QStringList{QString::fromStdString(name)}) << console();
    // The name the dialog hands over opens that file.
    SetUp();
    const std::string chosen = QDir(dir.path()).filePath(listed.value(0)).toUtf8().toStdString();
    queue_string(("Open Graphic File \"" + chosen + "\" :\n").c_str());
    run();
    EXPECT_EQ(entities(EntityType::LINE).size(), 1u) << console();
}

// Find and Replace of the text-edit dialog finds a letter typed at the
// console, the find text being typed into its field.
TEST_F(WindowCommands, FindAndReplaceFindsALetterTypedAtTheConsole) {
    Typist t;
    t.steps = {"draw text string Gr\u00fcn : 10,10 \n"};
    t.look = [](size_t) {};
    run_typed(t);
    gfxQueueTestAnswer("find=\u00fc;replace=ue;Replace All;Apply");
    queue_string("Edit Text : X 11 Y 11 \n");
    run();
    const std::vector<int> texts = entities(EntityType::TEXT);
    ASSERT_EQ(texts.size(), 1u) << console();
    EXPECT_EQ(dbVisibleText(drawing_context, texts[0]), "Gruen") << console();
}

// A word of a replayed or queued line in UTF-8 that is refused goes from the
// echo whole, a character at a time as it shows, and nothing before it.
TEST_F(WindowCommands, ARefusedWordInUtf8IsTakenBackWhole) {
    at_wait = [] {
        console();  // the word shows while the program waits
        queue_string(" ");
        cmd_hooks().wait_for_event = wait_once;
        at_wait = [] { queue_string("5 : 100,200 300,50 \n"); };
    };
    cmd_hooks().wait_for_event = wait_once;
    queue_string("Draw Line Layer \xC3\xB6\xE2\x82\xAC");
    run();
    cmd_hooks().wait_for_event = nullptr;
    ASSERT_EQ(entities(EntityType::LINE).size(), 1u) << console();
    const std::string text = console();
    EXPECT_NE(text.find("DRaw LINE LAyer 5 :"), std::string::npos) << text;
    EXPECT_EQ(std::string(last_command()).find("LAyer 5 :"), std::string(last_command()).size() - 9) << last_command();
}

// A refusal at a pick prompt stands until the first input the pick takes:
// a click in the canvas, a character of a number or of a keyword, and that
// brings the pick's own prompt back; a further refused key keeps the
// message, and the pick goes on with what was taken.
TEST_F(WindowCommands, ARefusalAtAPickGoesWithTheFirstInputTakenAndThePromptComesBack) {
    const std::string pick = "Pick the points of the line.";
    const std::string q = "No keyword here begins with q; type ? to list the keywords.";
    struct Case {
        const char* name;
        const char* taken;  // the input taken after the refusal
        const char* rest;   // what ends the pick
        size_t lines;       // lines drawn
    } cases[] = {
        {"a click", "\x01", "X 10 Y 10 \n", 1},
        {"a number", ".", "5,7 X 10 Y 10 \n", 1},
        {"a keyword", "X", " 30 Y 10 X 10 Y 10 \n", 1},
        {"a refused key, then one taken", "qX", " 30 Y 10 X 10 Y 10 \n", 1},
    };
    for (const Case& c : cases) {
        SetUp();
        Typist t;
        t.steps = {"draw line :", "q", c.taken, c.rest};
        std::vector<std::string> seen;
        t.look = [&](size_t) { seen.push_back(label_shown()); };
        run_typed(t);
        ASSERT_EQ(seen.size(), 4u) << c.name;
        EXPECT_EQ(seen[0], pick) << c.name;
        EXPECT_EQ(seen[1], q) << c.name << ": the refusal";
        EXPECT_EQ(seen[2], pick) << c.name << ": after \"" << c.taken << "\"";
        EXPECT_EQ(entities(EntityType::LINE).size(), c.lines) << c.name << "\n" << console();
        EXPECT_EQ(label_shown(), "") << c.name << ": after the pick";
    }
}

// A command started from the toolbar while another's dialog is open closes
// that dialog with the line it gives up: once the new command has run no
// dialog is left on screen.
TEST_F(WindowCommands, AToolbarCommandClosesTheDialogOfTheLineItReplaces) {
    const auto dialog = [](const char* title) -> QWidget* {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->objectName() == "mod_menu" && w->windowTitle() == title) return w;
        return nullptr;
    };
    const auto execute = [](QWidget* top) {
        QWidget* bar = top ? top->findChild<QWidget*>("buttons", Qt::FindDirectChildrenOnly) : nullptr;
        if (auto* b = bar ? bar->findChild<QAbstractButton*>("Execute") : nullptr) b->click();
    };
    Typist t;
    t.steps = {"", "", ""};
    t.look = [&](size_t i) {
        switch (i) {
        case 0:
            ASSERT_NE(dialog("Draw Circle"), nullptr);
            click_toolbar("box");
            break;
        case 1:
            EXPECT_EQ(dialog("Draw Circle"), nullptr) << "beside the Draw Box dialog";
            ASSERT_NE(dialog("Draw Box"), nullptr);
            // A box needs its size: typed into its fields, key by key.
            for (const char* row : {"width", "height"}) {
                QLineEdit* field = nullptr;
                for (QWidget* w : dialog("Draw Box")->findChildren<QWidget*>())
                    if (w->objectName().compare(row, Qt::CaseInsensitive) == 0)
                        field = w->findChild<QLineEdit*>("vfield");
                ASSERT_NE(field, nullptr) << row;
                for (QChar c : QString("10")) {
                    QKeyEvent key(QEvent::KeyPress, c.unicode(), Qt::NoModifier, QString(c));
                    QApplication::sendEvent(field, &key);
                }
            }
            execute(dialog("Draw Box"));
            queue_string("100,50 \n");  // where the box goes
            break;
        default:
            EXPECT_EQ(dialog("Draw Circle"), nullptr) << "after Draw Box";
            EXPECT_EQ(dialog("Draw Box"), nullptr);
            break;
        }
    };
    click_toolbar("circle");
    run_typed(t);
    EXPECT_EQ(t.step, t.steps.size());
    EXPECT_EQ(entities(EntityType::STRING).size(), 1u) << console();  // the box
    EXPECT_EQ(entities(EntityType::ARC).size(), 0u);
}

// What the window showed while a pick waited for the user.
struct Waiting {
    GfxDynamicsState dynamics{};
    double extents[4] = {0, 0, 0, 0};  // of the dragged element, in its own place
    int waits = 0;
};
Waiting waiting;
const char* rest_of_input = nullptr;

// The reader found no input: note what is shown, then give the rest.
void look_and_go_on() {
    ++waiting.waits;
    gfxGetDynamics(drawing_display(), &waiting.dynamics);
    if (waiting.dynamics.active == 1 && waiting.dynamics.element)
        gfxGetElementExtents(drawing_display(), waiting.dynamics.element, waiting.extents);
    queue_string(rest_of_input ? rest_of_input : "");
    rest_of_input = nullptr;
    cmd_hooks().wait_for_event = nullptr;
}

// After the base point of Move Entity the ghost of the picked entities, with
// the base point at its origin, follows the pointer; it is gone afterwards.
TEST_F(WindowCommands, MoveDragsTheGhostOfThePickedEntitiesAfterTheBasePoint) {
    struct Case {
        const char* name;
        const char* pick;   // the entities and the base point
        bool ghost;         // a ghost follows the pointer
        double extents[4];  // the ghost's, about the base point
    } cases[] = {
        {"one entity: its copy", "Move Entity : X 300 Y 250 : X 300 Y 250 ", true, {-100, -50, 100, 50}},
        {"several: the box round them",
         "Move Entity : X 300 Y 250 X 250 Y 375 : X 300 Y 250 ",
         true,
         {-100, -50, 100, 150}},
        {"drag off", "Move Entity Drag Off : X 300 Y 250 : X 300 Y 250 ", false, {}},
    };
    for (const Case& c : cases) {
        SetUp();
        queue_string("Draw Line : X 200 Y 200 X 400 Y 300 \nDraw Line : X 200 Y 350 X 300 Y 400 \n");
        queue_string(c.pick);
        waiting = Waiting{};
        rest_of_input = "X 500 Y 450 \n";
        cmd_hooks().wait_for_event = look_and_go_on;
        run();
        ASSERT_EQ(waiting.waits, 1) << c.name;
        EXPECT_EQ(waiting.dynamics.active == 1 && waiting.dynamics.kind == GFX_DYN_ELEMENT, c.ghost) << c.name;
        for (int i = 0; c.ghost && i < 4; ++i) EXPECT_NEAR(waiting.extents[i], c.extents[i], 1.0) << c.name << i;
        // The picked entities moved by (200, 200); the ghost is gone.
        const std::vector<int> lines = entities(EntityType::LINE);
        ASSERT_EQ(lines.size(), 2u) << c.name;
        EXPECT_EQ(points(lines[0])[0].x, 400) << c.name;
        EXPECT_EQ(entities(EntityType::STRING).size(), 0u) << c.name;
        GfxDynamicsState after{};
        gfxGetDynamics(drawing_display(), &after);
        EXPECT_EQ(after.active, 0) << c.name;
    }
}

// Whether the entity shows in the highlight colour, on the canvas as the
// last command left it and in a full render of the same view.
bool shown_highlighted(int entity, Point2 at) {
    GfxDisplay d = drawing_display();
    double sx = 0, sy = 0;
    gfxModelToScreen(d, 0, dbEntityViewport(drawing_context, entity), at.x, at.y, &sx, &sy);
    const uint32_t bgr = gfxGetDisplayColour(d, GFX_COLOUR_HIGHLIGHT);
    const QColor want(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
    QImage back = lumview_back_buffer(d, 0);
    QImage full(back.size(), QImage::Format_RGB32);
    {
        QPainter p(&full);
        lumview_render(d, 0, p, full.width(), full.height());
    }
    auto has = [&](const QImage& img) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (QColor(img.pixel(int(sx) + dx, int(sy) + dy)).rgb() == want.rgb()) return true;
        return false;
    };
    return has(back) && has(full);
}

// Verify Network says what it traced, and its highlight stays after the
// command until the next command begins.
TEST_F(WindowCommands, VerifyNetworkPrintsTheNetAndKeepsItsHighlightUntilTheNextCommand) {
    queue_string("Draw Terminal : X 100 Y 100 X 300 Y 100 \nDraw Netline : X 100 Y 100 X 300 Y 100 \n");
    run();
    const std::vector<int> terminals = entities(EntityType::TERMINAL);
    const std::vector<int> netlines = entities(EntityType::NETLINE);
    ASSERT_EQ(terminals.size(), 2u) << console();
    ASSERT_EQ(netlines.size(), 1u) << console();
    const Point2 middle{200, 100};
    EXPECT_FALSE(shown_highlighted(netlines[0], middle));

    queue_string("Verify Network : X 200 Y 100 \n");
    run();
    const std::string said = "Network: 1 netline, 2 terminals; it starts at terminal " + std::to_string(terminals[0]) +
                             " and ends at terminal " + std::to_string(terminals[1]) + ".";
    EXPECT_NE(console().find(said), std::string::npos) << console();
    EXPECT_TRUE(shown_highlighted(netlines[0], middle)) << "after Verify Network";
    // A view change redraws everything: the highlight stays.
    redraw_all();
    settle();
    EXPECT_TRUE(shown_highlighted(netlines[0], middle)) << "after a redraw";

    queue_string("Draw Line : X 0 Y 0 X 10 Y 10 \n");
    run();
    EXPECT_FALSE(shown_highlighted(netlines[0], middle)) << "after the next command";
}

// Print turns the page to the sheet's orientation, and the sheet fills the
// page whatever the window shows.
TEST_F(WindowCommands, PrintTurnsThePageToTheSheetWhichFillsIt) {
    struct Case {
        const char* name;
        const char* sheet;
        bool landscape;
    } cases[] = {
        {"A1 landscape", "Define Sheet Custom Width 841 Height 594 :\n", true},
        {"A1 portrait", "Define Sheet Custom Width 594 Height 841 :\n", false},
    };
    for (const Case& c : cases) {
        SetUp();
        queue_string(c.sheet);
        queue_string("Zoom Drawing :\n");
        run();
        const ViewportData* sheet = dbViewport(drawing_context, 0);
        ASSERT_NE(sheet, nullptr);
        ASSERT_EQ(sheet->width > sheet->height, c.landscape) << c.name << console();
        QTemporaryDir dir;
        const QString path = dir.filePath("sheet.pdf");
        gfxQueueTestAnswer(path.toUtf8().constData());
        queue_string("Print Drawing :\n");
        run();
        QFile pdf(path);
        ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << c.name;
        const QString text = QString::fromLatin1(pdf.readAll());
        const QRegularExpressionMatch box = QRegularExpression("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]").match(text);
        ASSERT_TRUE(box.hasMatch()) << c.name;
        const double page_w = box.captured(1).toDouble(), page_h = box.captured(2).toDouble();
        EXPECT_EQ(page_w > page_h, c.landscape) << c.name << ": page " << page_w << " x " << page_h;
        // The page's picture: the sheet's frame reaches (nearly) its edges.
        QImage page(int(page_w), int(page_h), QImage::Format_RGB32);
        page.fill(Qt::white);
        {
            QPainter p(&page);
            plot_redraw(&p, page.width(), page.height(), nullptr);
        }
        int x0 = page.width(), y0 = page.height(), x1 = -1, y1 = -1;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (qGray(page.pixel(x, y)) < 128) {
                    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
                }
        EXPECT_GE(x1 - x0, 0.95 * page.width()) << c.name;
        EXPECT_GE(y1 - y0, 0.95 * page.height()) << c.name;
    }
}

}  // namespace
