// Animation records and trend bases in their byte form (lumtrend.h).
#include "platform/lumtrend/lumtrend.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/lumdb/lumdb.h"

namespace {

// Stands in the first byte of each record; head_ok refuses any other value.
constexpr uint8_t kVersion = 1;
constexpr int kFirst = RecordType::RAVONA_ANIMATION_STATE;  // 202
constexpr int kTrendBase = RecordType::RAVONA_TREND_BASE;   // 207
// The head is the version, the type less 200 and two zero bytes.
constexpr size_t kHead = 4;
// Limits the row count read from a record before memory is taken for it.
constexpr int32_t kMaxRows = 100000;

// Builds a record byte by byte, lowest byte first, so the form does not depend on the machine. The
// constructor writes the head: type 203 starts with 1, 3, 0, 0.
struct Out {
    std::vector<unsigned char> b;
    explicit Out(int type) : b{kVersion, static_cast<unsigned char>(type - 200), 0, 0} {}
    // The unsigned cast gives negative values a fixed pattern: -2 is written as FE FF FF FF.
    void i32(int32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(static_cast<uint32_t>(v) >> (8 * i)));
    }
    // Stores the bit pattern and not a printed number, so the value comes back exactly.
    void real(double v) {
        uint64_t u;
        std::memcpy(&u, &v, 8);
        for (int i = 0; i < 8; ++i) b.push_back(static_cast<unsigned char>(u >> (8 * i)));
    }
    // Writes a two-byte length and then the bytes without a terminator. A null text is written
    // like an empty one and is read back as empty; a text of 70000 bytes is cut to 65535.
    void text(const char* t) {
        const size_t n = t ? std::strlen(t) : 0;
        const uint16_t len = static_cast<uint16_t>(n > 0xFFFF ? 0xFFFF : n);
        b.push_back(static_cast<unsigned char>(len));
        b.push_back(static_cast<unsigned char>(len >> 8));
        if (len) b.insert(b.end(), t, t + len);
    }
};

// Reads what Out wrote, from bytes it does not own. Once a read fails, ok stays false and later
// reads give zero or null without moving, so decode can read a whole record and test once at the
// end.
struct In {
    const unsigned char* p;
    size_t left;
    bool ok = true;
    bool need(size_t n) {
        if (!ok || left < n) ok = false;
        return ok;
    }
    int32_t i32() {
        if (!need(4)) return 0;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
        p += 4;
        left -= 4;
        return static_cast<int32_t>(v);
    }
    double real() {
        if (!need(8)) return 0;
        uint64_t u = 0;
        for (int i = 0; i < 8; ++i) u |= static_cast<uint64_t>(p[i]) << (8 * i);
        p += 8;
        left -= 8;
        double v;
        std::memcpy(&v, &u, 8);
        return v;
    }
    // The result is allocated with malloc and belongs to the caller. The bytes 2, 0, 41, 42 (the
    // last two in hexadecimal) give "AB"; length 0 gives an allocated empty text, so null is left
    // for failure.
    char* text() {
        if (!need(2)) return nullptr;
        const size_t n = static_cast<size_t>(p[0]) | (static_cast<size_t>(p[1]) << 8);
        p += 2;
        left -= 2;
        // A text holds no zero byte: one that does is damaged.
        if (!need(n) || std::memchr(p, 0, n)) {
            ok = false;
            return nullptr;
        }
        char* t = static_cast<char*>(std::malloc(n + 1));
        if (!t) {
            ok = false;
            return nullptr;
        }
        std::memcpy(t, p, n);
        t[n] = 0;
        p += n;
        left -= n;
        return t;
    }
};

template <typename T>
T* fresh() {
    // The parentheses matter: without them, members that have no initialiser would be left
    // undefined, and the free functions and later readers depend on their values.
    return new T();
}

// Rows come from new[] and their texts from malloc, so each is released in its own way. Null rows
// are accepted whatever the count.
void free_rows(AniItem* rows, int count) {
    for (int i = 0; rows && i < count; ++i) {
        std::free(rows[i].condition);
        std::free(rows[i].shown);
    }
    delete[] rows;
}

void free_rectangle(AniRectangle* r) {
    if (!r) return;
    for (char* t : {r->expression, r->expression2, r->lower_left, r->upper_right, r->lower_left2, r->upper_right2})
        std::free(t);
    delete r;
}

