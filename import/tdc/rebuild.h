// Expanding a symbol instance that was placed without its parts: the
// importers place bare instances while they read a picture and give every
// instance its parts once the whole picture is built, so that the symbols
// they filed during the same import are complete by then.
#pragma once

// Builds the parts of `instance` (a SYMBOL entity) from its symbol file and
// ties them to it as its symbol parts: the symbol's own attribute values go
// onto the instance, member links between the parts are carried onto the
// new numbers, and every part is regenerated and drawn. `layer` and `depth`
// are handed to the build (parts take them when the instance's parameters
// say so); with `relative_layer_change` an instance whose parameters carry
// relative layers (0x400) puts every part on its own layer.
// Returns the first part, 0 when nothing was built: the instance is not a
// SYMBOL, already has parts, lacks its records, or its symbol cannot be
// read.
int rebuild_symbol_instance(int instance, int layer, int depth, bool relative_layer_change);
