// Undo steps.
//
// Design. The undo list is a stack of steps, newest last; each step holds
// one entry per entity it touched: the entity's snapshot as it stood when
// the step began, or a mark that the step created it.
//
// States of the drawing's list: no step open (step_open false), one step
// open (the newest, receiving entries), and restoring (while dbUndoLast
// puts a step back). Input moves it thus:
//   - dbInitUndo (the runner, before each command) opens a new step, or
//     renames the open one while it is still empty;
//   - every change made through the library (touch / noteCreated) and every
//     explicit dbStackUndo adds an entry to the open step; the first entry
//     per entity and step wins, so the snapshot is the state before the
//     whole command; dbStackUndo opens an unnamed step when none is open;
//   - dbStackUndoRecord adds an entry of one record (a record rewritten in
//     place), unless the step holds its entity whole already; a whole entry
//     taken after it comes back first on undo, so the record stands where
//     the record entry found it;
//   - dbDropUnchangedUndo (the runner, after each command) drops the open
//     step when undoing it would change nothing: no entry, or only entities
//     made and deleted again or left as they stood (a ghost drawn while a
//     pick ran, a pick aborted after its entities were stacked); the oldest
//     steps let go for it come back;
//   - dbUndoLast drops empty steps from the newest end, takes the newest
//     step off, deletes the entities it created, then puts back the
//     snapshots (newest first) with recording switched off, and leaves no
//     step open;
//   - dbUndoIgnore (macros) and a size of 0 stop recording altogether.
//
// Invariants: an entity has at most one whole entry per step, and a record
// at most one record entry; no entry is made
// while restoring; the list never holds more steps with entries than the
// set size (the oldest go first, when a new step takes its first entry,
// and are kept aside until the next step opens); `changes` counts every
// change since the last clear, which is what "unsaved changes" asks.
//
// Why snapshots and not inverse operations: a command may change an entity
// many times and through link partners; a snapshot taken once restores it
// exactly whatever happened in between, at the cost of a copy per entity
// and command. The explicit dbStackUndo calls of the commands cover the
// changes made in place through dbGetSrecData, which the library cannot
// see.
#include <algorithm>
#include <iterator>

#include "platform/lumdb/internal.h"

