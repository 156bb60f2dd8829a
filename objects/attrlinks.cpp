// Member links and database checks: connent, disconn, linkent, unlink,
// verfam and verdb, and the family walk (collect_family) that the component
// commands share.
#include <cstring>
#include <vector>

#include "cmdproc/commands.h"
#include "cmdproc/msg_ids.h"
#include "cmdproc/option_ids.h"
#include "cmdproc/runner.h"
#include "filecmd/filecmd.h"
#include "cmdkit/cmdkit.h"
#include "idents/idents.h"
#include "objects/attributes.h"
#include "objects/objcommon.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumdb/verify.h"
#include "platform/lumsys/lumsys.h"

namespace {

// End code of its own: the family could not be collected.
constexpr AbortCode ABORT_NO_FAMILY = 14;

DrawingContext* db() { return cmd::ctx(); }

// Most link picks end the command, with the pick's code, when aborted.
constexpr PickEnds kAbortedPick{.aborted = ABORT_ENTITY_PICK, .abort_key = true};

// Callers run this before dbConnect, so the undo entries are made while the entities still have
// their old links.
void stack_changed(const int16_t* ids, int n) {
    for (int i = 0; i < n; ++i) dbStackUndo(db(), ids[i], kUndoChanged);
}

void highlight_pending(int e) { add_highlight(e); }

// ---------------------------------------------------------------- connent

const EntityTypeMask& connect_member_mask() {
    // Built on the first call and kept, so the address that connent hands to the pick stays valid.
    static const EntityTypeMask m = entityTypeMaskOf(
        {EntityType::TEXT, EntityType::TNODE, EntityType::SYMBOL, EntityType::TERMINAL, EntityType::NETLINE});
    return m;
}

// Decides what a member may hang under from the type all the picked members share. The default
// branch serves netlines, the one type of connect_member_mask without a case here.
EntityTypeMask connect_target_mask(int member_type) {
    switch (member_type) {
    case EntityType::SYMBOL:
    case EntityType::TERMINAL: return entityTypeMaskOf({EntityType::SYMBOL});
    case EntityType::TNODE: return entityTypeMaskOf({EntityType::SYMBOL, EntityType::TERMINAL});
    case EntityType::TEXT: return entityTypeMaskOf({EntityType::TNODE, EntityType::TERMINAL, EntityType::NETLINE});
    default: return entityTypeMaskOf({EntityType::TERMINAL});
    }
}

// Puts the member into the target's child list under the given link kind. The id is narrowed to a
// 16-bit local because dbConnect takes an array of such ids, here of length one.
void connect_under(int target, int member, int kind) {
    const int16_t id = static_cast<int16_t>(member);
    dbConnect(db(), target, &id, 1, RecordType::CHILD_LIST, kind);
}

// The text takes the node's place and text parameters.
void text_onto_node(int text, int node) {
    Srec* coords = dbGetSrec(db(), node, RecordType::COORDINATE_LIST, 0, 1);
    // Erased before its records change, while the text can still be drawn at its old place; the
    // plain redraw at the end shows it at the new one.
    redraw_entity(text, REDRAW_ERASE);
    if (coords && coords->length > 0) {
        const int sub = coords->sub;
        // The bytes are copied out first, so the record added below does not depend on a pointer
        // into the database that was fetched before the deletions. A node without coordinates
        // leaves the text where it was.
        std::vector<unsigned char> bytes(coords->data, coords->data + coords->length);
        // Asks for record 1 again and again, since the next one moves up after each deletion. When
        // the loop ends, the record added below is the single one of its type, however many the
        // text had.
        while (dbDeleteSrec(db(), text, RecordType::COORDINATE_LIST, 0, 1)) {
        }
        dbAddSrec(db(), text, RecordType::COORDINATE_LIST, sub, static_cast<int>(bytes.size()), bytes.data());
    }
    Srec* params = dbGetSrec(db(), node, RecordType::TEXT_PARAMETERS, 0, 1);
    if (params && params->length > 0) {
        const int sub = params->sub;
        std::vector<unsigned char> bytes(params->data, params->data + params->length);
        while (dbDeleteSrec(db(), text, RecordType::TEXT_PARAMETERS, 0, 1)) {
        }
        dbAddSrec(db(), text, RecordType::TEXT_PARAMETERS, sub, static_cast<int>(bytes.size()), bytes.data());
    }
    // Regenerated once both records are in, so that place and text parameters take effect together
    // before the redraw.
    dbRegen(db(), text);
    redraw_entity(text, REDRAW_PLAIN);
}

// Moves a member under the target. Each working case first puts the member on the undo stack, then
// cuts its parent links of the kinds concerned, then connects it, so it leaves its former parent
// instead of hanging under two. The target's own undo entry is the caller's task.
void connect_member(int target, int target_type, int member, int member_type) {
    switch (member_type) {
    case EntityType::TEXT:
        // A target takes one label text. The test stands before the undo entry and the unlink, so
        // a refused text keeps its old parent.
        if (dbFirstIndex(db(), target, RecordType::CHILD_LIST, kLinkLabelText)) {
            print_message("app_msg", msg::app::target_has_text);
            return;
        }
        dbStackUndo(db(), member, kUndoChanged);
        dbUnlink(db(), member, kUnlinkParents, kLinkLabelText);
        connect_under(target, member, kLinkLabelText);
        if (target_type == EntityType::TNODE) text_onto_node(member, target);
        return;
    case EntityType::TNODE:
        dbStackUndo(db(), member, kUndoChanged);
        // A node can hang under a symbol (kLinkSymbolParts) or under a terminal (kLinkTextNode).
        // Both kinds are cut whatever the new target is; otherwise a node moved from a symbol to a
        // terminal would stay listed by the symbol.
        dbUnlink(db(), member, kUnlinkParents, kLinkSymbolParts);
        dbUnlink(db(), member, kUnlinkParents, kLinkTextNode);
        connect_under(target, member, target_type == EntityType::TERMINAL ? kLinkTextNode : kLinkSymbolParts);
        return;
    case EntityType::SYMBOL:
    case EntityType::TERMINAL:
        dbStackUndo(db(), member, kUndoChanged);
        dbUnlink(db(), member, kUnlinkParents, kLinkSymbolParts);
        connect_under(target, member, kLinkSymbolParts);
        return;
    default:
        // A netline names its terminals through its own start and end
        // links; connecting one to a terminal makes no member link.
        return;
    }
}

}  // namespace

