// Sleeping, the data-folder look-up, the path helper and the opening of
// files named by the user.
#include "platform/lumsys/lumsys.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

void gfxSleep(int seconds) {
    // Zero and negative counts return at once without giving up the thread.
    if (seconds <= 0) return;
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
}

namespace {

// The error_code form turns a failed look-up into false instead of an exception, so a missing or
// unreachable path simply counts as no folder.
bool is_folder(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

// A non-empty QUARN_DATA decides alone: if it names no folder the result is empty and the places
// near the executable are not tried. Otherwise an executable /opt/q/bin/tool leads to
// /opt/q/bin/data, then /opt/q/data.
std::string find_data_folder() {
    const char* env = std::getenv("QUARN_DATA");
    if (env && *env) return is_folder(env) ? std::string(env) : std::string();
    std::error_code ec;
    // The link names the running executable, so the search does not depend on the working
    // directory.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return std::string();
    const fs::path dir = exe.parent_path();
    const fs::path beside = dir / "data";
    if (is_folder(beside)) return beside.string();
    const fs::path above = (dir / ".." / "data").lexically_normal();
    if (is_folder(above)) return above.string();
    return std::string();
}

}  // namespace

const char* get_gfxdata() {
    // Every folder ever reported is kept, so a text handed out earlier stays
    // valid even when the environment names another folder later.
    static std::mutex lock;
    static std::set<std::string> reported;
    std::lock_guard<std::mutex> guard(lock);
    std::string found = find_data_folder();
    if (found.empty()) return nullptr;
    // A folder found again yields the element already stored, and later inserts never move a set's
    // elements, so the pointer stays good.
    return reported.insert(std::move(found)).first->c_str();
}

// An absolute name wins over the folder, and an empty side gives back the other one. With
// backslashes turned first, "a\b//" and "c" give "a/b/c".
std::string path_join(std::string_view folder, std::string_view name) {
    auto slashes = [](std::string_view s) {
        std::string out(s);
        for (char& c : out)
            if (c == '\\') c = '/';
        return out;
    };
    std::string n = slashes(name);
    if (!n.empty() && n[0] == '/') return n;
    std::string f = slashes(folder);
    if (f.empty()) return n;
    if (n.empty()) return f;
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    // The root keeps its single slash in the loop above, so "/" and "x" give "/x" and not "//x".
    if (f != "/") f += '/';
    return f + n;
}

namespace {

InputFile state_of(const struct stat& sb) {
    if (S_ISREG(sb.st_mode)) return InputFile::regular;
    if (S_ISDIR(sb.st_mode)) return InputFile::folder;
    return InputFile::special;
}

// ENOTDIR means that a parent in the path is no folder, so nothing can exist below it. Other
// errors, such as a refused permission, say nothing about existence.
InputFile state_of_errno(int error) {
    return error == ENOENT || error == ENOTDIR ? InputFile::missing : InputFile::unreadable;
}

}  // namespace

InputFile gfxInputFileState(const char* path) {
    if (!path || !*path) return InputFile::missing;
    struct stat sb {};
    if (stat(path, &sb) != 0) return state_of_errno(errno);
    return state_of(sb);
}

const char* gfxInputFileProblem(InputFile state) {
    switch (state) {
    case InputFile::regular: return "";
    case InputFile::missing: return "does not exist";
    case InputFile::folder: return "is a folder";
    case InputFile::special: return "is not a regular file";
    case InputFile::unreadable: break;
    }
    return "cannot be read";
}

// The type is taken from the open descriptor and not from the path, so it describes the very file
// that will be read. A stream comes back only for a regular file, and the caller closes it with
// fclose.
std::FILE* gfxOpenInputFile(const char* path, const char* mode, InputFile* state) {
    InputFile dummy;
    InputFile& st = state ? *state : dummy;
    if (!path || !*path) {
        st = InputFile::missing;
        return nullptr;
    }
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        st = state_of_errno(errno);
        return nullptr;
    }
    struct stat sb {};
    st = fstat(fd, &sb) == 0 ? state_of(sb) : InputFile::unreadable;
    // Non-blocking mode was wanted for the open alone and is taken off before the stream reads.
    const int flags = fcntl(fd, F_GETFL);
    if (st == InputFile::regular && (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0))
        st = InputFile::unreadable;
    std::FILE* f = st == InputFile::regular ? fdopen(fd, mode && *mode ? mode : "rb") : nullptr;
    // Without a stream the descriptor still belongs to this function; once fdopen succeeds, fclose
    // releases both.
    if (!f) {
        if (st == InputFile::regular) st = InputFile::unreadable;
        close(fd);
    }
    return f;
}

// An empty file is a success with empty text. After a read error the part already gathered is
// dropped, so a false result always leaves out empty.
bool gfxReadInputFile(const char* path, std::string* out, InputFile* state) {
    InputFile dummy;
    InputFile& st = state ? *state : dummy;
    out->clear();
    std::FILE* f = gfxOpenInputFile(path, "rb", &st);
    if (!f) return false;
    char block[8192];
    for (size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) out->append(block, n);
    const bool failed = std::ferror(f) != 0;
    // Saved because fclose may change errno before the caller sees it.
    const int error = errno;
    std::fclose(f);
    if (!failed) return true;
    out->clear();
    st = InputFile::unreadable;
    errno = error;
    return false;
}
