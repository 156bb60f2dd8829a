// Test mode: the switch, the queue of scripted answers and the trace lines
// a headless run prints for what it would have shown.
#include "platform/lumwin/testmode.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "platform/lumwin/lumwin.h"

namespace {

struct Answers {
    int mode = -1;  // -1: not yet read from the environment
    bool loaded = false;
    std::deque<std::string> queue;
};

Answers& answers() {
    static Answers a;
    return a;
}

// The environment's answers, once, ahead of any queued by the program.
void load() {
    Answers& a = answers();
    if (a.loaded) return;
    a.loaded = true;
    const char* e = std::getenv("QUARN_TEST_ANSWERS");
    if (!e) return;
    std::string cur;
    for (const char* c = e; *c; ++c) {
        if (*c == ',') {
            a.queue.push_back(cur);
            cur.clear();
        } else {
            cur += *c;
        }
    }
    if (!cur.empty()) a.queue.push_back(cur);
}

}  // namespace

namespace testmode {

bool on() {
    Answers& a = answers();
    if (a.mode < 0) {
        const char* e = std::getenv("QUARN_TEST_MODE");
        a.mode = (e && *e && std::strcmp(e, "0") != 0) ? 1 : 0;
        if (std::getenv("QUARN_TEST_ANSWERS")) a.mode = 1;
    }
    return a.mode == 1;
}

bool next_answer(std::string& out) {
    load();
    Answers& a = answers();
    if (a.queue.empty()) return false;
    out = a.queue.front();
    a.queue.pop_front();
    return true;
}

bool is_yes(const std::string& answer) {
    size_t b = 0, e = answer.size();
    while (b < e && std::isspace(static_cast<unsigned char>(answer[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(answer[e - 1]))) --e;
    std::string t;
    for (size_t i = b; i < e; ++i) t += static_cast<char>(std::tolower(static_cast<unsigned char>(answer[i])));
    return t == "yes" || t == "y" || t == "ok" || t == "1";
}

}  // namespace testmode

void gfxSetTestMode(int on) { answers().mode = on ? 1 : 0; }
int gfxTestMode() { return testmode::on() ? 1 : 0; }
void gfxQueueTestAnswer(const char* answer) {
    // The environment's answers come first.
    load();
    answers().queue.push_back(answer ? answer : "");
}
void gfxClearTestAnswers() {
    answers().queue.clear();
    answers().loaded = true;
}
void gfxTestTrace(const char* what, const char* text) {
    if (!testmode::on()) return;
    std::fprintf(stderr, "quarn-test: %s %s\n", what ? what : "", text ? text : "");
    std::fflush(stderr);
}
