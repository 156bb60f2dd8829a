// lumdb: merging the values of two attributes into one text attribute, and
// the text of an integer or real value record.
#pragma once

#include <string>

#include "platform/lumdb/records.h"

// The values of an integer or real value record as text: integers "%d" and
// reals "%g" (any other record is read as reals), separated by a blank.
std::string dbAttrNumbersText(const Srec* r);

// Receives each message text of the library (a line without its newline).
using DbMessageProc = void (*)(const char* text);

// For every entity that holds a value of `first` or of `second`, the text
// attribute `target` (or `first` when target is null) becomes the two values
// as texts joined by `separator` (nothing when null); an entity holding only
// one of them gets that one alone. Integers are written "%d" and reals "%g",
// several values separated by a blank. The source values stay (unless the
// target is one of them). The target definition is made as a text attribute
// when missing.
//
// Refused, with a message and nothing changed: a source that is not an
// attribute or is a flag, a target that exists with another value type than
// text, a target name that cannot be a definition. Returns non-zero when
// some entity's value changed; the changes are recorded in the open undo
// step.
int dbMergeAttr(DrawingContext* d, const char* first, const char* second, const char* target, const char* separator,
                DbMessageProc message);
