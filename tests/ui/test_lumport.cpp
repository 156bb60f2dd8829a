// The message port: its arguments and its bounded message buffer.
#include <gtest/gtest.h>

#include <string>

#include "platform/lumport/lumport.h"

// Builds one port from a fixed argument list with a 10-byte limit, then fills, drains and refills
// its buffer to show that messages stay whole, leave in posting order and give their room back.
TEST(MessagePort, KeepsArgumentsAndBoundsItsBuffer) {
    char a0[] = "quarn", a1[] = "my plan.vzd";
    char* argv[] = {a0, a1, nullptr};
    tcplMsgPort port(2, argv, 10, 1, 0, 1);
    EXPECT_EQ(port.name(), "quarn");
    ASSERT_EQ(port.arguments().size(), 2u);
    EXPECT_EQ(port.arguments()[1], "my plan.vzd");
    EXPECT_TRUE(port.receives());
    EXPECT_FALSE(port.remote());
    EXPECT_TRUE(port.primary());

    EXPECT_TRUE(port.post("abcdef"));
    EXPECT_FALSE(port.post("ghijk"));  // 6 + 5 would pass the 10-byte limit
    // The refused message took no room, so 6 + 4 lands exactly on the limit and is accepted.
    EXPECT_TRUE(port.post("ghij"));
    EXPECT_FALSE(port.post(std::string(11, 'x')));
    EXPECT_EQ(port.pending_bytes(), 10u);
    std::string m;
    ASSERT_TRUE(port.take(m));
    EXPECT_EQ(m, "abcdef");
    ASSERT_TRUE(port.take(m));
    EXPECT_EQ(m, "ghij");
    EXPECT_FALSE(port.take(m));
    EXPECT_EQ(port.pending_bytes(), 0u);
    EXPECT_TRUE(port.post("0123456789"));  // room again
}
