// The static converters: LINE, SOLID, TEXT, SUBPICTURE REFERENCE, TARGET.
#include "import/tdc/convert.h"

namespace tdc {

int tdc_line(const Object&, Box*) { return 0; }
int tdc_solid(const Object&, Box*) { return 0; }
int tdc_text(const Object&, TdcMemberKind, Box*) { return 0; }
int tdc_subpicture_reference(const Object&, Box*) { return 0; }
int tdc_target(const Object&, Box*) { return 0; }
bool tdc_subpicture_parameter(std::string*, const std::string&, int, const std::string&) { return false; }
bool tdc_cell_position(const Object&, Point2*, double*) { return false; }

}  // namespace tdc
