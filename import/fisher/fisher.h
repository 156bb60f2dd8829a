// The Fisher picture importer: the command infisher and the routines its
// tests reach.
#pragma once

struct ValueNode;

// Binds the handler of infisher.
void fisher_register_commands();
void infisher(ValueNode* values, char terminator);