// Connect Entity : members ... target [: ...]
void connent(ValueNode*, char) {
    for (;;) {
        Picks members = identify_entities(kActiveViewport, 1000, ENTS_KEEP_HIGHLIGHTS,
                                          msg::kelda::pick_entities_to_connect, &connect_member_mask(), nullptr);
        // A missing result, an aborted pick and an empty one all end here. The next line reads
        // ids[0], so this code relies on give_up not returning.
        if (!members || members->end == 0 || members->count == 0) give_up(members);
        const int type = dbEntityType(db(), members->ids[0]);
        // Texts and netlines must come alone, symbols, terminals and nodes may come in numbers.
        // Three terminals leave singles at 0 and pass; two texts make it 2 and are refused; a text
        // with a terminal is refused as mixed, whatever the count.
        int singles = 0;
        bool mixed = false;
        for (int i = 0; i < members->count; ++i) {
            const int t = dbEntityType(db(), members->ids[i]);
            if (t != type) mixed = true;
            if (t == EntityType::TEXT || t == EntityType::NETLINE) ++singles;
        }
        if (mixed || singles > 1) {
            print_message("app_msg", mixed ? msg::app::connect_mixed_types : msg::app::connect_one_at_a_time);
            give_up(members->ids, members->count);
        }
        const char end = members->end;
        const EntityTypeMask target_mask = connect_target_mask(type);
        Picks target = identify_entities(kActiveViewport, 1, ENTS_PLAIN, msg::kelda::pick_entity_to_connect_to,
                                         &target_mask, nullptr);
        // The member pick kept its highlights so the user could see them while picking the target.
        // They are cleared before the target is tested, so the failing path leaves none behind
        // either.
        unhighlight_entities(members->ids, members->count);
        if (!target || target->end == 0 || target->count == 0) {
            members.reset();
            give_up_after(pick_end(target), nullptr, 0);
        }
        const int t = target->ids[0];
        const int target_type = dbEntityType(db(), t);
        // The target is recorded once, before the loop, because its child list can change with
        // each member; connect_member records the members themselves.
        dbStackUndo(db(), t, kUndoChanged);
        for (int i = 0; i < members->count; ++i) connect_member(t, target_type, members->ids[i], type);
        if (end != ':') return;
    }
}

