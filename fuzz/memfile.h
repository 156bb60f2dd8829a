// An input held in memory under a file name, for the readers that take a
// path: an anonymous memory file (memfd), reached as /proc/self/fd/N and
// rewritten for each input, so no run touches the disk. A folder of links
// to such files (made once) stands in for a data folder.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

class MemFile {
public:
    explicit MemFile(const char* name) : fd_(memfd_create(name, 0)) {
        if (fd_ < 0) std::abort();
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    MemFile(const MemFile&) = delete;
    MemFile& operator=(const MemFile&) = delete;

    // Replaces the contents; returns the path to open.
    const char* set(const uint8_t* data, size_t size) {
        if (ftruncate(fd_, 0) != 0) std::abort();
        size_t done = 0;
        while (done < size) {
            const ssize_t n = pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
            if (n <= 0) std::abort();
            done += static_cast<size_t>(n);
        }
        return path_.c_str();
    }
    const char* path() const { return path_.c_str(); }

    // Makes `link` (once) a symbolic link to this file.
    void link_as(const std::string& link) const {
        std::error_code ec;
        std::filesystem::remove(link, ec);
        std::filesystem::create_symlink(path_, link, ec);
        if (ec) std::abort();
    }

private:
    int fd_;
    std::string path_;
};

// A folder of the harness's own, made once per process (one call per
// harness) and removed at its end: in shared memory where the system has
// it, else under the temporary folder.
inline std::string fuzz_temp_folder(const char* what) {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    static std::string tmpl = (base / (std::string("fuzz_") + what + "_XXXXXX")).string();
    if (!mkdtemp(tmpl.data())) std::abort();
    std::atexit([] {
        std::error_code gone;
        std::filesystem::remove_all(tmpl, gone);
    });
    return tmpl;
}
