// Modifier files, their trees and the modifier cache.
#include "cmdproc/modifiers.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <strings.h>
#include <vector>

#include "cmdproc/commands.h"
#include "cmdproc/console.h"
#include "cmdproc/fileerror.h"
#include "cmdproc/hooks.h"
#include "platform/lumsys/lumsys.h"
#include "cmdproc/msg_ids.h"

// Modifier files are parsed here into trees of ModifierNode, and the trees are kept in a cache of
// slots. A request enters at modifier_get and reaches get_tree, which finds the name in a slot or
// empties one and parses the file into it, then hangs the trees of named sub-files under the nodes
// that name them. A sub-file's tree belongs to its own slot and can be shared by several commands,
// so linking and freeing both have to mend parent and top pointers. While a file is parsed, the
// first failed check refuses the whole file. modcache_load can fill slots in advance.
ModcacheSlot* modcache_slots = nullptr;
// Length of modcache_slots. Code that works on a slot across a call that may take another one must
// hold its index and not its address, since free_slot can move the array.
int modcache_count = 0;

namespace {

constexpr int kDefaultSlots = 16;

char* dup(const char* s) { return s ? strdup(s) : nullptr; }

struct NamedNumber {
    const char* word;
    int value;
};

// The numbers are cast straight to ModType by read_identity, so they must stay equal to the values
// of that enum.
const NamedNumber kTypes[] = {
    {"FLAG", 0}, {"INT", 1}, {"REAL", 2}, {"STRING", 3}, {"FILENAME", 4}, {"TOGGLE", 5}, {"ATTRIBUTE", 6},
};

// Words are compared without regard to case. FINDER and finder_o give the same kind.
const NamedNumber kWidgetKinds[] = {
    {"MULTILINE", WK_MULTILINE},
    {"COLOR", WK_COLOR},
    {"HARDFONT", WK_HARDFONT},
    {"SOFTFONT", WK_SOFTFONT},
    {"WEIGHT", WK_WEIGHT},
    {"TEXTFONT", WK_TEXTFONT},
    {"PATTERNFILL", WK_PATTERNFILL},
    {"LAYER", WK_LAYER},
    {"VIEWPORT", WK_VIEWPORT},
    {"ARROW", WK_ARROW},
    {"ATTRIBUTE", WK_ATTRIBUTE},
    {"ATTRIBUTE_NV", WK_ATTRIBUTE_NV},
    {"ATTRIBUTE_NVR", WK_ATTRIBUTE_NVR},
    {"SYMFINDER", WK_SYMFINDER},
    {"VZDFINDER", WK_VZDFINDER},
    {"FINDER", WK_FINDER},
    {"finder_o", WK_FINDER},
    {"finder_s", WK_FINDER_S},
    {"finder_d", WK_FINDER_D},
};

// Returns -1 for an unknown word. The callers test for a negative result, so no table may hold a
// negative value.
template <size_t N>
int lookup(const NamedNumber (&table)[N], const char* word) {
    for (const NamedNumber& n : table)
        if (strcasecmp(n.word, word) == 0) return n.value;
    return -1;
}

// Frees what the node owns, but neither the node nor its children. It also works on a half-read
// record, because nodes come from calloc and an unset field is null.
void free_node_fields(ModifierNode* n) {
    std::free(n->label);
    std::free(n->include_file);
    std::free(n->min_text);
    std::free(n->max_text);
    std::free(n->default_text);
    for (int i = 0; i < n->choice_count; ++i) std::free(n->choices[i]);
    std::free(n->choices);
    std::free(n->groups);
    std::free(n->enables);
    std::free(n->first_text);
    std::free(n->second_text);
    std::free(n->value_name);
}

// Visits a node before its children and its children before its next sibling. It follows
// first_child through linked nodes too, so a walk over a command's tree also covers the sub-file
// trees hung in it. The callback must not free the node, whose links are read afterwards.
template <class F>
void for_each_node(ModifierNode* chain, F&& f) {
    for (ModifierNode* n = chain; n; n = n->next) {
        f(n);
        for_each_node(n->first_child, f);
    }
}

bool is_integer(const PfileValue& v) { return v.kind == PFILE_INTEGER; }
bool is_number(const PfileValue& v) { return v.kind == PFILE_INTEGER || v.kind == PFILE_REAL; }

// Limits a value to the 32-bit range instead of letting it wrap: 3000000000 becomes 2147483647.
int32_t clamp32(long v) {
    if (v > 2147483647L) return 2147483647;
    if (v < -2147483647L - 1) return -2147483647 - 1;
    return static_cast<int32_t>(v);
}

// All values are checked before the old list is freed, so a refused list leaves the earlier one in
// place. The caller has made sure that there is at least one value.
bool read_int_list(const PfileItem& it, int32_t** out, int32_t* count) {
    for (int i = 0; i < it.count; ++i)
        if (!is_integer(it.values[i])) return false;
    std::free(*out);
    *out = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * it.count));
    for (int i = 0; i < it.count; ++i) (*out)[i] = clamp32(it.values[i].integer);
    *count = it.count;
    return true;
}

// The old text is freed before the new one is copied, so a repeated field replaces the earlier
// one, and value must not point into the old text.
void set_text(char** field, const char* value) {
    std::free(*field);
    *field = dup(value);
}