// Disconnect Entity
void disconn(ValueNode*, char) {}

// ---------------------------------------------------------------- linkent

// Link Entity [Parents] : entities ... [: ...], or with Parents : parents ... : children ... [: ...]
void linkent(ValueNode* values, char) {
    const bool parents_and_children = find_option(opt::linkent::parents, values) != nullptr;
    for (;;) {
        if (!parents_and_children) {
            Picks r = pick_entities_or_end(5000, ENTS_PLAIN, msg::kelda::pick_entities_to_link, nullptr,
                                           {.abort_key = true});
            // An equal list ties entities to one another, so one alone has nothing to be linked
            // with and ends the command.
            if (r->count < 2) give_up(came_short(r), r->ids, r->count, ABORT_TOO_FEW);
            stack_changed(r->ids, r->count);
            // An equal link has no parent: 0 stands in the parent's place and the picked entities
            // become each other's members.
            dbConnect(db(), 0, r->ids, r->count, RecordType::EQUAL_LIST, kLinkUserGroup);
            if (r->end != ':') return;
            continue;
        }
        Picks parents = pick_entities_or_end(5000, ENTS_KEEP_HIGHLIGHTS, msg::kelda::pick_link_parents, nullptr,
                                             kAbortedPick);
        // The children follow in the same command, so the parent pick has to end with a colon. Any
        // other end stops here before a link is made, and the kept highlights have to be cleared
        // by hand first.
        if (parents->end != ':') {
            unhighlight_entities(parents->ids, parents->count);
            abort_command(ABORT_NOT_CONTINUED);
        }
        Picks children = identify_entities(kActiveViewport, 5000, ENTS_PLAIN, msg::kelda::pick_link_children, nullptr,
                                           nullptr);
        unhighlight_entities(parents->ids, parents->count);
        if (!children || children->end == 0) abort_command(ABORT_ENTITY_PICK);
        // Both sides go on the undo stack, since a child link is held by the parent's child list
        // and by the child's parent list.
        stack_changed(parents->ids, parents->count);
        stack_changed(children->ids, children->count);
        // Every parent receives the whole list of children: 2 parents and 3 children give two
        // calls and 6 parent and child pairs.
        for (int i = 0; i < parents->count; ++i)
            dbConnect(db(), parents->ids[i], children->ids, children->count, RecordType::CHILD_LIST, kLinkUserGroup);
        if (children->end != ':') return;
    }
}

// ---------------------------------------------------------------- unlink

