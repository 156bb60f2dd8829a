// The process model: terminals, netlines and components with the network
// reports, simulator data, and the record-type table with its printers.
#pragma once

// Binds the handlers of this folder in the command table.
void network_register_commands();
// The registrations of each group of commands (called by it), one per file.
void network_register_model();       // model.cpp
void network_register_netlines();    // netlines.cpp
void network_register_components();  // components.cpp
void network_register_simdata();     // simdata.cpp
void network_register_records();     // records.cpp
