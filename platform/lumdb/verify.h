// lumdb: the consistency check of the open drawing.
//
// Three checks, each reporting every problem it finds through a callback and
// returning their number; with `repair` each problem is mended as it is found
// (through the library, so the open undo step records it):
// - member lists: every entry of a child, equal or parent list (any kind but
//   an attribute definition's own member list) names a live entity that holds
//   the inverse entry of the same kind. Repair removes the entry from both
//   sides and, when the partner is alive, links the two again on both sides.
// - empty records: no record has length 0, and no string or netline is
//   without points. Repair deletes the record, and the string or netline.
// - attribute members: every attribute value names a live definition that
//   lists the entity among its members, and every member of a definition is
//   alive and holds a value of it. Repair deletes a value without a
//   definition, adds a missing member and drops a stale one.
// The command verdb prints these reports; tests call dbVerify after every
// command that links or deletes entities.
#pragma once

#include "platform/lumdb/records.h"

enum DbProblemKind : int {
    DB_PROBLEM_CHILD_INVERSE = 1,        // a child entry without its parent entry
    DB_PROBLEM_EQUAL_INVERSE = 2,        // an equal entry without its inverse
    DB_PROBLEM_PARENT_INVERSE = 3,       // a parent entry without its child entry
    DB_PROBLEM_EMPTY_RECORD = 4,         // a record of length 0
    DB_PROBLEM_VALUE_NO_DEFINITION = 5,  // an attribute value naming no definition
    DB_PROBLEM_VALUE_NOT_MEMBER = 6,     // a value whose definition does not list its entity
    DB_PROBLEM_STALE_MEMBER = 7,         // a definition member that is free or holds no value of it
    DB_PROBLEM_NO_POINTS = 8,            // a string or netline without points (type: the entity's type)
};

struct DbProblem {
    int kind;    // DbProblemKind
    int entity;  // the entity holding the list, record or value; the definition for a stale member
    int type;    // record type (list type for the member-list problems)
    int sub;     // sub id (the link kind for the member-list problems)
    int entry;   // the partner entry, the definition named by a value, or the stale member
};

using DbProblemProc = void (*)(const DbProblem* problem, void* data);

int dbCheckMemberLists(DrawingContext* d, int repair, DbProblemProc report, void* data);
int dbCheckEmptyRecords(DrawingContext* d, int repair, DbProblemProc report, void* data);
int dbCheckAttributeMembers(DrawingContext* d, int repair, DbProblemProc report, void* data);
// All three checks without repair: the number of problems, 0 when the drawing
// is consistent. `report` may be null.
int dbVerify(DrawingContext* d, DbProblemProc report, void* data);
// One line describing a problem (tests and logs), in `buffer` of `size` bytes.
const char* dbDescribeProblem(const DbProblem* problem, char* buffer, int size);