// One field of a modifier record as the readers below see it. The fields
// after the name, type and id need all three first (`early` while one is
// missing). Each reader returns 0, or the number of the message that
// refuses the record (-1 for a sub-file name without its leading '_').
struct Field {
    const PfileItem& it;
    const PfileValue* v0;  // the first value, null when none was given
    ModifierNode* n;
    ModType t;  // the type as read so far
    bool early;
};

// The checks a modifier file can fail, by the number its error report
// gives ("Modifier file %s, error on line %d"); kRefusedUnnumbered refuses
// the file without a numbered report.
namespace file_check {
enum : int {
    kRefusedUnnumbered = -1,
    kUnreadableLine = 121,
    kNameWithoutValue = 155,
    kValueNameWithoutValue = 162,
    kTypeWithoutValue = 167,
    kUnknownType = 187,
    kIdNotOneInteger = 192,
    kLevelNotOneInteger = 198,
    kLevelOutOfRange = 200,
    kListCountNotOneInteger = 211,
    kListCountOutOfRange = 213,
    kMinTooEarly = 220,
    kMinNotInteger = 224,
    kMinNotNumber = 228,
    kMaxTooEarly = 236,
    kMaxNotInteger = 240,
    kMaxNotNumber = 244,
    kTextMaxNotInteger = 250,
    kTextMaxBelowOne = 252,
    kMinExclTooEarly = 260,
    kMinExclNotInteger = 264,
    kMinExclNotNumber = 268,
    kMaxExclTooEarly = 276,
    kMaxExclNotInteger = 280,
    kMaxExclNotNumber = 284,
    kDefaultTooEarly = 292,
    kDefaultWithoutValue = 293,
    kDefaultNotInteger = 297,
    kDefaultNotNumber = 301,
    kDefaultNotOnOrOff = 315,
    kChoicesTooEarly = 322,
    kChoicesWithoutValue = 326,
    kAcceptTooEarly = 339,
    kRangeTooEarly = 343,
    kFlag200TooEarly = 348,
    kFlag10000TooEarly = 353,
    kFlag20000TooEarly = 358,
    kExcludeTooEarly = 363,
    kExcludeWithoutValue = 365,
    kExcludeNotIntegers = 371,
    kEnablesTooEarly = 378,
    kEnablesWithoutValue = 380,
    kEnablesNotIntegers = 386,
    kSecondTextTooEarly = 393,
    kSecondTextWithoutValue = 394,
    kFirstTextTooEarly = 404,
    kFirstTextWithoutValue = 405,
    kRequiredTooEarly = 415,
    kWidgetTooEarly = 420,
    kWidgetWithoutValue = 421,
    kUnknownWidget = 461,
    kSubfileTooEarly = 472,
    kSubfileWithoutValue = 473,
    kHelpNotOneInteger = 481,
    kLevelJump = 518,
};
}  // namespace file_check

// The record's own words: name, type, id, level, value name, help number
// and list size.
int read_identity(const Field& f, bool* have_label, bool* have_type, bool* have_id) {
    // These fields may come in any order and before the name, type and id are complete, so f.early
    // is not tested here. The three have_ flags are raised only after their value has passed its
    // check.
    ModifierNode* n = f.n;
    const PfileValue* v0 = f.v0;
    switch (f.it.code) {
    case PF_NAME:
        if (!v0) return file_check::kNameWithoutValue;
        set_text(&n->label, v0->text);
        normalise_word(n->label);
        *have_label = true;
        return 0;
    case PF_TYPE: {
        if (!v0) return file_check::kTypeWithoutValue;
        int type = lookup(kTypes, v0->text);
        if (type < 0) return file_check::kUnknownType;
        n->type = static_cast<ModType>(type);
        // An attribute is a list even without a list field, with 100 as its size. A list field
        // that comes later in the record replaces that size.
        if (n->type == ModType::ATTRIBUTE) {
            n->flags |= modflag::LIST;
            n->max_count = 100;
        }
        *have_type = true;
        return 0;
    }
    case PF_ID:
        // The count is tested first because v0 is null when the field has no value. The range is
        // that of the int16_t the id is stored in: 40000 is refused here and would otherwise wrap
        // to -25536.
        if (f.it.count != 1 || !is_integer(*v0) || v0->integer < -32768 || v0->integer > 32767)
            return file_check::kIdNotOneInteger;
        n->option_id = static_cast<int16_t>(v0->integer);
        *have_id = true;
        return 0;
    case PF_LEVEL:
        if (f.it.count != 1 || !is_integer(*v0)) return file_check::kLevelNotOneInteger;
        if (v0->integer < 1 || v0->integer > 8) return file_check::kLevelOutOfRange;
        n->level = static_cast<int32_t>(v0->integer);
        return 0;
    case PF_VALUE_NAME:
        if (!v0) return file_check::kValueNameWithoutValue;
        set_text(&n->value_name, v0->text);
        return 0;
    case PF_ARG:
        if (f.it.count != 1 || !is_integer(*v0)) return file_check::kHelpNotOneInteger;
        n->help = clamp32(v0->integer);
        return 0;
    default:  // PF_LIST
        // A list field without a value allows 256 entries, which is also the largest size that can
        // be given.
        if (f.it.count == 0) {
            n->max_count = 256;
        } else {
            if (f.it.count != 1 || !is_integer(*v0)) return file_check::kListCountNotOneInteger;
            if (v0->integer < 1 || v0->integer > 256) return file_check::kListCountOutOfRange;
            n->max_count = static_cast<int32_t>(v0->integer);
        }
        n->flags |= modflag::LIST;
        return 0;
    }
}