// Unlink Entity [Which 0|1|2 | Family] : entities ... [: ...]
void unlink_entities(ValueNode* values, char) {
    const ValueNode* which = find_option(opt::unlink::which, values);
    // Which takes precedence: when it is given, Family is not looked at.
    const bool family = !which && find_option(opt::unlink::family, values);
    int mask = kUnlinkAll;
    if (which) {
        const int v = option_int(which, 0);
        // 0 cuts parent links, 1 equal links, and any other number child links.
        mask = v == 0 ? kUnlinkParents : v == 1 ? kUnlinkEquals : kUnlinkChildren;
    } else if (family) {
        // The same two kinds of list that collect_family follows. Parent lists are not in the
        // mask.
        mask = kUnlinkChildren | kUnlinkEquals;
    }
    for (;;) {
        Picks r = pick_entities_or_end(5000, ENTS_PLAIN, msg::kelda::identify_entities, nullptr, kAbortedPick);
        const char end = r->end;
        std::vector<int16_t> concerned(r->ids, r->ids + r->count);
        r.reset();
        if (family && !concerned.empty()) {
            // The first level borrows the vector's buffer, and collect_family compacts it in
            // place. The ids of all levels are therefore gathered into a second vector before
            // free_family releases the further ones, and concerned is replaced last.
            FamilyLevel first{nullptr, concerned.data(), static_cast<int>(concerned.size())};
            if (!collect_family(&first)) abort_command(ABORT_NO_FAMILY);
            std::vector<int16_t> all;
            for (const FamilyLevel* l = &first; l; l = l->next) all.insert(all.end(), l->ids, l->ids + l->count);
            free_family(&first);
            concerned = std::move(all);
        }
        for (int16_t e : concerned) {
            dbStackUndo(db(), e, kUndoChanged);
            // Limited to links of the kind linkent makes. Those made by connent, such as symbol
            // parts and label texts, stay.
            dbUnlink(db(), e, mask, kLinkUserGroup);
        }
        if (end != ':') return;
    }
}

// ---------------------------------------------------------------- verfam

namespace {

int highlight_lists(int e, int which) {
    const int types[3] = {RecordType::PARENT_LIST, RecordType::EQUAL_LIST, RecordType::CHILD_LIST};
    // Starts at 1 for the entity itself. With which at 2, an entity with one parent and two
    // children gives 1 + 2 = 3. An entity named in two of the lists walked is counted twice,
    // unlike in the family walk.
    int count = 1;
    for (int k = 0; k < 3; ++k) {
        // A value of 0, 1 or 2 picks one list in the order of types; any other value walks all
        // three.
        if (which >= 0 && which <= 2 && which != k) continue;
        for (int n = 1;; ++n) {
            Srec* r = dbGetSrec(db(), e, types[k], 0, n);
            if (!r) break;
            for (int i = 0; i < MemberList::count(r->length); ++i) {
                const int id = MemberList::entry(r->data, r->length, i);
                // Counted before the type test, so an entry whose entity no longer exists adds to
                // the total but is not highlighted.
                ++count;
                if (dbEntityType(db(), id) >= 0) highlight_pending(id);
            }
        }
    }
    return count;
}

}  // namespace

// Verify Family [Lists 0|1|2] : entity [: ...]
void verfam(ValueNode* values, char) {
    const ValueNode* lists = find_option(opt::verfam::lists, values);
    for (;;) {
        Picks r = pick_entities_or_end(
            1, ENTS_PLAIN, msg::kelda::pick_family_entity, nullptr,
            {.aborted = ABORT_ENTITY_PICK, .abort_key = true, .empty_ends = true, .empty = ABORT_ENTITY_PICK});
        const char end = r->end;
        // Reading ids[0] is sound because empty_ends makes an empty pick end the command. The
        // local also serves as the storage of the first level below, so it must outlive the walk.
        int16_t e = r->ids[0];
        r.reset();
        int count = 0;
        if (lists) {
            count = highlight_lists(e, option_int(lists, 0));
        } else {
            FamilyLevel first{nullptr, &e, 1};
            if (!collect_family(&first)) abort_command(ABORT_NO_FAMILY);
            for (const FamilyLevel* l = &first; l; l = l->next)
                for (int i = 0; i < l->count; ++i) highlight_pending(l->ids[i]);
            // Size and highlights are taken while the levels still exist; free_family detaches all
            // but the first.
            count = family_size(&first);
            free_family(&first);
        }
        print_message("app_msg", msg::app::family_count, count);
        if (end != ':') return;
    }
}

