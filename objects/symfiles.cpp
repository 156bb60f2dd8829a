// The commands around symbol files and placed symbols: selsym sets the
// drawing's symbol folder and switches, listsym shows the folder or counts
// the symbols in use, defsym files picked entities (plainly, by pick groups
// or one file per "SymPlacement" family) as symbol files, and expsym turns
// placed symbols into ordinary entities.
#include <strings.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cmdproc/commands.h"
#include "cmdproc/console.h"
#include "cmdproc/context.h"
#include "cmdproc/fileerror.h"
#include "cmdproc/input.h"
#include "cmdproc/msg_ids.h"
#include "cmdproc/option_ids.h"
#include "cmdproc/runner.h"
#include "filecmd/filecmd.h"
#include "cmdkit/cmdkit.h"
#include "geometry/construct.h"
#include "idents/idents.h"
#include "objects/objects.h"
#include "objects/symbols.h"
#include "objects/symfiles.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumdb/nets.h"
#include "platform/lumdb/symbols.h"
#include "platform/lumsys/lumsys.h"
#include "platform/lumwin/lumwin.h"
#include "ui/display.h"

using cmd::ctx;

namespace {

constexpr int kManyEntities = 10000;
constexpr int kManySymbols = 5000;
// Sizes the used array and the pick loop; kRoleGroup is read at 0 to 5 and the prompts run on from
// pick_symbol_parts, so raising it needs more of both.
constexpr int kGroups = 6;
// Keys are built in a buffer of this size, so names are compared on at most 499 characters after
// expansion.
constexpr int kCompareSize = 500;

// Ends defsym: every entity picked so far loses its highlight.
[[noreturn]] void give_up_groups(const std::vector<int16_t>& ids) {
    // The picks were made with ENTS_KEEP_HIGHLIGHTS, so the highlight has to be taken off here
    // before the command ends.
    if (!ids.empty()) unhighlight_entities(ids.data(), static_cast<int>(ids.size()));
    abort_command(ABORT_NORMAL);
}

std::string stored_folder() { return dbDrawingSymbolFolder(ctx()); }

// The name of a symbol as filed: normalised unless taken as typed, then
// expanded into its full path.
std::string filing_path(const std::string& name, bool as_typed) {
    const std::string normal = as_typed ? name : symbol_file_name(name.c_str(), 1);
    char path[kPathBufferSize];
    // An empty result is the failure signal: defsym answers it with a message naming the symbol,
    // and file_symbol treats it as having no name.
    if (!dbResolveSymName(normal.c_str(), path, sizeof path, 1)) return {};
    return path;
}

// Takes up to six picks, one per group, gives each entity its group's role as it is picked and
// gathers the ids of all groups in one list. used tells defsym which groups got entities, which
// decides how many reference points it asks for. Returns false when the groups ended with nothing
// picked; a failed pick does not return.
bool pick_groups(std::vector<int16_t>* ids, bool used[kGroups]) {
    // Only the fourth group is limited to these types; the others accept what the pick offers.
    const EntityTypeMask stretchable = entityTypeMaskOf({EntityType::STRING, EntityType::POLYGON, EntityType::LINE,
                                                         EntityType::SPLINE, EntityType::XHATCH, EntityType::DIMENSION,
                                                         EntityType::NETLINE, EntityType::BSPLINE, EntityType::BEZIER});
    for (int k = 1; k <= kGroups; ++k) {
        Picks r = identify_entities(kActiveViewport, kManyEntities, ENTS_FAMILIES | ENTS_KEEP_HIGHLIGHTS,
                                    msg::kelda::pick_symbol_parts + (k - 1), k == 4 ? &stretchable : nullptr, nullptr);
        // give_up_groups does not return, so r can be read freely below; the entities of earlier
        // groups lose their highlight on this way out.
        if (!r || r->end == 0) give_up_groups(*ids);
        for (int i = 0; i < r->count; ++i) {
            dbSetPartRole(ctx(), r->ids[i], kRoleGroup[k - 1]);
            ids->push_back(r->ids[i]);
        }
        used[k - 1] = r->count > 0;
        // Both values are read before the reset because r no longer holds the pick afterwards.
        const char end = r->end;
        const bool empty = r->count == 0;
        r.reset();
        // A newline ends the groups at once. An empty group ends them too, unless it was closed by
        // ':', which skips it: ':' alone, then two entities and a newline, leaves used[0] false
        // and used[1] true.
        if (end == '\n' || (empty && end != ':')) break;
    }
    return !ids->empty();
}

void clear_traversal_flags() {
    for (int e = dbNextEntity(ctx(), 0); e; e = dbNextEntity(ctx(), e)) dbUnflag(ctx(), e);
}

// Clears the traversal flags on every way out of a family filing.
struct TraversalGuard {
    ~TraversalGuard() { clear_traversal_flags(); }
};

// The name a family gives itself: the SymName text of its first CPOINT
// that has one; empty when none has.
std::string family_symbol_name(const int16_t* ids, int count) {
    // The order of ids decides which name wins, and a CPOINT with an empty SymName is passed over.
    // defsym's check and file_symbol both call this with the same members, so the name checked is
    // the name filed.
    for (int i = 0; i < count; ++i) {
        if (dbEntityType(ctx(), ids[i]) != EntityType::CPOINT) continue;
        if (const char* s = dbHasTextAttr(ctx(), ids[i], "SymName"); s && *s) return s;
    }
    return {};
}

}  // namespace

