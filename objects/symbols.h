// Symbol placement: drawsym and the placement routine that drawsym, the
// component command and symbol re-pointing share; the mapping of a fresh
// part chain's member lists onto its new numbers; the "#LABEL" tag of part
// texts; snapping a symbol's own snap points onto the drawing's; and the
// process-wide placement default.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/lumdb/records.h"

struct ValueNode;

void drawsym(ValueNode* values, char terminator);
// The symbol a placing command names (as typed, or through the symbol
// folder): the command ends when none is typed or its file does not exist.
std::string existing_symbol_name(ValueNode* values, int name_option, int as_typed_option);

// Instance kinds of place_symbol.
enum : int {
    PLACE_INSTANCE = 0,    // an instance with its parts
    PLACE_EXPLODED = 1,    // an instance marked exploded, with exploded parts
    PLACE_PARTS_ONLY = 2,  // exploded parts and no instance
};

// Places `count` points' worth of instances of `name` (see the flags of
// `params`: one instance from all points, one from two corners, or one per
// point). `codes` (null or one rotation code per point) turn and mirror
// `params` in place. `label` replaces "#LABEL" in part texts; `attributes`
// are attached to every instance; `parent` (0 none) takes every instance as
// a child; `snaps` are the drawing's snap points. With `open_page` the
// instance's attribute page opens. Returns the last instance made (for
// PLACE_PARTS_ONLY the first part), 0 when one was not made.
int place_symbol(int kind, const Point2* points, int iso, int count, const uint8_t* codes, SymbolParameters* params,
                 const char* name, const char* label, const AttributeNode* attributes, int parent, int snap_count,
                 const Point2* snaps, int layer, int depth, int font, int weight, int open_page);

// Makes the instance that owns the fresh part chain from `first_part` (the
// points, sub-number and count as new_symbol_entity takes them, in the
// active viewport), stacks its undo, links its references and attaches the
// definition's own attributes. Returns the instance; when none could be
// made the parts are deleted and it returns 0.
int link_symbol_instance(int first_part, const AttributeNode* own, const Point2* points, int iso, int count,
                         const SymbolParameters* params, const char* name, int layer, int depth, int font, int weight);
// Rewrites the member lists of a fresh part chain onto the parts' own
// numbers and registers the parts' attribute values with their definitions.
void renumber_member_lists(int first_part);
// The part of the chain built from definition entity `old_id`, 0 when none.
int map_part_id(int old_id, int first_part);
// Replaces the first "#LABEL" or "#label" of a TEXT entity by `label`.
void substitute_label_tag(int entity, const char* label);
// Over the snap points of the parts and the drawing's, the nearest pair:
// non-zero with *vector = symbol point - drawing point when they are within
// `limit` of each other.
int snap_offset(int snap_count, const Point2* snaps, int first_part, Point2* vector, double limit);
// The drawing's snap points: CPOINT and TERMINAL members of "Snap".
std::vector<Point2> collect_snap_points();

int get_placement_default();
void set_placement_default(int value);
