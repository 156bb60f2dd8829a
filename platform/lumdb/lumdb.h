// lumdb: the drawing database of Quarn.
//
// One drawing is open at a time.  It is a set of entities, each a header
// (EntityHeader) plus an ordered list of structure records (Srec).  Entity 1
// is the drawing, viewport v (0-31) is entity v + 2, attribute definitions
// are entities 513-1024 and ordinary entities 1025-32767.
//
// Links are member-list records: 13 children, 14 equals, 15 parents, the sub
// id the link kind.  dbConnect, dbDisconnect, dbUnlink and dbDeleteEntity keep
// both sides (a child entry has its parent entry, an equal entry its own
// inverse); records edited directly with dbAddSrec / dbGetSrecData are taken
// as they are.  The members of an attribute definition are the entries of
// its child list of sub id 0, in no particular order; members carry no
// inverse for them.
//
// Undo: every change made through the library records the entity as it
// stood when the open step began, partners and definitions included, so a
// step is undone exactly; dbStackUndo covers changes made in place.
//
// Results: non-zero is success unless stated.  Nothing here draws: the
// display layer registers a regenerator per entity type (dbSetRegenerator)
// that builds the display element of an entity from its records.
#pragma once

#include <cstdint>

#include "platform/lumdb/records.h"

// ---------------------------------------------------------------------------
// Database life cycle

// Prepares the database part of the context: creates its state when there is
// none and the drawing entity 1 when it is missing.  Makes d the open drawing.
int dbInitDB(DrawingContext* d);
// Empties the database: every entity, record and the undo list go (the
// display elements are handed to the release hook).  The state stays.
void dbDeleteDatabase(DrawingContext* d);
// Empties the database and frees its state (d->db becomes null); for the
// end of the process and for tests that make many contexts.
void dbReleaseDatabase(DrawingContext* d);
// Regeneration mode set at start-up (stored, handed to the regenerators).
void dbSetRegenMode(int mode);
int dbRegenMode();
// The font-data switch the display hands over when it is made (stored for
// the regenerators).
void dbSetFontData(int flag);
int dbFontData();

// The data folder, as get_gfxdata finds it (one finder for the whole
// program): $QUARN_DATA when set and not empty, else <executable
// folder>/data, else <executable folder>/../data; null when the chosen
// folder does not exist (a QUARN_DATA naming a missing folder is not
// passed over for another one).
const char* get_kddata();

// ---------------------------------------------------------------------------
// Entities

// A new ordinary entity (type DRAWING, layer 0, viewport 0, depth 0, no
// records); 0 when all numbers are in use.
int dbNewEntity(DrawingContext* d);
int dbSetType(DrawingContext* d, int e, int type);
int dbSetLayer(DrawingContext* d, int e, int layer);        // 0-255
int dbSetViewport(DrawingContext* d, int e, int viewport);  // 0-31
int dbSetDepth(DrawingContext* d, int e, int depth);        // -128 to 127
// Copies type, layer, viewport, depth and every record of `from` into the
// existing entity `to` (its own records are replaced).  Member lists are
// copied as they stand, one-sided; the caller relinks them.
int dbCopyEntity(DrawingContext* d, int from, int to);
// Two entities exchange what dbCopyEntity copies (records, type, layer,
// viewport, depth), as three copies through a spare entity would, without
// needing one: a full drawing can be reordered. 0 when one is missing.
int dbSwapEntities(DrawingContext* d, int a, int b);
// How many ordinary entity numbers are free.
int dbFreeEntityCount(DrawingContext* d);
// Removes e with its records; the entities it is linked with lose their
// entries naming it, its attribute definitions lose it as a member.
int dbDeleteEntity(DrawingContext* d, int e);
// Removes several entities at once, as dbDeleteEntity removes one: links
// among them go with them, so a large group goes in time linear in its
// lists. 0, free numbers and the drawing entity are passed over; gives the
// number removed.
int dbDeleteEntities(DrawingContext* d, const int16_t* ids, int count);
// The library's header of e, null when e is free.
EntityHeader* dbEntityHeader(DrawingContext* d, int e);
// Out pointers may be null.  0 when e is free.
int dbExpandEntityHeader(DrawingContext* d, int e, int* type, int* layer, int* viewport, int* depth);
int dbEntityType(DrawingContext* d, int e);      // -1 when e is free
int dbEntityLayer(DrawingContext* d, int e);     // -1 when e is free
int dbEntityDepth(DrawingContext* d, int e);     // -200 when e is free
int dbEntityViewport(DrawingContext* d, int e);  // -1 when e is free
// The entity after `previous` (0: the first) in database order, 0 at the end.
int dbNextEntity(DrawingContext* d, int previous);
// The highest entity number in use in the open drawing (0 when empty).
int dbLastEntity();

