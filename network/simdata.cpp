// The simulator-data commands: block parameters and animation records copied
// between entities (rv_cppar), MMI parameters added, deleted and copied
// (rv_addmmipar, rv_delmmipar, rv_cpymmipar), the instances of a symbol
// found (rv_fblk), and animations configured or removed (rv_cfggr).
//
// An MMI parameter is one RecordType::RAVONA_MMI_PARAMETER record (209):
// "NAME=value" with its terminating zero. Its name is the text before the
// first "="; parameters are told apart by their whole name, so adding or
// deleting TAG never touches TAG2.
#include <strings.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "cmdproc/commands.h"
#include "cmdproc/console.h"
#include "cmdproc/msg_ids.h"
#include "cmdproc/option_ids.h"
#include "cmdproc/runner.h"
#include "cmdkit/cmdkit.h"
#include "idents/idents.h"
#include "network/network.h"
#include "network/simdata.h"
#include "objects/symfiles.h"
#include "platform/lumanim/lumanim.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumtrend/lumtrend.h"

using cmd::ctx;

namespace {

// The most entities one pick takes for the commands that work on many at once.
constexpr int kManyTargets = 1000;
// The one record type that the MMI commands read, add and delete.
constexpr int kMmiRecord = RecordType::RAVONA_MMI_PARAMETER;
// The animation records in the order they are copied.
constexpr int kAnimationTypes[] = {RecordType::RAVONA_ANIMATED_RECTANGLE, RecordType::RAVONA_ANIMATED_VARIABLE,
                                   RecordType::RAVONA_ANIMATED_GRAPHIC, RecordType::RAVONA_TREND_DATASET,
                                   RecordType::RAVONA_TREND_BASE};

// The text of the nth record of the type, counted from 1. A missing record and an empty one both
// give an empty string, so loops over records test dbGetSrec for the end and not this result.
std::string text_record(int e, int type, int n) {
    int length = 0;
    const unsigned char* d = dbGetSrecData(ctx(), e, type, 0, n, &length);
    return d ? std::string(reinterpret_cast<const char*>(d), TextString::length(d, length)) : std::string();
}

// The name of a symbol instance, empty for other entities.
std::string symbol_name(int e) {
    return dbEntityType(ctx(), e) == EntityType::SYMBOL ? text_record(e, RecordType::TEXT_STRING, 1) : std::string();
}

// Without a "=" find gives npos and the whole text counts as the name. Only the first "=" divides:
// A=B=C has the name A.
std::string name_part(const std::string& parameter) { return parameter.substr(0, parameter.find('=')); }

// Entities that are not symbols, or have no name, are copied to without a message.
void report_symbol(int e) {
    const std::string name = symbol_name(e);
    if (!name.empty()) print_message("ravona_msg", msg::ravona::copied_to, name.c_str());
}

// A pick that must give an entity: none picked ends the command.
constexpr PickEnds kEntityNeeded{.empty_ends = true};

// Adds to what the target already holds, so callers that want a replacement delete first. They
// also skip a target equal to the source, which would otherwise gain records while it is being
// read.
void copy_records(int from, int to, int type, bool first_only) {
    for (int n = 1;; ++n) {
        Srec* r = dbGetSrec(ctx(), from, type, 0, n);
        if (!r) break;
        // Block parameter records with a sub ID of their own stay behind; the others of the type
        // are still visited.
        if (r->sub != 0 && type == RecordType::RAVONA_BLOCK_PARAMETERS) continue;
        // The bytes are held in a separate buffer while the database adds a record. A record with
        // no data gives an empty range and is added with length 0.
        const std::vector<unsigned char> body(r->data, r->data + (r->data ? r->length : 0));
        dbAddSrec(ctx(), to, type, r->sub, static_cast<int>(body.size()), body.data());
        if (first_only) break;
    }
}

void delete_all(int e, int type) {
    // Each deletion moves the next record up to number 1, so asking for the first one again and
    // again empties the type. The loop ends when nothing is left to delete.
    while (dbDeleteSrec(ctx(), e, type, 0, 1)) {
    }
}

void copy_block_parameters() {
    const EntityTypeMask mask = entityTypeMaskOf({EntityType::CPOINT, EntityType::SYMBOL});
    for (;;) {
        // kEntityNeeded makes an empty pick end the command, which is why source[0] can be read
        // without a test. The source stays highlighted while its targets are picked.
        const std::vector<int16_t> source = take_ids(
            pick_entities_or_end(1, ENTS_KEEP_HIGHLIGHTS, msg::kelda::pick_block_parameter_source, &mask,
                                 kEntityNeeded),
            nullptr);
        const int s = source[0];
        const char* module = dbHasTextAttr(ctx(), s, "Module");
        if (!module) {
            unhighlight_entities(source.data(), 1);
            print_message("ravona_msg", msg::ravona::source_has_no_module);
            // The code below depends on abort_command not returning, since the module pointer is
            // null here. The same holds for the other ends of the commands in these functions.
            abort_command(ABORT_NORMAL);
        }
        // Kept as a string of its own because a further pick and many database calls come before
        // the last comparison with it.
        const std::string source_module = module;
        char end = 0;
        // Here an empty pick does return, so that the source's highlight can be taken off before
        // the command ends.
        const std::vector<int16_t> targets = take_ids(
            pick_entities_or_end(kManyTargets, ENTS_PLAIN, msg::kelda::pick_block_parameter_targets, &mask, {}), &end);
        unhighlight_entities(source.data(), 1);
        if (targets.empty()) abort_command(ABORT_NORMAL);
        console_print("\n");
        for (int16_t t : targets) {
            if (t == s) continue;  // onto itself: nothing to copy
            const char* m = dbHasTextAttr(ctx(), t, "Module");
            if (!m) {
                print_message("ravona_msg", msg::ravona::entity_has_no_module, static_cast<int>(t));
                continue;
            }
            // Parameters go only between blocks of the same module, compared exactly and with
            // regard to case. A target that fails is reported and passed over, and the rest are
            // still served.
            if (source_module != m) {
                print_message("ravona_msg", msg::ravona::entity_of_another_module, static_cast<int>(t));
                continue;
            }
            dbStackUndo(ctx(), t, kUndoChanged);
            // The old parameters and array dimensions go first, so the target ends with the
            // source's values and not a mixture of both.
            delete_all(t, RecordType::RAVONA_BLOCK_PARAMETERS);
            dbDeleteSrec(ctx(), t, RecordType::RAVONA_BLOCK_ARRAY_DIMENSIONS, 0, 1);
            copy_records(s, t, RecordType::RAVONA_BLOCK_ARRAY_DIMENSIONS, true);
            copy_records(s, t, RecordType::RAVONA_BLOCK_PARAMETERS, false);
            report_symbol(t);
        }
        // A ":" after the targets starts another round with a new source; any other end finishes
        // the command.
        if (end != ':') break;
    }
    abort_command(ABORT_NORMAL);
}

bool has_animation(int e) {
    // Steps through the types by number and so needs them to be consecutive, as rows 202 to 207 of
    // the record-type table are. One record of any of them, the state included, is enough.
    for (int type = RecordType::RAVONA_ANIMATION_STATE; type <= RecordType::RAVONA_TREND_BASE; ++type)
        if (dbGetSrec(ctx(), e, type, 0, 1)) return true;
    return false;
}

// With `state` only the animation state records are replaced. Without it the five types of
// kAnimationTypes are replaced and the target's state records stay as they are.
void copy_animation(bool state) {
    for (;;) {
        const std::vector<int16_t> source = take_ids(
            pick_entities_or_end(1, ENTS_KEEP_HIGHLIGHTS, msg::kelda::pick_animation_source, nullptr, kEntityNeeded),
            nullptr);
        const int s = source[0];
        if (!has_animation(s)) {
            unhighlight_entities(source.data(), 1);
            print_message("ravona_msg", msg::ravona::source_has_no_animation);
            abort_command(ABORT_NORMAL);
        }
        char end = 0;
        const std::vector<int16_t> targets = take_ids(
            pick_entities_or_end(kManyTargets, ENTS_PLAIN, msg::kelda::pick_animation_targets, nullptr, {}), &end);
        unhighlight_entities(source.data(), 1);
        if (targets.empty()) abort_command(ABORT_NORMAL);
        console_print("\n");
        for (int16_t t : targets) {
            if (t == s) continue;  // onto itself: nothing to copy
            // The target is stacked for undo before its first deletion, so that undo brings back
            // the records it had.
            dbStackUndo(ctx(), t, kUndoChanged);
            if (state) {
                delete_all(t, RecordType::RAVONA_ANIMATION_STATE);
                copy_records(s, t, RecordType::RAVONA_ANIMATION_STATE, false);
            } else {
                // Every type is cleared, including those the source lacks, so no part of the
                // target's former animation outlives the copy.
                for (int type : kAnimationTypes) delete_all(t, type);
                for (int type : kAnimationTypes) copy_records(s, t, type, false);
            }
            // Marks the entity as animated; the Remove option of rv_cfggr takes the attribute away
            // again. The test keeps a second copy from being added.
            if (!dbHasAttr(ctx(), t, "AnimGraphic")) dbAddAttr(ctx(), t, "AnimGraphic", 0, nullptr);
            report_symbol(t);
        }
        if (end != ':') break;
    }
    abort_command(ABORT_NORMAL);
}

// The picked entities of an MMI command (or the drawing), while ':' ends.
template <typename F>
void each_target(bool drawing, F apply) {
    // The drawing is a single target that needs no pick, so there is one call and no further
    // round.
    if (drawing) {
        apply(kDrawingEntity);
        return;
    }
    for (;;) {
        char end = 0;
        const std::vector<int16_t> ids = take_ids(
            pick_entities_or_end(kManyTargets, ENTS_PLAIN, msg::kelda::identify_entities, nullptr, {}), &end);
        // Returns instead of ending the command, which lets rv_delmmipar report its total after
        // the last round.
        if (ids.empty()) return;
        for (int16_t e : ids) apply(e);
        if (end != ':') return;
    }
}

// Whether a parameter is one of the names to delete: its whole name equal
// without regard to case, or, for a name ending in "*", beginning with the
// rest.
bool named(const std::string& parameter, const std::vector<std::string>& names) {
    const std::string name = name_part(parameter);
    for (const std::string& n : names) {
        // TAG* matches TAG=1 and tag2=5, while plain TAG matches only the first. A lone "*" leaves
        // an empty stem, which every name begins with, so it selects all parameters.
        if (!n.empty() && n.back() == '*') {
            const std::string stem = n.substr(0, n.size() - 1);
            if (name.size() >= stem.size() && strncasecmp(name.c_str(), stem.c_str(), stem.size()) == 0) return true;
        } else if (strcasecmp(name.c_str(), n.c_str()) == 0) {
            return true;
        }
    }
    return false;
}

void configure_variable_animation() {
    const EntityTypeMask mask = entityTypeMaskOf({EntityType::TNODE});
    for (;;) {
        char end = 0;
        const std::vector<int16_t> ids = take_ids(
            pick_entities_or_end(1, ENTS_KEEP_HIGHLIGHTS, msg::kelda::pick_text_node, &mask, kEntityNeeded), &end);
        const int e = ids[0];
        // Stacked before the dialog opens, because the dialog is what changes the entity.
        dbStackUndo(ctx(), e, kUndoChanged);
        config_ani_dialog(ctx(), &e, 1, ANI_VARIABLE, 0);
        unhighlight_entities(ids.data(), 1);
        if (end != ':') break;
    }
    abort_command(ABORT_NORMAL);
}

// Corner picks of the rectangle mode. Returns false when the command ends;
// *given tells whether the pair was picked (a ':' alone skips it).
bool corner_pair(int flags, int prompt, double out[4], bool* given, bool exact = false) {
    const Picks r = identify_locations(kActiveViewport, 2, flags, prompt, nullptr, nullptr);
    // No result at all means the pick was ended, and the caller then ends the command.
    if (!r) return false;
    *given = r->count == 2;
    if (*given) {
        out[0] = r->points[0].x;
        out[1] = r->points[0].y;
        out[2] = r->points[1].x;
        out[3] = r->points[1].y;
        return true;
    }
    // Reached with fewer than two points. A bare ":" counts as a skipped pair unless `exact`
    // demands one; a single point or another end makes the function fail.
    return !exact && r->count == 0 && r->end == ':';
}

void configure_animation(int mode) {
    // Rectangles are set up on symbols and trends on netlines. The graphic mode takes any entity:
    // type is then -1 and the mask is not passed to the pick.
    const int type = mode == ANI_RECTANGLE ? EntityType::SYMBOL : mode == ANI_TREND ? EntityType::NETLINE : -1;
    const EntityTypeMask mask = entityTypeMaskOf({type});
    for (;;) {
        char end = 0;
        const std::vector<int16_t> ids = take_ids(
            pick_entities_or_end(1, ENTS_KEEP_HIGHLIGHTS, msg::kelda::pick_entity_to_animate,
                                 type >= 0 ? &mask : nullptr, kEntityNeeded),
            &end);
        const int e = ids[0];
        TrendBase* base = nullptr;
        if (mode == ANI_TREND) {
            // A trend belongs to the symbol whose terminal the netline starts from: first the
            // netline's start terminal is found, then the symbol that terminal is part of. Either
            // step missing leaves `owner` 0 and the pick is refused.
            const int terminal = dbFirstIndex(ctx(), e, RecordType::PARENT_LIST, kLinkNetStart);
            const int owner = terminal ? dbFirstIndex(ctx(), terminal, RecordType::PARENT_LIST, kLinkSymbolParts) : 0;
            if (!owner) {
                unhighlight_entities(ids.data(), 1);
                print_message("app_msg", msg::app::netline_starts_at_no_symbol_terminal);
                abort_command(ABORT_NORMAL);
            }
            // From here the trend data must be released on each way out of the round. In the other
            // modes `base` stays null.
            base = rvReadTrendBase(ctx(), owner);
            if (!base) {
                unhighlight_entities(ids.data(), 1);
                abort_command(ABORT_NORMAL);
            }
        }
        // Each pair holds x and y of the first corner, then of the second.
        double pair1[4] = {}, pair2[4] = {}, pair3[4] = {};
        bool corners = false, third = false;
        if (mode == ANI_RECTANGLE) {
            int length = 0;
            const unsigned char* pd = dbGetSrecData(ctx(), e, RecordType::SYMBOL_PARAMETERS, 0, 1, &length);
            // Zeroed first, so a missing or short parameter record reads as a symbol not placed by
            // two corners and is refused below.
            SymbolParameters p{};
            if (pd && length >= static_cast<int>(sizeof p)) std::memcpy(&p, pd, sizeof p);
            if (!(p.flags & kSymbolTwoCorners)) {
                unhighlight_entities(ids.data(), 1);
                print_message("app_msg", msg::app::symbol_not_placed_by_two_corners);
                // After a refusal a ":" moves on to the next entity, while any other end finishes
                // the command.
                if (end == ':') continue;
                abort_command(ABORT_NORMAL);
            }
            const unsigned char* pts = dbGetSrecData(ctx(), e, RecordType::COORDINATE_LIST, 0, 1, &length);
            Point2 origin{0, 0};
            if (pts) CoordinateList::point(pts, length, 0, &origin);
            // The empty-state pair may be skipped with ":", and then the full-state pair is not
            // asked for either, because the two are stored together.
            if (!corner_pair(LOCS_BOX, msg::kelda::give_empty_state_corners, pair1, &corners))
                abort_command(ABORT_NORMAL);
            if (corners) {
                bool full = false;
                // Once the empty state is given, the full state is required, hence `exact`.
                if (!corner_pair(LOCS_BOX, msg::kelda::give_full_state_corners, pair2, &full, true))
                    abort_command(ABORT_NORMAL);
            }
            if (!corner_pair(LOCS_PLAIN, msg::kelda::give_third_pair_corners, pair3, &third))
                abort_command(ABORT_NORMAL);
            // Picks come in drawing coordinates and are stored relative to the symbol's first
            // point: a pick at (120, 45) with the origin at (100, 40) becomes (20, 5). A skipped
            // pair is shifted as well, but `corners` and `third` keep it from being stored.
            for (double* c : {pair1, pair2, pair3}) {
                c[0] -= origin.x;
                c[2] -= origin.x;
                c[1] -= origin.y;
                c[3] -= origin.y;
            }
        }
        dbStackUndo(ctx(), e, kUndoChanged);
        // The dialog comes before the corners are stored, so the animation data read back below is
        // what it left. A refused dialog ends the command, even after a ":", and the picked
        // corners are dropped.
        if (!config_ani_dialog(ctx(), &e, 1, mode, third ? 1 : 0)) {
            rvFreeTrendBase(base);
            unhighlight_entities(ids.data(), 1);
            abort_command(ABORT_NORMAL);
        }
        if (mode == ANI_RECTANGLE) {
            // Skipped corner picks leave the stored corners as they were.
            AniData* a = rvReadAniData(ctx(), e, ANI_RECTANGLE);
            // Nothing is written when both optional picks were skipped or when the entity has no
            // rectangle data.
            if (a && a->rectangle && (corners || third)) {
                if (corners) {
                    std::memcpy(a->rectangle->corners1, pair1, sizeof pair1);
                    std::memcpy(a->rectangle->corners2, pair2, sizeof pair2);
                }
                if (third) {
                    std::memcpy(a->rectangle->corners3, pair3, sizeof pair3);
                    a->rectangle->has_third = 1;
                }
                rvWriteAniData(ctx(), e, a);
            }
            rvFreeAniData(a);
        }
        rvFreeTrendBase(base);
        unhighlight_entities(ids.data(), 1);
        if (end != ':') break;
    }
    abort_command(ABORT_NORMAL);
}

}  // namespace

