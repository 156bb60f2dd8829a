// Catalogue texts copied out of the short-lived pool.
#pragma once

#include <string>

#include "platform/lumsys/lumsys.h"

// Fetches entry n of a catalogue formatted with the arguments into `out`;
// false when the catalogue has no such entry.
template <class... A>
bool msg_text(const char* catalogue, int n, std::string& out, const A&... args) {
    char* text = gfxGetMsgText(catalogue, n, args...);
    if (!text) return false;
    out = text;
    gfxFreeSys(&text, 1);
    return true;
}
