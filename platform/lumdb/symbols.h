// Symbols in the drawing database: symbol files, the cache of symbol
// definitions, and the building of a placed symbol's parts.
//
// A symbol file is a drawing file (the same container, version, checksum,
// temporary-file-and-rename save and all-or-nothing load) whose drawing
// entity carries a SymbolHeader record (type 240) and the symbol's own
// attribute values; its ordinary entities are the definition. A drawing file
// without the header is taken as a symbol whose reference point is (0, 0).
//
// Building copies every definition entity into the open drawing as a part,
// carried from the symbol's first reference point to the placement point
// through the instance's scales, mirror and angle. The parts of one build
// are chained: dbPartNext walks them from the first, dbPartSource names the
// definition entity each was built from, dbPartExploded tells the parts of an
// exploded placement (linked as kind 2) from ordinary ones (kind 3). Member
// lists inside the parts still hold the definition's numbers until the
// caller maps them; attribute values already name the drawing's
// definitions (made when missing) but are not yet registered as members.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/lumdb/records.h"

// Record 240 on entity 1 of a symbol file; also what dbGetSymbolHeader gives.
struct SymbolHeader {
    int32_t entries;            // definition entities
    uint16_t has_snaps;         // 1 when a CPOINT or TERMINAL part carries "Snap"
    uint16_t placement_points;  // 0 none, 1 or 2 (reference points less one)
    double point_value;         // the default point value of the instances
    double real;                // the real given when the symbol was filed
    uint16_t flag;              // the flag given when the symbol was filed
    uint16_t reference_count;   // 1 to 3
    int16_t units;              // units code of the viewport it was drawn in
    uint16_t reserved;
    Point2 reference[3];
};
static_assert(sizeof(SymbolHeader) == 80);
static_assert(offsetof(SymbolHeader, placement_points) == 6);
static_assert(offsetof(SymbolHeader, point_value) == 8);
static_assert(offsetof(SymbolHeader, real) == 16);
static_assert(offsetof(SymbolHeader, flag) == 24);
static_assert(offsetof(SymbolHeader, reference_count) == 26);
static_assert(offsetof(SymbolHeader, units) == 28);
static_assert(offsetof(SymbolHeader, reference) == 32);

// Role words of the parts of a symbol filed by pick groups (groups 1 to 6).
constexpr uint16_t kRoleGroup[6] = {0, 0x8000, 0x4000, 0x2000, 0x1000, 0x0800};
constexpr uint16_t kRoleFollowsSecondPoint = 0x4000;  // group 3: moves with the second point
constexpr uint16_t kRoleStretches = 0x2000;           // group 4: stretched between the points

// dbCacheSymbol results beyond the drawing-file codes (DB_LOAD_*).
constexpr int DB_SYMBOL_NOT_FOUND = 20;  // no regular file of that name
constexpr int DB_SYMBOL_EMPTY = 21;      // the file defines no entity

// dbBuildSymbol modes.
constexpr int kBuildPlace = 2;          // parts of an instance
constexpr int kBuildPlaceExploded = 3;  // parts of an exploded placement
constexpr int kBuildExplode = 4;        // parts of an instance being exploded

// The file a symbol name stands for: environment references substituted,
// backslashes turned into slashes and ".sym" added unless the name ends in
// it (any case). `flag` is handed to the substitution. Returns 1, or 0 when
// the result does not fit.
int dbResolveSymName(const char* name, char* out, int size, int flag);
// True when the symbol's file is a regular file.
int dbSymbolExists(const char* name);

// The drawing's own symbol folder (the drawing parameters record of sub id
// kDrawingParamsSymbolFolder on the drawing entity); empty when it has none.
std::string dbDrawingSymbolFolder(DrawingContext* d);
// Reads the symbol into the cache (once); 0 on success, else a DB_LOAD_*
// or DB_SYMBOL_* code. The open drawing stays the open drawing.
int dbCacheSymbol(const char* name);
// Caches the bytes of a symbol file under `name` (tests and fuzzing), with
// the same checks and results as dbCacheSymbol.
int dbCacheSymbolFromMemory(const char* name, const unsigned char* bytes, size_t size);
// Empties the cache (the next use reads the files again).
void dbUncacheSymbol();
// The header of the symbol cached or built last; 0 when there is none.
int dbGetSymbolHeader(SymbolHeader* out);
// Builds the parts of symbol `name` into d (caching it first) and returns the
// first part, 0 on failure (nothing is left built then). `points` are the
// placement points (count 1 to 3); `iso` is kept for the isometric plane;
// `layer`/`depth` are the instance's, taken by the parts when the
// parameters say so. With `attributes` the symbol's own attribute values
// come back as a list of pool 1.
int dbBuildSymbol(DrawingContext* d, const char* name, int mode, const SymbolParameters* params, const Point2* points,
                  int count, int iso, int viewport, int layer, int depth, int flag, AttributeNode** attributes);
// The cached definition of `name` (cached first): its database and its
// entities in order, for drawing a symbol that has no parts (a preview).
// 0 when it cannot be cached.
int dbSymbolDefinition(const char* name, DrawingContext** database, const int** entities, int* count);
// The transform that carries the definition of `name` to the placement
// (the rigid part of a build, without the two-point stretch). 0 when the
// symbol cannot be cached.
int dbSymbolTransform(const char* name, const SymbolParameters* params, const Point2* points, int count,
                      int viewport_units, Transform* out);
// The chain of a build, and what each part was built from.
int dbPartNext(DrawingContext* d, int part);
int dbPartSource(DrawingContext* d, int part);
int dbPartExploded(DrawingContext* d, int part);
// The role word of an entity for filing (kRoleGroup), kept in its header.
int dbSetPartRole(DrawingContext* d, int e, uint16_t role);
int dbPartRole(DrawingContext* d, int e);
// Called right after an instance is made; the parts carry everything, so
// the instance needs no copies of the definition's records. Returns 1.
int dbSymRefSrecs(DrawingContext* d, int instance);
// Writes the entities `ids` of d as the symbol file `path`: the reference
// points (1 to 3), the real and the flag go into its header, the viewport
// record gives its units, the attribute list its own attributes. Member
// links between the entities are kept, links to others dropped. 0 success;
// 1 the file cannot be written: errno says why, or is 0 when the reason is
// what stands at the name (a FIFO, a folder, a read-only file); 2 nothing
// was filed: errno is EINVAL for nothing to file or a bad argument, ENOMEM
// when there was no room for it.
int dbFileSymbol(DrawingContext* d, const char* path, const int16_t* ids, int count, const Point2* reference,
                 double real, const ViewportData* viewport, const AttributeNode* attributes, int reference_count,
                 int flag);