// `text` is the complete NAME=value and `name` must be the part before its "=". The comparison
// minds case; rv_addmmipar passes names in capitals.
void store_mmi_parameter(int entity, const std::string& name, const std::string& text) {
    dbStackUndo(ctx(), entity, kUndoChanged);
    for (int n = 1;;) {
        const Srec* r = dbGetSrec(ctx(), entity, kMmiRecord, 0, n);
        if (!r) break;
        // After a deletion the next record takes number n, so n advances only when a record is
        // kept. Storing TAG=5 removes each TAG=... record and leaves TAG2=1 alone.
        if (name_part(text_record(entity, kMmiRecord, n)) == name) dbDeleteSrec(ctx(), entity, kMmiRecord, 0, n);
        else ++n;
    }
    // The size includes the terminating zero, which is part of the stored record.
    dbAddSrec(ctx(), entity, kMmiRecord, 0, static_cast<int>(text.size() + 1), text.c_str());
}

int delete_mmi_parameters(int entity, const std::vector<std::string>& names) {
    int deleted = 0;
    for (int n = 1;;) {
        const Srec* r = dbGetSrec(ctx(), entity, kMmiRecord, 0, n);
        if (!r) break;
        // An empty list means every parameter, so a caller must not let a failed list of names
        // arrive here as an empty one.
        if (names.empty() || named(text_record(entity, kMmiRecord, n), names)) {
            // Stacked only before the first deletion, so an entity without a match is not recorded
            // as changed.
            if (!deleted) dbStackUndo(ctx(), entity, kUndoChanged);
            dbDeleteSrec(ctx(), entity, kMmiRecord, 0, n);
            ++deleted;
        } else {
            ++n;
        }
    }
    return deleted;
}

