// Loops of calls, formats and appends allocate nothing per round: the same
// macro run twice as many rounds makes (almost) no more allocations.
#include "kmac_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

namespace {

std::atomic<long> allocations{0};

}  // namespace

void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// The allocations of one run of the macro made from `text` with its "ROUNDS"
// replaced by the number of rounds.
long allocations_of(std::string text, int rounds) {
    text.replace(text.find("ROUNDS"), 6, std::to_string(rounds));
    std::string path = kmac_test::write_file(text);
    char buffer[4096];
    long before = allocations;
    EXPECT_EQ(kmac::kmac_load_file(path.c_str(), buffer, sizeof buffer), 0) << buffer;
    while (kmac::kmac_next_command_line()) {
    }
    return allocations - before;
}

}  // namespace

TEST(KmacAllocations, LoopsAllocateNothingPerRound) {
    struct Case {
        const char* name;
        const char* macro;
        long slack;
    };
    const Case cases[] = {
        {"arithmetic", "for ROUNDS, i\nx = x + i * 2\ny -= 1\nend\ndone\n", 0},
        {"proc calls with numbers and a text",
         "main\ns = \"abc\"\nfor ROUNDS, i\ncall f(s, i, t)\nend\ndone\nfinish\nproc f(a, k, b)\nb = k + 1\nfinish\n",
         0},
        {"formats", "for ROUNDS, i\nt = formatr(\"%.2f\", i * 0.5)\nu = formati(\"%d\", i)\nend\ndone\n", 0},
        {"appends grow the text geometrically", "s = \"\"\nfor ROUNDS\ns = s + \"xy\"\ns += \"z\"\nend\ndone\n", 24},
    };
    for (const Case& c : cases) {
        long once = allocations_of(c.macro, 2000);
        long twice = allocations_of(c.macro, 4000);
        EXPECT_LE(twice - once, c.slack) << c.name << ": " << once << " then " << twice;
    }
}
