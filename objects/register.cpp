// The folder's one entry for the start-up: every group registers its own
// handlers.
#include "objects/objects.h"

void objects_register_commands() {
    objects_register_layers();
    objects_register_viewports();
    objects_register_zoom();
    objects_register_attributes();
    objects_register_textparams();
    objects_register_text();
    objects_register_dimparams();
    objects_register_dimensions();
    objects_register_labels();
    objects_register_symbols();
    objects_register_symfiles();
    objects_register_repoint();
}
