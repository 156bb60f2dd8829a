// The simulator-data commands and the MMI-parameter routines they share.
#pragma once

#include <string>
#include <vector>

struct ValueNode;

void rv_cppar(ValueNode* values, char terminator);
void rv_addmmipar(ValueNode* values, char terminator);
void rv_delmmipar(ValueNode* values, char terminator);
void rv_cpymmipar(ValueNode* values, char terminator);
void rv_fblk(ValueNode* values, char terminator);
void rv_cfggr(ValueNode* values, char terminator);

// Gives the entity the MMI parameter `text` ("NAME=value"), replacing the
// one of exactly that name; undo is stacked first.
void store_mmi_parameter(int entity, const std::string& name, const std::string& text);
// Deletes the entity's MMI parameters of the given names (whole names, case
// aside; a name ending in "*" deletes those beginning with the rest), every
// one when `names` is empty. Returns the number deleted.
int delete_mmi_parameters(int entity, const std::vector<std::string>& names);