// Builds the form in which symbol names are compared: case is folded and both kinds of slash
// become a space, so "Gates/NAND" and "gates\nand" both give "gates nand". A null name gives the
// same key as an empty one. The key is for comparing only and cannot be used as a path.
std::string symbol_name_key(const char* name) {
    char buffer[kCompareSize];
    std::snprintf(buffer, sizeof buffer, "%s", name ? name : "");
    // Runs before the folding loop, so whatever it puts into the name is folded as well.
    gfxSubEnvs(buffer, sizeof buffer, 1);
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, which a plain char above 127 can be.
    for (char* p = buffer; *p; ++p)
        *p = *p == '/' || *p == '\\' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    return std::string(buffer);
}

int same_symbol_name(const char* a, const char* b) { return symbol_name_key(a) == symbol_name_key(b); }

// The typed name is tried as it stands and then in the form symbol_file_name gives it, since a
// stored name may have been written either way.
bool names_symbol(const char* stored, const char* typed) {
    return same_symbol_name(stored, typed) || same_symbol_name(stored, symbol_file_name(typed, 1).c_str());
}

// Tries the raw pattern first, then folds both sides with symbol_name_key, and last folds the
// pattern after symbol_file_name. Folding only one side would make case and slashes count again.
bool symbol_name_matches(const char* stored, const char* pattern) {
    if (gfxPatternMatch(stored, pattern)) return true;
    const std::string name = symbol_name_key(stored);
    return gfxPatternMatch(name.c_str(), symbol_name_key(pattern).c_str()) ||
           gfxPatternMatch(name.c_str(), symbol_name_key(symbol_file_name(pattern, 1).c_str()).c_str());
}

