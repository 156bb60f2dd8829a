// Preloaded into the program by a test (LD_PRELOAD): kills the process with
// SIGKILL at the moment it would rename a file over one whose name ends in
// $QUARN_KILL_AT_RENAME, before the rename happens. With
// $QUARN_KILL_AT_RENAME_SKIP = n the first n such renames go through.
// This is how a test aims a kill at one moment of a writer, as between the
// renames of two files that belong together.
#include <dlfcn.h>
#include <signal.h>

#include <cstdlib>
#include <cstring>

namespace {

bool aimed_at(const char* to) {
    const char* end = std::getenv("QUARN_KILL_AT_RENAME");
    if (!end || !*end || !to) return false;
    const size_t n = std::strlen(to), m = std::strlen(end);
    if (n < m || std::strcmp(to + n - m, end) != 0) return false;
    static long skip = [] {
        const char* s = std::getenv("QUARN_KILL_AT_RENAME_SKIP");
        return s ? std::strtol(s, nullptr, 10) : 0L;
    }();
    return skip-- <= 0;
}

}  // namespace

extern "C" int rename(const char* from, const char* to) {
    using Rename = int (*)(const char*, const char*);
    static const Rename real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    if (aimed_at(to)) raise(SIGKILL);
    return real ? real(from, to) : -1;
}
