// The builtins that hand the turn to the user for a pick: `locs` picks
// locations, `ents` picks entities. While they wait, the input reader reads
// the user's input, not the macro's.
#include "macro/kmac_adapter.h"

#include "cmdkit/picks.h"
#include "cmdproc/context.h"
#include "idents/idents.h"
#include "macro/kmac.h"

namespace {

using kmac::KmacCall;
using kmac::KmacToken;

KmacToken* arg(KmacCall& c, int n) { return kmac::kmac_argument(c.first, n); }

const char* text_arg(KmacCall& c, int n) {
    const KmacToken* a = arg(c, n);
    return a->value.type == kmac::KMAC_TEXT ? a->value.chars() : "";
}

// The user's turn for the length of one pick, given back however it ends.
struct UserTurn {
    UserTurn() { kmac::kmac_set_user_turn(true); }
    ~UserTurn() { kmac::kmac_set_user_turn(false); }
    UserTurn(const UserTurn&) = delete;
    UserTurn& operator=(const UserTurn&) = delete;
};

void locs(KmacCall& c) {
    const int maximum = arg(c, 0)->value.integer;
    KmacToken* array = arg(c, 1);
    const int flags = arg(c, 2)->value.integer;
    const int viewport = arg(c, 4)->value.integer;
    Picks result;
    {
        UserTurn turn;
        result = identify_locations(viewport, maximum, flags, -1, nullptr, text_arg(c, 3));
    }
    if (!result) return;
    const int n = result->points ? result->count : 0;
    for (int k = 0; k < n; ++k)
        kmac::kmac_store_variable(array, kmac::kmac_location(result->points[k].x, result->points[k].y), k);
    c.integer = n;
}

// Bit t of the mask is set for every t from 0 to 63 whose element t of the
// mask array is non-zero; elements past its end count as 0.
EntityTypeMask mask_of(KmacToken* name) {
    EntityTypeMask mask{};
    const kmac::KmacVariable* v = kmac::kmac_token_variable(name);
    if (!v) return mask;
    for (int t = 0; t < 64 && t < v->count(); ++t) {
        const kmac::KmacValue& e = v->elements[static_cast<std::size_t>(t)];
        if (e.integer != 0 || e.x != 0.0) mask.words[t / 32] |= 1u << (t % 32);
    }
    return mask;
}

void ents(KmacCall& c) {
    const int maximum = arg(c, 0)->value.integer;
    KmacToken* array = arg(c, 1);
    const EntityTypeMask mask = mask_of(arg(c, 2));
    Picks result;
    {
        UserTurn turn;
        result = identify_entities(kActiveViewport, maximum, 0, -1, &mask, text_arg(c, 3));
    }
    if (!result) return;
    const int n = result->end && result->ids ? result->count : 0;  // an abort ends with 0 and nothing chosen
    for (int k = 0; k < n; ++k) kmac::kmac_store_variable(array, kmac::kmac_integer(result->ids[k]), k);
    c.integer = n;
}

}  // namespace

void kmac_install_pick_builtins() {
    kmac::kmac_install_builtin("locs", locs);
    kmac::kmac_install_builtin("ents", ents);
}
