// The variable store (variables keyed by scope level and name, with a
// one-entry cache) and the evaluator of expression trees.
#include "macro/kmac.h"
#include "macro/kmac_detail.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <map>
#include <string_view>

namespace kmac {

// ---------------------------------------------------------------------------
// Values

namespace {

std::string format_c(const char* format, double value)
{
    char buf[512];
    kmac_in_c_locale([&] { return std::snprintf(buf, sizeof buf, format, value); });
    return buf;
}

}  // namespace

KmacTextRef kmac_make_text(const char* text, std::size_t length)
{
    auto t = std::make_shared<KmacText>();
    t->bytes.assign(length + 1, 0);
    if (text && length) std::memcpy(t->bytes.data(), text, length);
    return t;
}

KmacTextRef kmac_make_text(const char* text)
{
    return kmac_make_text(text, text ? std::strlen(text) : 0);
}

int32_t kmac_truncate(double real)
{
    if (std::isnan(real)) return 0;
    if (real >= 2147483647.0) return INT32_MAX;
    if (real <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(real);
}

KmacValue kmac_number(double real)
{
    KmacValue v;
    v.x = real;
    v.integer = kmac_truncate(real);
    return v;
}

KmacValue kmac_integer(int32_t integer)
{
    KmacValue v;
    v.integer = integer;
    v.x = integer;
    return v;
}

KmacValue kmac_location(double x, double y)
{
    KmacValue v;
    v.type = KMAC_LOCATION;
    v.x = x;
    v.y = y;
    v.integer = kmac_truncate(x);
    return v;
}

KmacValue kmac_text_value(const char* text)
{
    KmacValue v;
    v.type = KMAC_TEXT;
    v.text = kmac_make_text(text);
    return v;
}

std::string kmac_format_g(double value) { return format_c("%g", value); }
std::string kmac_format_f(double value) { return format_c("%f", value); }

double kmac_text_to_real(const char* text)
{
    if (!text) return 0.0;
    return strtod_l(text, nullptr, kmac_c_locale());
}

// ---------------------------------------------------------------------------
// The store

namespace {

struct Key {
    int level;
    std::string name;
};
struct KeyLess {
    using is_transparent = void;
    static int compare(int la, std::string_view na, int lb, std::string_view nb)
    {
        if (la != lb) return la < lb ? -1 : 1;
        return na.compare(nb);
    }
    bool operator()(const Key& a, const Key& b) const { return compare(a.level, a.name, b.level, b.name) < 0; }
    bool operator()(const Key& a, const std::pair<int, std::string_view>& b) const
    {
        return compare(a.level, a.name, b.first, b.second) < 0;
    }
    bool operator()(const std::pair<int, std::string_view>& a, const Key& b) const
    {
        return compare(a.first, a.second, b.level, b.name) < 0;
    }
};

std::map<Key, KmacVariable, KeyLess> store;
KmacVariable* cache = nullptr;
int scope_level = 1;

int subscript_of(const KmacToken* token)
{
    const KmacToken* s = token->right;
    if (s && s->value.type == KMAC_NUMBER) return s->value.integer;
    return 0;
}

}  // namespace

void kmac_set_scope_level(int level) { scope_level = level; }
int kmac_scope_level() { return scope_level; }

KmacVariable* kmac_find_variable(const std::string& name)
{
    if (cache && cache->level == scope_level && cache->name == name) return cache;
    auto it = store.find(std::pair<int, std::string_view>(scope_level, name));
    if (it == store.end()) return nullptr;
    cache = &it->second;
    return cache;
}

void kmac_store_variable(KmacToken* name, const KmacValue& value, int index)
{
    // The store has no element before 0, and no array grows without bound.
    if (index < 0 || index >= kmac_max_elements) return;
    KmacVariable* var = kmac_find_variable(name->name);
    std::size_t need = static_cast<std::size_t>(index) + 1;
    if (var) {
        if (var->type != value.type) {
            var->elements.clear();
            var->type = value.type;
        }
        if (var->elements.size() < need) var->elements.resize(need);
    } else {
        auto [it, added] = store.try_emplace(Key{scope_level, name->name});
        var = &it->second;
        var->level = scope_level;
        var->name = name->name;
        var->type = value.type;
        var->elements.resize(need);
        cache = var;
    }
    KmacValue& e = var->elements[static_cast<std::size_t>(index)];
    switch (value.type) {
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
        if (value.text) e.text = kmac_make_text(value.text->c_str());
        else e.text.reset();
        break;
    case KMAC_HANDLE:
        e.integer = value.integer;
        break;
    default:
        break;
    }
}

void kmac_assign(KmacToken* name, const KmacValue& value)
{
    kmac_store_variable(name, value, subscript_of(name));
}

int kmac_load_element(KmacToken* token, int index)
{
    KmacVariable* var = kmac_find_variable(token->name);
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
        v.y = e.y;
    }
    v.text = e.text;
    v.type = var->type;
    return 1;
}

void kmac_load_variable(KmacToken* token)
{
    kmac_load_element(token, subscript_of(token));
}

int kmac_variable_count(const std::string& name)
{
    KmacVariable* var = kmac_find_variable(name);
    return var ? var->count() : 0;
}

void kmac_copy_argument(KmacToken* target, KmacToken* source, int direction, int level)
{
    int source_level = level + (direction < 0 ? -1 : 1);
    kmac_set_scope_level(source_level);
    int n = kmac_variable_count(source->name);
    if (n < 1) n = 1;
    for (int k = 0; k < n; ++k) {
        kmac_set_scope_level(source_level);
        source->value.reset();
        kmac_load_element(source, k);
        kmac_set_scope_level(level);
        kmac_store_variable(target, source->value, k);
    }
    kmac_set_scope_level(level);
}

void kmac_clear_variable(KmacVariable* variable)
{
    if (variable) variable->elements.clear();
}

void kmac_free_variables()
{
    cache = nullptr;
    store.clear();
}

void kmac_forget_cached_variable() { cache = nullptr; }

// ---------------------------------------------------------------------------
// The evaluator

namespace {

KmacValue truth(bool b) { return kmac_integer(b ? 1 : 0); }

KmacValue null_handle()
{
    KmacValue v;
    v.type = KMAC_HANDLE;
    return v;
}

KmacValue empty_text()
{
    KmacValue v;
    v.type = KMAC_TEXT;
    return v;
}

bool is(const KmacValue& v, int type) { return v.type == type; }

// The arithmetic operators "+", "-", "*", "/" (also for the assignment forms).
KmacValue arithmetic(int op, const KmacValue& l, const KmacValue& r)
{
    bool nn = is(l, KMAC_NUMBER) && is(r, KMAC_NUMBER);
    bool ll = is(l, KMAC_LOCATION) && is(r, KMAC_LOCATION);
    bool ln = is(l, KMAC_LOCATION) && is(r, KMAC_NUMBER);
    if (is(l, KMAC_TEXT) && is(r, KMAC_TEXT)) {
        if (op != KT_PLUS) return empty_text();
        if (std::strlen(l.chars()) + std::strlen(r.chars()) > kmac_max_text) return KmacValue();
        std::string s = l.chars();
        s += r.chars();
        KmacValue v;
        v.type = KMAC_TEXT;
        v.text = kmac_make_text(s.data(), s.size());
        return v;
    }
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
    default:
        break;
    }
    return KmacValue();
}

// Equality of the pairs "==" and "!=" compare; -1 for a pair they do not.
int equality(const KmacValue& l, const KmacValue& r)
{
    if (is(l, KMAC_HANDLE) || is(r, KMAC_HANDLE)) {
        const KmacValue& h = is(l, KMAC_HANDLE) ? l : r;
        const KmacValue& o = is(l, KMAC_HANDLE) ? r : l;
        if (is(o, KMAC_HANDLE)) return h.integer == o.integer;
        return h.integer == 0 && is(o, KMAC_NUMBER) && o.x == 0.0;
    }
    if (is(l, KMAC_NUMBER) && is(r, KMAC_NUMBER)) return l.x == r.x;
    if (is(l, KMAC_TEXT) && is(r, KMAC_TEXT)) return std::strcmp(l.chars(), r.chars()) == 0;
    if (is(l, KMAC_TEXT) && is(r, KMAC_NUMBER)) return kmac_text_to_real(l.chars()) == r.x;
    if (is(l, KMAC_NUMBER) && is(r, KMAC_TEXT)) return l.x == kmac_text_to_real(r.chars());
    if (is(l, KMAC_LOCATION) && is(r, KMAC_LOCATION)) return l.x == r.x && l.y == r.y;
    return -1;
}

// Order of the pairs the relational operators compare: <0, 0, >0; 2 for none.
int order(const KmacValue& l, const KmacValue& r, bool& comparable)
{
    comparable = true;
    auto sign = [](double a, double b) { return a < b ? -1 : (a > b ? 1 : 0); };
    if (is(l, KMAC_NUMBER) && is(r, KMAC_NUMBER)) return sign(l.x, r.x);
    if (is(l, KMAC_TEXT) && is(r, KMAC_TEXT)) return std::strcmp(l.chars(), r.chars());
    if (is(l, KMAC_TEXT) && is(r, KMAC_NUMBER)) return sign(kmac_text_to_real(l.chars()), r.x);
    if (is(l, KMAC_NUMBER) && is(r, KMAC_TEXT)) return sign(l.x, kmac_text_to_real(r.chars()));
    comparable = false;
    return 0;
}

bool is_literal(int kind) { return kind == KT_INTEGER || kind == KT_REAL || kind == KT_TEXT; }

}  // namespace