// Files the entities as one symbol and returns only on success; each failure prints its reason and
// ends the command. A null or empty name means the entities must name themselves through SymName,
// and a null reference means the origin.
void file_symbol(bool from_families, const char* name, const int16_t* ids, int count, const Point2* reference,
                 double real, const AttributeNode* attributes, bool as_typed, int reference_count, int flag) {
    std::string symbol = name ? name : "";
    if (symbol.empty())
        if (const std::string own = family_symbol_name(ids, count); !own.empty()) symbol = filing_path(own, as_typed);
    if (symbol.empty()) {
        print_message("app_msg", msg::app::no_symbol_name);
        abort_command(ABORT_NORMAL);
    }
    // Three points, because reference_count can reach 3 in this file and the filing call gets only
    // a pointer.
    const Point2 origin[3] = {};
    // Asked before dbFileSymbol, so a refused file is never handed to it.
    if (output_file_refused(symbol.c_str())) {
        print_message("app_msg", msg::app::symbol_not_written, symbol.c_str());
        abort_command(ABORT_NORMAL);
    }
    const int rc = dbFileSymbol(ctx(), symbol.c_str(), ids, count, reference ? reference : origin, real,
                                dbViewport(ctx(), active_viewport), attributes, reference_count, flag);
    if (rc == 0) {
        print_message("app_msg", msg::app::symbol_written_to, symbol.c_str());
        return;
    }
    // Every failure names the file and why in the one form. A file that
    // cannot be written is also shown in a box, but not while filing
    // families, which writes many files; a filing that failed before any
    // file was touched is said on the console.
    report_file_problem(FileUse::write, symbol.c_str(), errno, rc == 1 && !from_families);
    // While filing families this ends the whole command, so families after the failing one are not
    // filed.
    abort_command(ABORT_NORMAL);
}

// Returns the first exploded part. Mode 1 links the parts to the instance as exploded parts; any
// other mode leaves them unlinked, so that expsym can delete the instance afterwards. points,
// count, params and name matter only when the instance has no parts of its own. The caller erases
// the instance and stacks its undo before calling.
int explode_symbol(int instance, int mode, const Point2* points, int count, const SymbolParameters* params,
                   const char* name) {
    // An instance with parts of its own shows them as they stand: its label,
    // whatever the user changed, deleted or hung under it. They become the
    // exploded parts, with their links to netlines and to each other. As
    // ordinary entities they show what they showed as parts: a text loses
    // the label holder's tag it still holds.
    const std::vector<int16_t> own = dbListIds(ctx(), instance, RecordType::CHILD_LIST, kLinkSymbolParts);
    if (!own.empty()) {
        // The order matters: the part is erased while it still has its old look, and its undo is
        // stacked before the tag, and later the link, is changed. Otherwise undo would bring back
        // the changed state.
        for (int16_t p : own) {
            redraw_entity(p, REDRAW_ERASE);
            dbStackUndo(ctx(), p, kUndoChanged);
            substitute_label_tag(p, "");
        }
        const int n = static_cast<int>(own.size());
        // The same ids move from one link kind to the other, so in mode 1 they stay children of
        // the instance but no longer count as its symbol parts.
        dbDisconnect(ctx(), instance, own.data(), n, RecordType::CHILD_LIST, kLinkSymbolParts);
        if (mode == 1) dbConnect(ctx(), instance, own.data(), n, RecordType::CHILD_LIST, kLinkExplodedParts);
        // A second pass, so each part is regenerated and drawn only after its text and links are
        // final.
        for (int16_t p : own) {
            dbRegen(ctx(), p);
            redraw_entity(p, REDRAW_PLAIN);
        }
        return own.front();
    }
    // Without parts it showed its definition, which is built for it.
    const int first = dbBuildSymbol(ctx(), name, kBuildExplode, params, points, count, 0,
                                    dbEntityViewport(ctx(), instance), dbEntityLayer(ctx(), instance),
                                    dbEntityDepth(ctx(), instance), 0, nullptr);
    // Until this call the member lists still hold the numbers of the definition's entities, which
    // in this drawing would point at other entities or none.
    renumber_member_lists(first);
    // When first is 0 the loop is skipped and 0 is returned.
    for (int p = first; p; p = dbPartNext(ctx(), p)) {
        if (mode == 1) {
            const int16_t child = static_cast<int16_t>(p);
            dbConnect(ctx(), instance, &child, 1, RecordType::CHILD_LIST, kLinkExplodedParts);
        }
        substitute_label_tag(p, "");
        dbRegen(ctx(), p);
        redraw_entity(p, REDRAW_PLAIN);
        // A part made here has no earlier state to keep, so its undo is stacked once it is
        // finished, unlike the existing parts above.
        dbStackUndo(ctx(), p, kUndoCreated);
    }
    return first;
}

