// Catalogue texts copied out of the short-lived pool.
#pragma once

#include <string>

#include "platform/lumsys/lumsys.h"

// Fetches entry n of a catalogue formatted with the arguments into `out`;
// false when the catalogue has no such entry. A named entry (msg::app::...)
// is checked against the catalogue named (platform/lumsys/msgid.h).
template <msg::Number N, class... A>
bool msg_text(const char* catalogue, N n, std::string& out, const A&... args) {
    char* text = gfxGetMsgText(catalogue, static_cast<int>(n), args...);
    if (!text) return false;
    out = text;
    gfxFreeSys(&text, 1);
    return true;
}
template <class C, class... A>
bool msg_text(msg::CatalogueOf<C> catalogue, msg::Id<C> n, std::string& out, const A&... args) {
    return msg_text(catalogue.name, n.number, out, args...);
}
