// Helpers shared by the entity locators and the boundary walk.
#pragma once

#include <vector>

#include "cmdproc/context.h"
#include "platform/lumsys/angles.h"
#include "platform/lumdb/lumdb.h"

namespace snaps_detail {

enum : int { FAMILY_NONE = 0, FAMILY_POLYLINE, FAMILY_CONIC, FAMILY_SPLINE, FAMILY_POINT };

using cmd::ctx;
int family_of(int type);
int entity_family(int e);
// A stored point as displayed.
Point2 shown(int e, Point2 p);
double dist2(Point2 a, Point2 b);
bool same_point(Point2 a, Point2 b, double tol);
// The curve-parameter range of an ARC, ELLIPSE or spline-kind entity.
bool curve_range(int e, double* t0, double* t1);
// A conic parameter below the range start gains a turn when it then stays
// within the range.
double unwrap(double p, double s, double e);
// An angle brought into (-2 pi, 0].
double normalize_neg(double a);

}  // namespace snaps_detail