namespace lumdb {

namespace {
bool g_ignore = false;
int g_max_steps = 100;

Snapshot takeSnapshot(const Entity& en) {
    Snapshot s;
    s.type = en.header.type;
    s.layer = en.header.layer;
    s.viewport = en.header.viewport;
    s.depth = en.header.depth;
    s.selection = en.header.selection;
    s.base = en.base;
    s.flags = en.flags;
    s.attr_type = en.attr_type;
    s.records.reserve(en.records.size());
    for (const auto& r : en.records) {
        Record c;
        c.type = r->type;
        c.sub = r->sub;
        c.bytes = r->bytes;
        s.records.push_back(std::move(c));
    }
    return s;
}

void putBack(LumdbState* s, int e, const Snapshot& snap) {
    Entity* en = entity(s, e);
    if (!en) {
        en = createEntity(s, e);
        en->header.selection = snap.selection;
    }
    en->header.type = snap.type;
    en->header.layer = snap.layer;
    en->header.viewport = snap.viewport;
    en->header.depth = snap.depth;
    en->base = snap.base;
    en->flags = static_cast<uint16_t>((en->flags & ~kStoredFlags) | (snap.flags & kStoredFlags));
    en->attr_type = snap.attr_type;
    en->records.clear();
    en->members.reset();
    for (const Record& r : snap.records) {
        auto c = std::make_unique<Record>();
        c->type = r.type;
        c->sub = r.sub;
        c->bytes = r.bytes;
        c->sync();
        en->records.push_back(std::move(c));
    }
    refreshViewport(s, e);
}

bool recording(LumdbState* s) {
    return s && !g_ignore && !s->restoring && s->step_open && g_max_steps > 0 && !s->steps.empty();
}

Step* openStep(LumdbState* s) { return s->steps.back().get(); }

// Keeps the newest steps up to the set size, not counting an open step
// that has no entry yet. Those let go for the open step's first entry wait
// in let_go until its command has ended, in case it changed nothing.
void trimSteps(LumdbState* s, bool for_open_step = false) {
    size_t keep = static_cast<size_t>(std::max(g_max_steps, 0));
    if (keep > 0 && s->step_open && !s->steps.empty() && openStep(s)->entries.empty()) ++keep;
    while (s->steps.size() > keep) {
        if (for_open_step) s->let_go.push_back(std::move(s->steps.front()));
        s->steps.erase(s->steps.begin());
    }
    if (s->steps.empty()) s->step_open = false;
}

// The oldest steps are let go only when the new one takes its first entry:
// a command that changes nothing costs no step of the history.
void newStep(LumdbState* s, const char* label) {
    if (s->step_open && !s->steps.empty() && openStep(s)->entries.empty()) {
        openStep(s)->label = label ? label : "";
        return;
    }
    s->let_go.clear();
    auto st = std::make_unique<Step>();
    st->label = label ? label : "";
    s->steps.push_back(std::move(st));
    s->step_open = true;
}

void record(DrawingContext* d, int e, bool created) {
    LumdbState* s = state(d);
    if (!recording(s)) return;
    Step* st = openStep(s);
    if (e < 0 || st->has(e)) return;
    UndoEntry u;
    u.entity = e;
    u.created = created;
    if (!created) {
        Entity* en = entity(s, e);
        if (!en) return;
        flushViewport(s, e);
        u.before = takeSnapshot(*en);
    }
    st->mark(e);
    const bool first = st->entries.empty();
    st->entries.push_back(std::move(u));
    if (first) trimSteps(s, true);
}

// One record of e, before it is changed in place, for an entity the open
// step does not hold whole (a whole entry covers the record, and comes back
// to the state the record entry was taken in before it is undone).
void recordOne(DrawingContext* d, int e, int type, int sub, int n) {
    LumdbState* s = state(d);
    if (!recording(s)) return;
    Step* st = openStep(s);
    if (e < 0 || st->has(e)) return;
    Entity* en = entity(s, e);
    if (!en) return;
    const int i = findRecord(en, type, sub, n);
    if (i < 0) return;
    for (const UndoEntry& u : st->entries)
        if (u.entity == e && u.record_n == n && u.before.records[0].type == type && u.before.records[0].sub == sub)
            return;  // the first entry per record and step wins
    flushViewport(s, e);
    const Record& r = *en->records[static_cast<size_t>(i)];
    UndoEntry u;
    u.entity = e;
    u.record_n = n;
    Record c;
    c.type = r.type;
    c.sub = r.sub;
    c.bytes = r.bytes;
    u.before.records.push_back(std::move(c));
    const bool first = st->entries.empty();
    st->entries.push_back(std::move(u));
    if (first) trimSteps(s, true);
}

// The record a record entry names, as the entity now holds it; null when
// it is gone.
Record* recordOf(LumdbState* s, const UndoEntry& u) {
    Entity* en = entity(s, u.entity);
    const Record& was = u.before.records[0];
    const int i = en ? findRecord(en, was.type, was.sub, u.record_n) : -1;
    return i < 0 ? nullptr : en->records[static_cast<size_t>(i)].get();
}

void putBackRecord(LumdbState* s, const UndoEntry& u) {
    Record* r = recordOf(s, u);
    if (!r) return;
    r->bytes = u.before.records[0].bytes;
    r->sync();
    if (r->type == RecordType::CHILD_LIST) entity(s, u.entity)->members.reset();
    refreshViewport(s, u.entity);
}

// Drops empty steps from the newest end (the open one included).
void dropEmpty(LumdbState* s) {
    while (!s->steps.empty() && s->steps.back()->entries.empty()) {
        s->steps.pop_back();
        s->step_open = false;
    }
}

bool sameAsSnapshot(const Entity& en, const Snapshot& snap) {
    const EntityHeader& h = en.header;
    if (h.type != snap.type || h.layer != snap.layer || h.viewport != snap.viewport || h.depth != snap.depth ||
        en.attr_type != snap.attr_type || (en.flags & kStoredFlags) != (snap.flags & kStoredFlags))
        return false;
    const EntityBase& b = en.base;
    if (b.linked_id != snap.base.linked_id || b.scratch != snap.base.scratch || b.words[0] != snap.base.words[0] ||
        b.words[1] != snap.base.words[1] || en.records.size() != snap.records.size())
        return false;
    for (size_t i = 0; i < snap.records.size(); ++i) {
        const Record& r = *en.records[i];
        if (r.type != snap.records[i].type || r.sub != snap.records[i].sub || r.bytes != snap.records[i].bytes)
            return false;
    }
    return true;
}

// Undoing the entry would leave its entity as it stands: made and deleted
// again within the step, or back as the snapshot has it.
bool changesNothing(LumdbState* s, const UndoEntry& u) {
    if (u.record_n > 0) {
        const Record* r = recordOf(s, u);
        return r && r->bytes == u.before.records[0].bytes;
    }
    Entity* en = entity(s, u.entity);
    if (u.created) return en == nullptr;
    if (!en) return false;
    flushViewport(s, u.entity);
    return sameAsSnapshot(*en, u.before);
}

}  // namespace

void touch(DrawingContext* d, int e) { record(d, e, false); }
void noteCreated(DrawingContext* d, int e) { record(d, e, true); }

void clearUndo(LumdbState* s) {
    if (!s) return;
    s->steps.clear();
    s->let_go.clear();
    s->step_open = false;
    s->changes = 0;
}

}  // namespace lumdb