// Entity bits: the selection word (dbSetBit: `bits` is a mask; the
// identification keeps its last choice in bit 1), the mark (kStatusMarked),
// the traversal flag and the blanked state.
int dbSetBit(DrawingContext* d, int e, int bits);
int dbUnsetBit(DrawingContext* d, int e, int bits);
int dbIsBitSet(DrawingContext* d, int e, int bits);
int dbMark(DrawingContext* d, int e);
int dbUnmark(DrawingContext* d, int e);
int dbMarked(DrawingContext* d, int e);
int dbFlag(DrawingContext* d, int e);
int dbUnflag(DrawingContext* d, int e);
int dbFlagged(DrawingContext* d, int e);
int dbBlank(DrawingContext* d, int e);
int dbUnblank(DrawingContext* d, int e);
int dbBlanked(DrawingContext* d, int e);

// ---------------------------------------------------------------------------
// Structure records

// Appends a record with a copy of `length` bytes of `data` (data may be null
// only when length is 0).  Fails for a free entity or a negative length.
int dbAddSrec(DrawingContext* d, int e, int type, int sub, int length, const void* data);
// The n-th (from 1) record of e with that type and sub id, null when there
// is none; type 0 or sub 0 match any.
Srec* dbGetSrec(DrawingContext* d, int e, int type, int sub, int n);
// Its data (editable in place), null when there is none; `length` may be null.
unsigned char* dbGetSrecData(DrawingContext* d, int e, int type, int sub, int n, int* length = nullptr);
// Deletes the n-th matching record; tells whether one went.
int dbDeleteSrec(DrawingContext* d, int e, int type, int sub, int n);
// Replaces the data of the n-th matching record (the length may change).
int dbModifySrec(DrawingContext* d, int e, int type, int sub, int n, const void* data, int length);

// ---------------------------------------------------------------------------
// Links

// list 13: ids become children of `parent`; 15: ids become parents of
// `parent`; 14: ids become equals of `parent`, or with parent 0 all ids
// become equals of each other (one group).  An entry that already stands is
// not doubled.  Fails when an entity is free or one would link to itself.
int dbConnect(DrawingContext* d, int parent, const int16_t* ids, int count, int list, int kind);
// The opposite of dbConnect: removes both sides (a side whose entity is free
// is simply skipped).
int dbDisconnect(DrawingContext* d, int parent, const int16_t* ids, int count, int list, int kind);
// Removes e's links: mask 1 child lists, 2 equal lists, 4 parent lists; kind
// 0 for every kind; the partners lose their inverse entries.
int dbUnlink(DrawingContext* d, int e, int mask, int kind);
constexpr int kUnlinkChildren = 1, kUnlinkEquals = 2, kUnlinkParents = 4;
constexpr int kUnlinkAll = kUnlinkChildren | kUnlinkEquals | kUnlinkParents;
// The first non-zero entry of e's list (13, 14 or 15) of that kind (0 any).
int dbFirstIndex(DrawingContext* d, int e, int list, int kind);
// e's family: e first, then every entity reached through child and equal
// lists, each once.  *ids is allocated with malloc (the caller frees it with
// free()); returns the count, 0 (and null) when e is free.
int dbGenerateFamily(DrawingContext* d, int e, int16_t** ids, int flag);
// e's generated children: every entity reached through child lists (e not
// included), each once.  Allocation as dbGenerateFamily.
int dbGenerateChild(DrawingContext* d, int e, int16_t** ids, int flag);

// ---------------------------------------------------------------------------
// Attributes (definitions are ATTRIBUTE entities 513-1024 named by their
// RecordType::TEXT_STRING record; values are RecordType::ATTRIBUTE_VALUE
// records on the members)

