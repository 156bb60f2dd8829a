// The creation options every drawing command shares, read from its value
// list once, and what follows each entity it makes.
#pragma once

#include "cmdproc/context.h"
#include "cmdproc/runner.h"
#include "cmdkit/options.h"
#include "geometry/construct_records.h"

// Whether a command's modifier file numbers its options where
// creation_options reads them: the layer and depth as options 1 and 2, and
// the pen's font and weight just after the pen switch `pen`. A handler that
// reads a command's options through creation_options asserts both, e.g.
//     static_assert(creation_numbers(opt::drawline::layer, opt::drawline::depth));
// A number out of place fails the assertion with the compiler naming one of
// the functions below, which say which number it is (they are not constexpr,
// so reaching one ends the evaluation).
void the_layer_modifier_is_not_option_1();
void the_depth_modifier_is_not_option_2();
void the_pen_font_modifier_is_not_the_option_after_pen();
void the_pen_weight_modifier_is_not_the_second_option_after_pen();
consteval bool creation_numbers(int layer, int depth) {
    if (layer != kOptLayer) the_layer_modifier_is_not_option_1();
    if (depth != kOptDepth) the_depth_modifier_is_not_option_2();
    return true;
}
consteval bool pen_numbers(int pen, int font, int weight) {
    if (font != pen + 1) the_pen_font_modifier_is_not_the_option_after_pen();
    if (weight != pen + 2) the_pen_weight_modifier_is_not_the_second_option_after_pen();
    return true;
}

// The attribute list of option 30500 (null without it). An attribute that
// has no definition, or an exhausted pool, ends the command (code 0).
AttributeNode* attribute_options(const ValueNode* list);
// One RecordType::ATTRIBUTE_VALUE record per node; a value replaces an earlier value of the same
// attribute, and one that cannot be stored leaves the earlier value.
void attach_attributes(int entity, const AttributeNode* list);

// The creation options shared by the drawing commands.
struct CreationOptions {
    int layer = kActiveLayer;
    int depth = kActiveDepth;
    int hard_font = 0;
    int weight = 1;
    KdFont style{};  // the command's line style, valid with has_style
    bool has_style = false;
    AttributeNode* attributes = nullptr;
    const KdFont* soft() const { return has_style ? &style : nullptr; }
};
// Reads options 1 and 2, the hard-font switch `font_switch` (F, F + 1,
// F + 2; 0 when the command has none), the line style of option 30000 and
// the attributes of option 30500. A missing soft font or a bad attribute
// ends the command with code 0.
void creation_options(const ValueNode* list, int font_switch, CreationOptions* out);
// After a created entity: undo kUndoCreated, draw it, attach the attributes.
void finish_created_entity(int entity, const CreationOptions& options);
