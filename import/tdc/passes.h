// The passes of one intdc and what the command calls around them.
#pragma once

#include "import/tdc/convert.h"

namespace tdc {

// Empties the side tables and the state of the last import.
void reset_import();
// Notes the entities the open drawing holds before the import, which the
// post-passes leave as they are.
void note_existing_entities();
// False for an entity noted by note_existing_entities.
bool made_by_import(int e);

// The passes, in the order intdc runs them (with a rewind before each).
void tdc_conditional_pass(Stream* s);
void tdc_subpicture_pass(Stream* s);
void tdc_picture_pass(Stream* s);
// Converts one object into a database of its own and files it.
void tdc_file_conditional(const Object& o);
void tdc_file_subpicture(const Object& o);
// Symbol files the filing passes could not write since reset_import.
int failed_symbol_files();

// Sheet 640 by 480, the TDC palette, layer j in display slot j mod 16.
void tdc_setup_picture();
// The drawing's own MMI parameters.
void tdc_add_drawing_parameters();
// One instance expanded (its first part, 0 when none was built).
int tdc_rebuild_symbol(int instance);

}  // namespace tdc
