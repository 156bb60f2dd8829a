// The Fisher picture importer: the command infisher and the routines its
// tests reach.
#pragma once

struct ValueNode;

// Binds the handler of infisher.
void fisher_register_commands();
void infisher(ValueNode* values, char terminator);

// Finishes a replacement of the tag cross-reference pair of the folder
// `home` that a killed import left half done (see fisher_save_lists).
void fisher_finish_lists(const char* home);
