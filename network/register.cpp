// The folder's one entry for the start-up: every group registers its own
// handlers.
#include "network/network.h"

void network_register_commands() {
    network_register_model();
    network_register_netlines();
    network_register_components();
    network_register_simdata();
    network_register_records();
}