void free_variable(AniVariable* v) {
    if (!v) return;
    std::free(v->variable);
    std::free(v->format);
    delete v;
}

void free_trend(AniTrendLink* t) {
    if (!t) return;
    std::free(t->base);
    std::free(t->dataset);
    delete t;
}

std::vector<unsigned char> encode_state(const AniState& s) {
    Out o(202);
    o.i32(s.default_colour);
    o.i32(s.reverse);
    return o.b;
}

// The order of the fields is the format and must stay the same as in case 203 of decode. With all
// texts empty the record has 4 + 12 + 96 + 8 = 120 bytes.
std::vector<unsigned char> encode_rectangle(const AniRectangle& r) {
    Out o(203);
    for (const char* t : {r.expression, r.expression2, r.lower_left, r.upper_right, r.lower_left2, r.upper_right2})
        o.text(t);
    for (const double* c : {r.corners1, r.corners2, r.corners3})
        for (int i = 0; i < 4; ++i) o.real(c[i]);
    o.i32(r.has_third);
    o.i32(r.colour);
    return o.b;
}

// The count goes first so that the reader knows how many rows follow. A row with two empty texts
// takes 24 bytes.
std::vector<unsigned char> encode_rows(const AniItem* rows, int count) {
    Out o(204);
    o.i32(count);
    for (int i = 0; i < count; ++i) {
        const AniItem& a = rows[i];
        o.i32(a.value);
        o.i32(a.match);
        o.i32(a.count);
        o.text(a.condition);
        o.text(a.shown);
        o.i32(a.colour);
        o.i32(a.colour2);
    }
    return o.b;
}

std::vector<unsigned char> encode_variable(const AniVariable& v) {
    Out o(205);
    o.text(v.variable);
    o.text(v.format);
    o.i32(v.default_colour);
    o.i32(v.reverse);
    return o.b;
}

std::vector<unsigned char> encode_trend(const AniTrendLink& t) {
    Out o(206);
    o.text(t.base);
    o.text(t.dataset);
    o.i32(t.value);
    return o.b;
}

std::vector<unsigned char> encode_base(const TrendBase& t) {
    Out o(207);
    o.text(t.name);
    for (double v : t.box) o.real(v);
    o.real(t.span);
    o.real(t.factor);
    o.text(t.low);
    o.text(t.high);
    o.i32(t.flag);
    return o.b;
}

// The length is tested before the bytes are touched. The second byte must agree with the requested
// type, so a record filed under another type is refused.
bool head_ok(int type, const unsigned char* bytes, int length) {
    return bytes && length >= static_cast<int>(kHead) && bytes[0] == kVersion && bytes[1] == type - 200 &&
           bytes[2] == 0 && bytes[3] == 0;
}

