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

// Ends the command after an entity pick that will not do, the picked
// entities unhighlighted first (give_up of idents/idents.h for a held
// answer).
[[noreturn]] inline void give_up(const Picks& r) { give_up(r ? r->ids : nullptr, r ? r->count : 0); }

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

// Up to `maximum` entities of the active viewport, of the given types (of
// any type when none are given), picked with the identification flags
// `flags` and the kelda_msg prompt `prompt`; null when the pick was aborted.
inline Picks pick_entities(int maximum, int flags, int prompt, std::initializer_list<int> types = {}) {
    if (types.size() == 0) return identify_entities(kActiveViewport, maximum, flags, prompt, nullptr, nullptr);
    const EntityTypeMask mask = entityTypeMaskOf(types);
    return identify_entities(kActiveViewport, maximum, flags, prompt, &mask, nullptr);
}
