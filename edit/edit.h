// Trim, extend and break: triment moves the nearer end of curves to a
// crossing, a picked point or a given length; brkent splits curves in two at
// a crossing or a picked point. The curve objects and curve parameters they
// share with the snaps (entity_to_curve, segment_to_curve, param_position)
// live with the entity locators in idents/snaps.h.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "idents/snaps.h"
#include "platform/lumdb/records.h"

struct ValueNode;

// The type table entities_in_window and entities_in_polygon take: entry t
// is 1 for each of the listed entity types (types outside 0..63 are left
// out).
struct EntityTypeTable {
    uint8_t t[64] = {};
    EntityTypeTable(std::initializer_list<int> types) {
        for (int x : types)
            if (x >= 0 && x < 64) t[x] = 1;
    }
};

// Binds the handlers of this folder in the command table.
void edit_register_commands();
// The registrations of each group of editing commands (called by it).
void edit_register_delete();
void edit_register_transform();
void edit_register_fillet();
void edit_register_stretch();
void edit_register_explode();
void edit_register_curveedit();

// Command handlers; any final character but ':' ends them with code 8.
void triment(ValueNode* values, char terminator);
void brkent(ValueNode* values, char terminator);

// Moves the end of e nearer `pick` to `new_end` (strings, arcs, ellipses,
// lines) or to curve parameter `parameter` (splines, B-splines, Beziers).
// Erases e, stacks its change for undo (kUndoChanged), changes it, regenerates
// and draws it.
void trim_entity_end(int e, Point2 pick, Point2 new_end, double parameter);

// Splits e at `point` (parameter `parameter` on arcs, ellipses, lines and
// the spline kinds). Returns the new second part, or 0 when the point is
// not on the entity or the part cannot be made; e is then left as it was.
// With `undo` the change of e and the new part are stacked.
int break_entity_at(int e, Point2 point, double parameter, int undo);

// After e was copied with its records: makes it a member of each attribute
// definition whose value it carries; a value whose membership cannot be
// added is deleted.
void renew_attribute_members(int e);
