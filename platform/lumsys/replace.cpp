// Replacing a file on disk without ever losing the old one (see lumsys.h,
// "Files the program writes").
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/lumsys/lumsys.h"

namespace {

constexpr char kTempInfix[] = ".saving.";
constexpr int kTempRandom = 6;  // mkstemp's XXXXXX
constexpr int kMaxLinkHops = 40;
constexpr size_t kHashLength = 9;  // "~" and eight hex digits

std::string folder_of(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

size_t longest_name(const std::string& folder) {
    const long n = pathconf(folder.c_str(), _PC_NAME_MAX);
    return n > 0 ? static_cast<size_t>(n) : 255;
}

uint32_t name_hash(const std::string& s) {  // FNV-1a
    uint32_t h = 2166136261u;
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h;
}

OutputFile state_of(const struct stat& sb) {
    if (S_ISREG(sb.st_mode)) return OutputFile::writable;
    if (S_ISDIR(sb.st_mode)) return OutputFile::folder;
    if (S_ISFIFO(sb.st_mode)) return OutputFile::fifo;
    if (S_ISCHR(sb.st_mode)) return OutputFile::character_device;
    if (S_ISBLK(sb.st_mode)) return OutputFile::block_device;
    if (S_ISSOCK(sb.st_mode)) return OutputFile::socket;
    return OutputFile::special;
}

// The check of a target whose links were followed.
OutputFile target_state(const std::string& target) {
    struct stat sb {};
    if (stat(target.c_str(), &sb) != 0) return OutputFile::writable;  // a new file
    const OutputFile st = state_of(sb);
    if (st != OutputFile::writable) return st;
    // No write bit at all is read-only for everyone, the superuser too, as
    // editors take it; otherwise the user's own right decides.
    if ((sb.st_mode & 0222) == 0) return OutputFile::read_only;
    if (access(target.c_str(), W_OK) != 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
        return OutputFile::read_only;
    return OutputFile::writable;
}

// Creates and locks a new temporary beside `target`; -1 on failure.
int create_locked_temporary(const std::string& target, std::string* name) {
    const std::string stem = gfxTemporaryStem(target);
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::string tmp = stem + std::string(kTempRandom, 'X');
        int fd = mkstemp(tmp.data());
        if (fd < 0) return -1;
        struct stat by_fd {
        }, by_name{};
        // Between mkstemp and flock a cleaner could have taken the unlocked
        // file for stale and removed it: then the name no longer leads here.
        if (flock(fd, LOCK_EX) == 0 && fstat(fd, &by_fd) == 0 && lstat(tmp.c_str(), &by_name) == 0 &&
            same_file(by_fd, by_name)) {
            *name = tmp;
            return fd;
        }
        close(fd);
    }
    return -1;
}

bool is_temporary_name(const std::string& entry, const std::string& head) {
    if (entry.size() != head.size() + kTempRandom || entry.compare(0, head.size(), head) != 0) return false;
    for (size_t i = head.size(); i < entry.size(); ++i) {
        const char c = entry[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

// Keeps the first error of a replacement and leaves it in errno.
bool failed(FileReplacement* r, int error) {
    if (!r->error) r->error = error ? error : EIO;
    errno = r->error;
    return false;
}

void drop(FileReplacement* r) {
    if (r->stream) std::fclose(r->stream);
    r->stream = nullptr;
    if (!r->temporary.empty()) unlink(r->temporary.c_str());
    r->temporary.clear();
}

}  // namespace

bool gfxPathFits(const std::string& path, size_t* longest) {
    const size_t limit = longest_name(folder_of(path));
    if (longest) *longest = limit;
    if (path.size() >= kPathBufferSize) return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end - start > limit) return false;
        start = end + 1;
    }
    return true;
}

std::string gfxTemporaryStem(const std::string& target) {
    const std::string folder = folder_of(target);
    const std::string base = base_of(target);
    const size_t fixed = sizeof kTempInfix - 1 + kTempRandom;
    const size_t limit = longest_name(folder);
    std::string name = base;
    if (base.size() + fixed > limit) {
        char hash[16];
        std::snprintf(hash, sizeof hash, "~%08x", static_cast<unsigned>(name_hash(base)));
        size_t keep = limit > fixed + kHashLength ? limit - fixed - kHashLength : 0;
        // Cut at the start of a character, not inside one.
        while (keep > 0 && (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80) --keep;
        name = base.substr(0, keep) + hash;
    }
    const size_t slash = target.find_last_of('/');
    return (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + name + kTempInfix;
}

std::string gfxFollowLinks(const char* path, bool* ok) {
    *ok = true;
    std::string p = path ? path : "";
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat sb {};
        if (lstat(p.c_str(), &sb) != 0 || !S_ISLNK(sb.st_mode)) return p;
        std::vector<char> buf(static_cast<size_t>(sb.st_size > 0 ? sb.st_size : PATH_MAX) + 1);
        ssize_t n = readlink(p.c_str(), buf.data(), buf.size());
        if (n <= 0 || static_cast<size_t>(n) >= buf.size()) break;
        std::string to(buf.data(), static_cast<size_t>(n));
        p = to[0] == '/' ? to : folder_of(p) + "/" + to;
    }
    *ok = false;  // a loop of links, or one that cannot be read
    return path ? path : "";
}

OutputFile gfxOutputFileState(const char* path) {
    if (!path || !*path) return OutputFile::bad_link;
    bool ok = true;
    const std::string target = gfxFollowLinks(path, &ok);
    return ok ? target_state(target) : OutputFile::bad_link;
}

const char* gfxOutputFileProblem(OutputFile state) {
    switch (state) {
    case OutputFile::writable: return "";
    case OutputFile::folder: return "is a folder";
    case OutputFile::fifo: return "is a FIFO";
    case OutputFile::character_device: return "is a character device";
    case OutputFile::block_device: return "is a block device";
    case OutputFile::socket: return "is a socket";
    case OutputFile::special: return "is not a regular file";
    case OutputFile::read_only: return "is read-only";
    case OutputFile::bad_link: break;
    }
    return "is a symbolic link that leads nowhere";
}

int gfxRemoveStaleTemporaries(const char* path) {
    if (!path || !*path) return 0;
    bool ok = true;
    const std::string target = gfxFollowLinks(path, &ok);
    if (!ok) return 0;
    const std::string folder = folder_of(target);
    const std::string head = base_of(gfxTemporaryStem(target));
    int removed = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (!is_temporary_name(entry, head)) continue;
        const std::string name = folder + "/" + entry;
        int fd = open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat by_fd {
        }, by_name{};
        // Taking the lock proves that no one is writing it; it is removed
        // only while the name still leads to the file that was locked.
        if (fstat(fd, &by_fd) == 0 && S_ISREG(by_fd.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            lstat(name.c_str(), &by_name) == 0 && same_file(by_fd, by_name) && unlink(name.c_str()) == 0)
            ++removed;
        close(fd);
    }
    return removed;
}

bool gfxBeginReplacement(FileReplacement* r, const char* path, OutputFile* state) {
    OutputFile dummy;
    OutputFile& st = state ? *state : dummy;
    *r = FileReplacement{};
    bool ok = true;
    r->target = gfxFollowLinks(path, &ok);
    st = ok && path && *path ? target_state(r->target) : OutputFile::bad_link;
    if (st != OutputFile::writable) {
        errno = 0;
        return false;
    }
    // Temporaries of earlier writes that were killed mid-write go first.
    gfxRemoveStaleTemporaries(r->target.c_str());
    errno = 0;
    const int fd = create_locked_temporary(r->target, &r->temporary);
    if (fd < 0) return failed(r, errno);
    // Keep the mode of the file being replaced; a new file gets the usual one.
    struct stat sb {};
    mode_t mode = 0666;
    if (stat(r->target.c_str(), &sb) == 0) {
        mode = sb.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode &= ~mask;
    }
    r->stream = fchmod(fd, mode) == 0 ? fdopen(fd, "w") : nullptr;
    if (!r->stream) {
        const int error = errno;
        close(fd);
        drop(r);
        return failed(r, error);
    }
    return true;
}

bool gfxFinishReplacement(FileReplacement* r) {
    if (!r->stream) {
        drop(r);
        return failed(r, 0);
    }
    // A write that failed earlier left its bytes in the buffer: the flush
    // tries them again and so gives the reason.
    errno = 0;
    bool ok = std::fflush(r->stream) == 0 && !std::ferror(r->stream);
    ok = ok && fsync(fileno(r->stream)) == 0;
    int error = ok ? 0 : errno;
    // The target may have become something else meanwhile: a FIFO or a
    // device is never renamed over.
    if (ok && target_state(r->target) != OutputFile::writable) {
        ok = false;
        error = EEXIST;
    }
    // Renamed while still locked, so no cleaner can take it meanwhile.
    if (ok && std::rename(r->temporary.c_str(), r->target.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) unlink(r->temporary.c_str());
    r->temporary.clear();
    errno = 0;
    if (std::fclose(r->stream) != 0 && ok) {
        ok = false;
        error = errno;
    }
    r->stream = nullptr;
    if (!ok) return failed(r, error);
    // Make the rename itself durable.
    if (int dfd = open(folder_of(r->target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    return true;
}

void gfxAbandonReplacement(FileReplacement* r) { drop(r); }

bool gfxReplaceFile(const char* path, const void* data, size_t size, OutputFile* state) {
    FileReplacement r;
    if (!gfxBeginReplacement(&r, path, state)) return false;
    errno = 0;
    if (size && std::fwrite(data, 1, size, r.stream) != size) {
        const int error = errno;
        gfxAbandonReplacement(&r);
        return failed(&r, error);
    }
    return gfxFinishReplacement(&r);
}

std::FILE* gfxOpenOutputFile(const char* path, const char* mode, OutputFile* state) {
    OutputFile dummy;
    OutputFile& st = state ? *state : dummy;
    st = OutputFile::bad_link;
    if (!path || !*path || !mode || !*mode) return nullptr;
    bool ok = true;
    const std::string target = gfxFollowLinks(path, &ok);
    if (!ok) return nullptr;
    st = target_state(target);
    if (st != OutputFile::writable) return nullptr;
    const bool update = std::strchr(mode, '+') != nullptr;
    int flags = (update ? O_RDWR : O_WRONLY) | O_NONBLOCK | O_CLOEXEC;
    if (mode[0] == 'w' || mode[0] == 'a') flags |= O_CREAT;
    if (mode[0] == 'a') flags |= O_APPEND;
    if (mode[0] != 'w' && mode[0] != 'a' && !(mode[0] == 'r' && update)) {
        errno = EINVAL;
        return nullptr;
    }
    // Not cut at the open: a FIFO or a device swapped in after the look
    // above is found on the descriptor first.
    const int fd = open(target.c_str(), flags, 0666);
    if (fd < 0) return nullptr;
    struct stat sb {};
    st = fstat(fd, &sb) == 0 ? state_of(sb) : OutputFile::special;
    const int fl = fcntl(fd, F_GETFL);
    const bool fine = st == OutputFile::writable && fl >= 0 && fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) == 0 &&
                      (mode[0] != 'w' || ftruncate(fd, 0) == 0);
    std::FILE* f = fine ? fdopen(fd, mode) : nullptr;
    if (!f) {
        const int error = errno;
        close(fd);
        errno = error;
    }
    return f;
}

namespace {

// The marker: one line per file, the temporary and the target it replaces,
// separated by a tab.
std::vector<std::pair<std::string, std::string>> marker_lines(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        const size_t tab = line.find('\t');
        if (tab != std::string::npos) out.emplace_back(line.substr(0, tab), line.substr(tab + 1));
        start = end + 1;
    }
    return out;
}

void sync_folder(const std::string& path) {
    if (int dfd = open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
}

}  // namespace

int gfxReplaceTogether(const std::vector<std::pair<std::string, std::string>>& files, const std::string& marker,
                       OutputFile* state) {
    OutputFile dummy;
    OutputFile& st = state ? *state : dummy;
    st = OutputFile::writable;
    std::vector<FileReplacement> r(files.size());
    auto failed = [&](size_t at) {
        const int error = errno;  // the failed call's, for the caller to name
        for (FileReplacement& each : r) drop(&each);
        errno = error;
        return static_cast<int>(at);
    };
    std::string names;
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string& data = files[i].second;
        if (!gfxBeginReplacement(&r[i], files[i].first.c_str(), &st)) return failed(i);
        if ((!data.empty() && std::fwrite(data.data(), 1, data.size(), r[i].stream) != data.size()) ||
            std::fflush(r[i].stream) != 0 || fsync(fileno(r[i].stream)) != 0)
            return failed(i);
        names += r[i].temporary + "\t" + r[i].target + "\n";
    }
    // From here on the new files are the ones that count.
    if (!gfxReplaceFile(marker.c_str(), names.data(), names.size(), &st)) return failed(0);
    int bad = -1;
    for (size_t i = 0; i < r.size(); ++i)
        if (!gfxFinishReplacement(&r[i]) && bad < 0) bad = static_cast<int>(i);
    unlink(marker.c_str());
    sync_folder(marker);
    return bad;
}

int gfxRollForward(const std::string& marker, const std::vector<std::string>& targets) {
    struct stat sb {};
    if (lstat(marker.c_str(), &sb) != 0) return 0;
    std::string text;
    if (!gfxReadInputFile(marker.c_str(), &text)) return -1;
    const auto lines = marker_lines(text);
    // Every line must name a temporary of one of the targets, beside it.
    std::vector<std::string> followed;
    for (const std::string& t : targets) {
        bool ok = true;
        followed.push_back(gfxFollowLinks(t.c_str(), &ok));
    }
    for (const auto& [temporary, target] : lines) {
        bool known = false;
        for (const std::string& t : followed) known = known || t == target;
        if (!known || !is_temporary_name(base_of(temporary), base_of(gfxTemporaryStem(target))) ||
            folder_of(temporary) != folder_of(target))
            return -1;
    }
    int done = 0;
    for (const auto& [temporary, target] : lines) {
        struct stat tb {};
        if (lstat(temporary.c_str(), &tb) != 0) continue;  // renamed before the kill
        if (!S_ISREG(tb.st_mode) || target_state(target) != OutputFile::writable) return -1;
        // A temporary still locked is being put in place by the program that
        // wrote it.
        const int fd = open(temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return -1;
        const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
        const bool moved = free && std::rename(temporary.c_str(), target.c_str()) == 0;
        close(fd);
        if (!free) return 0;
        if (!moved) return -1;
        ++done;
    }
    sync_folder(marker);
    unlink(marker.c_str());
    sync_folder(marker);
    return done;
}
