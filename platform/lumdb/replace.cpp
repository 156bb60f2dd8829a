// Replacing a file on disk without ever losing the old one.
//
// A save writes "<target>.saving.XXXXXX" in the target's folder, flushes it
// and renames it over the target. The writer holds an exclusive advisory
// lock (flock) on the temporary from its creation to the rename. A process
// that dies mid-write drops its lock with it, so a temporary whose lock can
// be taken belongs to no running program and is stale; one whose lock is
// held is being written (by this or another Quarn, on this machine or over
// a shared file system) and is left alone.
//
// The target is the file a symbolic link names, followed to its end, so a
// save through a link replaces the real file and keeps the link.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/lumdb/internal.h"
#include "platform/lumdb/lumdb.h"

namespace lumdb {

namespace {

constexpr char kTempInfix[] = ".saving.";
constexpr int kTempRandom = 6;  // mkstemp's XXXXXX
constexpr int kMaxLinkHops = 40;

std::string folder_of(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Creates and locks a new temporary beside `target`; -1 on failure.
int create_locked_temporary(const std::string& target, std::string* name) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::string tmp = target + kTempInfix + std::string(kTempRandom, 'X');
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

bool is_temporary_name(const std::string& entry, const std::string& base) {
    const std::string head = base + kTempInfix;
    if (entry.size() != head.size() + kTempRandom || entry.compare(0, head.size(), head) != 0) return false;
    for (size_t i = head.size(); i < entry.size(); ++i) {
        const char c = entry[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

}  // namespace

std::string resolveLinks(const std::string& path, bool* ok) {
    *ok = true;
    std::string p = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat sb {};
        if (lstat(p.c_str(), &sb) != 0 || !S_ISLNK(sb.st_mode)) return p;
        std::vector<char> buf(static_cast<size_t>(sb.st_size > 0 ? sb.st_size : 255) + 1);
        ssize_t n = readlink(p.c_str(), buf.data(), buf.size());
        if (n <= 0 || static_cast<size_t>(n) >= buf.size()) break;
        std::string to(buf.data(), static_cast<size_t>(n));
        p = to[0] == '/' ? to : folder_of(p) + "/" + to;
    }
    *ok = false;  // a loop of links, or one that cannot be read
    return path;
}

int removeStaleTemporaries(const std::string& target) {
    const size_t slash = target.find_last_of('/');
    const std::string folder = folder_of(target);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    int removed = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (!is_temporary_name(entry, base)) continue;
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

bool replaceFile(const std::string& target, const std::vector<unsigned char>& image) {
    std::string tmp;
    int fd = create_locked_temporary(target, &tmp);
    if (fd < 0) return false;
    // Keep the mode of the file being replaced; a new file gets the usual one.
    struct stat st {};
    mode_t mode = 0666;
    if (stat(target.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode &= ~mask;
    }
    bool ok = fchmod(fd, mode) == 0;
    size_t off = 0;
    while (ok && off < image.size()) {
        ssize_t n = write(fd, image.data() + off, image.size() - off);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else off += static_cast<size_t>(n);
    }
    ok = ok && fsync(fd) == 0;
    // Renamed while still locked, so no cleaner can take it meanwhile.
    ok = ok && std::rename(tmp.c_str(), target.c_str()) == 0;
    if (!ok) unlink(tmp.c_str());
    ok = (close(fd) == 0) && ok;
    if (!ok) return false;
    // Make the rename itself durable.
    if (int dfd = open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY); dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    return true;
}

}  // namespace lumdb

int dbRemoveStaleTemporaries(const char* path) {
    if (!path || !*path) return 0;
    bool ok = true;
    const std::string target = lumdb::resolveLinks(path, &ok);
    return ok ? lumdb::removeStaleTemporaries(target) : 0;
}
