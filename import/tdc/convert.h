// The conversion of a TDC picture: the state of one `intdc`, the object
// converters, the passes that file conditionals and subpictures as symbols
// and build the picture, and the post-passes that finish what the
// converters made.
//
// Converter convention: a converter takes a parsed object and, when asked,
// an extents box; it answers the entity it made (0 for none) and fills the
// box with what that entity covers. A TDC colour index (0-15) is the layer
// of the entity that shows it; the picture set-up makes layer j show in
// display slot j mod 16.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "import/tdc/reader.h"
#include "import/tdc/translate.h"
#include "platform/lumdb/records.h"

class ImportLimit;

struct AniData;

namespace tdc {

// Values of the import marker (a RecordType::IMPORT_MARKER record of sub id
// kTdcMarkerSub holding one 32-bit integer) on what the animated converters
// make; the post-passes find their entities by it.
enum TdcMark : int32_t { TDC_MARK_BAR = 9, TDC_MARK_VARIANT_MEMBER = 11, TDC_MARK_CONDITIONAL = 12 };
constexpr int kTdcMarkerSub = 0;

// Member kinds of tdc_text: a picture text, a variant member (a data field
// whose text the variant's animation supplies) or a conditional member (a
// data field with a linked text).
enum TdcMemberKind : int { TDC_MEMBER_TEXT = 0, TDC_MEMBER_VARIANT = 11, TDC_MEMBER_CONDITIONAL = 12 };

struct Box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The state of one intdc: its side tables, the symbol folder, and the
// translator that reads them and warns on the console.
struct Import {
    Tables tables;
    std::string sym_dir;  // $TDC_SYM_DIR, as the environment gives it
    std::string path;     // of the source
    // The subpictures the source defines, by their names folded as symbol
    // names are compared (without case): the name filed, or empty for one
    // not filed (PHANTOM, or drawing nothing), whose references place
    // nothing in silence.
    std::map<std::string, std::string> subpictures;
    Translator translator{tables, nullptr};
};
Import& current_import();

// The marker of an entity, 0 when it has none.
void add_marker(int entity, TdcMark mark);
int32_t marker_of(int entity);

// Static converters.
int tdc_line(const Object& o, Box* box);
int tdc_solid(const Object& o, Box* box);
int tdc_text(const Object& o, TdcMemberKind kind, Box* box);
int tdc_subpicture_reference(const Object& o, Box* box);
int tdc_target(const Object& o, Box* box);
// "TDC_" + the n-th name of the list + "=" + the value translated as a
// condition; false when the list has no n-th name.
bool tdc_subpicture_parameter(std::string* out, const std::string& names, int n, const std::string& value);

// Text positions in character cells: x * 8 + 1, and y * 8 + 1 with height 6
// for "TEXT SIZE" SMALL, else y * 16 + 3 with height 9. False without
// "POSITION (X, Y)".
bool tdc_cell_position(const Object& o, Point2* at, double* height);

// Animated converters.
int tdc_value(const Object& o, Box* box);
int tdc_bar(const Object& o, Box* box);
// True when a member was made during a filing pass (its boxes joined into
// *box). The picture pass passes `filing` false and no box.
bool tdc_variant(const Object& o, bool filing, Box* box);
int tdc_conditional(const Object& o, Box* box);

// A variant member's animation, bound to branch `child` - 1 of the
// variant's first IF statement (an ELSE shows when no earlier branch holds).
// False when the member has no branch.
bool tdc_variant_subpicture(const StatementList& statements, int entity, int child);
bool tdc_variant_text(const StatementList& statements, const Object& member, int entity, int child);
// "!((c1) || (c2) ...)" over the conditions of the first n branches.
std::string tdc_negate_conditions(const IfStatement& statement, size_t n);
// One colour-state row of a conditional: its condition the branch's, or
// "!(G) && (C)" after a GOTO whose condition is G; colour -1000 and the SET
// colour second (negated when it blinks), or with reverse the colour and
// 16 second (-16 when it blinks).
void tdc_add_state_row(AniData* ani, const std::optional<std::string>& after_goto, const Branch& branch, int colour,
                       bool reverse, bool blink);

// The symbol of a conditional: "cond_" + picture name + "-" + offset as %08x.
std::string conditional_symbol_leaf(uint32_t offset);

// Post-passes, in the order the picture pass runs them.
// Instances that find no room for their parts are counted in `limit`.
void tdc_rebuild_symbols(ImportLimit* limit = nullptr);
void tdc_propagate_states();
void tdc_mark_variant_members();
void tdc_fix_relative_layers();
void tdc_fix_bar_sizes();

}  // namespace tdc