// The value type of the definition named `name`: 1 flag, 2 integer, 3 real,
// 4 text, 0 not yet known; -1 when there is no such definition.
int dbAttrType(DrawingContext* d, const char* name);
// The definition named `name` (exact match), 0 when there is none.
int dbFindAttrIndex(DrawingContext* d, const char* name);
// The same without regard to case (an exact match first), 0 when there is none.
int dbFindAttrAnyCase(DrawingContext* d, const char* name);
// The name of definition `definition` as the drawing spells it, null when
// it is no definition.
const char* dbAttrName(DrawingContext* d, int definition);
// The definition named `name`, created when missing (with value type `type`,
// 0 meaning: taken from the first value record added); 0 when the name is
// empty, longer than 16 characters or no definition number is left.
int dbNewAttrEntity(DrawingContext* d, const char* name, int type = 0);
int dbAddAttrMember(DrawingContext* d, int definition, int e);
int dbRemoveAttrMember(DrawingContext* d, int definition, int e);
// Gives e the value of the attribute `name`, replacing an earlier one:
// values points at `count` int32 (integer), doubles (real) or is the text
// (text, count 1); a flag takes none.  A missing definition is made: a flag
// when count is 0, else a text.
int dbAddAttr(DrawingContext* d, int e, const char* name, int count, const void* values);
// e's value record of `name`, null when it has none.
Srec* dbHasAttr(DrawingContext* d, int e, const char* name);
// e's text value of `name`, null when it has none.
const char* dbHasTextAttr(DrawingContext* d, int e, const char* name);
// Deletes e's value of `name` and its membership; tells whether one went.
int dbDeleteAttr(DrawingContext* d, int e, const char* name);
// The names of every definition, 18 bytes each (NUL-padded), in one block
// from malloc (the caller frees it with free()); returns the count.
int dbGetAttrList(DrawingContext* d, char** names);

// ---------------------------------------------------------------------------
// Viewports

// The library's record of viewport v (0-31), null when v does not exist.
// The program may change fields in place; the library writes them into the
// RecordType::VIEWPORT_DATA record before saving, exporting, copying or
// stacking undo.  When only that record was edited in place, the next
// dbViewport reads it again.
ViewportData* dbViewport(DrawingContext* d, int v);
// Creates viewport entity from `record` and `scale`: mode 0 the sheet
// (entity 2, replaced when it exists), -1 the next free viewport 1-31.
// Returns the entity number, 0 on failure.
int dbNewViewport(DrawingContext* d, const ViewportData* record, double scale, int mode);
// Takes over replaced VIEWPORT_DATA and VIEWPORT_SCALE records of viewport v.
int dbUpdateViewport(DrawingContext* d, int v);
// The scale of viewport v (its VIEWPORT_SCALE record, 1.0 without one).
double dbViewportScale(DrawingContext* d, int v);
// Converts a model point of viewport `from` into viewport `to` through the
// sheet.  Fails (out unchanged) when a viewport does not exist.
int dbViewToView(DrawingContext* d, double x, double y, int from, int to, double* out_x, double* out_y);
// The length of one unit in millimetres (codes 0-6; 1.0 for any other).
double dbUnits(int code);
// atan2 folded into 0 to 2 pi.
double dbAtan2(double dy, double dx);
// The point as entity e is displayed (stored coordinates are displayed as
// they stand).
int dbTransformPoint(DrawingContext* d, int e, const Point2* in, Point2* out);

// ---------------------------------------------------------------------------
// Transforms (Transform in records.h)