// ---------------------------------------------------------------- verdb

namespace {

// Callback of the checks. The fields that go into the message depend on the kind: an empty record
// is named by type and sub, a broken link by entity, entry and sub. Kinds without a case print
// nothing.
void print_problem(const DbProblem* p, void*) {
    switch (p->kind) {
    case DB_PROBLEM_CHILD_INVERSE:
        print_message("app_msg", msg::app::child_does_not_list_parent, p->entity, p->entry, p->sub);
        break;
    case DB_PROBLEM_EQUAL_INVERSE:
        print_message("app_msg", msg::app::equal_does_not_list_back, p->entity, p->entry, p->sub);
        break;
    case DB_PROBLEM_PARENT_INVERSE:
        print_message("app_msg", msg::app::parent_does_not_list_child, p->entity, p->entry, p->sub);
        break;
    case DB_PROBLEM_EMPTY_RECORD: print_message("app_msg", msg::app::empty_record, p->type, p->sub); break;
    case DB_PROBLEM_VALUE_NO_DEFINITION:
        print_message("app_msg", msg::app::value_without_definition, p->entity, p->entry);
        break;
    case DB_PROBLEM_VALUE_NOT_MEMBER:
        print_message("app_msg", msg::app::value_not_listed_by_definition, p->entity, p->entry);
        break;
    case DB_PROBLEM_STALE_MEMBER: print_message("app_msg", msg::app::member_holds_no_value, p->entity, p->entry); break;
    case DB_PROBLEM_NO_POINTS:
        print_message("app_msg", msg::app::entity_without_points, p->entity,
                      p->type == EntityType::NETLINE ? "netline" : "string");
        break;
    default: break;
    }
}

using Check = int (*)(DrawingContext*, int, DbProblemProc, void*);

void run_check(int title, Check check, bool repair) {
    print_message("app_msg", title);
    const int found = check(db(), repair ? 1 : 0, print_problem, nullptr);
    print_message("app_msg", msg::app::problems_found, found);
    if (repair) print_message("app_msg", msg::app::problems_repaired, found);
}

}  // namespace

// Verify Database [Repair]
void verdb(ValueNode* values, char) {
    const bool repair = find_option(opt::verdb::repair, values) != nullptr;
    // The checks run one after another on the same database, so with Repair a later check sees
    // what the earlier ones left.
    run_check(msg::app::checking_member_lists, dbCheckMemberLists, repair);
    run_check(msg::app::checking_empty_records, dbCheckEmptyRecords, repair);
    run_check(msg::app::checking_attribute_values, dbCheckAttributeMembers, repair);
    abort_command(ABORT_NORMAL);
}

// ---------------------------------------------------------------- families

