// Layers and depths: naming layers and layer sets, the current layer and
// depth, layer colours, the visible layers and depths, their listings, and
// moving entities to another layer or depth.
//
// The drawing context's layer table (bit 15 visible, the low bits the
// colour) and depth_visible are the one state; the layer tool works on the
// same table and is refreshed after every change made here.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cmdproc/console.h"
#include "cmdproc/context.h"
#include "cmdproc/commands.h"
#include "cmdkit/cmdkit.h"
#include "cmdproc/msg_ids.h"
#include "cmdproc/option_ids.h"
#include "idents/idents.h"
#include "objects/objcommon.h"
#include "objects/objects.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumsys/lumsys.h"
#include "ui/display.h"
#include "ui/layertool.h"

using cmd::ctx;
using objects::first_option;
using objects::Pick;

namespace {

// End codes.
enum : int {
    END_NO_DEPTH_TARGET = 3,
    END_EMPTY = 9,
    END_NO_LAYER_NAME = 15,
    END_NO_LAYER_SET = 16,
};

// Ends the command with its own end code and a message that quotes the name, a null name as empty
// text. It does not return, so the callers go on only with a layer that was found.
[[noreturn]] void no_such_layer(const char* name) {
    abort_not_found(END_NO_LAYER_NAME, "app_msg", msg::app::layer_not_defined, name ? name : "");
}

constexpr int kManyEntities = 10000;

// Also the number of depth entries, since -128 to 127 are 256 values. BitSet, the layer loops and
// the depth loops share it.
constexpr int kLayerCount = 256;
constexpr int kDepthBase = 128;  // depth d is entry d + 128
// Depth -128 is entry 0, depth 0 is entry 128 and depth 127 is entry 255, so a depth within these
// limits gives a valid index.
constexpr int kMinDepth = -128;
constexpr int kMaxDepth = 127;
constexpr uint16_t kLayerVisible = 0x8000;
// Used both to read the colour and, in echolay, to clear the visible bit while the colour stays.
constexpr uint16_t kLayerColour = 0x7FFF;
constexpr int kCycleColours = 31;   // colours 1 to 31 when cycling
constexpr int kListedColours = 32;  // listlay lists colours 0 to 31

// Echo Layer and Echo Depth share the reader of their common options, named
// as Echo Layer names them.
static_assert(opt::echdep::list == opt::echolay::list && opt::echdep::add == opt::echolay::add &&
              opt::echdep::remove == opt::echolay::remove && opt::echdep::all == opt::echolay::all &&
              opt::echdep::none == opt::echolay::none && opt::echdep::pick == opt::echolay::pick);

// A 256-bit work set, bit n of word n / 16.
struct BitSet {
    // Copied as a whole to and from LayerSet::bits and handed to layer_set_add, so the size and
    // bit order must stay those of the stored record. Number 37, for example, is bit 5 of word 2.
    uint16_t words[16] = {};
    // A number outside 0 to 255 is simply no member, and set ignores one, so callers may pass a
    // sum such as depth plus base without checking it first.
    bool has(int n) const { return n >= 0 && n < kLayerCount && (words[n / 16] >> (n % 16)) & 1u; }
    void set(int n) {
        if (n >= 0 && n < kLayerCount) words[n / 16] = static_cast<uint16_t>(words[n / 16] | (1u << (n % 16)));
    }
};

bool layer_visible(int layer) { return ctx()->layer_table[layer] & kLayerVisible; }
int layer_colour(int layer) { return ctx()->layer_table[layer] & kLayerColour; }
// The colour is cut to its 15 bits and the visible bit is taken from the old entry, so recolouring
// can neither show nor hide a layer.
void set_layer_colour(int layer, int colour) {
    uint16_t& entry = ctx()->layer_table[layer];
    entry = static_cast<uint16_t>((entry & kLayerVisible) | (colour & kLayerColour));
}

// A copy taken now: the echo commands combine it with their lists while the table itself is still
// unchanged.
BitSet visible_layers() {
    BitSet s;
    for (int l = 0; l < kLayerCount; ++l)
        if (layer_visible(l)) s.set(l);
    return s;
}
// Bit i stands for depth i - 128, the same shift that kDepthBase gives to depths read from a list
// or from an entity.
BitSet visible_depths() {
    BitSet s;
    for (int i = 0; i < kLayerCount; ++i)
        if (depth_visible[i]) s.set(i);
    return s;
}

// Starts from an empty set, so the result holds the list alone. `base` is 0 for layers and
// kDepthBase for depths, which puts listed depths on the same entry numbers as visible_depths.
BitSet list_set(const ValueNode* node, int base) {
    BitSet s;
    layer_set_add(node, s.words, base);
    return s;
}

// The layers that hold at least one ordinary entity.
BitSet used_layers() {
    // Walks the whole drawing, from entity 0 until dbNextEntity gives 0 again, so its cost grows
    // with the drawing. Callers take the set once before their loops.
    BitSet s;
    for (int e = dbNextEntity(ctx(), 0); e; e = dbNextEntity(ctx(), e)) {
        // Entities numbered below the first ordinary one do not make their layer count as used.
        if (e < kFirstOrdinaryEntity) continue;
        s.set(dbEntityLayer(ctx(), e));
    }
    return s;
}

// The layer table shows on screen: masks, attributes, windows and the tool.
void layers_changed(bool attributes) {
    // The mask is reset before the redraw so that the windows are drawn from the table as just
    // changed. echolay passes false for `attributes`, because it touches the visible bits alone
    // and leaves the colours as they were.
    reset_layer_mask();
    if (attributes) set_entity_attributes(-1);
    redraw_all();
    layer_tool_refresh();
}

bool option_given(const ValueNode* values, int option) { return find_option(option, values) != nullptr; }
int int_of(const ValueNode* values, int option) { return option_int(find_option(option, values), 0); }
const char* text_of(const ValueNode* values, int option) { return option_text(find_option(option, values), 0); }

// The layer of a name among the layer names; -1 when none bears it.
int layer_of_name(const char* name, bool nocase) {
    LayerName rec;
    if (!objects::find_named_param(kDrawingParamsLayerName, name, nocase, &rec)) return -1;
    // A stored layer outside the table counts as not found, so a result of 0 or more can index
    // layer_table directly.
    return rec.layer >= 0 && rec.layer < kLayerCount ? rec.layer : -1;
}

// A picked entity for a target: its number, or the command ends (aborted
// with `aborted_code`, empty with ABORT_NORMAL).
int pick_target(int aborted_code) {
    int e = 0;
    // The two cases without a return rely on abort_command not coming back; otherwise an empty
    // pick would run on into the aborted case.
    switch (objects::pick_one_entity(ENTS_EVERY_VIEWPORT, msg::kelda::pick_one_entity, &e)) {
    case Pick::picked: return e;
    case Pick::empty: abort_command(ABORT_NORMAL);
    case Pick::aborted: abort_command(aborted_code);
    }
    abort_command(ABORT_NORMAL);
}

// ---------------------------------------------------------------- deflay

void define_layer_name(const char* name, int layer) {
    // The search ignores case, so defining "WALLS" when "Walls" exists changes that record instead
    // of adding a second one. Only the layer number is replaced, and the stored spelling stays.
    LayerName rec;
    if (int n = objects::find_named_param(kDrawingParamsLayerName, name, true, &rec)) {
        rec.layer = static_cast<int16_t>(layer);
        objects::write_param(kDrawingParamsLayerName, n, rec);
        print_message("app_msg", msg::app::layer_name_definition_modified);
        return;
    }
    // The failed search left `rec` unfilled, so it is cleared before use and no stray bytes get
    // into the drawing.
    std::memset(&rec, 0, sizeof rec);
    objects::copy_name(rec.name, sizeof rec.name, name);
    rec.layer = static_cast<int16_t>(layer);
    objects::add_param(kDrawingParamsLayerName, rec);
}

// Works as define_layer_name does, but under its own sub id, so a layer and a layer set may bear
// the same name without replacing each other.
void define_layer_set(const char* name, const BitSet& set) {
    LayerSet rec;
    if (int n = objects::find_named_param(kDrawingParamsLayerSet, name, true, &rec)) {
        // Only the bits are replaced; the name read with the record is written back as it was.
        std::memcpy(rec.bits, set.words, sizeof rec.bits);
        objects::write_param(kDrawingParamsLayerSet, n, rec);
        print_message("app_msg", msg::app::layer_list_definition_modified);
        return;
    }
    std::memset(&rec, 0, sizeof rec);
    objects::copy_name(rec.name, sizeof rec.name, name);
    std::memcpy(rec.bits, set.words, sizeof rec.bits);
    objects::add_param(kDrawingParamsLayerSet, rec);
}

// Define Layer Name name [Current | Layer n | Visible | List n~m,...]
void deflay(ValueNode* values, char) {
    const char* name = text_of(values, opt::deflay::name);
    if (!name || !ctx()) return;
    // The kind of definition is settled before the name is checked, because the message for a name
    // that is too long says which kind it was meant for.
    const bool names_layer = option_given(values, opt::deflay::current) || option_given(values, opt::deflay::layer);
    const bool names_set = option_given(values, opt::deflay::visible) || option_given(values, opt::deflay::list);
    if (!names_layer && !names_set) return;
    if (!objects::name_fits(name, sizeof(LayerName::name), names_layer ? "layer name" : "layer list name")) return;
    if (option_given(values, opt::deflay::current)) {
        // The number of the current layer is stored, so the name stays with that layer when
        // another becomes current later.
        define_layer_name(name, active_layer);
    } else if (option_given(values, opt::deflay::layer)) {
        int layer = int_of(values, opt::deflay::layer);
        // A layer outside the table ends the command quietly with no record written.
        if (layer < 0 || layer >= kLayerCount) return;
        define_layer_name(name, layer);
    } else if (option_given(values, opt::deflay::visible)) {
        // The layers visible at this moment are stored; showing or hiding layers afterwards does
        // not change the set.
        define_layer_set(name, visible_layers());
    } else {
        define_layer_set(name, list_set(find_option(opt::deflay::list, values), 0));
    }
}

// ---------------------------------------------------------------- sellcol

// Select Colour [One | Cycle | Used | Colour n Layers n~m,...]
void sellcol(ValueNode* values, char) {
    if (!ctx()) return;
    if (option_given(values, opt::sellcol::one)) {
        for (int l = 0; l < kLayerCount; ++l) set_layer_colour(l, 1);
    } else if (option_given(values, opt::sellcol::cycle)) {
        // Layer 0 gets colour 1, layer 30 colour 31, layer 31 colour 1 again, and layer 255 colour
        // 8 (255 % 31 is 7). Colour 0 is not given out.
        for (int l = 0; l < kLayerCount; ++l) set_layer_colour(l, l % kCycleColours + 1);
    } else if (option_given(values, opt::sellcol::used)) {
        const BitSet used = used_layers();
        int counter = 1;
        for (int l = 0; l < kLayerCount; ++l) {
            // The counter moves on only after a used layer, so unused layers share the colour of
            // the next used one. With layers 2 and 5 used, layers 0 to 2 get colour 1, 3 to 5 get
            // 2, and the rest get 3. After colour 31 it starts again at 1.
            set_layer_colour(l, counter);
            if (used.has(l) && ++counter > kCycleColours) counter = 1;
        }
    } else if (option_given(values, opt::sellcol::colour) && option_given(values, opt::sellcol::layers)) {
        const int colour = int_of(values, opt::sellcol::colour);
        const BitSet listed = list_set(find_option(opt::sellcol::layers, values), 0);
        for (int l = 0; l < kLayerCount; ++l)
            if (listed.has(l)) set_layer_colour(l, colour);
    } else {
        // Nothing was changed, so the redraw of the whole drawing below is skipped.
        return;
    }
    // Entities take up the new colours before they are redrawn. The layer mask needs no reset,
    // since set_layer_colour keeps the visible bits.
    set_entity_attributes(-1);
    redraw_all();
    layer_tool_refresh();
}

// ---------------------------------------------------------------- sellay, seldep

// Select Layer [Number n | Name name | Pick] [: entity]
void sellay(ValueNode* values, char) {
    if (!values) abort_command(END_EMPTY);
    int layer = -1;
    // Only the first option of the list decides; seldep, by contrast, looks for its options
    // anywhere in the list.
    switch (first_option(values)) {
    case opt::sellay::number: layer = option_int(values, 0); break;
    case opt::sellay::name:
        layer = layer_of_name(option_text(values, 0), true);
        if (layer < 0) no_such_layer(option_text(values, 0));
        break;
    case opt::sellay::pick: layer = dbEntityLayer(ctx(), pick_target(ABORT_ENTITY_PICK)); break;
    default: abort_command(ABORT_NORMAL);
    }
    // Guards the table index below for a typed number and for the layer of a picked entity alike.
    // The current layer is still unchanged here.
    if (layer < 0 || layer >= kLayerCount) abort_command(ABORT_NORMAL);
    active_layer = layer;
    // The current layer must be visible, so a hidden one is switched on. When it is visible
    // already, the mask reset and the full redraw are saved.
    if (!layer_visible(layer)) {
        ctx()->layer_table[layer] = static_cast<uint16_t>(ctx()->layer_table[layer] | kLayerVisible);
        reset_layer_mask();
        redraw_all();
    }
    // Needed even when no visible bit changed, because the current layer did.
    layer_tool_refresh();
    abort_command(ABORT_NORMAL);
}

// Select Depth [Depth n | Pick | Step n] [: entity]
void seldep(ValueNode* values, char) {
    int depth = 0;
    if (const ValueNode* n = find_option(opt::seldep::depth, values)) {
        depth = option_int(n, 0);
        // A typed depth out of range ends the command, while a step beyond the range is held at
        // its end.
        if (depth < kMinDepth || depth > kMaxDepth) abort_command(ABORT_NORMAL);
    } else if (option_given(values, opt::seldep::pick)) {
        depth = dbEntityDepth(ctx(), pick_target(ABORT_NORMAL));
    } else if (const ValueNode* s = find_option(opt::seldep::step, values)) {
        // The step counts from the current depth and is clamped: at depth 120, Step 20 gives 140
        // and so depth 127.
        const long sum = static_cast<long>(active_depth) + option_int(s, 0);
        depth = static_cast<int>(sum < kMinDepth ? kMinDepth : sum > kMaxDepth ? kMaxDepth : sum);
    } else {
        abort_command(ABORT_NORMAL);
    }
    // Covers the depth of a picked entity too, before it is used as an index into depth_visible.
    if (depth < kMinDepth || depth > kMaxDepth) abort_command(ABORT_NORMAL);
    active_depth = depth;
    // The current depth must be visible, as the current layer must; the mask and the windows
    // follow only when the entry really changes.
    if (!depth_visible[depth + kDepthBase]) {
        depth_visible[depth + kDepthBase] = 1;
        reset_depth_mask();
        redraw_all();
    }
}

// ---------------------------------------------------------------- listlay, listdep

// Prints the set's members as runs (numbers plus `base`) and a newline.
void print_set(const BitSet& s, int base) {
    // The table is one entry longer than the set and its last entry stays 0, so a run that reaches
    // number 255 still has an unset entry after it.
    uint8_t table[kLayerCount + 1] = {};
    for (int n = 0; n < kLayerCount; ++n) table[n] = s.has(n) ? 1 : 0;
    print_layer_set(table, base);
}

// List Layer [Colours] [Used]
void listlay(ValueNode* values, char) {
    if (!ctx()) return;
    char line[64];
    std::snprintf(line, sizeof line, "\n Active layer: %d\n Visible layers: ", active_layer);
    console_print(line);
    print_set(visible_layers(), 0);
    if (option_given(values, opt::listlay::colours)) {
        // Each colour gets its heading even when no layer has it. The layers are taken from the
        // table, whether or not they are visible or hold entities.
        for (int c = 0; c < kListedColours; ++c) {
            std::snprintf(line, sizeof line, " Colour %d\n Layers: ", c);
            console_print(line);
            BitSet s;
            for (int l = 0; l < kLayerCount; ++l)
                if (layer_colour(l) == c) s.set(l);
            print_set(s, 0);
        }
    }
    if (option_given(values, opt::listlay::used)) {
        console_print(" Layers used: ");
        print_set(used_layers(), 0);
    }
}

// List Depth
void listdep(ValueNode*, char) {
    char line[64];
    std::snprintf(line, sizeof line, "\n Active depth: %d\n Visible depths: ", active_depth);
    console_print(line);
    // The negative base turns entry numbers back into depths: entry 130 is printed as depth 2.
    print_set(visible_depths(), -kDepthBase);
}

// ---------------------------------------------------------------- echolay, echdep

// The entities of an echo pick; the command ends when the pick is aborted.
std::vector<int> echo_picks() {
    Picks r = pick_entities_or_end(kManyEntities, ENTS_EVERY_VIEWPORT, msg::kelda::pick_entities_to_echo, nullptr,
                                   {.abort_key = true});
    // The numbers are copied out because the pick result is released when this function returns.
    return std::vector<int>(r->ids, r->ids + r->count);
}

// The work set of an echo command's first option shared by layers and
// depths; false for an option it does not know.
bool common_echo_set(const ValueNode* values, const BitSet& visible, int base, int (*of_entity)(int), BitSet* out) {
    // The callers make sure that `values` is not null. Everything here is in entry numbers: `base`
    // shifts listed numbers and what `of_entity` returns. The current layer or depth is left to
    // the caller to add.
    const ValueNode* first = values;
    switch (first->option_id) {
    case opt::echolay::list: *out = list_set(first, base); return true;
    case opt::echolay::add: {
        *out = list_set(first, base);
        // Add keeps what is visible and joins the list to it.
        for (int n = 0; n < kLayerCount; ++n)
            if (visible.has(n)) out->set(n);
        return true;
    }
    case opt::echolay::remove: {
        const BitSet listed = list_set(first, base);
        *out = BitSet{};
        // Remove keeps the visible entries that the list does not name; naming a hidden one has no
        // effect.
        for (int n = 0; n < kLayerCount; ++n)
            if (visible.has(n) && !listed.has(n)) out->set(n);
        return true;
    }
    case opt::echolay::all:
        for (int n = 0; n < kLayerCount; ++n) out->set(n);
        return true;
    case opt::echolay::none: *out = BitSet{}; return true;
    case opt::echolay::pick: {
        // A value other than 0 hides what was picked, and 0 shows nothing else. With 1, 2 and 3
        // visible and an entity picked on 2, Pick 1 leaves 1 and 3, and Pick 0 leaves 2.
        const bool hide = option_int(first, 0) != 0;
        BitSet picked;
        for (int e : echo_picks()) picked.set(of_entity(e) + base);
        *out = BitSet{};
        for (int n = 0; n < kLayerCount; ++n)
            if (hide ? visible.has(n) && !picked.has(n) : picked.has(n)) out->set(n);
        return true;
    }
    default: return false;
    }
}

// These two give common_echo_set a plain function of the entity alone, which is what its
// `of_entity` pointer takes.
int entity_layer(int e) { return dbEntityLayer(ctx(), e); }
int entity_depth(int e) { return dbEntityDepth(ctx(), e); }

// Echo Layer [List n~m,... | Add n~m,... | Remove n~m,... | Set name | Colour n ... | All | None | Pick 0|1]
//     [: entities]
void echolay(ValueNode* values, char) {
    if (!values) abort_command(END_EMPTY);
    BitSet set;
    if (values->option_id == opt::echolay::set) {
        LayerSet rec;
        // Here the name must match in case, although deflay finds an existing set without regard
        // to case.
        if (!objects::find_named_param(kDrawingParamsLayerSet, option_text(values, 0), false, &rec)) {
            print_message("app_msg", msg::app::layer_list_not_found);
            abort_command(END_NO_LAYER_SET);
        }
        std::memcpy(set.words, rec.bits, sizeof set.words);
    } else if (values->option_id == opt::echolay::colour) {
        // At least one value is read, even when the node reports none. A layer joins the set if
        // its colour equals any of the listed ones.
        const int count = values->count < 1 ? 1 : values->count;
        for (int l = 0; l < kLayerCount; ++l)
            for (int i = 0; i < count; ++i)
                if (layer_colour(l) == option_int(values, i)) set.set(l);
    } else if (!common_echo_set(values, visible_layers(), 0, entity_layer, &set)) {
        abort_command(ABORT_NORMAL);
    }
    // The current layer stays visible whatever was asked, so None leaves exactly this one layer
    // on.
    set.set(active_layer);
    for (int l = 0; l < kLayerCount; ++l) {
        uint16_t& entry = ctx()->layer_table[l];
        entry = static_cast<uint16_t>(set.has(l) ? entry | kLayerVisible : entry & kLayerColour);
    }
    layers_changed(false);
    abort_command(ABORT_NORMAL);
}

// Echo Depth [List n~m,... | Add n~m,... | Remove n~m,... | All | None | Pick 0|1] [: entities]
void echdep(ValueNode* values, char) {
    if (!values) abort_command(END_EMPTY);
    BitSet set;
    // Set and Colour exist for layers only. Like an option the shared reader does not know, they
    // end the command before any depth is changed.
    if (values->option_id == opt::echolay::set || values->option_id == opt::echolay::colour ||
        !common_echo_set(values, visible_depths(), kDepthBase, entity_depth, &set))
        abort_command(ABORT_NORMAL);
    // The current depth stays visible too; depth 0, for example, is entry 128.
    set.set(active_depth + kDepthBase);
    for (int i = 0; i < kLayerCount; ++i) depth_visible[i] = set.has(i) ? 1 : 0;
    reset_depth_mask();
    redraw_all();
    abort_command(ABORT_NORMAL);
}

// ---------------------------------------------------------------- chglay, chgdep

// Symbols that follow their layer or depth (by the flag) are rebuilt.
bool symbol_follows(int e, uint16_t flag) {
    // Anything but a symbol, and a symbol whose parameter record cannot be read, counts as not
    // following, and is then handled like any other entity.
    if (dbEntityType(ctx(), e) != EntityType::SYMBOL) return false;
    SymbolParameters p;
    return recordRead(dbGetSrec(ctx(), e, RecordType::SYMBOL_PARAMETERS, 0, 1), &p) && (p.flags & flag);
}

void rebuild_symbol(int e) {
    // The order matters: the old picture is erased while it still exists, then the symbol is
    // regenerated with its new layer or depth, then drawn.
    redraw_entity(e, REDRAW_ERASE);
    dbRegen(ctx(), e);
    redraw_entity(e, REDRAW_PLAIN);
}

// Calls `move` for every entity picked, while the picks end with ':'.
template <class Move>
void for_each_picked(int flags, Move move) {
    for (;;) {
        Picks r = pick_entities_or_end(kManyEntities, flags, 0, nullptr,
                                       {.aborted = ABORT_ENTITY_PICK, .abort_key = true, .empty_ends = true});
        // The end character and the numbers are taken out before the picks are released, so `move`
        // works on its own list and the next round starts a fresh pick.
        const bool more = r->end == ':';
        std::vector<int> ids(r->ids, r->ids + r->count);
        r.reset();
        for (int e : ids) move(e);
        if (!more) return;
    }
}

// Keeps the layer tool's used layers in step however the command ends.
struct RefreshToolAtEnd {
    RefreshToolAtEnd() = default;
    RefreshToolAtEnd(const RefreshToolAtEnd&) = delete;
    RefreshToolAtEnd& operator=(const RefreshToolAtEnd&) = delete;
    // Being a destructor, this runs when the object's scope is left, whether by a return or by an
    // exception. Copying is deleted so that there is one refresh for one command.
    ~RefreshToolAtEnd() { layer_tool_refresh(); }
};

// Change Layer [Layer n | Name name | Offset n | Pick] : [entity] entities ... [: ...]
void chglay(ValueNode* values, char) {
    int target = -1, offset = 0;
    bool relative = false;
    if (const ValueNode* n = find_option(opt::chglay::layer, values)) {
        target = option_int(n, 0);
    } else if (const ValueNode* s = find_option(opt::chglay::name, values)) {
        // Case counts here, while Select Layer finds a layer name without it.
        target = layer_of_name(option_text(s, 0), false);
        if (target < 0) no_such_layer(option_text(s, 0));
    } else if (const ValueNode* o = find_option(opt::chglay::offset, values)) {
        relative = true;
        offset = option_int(o, 0);
    } else if (option_given(values, opt::chglay::pick)) {
        target = dbEntityLayer(ctx(), pick_target(ABORT_ENTITY_PICK));
    } else {
        abort_command(END_EMPTY);
    }
    // A fixed target is checked once, before anything is picked. A relative one has no target yet
    // and is wrapped for each entity below.
    if (!relative && (target < 0 || target >= kLayerCount)) abort_command(ABORT_NORMAL);
    // Created only after the target is settled, so a command that ends above does not refresh the
    // tool.
    RefreshToolAtEnd refresh;
    for_each_picked(ENTS_KEEP_HIGHLIGHTS, [&](int e) {
        const int16_t id = static_cast<int16_t>(e);
        // The pick was made with ENTS_KEEP_HIGHLIGHTS, so the highlight is cleared here, entity by
        // entity.
        clear_highlight_flags(&id, 1);
        // Stacked before the layer is set, so that Undo gets the old one.
        dbStackUndo(ctx(), e, kUndoLayer);
        int layer = target;
        // Offsets wrap round the table: layer 250 with offset 10 gives 4, and layer 3 with offset
        // -5 gives 254. Adding the count before the second remainder is needed because the
        // remainder of a negative number is negative in C++.
        if (relative) layer = ((dbEntityLayer(ctx(), e) + offset) % kLayerCount + kLayerCount) % kLayerCount;
        dbSetLayer(ctx(), e, layer);
        if (symbol_follows(e, kSymbolFollowLayer)) {
            rebuild_symbol(e);
        } else if (layer_visible(layer)) {
            set_entity_attributes(e);
            redraw_entity(e, REDRAW_PLAIN);
        } else {
            // Going to a hidden layer, the entity is erased while it still has the attributes it
            // was drawn with, and only then gets the new ones.
            redraw_entity(e, REDRAW_ERASE);
            set_entity_attributes(e);
        }
    });
}

// Takes the sum as a long so that depth plus offset is limited before it is narrowed: 100 + 50
// gives 127, and -120 - 20 gives -128.
int clamp_depth(long d) { return static_cast<int>(d < kMinDepth ? kMinDepth : d > kMaxDepth ? kMaxDepth : d); }

// Change Depth [Depth n | Offset n | Pick] : [entity] entities ... [: ...]
void chgdep(ValueNode* values, char) {
    int target = 0, offset = 0;
    bool relative = false;
    if (const ValueNode* n = find_option(opt::chgdep::depth, values)) {
        target = option_int(n, 0);
        // A fixed depth out of range ends the command before any entity is picked, whereas an
        // offset is clamped for each entity.
        if (target < kMinDepth || target > kMaxDepth) abort_command(ABORT_NORMAL);
    } else if (const ValueNode* o = find_option(opt::chgdep::offset, values)) {
        relative = true;
        offset = option_int(o, 0);
    } else if (option_given(values, opt::chgdep::pick)) {
        target = dbEntityDepth(ctx(), pick_target(ABORT_NORMAL));
    } else {
        abort_command(END_NO_DEPTH_TARGET);
    }
    for_each_picked(ENTS_PLAIN, [&](int e) {
        // Depth changes are stacked under the same undo code as layer changes, and before the new
        // depth is set.
        dbStackUndo(ctx(), e, kUndoLayer);
        // A relative move stops at the ends of the depth range.
        const int depth = relative ? clamp_depth(static_cast<long>(dbEntityDepth(ctx(), e)) + offset) : target;
        dbSetDepth(ctx(), e, depth);
        if (symbol_follows(e, kSymbolFollowDepth)) {
            rebuild_symbol(e);
            // Leaves only this call for one entity; the remaining picks are still moved.
            return;
        }
        set_entity_attributes(e);
        // An entity that lands on a hidden depth is erased instead of drawn.
        redraw_entity(e, depth_visible[depth + kDepthBase] ? REDRAW_PLAIN : REDRAW_ERASE);
    });
}

}  // namespace

namespace objects {

Pick pick_one_entity(int flags, int prompt, int* entity) {
    // A missing result or an end character of 0 means the pick was aborted. Any other end with no
    // entity is an empty pick. `*entity` is written only for Pick::picked, so callers must look at
    // the result first.
    const Picks r = identify_entities(kActiveViewport, 1, flags, prompt, nullptr, nullptr);
    Pick result = Pick::aborted;
    if (r && r->end != 0) result = r->count >= 1 ? Pick::picked : Pick::empty;
    if (result == Pick::picked) *entity = r->ids[0];
    return result;
}

}  // namespace objects

void objects_register_layers() {
    // The handlers are local to this file, so this binding by name is how the command table gets
    // at them.
    register_command_handler("deflay", deflay);
    register_command_handler("sellcol", sellcol);
    register_command_handler("sellay", sellay);
    register_command_handler("seldep", seldep);
    register_command_handler("listlay", listlay);
    register_command_handler("listdep", listdep);
    register_command_handler("echolay", echolay);
    register_command_handler("echdep", echdep);
    register_command_handler("chglay", chglay);
    register_command_handler("chgdep", chgdep);
}
