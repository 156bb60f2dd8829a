// Attributes and member links: the commands that add, copy, delete, merge
// and edit attribute values, change font data, connect and link entities,
// show families and check the database, and the family walk that the
// component commands share.
#pragma once

#include <cstdint>

struct ValueNode;

// One level of a family: the entities first reached from the level before
// (the first level holds the starting entities and belongs to the caller;
// the further levels come from the short-lived pool).
struct FamilyLevel {
    FamilyLevel* next;
    int16_t* ids;
    int count;
};

// Gathers the family of the entities of `first` through child and equal
// member lists (parent lists are not followed), each entity once, level by
// level; the first level is compacted to the entities not seen before.
// Non-zero when collected; 0 on lack of memory, after the further levels
// were freed. The traversal flags are clear again afterwards either way.
int collect_family(FamilyLevel* first);
// Frees the levels after the first.
void free_family(FamilyLevel* first);
// Entities of every level.
int family_size(const FamilyLevel* first);

// Command handlers.
void addatt(ValueNode* values, char terminator);
void copyatts(ValueNode* values, char terminator);
void delatt(ValueNode* values, char terminator);
void mergatt(ValueNode* values, char terminator);
void editap(ValueNode* values, char terminator);
void chgfont(ValueNode* values, char terminator);
void connent(ValueNode* values, char terminator);
void disconn(ValueNode* values, char terminator);
void linkent(ValueNode* values, char terminator);
void unlink_entities(ValueNode* values, char terminator);  // the command unlink
void verfam(ValueNode* values, char terminator);
void verdb(ValueNode* values, char terminator);
void findstrings(ValueNode* values, char terminator);

// The registrations of the link and check commands (attrlinks.cpp).
void objects_register_attribute_links();
