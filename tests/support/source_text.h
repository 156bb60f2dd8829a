// Sources read as the compiler reads them, for the tests that look for names
// in the code.
#pragma once

#include <algorithm>
#include <string>

// The source without its comments: string and character literals are kept,
// and so is every line end, so that a place in the result is the same line
// of the source.
inline std::string strip_comments(const std::string& t) {
    std::string out;
    out.reserve(t.size());
    for (size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '"' || c == '\'') {
            const size_t start = i;
            for (++i; i < t.size() && t[i] != c; ++i)
                if (t[i] == '\\') ++i;
            out.append(t, start, i - start + 1);
        } else if (c == '/' && i + 1 < t.size() && t[i + 1] == '/') {
            while (i < t.size() && t[i] != '\n') ++i;
            out += '\n';
        } else if (c == '/' && i + 1 < t.size() && t[i + 1] == '*') {
            const size_t end = t.find("*/", i + 2);
            for (size_t k = i; k < std::min(end, t.size()); ++k)
                if (t[k] == '\n') out += '\n';
            if (end == std::string::npos) break;
            i = end + 1;
        } else {
            out += c;
        }
    }
    return out;
}
