// expxh, expcurv, exptext: replace cross-hatches, curves and texts by the
// plain lines and strings the display shows for them. measdist, measarea,
// measang: report lengths, areas and angles; they change nothing.
#pragma once

// The name of viewport units 0 to 6 ("millimetres" ... "miles"); "units" for
// any other value.
const char* unit_name(int units);

// Replaces entity e by LINE and STRING pieces made from its display element;
// the pieces are grouped unless `loose` or there is only one. Returns the
// number of pieces made (0 leaves e as it was).
int explode_entity(int e, bool loose);