// Types 202 to 206 go to into, 207 to base. Each record is read into a new object that replaces
// the old part only after the whole record proved good, so a failure leaves the target as it was.
bool decode(int type, const unsigned char* bytes, int length, AniData* into, TrendBase* base) {
    if (!head_ok(type, bytes, length)) return false;
    In in{bytes + kHead, static_cast<size_t>(length) - kHead};
    switch (type) {
    case 202: {
        auto* s = fresh<AniState>();
        s->default_colour = in.i32();
        s->reverse = in.i32();
        // Bytes left over count as damage, just like missing ones.
        if (!in.ok || in.left || !into) {
            delete s;
            return false;
        }
        delete into->state;
        into->state = s;
        return true;
    }
    case 203: {
        auto* r = fresh<AniRectangle>();
        char** texts[] = {&r->expression,  &r->expression2, &r->lower_left,
                          &r->upper_right, &r->lower_left2, &r->upper_right2};
        // Texts after a failed read become null, which free accepts, so a half-read rectangle can
        // be released as usual.
        for (char** t : texts) *t = in.text();
        for (double* c : {r->corners1, r->corners2, r->corners3})
            for (int i = 0; i < 4; ++i) c[i] = in.real();
        r->has_third = in.i32();
        r->colour = in.i32();
        if (!in.ok || in.left || !into) {
            free_rectangle(r);
            return false;
        }
        free_rectangle(into->rectangle);
        into->rectangle = r;
        return true;
    }
    case 204: {
        const int32_t n = in.i32();
        // The count is checked before the allocation it controls. Zero is valid and gives an array
        // that is empty but not null, so rvWriteAniData will store the record again.
        if (!in.ok || n < 0 || n > kMaxRows || !into) return false;
        auto* rows = new AniItem[static_cast<size_t>(n)]();
        // Stops at the first failed row; the rows behind it still hold the null texts of the
        // initialised array, so free_rows can go over all n.
        for (int i = 0; i < n && in.ok; ++i) {
            AniItem& a = rows[i];
            a.value = in.i32();
            a.match = in.i32();
            a.count = in.i32();
            a.condition = in.text();
            a.shown = in.text();
            a.colour = in.i32();
            a.colour2 = in.i32();
        }
        if (!in.ok || in.left) {
            free_rows(rows, n);
            return false;
        }
        // The old array must go with its own old count, so the new count is set only afterwards.
        free_rows(into->rows, into->row_count);
        into->rows = rows;
        into->row_count = n;
        return true;
    }
    case 205: {
        auto* v = fresh<AniVariable>();
        v->variable = in.text();
        v->format = in.text();
        v->default_colour = in.i32();
        v->reverse = in.i32();
        if (!in.ok || in.left || !into) {
            free_variable(v);
            return false;
        }
        free_variable(into->variable);
        into->variable = v;
        return true;
    }
    case 206: {
        auto* t = fresh<AniTrendLink>();
        t->base = in.text();
        t->dataset = in.text();
        t->value = in.i32();
        if (!in.ok || in.left || !into) {
            free_trend(t);
            return false;
        }
        free_trend(into->trend);
        into->trend = t;
        return true;
    }
    case 207: {
        if (!base) return false;
        TrendBase t;
        t.name = in.text();
        for (double& v : t.box) v = in.real();
        t.span = in.real();
        t.factor = in.real();
        t.low = in.text();
        t.high = in.text();
        t.flag = in.i32();
        if (!in.ok || in.left) {
            // The local base has nothing that frees its texts by itself.
            std::free(t.name);
            std::free(t.low);
            std::free(t.high);
            return false;
        }
        // The old texts are freed, then the copy hands the new ones to base. On entry these fields
        // must therefore be null or come from malloc.
        std::free(base->name);
        std::free(base->low);
        std::free(base->high);
        *base = t;
        return true;
    }
    default: return false;
    }
}

}  // namespace

// Allocates with malloc because the free functions here release texts with free; use it for texts
// placed in these structures. Null gives null, also when memory runs out.
char* rvCopyText(const char* text) {
    if (!text) return nullptr;
    const size_t n = std::strlen(text);
    char* t = static_cast<char*>(std::malloc(n + 1));
    if (t) std::memcpy(t, text, n + 1);
    return t;
}

// Returns 1 on success. Parts already in the target are freed when replaced, so its pointers must
// be valid or null.
int rvDecodeRecord(int type, const unsigned char* bytes, int length, AniData* into, TrendBase* base) {
    return decode(type, bytes, length, into, base) ? 1 : 0;
}

// Gathers the records 202 to 206 of an entity into one object, which the caller releases with
// rvFreeAniData. A damaged record is passed over as if absent. ANI_STORED gives null when nothing
// could be read; other kinds still return an object.
AniData* rvReadAniData(DrawingContext* d, int entity, int kind) {
    if (!d || dbEntityType(d, entity) < 0) return nullptr;
    auto* a = new AniData();
    bool any = false;
    for (int type = kFirst; type < kTrendBase; ++type) {
        int length = 0;
        const unsigned char* data = dbGetSrecData(d, entity, type, 0, 1, &length);
        // No base is needed here, as the loop ends before the trend base type.
        if (data && decode(type, data, length, a, nullptr)) any = true;
    }
    if (!any && kind == ANI_STORED) {
        delete a;
        return nullptr;
    }
    // Adds the part that the kind asks for if the entity had none, so the caller can fill it in
    // directly. Stored parts are kept.
    switch (kind) {
    case ANI_VARIABLE:
        if (!a->variable) a->variable = fresh<AniVariable>();
        break;
    case ANI_GRAPHIC:
        if (!a->state) a->state = fresh<AniState>();
        break;
    case ANI_RECTANGLE:
        if (!a->rectangle) a->rectangle = fresh<AniRectangle>();
        break;
    case ANI_TREND:
        if (!a->trend) a->trend = fresh<AniTrendLink>();
        break;
    default: break;
    }
    return a;
}