// min, max and their exclusive forms, read by the modifier's type (max is
// also the length limit of a text).
int read_limit(const Field& f) {
    // The inclusive and exclusive forms write the same int_min, int_max or real field, so the flag
    // is what tells whether the bound itself is allowed. For a type with no branch here, the flag
    // is set and no value is stored.
    ModifierNode* n = f.n;
    const PfileValue* v0 = f.v0;
    const bool single = f.it.count == 1;
    if (f.it.code == PF_MIN || f.it.code == PF_MIN_EXCL) {
        const bool incl = f.it.code == PF_MIN;
        if (f.early) return incl ? file_check::kMinTooEarly : file_check::kMinExclTooEarly;
        if (f.t == ModType::INT) {
            if (!single || !is_integer(*v0)) return incl ? file_check::kMinNotInteger : file_check::kMinExclNotInteger;
            n->int_min = clamp32(v0->integer);
        } else if (f.t == ModType::REAL) {
            if (!single || !is_number(*v0)) return incl ? file_check::kMinNotNumber : file_check::kMinExclNotNumber;
            // An integer is accepted as a bound for a real, and its value too is taken from the
            // real member.
            n->real_min = v0->real;
        }
        n->flags |= incl ? modflag::MIN_INCL : modflag::MIN_EXCL;
        return 0;
    }
    const bool incl = f.it.code == PF_MAX;
    if (f.early) return incl ? file_check::kMaxTooEarly : file_check::kMaxExclTooEarly;
    if (f.t == ModType::INT) {
        if (!single || !is_integer(*v0)) return incl ? file_check::kMaxNotInteger : file_check::kMaxExclNotInteger;
        n->int_max = clamp32(v0->integer);
    } else if (f.t == ModType::REAL) {
        if (!single || !is_number(*v0)) return incl ? file_check::kMaxNotNumber : file_check::kMaxExclNotNumber;
        n->real_max = v0->real;
    } else if (incl && (f.t == ModType::STRING || f.t == ModType::FILENAME || f.t == ModType::ATTRIBUTE)) {
        // For these types the number is a length and not a value, so it must be at least 1. The
        // exclusive form does not come here and sets just its flag.
        if (!single || !is_integer(*v0)) return file_check::kTextMaxNotInteger;
        if (v0->integer < 1) return file_check::kTextMaxBelowOne;
        n->int_max = clamp32(v0->integer);
    }
    n->flags |= incl ? modflag::MAX_INCL : modflag::MAX_EXCL;
    return 0;
}

// The field that receives the default depends on the type: default_int for integers and toggles
// (on is 1, off is 0), default_real for reals, default_text for the rest. Readers of the default
// must choose by type in the same way.
int read_default(const Field& f) {
    ModifierNode* n = f.n;
    const PfileValue* v0 = f.v0;
    if (f.early) return file_check::kDefaultTooEarly;
    if (!v0) return file_check::kDefaultWithoutValue;
    if (f.t == ModType::INT) {
        if (!is_integer(*v0)) return file_check::kDefaultNotInteger;
        n->default_int = clamp32(v0->integer);
    } else if (f.t == ModType::REAL) {
        if (!is_number(*v0)) return file_check::kDefaultNotNumber;
        n->default_real = v0->real;
    } else if (f.t == ModType::TOGGLE) {
        if (gfxMatchWord(PF_WORD_ON, v0->text)) n->default_int = 1;
        else if (gfxMatchWord(PF_WORD_OFF, v0->text)) n->default_int = 0;
        else return file_check::kDefaultNotOnOrOff;
    } else {
        set_text(&n->default_text, v0->text);
    }
    n->flags |= modflag::DEFAULT;
    return 0;
}

int read_choices(const Field& f) {
    ModifierNode* n = f.n;
    if (f.early) return file_check::kChoicesTooEarly;
    // Choice words are stored for strings alone. For another type the field only raises the
    // CHOICES flag and choice_count stays 0.
    if (f.t == ModType::STRING) {
        if (!f.v0) return file_check::kChoicesWithoutValue;
        // A second choices field replaces the first, so the old words go before the array that
        // holds them.
        for (int k = 0; k < n->choice_count; ++k) std::free(n->choices[k]);
        std::free(n->choices);
        n->choices = static_cast<char**>(std::malloc(sizeof(char*) * f.it.count));
        for (int k = 0; k < f.it.count; ++k) n->choices[k] = dup(f.it.values[k].text);
        n->choice_count = f.it.count;
    }
    n->flags |= modflag::CHOICES;
    return 0;
}

// The exclusion groups and the enable list: lists of numbers.
int read_groups(const Field& f) {
    // The two lists hold different numbers: groups are matched against the groups of other nodes
    // (apply_exclusions), while enables are matched against option ids (apply_enables).
    ModifierNode* n = f.n;
    const bool exclude = f.it.code == PF_EXCLUDE;
    if (f.early) return exclude ? file_check::kExcludeTooEarly : file_check::kEnablesTooEarly;
    if (!f.v0) return exclude ? file_check::kExcludeWithoutValue : file_check::kEnablesWithoutValue;
    if (exclude) {
        if (!read_int_list(f.it, &n->groups, &n->group_count)) return file_check::kExcludeNotIntegers;
        n->flags |= modflag::GROUPS;
    } else {
        if (!read_int_list(f.it, &n->enables, &n->enable_count)) return file_check::kEnablesNotIntegers;
        n->flags |= modflag::ENABLES;
    }
    return 0;
}

