// The import state, the CONDITIONAL, SUBPICTURE and PICTURE passes, symbol
// filing, symbol expansion and relative layers, and the intdc command.
#include "import/tdc/convert.h"
#include "import/tdc/tdc.h"

namespace tdc {

Import& current_import() {
    static Import import;
    return import;
}
void add_marker(int, TdcMark) {}
int32_t marker_of(int) { return 0; }
std::string conditional_symbol_leaf(uint32_t) { return {}; }
void tdc_rebuild_symbols() {}
void tdc_fix_relative_layers() {}

}  // namespace tdc

void intdc(ValueNode*, char) {}
void tdc_register_commands() {}
