// What the importer's driver and its builders share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "import/bailey/bailey.h"
#include "import/bailey/reader.h"
#include "platform/lumdb/records.h"

// Sub ids of the importer's marker records (RecordType::IMPORT_MARKER).
enum : int { BAILEY_MARK_TAG = 1, BAILEY_MARK_DATASET = 2, BAILEY_MARK_TREND = 3, BAILEY_MARK_ALARM_SUMMARY = 4 };

// The drawing state the attribute commands set.
struct BaileyState {
    int interior_style = 0, interior_second = 1;
    int fill_colour = 1, line_colour = 1, line_type = 0, line_width = 1;
    int char_height = 0, char_style = 0, text_colour = 1;
    int background_first = 0, background_second = 0;
    std::string symbol_name;
};

struct BaileyImport {
    std::string path, picture;
    bool symbol_mode = false;
    BaileyState state;
    BaileyLine current;  // the last "ed" or "et"
    bool has_current = false;
    int state_counter = 1;
    int line_counter = 0;
    int trends = 0, datasets = 0;
    const BaileyLine* line = nullptr;  // the command being built
};

BaileyImport& bailey();
BaileyTagDatabase& bailey_tags();
BaileyModeFile& bailey_modes();

bool bailey_symbol_mode();
const std::string& bailey_picture_name();
void bailey_add_command_attr(int entity);
// A fixed English warning on the console, with the line it comes from
// while a command is built.
void bailey_warn(const std::string& text);

// Entities made by the builders: traced, undo stacked and drawn.
void bailey_finish(int entity);
// A symbol of "$BAILEY_SYM_DIR/<leaf>" at one point or two corners.
int bailey_place(const std::string& leaf, Point2 a, const Point2* b, double sx, double sy, uint16_t flags, int layer,
                 int depth);
void bailey_add_marker(int entity, int sub, const std::vector<int32_t>& values);
// Text parameters of Bailey texts: height, alignment, optional box colour
// of a layer.
TextParameters bailey_text_params(double height, uint8_t alignment, int box_layer);
int bailey_text_entity(const std::string& text, Point2 at, const TextParameters& p, int layer, int depth);

// Builders of the static element commands.
void bailey_polygon(const BaileyLine& line);
void bailey_polyline(const BaileyLine& line, int lw, int lc, int lt);
void bailey_arc(const BaileyLine& line, bool pie);
void bailey_circle(const BaileyLine& line);
void bailey_text(const BaileyLine& line);
void bailey_symbol(const BaileyLine& line);
int bailey_symbol_placement(const BaileyLine& line);
int bailey_trend(const BaileyLine& line);
void bailey_alarm_summary(const BaileyLine& line);

// ---- tags, MMI parameters, animation rows ----------------------------------
struct AniData;
// The tag of a number (null when none); the answer lives until the next one.
const BaileyTag* bailey_lookup_tag(int number);
// Found, named and not out of service ("oos", "???").
bool bailey_tag_usable(const BaileyTag* tag);
// A tag part may stand inside a condition or a variable: nothing that ends
// a term, a quote or an item.
bool bailey_condition_safe(const std::string& part);
// "%s=%s" of name and value (at most 199 characters), nothing for "".
void bailey_add_param(int entity, const std::string& name, const std::string& value);
// The tag's MMI parameters on the entity, when it is found and usable.
void bailey_tag_params(int entity, int number);
std::string bailey_replace_all(const std::string& pattern, const std::string& replacement, const std::string& text);
// "<TAG>" and "<TAGn>" replaced by the parts of the tag name; false (and
// the text left) when a part holds what would break a condition.
bool bailey_subst_tag(const std::string& tag_name, std::string* text);
bool bailey_tag_matches(const BaileyTag* tag, const std::string& pattern);
// Appends a row read from word p of the list; the row's index, -1 for none.
int bailey_add_anim_item(AniData* ani, const BaileyTag* tag, const std::vector<std::string>& list, size_t p,
                         bool blink);
void bailey_number_expressions(AniData* ani);
void bailey_write_anim(int entity, AniData* ani);

// Builders of touch points, alarm texts and parameter texts.
int bailey_touch_point(const BaileyLine& line);
void bailey_alarm_text(const BaileyLine& line);
void bailey_param_text(const BaileyLine& line);
int bailey_data_field(Point2 at, int layer, const TextParameters& p);
// Page buttons near touch points give the drawing its page links.
void bailey_page_navigation();

// Dynamic elements ("ed") and the state symbols ("rs", "sn") after them.
void bailey_dynamic_element(const BaileyLine& line);
void bailey_state_symbol(const BaileyLine& line, const BaileyLine& element, int state);
void bailey_add_alarm_item(AniData* ani, const std::string& expression, int colour);

// ---- post-passes ------------------------------------------------------------
// Every entity regenerated and made a member again of the attribute
// definitions its values name.
void bailey_regenerate_all();
// Symbols that stand for a usable tag, trends and alarm summaries get their
// parts.
void bailey_rebuild_tagged_symbols();
// Trend bases on trend symbols, trend pens tied to the signals of their
// dataset touch points, unused pens removed.
void bailey_link_trends();
