// Environment substitution, empty-text test and wild-card matching.
#include "platform/lumsys/lumsys.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

int gfxSubEnvs(char* buffer, int size, int /*flag*/) {
    if (!buffer || size <= 0) return 0;
    const std::size_t limit = static_cast<std::size_t>(size);
    // The text may fill the buffer without a terminator: read at most size.
    const std::size_t len = strnlen(buffer, limit);
    const std::string in(buffer, len);
    std::string out;
    std::size_t i = 0;
    while (i < in.size()) {
        if (in[i] == '$') {
            std::size_t name_start = i + 1;
            std::size_t name_end = name_start;
            bool braced = false;
            if (name_start < in.size() && in[name_start] == '{') {
                braced = true;
                ++name_start;
                name_end = name_start;
            }
            while (name_end < in.size() && is_name_char(in[name_end])) ++name_end;
            const bool closed = !braced || (name_end < in.size() && in[name_end] == '}');
            if (name_end > name_start && closed) {
                const std::string name = in.substr(name_start, name_end - name_start);
                const std::size_t ref_end = braced ? name_end + 1 : name_end;
                if (const char* value = std::getenv(name.c_str())) {
                    out += value;
                    i = ref_end;
                    continue;
                }
                // Unset: the reference stays as typed.
                out.append(in, i, ref_end - i);
                i = ref_end;
                continue;
            }
        }
        out += in[i++];
    }
    int cut = 0;
    if (out.size() > limit - 1) {
        out.resize(limit - 1);
        cut = 1;
    }
    std::memcpy(buffer, out.data(), out.size());
    buffer[out.size()] = '\0';
    return cut;
}

int gfxEmptyString(const char* text) { return !text || !*text; }

int gfxPatternMatch(const char* text, const char* pattern) {
    if (!text || !pattern) return 0;
    // Greedy matching with one back-track point: the last '*' seen. Linear
    // in practice and never exponential.
    const char* t = text;
    const char* p = pattern;
    const char* star = nullptr;
    const char* star_text = nullptr;
    while (*t) {
        if (*p == '*') {
            star = p++;
            star_text = t;
        } else if (*p == '?' || (*p && *p == *t)) {
            ++p;
            ++t;
        } else if (star) {
            p = star + 1;
            t = ++star_text;
        } else {
            return 0;
        }
    }
    while (*p == '*') ++p;
    return *p == '\0';
}
