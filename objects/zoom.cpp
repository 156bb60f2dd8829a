// Registration slot: the commands of this group bind their handlers here.
#include "objects/objects.h"

void objects_register_zoom() {}