// Copy Block_parameter [Animation] [State] : source targets ... [: ...]
void rv_cppar(ValueNode* values, char) {
    // Each of these functions ends the command itself, so the order sets the precedence:
    // Animation, then State, and block parameters when neither is given.
    if (find_option(opt::rv_cppar::animation, values)) copy_animation(false);
    if (find_option(opt::rv_cppar::state, values)) copy_animation(true);
    copy_block_parameters();
}

// Add Mmi_parameter Name s Value s [Drawing] : entities ... [: ...]
void rv_addmmipar(ValueNode* values, char) {
    const char* name = option_text(find_option(opt::rv_addmmipar::name, values), 0);
    const char* value = option_text(find_option(opt::rv_addmmipar::value, values), 0);
    // The name must not be empty, but the value may be: TAG= is a valid parameter.
    if (!name || !*name || !value) abort_command(ABORT_NORMAL);
    std::string upper = name;
    // Only the name is put in capitals; the value keeps its case. The cast to unsigned char is
    // needed because toupper is undefined for negative characters.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string text = upper + "=" + value;
    each_target(find_option(opt::rv_addmmipar::drawing, values) != nullptr,
                [&](int e) { store_mmi_parameter(e, upper, text); });
    abort_command(ABORT_NORMAL);
}

// Delete Mmi_parameter [Names s,...] [All] [Drawing] : entities ... [: ...]
void rv_delmmipar(ValueNode* values, char) {
    const ValueNode* list = find_option(opt::rv_delmmipar::names, values);
    if (!list && !find_option(opt::rv_delmmipar::all, values)) abort_command(ABORT_NORMAL);
    std::vector<std::string> names;
    for (int i = 0; list && i < list->count; ++i)
        if (const char* n = option_text(list, i)) names.push_back(n);
    // Without this end a Names option that yields no text would reach delete_mmi_parameters as an
    // empty list and delete everything.
    if (list && names.empty()) abort_command(ABORT_NORMAL);
    int deleted = 0;
    // The same counter runs through all entities and rounds, so the message gives one total. When
    // Names and All are both given, the names decide.
    each_target(find_option(opt::rv_delmmipar::drawing, values) != nullptr,
                [&](int e) { deleted += delete_mmi_parameters(e, names); });
    print_message("app_msg", msg::app::mmi_parameters_deleted, deleted);
    abort_command(ABORT_NORMAL);
}