void kmac_evaluate(KmacToken* n)
{
    if (!n || is_literal(n->kind)) return;
    bool op = kmac_is_operator(n);
    if (op) {
        if (n->left) kmac_evaluate(n->left);
        if (n->right) kmac_evaluate(n->right);
    }
    n->value.reset();
    switch (n->kind) {
    case KT_CALL:
        for (KmacToken* a = n->right; a; a = a->next) kmac_evaluate(a);
        kmac_call_builtin(n);
        return;
    case KT_NAME:
        if (n->right) kmac_evaluate(n->right);
        kmac_load_variable(n);
        return;
    default:
        break;
    }
    if (!op || !n->right) return;
    static const KmacValue none;
    const KmacValue& r = n->right->value;
    const KmacValue& l = n->left ? n->left->value : none;
    bool unary = n->left == nullptr;
    bool nn = is(l, KMAC_NUMBER) && is(r, KMAC_NUMBER);
    KmacValue& v = n->value;
    switch (n->kind) {
    case KT_PLUS: case KT_MINUS:
        if (unary) {
            if (is(r, KMAC_NUMBER)) v = n->kind == KT_PLUS ? r : kmac_number(-r.x);
            else if (is(r, KMAC_LOCATION)) v = n->kind == KT_PLUS ? r : kmac_location(-r.x, -r.y);
            break;
        }
        v = arithmetic(n->kind, l, r);
        break;
    case KT_TIMES: case KT_DIVIDE:
        if (!unary) v = arithmetic(n->kind, l, r);
        break;
    case KT_EQ: case KT_NE: {
        int e = unary ? -1 : equality(l, r);
        if (e >= 0) v = truth(n->kind == KT_EQ ? e == 1 : e == 0);
        break;
    }
    case KT_GT: case KT_LT: case KT_GE: case KT_LE: {
        if (unary) break;
        bool comparable = false;
        int o = order(l, r, comparable);
        if (!comparable) break;
        bool result = n->kind == KT_GT ? o > 0 : n->kind == KT_LT ? o < 0 : n->kind == KT_GE ? o >= 0 : o <= 0;
        v = truth(result);
        break;
    }
    case KT_AND: if (nn) v = truth(l.integer != 0 && r.integer != 0); break;
    case KT_OR: if (nn) v = truth(l.integer != 0 || r.integer != 0); break;
    case KT_BITOR: if (nn) v = kmac_integer(l.integer | r.integer); break;
    case KT_BITAND: if (nn) v = kmac_integer(l.integer & r.integer); break;
    case KT_COLON: v = nn ? kmac_location(l.x, r.x) : kmac_location(0.0, 0.0); break;
    case KT_NOT:
        switch (r.type) {
        case KMAC_TEXT: v = truth(r.chars()[0] == 0); break;
        case KMAC_LOCATION: v = truth(r.x == 0.0 && r.y == 0.0); break;
        case KMAC_NUMBER: v = truth(r.x == 0.0); break;
        case KMAC_HANDLE: v = truth(r.integer == 0); break;
        default: break;
        }
        break;
    case KT_COMPLEMENT: if (is(r, KMAC_NUMBER)) v = kmac_integer(~r.integer); break;
    case KT_ASSIGN:
        if (!n->left) break;
        kmac_assign(n->left, r);
        n->left->value.reset();
        kmac_load_variable(n->left);
        v = n->left->value;
        break;
    case KT_ADD_ASSIGN: case KT_SUB_ASSIGN: case KT_MUL_ASSIGN: case KT_DIV_ASSIGN: {
        if (!n->left) break;
        static const int base[] = {KT_PLUS, KT_MINUS, KT_TIMES, KT_DIVIDE};
        v = arithmetic(base[n->kind - KT_ADD_ASSIGN], l, r);
        kmac_assign(n->left, v);
        break;
    }
    default:
        break;
    }
}

}  // namespace kmac