// The file finder's two texts (kept for file names only) and its widget.
int read_widget(const Field& f) {
    // The FIRST_TEXT and SECOND_TEXT flags are set for every type, but the text is kept for a file
    // name only, so a set flag does not promise a text that is not null.
    ModifierNode* n = f.n;
    const PfileValue* v0 = f.v0;
    switch (f.it.code) {
    case PF_TEXT2:
        if (f.early) return file_check::kSecondTextTooEarly;
        if (!v0) return file_check::kSecondTextWithoutValue;
        if (f.t == ModType::FILENAME) set_text(&n->second_text, v0->text);
        n->flags |= modflag::SECOND_TEXT;
        return 0;
    case PF_TEXT1:
        if (f.early) return file_check::kFirstTextTooEarly;
        if (!v0) return file_check::kFirstTextWithoutValue;
        if (f.t == ModType::FILENAME) set_text(&n->first_text, v0->text);
        n->flags |= modflag::FIRST_TEXT;
        return 0;
    default: {  // PF_WIDGET
        if (f.early) return file_check::kWidgetTooEarly;
        if (!v0) return file_check::kWidgetWithoutValue;
        int kind = lookup(kWidgetKinds, v0->text);
        if (kind < 0) return file_check::kUnknownWidget;
        n->widget_kind = kind;
        // Only the second value is looked at, without regard to case, and any other word there is
        // ignored without refusing the record.
        if (f.it.count > 1 && strcasecmp(f.it.values[1].text, "BrowserOnly") == 0) n->flags |= modflag::BROWSER_ONLY;
        n->flags |= modflag::WIDGET;
        return 0;
    }
    }
}

// The words that only set a flag (accept sets none), each refused before
// the name, type and id with a message of its own.
int read_switch(const Field& f) {
    struct Switch {
        int code;
        int early_check;
        uint32_t flag;
    };
    static const Switch kSwitches[] = {
        {PF_RANGE, file_check::kRangeTooEarly, modflag::RANGE},
        {PF_REQUIRED, file_check::kRequiredTooEarly, modflag::REQUIRED},
        {PF_FLAG_200, file_check::kFlag200TooEarly, modflag::F200},
        {PF_FLAG_10000, file_check::kFlag10000TooEarly, modflag::F10000},
        {PF_FLAG_20000, file_check::kFlag20000TooEarly, modflag::F20000},
        {PF_ACCEPT, file_check::kAcceptTooEarly, 0},
    };
    // A new flag word needs an entry in this table and a case in read_record. With the case alone
    // it would reach the final return and be accepted without any effect.
    for (const Switch& sw : kSwitches) {
        if (sw.code != f.it.code) continue;
        if (f.early) return sw.early_check;
        f.n->flags |= sw.flag;
        return 0;
    }
    return 0;
}

int read_subfile(const Field& f) {
    if (f.early) return file_check::kSubfileTooEarly;
    if (!f.v0) return file_check::kSubfileWithoutValue;
    // The leading '_' is what marks a sub-file in the cache: free_slot prefers to evict other
    // names, and modcache_reset empties the slots of other names first. A command's own file can
    // therefore never be linked as a sub-file.
    if (f.v0->text[0] != '_') return file_check::kRefusedUnnumbered;
    set_text(&f.n->include_file, f.v0->text);
    return 0;
}

// Reads the fields of one modifier record into `n`. Returns 0 or the number
// of the failed check; -1 refuses the file without a numbered report.
int read_record(const PfileEntry* e, ModifierNode* n) {
    // The fields are read in file order and the first refusal ends the record. What was read until
    // then stays in n, for the caller to free.
    bool have_label = false, have_type = false, have_id = false;
    for (int i = 0; i < e->item_count; ++i) {
        const PfileItem& it = e->items[i];
        // The type and the early mark are taken afresh for each field, so a field sees what stands
        // before it in the record. A minimum placed before the id is refused as too early, even if
        // the id follows.
        const Field f{it, it.count > 0 ? &it.values[0] : nullptr, n, n->type, !(have_label && have_type && have_id)};
        int refused = 0;
        switch (it.code) {
        case PF_NAME:
        case PF_TYPE:
        case PF_ID:
        case PF_LEVEL:
        case PF_VALUE_NAME:
        case PF_ARG:
        case PF_LIST: refused = read_identity(f, &have_label, &have_type, &have_id); break;
        case PF_MIN:
        case PF_MIN_EXCL:
        case PF_MAX:
        case PF_MAX_EXCL: refused = read_limit(f); break;
        case PF_DEFAULT: refused = read_default(f); break;
        case PF_CHOICES: refused = read_choices(f); break;
        case PF_EXCLUDE:
        case PF_ENABLES: refused = read_groups(f); break;
        case PF_TEXT1:
        case PF_TEXT2:
        case PF_WIDGET: refused = read_widget(f); break;
        case PF_RANGE:
        case PF_REQUIRED:
        case PF_FLAG_200:
        case PF_FLAG_10000:
        case PF_FLAG_20000:
        case PF_ACCEPT: refused = read_switch(f); break;
        case PF_SUBFILE: refused = read_subfile(f); break;
        default: break;  // other fields are ignored
        }
        if (refused) return refused;
    }
    return 0;
}

