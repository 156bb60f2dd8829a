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

#include <utility>

#include "idents/idents.h"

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
