// The variable store (variables keyed by scope level and name, with a
// one-entry cache) and the evaluator of expression trees.
#include "macro/kmac.h"
#include "macro/kmac_detail.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <locale.h>
#include <memory>
#include <unordered_map>
#include <string_view>

namespace kmac {

// ---------------------------------------------------------------------------
// Values

namespace {

std::string format_c(const char* format, double value) {
    char buf[512];
    kmac_in_c_locale([&] { return std::snprintf(buf, sizeof buf, format, value); });
    return buf;
}

}  // namespace

std::size_t KmacText::length() const {
    if (known_length == unknown) known_length = std::strlen(bytes.data());
    return known_length;
}

void KmacText::assign(const char* text, std::size_t n) {
    if (bytes.capacity() > 4096 && bytes.capacity() / 4 > n + 1) {
        // A buffer that once held a long text does not stay that large.
        std::vector<char> fitting(text, text + n);
        fitting.push_back(0);
        bytes.swap(fitting);
        known_length = n;
        return;
    }
    bytes.resize(n + 1);
    if (n) std::memmove(bytes.data(), text, n);
    bytes[n] = 0;
    known_length = n;
}

void KmacText::append(const char* text, std::size_t n) {
    std::size_t have = length();
    std::less<const char*> before;
    bool own = !before(text, bytes.data()) && before(text, bytes.data() + bytes.size());
    std::size_t offset = own ? static_cast<std::size_t>(text - bytes.data()) : 0;
    bytes.resize(have + n + 1);  // grows the capacity geometrically
    if (own) text = bytes.data() + offset;
    if (n) std::memmove(bytes.data() + have, text, n);
    bytes[have + n] = 0;
    known_length = have + n;
}

KmacTextRef kmac_make_text(const char* text, std::size_t length) {
    auto t = std::make_shared<KmacText>();
    t->assign(text ? text : "", text ? length : 0);
    return t;
}

KmacTextRef kmac_make_text(const char* text) { return kmac_make_text(text, text ? std::strlen(text) : 0); }

KmacValue kmac_number(double real) {
    KmacValue v;
    v.x = real;
    v.integer = kmac_truncate(real);
    return v;
}

KmacValue kmac_integer(int32_t integer) {
    KmacValue v;
    v.integer = integer;
    v.x = integer;
    return v;
}

KmacValue kmac_location(double x, double y) {
    KmacValue v;
    v.type = KMAC_LOCATION;
    v.x = x;
    v.y = y;
    v.integer = kmac_truncate(x);
    return v;
}

KmacValue kmac_text_value(const char* text) {
    KmacValue v;
    v.type = KMAC_TEXT;
    v.text = kmac_make_text(text);
    return v;
}

std::string kmac_format_g(double value) { return format_c("%g", value); }
std::string kmac_format_f(double value) { return format_c("%f", value); }

double kmac_text_to_real(const char* text) {
    if (!text) return 0.0;
    return strtod_l(text, nullptr, kmac_c_locale());
}

// ---------------------------------------------------------------------------
// The store

namespace {

// Every distinct variable name has a slot number; the generation changes
// when the table is emptied, so tokens know their slot is stale.
struct NameTable {
    std::unordered_map<std::string, int> slots;
    unsigned generation = 1;
} names;

// levels[level][slot]: the variable of that name at that level, or none.
std::vector<std::vector<std::unique_ptr<KmacVariable>>> levels;
KmacVariable* cache = nullptr;  // the variable last found by name
int scope_level = 1;
// Variables are only ever freed all at once; each time the epoch changes,
// which ends every token's remembered variable.
unsigned store_epoch = 1;

inline int slot_of(KmacToken* t) {
    if (t->slot_generation != names.generation) {
        t->slot = kmac_name_slot(t->name);
        t->slot_generation = names.generation;
    }
    return t->slot;
}

inline KmacVariable* variable_at(int level, int slot) {
    if (static_cast<unsigned>(level) >= levels.size()) return nullptr;
    const auto& table = levels[static_cast<std::size_t>(level)];
    if (static_cast<std::size_t>(slot) >= table.size()) return nullptr;
    return table[static_cast<std::size_t>(slot)].get();
}

// The variable named by the token at a level, remembered in the token while
// it stays valid.
[[gnu::always_inline]] inline KmacVariable* token_variable_at(KmacToken* t, int level) {
    // The name table is only emptied together with the store, or while the
    // store is empty, so the epoch also vouches for the slot.
    if (t->variable_epoch == store_epoch && t->variable_level == level) return t->variable;
    KmacVariable* var = variable_at(level, slot_of(t));
    if (var) {
        t->variable = var;
        t->variable_level = level;
        t->variable_epoch = store_epoch;
    }
    return var;
}

inline KmacVariable* token_variable(KmacToken* t) { return token_variable_at(t, scope_level); }

KmacVariable* create_variable(int level, int slot, const std::string& name, int type) {
    if (level < 0 || level > kmac_max_scope_level || slot < 0) return nullptr;
    if (levels.size() <= static_cast<std::size_t>(level)) levels.resize(static_cast<std::size_t>(level) + 1);
    auto& table = levels[static_cast<std::size_t>(level)];
    if (table.size() <= static_cast<std::size_t>(slot)) table.resize(static_cast<std::size_t>(slot) + 1);
    auto& entry = table[static_cast<std::size_t>(slot)];
    entry = std::make_unique<KmacVariable>();
    entry->level = level;
    entry->name = name;
    entry->type = type;
    return entry.get();
}

inline int subscript_of(const KmacToken* token) {
    const KmacToken* s = token->right;
    if (s && s->value.type == KMAC_NUMBER) return s->value.integer;
    return 0;
}

bool is_literal(int kind) { return kind == KT_INTEGER || kind == KT_REAL || kind == KT_TEXT; }

// A short text is copied into an element's own buffer rather than taking the
// value's: the value's buffer then serves its node again.
constexpr std::size_t steal_above = 256;

// Stores a value into one element of a variable of type `type`. A text is
// copied, into the element's own buffer when nothing else holds it; a long
// text of `owner` (the node whose value it is, when its value is a temporary)
// that nothing else holds is taken over instead.
void store_element(KmacValue& e, int type, const KmacValue& value, KmacValue* owner) {
    switch (type) {
    case KMAC_NUMBER:
        e.integer = value.integer;
        e.x = value.x;
        e.y = 0.0;
        break;
    case KMAC_LOCATION:
        e.integer = value.integer;
        e.x = value.x;
        e.y = value.y;
        break;
    case KMAC_TEXT:
        if (!value.text) {
            e.text.reset();
        } else if (owner && value.text.use_count() == 1 && (!e.text || value.text->length() > steal_above)) {
            e.text = std::move(owner->text);
            e.text->bytes.resize(e.text->length() + 1);  // the room is the text's length
        } else if (e.text && e.text.use_count() == 1 && e.text != value.text) {
            e.text->assign(value.text->c_str(), value.text->length());
        } else {
            e.text = kmac_make_text(value.text->c_str(), value.text->length());
        }
        break;
    case KMAC_HANDLE: e.integer = value.integer; break;
    default: break;
    }
}

// Stores into element `index` of the variable named by the token at `level`,
// creating or reshaping it; returns the variable, or none when refused.
KmacVariable* store_at(int level, KmacToken* name, const KmacValue& value, int index, KmacValue* owner = nullptr) {
    // The store has no element before 0, and no array grows without bound.
    if (index < 0 || index >= kmac_max_elements) return nullptr;
    int slot = slot_of(name);
    KmacVariable* var = token_variable_at(name, level);
    std::size_t need = static_cast<std::size_t>(index) + 1;
    if (var) {
        if (var->type != value.type) {
            var->elements.clear();
            var->type = value.type;
        }
    } else {
        var = create_variable(level, slot, name->name, value.type);
        if (!var) return nullptr;
    }
    if (var->elements.size() < need) var->elements.resize(need);
    store_element(var->elements[static_cast<std::size_t>(index)], var->type, value, owner);
    return var;
}

// Copies element `index` of `var` (none: no variable) into the token's value.
[[gnu::always_inline]] inline int load_from(const KmacVariable* var, KmacToken* token, int index) {
    if (!var) {
        token->done = 0;
        return 0;
    }
    token->done = 1;
    if (index < 0 || index >= var->count()) return 0;
    const KmacValue& e = var->elements[static_cast<std::size_t>(index)];
    KmacValue& v = token->value;
    if (var->type != KMAC_TEXT) {
        v.integer = e.integer;
        v.x = e.x;
        // A number's y is always 0; not reading it keeps the copy of x from
        // waiting on the store that just wrote the element.
        v.y = var->type == KMAC_NUMBER ? 0.0 : e.y;
    }
    if (v.text || e.text) v.text = e.text;
    v.type = var->type;
    return 1;
}

}  // namespace

int kmac_name_slot(const std::string& name) {
    auto [it, added] = names.slots.try_emplace(name, static_cast<int>(names.slots.size()));
    return it->second;
}

int kmac_token_slot(KmacToken* name) { return slot_of(name); }

void kmac_set_scope_level(int level) { scope_level = level; }
int kmac_scope_level() { return scope_level; }

KmacVariable* kmac_find_variable(const std::string& name) {
    if (cache && cache->level == scope_level && cache->name == name) return cache;
    auto it = names.slots.find(name);
    if (it == names.slots.end()) return nullptr;
    KmacVariable* var = variable_at(scope_level, it->second);
    if (var) cache = var;
    return var;
}

KmacVariable* kmac_token_variable(KmacToken* name) { return token_variable(name); }

void kmac_store_variable(KmacToken* name, const KmacValue& value, int index) {
    store_at(scope_level, name, value, index);
}

void kmac_assign(KmacToken* name, const KmacValue& value) { kmac_store_variable(name, value, subscript_of(name)); }

int kmac_load_element(KmacToken* token, int index) { return load_from(kmac_token_variable(token), token, index); }

void kmac_load_variable(KmacToken* token) { kmac_load_element(token, subscript_of(token)); }

int kmac_variable_count(const std::string& name) {
    KmacVariable* var = kmac_find_variable(name);
    return var ? var->count() : 0;
}

void kmac_copy_argument(KmacToken* target, KmacToken* source, int direction, int level) {
    int source_level = level + (direction < 0 ? -1 : 1);
    const KmacVariable* from = token_variable_at(source, source_level);
    int n = from ? from->count() : 0;
    if (n == 1 && (from->type == KMAC_NUMBER || from->type == KMAC_LOCATION)) {
        // One number or location onto a variable of the same type:
        // element 0 is copied over and later elements stay, as a store does.
        KmacVariable* to = token_variable_at(target, level);
        if (to && to->type == from->type && to->count() >= 1) {
            // Straight from element to element: the source token's value
            // would only carry it across.
            const KmacValue& v = from->elements[0];
            KmacValue& e = to->elements[0];
            e.integer = v.integer;
            e.x = v.x;
            e.y = from->type == KMAC_LOCATION ? v.y : 0.0;
            source->done = 1;
            kmac_set_scope_level(level);
            return;
        }
    }
    if (n < 1) n = 1;
    for (int k = 0; k < n; ++k) {
        source->value.reset();
        load_from(from, source, k);
        store_at(level, target, source->value, k);
        // The token only carried the element across; holding on to its
        // text would make the next copy into that element a new buffer.
        if (source->value.text) source->value.text.reset();
    }
    kmac_set_scope_level(level);
}

void kmac_clear_variable(KmacVariable* variable) {
    if (variable) variable->elements.clear();
}

void kmac_free_variables() {
    cache = nullptr;
    levels.clear();
    names.slots.clear();
    ++names.generation;
    ++store_epoch;
}

void kmac_forget_cached_variable() { cache = nullptr; }

void kmac_forget_unused_names() {
    if (!levels.empty()) return;
    names.slots.clear();
    ++names.generation;
}

// ---------------------------------------------------------------------------
// The evaluator

namespace {

// Field by field: the parts are read back one by one right after.
inline void copy_value(KmacValue& to, const KmacValue& from) {
    to.type = from.type;
    to.integer = from.integer;
    to.x = from.x;
    to.y = from.type == KMAC_NUMBER ? 0.0 : from.y;
    if (to.text || from.text) to.text = from.text;
}

inline void set_number(KmacValue& v, double real) {
    v.type = KMAC_NUMBER;
    v.x = real;
    v.integer = kmac_truncate(real);
    v.y = 0.0;
    if (v.text) v.text.reset();
}

inline void set_truth(KmacValue& v, bool b) {
    v.type = KMAC_NUMBER;
    v.integer = b ? 1 : 0;
    v.x = b ? 1.0 : 0.0;
    v.y = 0.0;
    if (v.text) v.text.reset();
}

KmacValue null_handle() {
    KmacValue v;
    v.type = KMAC_HANDLE;
    return v;
}

KmacValue empty_text() {
    KmacValue v;
    v.type = KMAC_TEXT;
    return v;
}

bool is(const KmacValue& v, int type) { return v.type == type; }

std::size_t length_of(const KmacValue& v) { return v.text ? v.text->length() : 0; }

// The text of "+" on two texts: one buffer of the joined length, each side
// copied once; the number 0 when the result would be too long.
KmacValue joined(const KmacValue& l, const KmacValue& r) {
    std::size_t a = length_of(l);
    std::size_t b = length_of(r);
    if (a + b > kmac_max_text) return KmacValue();
    auto t = std::make_shared<KmacText>();
    t->bytes.reserve(a + b + 1);
    t->bytes.insert(t->bytes.end(), l.chars(), l.chars() + a);
    t->bytes.insert(t->bytes.end(), r.chars(), r.chars() + b);
    t->bytes.push_back(0);
    KmacValue v;
    v.type = KMAC_TEXT;
    v.text = std::move(t);
    return v;
}

// The arithmetic operators "+", "-", "*", "/" (also for the assignment forms).
KmacValue arithmetic(int op, const KmacValue& l, const KmacValue& r) {
    bool nn = is(l, KMAC_NUMBER) && is(r, KMAC_NUMBER);
    bool ll = is(l, KMAC_LOCATION) && is(r, KMAC_LOCATION);
    bool ln = is(l, KMAC_LOCATION) && is(r, KMAC_NUMBER);
    if (is(l, KMAC_TEXT) && is(r, KMAC_TEXT)) return op == KT_PLUS ? joined(l, r) : empty_text();
    if (is(l, KMAC_HANDLE) && is(r, KMAC_HANDLE)) return null_handle();
    switch (op) {
    case KT_PLUS:
        if (nn) return kmac_number(l.x + r.x);
        if (ll) return kmac_location(l.x + r.x, l.y + r.y);
        if (ln) return kmac_location(l.x + r.x, l.y + r.x);
        break;
    case KT_MINUS:
        if (nn) return kmac_number(l.x - r.x);
        if (ll) return kmac_location(l.x - r.x, l.y - r.y);
        if (ln) return kmac_location(l.x - r.x, l.y - r.x);
        break;
    case KT_TIMES:
        if (nn) return kmac_number(l.x * r.x);
        if (ll) return kmac_location(l.x * r.x, l.y * r.y);
        if (ln) return kmac_location(l.x * r.x, l.y * r.x);
        break;
    case KT_DIVIDE:
        if (nn) return kmac_number(r.x == 0.0 ? 0.0 : l.x / r.x);
        if (ll) return kmac_location(r.x == 0.0 ? 0.0 : l.x / r.x, r.y == 0.0 ? 0.0 : l.y / r.y);
        if (ln) return r.x == 0.0 ? kmac_location(0.0, 0.0) : kmac_location(l.x / r.x, l.y / r.x);
        break;
    default: break;
    }
    return KmacValue();
}

// What "==" and "!=" make of a pair: equal, unequal, or not a pair they
// compare (the operator then leaves its value at 0).
enum class Equality { unequal, equal, incomparable };

Equality equality(const KmacValue& l, const KmacValue& r) {
    auto of = [](bool same) { return same ? Equality::equal : Equality::unequal; };
    if (is(l, KMAC_HANDLE) || is(r, KMAC_HANDLE)) {
        const KmacValue& h = is(l, KMAC_HANDLE) ? l : r;
        const KmacValue& o = is(l, KMAC_HANDLE) ? r : l;
        if (is(o, KMAC_HANDLE)) return of(h.integer == o.integer);
        return of(h.integer == 0 && is(o, KMAC_NUMBER) && o.x == 0.0);
    }
    if (is(l, KMAC_NUMBER) && is(r, KMAC_NUMBER)) return of(l.x == r.x);
    if (is(l, KMAC_TEXT) && is(r, KMAC_TEXT)) return of(std::strcmp(l.chars(), r.chars()) == 0);
    if (is(l, KMAC_TEXT) && is(r, KMAC_NUMBER)) return of(kmac_text_to_real(l.chars()) == r.x);
    if (is(l, KMAC_NUMBER) && is(r, KMAC_TEXT)) return of(l.x == kmac_text_to_real(r.chars()));
    if (is(l, KMAC_LOCATION) && is(r, KMAC_LOCATION)) return of(l.x == r.x && l.y == r.y);
    return Equality::incomparable;
}

// Order of the pairs the relational operators compare: <0, 0, >0.
int order(const KmacValue& l, const KmacValue& r, bool& comparable) {
    comparable = true;
    auto sign = [](double a, double b) { return a < b ? -1 : (a > b ? 1 : 0); };
    if (is(l, KMAC_NUMBER) && is(r, KMAC_NUMBER)) return sign(l.x, r.x);
    if (is(l, KMAC_TEXT) && is(r, KMAC_TEXT)) return std::strcmp(l.chars(), r.chars());
    if (is(l, KMAC_TEXT) && is(r, KMAC_NUMBER)) return sign(kmac_text_to_real(l.chars()), r.x);
    if (is(l, KMAC_NUMBER) && is(r, KMAC_TEXT)) return sign(l.x, kmac_text_to_real(r.chars()));
    comparable = false;
    return 0;
}

// The value of an operator node whose operands are evaluated (not the
// assignments). N's value has been reset to the number 0.
void apply_operator(KmacToken* n) {
    static const KmacValue none;
    const KmacValue& r = n->right->value;
    const KmacValue& l = n->left ? n->left->value : none;
    bool unary = n->left == nullptr;
    bool nn = is(l, KMAC_NUMBER) && is(r, KMAC_NUMBER);
    KmacValue& v = n->value;
    switch (n->kind) {
    case KT_PLUS:
    case KT_MINUS:
        if (unary) {
            if (is(r, KMAC_NUMBER)) v = n->kind == KT_PLUS ? r : kmac_number(-r.x);
            else if (is(r, KMAC_LOCATION)) v = n->kind == KT_PLUS ? r : kmac_location(-r.x, -r.y);
            break;
        }
        if (nn) set_number(v, n->kind == KT_PLUS ? l.x + r.x : l.x - r.x);
        else v = arithmetic(n->kind, l, r);
        break;
    case KT_TIMES:
        if (unary) break;
        if (nn) set_number(v, l.x * r.x);
        else v = arithmetic(n->kind, l, r);
        break;
    case KT_DIVIDE:
        if (unary) break;
        if (nn) set_number(v, r.x == 0.0 ? 0.0 : l.x / r.x);
        else v = arithmetic(n->kind, l, r);
        break;
    case KT_EQ:
    case KT_NE: {
        const Equality e = unary ? Equality::incomparable : equality(l, r);
        if (e != Equality::incomparable) set_truth(v, (e == Equality::equal) == (n->kind == KT_EQ));
        break;
    }
    case KT_GT:
    case KT_LT:
    case KT_GE:
    case KT_LE: {
        if (unary) break;
        bool comparable = false;
        int o = order(l, r, comparable);
        if (!comparable) break;
        bool result = n->kind == KT_GT ? o > 0 : n->kind == KT_LT ? o < 0 : n->kind == KT_GE ? o >= 0 : o <= 0;
        set_truth(v, result);
        break;
    }
    case KT_AND:
        if (nn) set_truth(v, l.integer != 0 && r.integer != 0);
        break;
    case KT_OR:
        if (nn) set_truth(v, l.integer != 0 || r.integer != 0);
        break;
    case KT_BITOR:
        if (nn) v = kmac_integer(l.integer | r.integer);
        break;
    case KT_BITAND:
        if (nn) v = kmac_integer(l.integer & r.integer);
        break;
    case KT_COLON: v = nn ? kmac_location(l.x, r.x) : kmac_location(0.0, 0.0); break;
    case KT_NOT:
        switch (r.type) {
        case KMAC_TEXT: set_truth(v, r.chars()[0] == 0); break;
        case KMAC_LOCATION: set_truth(v, r.x == 0.0 && r.y == 0.0); break;
        case KMAC_NUMBER: set_truth(v, r.x == 0.0); break;
        case KMAC_HANDLE: set_truth(v, r.integer == 0); break;
        default: break;
        }
        break;
    case KT_COMPLEMENT:
        if (is(r, KMAC_NUMBER)) v = kmac_integer(~r.integer);
        break;
    default: break;
    }
}

// Evaluates an operand: literals and plain names directly, the rest through
// kmac_evaluate.
[[gnu::always_inline]] inline void evaluate_operand(KmacToken* t) {
    int k = t->kind;
    if (k == KT_INTEGER || k == KT_REAL || k == KT_TEXT) return;
    if (k == KT_NAME && !t->right) {
        t->value.reset();
        load_from(token_variable(t), t, 0);
        return;
    }
    kmac_evaluate(t);
}

// The arithmetic and comparison operators on two numbers, the common case,
// without the general table; false for any other operands.
[[gnu::always_inline]] inline bool numbers_quickly(KmacToken* n) {
    if (!n->left || n->left->value.type != KMAC_NUMBER || n->right->value.type != KMAC_NUMBER) return false;
    double l = n->left->value.x;
    double r = n->right->value.x;
    KmacValue& v = n->value;
    switch (n->kind) {
    case KT_PLUS: set_number(v, l + r); return true;
    case KT_MINUS: set_number(v, l - r); return true;
    case KT_TIMES: set_number(v, l * r); return true;
    case KT_DIVIDE: set_number(v, r == 0.0 ? 0.0 : l / r); return true;
    case KT_EQ: set_truth(v, l == r); return true;
    case KT_NE: set_truth(v, l != r); return true;
    case KT_GT: set_truth(v, l > r); return true;
    case KT_LT: set_truth(v, l < r); return true;
    case KT_GE: set_truth(v, !(l < r)); return true;  // unordered reals count as equal
    case KT_LE: set_truth(v, !(l > r)); return true;
    default: return false;
    }
}

// Appends `tail` to the text element of the assignment's target in place,
// when that gives exactly what storing `head` + `tail` would: the element
// is the buffer `head` was loaded from, and nothing but the element, the
// tokens `holders` of this assignment and `tail` itself holds that buffer,
// so no value that is still to be read sees it change.
bool append_in_place(KmacToken* target, const KmacValue& head, const KmacValue& tail, long holders) {
    if (!is(head, KMAC_TEXT) || !is(tail, KMAC_TEXT) || !head.text) return false;
    KmacVariable* var = kmac_token_variable(target);
    int index = subscript_of(target);
    if (!var || var->type != KMAC_TEXT || index < 0 || index >= var->count()) return false;
    KmacTextRef& e = var->elements[static_cast<std::size_t>(index)].text;
    if (e != head.text) return false;
    if (tail.text == e) ++holders;
    if (e.use_count() != holders + 1) return false;
    std::size_t add = length_of(tail);
    if (e->length() + add > kmac_max_text) return false;
    e->append(tail.chars(), add);
    return true;
}

bool same_name(KmacToken* a, KmacToken* b) { return slot_of(a) == slot_of(b); }

// A name token whose value has been used lets go of the text it shares with
// its variable, so that the text can grow in place next time.
inline void let_go(KmacToken* t) {
    if (t->kind == KT_NAME && t->value.text) t->value.text.reset();
}

// "=": store R into the element named by the left operand, reload that
// element into the left operand and take its value. 's = s + t' on a text
// appends to s in place when nothing can tell the difference.
void evaluate_assign(KmacToken* n) {
    KmacToken* target = n->left;
    KmacToken* r = n->right;
    n->value.reset();
    target->value.reset();
    if (target->right) evaluate_operand(target->right);
    bool appended = false;
    if (r->kind == KT_PLUS && r->left && r->left->kind == KT_NAME && same_name(r->left, target)) {
        evaluate_operand(r->left);
        evaluate_operand(r->right);
        if (!numbers_quickly(r)) {
            r->value.reset();
            appended = append_in_place(target, r->left->value, r->right->value, 1);
            if (!appended) apply_operator(r);
            let_go(r->left);
            let_go(r->right);
        }
    } else {
        evaluate_operand(r);
    }
    int index = subscript_of(target);
    KmacValue& v = r->value;
    if (!appended) {
        KmacVariable* var = token_variable(target);
        if (v.type == KMAC_NUMBER && var && var->type == KMAC_NUMBER &&
            static_cast<std::size_t>(index) < var->elements.size()) {
            // A number into a number element: stored, and the element's
            // value is the assignment's.
            KmacValue& e = var->elements[static_cast<std::size_t>(index)];
            e.integer = v.integer;
            e.x = v.x;
            e.y = 0.0;
            target->done = 1;
            target->value.integer = n->value.integer = v.integer;
            target->value.x = n->value.x = v.x;
            return;
        }
        store_at(scope_level, target, v, index, is_literal(r->kind) ? nullptr : &v);
    }
    load_from(token_variable(target), target, index);
    copy_value(n->value, target->value);
    let_go(target);
}

// "+=", "-=", "*=", "/=": the operator on the element and R, stored into the
// element; the computed result is the node's value.
void evaluate_update(KmacToken* n) {
    KmacToken* target = n->left;
    KmacToken* r = n->right;
    target->value.reset();
    evaluate_operand(target);
    evaluate_operand(r);
    n->value.reset();
    static const int base[] = {KT_PLUS, KT_MINUS, KT_TIMES, KT_DIVIDE};
    int op = base[n->kind - KT_ADD_ASSIGN];
    const KmacValue& l = target->value;
    const KmacValue& rv = r->value;
    if (op == KT_PLUS && append_in_place(target, l, rv, 1)) {
        load_from(token_variable(target), target, subscript_of(target));
        copy_value(n->value, target->value);
        let_go(target);
        let_go(r);
        return;
    }
    n->value = arithmetic(op, l, rv);
    let_go(target);
    let_go(r);
    KmacVariable* var = store_at(scope_level, target, n->value, subscript_of(target), &n->value);
    if (var && n->value.type == KMAC_TEXT && !n->value.text) {
        // The buffer went to the element; the node shares it.
        int index = subscript_of(target);
        if (index >= 0 && index < var->count()) n->value.text = var->elements[static_cast<std::size_t>(index)].text;
    }
}

}  // namespace

namespace {

inline bool is_operator_kind(int k) { return (k >= KT_PLUS && k <= KT_COLON) || (k >= KT_NOT && k <= KT_DIV_ASSIGN); }

}  // namespace

void kmac_evaluate(KmacToken* n) {
    if (!n) return;
    switch (n->kind) {
    case KT_INTEGER:
    case KT_REAL:
    case KT_TEXT: return;  // literals keep the value the lexer gave them
    case KT_NAME:
        n->value.reset();
        if (n->right) evaluate_operand(n->right);
        load_from(token_variable(n), n, subscript_of(n));
        return;
    case KT_CALL:
        // The dispatcher resets the node's value (and may reuse its text).
        for (KmacToken* a = n->right; a; a = a->next) evaluate_operand(a);
        kmac_call_builtin(n);
        // The arguments are not read again: they let go of the texts they
        // share with variables, which may then grow in place.
        for (KmacToken* a = n->right; a; a = a->next)
            if (a->kind == KT_NAME && a->value.text) a->value.text.reset();
        return;
    case KT_ASSIGN:
        if (n->left && n->right) {
            evaluate_assign(n);
            return;
        }
        break;
    case KT_ADD_ASSIGN:
    case KT_SUB_ASSIGN:
    case KT_MUL_ASSIGN:
    case KT_DIV_ASSIGN:
        if (n->left && n->right) {
            evaluate_update(n);
            return;
        }
        break;
    default: break;
    }
    if (!is_operator_kind(n->kind)) {
        n->value.reset();  // empty group, comma, keyword: the number 0
        return;
    }
    if (n->left) evaluate_operand(n->left);
    if (!n->right) {
        n->value.reset();
        return;
    }
    evaluate_operand(n->right);
    if (numbers_quickly(n)) return;
    n->value.reset();
    apply_operator(n);
}

}  // namespace kmac