// Fills the matrix of t: the rotation by t->angle (with kTransformRotate,
// else none) scaled by the y scale (with kTransformScale, else 1), and sets
// kTransformReady.
void makemat(Transform* t);
// Carries a point through t (kTransformIsometric included).
Point2 dbTransformXY(const Transform* t, Point2 p);
// Carries a point into isometric plane `plane` (1-3) about `base`; any other
// plane leaves it as it is.
Point2 dbTransformXYi(int plane, Point2 base, Point2 p);
// Applies t to every coordinate-carrying record of entity e: coordinate
// lists, arc and ellipse parameters, text and symbol parameters, hatch
// angles and spacing, dimension definition points.  The isometric transform
// also sets the plane (coordinate-list sub id of arcs, ellipses, texts, text
// nodes and symbols; sub id of a dimension structure).  0 when e is free or
// a record is damaged (nothing of e is changed then).
int dbTranslate(DrawingContext* d, int e, Transform* t);
// A 2-D affine map p -> (a x + b y + tx, c x + d y + ty).
struct Affine2 {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    Point2 apply(Point2 p) const { return {a * p.x + b * p.y + tx, c * p.x + d * p.y + ty}; }
    double det() const { return a * d - b * c; }
};
// outer . inner: inner first, then outer.
inline Affine2 compose(const Affine2& outer, const Affine2& inner) {
    return {outer.a * inner.a + outer.b * inner.c,
            outer.a * inner.b + outer.b * inner.d,
            outer.c * inner.a + outer.d * inner.c,
            outer.c * inner.b + outer.d * inner.d,
            outer.a * inner.tx + outer.b * inner.ty + outer.tx,
            outer.c * inner.tx + outer.d * inner.ty + outer.ty};
}
// Applies m to entity e as dbTranslate applies a Transform: any affine map,
// shear and unequal scales at any angle included (an arc stays an arc of
// the mean radius; a symbol takes the map's rotation, reflection and axis
// scales). 0 when e is free or a record is damaged (nothing of e is
// changed then).
int dbTransformAffine(DrawingContext* d, int e, const Affine2* m);
// Sets the isometric plane of e (0 none, 1-3); with a base point and a
// plane other than 0 the entity is also carried into the plane about it.
int dbSetOrientation(DrawingContext* d, int e, const Point2* base, int plane);

// ---------------------------------------------------------------------------
// Regeneration

// Builds (or rebuilds) the display element of entity e into header->element;
// returns non-zero on success.  Registered by the display layer per type.
using DbRegenerator = int (*)(DrawingContext* d, int e, EntityHeader* header, int mode);
// Frees a display element of an entity that goes away.
using DbElementRelease = void (*)(DrawingContext* d, GfxElement element);
void dbSetRegenerator(int type, DbRegenerator fn);
void dbSetElementRelease(DbElementRelease fn);
// Frees every display element of the drawing's entities at once, when the
// whole database goes (in place of one release per entity).
using DbAllElementsRelease = void (*)(DrawingContext* d);
void dbSetAllElementsRelease(DbAllElementsRelease fn);
// Regenerates e; succeeds without an element when nothing is registered for
// its type.  0 when e is free or the regenerator fails.
int dbRegen(DrawingContext* d, int e);
// Progress callbacks take the position 0-100.
using DbProgress = void (*)(int position);
// Regenerates every entity in database order; non-zero when all succeeded.
int dbRegenPart(DrawingContext* d, DbProgress progress);

// ---------------------------------------------------------------------------
// Undo.  One step per command; the switches and queries work on the open
// drawing (the one last given to dbInitDB, dbInitUndo or dbLoadPart).

struct UndoStep {
    const UndoStep* next;  // the next older step, null after the oldest
    const char* label;     // null or empty for a step without a label
};
// Undo kinds for dbStackUndo.
constexpr int kUndoCreated = 1;   // after creating
constexpr int kUndoChanged = 2;   // before changing
constexpr int kUndoDeleted = 3;   // before deleting
constexpr int kUndoLayer = 4;     // before a layer, depth or blank change
constexpr int kUndoViewport = 5;  // before a viewport rescale

