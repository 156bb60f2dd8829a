// Modifier files (one per command in the data folder's "mods" folder), the
// trees read from them, and the modifier cache.
#pragma once

#include <cstdint>

#include "platform/lumsys/handles.h"

struct MenuItem;

enum class ModType : int32_t { FLAG = 0, INT = 1, REAL = 2, STRING = 3, FILENAME = 4, TOGGLE = 5, ATTRIBUTE = 6 };

// ModifierNode flags.
namespace modflag {
constexpr uint32_t MIN_INCL = 0x1, MAX_INCL = 0x2, MIN_EXCL = 0x4, MAX_EXCL = 0x8;
constexpr uint32_t LIST = 0x10, RANGE = 0x20, DEFAULT = 0x40, CHOICES = 0x80;
constexpr uint32_t F200 = 0x200, GROUPS = 0x400, ENABLES = 0x800;
constexpr uint32_t SECOND_TEXT = 0x1000, FIRST_TEXT = 0x2000, REQUIRED = 0x4000, WIDGET = 0x8000;
constexpr uint32_t F10000 = 0x10000, F20000 = 0x20000, NOT_SHOWN = 0x40000, BROWSER_ONLY = 0x80000;
constexpr uint32_t LIMIT_BITS = 0xF;
}  // namespace modflag

// Widget kinds of the dialog rows.
enum : int32_t {
    WK_MULTILINE = 1,
    WK_COLOR = 2,
    WK_HARDFONT = 3,
    WK_SOFTFONT = 4,
    WK_WEIGHT = 5,
    WK_TEXTFONT = 6,
    WK_PATTERNFILL = 7,
    WK_LAYER = 9,
    WK_VIEWPORT = 10,
    WK_ARROW = 11,
    WK_ATTRIBUTE = 13,
    WK_ATTRIBUTE_NV = 14,
    WK_ATTRIBUTE_NVR = 15,
    WK_SYMFINDER = 16,
    WK_VZDFINDER = 17,
    WK_FINDER = 18,
    WK_FINDER_S = 19,
    WK_FINDER_D = 20,
};

struct ModifierNode {
    ModifierNode* top;  // first top-level node of the tree it belongs to now
    ModifierNode* parent;
    ModifierNode* next;
    ModifierNode* first_child;
    MenuItem* command;  // the command using the tree (null when preloaded)
    uint8_t linked;     // first_child is a sub-file's tree (not owned)
    char* label;
    int16_t option_id;
    ModType type;
    int32_t level;       // 1 to 8
    char* include_file;  // sub-file name, begins with '_'
    uint32_t flags;
    int32_t int_min;
    double real_min;
    char* min_text;
    int32_t int_max;
    double real_max;
    char* max_text;
    int32_t max_count;  // LIST: most values (1-256)
    int32_t default_int;
    double default_real;
    char* default_text;
    int32_t choice_count;
    char** choices;
    int32_t group_count;
    int32_t* groups;
    int32_t enable_count;
    int32_t* enables;
    char* first_text;
    char* second_text;
    char* value_name;
    int32_t widget_kind;
    int32_t help;
    // per-line state
    uint8_t given, excluded, dialog_set, value_error;
    int32_t chosen;
    // dialog widgets (owned by the dialog layer; opaque here)
    GfxWidget dialog;        // popup of the top level (first top-level node)
    GfxWidget level_dialog;  // popup of the sub-level this node owns
    GfxWidget row;
    GfxWidget select_toggle;
    GfxWidget value_widget;
    GfxWidget text_field;
    GfxWidget on_button;
    GfxWidget off_button;
    GfxWidget picker_icon;
};

struct ModcacheSlot {
    char* name;  // null for an empty slot
    ModifierNode* tree;
    int use_count;
};

extern ModcacheSlot* modcache_slots;
extern int modcache_count;

// Reads a modifier file: `name` itself, else <data>/mods/<name>. Null when it
// opens in neither place (no message) or is malformed (numbered error on the
// standard error stream and kelda_msg 8 in the prompt message label).
ModifierNode* read_modifier_file(const char* name);
// The same from an explicit path; `name` is the name used in error reports.
ModifierNode* read_modifier_path(const char* path, const char* name);

ModifierNode* modifier_get(const char* name, MenuItem* item);
void modcache_load();
int modcache_free_slot();
// Empties and frees the cache; `slots` empty slots (0: none). For tests.
void modcache_reset(int slots);

// Clears the `command` of every cached node (the menu items they named are
// about to be freed).
void modcache_forget_commands();

ModifierNode* find_modifier_by_id(ModifierNode* node, int option_id);
void modifier_free(ModifierNode** tree);

// Clears given, excluded, dialog_set and value_error of every node of a tree
// (linked sub-trees included).
void modifier_reset(ModifierNode* tree);
// The exclusion-group and enable-list rules on the state bytes. give = true
// when `node` is given (its group partners become excluded; its enables stop
// being excluded); give = false takes that back (partners no longer excluded;
// enables excluded again and not dialog_set).
void apply_exclusions(ModifierNode* node, bool give);
void apply_enables(ModifierNode* node, bool give);

// "Modifier file %s, error on line %d:\n>>%s<<\n" on the standard error stream.
void print_modifier_file_error(const char* name, int number, const char* line);
