// The C++ keywords, for the generators that turn data into identifiers.
#pragma once

#include <set>
#include <string>

// Tells a generator whether a word from its data is in a fixed list of keywords and so cannot
// stand as an identifier; the whole word must match in lower case, so "int" gives true, "Int" and
// an empty word false.
inline bool is_cpp_keyword(const std::string& w) {
    // Static, so the set is built on the first call and later calls only search it.
    static const std::set<std::string> words = {
        "alignas", "alignof",   "and",    "asm",     "auto",     "bool",     "break",   "case",
        "catch",   "char",      "class",  "concept", "const",    "continue", "default", "delete",
        "do",      "double",    "else",   "enum",    "explicit", "export",   "extern",  "false",
        "float",   "for",       "friend", "goto",    "if",       "inline",   "int",     "long",
        "mutable", "namespace", "new",    "not",     "operator", "or",       "private", "protected",
        "public",  "register",  "return", "short",   "signed",   "sizeof",   "static",  "struct",
        "switch",  "template",  "this",   "throw",   "true",     "try",      "typedef", "typename",
        "union",   "unsigned",  "using",  "virtual", "void",     "volatile", "while",   "xor"};
    return words.count(w) != 0;
}
