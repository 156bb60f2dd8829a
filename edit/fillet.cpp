// Registered with the command table by edit_register_commands.
#include "edit/edit.h"

void edit_register_fillet() {}