// While set, dbInitUndo and dbStackUndo do nothing (macros run this way).
void dbUndoIgnore(int flag);
// Whether dbUndoIgnore is set.
int dbUndoIgnored();
// Opens a new step with the label (an empty previous step is reused).
int dbInitUndo(DrawingContext* d, const char* label);
// Records e for the open step (one is opened without a label when none is).
int dbStackUndo(DrawingContext* d, int e, int kind);
// Records the n-th record of e of that type and sub id for the open step,
// before it is rewritten in place: undoing the step puts those bytes back
// and leaves every other record of e as it then stands. Nothing more is
// needed for an entity the step already holds whole. 0 when there is no
// such record.
int dbStackUndoRecord(DrawingContext* d, int e, int type, int sub, int n);
// Drops the open step when undoing it would change nothing: it holds no
// entry, or only entities made and deleted again within it (a ghost) and
// entities that stand as they did when it began. A command that ended
// without a change, whatever way it ended, so leaves no step.
void dbDropUnchangedUndo(DrawingContext* d);
// Undoes the newest step: returns the number of entries it restored (at
// least 1), 0 when there was no step.
int dbUndoLast(DrawingContext* d);
int dbUndoLast();
// What undoing a step did to the drawing's entities: those the step had
// made are removed, those it had deleted restored, the others changed back.
struct UndoCounts {
    int removed = 0, restored = 0, changed = 0;
};
// dbUndoLast, with the counts (all 0 when there was no step).
int dbUndoLast(DrawingContext* d, UndoCounts* counts);
// The newest step (null when none); *steps the number of steps, *changes the
// changes made since the list was last cleared (above 0: unsaved changes).
const UndoStep* dbUndoRoot(int* steps, int* changes);
// Keeps at most n steps (the oldest go first); 0 keeps none.
void dbSetUndoSize(int n);
void dbClearUndo(DrawingContext* d);
// Counts a change that has no undo step (a drawing recovered from the
// autosave holds work that was never saved), so dbUndoRoot reports unsaved
// changes until the undo list is next cleared.
void dbCountUnsavedChange(DrawingContext* d);

// ---------------------------------------------------------------------------
// Files

// Format version written by dbSavePart.
constexpr int kDrawingFileVersion = 5;

// dbLoadPart results.
constexpr int DB_LOAD_OK = 0;
constexpr int DB_LOAD_CANNOT_OPEN = 1;  // the file cannot be opened or read
constexpr int DB_LOAD_NO_MEMORY = 2;
constexpr int DB_LOAD_NOT_DRAWING = 3;    // not a drawing file (foreign magic)
constexpr int DB_LOAD_NEWER_VERSION = 4;  // written by a newer program
constexpr int DB_LOAD_TRUNCATED = 5;      // shorter than its header says
constexpr int DB_LOAD_CHECKSUM = 6;       // contents damaged
constexpr int DB_LOAD_BAD_DATA = 7;       // a count, number or length out of range

// dbSavePart results.
constexpr int DB_SAVE_OK = 0;
constexpr int DB_SAVE_CANNOT_WRITE = 1;  // the file cannot be written (errno says why)
constexpr int DB_SAVE_BAD_ARGUMENT = 2;  // no path or no database
constexpr int DB_SAVE_REFUSED = 3;       // the target is no regular file, or read-only

// Loads a drawing file into a fresh state and replaces the open drawing only
// when the whole file is sound; on any error the open drawing is unchanged.
// The layer table of d is restored with it.  *version (may be null) gets the
// file's format version.
int dbLoadPart(DrawingContext* d, const char* path, int* version, DbProgress progress);
// Loads from memory (the same checks; used for fuzzing and tests).
int dbLoadPartFromMemory(DrawingContext* d, const unsigned char* bytes, size_t size, int* version);
// Saves through a temporary file in the target's folder, flushed and renamed
// over the target (gfxReplaceFile); on failure the previous file stays as it
// was. A path that is a symbolic link saves into the file the link leads to.
// Stale temporaries of the target left by killed saves are removed first. A
// target that is not a regular file, or is read-only, is refused
// (DB_SAVE_REFUSED; gfxOutputFileState tells why).
int dbSavePart(DrawingContext* d, const char* path, DbProgress progress);
// Removes the temporaries of the file at `path` that no running program is
// writing (see dbSavePart); returns how many went.
int dbRemoveStaleTemporaries(const char* path);
// Removes `path` only when it is itself a regular file (not a link) that
// begins as a drawing file does: DB_REMOVED, DB_REMOVE_NOTHING when nothing
// stands there, DB_REMOVE_REFUSED when something else does (a FIFO, a
// device, a folder, a link, a file of another kind), which stays as it was.
int dbRemoveDrawingFile(const char* path);
// What dbRemoveDrawingFile would find at the name, without removing it:
// DB_REMOVED when a drawing file stands there.
int dbDrawingFileAt(const char* path);
constexpr int DB_REMOVED = 0;
constexpr int DB_REMOVE_NOTHING = 1;
constexpr int DB_REMOVE_REFUSED = 2;
// Writes the drawing as XML; non-zero on success.
int dbWriteXML(DrawingContext* d, const char* path);
