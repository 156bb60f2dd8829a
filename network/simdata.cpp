// Registration slot: the commands of this group bind their handlers here.
#include "network/network.h"

void network_register_simdata() {}
