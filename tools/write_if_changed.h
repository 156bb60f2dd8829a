// Writes a generated file only when its text changes, so that an edit of the
// data that keeps every generated line recompiles nothing.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

// True when `path` holds `text` afterwards.
inline bool write_if_changed(const char* path, const std::string& text) {
    std::ifstream old(path, std::ios::binary);
    const std::string before((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
    if (before == text) return true;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}
