// The generated header cmdproc/msg_ids.h read back as text, for the tests
// that hold it against the catalogues and the sources.
#pragma once

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

// "kelda::pick_terminals" -> 216.
inline std::map<std::string, int> msg_header_names() {
    std::ifstream in(QUARN_MSG_IDS_HEADER, std::ios::binary);
    std::map<std::string, int> out;
    static const std::regex space(R"(^namespace (\w+) \{$)"), constant(R"(^inline constexpr Id<\w+> (\w+)\{(\d+)\};$)");
    std::string catalogue;
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_match(line, m, space) && m[1] != "msg") catalogue = m[1];
        else if (std::regex_match(line, m, constant)) out[catalogue + "::" + std::string(m[1])] = std::stoi(m[2]);
    }
    return out;
}
