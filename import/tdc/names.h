// The names of the symbol files an import reads and writes. Every part of a
// name that comes from the source (the picture name, a subpicture's name, a
// FILL MODE) is cleaned first, so a name always stands for a file directly
// inside $TDC_SYM_DIR: separators, "$", control characters and ".." become
// "_". Filing and placing clean alike, so an instance finds what was filed.
#pragma once

#include <string>

namespace tdc {

// The text as one file name: "/", "\", "$" and control characters become
// "_", and so does every "." of a "..". An empty text gives "_".
std::string clean_leaf(const std::string& text);

// "$TDC_SYM_DIR/" + the cleaned leaf.
std::string shared_symbol_name(const std::string& leaf);
// "$TDC_SYM_DIR/" + picture name + "-" + the subpicture's name, cleaned.
std::string subpicture_symbol_name(const std::string& subpicture);

// A subpicture's name folded as symbol names are compared: without case,
// and cleaned as its file name is.
std::string folded_subpicture_name(const std::string& subpicture);
// The symbol a SUBPICTURE USED names: the subpicture of exactly that name,
// else the one the source defines under the name folded; empty, after
// saying so, when none is found, and empty in silence for one the source
// does not file (PHANTOM, or drawing nothing).
std::string used_subpicture_symbol(const std::string& used);

// What a placement needs of a symbol's own attributes.
struct SymbolFacts {
    double width = 0, height = 0, x0 = 0, y0 = 0;  // "Extents"
    bool relative_layers = false;                  // "RelLayer"
    std::string parameter_names;                   // "ParamA", without its slot
    std::string picture;                           // "TdcPicture": the picture that filed it
};
// Caches the symbol and reads its attributes; false when it cannot be read.
bool symbol_facts(const std::string& name, SymbolFacts* out);

}  // namespace tdc
