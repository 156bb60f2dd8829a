// Label holders: a symbol's texts carry the tag "#LABEL" (or "#label") where
// the label of a placed instance goes. Placing with a label replaces the
// first tag of each part text; a part text that still holds its tag is an
// unfilled holder. It stays in the drawing as stored, so that a label given
// later still finds it, but it shows nowhere: the display, the plot, the
// exports and the reports take a text's visible string, which is its stored
// string less the tag of an unfilled holder.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/lumdb/lumdb.h"

// "#LABEL" or "#label" (exact case), the tag that a label replaces.
constexpr std::string_view kLabelTag = "#LABEL";
constexpr std::string_view kLabelTagSmall = "#label";

// Where the first tag of `text` starts, std::string::npos when it has none.
size_t label_tag_position(std::string_view text);

// `text` less its first tag (as it is when it holds none).
std::string label_tag_removed(std::string_view text);

// 1 when e is a TEXT part of a placed symbol (a child of a SYMBOL instance)
// whose string still holds the tag: an unfilled label holder.
int dbIsUnfilledLabelHolder(DrawingContext* d, int e);

// The string of TEXT e as it shows: its Text string record (up to its NUL),
// less the tag when e is an unfilled holder. Empty for a text that shows no
// characters or for an entity that is no text.
std::string dbVisibleText(DrawingContext* d, int e);