namespace {

// Ids of 0 or below are refused before the database is asked; a negative type means there is no
// such entity.
bool live(int e) { return e > 0 && dbEntityType(db(), e) >= 0; }

// Keeps the entities of the level not seen before and marks them seen.
void compact(FamilyLevel* level) {
    int kept = 0;
    for (int i = 0; i < level->count; ++i) {
        const int e = level->ids[i];
        // Flagging at once also drops repeats within the level: with 9 already seen, the ids 4, 9,
        // 4 become 4 alone and count 1. Since kept never runs ahead of i, no unread id is
        // overwritten.
        if (!live(e) || dbFlagged(db(), e)) continue;
        dbFlag(db(), e);
        level->ids[kept++] = static_cast<int16_t>(e);
    }
    level->count = kept;
}

// Upper bound for the ids of the next level, in bytes: records of 12 and 8 bytes give 20, room for
// ten 16-bit ids. It holds as long as a list entry takes at least two bytes.
size_t listed_bytes(const FamilyLevel* level) {
    size_t bytes = 0;
    for (int i = 0; i < level->count; ++i)
        for (int type : {int(RecordType::CHILD_LIST), int(RecordType::EQUAL_LIST)})
            for (int n = 1;; ++n) {
                Srec* r = dbGetSrec(db(), level->ids[i], type, 0, n);
                if (!r) break;
                bytes += static_cast<size_t>(r->length > 0 ? r->length : 0);
            }
    return bytes;
}

// Must walk the same lists as listed_bytes, because the buffer was sized by it and nothing here
// checks the room. Ids are not flagged here, so one can appear twice; compact removes the repeat
// on the next round.
void write_listed(const FamilyLevel* from, FamilyLevel* to) {
    for (int i = 0; i < from->count; ++i)
        for (int type : {int(RecordType::CHILD_LIST), int(RecordType::EQUAL_LIST)})
            for (int n = 1;; ++n) {
                Srec* r = dbGetSrec(db(), from->ids[i], type, 0, n);
                if (!r) break;
                for (int k = 0; k < MemberList::count(r->length); ++k) {
                    const int id = MemberList::entry(r->data, r->length, k);
                    if (live(id) && !dbFlagged(db(), id)) to->ids[to->count++] = static_cast<int16_t>(id);
                }
            }
}

// Sufficient because compact flags exactly the ids it keeps, so each flagged entity stands in one
// of the linked levels.
void unflag_all(const FamilyLevel* first) {
    for (const FamilyLevel* l = first; l; l = l->next)
        for (int i = 0; i < l->count; ++i) dbUnflag(db(), l->ids[i]);
}

}  // namespace

int collect_family(FamilyLevel* first) {
    if (!first) return 0;
    first->next = nullptr;
    FamilyLevel* level = first;
    int ok = 1;
    for (;;) {
        // Marking the level before its lists are read is what ends the walk on circular links. If
        // 3 and 7 are equal members, level one is 3 and level two is 7; the list of 7 names 3,
        // which is flagged, so the third level stays empty and is dropped.
        compact(level);
        const size_t bytes = listed_bytes(level);
        if (bytes == 0) break;
        auto* next = static_cast<FamilyLevel*>(gfxAllocSys(sizeof(FamilyLevel), 1));
        auto* ids = next ? static_cast<int16_t*>(gfxAllocSys(bytes, 1)) : nullptr;
        if (!next || !ids) {
            // The id buffer is tried only after the level itself was obtained, so there is never
            // an id buffer to give back here.
            gfxFreeSys(&next, 1);
            ok = 0;
            break;
        }
        *next = FamilyLevel{nullptr, ids, 0};
        write_listed(level, next);
        if (next->count == 0) {
            gfxFreeSys(&ids, 1);
            gfxFreeSys(&next, 1);
            break;
        }
        // Linked only once it is filled and not empty, so unflag_all and free_family never meet a
        // half-made level.
        level->next = next;
        level = next;
    }
    // Has to come before free_family, as the ids to unflag are read from the levels. It runs on
    // failure too, or leftover flags would hide entities from the next walk.
    unflag_all(first);
    if (!ok) free_family(first);
    return ok;
}

void free_family(FamilyLevel* first) {
    if (!first) return;
    FamilyLevel* l = first->next;
    // Detached at once, so the caller's level no longer points at freed memory and a second call
    // finds nothing to do.
    first->next = nullptr;
    while (l) {
        FamilyLevel* next = l->next;
        gfxFreeSys(&l->ids, 1);
        gfxFreeSys(&l, 1);
        l = next;
    }
}

int family_size(const FamilyLevel* first) {
    int n = 0;
    for (const FamilyLevel* l = first; l; l = l->next) n += l->count;
    return n;
}

void objects_register_attribute_links() {
    register_command_handler("connent", connent);
    register_command_handler("disconn", disconn);
    register_command_handler("linkent", linkent);
    register_command_handler("unlink", unlink_entities);
    register_command_handler("verfam", verfam);
    register_command_handler("verdb", verdb);
}
