// The import state, the CONDITIONAL, SUBPICTURE and PICTURE passes, symbol
// filing, symbol expansion and relative layers, and the intdc command.
#include "import/tdc/convert.h"
#include "import/tdc/tdc.h"

#include <cstdio>

namespace tdc {

Import& current_import() {
    static Import import;
    return import;
}
std::string conditional_symbol_leaf(uint32_t offset) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(offset));
    return "cond_" + current_import().tables.picture_name + "-" + hex;
}
void tdc_rebuild_symbols() {}
void tdc_fix_relative_layers() {}

}  // namespace tdc

void intdc(ValueNode*, char) {}
void tdc_register_commands() {}