// Frees a node, its later siblings and all they own, recursing into children but looping over
// siblings. The dialog hook runs first, while the node and its children are still whole.
void free_chain(ModifierNode* chain) {
    ModifierNode* n = chain;
    while (n) {
        ModifierNode* next = n->next;
        if (cmd_hooks().modifier_destroy_dialogs) cmd_hooks().modifier_destroy_dialogs(n);
        // The children of a linked node belong to another slot, so they are detached and not
        // freed. Freeing them here would leave that slot with a dangling tree.
        if (n->linked) {
            // The sub-file's tree lives on in its own slot: unhook it from us.
            for (ModifierNode* c = n->first_child; c; c = c->next)
                if (c->parent == n) c->parent = nullptr;
            ModifierNode* sub = n->first_child;
            // Only nodes whose top is still the tree being freed are changed. If another command
            // has used the sub-file since, its nodes point at that command's tree and keep doing
            // so.
            for_each_node(sub, [&](ModifierNode* s) {
                if (s->top == n->top) s->top = sub;
            });
        } else {
            free_chain(n->first_child);
        }
        free_node_fields(n);
        std::free(n);
        n = next;
    }
}

// A cache that modcache_reset(0) left without slots is also set up again here, with 16 of them.
void ensure_cache() {
    if (!modcache_slots) modcache_reset(kDefaultSlots);
}

// True when the tree of slot s hangs under a node of another cached tree.
bool slot_is_linked(int s) {
    ModifierNode* tree = modcache_slots[s].tree;
    if (!tree) return false;
    bool linked = false;
    // A link is recorded only in the node that holds it, so every other cached tree has to be
    // walked.
    for (int i = 0; i < modcache_count && !linked; ++i) {
        if (i == s || !modcache_slots[i].tree) continue;
        for_each_node(modcache_slots[i].tree, [&](ModifierNode* n) {
            if (n->linked && n->first_child == tree) linked = true;
        });
    }
    return linked;
}

bool in_list(const std::vector<int>& v, int x) {
    for (int i : v)
        if (i == x) return true;
    return false;
}

// Clearing the name is what makes the slot count as free. It may be called on a slot that is
// already empty.
void empty_slot(int s) {
    modifier_free(&modcache_slots[s].tree);
    std::free(modcache_slots[s].name);
    modcache_slots[s].name = nullptr;
    modcache_slots[s].use_count = 0;
}

// Chooses and empties a slot; the slots in `busy` (being filled) are never taken.
int free_slot(const std::vector<int>& busy) {
    // Tries in turn a slot without a name, the least used slot of a command, the least used
    // sub-file that is linked nowhere, and a new slot at the end. The result is an index, and the
    // caller fills the slot.
    ensure_cache();
    for (int i = 0; i < modcache_count; ++i)
        if (!modcache_slots[i].name && !in_list(busy, i)) return i;
    int best = -1;
    for (int i = 0; i < modcache_count; ++i) {
        // The name cannot be null here, because the loop above has already returned any slot
        // without one that is not busy.
        if (in_list(busy, i) || modcache_slots[i].name[0] == '_') continue;
        // With equal counts the later slot wins: counts of 3, 1 and 1 give the third slot.
        if (best < 0 || modcache_slots[i].use_count <= modcache_slots[best].use_count) best = i;
    }
    if (best < 0) {
        // Every other slot holds a sub-file: take the least used one that no
        // cached tree links, else make the cache one slot larger.
        for (int i = 0; i < modcache_count; ++i) {
            // Evicting a sub-file that is still linked would leave a command's first_child
            // pointing at freed nodes.
            if (in_list(busy, i) || slot_is_linked(i)) continue;
            if (best < 0 || modcache_slots[i].use_count <= modcache_slots[best].use_count) best = i;
        }
    }
    if (best < 0) {
        // The array may move, and from then on any pointer into the old one is invalid.
        auto* grown = static_cast<ModcacheSlot*>(
            std::realloc(modcache_slots, sizeof(ModcacheSlot) * (modcache_count + 1)));
        if (!grown) return 0;
        modcache_slots = grown;
        modcache_slots[modcache_count] = ModcacheSlot{nullptr, nullptr, 0};
        return modcache_count++;
    }
    empty_slot(best);
    return best;
}

int find_slot(const char* name) {
    for (int i = 0; i < modcache_count; ++i)
        if (modcache_slots[i].name && std::strcmp(modcache_slots[i].name, name) == 0) return i;
    return -1;
}

ModifierNode* get_tree(const char* name, MenuItem* item, std::vector<int>& busy, std::vector<std::string>& chain);

