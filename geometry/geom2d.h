// Plane geometry routines: distances, projections, line and circle
// intersections, the circles of a given radius that touch or pass through
// given objects, common tangents, point-list cleaning and squaring,
// point-in-polygon, and the search for the segment of an entity nearest a
// pick.
//
// All are pure functions over doubles except nearest_segment, which reads the
// entity's coordinate records. None reports anything: each returns a count or
// a flag and the caller decides what to say. Tolerances are absolute drawing
// units (or their squares), fixed per routine.
//
// A segment is two Point2 in order (first, second); directions and
// parameters run from the first to the second. Point lists are passed with
// the index of their last point unless a count is named. Angles are radians,
// counter-clockwise from +x.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/lumdb/records.h"

class GapMap;

// One closed loop handed to the polygon and cross-hatch constructors: its
// points and the index of its last point (the loop has last + 1 points).
struct PointLoop {
    Point2* points;
    int16_t last;
};

double point_distance(Point2 a, Point2 b);
// The square of the distance, for comparing distances without a root.
double point_distance_squared(Point2 a, Point2 b);

// +1 when the point lies right of the segment or on its line, else -1.
int side_of_segment(const Point2 seg[2], Point2 p);

// Area of a closed list whose last point repeats the first.
double polygon_area(const Point2* pts, int last);

// Box {min x, min y, max x, max y} of count points; returns 0 (box zeroed)
// when there are none.
int points_box(const Point2* pts, int count, double box[4]);

// True when the box and the box of the points overlap; touching boxes do not.
bool segment_box_overlap(const double box[4], const Point2* pts, int count);

double segment_distance_squared(const Point2 seg[2], Point2 p);

// The foot of the perpendicular from p on the segment's (infinite) line and
// its parameter t (0 at the first point, 1 at the second).
void project_point_on_line(Point2 p, const Point2 seg[2], Point2* foot, double* t);

bool point_on_segment(Point2 p, const Point2 seg[2]);

// The point at that distance from origin towards target (in +x when the two
// lie within 0.000001 of each other).
Point2 point_at_distance(Point2 target, Point2 origin, double distance);

// a x + b y + c is the signed distance from the segment's line, positive to
// its left. Returns 1, or 0 (a = b = c = 0) for a segment of zero length.
int line_equation(const Point2 seg[2], double* a, double* b, double* c);

// 1 and the crossing of the two infinite lines, or 0.
int line_line_intersection(const Point2 s1[2], const Point2 s2[2], Point2* out);

// 0, 1 or 2 points of the infinite line on the circle.
int line_circle_intersection(const Point2 seg[2], Point2 centre, double radius, Point2 out[2]);

// Centres of the circles of radius r that meet the conditions; the return
// value is their count.
int circles_through_two_points(double r, Point2 p1, Point2 p2, Point2 out[2]);
int circles_tangent_line_point(double r, Point2 p, const Point2 seg[2], Point2 out[2]);
int circles_tangent_circle_point(double r, Point2 p, Point2 centre, double radius, Point2 out[4]);
int circles_tangent_line_circle(double r, const Point2 seg[2], Point2 centre, double radius, Point2 out[8]);
int circles_tangent_two_circles(double r, Point2 c1, double r1, Point2 c2, double r2, Point2 out[8]);
int circles_tangent_two_lines(double r, const Point2 s1[2], const Point2 s2[2], Point2 out[4]);

// 1 with the circle through the three points and the angles of the
// counter-clockwise arc from start to end that passes the middle point, or
// 0 for (nearly) collinear points.
int circle_through_three_points(Point2 p1, Point2 p2, Point2 p3, Point2* centre, double* radius, double* start,
                                double* end);

// The two segments perpendicular to the given one that touch the circle,
// each from its foot on the given line to its touching point. Returns 2, or
// 0 for a segment of zero length.
int tangent_points_line_circle(const Point2 seg[2], Point2 centre, double radius, Point2 out[2][2]);

// Up to four tangents common to two circles, each from its touching point on
// the first circle to that on the second.
int common_tangents(Point2 c1, double r1, Point2 c2, double r2, Point2 out[4][2]);

// True with the two tangents from the point, each from its touching point to
// the point; false when the point lies inside or on the circle.
bool tangents_from_point(Point2 p, Point2 centre, double radius, Point2 out[2][2]);

enum : int { CLEAN_REPEATS = 1, CLEAN_STRAIGHT = 2 };

// Rewrites the list in place and returns its new last index.
int clean_point_list(Point2* pts, int last, double slope_tolerance, int flags, double repeat_distance);

// Squares the list in place (every leg horizontal or vertical) and returns
// its new last index. With `gaps`, fills it with the map that carries the
// list's hidden gaps onto the squared list.
int orthogonal_points(Point2* pts, int last, double repeat_distance, GapMap* gaps = nullptr);

// True when the point lies inside the closed list of count points.
bool point_in_polygon(const Point2* pts, int count, Point2 p);

// True when the two segments cross, ends included.
bool segments_cross(const Point2 s1[2], const Point2 s2[2]);

// ------------------------------------------------------------ stored lists

// The one reader of an entity's coordinate list: record (sub, n) of type
// COORDINATE_LIST (sub 0 with n 1 is the first list whatever its sub id).
// True with every point of the list in *out when the record exists, holds
// at least one whole point and every point is finite; *found_sub, when
// given, then holds the record's sub id (the isometric plane of an arc, an
// ellipse or a text). False with *out emptied otherwise: a missing, empty
// or damaged list is never half read.
bool read_coordinate_list(DrawingContext* d, int e, int sub, int n, std::vector<Point2>* out, int* found_sub = nullptr);

// The first point of the first coordinate list; false when there is none or
// it is not finite.
bool read_first_point(DrawingContext* d, int e, Point2* out);

// ------------------------------------------------------------ nearest segment

// One coordinate list as stored: its record body and length in bytes.
struct CoordinateBytes {
    const unsigned char* data;
    int32_t length;
};

// Maps a stored point to the point as displayed.
using PointMapper = bool (*)(void* user, const Point2* in, Point2* out);

// The nearest segment over loops of stored points: loops are searched in
// order, each one's segments in order; a segment within 0.001 (squared) of
// the pick is taken at once, otherwise only a strictly nearer one replaces
// the best. Loops of fewer than two whole points are passed over. Returns 1
// with the loop and the index of the segment's first point, or 0.
int nearest_segment_in_loops(const CoordinateBytes* loops, int loop_count, Point2 pick, PointMapper map, void* user,
                             int* loop, int* segment);

struct NearestSegment {
    Srec* list;        // the coordinate-list record holding the segment
    int record_sub;    // its sub id and its index among records 3 of that sub id,
    int record_index;  //   so dbGetSrec(d, e, 3, record_sub, record_index) finds it
    int segment;       // index of the segment's first point
    int last;          // the list's last index
    Point2 first;      // the segment's stored points (second = first for a list
    Point2 second;     //   of one point)
};

// The segment of entity e nearest the pick (x, y) in displayed coordinates.
// STRING, SPLINE, NETLINE, BSPLINE, BEZIER: the first coordinate list;
// POLYGON, XHATCH: the outer boundary and then the holes; LINE, SYMBOL: the
// first list's segment 0 without measuring. Returns 1 with *out filled, or 0
// for other types and missing or empty lists.
int nearest_segment(DrawingContext* d, int e, double x, double y, NearestSegment* out);
