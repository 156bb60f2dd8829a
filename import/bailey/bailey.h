// inbailey: Bailey display files converted into operator-station drawings
// (or, in symbol mode, into the parts of a symbol).
#pragma once

#include <string>
#include <vector>

#include "geometry/geom2d.h"
#include "import/bailey/reader.h"

struct ValueNode;

void inbailey(ValueNode* values, char terminator);
void bailey_register_commands();

// n points from fields f, f+1, ...: the first absolute, each later one
// relative to the one before; n = -1 takes every pair from f on.
std::vector<Point2> bailey_points(const BaileyLine& line, int first, int n);
// A display text as stored: "%" and "#" doubled outside symbol mode, "["
// and "]" always.
std::string bailey_text_escape(const std::string& text, bool symbol_mode);
// The picture name of a display path: after the last "/", ":" or "\",
// without a final ".dt" (any case), in upper case.
std::string bailey_picture_name_of(const std::string& path);
// A name from a display field that may stand after a folder: not empty, no
// folder separator, no "..", no environment reference.
bool bailey_safe_leaf(const std::string& name);
