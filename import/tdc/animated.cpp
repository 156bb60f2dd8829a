// The animated converters (VALUE, BAR, VARIANT, CONDITIONAL) and their
// post-passes: state propagation, variant members, bar sizes.
#include "import/tdc/convert.h"

namespace tdc {

void add_marker(int, TdcMark) {}
int32_t marker_of(int) { return 0; }
int tdc_value(const Object&, Box*) { return 0; }
int tdc_bar(const Object&, Box*) { return 0; }
bool tdc_variant(const Object&, bool, Box*) { return false; }
int tdc_conditional(const Object&, Box*) { return 0; }
void tdc_propagate_states() {}
void tdc_mark_variant_members() {}
void tdc_fix_bar_sizes() {}

}  // namespace tdc
