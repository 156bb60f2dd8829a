// Registered with the command table by draw_register_commands.
#include "draw/draw.h"

void draw_register_strings() {}