// A symbol folder that is not there is set all the same (it may be made
// later, or be on a disk not mounted yet), but said.
void say_if_no_folder(const std::string& folder) {
    // An empty folder has nothing to look up, and one that does not fit the buffer would be cut to
    // a different path, so neither is checked.
    if (folder.empty() || folder.size() >= kPathBufferSize) return;
    char path[kPathBufferSize];
    std::snprintf(path, sizeof path, "%s", folder.c_str());
    // Works on the local copy only; the messages show the folder as the user gave it.
    gfxSubEnvs(path, sizeof path, 0);
    // Trailing slashes are then stripped before the lookup, but a path that is only "/" keeps its
    // one character.
    std::string p = path_join("", path);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    struct stat sb {};
    if (stat(p.c_str(), &sb) != 0) print_message("app_msg", msg::app::symbol_folder_missing, folder);
    else if (!S_ISDIR(sb.st_mode)) print_message("app_msg", msg::app::symbol_folder_not_a_folder, folder);
}

// Select Symbol [Folder f | Clear | Absolute] [Placement 0|1] [Uncache]
void selsym(ValueNode* values, char) {
    // Clear, Folder and Absolute exclude each other, and the first found in that order wins.
    // Placement and Uncache are looked up separately and work alongside any of them.
    if (find_option(opt::selsym::clear, values)) {
        dbStackUndo(ctx(), kDrawingEntity, kUndoChanged);
        dbDeleteSrec(ctx(), kDrawingEntity, RecordType::DRAWING_PARAMETERS, kDrawingParamsSymbolFolder, 1);
        print_message("app_msg", msg::app::symbol_folder_cleared);
        // Clear and Folder both switch absolute names off; otherwise the flag would go on
        // overriding the folder setting, as it does in listsym.
        part_status &= ~kPartStatusAbsoluteNames;
    } else if (const ValueNode* folder = find_option(opt::selsym::folder, values)) {
        const char* text = option_text(folder, 0);
        const std::string f = text ? text : "";
        dbStackUndo(ctx(), kDrawingEntity, kUndoChanged);
        // The old record is deleted first, so the drawing holds one folder record rather than a
        // growing list.
        dbDeleteSrec(ctx(), kDrawingEntity, RecordType::DRAWING_PARAMETERS, kDrawingParamsSymbolFolder, 1);
        // The length includes the terminating zero: "abc" is stored as 4 bytes, and a Folder
        // option without text as 1.
        dbAddSrec(ctx(), kDrawingEntity, RecordType::DRAWING_PARAMETERS, kDrawingParamsSymbolFolder,
                  static_cast<int>(f.size() + 1), f.c_str());
        print_message("app_msg", msg::app::symbol_folder_set);
        part_status &= ~kPartStatusAbsoluteNames;
        say_if_no_folder(f);
    } else if (find_option(opt::selsym::absolute, values)) {
        // The stored folder is left in place and is merely overridden while the flag is set.
        part_status |= kPartStatusAbsoluteNames;
    }
    if (const ValueNode* v = find_option(opt::selsym::placement, values)) set_placement_default(option_int(v, 0));
    if (find_option(opt::selsym::uncache, values)) dbUncacheSymbol();
}