// Links the sub-file trees of the top-level nodes of `tree`. False when one
// cannot be had (missing, malformed, or including itself).
bool link_subfiles(ModifierNode* tree, MenuItem* item, std::vector<int>& busy, std::vector<std::string>& chain,
                   bool all_or_nothing) {
    // Only the top level is searched: a sub-file name on a deeper node is not followed. Nodes
    // already linked are skipped, so a later use of the command links just what is still open.
    for (ModifierNode* n = tree; n; n = n->next) {
        if (!n->include_file || n->linked) continue;
        bool loop = false;
        for (const std::string& c : chain)
            if (c == n->include_file) loop = true;
        ModifierNode* sub = nullptr;
        if (loop) {
            // The chain holds the names from the outermost file down to the current one. If x
            // names _a, _a names _b and _b names _a, the chain is x, _a, _b when _a turns up
            // again, and without this stop get_tree would recurse for ever.
            std::fprintf(stderr, "Modifier file %s includes itself through %s\n", chain.front().c_str(),
                         n->include_file);
            prompt_show_msg(msg::kelda::malformed_modifier_file);
        } else {
            sub = get_tree(n->include_file, item, busy, chain);
        }
        if (!sub) {
            // A newly read file fails as a whole. For a tree that was cached already, the node
            // stays unlinked, the others go on, and the next use tries the sub-file again.
            if (all_or_nothing) return false;
            continue;
        }
        if (n->first_child) free_chain(n->first_child);  // a file's own children give way to the sub-file
        n->first_child = sub;
        n->linked = 1;
    }
    return true;
}

// Returns the tree of name from its slot, or reads it into one. Each name is pushed on chain for
// the time of its own call, so every return has to pop it. The tree returned belongs to the cache.
ModifierNode* get_tree(const char* name, MenuItem* item, std::vector<int>& busy, std::vector<std::string>& chain) {
    ensure_cache();
    ModifierNode* tree = nullptr;
    int s = find_slot(name);
    chain.push_back(name);
    if (s >= 0) {
        // The count rises on a hit, and free_slot uses it to choose what to evict. The reset
        // clears what the previous use of the command left in the nodes, linked sub-files
        // included.
        ++modcache_slots[s].use_count;
        tree = modcache_slots[s].tree;
        modifier_reset(tree);
        // A preloaded tree links its sub-files on first use.
        busy.push_back(s);
        link_subfiles(tree, item, busy, chain, false);
        busy.pop_back();
    } else {
        s = free_slot(busy);
        tree = read_modifier_file(name);
        if (!tree) {
            chain.pop_back();
            return nullptr;
        }
        modcache_slots[s].name = dup(name);
        modcache_slots[s].tree = tree;
        modcache_slots[s].use_count = 0;
        // Linking can read further files and evict slots for them. While this one is busy, its
        // tree cannot be thrown out from under the loop that walks it.
        busy.push_back(s);
        bool ok = link_subfiles(tree, item, busy, chain, true);
        busy.pop_back();
        if (!ok) {
            // Frees the new tree together with its slot. Sub-files linked before the failure are
            // detached by free_chain and stay cached.
            empty_slot(s);
            chain.pop_back();
            return nullptr;
        }
        for_each_node(tree, [&](ModifierNode* n) { n->command = item; });
    }
    chain.pop_back();
    // A sub-file's tree is hung under the command that uses it last.
    if (tree->level == 1) {
        // This runs on each use, also when nothing new was linked, because another command may
        // have taken the shared sub-file in between. With the top pointers set to this tree,
        // exclusions and enables reach from the command's nodes into the sub-file and back.
        for (ModifierNode* n = tree; n; n = n->next) {
            if (!n->linked || !n->first_child) continue;
            ModifierNode* sub = n->first_child;
            for (ModifierNode* c = sub; c; c = c->next) c->parent = n;
            n->level_dialog = sub->dialog;
            for_each_node(sub, [&](ModifierNode* x) { x->top = tree; });
        }
    }
    return tree;
}

}  // namespace

// The number printed after "line" is the number of the failed check and not a position in the
// file: a level of 9 is reported as 200, wherever the record stands. The text between the arrows
// shows the record.
void print_modifier_file_error(const char* name, int number, const char* line) {
    std::fprintf(stderr, "Modifier file %s, error on line %d:\n>>%s<<\n", name ? name : "", number, line ? line : "");
}

