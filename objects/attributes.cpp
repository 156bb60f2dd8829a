// Attribute values: addatt, copyatts, delatt, mergatt, editap, chgfont and
// findstrings. The link and check commands are in attrlinks.cpp.
#include "cmdproc/commands.h"
#include "objects/attributes.h"
#include "objects/objects.h"

void objects_register_attributes() {
    objects_register_attribute_links();
}