// Copy Mmi_parameter : source targets ... [: ...]
void rv_cpymmipar(ValueNode*, char) {
    for (;;) {
        char end = 0;
        const std::vector<int16_t> ids = take_ids(
            pick_entities_or_end(kManyTargets, ENTS_PLAIN, -1, nullptr, {.aborted = ABORT_ENTITY_PICK}), &end);
        // One pick serves for both roles, the first entity being the source and the rest its
        // targets, so at least two are needed.
        if (ids.size() < 2) give_up(came_short(PickEnd{static_cast<int>(ids.size()), end, true}));
        const int source = ids[0];
        // The source's parameters are read once, before any target changes, and then used for all
        // of them.
        std::vector<std::string> texts;
        for (int n = 1; dbGetSrec(ctx(), source, kMmiRecord, 0, n); ++n)
            texts.push_back(text_record(source, kMmiRecord, n));
        if (texts.empty()) abort_command(ABORT_NORMAL);
        for (size_t i = 1; i < ids.size(); ++i) {
            const int t = ids[i];
            if (t == source) continue;
            dbStackUndo(ctx(), t, kUndoChanged);
            for (const std::string& text : texts) {
                // Text without a "=" is no parameter and is left behind.
                if (text.find('=') == std::string::npos) continue;
                const std::string name = name_part(text);
                // Replaces the target's first record of the same name, compared with regard to
                // case, and stops there. The target's parameters of other names stay.
                for (int n = 1; dbGetSrec(ctx(), t, kMmiRecord, 0, n); ++n)
                    if (name_part(text_record(t, kMmiRecord, n)) == name) {
                        dbDeleteSrec(ctx(), t, kMmiRecord, 0, n);
                        break;
                    }
                dbAddSrec(ctx(), t, kMmiRecord, 0, static_cast<int>(text.size() + 1), text.c_str());
            }
        }
        if (end != ':') break;
    }
    abort_command(ABORT_NORMAL);
}

