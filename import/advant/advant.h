// abbadvant: Advant pictures converted through an outside plug-in.
#pragma once

#include <string>
#include <vector>

struct ValueNode;

void abbadvant(ValueNode* values, char terminator);
// The "*.g" pictures of a folder in name order, then those of each of its
// sub-folders in turn (symbolic links are not followed).
std::vector<std::string> advant_collect_files(const char* folder);
void advant_register_commands();
