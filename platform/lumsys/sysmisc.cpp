// Sleeping, the data-folder look-up and the path helper.
#include "platform/lumsys/lumsys.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

void gfxSleep(int seconds)
{
    if (seconds <= 0) return;
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
}

namespace {

bool is_folder(const fs::path& p)
{
    std::error_code ec;
    return fs::is_directory(p, ec);
}

std::string find_data_folder()
{
    const char* env = std::getenv("QUARN_DATA");
    if (env && *env) return is_folder(env) ? std::string(env) : std::string();
    std::error_code ec;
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

const char* get_gfxdata()
{
    // Every folder ever reported is kept, so a text handed out earlier stays
    // valid even when the environment names another folder later.
    static std::mutex lock;
    static std::set<std::string> reported;
    std::lock_guard<std::mutex> guard(lock);
    std::string found = find_data_folder();
    if (found.empty()) return nullptr;
    return reported.insert(std::move(found)).first->c_str();
}

std::string path_join(std::string_view folder, std::string_view name)
{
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
    if (f != "/") f += '/';
    return f + n;
}
