// The holder of one identification's answers. A handler keeps what
// identify_locations, identify_entities or identify_views give in a Picks;
// the answers are freed when it goes out of scope, by a return, by
// give_up or by abort_command unwinding through it, so no path can leak
// them.
//
//     Picks r = identify_locations(-1, 2, LOCS_RUBBER_LINE, PROMPT, nullptr, nullptr);
//     if (!r || r->count < 2) give_up();
//     use(r->points[0], r->points[1]);
//
// reset() frees them early (before asking again); release() hands them on.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "cmdproc/context.h"
#include "cmdproc/runner.h"
#include "idents/idents.h"
#include "platform/lumdb/records.h"

class Picks {
public:
    Picks() = default;
    Picks(IdentsResult* r) : r_(r) {}  // NOLINT: takes what an identify call returns
    Picks(Picks&& o) noexcept : r_(std::exchange(o.r_, nullptr)) {}
    Picks& operator=(Picks&& o) noexcept {
        if (this != &o) {
            reset();
            r_ = std::exchange(o.r_, nullptr);
        }
        return *this;
    }
    Picks& operator=(IdentsResult* r) {
        if (r != r_) {
            reset();
            r_ = r;
        }
        return *this;
    }
    Picks(const Picks&) = delete;
    Picks& operator=(const Picks&) = delete;
    ~Picks() { reset(); }

    IdentsResult* operator->() const { return r_; }
    IdentsResult& operator*() const { return *r_; }
    IdentsResult* get() const { return r_; }
    explicit operator bool() const { return r_ != nullptr; }

    void reset() { free_idents(&r_); }
    IdentsResult* release() { return std::exchange(r_, nullptr); }

private:
    IdentsResult* r_ = nullptr;
};

// Ending a command after a pick that will not do. A pick that the user
// finished (Finish, the newline) once some answers were given, but before
// the command had what it needs, ends it with one message saying which pick
// came short, what was missing and that nothing was changed. An aborted
// pick ends it silently, and so does a pick finished before its first
// answer: that is how a repeating command is left. The entities given are
// unhighlighted first.
//
//     Picks r = identify_locations(-1, 2, LOCS_RUBBER_LINE, PROMPT, nullptr, nullptr);
//     if (!r || r->count < 2) give_up(r);               // too few points
//     if (r->end != ':') give_up_before(Wanted::entities, r);  // Next was needed
//
// What a command goes on to ask for after a pick.
enum class Wanted { points, entities };

// How one pick ended: answers given, its end character, and whether it
// picked entities (else locations).
struct PickEnd {
    int count = 0;
    char end = 0;
    bool entities = false;
};
inline PickEnd pick_end(const Picks& r) {
    if (!r) return {};
    return {r->count, r->end, r->ids != nullptr};
}
// A pick that came short of the answers a round needs: Next (':') cannot go
// on from it, so it ends the command as a finished one does.
inline PickEnd came_short(PickEnd pick) {
    if (pick.end == ':') pick.end = '\n';
    return pick;
}
inline PickEnd came_short(const Picks& r) { return came_short(pick_end(r)); }

// The pick came short of the answers the command needs (said when it was
// finished after some answers). `code` is the end code the command gives.
[[noreturn]] void give_up(PickEnd pick, const int16_t* ids = nullptr, int n = 0, AbortCode code = ABORT_NORMAL);
[[noreturn]] inline void give_up(const Picks& r) { give_up(pick_end(r), r ? r->ids : nullptr, r ? r->count : 0); }
// The pick was finished where Next (':') was needed to go on to `next`
// (said when it was finished after some answers).
[[noreturn]] void give_up_before(Wanted next, PickEnd pick, const int16_t* ids = nullptr, int n = 0,
                                 AbortCode code = ABORT_NORMAL);
[[noreturn]] inline void give_up_before(Wanted next, const Picks& r) {
    give_up_before(next, pick_end(r), r ? r->ids : nullptr, r ? r->count : 0);
}
// The pick, asked for after an earlier one whose entities `held` are kept,
// came short: said whenever it was finished, with answers or none, since
// the command was already under way.
[[noreturn]] void give_up_after(PickEnd pick, const int16_t* held, int n, AbortCode code = ABORT_NORMAL);
[[noreturn]] inline void give_up_after(const Picks& r, const Picks& held) {
    give_up_after(pick_end(r), held ? held->ids : nullptr, held ? held->count : 0);
}

// The entities or the points of a held answer, and its end in *end (when
// given); none without an answer.
inline std::vector<int16_t> take_ids(const Picks& r, char* end) {
    if (!r) return {};
    if (end) *end = r->end;
    return std::vector<int16_t>(r->ids, r->ids + r->count);
}
inline std::vector<Point2> take_points(const Picks& r, char* end) {
    if (!r) return {};
    if (end) *end = r->end;
    return std::vector<Point2>(r->points, r->points + r->count);
}

// How a pick that came back without an answer ends the command, each
// command with the end codes of its own. The identification gives no result
// when it could not be read at all (aborted); the Abort key, and input that
// runs out in the pick, give a result with no end and no answers, which a
// command takes either as aborted too or as an empty pick.
//
//     Picks r = pick_entities_or_end(100, ENTS_PLAIN, PROMPT, nullptr,
//                                    {.aborted = ABORT_ENTITY_PICK, .empty_ends = true});
struct PickEnds {
    AbortCode aborted = ABORT_NORMAL;  // the end code of an aborted pick
    bool abort_key = false;            // the Abort key counts as aborted (else: an empty pick)
    bool empty_ends = false;           // a pick without answers ends the command too,
    AbortCode empty = ABORT_NORMAL;    // with this code
};

// Ends the command as `ends` says when the pick `r` came back without an
// answer; else gives it back (never null).
Picks end_unanswered(Picks r, const PickEnds& ends);

// Up to `maximum` entities of the active viewport (of the types of `mask`,
// of any type when null), the command ended as `ends` says when none came.
inline Picks pick_entities_or_end(int maximum, int flags, msg::Of<msg::kelda_msg> prompt, const EntityTypeMask* mask,
                                  const PickEnds& ends) {
    return end_unanswered(identify_entities(kActiveViewport, maximum, flags, prompt, mask, nullptr), ends);
}

// Up to `maximum` entities of the active viewport, of the given types (of
// any type when none are given), picked with the identification flags
// `flags` and the kelda_msg prompt `prompt`; null when the pick was aborted.
inline Picks pick_entities(int maximum, int flags, int prompt, std::initializer_list<int> types = {}) {
    if (types.size() == 0) return identify_entities(kActiveViewport, maximum, flags, prompt, nullptr, nullptr);
    const EntityTypeMask mask = entityTypeMaskOf(types);
    return identify_entities(kActiveViewport, maximum, flags, prompt, &mask, nullptr);
}
