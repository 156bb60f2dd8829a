// Test mode: the scripted answers that stand in for every modal question in
// headless runs, kept apart from the widgets that would ask them.
//
// Test mode is on with the environment variable QUARN_TEST_MODE (any value
// but "0"), with QUARN_TEST_ANSWERS, or by gfxSetTestMode. Answers come
// first from QUARN_TEST_ANSWERS (comma-separated, read once), then from
// gfxQueueTestAnswer, in order. The widget layer asks `on()` before opening
// a modal dialog and takes `next_answer` instead. Plain C++, no Qt.
#pragma once

#include <string>

namespace testmode {

bool on();
// The next scripted answer; false when none is queued.
bool next_answer(std::string& out);
// Whether an answer means yes: "yes", "y", "ok" or "1", blanks around and
// case ignored.
bool is_yes(const std::string& answer);

}  // namespace testmode
