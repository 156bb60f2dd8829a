// Line readers for the program's text files (toolbar file, modifier cache,
// command files).
#include "platform/lumsys/lumsys.h"

#include <cstring>
#include <string>

namespace {

// Scratch of the readers; gfxCleanupRead releases it.
std::string& scratch() {
    static std::string s;
    return s;
}

bool is_blank(int c) { return c == ' ' || c == '\t'; }

// Reads one physical line into `line` (without its line end), keeping at most
// `limit` characters and skipping the rest. With `skip_leading` the blanks at
// its start are not kept. `first` gets the line's first non-blank character
// (0 when it has none). False at the end of the file with nothing read.
bool read_physical_line(FILE* file, std::string& line, std::size_t limit, bool skip_leading, int& first) {
    line.clear();
    first = 0;
    bool any = false;
    for (;;) {
        int c = std::fgetc(file);
        if (c == EOF) return any;
        any = true;
        if (c == '\n') return true;
        if (c == '\r') {
            const int d = std::fgetc(file);
            if (d == '\n') return true;
            if (d != EOF) std::ungetc(d, file);
        }
        if (first == 0 && !is_blank(c)) first = c;
        if (skip_leading && first == 0) continue;
        if (line.size() < limit) line += static_cast<char>(c);
    }
}

int store(const std::string& line, char* buffer) {
    std::memcpy(buffer, line.data(), line.size());
    buffer[line.size()] = '\0';
    return static_cast<int>(line.size());
}

}  // namespace

void gfxCleanupRead() { std::string().swap(scratch()); }

int gfxReadNextLineVanilla(FILE* file, char* buffer, int size, int comment) {
    if (!file || !buffer || size < 1) return -1;
    std::string& line = scratch();
    int first = 0;
    while (read_physical_line(file, line, static_cast<std::size_t>(size - 1), false, first)) {
        if (line.empty()) continue;
        if (comment != 0 && first == comment) continue;
        return store(line, buffer);
    }
    buffer[0] = '\0';
    return -1;
}

int gfxReadNextLine(FILE* file, char* buffer, int size, int comment) {
    if (!file || !buffer || size < 1) return -1;
    std::string& line = scratch();
    int first = 0;
    while (read_physical_line(file, line, static_cast<std::size_t>(size - 1), true, first)) {
        if (comment != 0) {
            bool quoted = false;
            for (std::size_t i = 0; i < line.size(); ++i) {
                if (line[i] == '"') quoted = !quoted;
                else if (!quoted && static_cast<unsigned char>(line[i]) == static_cast<unsigned char>(comment)) {
                    line.resize(i);
                    break;
                }
            }
        }
        while (!line.empty() && (is_blank(static_cast<unsigned char>(line.back())) || line.back() == '\r'))
            line.pop_back();
        if (line.empty()) continue;
        return store(line, buffer);
    }
    buffer[0] = '\0';
    return -1;
}

int gfxReadNextLineWhole(FILE* file, std::string& line, int comment, int* line_number) {
    line.clear();
    if (!file) return -1;
    int first = 0;
    while (read_physical_line(file, line, std::string::npos, false, first)) {
        if (line_number) ++*line_number;
        if (line.empty()) continue;
        if (comment != 0 && first == comment) continue;
        return 1;
    }
    line.clear();
    return std::ferror(file) ? 0 : -1;
}