// Makes the stored records mirror ani: all are encoded first, then the old ones are deleted and
// the new ones added. A part that is null in ani therefore vanishes from the entity. The trend
// base, type 207, is not touched.
int rvWriteAniData(DrawingContext* d, int entity, const AniData* ani) {
    if (!d || !ani || dbEntityType(d, entity) < 0) return 0;
    std::vector<std::pair<int, std::vector<unsigned char>>> parts;
    if (ani->state) parts.emplace_back(202, encode_state(*ani->state));
    if (ani->rectangle) parts.emplace_back(203, encode_rectangle(*ani->rectangle));
    // A count without an array is written as zero rows, since encode_rows would otherwise follow a
    // null pointer.
    if (ani->rows || ani->row_count > 0)
        parts.emplace_back(204, encode_rows(ani->rows, ani->rows ? ani->row_count : 0));
    if (ani->variable) parts.emplace_back(205, encode_variable(*ani->variable));
    if (ani->trend) parts.emplace_back(206, encode_trend(*ani->trend));
    // Deleting repeats until nothing is left of the type, so several records of one type all go.
    for (int type = kFirst; type < kTrendBase; ++type)
        while (dbDeleteSrec(d, entity, type, 0, 1)) {
        }
    for (const auto& [type, bytes] : parts)
        if (!dbAddSrec(d, entity, type, 0, static_cast<int>(bytes.size()), bytes.data())) return 0;
    return 1;
}

int rvRemoveAniData(DrawingContext* d, int entity) {
    if (!d || dbEntityType(d, entity) < 0) return 0;
    // The bound includes type 207, so unlike rvWriteAniData this also removes a trend base.
    for (int type = kFirst; type <= kTrendBase; ++type)
        while (dbDeleteSrec(d, entity, type, 0, 1)) {
        }
    return 1;
}

void rvFreeAniData(AniData* ani) {
    if (!ani) return;
    // row_count must agree with the array, as it decides how many rows have their texts freed.
    free_rows(ani->rows, ani->row_count);
    delete ani->state;
    free_variable(ani->variable);
    free_rectangle(ani->rectangle);
    free_trend(ani->trend);
    delete ani;
}

// With two rows, three are allocated, the two are copied, the third is returned zeroed and the
// count becomes 3. The array is replaced on each call, so a reference from an earlier call is no
// longer valid.
AniItem& rvAppendAniItem(AniData* ani) {
    auto* rows = new AniItem[static_cast<size_t>(ani->row_count) + 1]();
    for (int i = 0; i < ani->row_count; ++i) rows[i] = ani->rows[i];
    // Only the array goes: the copied rows now hold the same text pointers, and free_rows would
    // destroy them.
    delete[] ani->rows;
    ani->rows = rows;
    return rows[ani->row_count++];
}

// Returns a new object for rvFreeTrendBase, or null when the record is absent or damaged.
TrendBase* rvReadTrendBase(DrawingContext* d, int symbol) {
    if (!d) return nullptr;
    int length = 0;
    const unsigned char* data = dbGetSrecData(d, symbol, kTrendBase, 0, 1, &length);
    if (!data) return nullptr;
    auto* t = new TrendBase();
    if (!decode(kTrendBase, data, length, nullptr, t)) {
        delete t;
        return nullptr;
    }
    return t;
}

// Encodes first, then replaces every stored base of the symbol by this one. The caller keeps
// ownership of base.
int rvWriteTrendBase(DrawingContext* d, int symbol, const TrendBase* base) {
    if (!d || !base || dbEntityType(d, symbol) < 0) return 0;
    const std::vector<unsigned char> bytes = encode_base(*base);
    while (dbDeleteSrec(d, symbol, kTrendBase, 0, 1)) {
    }
    return dbAddSrec(d, symbol, kTrendBase, 0, static_cast<int>(bytes.size()), bytes.data());
}

// Frees the texts before the structure that holds them, and accepts null.
void rvFreeTrendBase(TrendBase* base) {
    if (!base) return;
    std::free(base->name);
    std::free(base->low);
    std::free(base->high);
    delete base;
}
