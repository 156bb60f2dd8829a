// The catalogue reader and the checked formatter under gfxGetMsgText, on
// their own for tests and fuzzers: no data folder, no kept catalogues.
#pragma once

#include <istream>
#include <map>
#include <string>

#include "platform/lumsys/lumsys.h"

using MsgCatalogue = std::map<int, std::string>;

// Reads catalogue text into *out (entries already there are kept, a number
// given twice keeps its first text); `name` only names the catalogue in the
// lines written to the standard error stream for lines without a number.
void msg_parse_catalogue(std::istream& in, const char* name, MsgCatalogue* out);
// Appends `text` formatted with the arguments to `out`; false when the text
// does not fit its arguments (what gfxGetMsgText refuses).
bool msg_format_text(const std::string& text, const MsgArg* args, int count, std::string& out);