ModifierNode* read_modifier_path(const char* path, const char* name) {
    // A file refused for what stands at its name (a FIFO, a folder) is said
    // once, at start-up or when its command is first chosen; each later
    // choice of the command goes on without it in silence, until a
    // regular file stands there.
    static std::set<std::string> refused;
    if (refused.count(path) && gfxInputFileState(path) != InputFile::regular) return nullptr;
    InputFile state = InputFile::missing;
    FILE* f = open_program_file(path, &state);
    if (!f) {
        // A missing file is not remembered, so one that is created later is read at the next
        // request.
        if (state != InputFile::missing) refused.insert(path);
        return nullptr;
    }
    refused.erase(path);
    gfxPfileStart(0);
    ModifierNode* first = nullptr;
    ModifierNode* last = nullptr;
    int error = 0;
    std::string error_line;
    for (;;) {
        PfileEntry* e = nullptr;
        char* raw = nullptr;
        int r = gfxReadNextPfileLine(f, 0, &e, &raw);
        if (r == -1) break;
        if (r > 0) {
            error = file_check::kUnreadableLine;
            error_line = raw ? raw : "";
            break;
        }
        // A separator has no node of its own. It marks the node before it, and one that comes
        // before the first modifier has no effect.
        if (e->code == PF_SEPARATOR) {
            if (last) last->flags |= modflag::NOT_SHOWN;
            gfxFreePfileEntry(&e);
            continue;
        }
        if (e->code != PF_MODIFIER) {
            gfxFreePfileEntry(&e);
            continue;
        }
        auto* n = static_cast<ModifierNode*>(std::calloc(1, sizeof(ModifierNode)));
        // The level is 1 unless the record gives one. Everything else starts as zero from calloc,
        // which makes the type FLAG.
        n->level = 1;
        int check = read_record(e, n);
        gfxFreePfileEntry(&e);
        if (!n->label) n->label = dup("");  // a record without a label field: never a null label
        if (check == 0) {
            // The tree is built from levels alone. For A1 B2 C2 D3 E1, B becomes the child of A, C
            // follows B, D becomes the child of C, and E climbs from D over C to A and follows A.
            // The first record is taken at whatever level it has.
            if (!first) {
                first = n;
            } else if (n->level == last->level + 1) {
                last->first_child = n;
                n->parent = last;
            } else if (n->level == last->level) {
                last->next = n;
                n->parent = last->parent;
            } else if (n->level < last->level) {
                // The ancestors of the last node are the tails of their levels, so a->next is
                // still free to take the new node. The climb ends in null when the file began
                // deeper, as with level 2 followed by level 1, and the record is refused.
                ModifierNode* a = last;
                while (a && a->level > n->level) a = a->parent;
                if (a && a->level == n->level) {
                    a->next = n;
                    n->parent = a->parent;
                } else {
                    check = file_check::kLevelJump;
                }
            } else {
                check = file_check::kLevelJump;
            }
        }
        // A refused record has not been hung into the tree, so it is freed by itself here, and the
        // nodes read before it go with free_chain below.
        if (check != 0) {
            free_node_fields(n);
            std::free(n);
            error = check;
            error_line = raw ? raw : "";
            break;
        }
        n->top = first;
        last = n;
    }
    gfxPfileEnd();
    std::fclose(f);
    if (error) {
        // The check -1 has no number to print, so such a file is announced by the prompt message
        // alone.
        if (error > 0) print_modifier_file_error(name, error, error_line.c_str());
        prompt_show_msg(msg::kelda::malformed_modifier_file);
        free_chain(first);
        return nullptr;
    }
    return first;
}

// The name as given is tried first, then the mods folder of the data folder. If the first file
// exists but is malformed, the result is null and the second place is not tried.
ModifierNode* read_modifier_file(const char* name) {
    if (!name || !*name) return nullptr;
    // Only a regular file of that name is taken; anything else standing there
    // (a folder, a FIFO) leaves the one of the data folder.
    if (FILE* f = gfxOpenInputFile(name, "rb")) {
        std::fclose(f);
        return read_modifier_path(name, name);
    }
    const char* data = get_gfxdata();
    if (!data) return nullptr;
    std::string path = path_join(data, "mods", name);
    return read_modifier_path(path.c_str(), name);
}

// The tree returned stays the property of the cache: the caller must not free it, and a later
// request can evict it.
ModifierNode* modifier_get(const char* name, MenuItem* item) {
    if (name && std::strcmp(name, "kminput") == 0) name = runkmac_macro_name();
    if (!name || !*name) return nullptr;
    std::vector<int> busy;
    std::vector<std::string> chain;
    return get_tree(name, item, busy, chain);
}

int modcache_free_slot() { return free_slot({}); }

void modcache_reset(int slots) {
    for (int i = 0; i < modcache_count; ++i) {
        // Command trees first, so no freed tree is still linked.
        if (modcache_slots[i].name && modcache_slots[i].name[0] != '_') empty_slot(i);
    }
    for (int i = 0; i < modcache_count; ++i) empty_slot(i);
    std::free(modcache_slots);
    modcache_slots = nullptr;
    modcache_count = 0;
    // With 0 the cache is left without slots, and ensure_cache makes the default ones when they
    // are next needed.
    if (slots > 0) {
        modcache_slots = static_cast<ModcacheSlot*>(std::calloc(static_cast<size_t>(slots), sizeof(ModcacheSlot)));
        modcache_count = slots;
    }
}

