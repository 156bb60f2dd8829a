// The message-box builtins, answered by the widget layer's test mode.
#include "kmac_test_support.h"

#include "macro/kmac_adapter.h"
#include "platform/lumwin/lumwin.h"

#include <gtest/gtest.h>

TEST(KmacDialogs, MessageBoxBuiltinsTakeTheAnswer) {
    kmac_install_dialog_builtins();
    gfxSetTestMode(1);
    // The answers are used in order: "no" makes the first ok_or_cancel 0 and "yes" makes the
    // second 1. They are queued before the evaluation, so no box waits for a user. ok gives 0.
    gfxQueueTestAnswer("no");
    gfxQueueTestAnswer("yes");
    testing::internal::CaptureStdout();
    std::string printed = kmac_test::print_of(
        "ok_or_cancel(\"Go on?\", 0), ok_or_cancel(\"Sure?\", 1), ok(\"Done\", 0)");
    std::string failures = testing::internal::GetCapturedStdout();
    gfxSetTestMode(0);
    EXPECT_EQ(printed, "0 1 0");
    EXPECT_EQ(failures.find("KMAC: function call"), std::string::npos) << failures;
}
