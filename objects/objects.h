// Drawing objects: layers and depths, viewports and the sheet, zoom and named
// images, attributes and member links, text, dimensions, labels and
// arrowheads, symbols.
#pragma once

// Binds the handlers of this folder in the command table.
void objects_register_commands();
// The registrations of each group of commands (called by it), one per file.
void objects_register_layers();      // layers.cpp
void objects_register_viewports();   // viewports.cpp
void objects_register_zoom();        // zoom.cpp
void objects_register_attributes();  // attributes.cpp
void objects_register_textparams();  // textparams.cpp
void objects_register_text();        // text.cpp
void objects_register_dimparams();   // dimparams.cpp
void objects_register_dimensions();  // dimensions.cpp
void objects_register_labels();      // labels.cpp
void objects_register_symbols();     // symbols.cpp
void objects_register_symfiles();    // symfiles.cpp
void objects_register_repoint();     // repoint.cpp
