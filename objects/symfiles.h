// Symbol files and exploding placed symbols (selsym, listsym, defsym,
// expsym) and the routines they share.
#pragma once

#include <string>

#include "platform/lumdb/records.h"

struct ValueNode;

void selsym(ValueNode* values, char terminator);
void listsym(ValueNode* values, char terminator);
void defsym(ValueNode* values, char terminator);
void expsym(ValueNode* values, char terminator);

// Non-zero when the two names stand for the same file: environment
// references substituted, slashes of either kind taken as one separator,
// case aside.
int same_symbol_name(const char* a, const char* b);
// The form of a name in which names of one file are equal: environment
// references substituted, slashes of either kind a blank, lower case.
std::string symbol_name_key(const char* name);
// Whether a typed symbol name denotes the file of a stored instance name,
// taken as typed or resolved through the symbol folder, as placing it would.
bool names_symbol(const char* stored, const char* typed);
// The same for a pattern ('*' and '?'): it matches the stored name as it
// stands, or the compared forms of both, as typed or resolved.
bool symbol_name_matches(const char* stored, const char* pattern);

// Files the entities as one symbol. Without a name the first CPOINT with a
// "SymName" text names it. Prints where it was written; a failure is
// reported and ends the command.
void file_symbol(bool from_families, const char* name, const int16_t* ids, int count, const Point2* reference,
                 double real, const AttributeNode* attributes, bool as_typed, int reference_count, int flag);

// Turns an instance into its exploded parts (linked under it in mode 1):
// its own parts as they stand, or, when it has none, its definition built
// anew; texts keep no label holder's tag. Returns the first exploded part.
int explode_symbol(int instance, int mode, const Point2* points, int count, const SymbolParameters* params,
                   const char* name);