// List Symbol [Folder | Used]
void listsym(ValueNode* values, char) {
    if (find_option(opt::listsym::folder, values)) {
        // The order of the tests is the order of precedence: absolute names, then the drawing's
        // own folder, then KD_SYMDIR, and names as typed when none applies. An empty variable
        // counts as unset.
        const std::string folder = stored_folder();
        const char* env = std::getenv("KD_SYMDIR");
        if (part_status & kPartStatusAbsoluteNames) print_message("app_msg", msg::app::symbol_names_as_typed);
        else if (!folder.empty()) print_message("app_msg", msg::app::symbol_folder_is, folder.c_str());
        else if (env && *env) print_message("app_msg", msg::app::symbol_folder_is, env);
        else print_message("app_msg", msg::app::symbol_names_as_typed);
        return;
    }
    if (!find_option(opt::listsym::used, values)) return;
    struct Group {
        std::string name;
        int count;
    };
    // Kept in the order in which names are first met. Each group shows the spelling of its first
    // symbol, because later spellings that compare equal only raise its count.
    std::vector<Group> groups;
    int total = 0;
    for (int e = dbNextEntity(ctx(), 0); e; e = dbNextEntity(ctx(), e)) {
        if (dbEntityType(ctx(), e) != EntityType::SYMBOL) continue;
        int length = 0;
        const unsigned char* data = dbGetSrecData(ctx(), e, RecordType::TEXT_STRING, 0, 1, &length);
        // A symbol without a name record is left out of both the total and the groups, so the
        // counts of the lines add up to the total.
        if (!data) continue;
        const std::string name(reinterpret_cast<const char*>(data), TextString::length(data, length));
        ++total;
        bool found = false;
        for (Group& g : groups)
            if (same_symbol_name(g.name.c_str(), name.c_str())) {
                ++g.count;
                found = true;
                break;
            }
        if (!found) groups.push_back({name, 1});
    }
    if (total == 0) {
        print_message("app_msg", msg::app::no_symbols_in_drawing);
        return;
    }
    print_message("app_msg", msg::app::symbols_placed, total);
    for (const Group& g : groups) print_message("app_msg", msg::app::symbol_count_line, g.count, g.name.c_str());
}

