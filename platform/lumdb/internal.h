// The database's own state.  Private to the library.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/lumdb/lumdb.h"

namespace lumdb {

// Entity flags kept beside the header (blanked is stored in files).
constexpr uint16_t kFlagBlanked = 0x0001;
constexpr uint16_t kFlagTraversal = 0x0002;
constexpr uint16_t kStoredFlags = kFlagBlanked;

// Blocks of one size from free lists kept for the process (pool.cpp):
// entities and records come and go by the tens of thousands.
void* pooledTake(size_t size);
void pooledGive(void* p, size_t size);

struct Record {
    static void* operator new(size_t size) { return pooledTake(size); }
    static void operator delete(void* p, size_t size) { pooledGive(p, size); }
    int16_t type = 0;
    int16_t sub = 0;
    std::vector<unsigned char> bytes;
    Srec srec{};
    // Keeps the public view in step with the bytes.
    void sync() {
        srec.type = type;
        srec.sub = sub;
        srec.length = static_cast<int32_t>(bytes.size());
        srec.data = bytes.data();
    }
};
using RecordPtr = std::unique_ptr<Record>;

// Where each member stands in an attribute definition's member list (its
// child list of sub id 0), so that adding and removing members of a
// definition with thousands of them stays cheap.  Valid only while it
// describes the record it was built from; rebuilt when not.
struct MemberIndex {
    const Record* record = nullptr;
    size_t size = 0;
    std::unordered_map<int16_t, uint32_t> position;
};

struct Entity {
    EntityHeader header{};
    EntityBase base{};
    uint16_t flags = 0;
    int16_t attr_type = 0;  // value type of an attribute definition
    std::vector<RecordPtr> records;
    std::unique_ptr<MemberIndex> members;

    static void* operator new(size_t size) { return pooledTake(size); }
    static void operator delete(void* p, size_t size) { pooledGive(p, size); }
    Entity() { header.base = &base; }
    Entity(const Entity&) = delete;
    Entity& operator=(const Entity&) = delete;
};
using EntityPtr = std::unique_ptr<Entity>;

// A copy of an entity as it stood: header fields, flags and records.
struct Snapshot {
    int16_t type = 0, layer = 0, viewport = 0, depth = 0;
    uint16_t selection = 0;
    EntityBase base{};
    uint16_t flags = 0;
    int16_t attr_type = 0;
    std::vector<Record> records;  // type, sub and bytes only
};

struct UndoEntry {
    int entity = 0;
    bool created = false;  // did not exist when the step began
    // Above 0: the entry holds one record only, the n-th of its type and sub
    // id, as before.records[0]; undoing it puts back those bytes and leaves
    // the rest of the entity alone. 0: before is the whole entity.
    int record_n = 0;
    Snapshot before;
};

struct Step {
    UndoStep pub{};
    std::string label;
    std::vector<UndoEntry> entries;
    // Bit e set: entity e has its entry (entity numbers are 16-bit, so the
    // set stays within 4 KB; it grows only as far as the numbers met).
    std::vector<uint64_t> recorded;
    bool has(int e) const {
        const size_t w = static_cast<size_t>(e) / 64;
        return w < recorded.size() && ((recorded[w] >> (e % 64)) & 1u);
    }
    void mark(int e) {
        const size_t w = static_cast<size_t>(e) / 64;
        if (w >= recorded.size()) recorded.resize(w + 1);
        recorded[w] |= uint64_t{1} << (e % 64);
    }
};

}  // namespace lumdb

// The database's state behind DrawingContext::db.
struct LumdbState {
    std::vector<lumdb::EntityPtr> entities;  // indexed by number, 0 unused; longer than highest
    int cursor = kFirstOrdinaryEntity;
    int highest = 0;  // highest number in use
    // The viewport records as handed out by dbViewport (the program may
    // write them in place) and as they last agreed with record 1.
    ViewportData viewports[kViewportCount]{};
    ViewportData viewports_synced[kViewportCount]{};
    bool viewport_known[kViewportCount]{};

    std::vector<std::unique_ptr<lumdb::Step>> steps;  // oldest first
    // The oldest steps let go for the open step; they come back when it is
    // dropped as having changed nothing (oldest first).
    std::vector<std::unique_ptr<lumdb::Step>> let_go;
    bool step_open = false;
    bool restoring = false;
    int changes = 0;

    // The table grows as numbers are taken (createEntity), so a small
    // drawing is made and freed without a slot for every possible number.
    LumdbState() : entities(kFirstOrdinaryEntity) {}
};

namespace lumdb {

// Shared between the library's sources.
LumdbState* state(DrawingContext* d);
Entity* entity(DrawingContext* d, int e);
Entity* entity(LumdbState* s, int e);
void makeOpen(DrawingContext* d);
DrawingContext* openDrawing();

Entity* createEntity(LumdbState* s, int e);
void destroyEntity(DrawingContext* d, LumdbState* s, int e);
void releaseAll(DrawingContext* d, LumdbState* s);
void refreshViewport(LumdbState* s, int e);
void flushViewport(LumdbState* s, int e);
void flushViewports(LumdbState* s);
// Index into en->records of the n-th (from 1) record of that type and sub
// id (0 matches any), -1 when none.
int findRecord(const Entity* en, int type, int sub, int n);

// Undo: called by every change before it is made.
void touch(DrawingContext* d, int e);
void noteCreated(DrawingContext* d, int e);
void clearUndo(LumdbState* s);

// Files (replace.cpp): replaces the file at `path` (links followed) with
// `image` whole; a DB_SAVE_ code.
int replaceFile(const char* path, const std::vector<unsigned char>& image);

}  // namespace lumdb