// Find Block Name pattern
void rv_fblk(ValueNode* values, char) {
    const char* name = option_text(find_option(opt::rv_fblk::name, values), 0);
    // With a name in hand, the whole database is walked and nothing is picked by the user.
    if (!name) abort_command(ABORT_NORMAL);
    std::vector<int16_t> found;
    // Starting from 0 gives the first entity, and a result of 0 ends the walk.
    for (int e = dbNextEntity(ctx(), 0); e; e = dbNextEntity(ctx(), e))
        if (dbEntityType(ctx(), e) == EntityType::SYMBOL && names_symbol(symbol_name(e).c_str(), name))
            found.push_back(static_cast<int16_t>(e));
    // mark_entities is called only with a list that has entries; the message below reports zero
    // instances too.
    if (!found.empty()) mark_entities(found.data(), static_cast<int>(found.size()));
    if (found.size() == 1) print_message("ravona_msg", msg::ravona::one_instance_found);
    else print_message("ravona_msg", msg::ravona::instances_found, static_cast<int>(found.size()));
    abort_command(ABORT_NORMAL);
}

// Configure Animation [Variable | Rectangle | Graphic | Trend | Remove] : entity [corners ...] [: ...]
void rv_cfggr(ValueNode* values, char) {
    // This call ends the command itself, so Variable outranks the other options.
    if (find_option(opt::rv_cfggr::variable, values)) configure_variable_animation();
    int mode = 0;
    if (find_option(opt::rv_cfggr::rectangle, values)) mode = ANI_RECTANGLE;
    else if (find_option(opt::rv_cfggr::graphic, values)) mode = ANI_GRAPHIC;
    else if (find_option(opt::rv_cfggr::trend, values)) mode = ANI_TREND;
    // Remove is looked at only when no mode was chosen, 0 standing for none: Trend given together
    // with Remove configures a trend.
    if (!mode && find_option(opt::rv_cfggr::remove, values)) {
        for (int16_t e : take_ids(
                 pick_entities_or_end(kManyTargets, ENTS_PLAIN, msg::kelda::pick_entities, nullptr, {}), nullptr)) {
            // The undo entry comes first, then both the animation data and the AnimGraphic marker
            // go, so the entity no longer counts as animated.
            dbStackUndo(ctx(), e, kUndoChanged);
            rvRemoveAniData(ctx(), e);
            dbDeleteAttr(ctx(), e, "AnimGraphic");
        }
        abort_command(ABORT_NORMAL);
    }
    if (!mode) abort_command(ABORT_NORMAL);
    configure_animation(mode);
}

// Reached through network_register_commands. A command added here needs its own line, or its
// handler is never bound to the name.
void network_register_simdata() {
    register_command_handler("rv_cppar", rv_cppar);
    register_command_handler("rv_addmmipar", rv_addmmipar);
    register_command_handler("rv_delmmipar", rv_delmmipar);
    register_command_handler("rv_cpymmipar", rv_cpymmipar);
    register_command_handler("rv_fblk", rv_fblk);
    register_command_handler("rv_cfggr", rv_cfggr);
}
