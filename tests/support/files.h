// Whole-file reading and writing for test fixtures.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// Replaces any existing content; binary mode keeps line ends as given.
inline void write_file(const std::filesystem::path& p, const std::string& text) {
    std::ofstream f(p, std::ios::binary);
    f << text;
}

// A file that cannot be opened reads as an empty string.
inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}