void modcache_load() {
    const char* data = get_gfxdata();
    std::string path = path_join(data ? data : "", "modcache");
    // Read whole as every file the program reads for itself is; one that is
    // missing is said as a refused one is, and so is one that is empty or
    // whose last line has no line end (read as it stands).
    std::string text;
    const bool read = data && read_program_file(path.c_str(), &text);
    if (data && !read && gfxInputFileState(path.c_str()) == InputFile::missing)
        report_file_problem(FileUse::read, path.c_str(), ENOENT);
    if (read && text.find_first_not_of(" \t\r\n") == std::string::npos)
        report_program_file(path.c_str(), msg::app::reason_empty);
    if (const int unended = read ? gfxUnendedLastLine(text) : 0)
        report_program_file(path.c_str(), msg::app::file_last_line_unended, std::to_string(unended));
    modcache_reset(0);
    // The stream reads directly from the buffer of text, so text must stay unchanged and alive
    // until f is closed.
    FILE* f = read && !text.empty() ? fmemopen(text.data(), text.size(), "rb") : nullptr;
    if (!f) {
        modcache_reset(kDefaultSlots);
        return;
    }
    if (cmd_hooks().set_cursor) cmd_hooks().set_cursor(2, 1);
    prompt_show_msg(msg::kelda::loading_modifiers);
    if (cmd_hooks().flush_window_input) cmd_hooks().flush_window_input();
    char line[101];
    gfxCleanupRead();
    int count = -1;
    if (gfxReadNextLineVanilla(f, line, sizeof line, 0) >= 0) {
        LexToken* t = gfxTokenize(line, nullptr);
        // The first line must be a single integer from 1 to 64: "20" is taken, while "20 5" and
        // "65" are refused and give the default cache.
        if (t && t->kind == LEX_INTEGER && t->next && t->next->kind == LEX_END && t->integer >= 1 && t->integer <= 64)
            count = static_cast<int>(t->integer);
        gfxFreeLexToken(&t);
    }
    if (count < 0) {
        prompt_show_msg(msg::kelda::bad_modifier_cache_count);
        report_program_file(path.c_str(), msg::app::reason_bad_count);
        modcache_reset(kDefaultSlots);
    } else {
        modcache_reset(count);
        // Line i belongs to slot i. A name that is left out leaves its slot empty, and free_slot
        // hands that slot out later. If the file has fewer lines than its count says, the
        // remaining slots stay empty as well.
        for (int i = 0; i < count; ++i) {
            if (gfxReadNextLineVanilla(f, line, sizeof line, 0) < 0) break;
            std::string name = line;
            while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
            // The cache names files of mods/ only: a path cannot lead elsewhere.
            if (name.find_first_of("/\\") != std::string::npos || name.find("..") != std::string::npos) {
                std::fprintf(stderr, "modcache: %s is not a modifier file name; left out.\n", name.c_str());
                continue;
            }
            ModifierNode* tree = read_modifier_file(name.c_str());
            if (!tree) continue;
            // The hook gets the tree before any sub-file is linked, since linking waits for the
            // first use in get_tree. Without a hook the tree counts as built.
            int built = cmd_hooks().modifier_build ? cmd_hooks().modifier_build(tree, name.c_str()) : 1;
            if (!built) {
                modifier_free(&tree);
                continue;
            }
            // Preloaded trees start at 10 and trees read on demand at 0, so the latter are evicted
            // first until they have been used often enough.
            modcache_slots[i] = ModcacheSlot{dup(name.c_str()), tree, 10};
        }
    }
    std::fclose(f);
    prompt_hide();
    if (cmd_hooks().set_cursor) cmd_hooks().set_cursor(1, 1);
}

// The trees and their use counts stay. Just the pointers to the menu items, which the nodes do not
// own, are cleared.
void modcache_forget_commands() {
    for (int i = 0; i < modcache_count; ++i)
        for_each_node(modcache_slots[i].tree, [](ModifierNode* n) { n->command = nullptr; });
}

// Searches from node onward, its later siblings and all their children, linked sub-files included.
// If an id occurs twice, the first in file order is returned, and to cover a whole tree the search
// must start at its first node.
ModifierNode* find_modifier_by_id(ModifierNode* node, int option_id) {
    for (ModifierNode* n = node; n; n = n->next) {
        if (n->option_id == option_id) return n;
        if (ModifierNode* c = find_modifier_by_id(n->first_child, option_id)) return c;
    }
    return nullptr;
}

// Accepts null at either level and clears the caller's pointer. A tree held in a slot has to go
// through empty_slot, so that its name is dropped too.
void modifier_free(ModifierNode** tree) {
    if (!tree || !*tree) return;
    free_chain(*tree);
    *tree = nullptr;
}

// Clears the state of one use of the command and leaves everything that was read from the file.
void modifier_reset(ModifierNode* tree) {
    for_each_node(tree, [](ModifierNode* n) {
        n->given = 0;
        n->excluded = 0;
        n->dialog_set = 0;
        n->value_error = 0;
    });
}

// Marks or unmarks every other node of the tree that shares a group with this one. If node has
// group 3 and another node has groups 3 and 7, giving node excludes the other, and taking it back
// clears the mark. The walk starts at top, so it also reaches modifiers in other sub-files of the
// same command.
void apply_exclusions(ModifierNode* node, bool give) {
    if (!node || node->group_count == 0) return;
    ModifierNode* root = node->top ? node->top : node;
    for_each_node(root, [&](ModifierNode* n) {
        if (n == node) return;
        for (int i = 0; i < node->group_count; ++i)
            for (int j = 0; j < n->group_count; ++j)
                if (node->groups[i] == n->groups[j]) {
                    n->excluded = give ? 1 : 0;
                    return;
                }
    });
}

// Works the other way round from apply_exclusions: giving the node clears the exclusion of the
// modifiers whose ids it lists, and taking it back excludes them and drops their dialog_set mark.
// With 5 and 6 in the list, only nodes with option id 5 or 6 are touched.
void apply_enables(ModifierNode* node, bool give) {
    if (!node || node->enable_count == 0) return;
    ModifierNode* root = node->top ? node->top : node;
    for_each_node(root, [&](ModifierNode* n) {
        for (int i = 0; i < node->enable_count; ++i)
            if (n->option_id == node->enables[i]) {
                if (give) {
                    n->excluded = 0;
                } else {
                    n->excluded = 1;
                    n->dialog_set = 0;
                }
                return;
            }
    });
}
