// Text placement and editing: drawtext (at points, along a curve, fitted to
// a box or between two points, on text nodes, as the label of a terminal or
// netline), drawtnod (text nodes), drawtfil (the lines of a text file) and
// edittext (the strings of texts or the text attribute values of entities),
// with the routines they share.
#pragma once

#include <string>
#include <vector>

#include "cmdproc/runner.h"
#include "geometry/construct.h"
#include "objects/textparams.h"

// Command handlers.
void drawtext(ValueNode* values, char terminator);
void drawtnod(ValueNode* values, char terminator);
void drawtfil(ValueNode* values, char terminator);
void edittext(ValueNode* values, char terminator);

// s with its counter moved by n: a last letter moves n places through a-z
// (or A-Z), wrapping both ways; trailing digits are read as a number that
// gains n, never going below 0, keeping the run's width when it had leading
// zeros; any other last character gives a plain copy. A pool-1 string, or
// null for an empty (or null) s.
char* step_text_counter(const char* s, int n);

// Fits s into the box between corners a and b (signed extents: a box
// picked from right to left or top to bottom gives a mirrored text): sets
// the height, the width and clears the width-follows-height flag, and puts
// the insertion point for the text's alignment in *position. 0 when the box
// has no width or height, or s draws nothing.
int fit_text_to_box(const char* s, Point2 a, Point2 b, TextParameters* params, Point2* position);
// Fits s between points a and b: the width so that it spans them, the angle
// so that it reads left to right, and the insertion point for its
// horizontal alignment. 0 when the points coincide or s draws nothing.
int fit_text_to_line(const char* s, Point2 a, Point2 b, TextParameters* params, Point2* position);

// The strings of a command (its String option) used in turn: each time the list
// starts again the counter moves by the step, and the strings are stepped
// by it (step_text_counter) from then on.
class TextStrings {
public:
    TextStrings(const ValueNode* option, int step);
    bool empty() const { return strings_.empty(); }
    int count() const { return static_cast<int>(strings_.size()); }
    int step() const { return step_; }
    // The next string to place.
    std::string next();

private:
    std::vector<std::string> strings_;
    int step_ = 0;
    size_t position_ = 0;
    int counter_ = 0;
};

// Gives each text node of the list a text of its own, with the node's text
// parameters, fill, pen, layer, depth and point, linked to it as its text
// (kLinkLabelText); nodes that have a text already are reported and skipped.
// The attributes go onto the nodes. Returns the number of texts made.
int texts_on_tnodes(const int16_t* nodes, int count, TextStrings& strings, const AttributeNode* attributes);

// Adds the text node's text parameters record (RecordType::TEXT_PARAMETERS) and its pattern fill (boxed text) or pen
// (when not font 0 with weight 1). On failure the node is deleted and 0
// returned.
int add_tnode_text_records(int tnode, const TextParameters* params, const PatternFill* fill, int font, int weight);

// The registrations of the files of this group (text.cpp calls them).
void objects_register_textnodes();
void objects_register_textedit();
