// chgsym: changes placed symbols' parameters in place, or re-points them to
// other symbol files (a new name, another folder, or a rebuild from their own
// file). A rebuilt instance is placed anew from the file and keeps its
// position, parameters, layer and depth, its terminals with their netlines,
// and its labels; the old instance and its remaining parts go.
//
// Label holders: the text nodes among an instance's parts, in part order, up
// to nine; a holder's label is its text child (kLinkLabelText). One holder takes the
// symbol's name as its label; several take the joined labels one each.
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cmdproc/commands.h"
#include "cmdproc/console.h"
#include "cmdproc/context.h"
#include "cmdproc/msg_ids.h"
#include "cmdproc/option_ids.h"
#include "cmdproc/runner.h"
#include "cmdkit/cmdkit.h"
#include "filecmd/filecmd.h"
#include "geometry/construct.h"
#include "idents/idents.h"
#include "objects/objects.h"
#include "objects/repoint.h"
#include "objects/symbols.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumdb/nets.h"
#include "platform/lumdb/symbols.h"

using cmd::ctx;

namespace {

// Values of the Mirror option: 1 mirrors, 2 mirrors and adds a half turn, and any other value
// takes the mirroring away.
enum : int { MIRROR_SET = 1, MIRROR_TURNED = 2 };

constexpr int kMaxHolders = 9;
constexpr int kManySymbols = 5000;
constexpr int kManyPicks = 10000;

// Gives an empty string when the entity has no text record, so callers can treat a missing and an
// empty text alike.
std::string text_of(int e) {
    int length = 0;
    const unsigned char* d = dbGetSrecData(ctx(), e, RecordType::TEXT_STRING, 0, 1, &length);
    return d ? std::string(reinterpret_cast<const char*>(d), TextString::length(d, length)) : std::string();
}

// A missing or short record gives false and leaves `*p` untouched. The bytes are copied rather
// than cast, so the record needs no particular alignment.
bool read_params(int e, SymbolParameters* p) {
    int length = 0;
    const unsigned char* d = dbGetSrecData(ctx(), e, RecordType::SYMBOL_PARAMETERS, 0, 1, &length);
    if (!d || length < static_cast<int>(sizeof *p)) return false;
    std::memcpy(p, d, sizeof *p);
    return true;
}

// Reads the first record of the given kind as 16-bit entity numbers and leaves out zero entries;
// an odd last byte is ignored. The result is a copy, so callers can connect and disconnect
// entities while walking it.
std::vector<int> list_of(int e, int type, int kind) {
    std::vector<int> out;
    int length = 0;
    const unsigned char* d = dbGetSrecData(ctx(), e, type, kind, 1, &length);
    for (int i = 0; d && i + 1 < length; i += 2) {
        int16_t id;
        std::memcpy(&id, d + i, 2);
        if (id) out.push_back(id);
    }
    return out;
}

// The instance's members without following netlines: the instance, then
// every entity reached through child and equal lists of other kinds.
std::vector<int> family_without_nets(int e) {
    // The vector is both the result and the queue: entities found are appended and later searched
    // themselves, until no new one turns up. The instance stays first.
    std::vector<int> out{e};
    for (size_t i = 0; i < out.size(); ++i)
        for (int type : {RecordType::CHILD_LIST, RecordType::EQUAL_LIST})
            for (int n = 1;; ++n) {
                Srec* r = dbGetSrec(ctx(), out[i], type, 0, n);
                if (!r) break;
                // Netlines hang on the terminals by these kinds. Following them would lead out of
                // the symbol into the nets and whatever they join, and the caller deletes what
                // this returns.
                if (r->sub == kLinkNetStart || r->sub == kLinkNetEnd) continue;
                for (int k = 0; r->data && k + 1 < r->length; k += 2) {
                    int16_t id;
                    std::memcpy(&id, r->data + k, 2);
                    // Empty slots and numbers that no longer name an entity are passed over.
                    if (!id || dbEntityType(ctx(), id) < 0) continue;
                    // Keeps each entity once, which also ends the walk when links lead back to an
                    // entity already found.
                    bool seen = false;
                    for (int x : out) seen = seen || x == id;
                    if (!seen) out.push_back(id);
                }
            }
    return out;
}

// The part order is the order of the labels: the first holder found takes the first piece of a
// joined label, and so on. Text nodes after the ninth are ignored.
std::vector<int> holders_of(int instance) {
    std::vector<int> out;
    for (int p : list_of(instance, RecordType::CHILD_LIST, kLinkSymbolParts))
        if (dbEntityType(ctx(), p) == EntityType::TNODE && out.size() < kMaxHolders) out.push_back(p);
    return out;
}

// The label's text entity, or 0 when the holder has none; callers use it as a yes or no test too.
int label_text(int holder) { return dbFirstIndex(ctx(), holder, RecordType::CHILD_LIST, kLinkLabelText); }

// The order counts: the entity is erased from the screen while it can still be drawn, and stacked
// for undo before its links are cut, so that the saved state still has them.
void erase_delete(int e, int undo) {
    redraw_entity(e, REDRAW_ERASE);
    dbStackUndo(ctx(), e, undo);
    dbUnlink(ctx(), e, kUnlinkAll, kLinkAnyKind);
    dbDeleteEntity(ctx(), e);
}

// Changes the stored text only; the caller regenerates and redraws. The length includes the
// closing zero byte.
void set_text(int e, const std::string& text) {
    dbStackUndo(ctx(), e, kUndoChanged);
    dbModifySrec(ctx(), e, RecordType::TEXT_STRING, 0, 1, text.c_str(), static_cast<int>(text.size() + 1));
}

// Empty pieces are kept so that positions still match the holders: "A,,C" gives "A", "" and "C".
// An empty string gives one empty piece, so the result has at least one.
std::vector<std::string> split(const std::string& joined) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t comma = joined.find(',', start);
        out.push_back(joined.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

// Whether the name begins with the folder, case counting and either slash
// standing for the other.
bool begins_with_folder(const std::string& name, const std::string& folder) {
    if (folder.size() > name.size()) return false;
    for (size_t i = 0; i < folder.size(); ++i)
        if (name[i] != folder[i] && !(is_separator(name[i]) && is_separator(folder[i]))) return false;
    return true;
}

// The name an instance gets from the kind of re-pointing; false when it
// does not match.
bool new_name(int kind, const std::string& name, const std::string& old_text, const std::string& new_text,
              std::string* out) {
    // With REPOINT_NAME the old text is an ending, compared without case, and the whole name is
    // replaced, not just the ending. An empty ending fits every name. A kind that is neither name
    // nor folder leaves the name as it is.
    if (kind == REPOINT_NAME) {
        if (old_text.empty() || (name.size() >= old_text.size() &&
                                 strcasecmp(name.c_str() + name.size() - old_text.size(), old_text.c_str()) == 0)) {
            *out = new_text;
            return true;
        }
        return false;
    }
    if (kind == REPOINT_FOLDER) {
        // A new folder typed with its separator joins with it; one typed
        // without gets the separator the stored name uses (a backslash when
        // it has none).
        std::string folder = new_text;
        // For the name "lib/and.sym", the folder "parts" becomes "parts/"; for a bare "and.sym" it
        // becomes "parts\".
        if (!folder.empty() && !is_separator(folder.back())) {
            const size_t last = name.find_last_of("/\\");
            folder += last != std::string::npos ? name[last] : '\\';
        }
        // Without an old folder every name fits, and all up to the last slash or colon is
        // replaced: "lib/sub/and.sym" with "parts/" becomes "parts/and.sym".
        if (old_text.empty()) {
            const size_t cut = name.find_last_of("/\\:");
            *out = folder + (cut == std::string::npos ? name : name.substr(cut + 1));
            return true;
        }
        // With an old folder only that beginning is exchanged, so subfolders stay:
        // "lib/sub/and.sym" from "lib/" to "parts/" becomes "parts/sub/and.sym". The name must be
        // longer than the folder, so that something is left to keep.
        if (old_text.size() < name.size() && begins_with_folder(name, old_text)) {
            *out = folder + name.substr(old_text.size());
            return true;
        }
        return false;
    }
    *out = name;
    return true;
}

// True for a symbol that is itself a part of another symbol.
bool has_parent_symbol(int e) { return dbFirstIndex(ctx(), e, RecordType::PARENT_LIST, kLinkSymbolParts) != 0; }

// Each labelled text node of the old instance hands its text to the
// matching node of the new one. The text leaves the old instance's family
// (which is deleted afterwards) and becomes a part of the new instance, as
// the node's own text was.
void match_text_nodes(int fresh, const std::vector<int>& old_family, const std::vector<int>& new_family) {
    for (int t : old_family) {
        if (dbEntityType(ctx(), t) != EntityType::TNODE || !label_text(t)) continue;
        // Text nodes with either of these attributes are not matched here.
        if (dbHasAttr(ctx(), t, "ItemName") || dbHasAttr(ctx(), t, "SubItemName")) continue;
        // A node is recognised by the text of its "Label" attribute or, without one, by having
        // "DrawName". When it has both, the label decides.
        const char* label = dbHasTextAttr(ctx(), t, "Label");
        const bool draw_name = dbHasAttr(ctx(), t, "DrawName") != nullptr;
        if (!label && !draw_name) continue;
        int match = 0;
        for (int n : new_family) {
            if (dbEntityType(ctx(), n) != EntityType::TNODE) continue;
            const char* nl = dbHasTextAttr(ctx(), n, "Label");
            // Labels must be equal, case included. The first fitting node of the new family is
            // taken and the search stops.
            if (label ? (nl && std::strcmp(nl, label) == 0) : dbHasAttr(ctx(), n, "DrawName") != nullptr) {
                match = n;
                break;
            }
        }
        // Without a partner the text stays in the old family and is deleted with it.
        if (!match) continue;
        // The text that came with the new node goes first, so that the node ends up with one label
        // text.
        if (int own = label_text(match)) erase_delete(own, kUndoDeleted);
        // Looked up again rather than remembered, then stacked for undo before any of its links
        // change.
        const int16_t text = static_cast<int16_t>(label_text(t));
        dbStackUndo(ctx(), text, kUndoChanged);
        dbDisconnect(ctx(), t, &text, 1, RecordType::CHILD_LIST, kLinkLabelText);
        dbConnect(ctx(), match, &text, 1, RecordType::CHILD_LIST, kLinkLabelText);
        // The text may also be listed as a part of the old instance or of another member. Those
        // links must go too, or the later walk over the old family would still reach the text and
        // delete it.
        for (int kind : {kLinkSymbolParts, kLinkExplodedParts})
            for (int16_t owner : dbListIds(ctx(), text, RecordType::PARENT_LIST, kind))
                if (std::find(old_family.begin(), old_family.end(), owner) != old_family.end())
                    dbDisconnect(ctx(), owner, &text, 1, RecordType::CHILD_LIST, kind);
        dbConnect(ctx(), fresh, &text, 1, RecordType::CHILD_LIST, kLinkSymbolParts);
        int length = 0;
        const unsigned char* point = dbGetSrecData(ctx(), match, RecordType::COORDINATE_LIST, 0, 1, &length);
        // The text takes the position and then the text parameters of the new node, so it looks as
        // the new file lays it out and only its wording is the old one. A record that is missing
        // or too short leaves the text's own values.
        if (point && length >= static_cast<int>(sizeof(Point2)))
            dbModifySrec(ctx(), text, RecordType::COORDINATE_LIST, 0, 1, point, sizeof(Point2));
        const unsigned char* tp = dbGetSrecData(ctx(), match, RecordType::TEXT_PARAMETERS, 0, 1, &length);
        if (tp && length >= static_cast<int>(sizeof(TextParameters)))
            dbModifySrec(ctx(), text, RecordType::TEXT_PARAMETERS, 0, 1, tp, sizeof(TextParameters));
        dbRegen(ctx(), text);
    }
}

}  // namespace

// Makes the label text of a holder at the holder's own point, layer and depth. Returns the new
// entity, or 0 when the holder has no point or the text cannot be made; in both cases nothing is
// linked. Drawing it is left to the caller.
int new_label_text(int holder, const char* text, int stack_undo) {
    int length = 0;
    const unsigned char* point = dbGetSrecData(ctx(), holder, RecordType::COORDINATE_LIST, 0, 1, &length);
    const unsigned char* tp = dbGetSrecData(ctx(), holder, RecordType::TEXT_PARAMETERS, 0, 1, nullptr);
    if (!point || length < static_cast<int>(sizeof(Point2))) return 0;
    Point2 at;
    std::memcpy(&at, point, sizeof at);
    // Starts out as zeros, which are used when the holder has no text parameters.
    TextParameters params{};
    if (tp) std::memcpy(&params, tp, sizeof params);
    const int e = new_text_entity(text ? text : "", at.x, at.y, 0, &params, nullptr, dbEntityLayer(ctx(), holder),
                                  dbEntityDepth(ctx(), holder), 0, 1, 0, 0);
    if (!e) return 0;
    // The text is stacked as created and the holder as changed before they are linked, so Undo
    // covers both sides of the link.
    if (stack_undo) {
        dbStackUndo(ctx(), e, kUndoCreated);
        dbStackUndo(ctx(), holder, kUndoChanged);
    }
    const int16_t child = static_cast<int16_t>(e);
    dbConnect(ctx(), holder, &child, 1, RecordType::CHILD_LIST, kLinkLabelText);
    // The attribute is passed on, so the text is marked as its holder is.
    if (dbHasAttr(ctx(), holder, "AnimGraphic")) dbAddAttr(ctx(), e, "AnimGraphic", 0, nullptr);
    dbRegen(ctx(), e);
    return e;
}

// Returns the symbol's name and fills `*joined`, which must not be null, with the labels separated
// by commas. Holders after the last one with a text are dropped and gaps before it stay: texts
// "A", none, "C" and none give "A,,C".
std::string symbol_labels(int instance, std::string* joined) {
    const std::string name = text_of(instance);
    const std::vector<int> holders = holders_of(instance);
    std::vector<std::string> labels;
    int last_present = -1;
    for (size_t i = 0; i < holders.size(); ++i) {
        const int t = label_text(holders[i]);
        labels.push_back(t ? text_of(t) : std::string());
        if (t) last_present = static_cast<int>(i);
    }
    joined->clear();
    // With no label text at all the name stands in for the joined labels, so the result is then
    // the same as the name.
    if (last_present < 0) {
        *joined = name;
        return name;
    }
    for (int i = 0; i <= last_present; ++i) {
        if (i) *joined += ",";
        *joined += labels[static_cast<size_t>(i)];
    }
    return name;
}

void apply_labels(int instance, const std::string& name, const std::string& joined) {
    const std::vector<int> holders = holders_of(instance);
    // All old label texts are erased before any is changed, because the screen still shows them
    // with their old wording.
    for (int h : holders)
        if (int t = label_text(h)) redraw_entity(t, REDRAW_ERASE);
    // A single holder shows the symbol's name, and `joined` is not used.
    if (holders.size() == 1) {
        if (int t = label_text(holders[0])) set_text(t, name);
        else new_label_text(holders[0], name.c_str(), 1);
    } else {
        const std::vector<std::string> pieces = split(joined);
        for (size_t i = 0; i < holders.size(); ++i) {
            const int t = label_text(holders[i]);
            // A holder without a piece, or with an empty one, loses its text. Given "A,,C" for
            // three labelled holders, the second text is deleted and the other two are rewritten.
            if (i >= pieces.size() || (pieces[i].empty() && t)) {
                if (t) erase_delete(t, kUndoDeleted);
            } else if (!t) {
                if (!pieces[i].empty()) new_label_text(holders[i], pieces[i].c_str(), 1);
            } else {
                set_text(t, pieces[i]);
            }
        }
    }
    // The texts are looked up afresh, since some have just been made and others deleted.
    for (int h : holders)
        if (int t = label_text(h)) {
            dbRegen(ctx(), t);
            redraw_entity(t, REDRAW_PLAIN);
        }
}

// Places a new instance from the named file, moves over what must survive and deletes the rest of
// the old one. Returns the new entity, or 0 with the old instance unchanged when the file, the
// parameters or the points are missing or the placing fails.
int replace_symbol_instance(int old_instance, const char* name, int keep_labels) {
    if (!name || !dbSymbolExists(name)) return 0;
    // Done before placing, so that the instance is built from the file as it is now and not from a
    // symbol held in memory.
    dbUncacheSymbol();
    SymbolParameters params;
    int length = 0;
    const unsigned char* pts = dbGetSrecData(ctx(), old_instance, RecordType::COORDINATE_LIST, 0, 1, &length);
    const int count = CoordinateList::count(length);
    if (!read_params(old_instance, &params) || !pts || count < 1) return 0;
    std::vector<Point2> points(static_cast<size_t>(count));
    std::memcpy(points.data(), pts, points.size() * sizeof(Point2));
    // The old points, parameters, layer and depth go straight into the placing, which is how the
    // new instance keeps them.
    const int fresh = place_symbol(PLACE_INSTANCE, points.data(), 0, count, nullptr, &params, name, nullptr, nullptr, 0,
                                   0, nullptr, dbEntityLayer(ctx(), old_instance), dbEntityDepth(ctx(), old_instance),
                                   0, 1, 0);
    if (!fresh) return 0;
    // Both families are recorded before any part moves. match_text_nodes needs the old one to know
    // the former owners of a text, and the loop over new terminals needs the new one without the
    // old terminals in it.
    const std::vector<int> old_family = family_without_nets(old_instance);
    const std::vector<int> new_family = family_without_nets(fresh);
    // The old terminals move over with their netlines; the file's own go.
    for (int t : list_of(old_instance, RecordType::CHILD_LIST, kLinkSymbolParts)) {
        if (dbEntityType(ctx(), t) != EntityType::TERMINAL) continue;
        // The terminal is stacked for undo, then leaves the old part list before it joins the new
        // one. Its net links are not touched, so the netlines stay attached.
        dbStackUndo(ctx(), t, kUndoChanged);
        const int16_t id = static_cast<int16_t>(t);
        dbDisconnect(ctx(), old_instance, &id, 1, RecordType::CHILD_LIST, kLinkSymbolParts);
        dbConnect(ctx(), fresh, &id, 1, RecordType::CHILD_LIST, kLinkSymbolParts);
    }
    // This list dates from before the move, so it holds the file's own terminals only. One that
    // already has a net link in either direction is kept.
    for (int t : new_family)
        if (t != fresh && dbEntityType(ctx(), t) == EntityType::TERMINAL &&
            !(dbFirstIndex(ctx(), t, RecordType::CHILD_LIST, kLinkNetStart) ||
              dbFirstIndex(ctx(), t, RecordType::CHILD_LIST, kLinkNetEnd) ||
              dbFirstIndex(ctx(), t, RecordType::PARENT_LIST, kLinkNetStart) ||
              dbFirstIndex(ctx(), t, RecordType::PARENT_LIST, kLinkNetEnd)))
            erase_delete(t, kUndoDeleted);
    if (keep_labels) {
        // Labels are carried over by holder position only for instances with one of these
        // attributes; other texts are matched by the attributes of their nodes below.
        if (dbHasTextAttr(ctx(), old_instance, "Module") || dbHasAttr(ctx(), old_instance, "Offpage") ||
            dbHasAttr(ctx(), old_instance, "Jump") || dbHasAttr(ctx(), old_instance, "HangingTag")) {
            std::string joined;
            const std::string n = symbol_labels(old_instance, &joined);
            apply_labels(fresh, n, joined);
        }
        // The new family is collected again, because apply_labels may have added or deleted label
        // texts since.
        match_text_nodes(fresh, old_family, family_without_nets(fresh));
    } else {
        // Without keep_labels the old text nodes themselves become parts of the new instance, next
        // to those that came from the file.
        for (int t : list_of(old_instance, RecordType::CHILD_LIST, kLinkSymbolParts)) {
            if (dbEntityType(ctx(), t) != EntityType::TNODE) continue;
            const int16_t id = static_cast<int16_t>(t);
            dbStackUndo(ctx(), t, kUndoChanged);
            dbDisconnect(ctx(), old_instance, &id, 1, RecordType::CHILD_LIST, kLinkSymbolParts);
            dbConnect(ctx(), fresh, &id, 1, RecordType::CHILD_LIST, kLinkSymbolParts);
        }
    }
    // What is left of the old instance goes; moved terminals and texts have
    // left its family by now.
    for (int e : family_without_nets(old_instance))
        if (dbEntityType(ctx(), e) >= 0) erase_delete(e, kUndoDeleted);
    redraw_entity(fresh, REDRAW_PLAIN);
    return fresh;
}

// Returns 1 when the symbol was changed and 0 when it was passed over. `*fresh` is set first, so
// it names the instance to go on with on every return: the old one, or its replacement after a
// rebuild.
int repoint_symbol(int instance, int* fresh, int kind, const char* old_text, const char* new_text, int rebuild) {
    if (fresh) *fresh = instance;
    SymbolParameters p;
    // Symbols without readable parameters, exploded ones and those without a name are left alone.
    if (!read_params(instance, &p) || (p.flags & kSymbolExploded)) return 0;
    const std::string name = text_of(instance);
    if (name.empty()) return 0;
    std::string target;
    if (!new_name(kind, name, old_text ? old_text : "", new_text ? new_text : "", &target)) return 0;
    // A symbol inside another is changed in place even when a rebuild is asked for, since
    // replace_symbol_instance does not link the new instance into the parent's part list.
    if (!rebuild || has_parent_symbol(instance)) {
        // Erased with the old graphics and stacked for undo before the name changes; regenerating
        // then follows the new name.
        redraw_entity(instance, REDRAW_ERASE);
        dbStackUndo(ctx(), instance, kUndoChanged);
        dbModifySrec(ctx(), instance, RecordType::TEXT_STRING, 0, 1, target.c_str(),
                     static_cast<int>(target.size() + 1));
        dbRegen(ctx(), instance);
        redraw_entity(instance, REDRAW_PLAIN);
        return 1;
    }
    const int made = replace_symbol_instance(instance, target.c_str(), 1);
    if (!made) return 0;
    if (fresh) *fresh = made;
    return 1;
}

// Change Symbol [Name [OldEnding "s"] NewName file [AllName] | Folder [OldFolder f] NewFolder f [AllFolder]]
//     [Rebuild] [Parameters [Scale s] [XScale s] [YScale s] [Angle a] [Mirror n] [FollowLayer 0|1] [FollowDepth 0|1]]
//     : symbols ... [: ...]
void chgsym(ValueNode* values, char) {
    // Works in two stages, each with its own picks: first the re-pointing, if a kind was given,
    // then the parameters. Folder goes before Name, and Rebuild is a kind of its own only when
    // neither is given.
    int kind = 0;
    bool all = false;
    std::string old_text, new_text;
    if (find_option(opt::chgsym::folder, values)) {
        kind = REPOINT_FOLDER;
        all = find_option(opt::chgsym::folder_allfolder, values) != nullptr;
        if (const char* t = option_text(find_option(opt::chgsym::folder_oldfolder, values), 0)) old_text = t;
        if (const char* t = option_text(find_option(opt::chgsym::folder_newfolder, values), 0)) new_text = t;
        // The closing separator keeps the folder from matching part of a longer one: "lib" becomes
        // "lib\", which fits "lib/and.sym" but not "library/and.sym". Either slash will do, since
        // the comparison treats them as equal.
        if (!old_text.empty() && !std::strchr("/\\:", old_text.back())) old_text += '\\';
    } else if (find_option(opt::chgsym::name, values)) {
        kind = REPOINT_NAME;
        all = find_option(opt::chgsym::name_allname, values) != nullptr;
        if (const char* t = option_text(find_option(opt::chgsym::name_oldending, values), 0)) old_text = t;
        if (const char* t = option_text(find_option(opt::chgsym::name_newname, values), 0)) new_text = t;
    } else if (find_option(opt::chgsym::rebuild, values)) {
        kind = REPOINT_REBUILD;
    }
    const bool rebuild = find_option(opt::chgsym::rebuild, values) != nullptr;
    if (kind) {
        if (kind != REPOINT_REBUILD && new_text.empty()) {
            // Only the re-pointing is dropped; parameters given in the same command are still
            // applied.
            print_message("app_msg", msg::app::give_new_symbol_name_or_folder);
        } else {
            // A new name is looked up as placing looks it up: a bare name
            // through the symbol folder. Every instance would be rebuilt
            // from the one new file.
            if (kind == REPOINT_NAME) {
                // Kept for the message, which quotes the name as it was typed and not the
                // looked-up file name.
                const std::string typed = new_text;
                new_text = symbol_file_name(typed.c_str(), 1);
                // Checked once, before any symbol is touched. Without Rebuild the name is stored
                // even when no such file exists.
                if (rebuild && !dbSymbolExists(new_text.c_str()))
                    abort_not_found(ABORT_NORMAL, "app_msg", msg::app::symbol_does_not_exist, typed.c_str());
            }
            int changed = 0;
            if (all) {
                // The symbols are gathered first because a rebuild adds and deletes entities,
                // which would disturb a walk in progress. The type is tested again before each
                // change, since an earlier rebuild may have deleted a symbol of the list.
                std::vector<int> symbols;
                for (int e = dbNextEntity(ctx(), 0); e; e = dbNextEntity(ctx(), e))
                    if (dbEntityType(ctx(), e) == EntityType::SYMBOL) symbols.push_back(e);
                for (int e : symbols)
                    if (dbEntityType(ctx(), e) == EntityType::SYMBOL)
                        changed += repoint_symbol(e, nullptr, kind, old_text.c_str(), new_text.c_str(), rebuild);
            } else {
                const EntityTypeMask mask = entityTypeMaskOf({EntityType::SYMBOL});
                for (;;) {
                    Picks r = identify_entities(kActiveViewport, kManyPicks, ENTS_KEEP_HIGHLIGHTS,
                                                msg::kelda::pick_symbols, &mask, nullptr);
                    if (!r) break;
                    const char end = r->end;
                    for (int i = 0; i < r->count; ++i) {
                        int16_t e = r->ids[i];
                        clear_highlight_flags(&e, 1);
                        // A rebuild gives the symbol a new entity number. It is written back into
                        // the picks, so that they no longer name the deleted instance when they
                        // are released.
                        int fresh = e;
                        changed += repoint_symbol(e, &fresh, kind, old_text.c_str(), new_text.c_str(), rebuild);
                        r->ids[i] = static_cast<int16_t>(fresh);
                    }
                    r.reset();
                    if (end != ':') break;
                }
            }
            print_message("app_msg", msg::app::symbols_changed, changed);
        }
    }
    // The ordinary end for a command that only re-points; nothing more is picked.
    if (!find_option(opt::chgsym::parameters, values)) abort_command(ABORT_NORMAL);
    const ValueNode* scale = find_option(opt::chgsym::parameters_scale, values);
    const ValueNode* xs = find_option(opt::chgsym::parameters_xscale, values);
    const ValueNode* ys = find_option(opt::chgsym::parameters_yscale, values);
    const ValueNode* angle = find_option(opt::chgsym::parameters_angle, values);
    const ValueNode* mirror = find_option(opt::chgsym::parameters_mirror, values);
    const ValueNode* follow_layer = find_option(opt::chgsym::parameters_followlayer, values);
    const ValueNode* follow_depth = find_option(opt::chgsym::parameters_followdepth, values);
    // Parameters without a single value ends here, before the user is asked to pick symbols for
    // nothing.
    if (!scale && !xs && !ys && !angle && !mirror && !follow_layer && !follow_depth) abort_command(ABORT_NORMAL);
    double turned = 0;
    if (angle) {
        // Converted once for all picks to radians, the unit of the stored angle, as the half turn
        // of kPi below shows.
        turned = angles::fold(option_real(angle, 0) / cmd::kDegree);
    }
    const EntityTypeMask mask = entityTypeMaskOf({EntityType::SYMBOL});
    for (;;) {
        char end = 0;
        const std::vector<int16_t> ids = take_ids(
            pick_entities_or_end(kManySymbols, ENTS_KEEP_HIGHLIGHTS, msg::kelda::pick_symbols, &mask, {}), &end);
        for (int16_t e : ids) {
            SymbolParameters p;
            // The record is read anew for each symbol, so the values not named in the command stay
            // its own. Exploded symbols are passed over.
            if (!read_params(e, &p) || (p.flags & kSymbolExploded)) continue;
            clear_highlight_flags(&e, 1);
            redraw_entity(e, REDRAW_ERASE);
            dbStackUndo(ctx(), e, kUndoChanged);
            if (scale) p.x_scale = p.y_scale = option_real(scale, 0);
            else if (xs) p.x_scale = option_real(xs, 0);
            else if (ys) p.y_scale = option_real(ys, 0);
            // Set before the mirroring, which may add to it: Angle 30 with Mirror 2 makes 210
            // degrees before folding.
            if (angle) p.angle = turned;
            if (mirror) {
                const int choice = option_int(mirror, 0);
                if (choice == MIRROR_SET || choice == MIRROR_TURNED) p.flags |= kSymbolMirrored;
                else p.flags &= static_cast<uint16_t>(~kSymbolMirrored);
                if (choice == MIRROR_TURNED) {
                    p.angle = angles::fold(p.angle + cmd::kPi);
                }
            }
            // An option that was not given leaves its flag as it is; 0 clears the flag and any
            // other value sets it.
            auto set_bit = [&](const ValueNode* v, uint16_t bit) {
                if (!v) return;
                if (option_int(v, 0)) p.flags |= bit;
                else p.flags &= static_cast<uint16_t>(~bit);
            };
            set_bit(follow_layer, kSymbolFollowLayer);
            set_bit(follow_depth, kSymbolFollowDepth);
            // The whole record is written back in one go, after all changes, and the symbol is
            // then regenerated from it.
            dbModifySrec(ctx(), e, RecordType::SYMBOL_PARAMETERS, 0, 1, &p, sizeof p);
            dbRegen(ctx(), e);
            redraw_entity(e, REDRAW_PLAIN);
        }
        // A pick ended with ':' asks for another round with the same values.
        if (end != ':') break;
    }
    abort_command(ABORT_NORMAL);
}

void objects_register_repoint() { register_command_handler("chgsym", chgsym); }