// Define Symbol [Name file] [AsTyped] [Families | Groups [Real r]] [Flag] [Attributes ...]
//     : entities ... [: base point], or by groups : group ... reference points
void defsym(ValueNode* values, char) {
    // The name is resolved and any overwrite confirmed before the first pick, so a refusal costs
    // the user no picking. After that one of three forms runs, groups before families before plain
    // picks, and all of them file through file_symbol.
    const bool as_typed = find_option(opt::defsym::astyped, values) != nullptr;
    std::string path;
    if (const char* name = option_text(find_option(opt::defsym::name, values), 0); name && *name) {
        path = filing_path(name, as_typed);
        // A name no file can have is said, and the rest of its line dropped.
        size_t longest = 0;
        // longest stays 0 when the path was never measured, and the message then gives 255 as the
        // limit.
        if (std::strlen(name) >= kPathBufferSize || (!path.empty() && !gfxPathFits(path, &longest)))
            abort_not_found(ABORT_NORMAL, "app_msg", msg::app::symbol_name_too_long, name,
                            static_cast<int>(longest ? longest : 255), static_cast<int>(kPathBufferSize - 1));
        if (path.empty()) abort_not_found(ABORT_NORMAL, "app_msg", msg::app::symbol_not_written, name);
        if (!confirm_overwrite(path.c_str())) abort_command(ABORT_NORMAL);
    }
    const ValueNode* real_option_node = find_option(opt::defsym::groups_real, values);
    const double real = real_option_node ? option_real(real_option_node, 0) : 1.0;
    const int flag = find_option(opt::defsym::flag, values) ? 1 : 0;
    const AttributeNode* attributes = attribute_options(values);
    // Null tells file_symbol to look for a SymName among the picked entities.
    const char* name = path.empty() ? nullptr : path.c_str();

    if (find_option(opt::defsym::groups, values)) {
        std::vector<int16_t> ids;
        bool used[kGroups] = {};
        if (!pick_groups(&ids, used)) give_up_groups(ids);
        // The most demanding group decides: the fifth asks for three points, the third, fourth or
        // sixth for two, and the first and second for one. Groups 1 and 3 together give refs 2;
        // adding group 5 gives 3.
        int refs = 1, prompt = msg::kelda::give_symbol_reference_point;
        if (used[4]) {
            refs = 3;
            prompt = msg::kelda::give_symbol_three_reference_points;
        } else if (used[2] || used[3] || used[5]) {
            refs = 2;
            prompt = msg::kelda::give_symbol_two_reference_points;
        }
        Picks r = identify_locations(kActiveViewport, refs, LOCS_PLAIN, prompt, nullptr, nullptr);
        // Exactly refs points are needed, since file_symbol is told to read that many; r may be
        // null here, so its end is fetched through pick_end.
        if (!r || r->count != refs) give_up_after(pick_end(r), ids.data(), static_cast<int>(ids.size()));
        unhighlight_entities(ids.data(), static_cast<int>(ids.size()));
        // The points are copied because they belong to r, which is released before filing.
        const std::vector<Point2> points(r->points, r->points + r->count);
        r.reset();
        file_symbol(false, name, ids.data(), static_cast<int>(ids.size()), points.data(), real, attributes, as_typed,
                    refs, flag);
    } else if (find_option(opt::defsym::families, values)) {
        TraversalGuard guard;
        for (int e = dbNextEntity(ctx(), 0); e; e = dbNextEntity(ctx(), e)) {
            // An entity already flagged in this traversal is skipped, which is why the guard must
            // clear the flags when the loop is left.
            if (!dbHasAttr(ctx(), e, "SymPlacement") || dbFlagged(ctx(), e)) continue;
            int16_t* family = nullptr;
            const int n = dbGenerateFamily(ctx(), e, &family, 0);
            // The array comes from dbGenerateFamily and has to be freed here; copying it first
            // lets the rest of the loop end the command without leaking it.
            std::vector<int16_t> members(family, family + n);
            std::free(family);
            // An entity that forms a family of its own is not filed.
            if (n > 1) {
                // The family's name comes from its own SymName (the one the
                // filing takes): it must stay in the symbol folder.
                if (const std::string text = family_symbol_name(members.data(), n); !text.empty()) {
                    // Refuses ".." anywhere, a leading slash and any colon: "gates/nand" passes,
                    // while "../nand" and "c:nand" end the command.
                    if (text.find("..") != std::string::npos || text[0] == '/' || text[0] == '\\' ||
                        text.find(':') != std::string::npos) {
                        console_print(
                            ("\nThe symbol name " + text + " leaves the symbol folder; nothing was written.\n")
                                .c_str());
                        abort_command(ABORT_NORMAL);
                    }
                    const std::string target = filing_path(text, as_typed);
                    // An empty target is not asked about; file_symbol resolves the same name again
                    // and ends the command with its own message.
                    if (!target.empty() && !confirm_overwrite(target.c_str())) abort_command(ABORT_NORMAL);
                }
                // The Name option is not used for families: null is passed, so each is filed under
                // its own SymName, with the origin as its reference.
                file_symbol(true, nullptr, members.data(), n, nullptr, real, attributes, as_typed, 1, flag);
            }
            dbFlag(ctx(), e);
        }
    } else {
        Picks r = pick_entities_or_end(kManyEntities, ENTS_FAMILIES | ENTS_KEEP_HIGHLIGHTS,
                                       msg::kelda::identify_entities, nullptr, {.abort_key = true});
        const std::vector<int16_t> ids(r->ids, r->ids + r->count);
        const char end = r->end;
        r.reset();
        Point2 base{0, 0};
        // A base point is asked for only when the entity pick was closed by ':'; otherwise the
        // base stays at 0,0.
        if (end == ':') {
            Picks l = identify_locations(kActiveViewport, 1, LOCS_IGNORED, msg::kelda::pick_symbol_base_point, nullptr,
                                         nullptr);
            if (!l || l->count != 1) give_up_after(pick_end(l), ids.data(), static_cast<int>(ids.size()));
            base = l->points[0];
        }
        unhighlight_entities(ids.data(), static_cast<int>(ids.size()));
        if (ids.empty()) abort_command(ABORT_NORMAL);
        file_symbol(false, name, ids.data(), static_cast<int>(ids.size()), &base, real, attributes, as_typed, 0, flag);
    }
    // Reached only after successful filing. A cached definition could otherwise still be the one
    // from before the file was rewritten.
    dbUncacheSymbol();
    abort_command(ABORT_NORMAL);
}