using namespace lumdb;

void dbUndoIgnore(int flag) { g_ignore = flag != 0; }
int dbUndoIgnored() { return g_ignore ? 1 : 0; }

int dbInitUndo(DrawingContext* d, const char* label) {
    LumdbState* s = state(d);
    if (!s) return 0;
    makeOpen(d);
    if (g_ignore || g_max_steps <= 0) return 1;
    newStep(s, label);
    return 1;
}

int dbStackUndo(DrawingContext* d, int e, int kind) {
    LumdbState* s = state(d);
    if (!s || kind < kUndoCreated || kind > kUndoViewport) return 0;
    if (kind != kUndoCreated && !entity(s, e)) return 0;
    ++s->changes;
    if (g_ignore || g_max_steps <= 0) return 1;
    if (!s->step_open) newStep(s, nullptr);
    record(d, e, kind == kUndoCreated);
    return 1;
}

int dbStackUndoRecord(DrawingContext* d, int e, int type, int sub, int n) {
    LumdbState* s = state(d);
    Entity* en = s ? entity(s, e) : nullptr;
    if (!en || findRecord(en, type, sub, n) < 0) return 0;
    ++s->changes;
    if (g_ignore || g_max_steps <= 0) return 1;
    if (!s->step_open) newStep(s, nullptr);
    recordOne(d, e, type, sub, n);
    return 1;
}

void dbDropUnchangedUndo(DrawingContext* d) {
    LumdbState* s = state(d);
    if (!s || !s->step_open || s->steps.empty()) return;
    for (const UndoEntry& u : openStep(s)->entries)
        if (!changesNothing(s, u)) return;
    s->steps.pop_back();
    s->step_open = false;
    s->steps.insert(s->steps.begin(), std::make_move_iterator(s->let_go.begin()),
                    std::make_move_iterator(s->let_go.end()));
    s->let_go.clear();
}

int dbUndoLast(DrawingContext* d) { return dbUndoLast(d, nullptr); }

int dbUndoLast(DrawingContext* d, UndoCounts* counts) {
    if (counts) *counts = UndoCounts{};
    UndoCounts seen;
    LumdbState* s = state(d);
    if (!s) return 0;
    dropEmpty(s);
    s->let_go.clear();
    if (s->steps.empty()) return 0;
    std::unique_ptr<Step> st = std::move(s->steps.back());
    s->steps.pop_back();
    s->step_open = false;
    s->restoring = true;
    // Entities that did not exist when the step began go first, so that a
    // number freed and taken again within the step comes back as it was.
    for (auto it = st->entries.rbegin(); it != st->entries.rend(); ++it) {
        if (!it->created) continue;
        if (entity(s, it->entity)) ++seen.removed;
        destroyEntity(d, s, it->entity);
    }
    for (auto it = st->entries.rbegin(); it != st->entries.rend(); ++it) {
        if (it->created) continue;
        if (it->record_n > 0) {
            // An entity the step holds whole is counted by that entry.
            if (!st->has(it->entity)) ++seen.changed;
            putBackRecord(s, *it);
            continue;
        }
        ++(entity(s, it->entity) ? seen.changed : seen.restored);
        putBack(s, it->entity, it->before);
    }
    s->restoring = false;
    if (counts) *counts = seen;
    for (const UndoEntry& u : st->entries)
        if (!u.created) dbRegen(d, u.entity);
    ++s->changes;
    return std::max<int>(1, static_cast<int>(st->entries.size()));
}

int dbUndoLast() { return dbUndoLast(openDrawing()); }

const UndoStep* dbUndoRoot(int* steps, int* changes) {
    LumdbState* s = state(openDrawing());
    const UndoStep* newest = nullptr;
    int n = 0;
    if (s) {
        for (auto& st : s->steps) {
            if (st->entries.empty()) continue;
            st->pub.label = st->label.c_str();
            st->pub.next = newest;
            newest = &st->pub;
            ++n;
        }
    }
    if (steps) *steps = n;
    if (changes) *changes = s ? s->changes : 0;
    return newest;
}

void dbSetUndoSize(int n) {
    g_max_steps = std::max(n, 0);
    if (LumdbState* s = state(openDrawing())) {
        s->let_go.clear();
        trimSteps(s);
    }
}

void dbCountUnsavedChange(DrawingContext* d) {
    if (LumdbState* s = state(d)) ++s->changes;
}

void dbClearUndo(DrawingContext* d) {
    LumdbState* s = state(d);
    clearUndo(s);
}