// Explode Symbol [Delete] : symbols ... [: ...]
void expsym(ValueNode* values, char) {
    // Mode 2 removes the instance and leaves its parts as free entities; mode 1 keeps the
    // instance, marked exploded, with the parts linked to it.
    const int mode = find_option(opt::expsym::delete_, values) ? 2 : 1;
    const EntityTypeMask mask = entityTypeMaskOf({EntityType::SYMBOL});
    for (;;) {
        char end = 0;
        const std::vector<int16_t> ids = take_ids(
            pick_entities_or_end(kManySymbols, ENTS_KEEP_HIGHLIGHTS, msg::kelda::pick_symbols, &mask, {}), &end);
        for (int16_t e : ids) {
            int length = 0;
            unsigned char* pdata = dbGetSrecData(ctx(), e, RecordType::SYMBOL_PARAMETERS, 0, 1, &length);
            // A record shorter than the structure is skipped, because the copy below reads sizeof
            // p bytes.
            if (!pdata || length < static_cast<int>(sizeof(SymbolParameters))) continue;
            clear_highlight_flags(&e, 1);
            SymbolParameters p;
            std::memcpy(&p, pdata, sizeof p);
            const int undo_kind = mode == 2 ? kUndoDeleted : kUndoChanged;
            // Already exploded, so no parts are built or moved; the instance is only redrawn, or
            // deleted in mode 2.
            if (p.flags & kSymbolExploded) {
                unhighlight_entities(&e, 1);
                redraw_entity(e, REDRAW_ERASE);
                dbStackUndo(ctx(), e, undo_kind);
            } else {
                std::vector<Point2> points;
                const bool placed = read_coordinate_list(ctx(), e, 0, 1, &points);
                const unsigned char* nm = dbGetSrecData(ctx(), e, RecordType::TEXT_STRING, 0, 1, &length);
                // Checked before the instance is erased or changed, so a symbol without points or
                // a name is left as it is.
                if (!placed || !nm) continue;
                const int count = static_cast<int>(points.size());
                const std::string name(reinterpret_cast<const char*>(nm), TextString::length(nm, length));
                redraw_entity(e, REDRAW_ERASE);
                // Stacked before the exploded flag is written, so that undo restores the instance
                // with its old parameters.
                dbStackUndo(ctx(), e, undo_kind);
                p.flags |= kSymbolExploded;
                dbModifySrec(ctx(), e, RecordType::SYMBOL_PARAMETERS, 0, 1, &p, sizeof p);
                explode_symbol(e, mode, points.data(), count, &p, name.c_str());
            }
            if (mode == 2) {
                // Links are removed before the entity itself, so that none is left pointing at a
                // deleted instance.
                dbUnlink(ctx(), e, kUnlinkAll, kLinkAnyKind);
                dbDeleteEntity(ctx(), e);
            } else {
                dbRegen(ctx(), e);
                redraw_entity(e, REDRAW_PLAIN);
            }
        }
        // A pick closed by ':' starts another round; any other ending finishes the command.
        if (end != ':') break;
    }
    abort_command(ABORT_NORMAL);
}

// Ties the command words to their handlers; until it has run, these four commands are not
// registered.
void objects_register_symfiles() {
    register_command_handler("selsym", selsym);
    register_command_handler("listsym", listsym);
    register_command_handler("defsym", defsym);
    register_command_handler("expsym", expsym);
}
