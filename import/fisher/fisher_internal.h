// The Fisher importer's own state and routines, shared by its files and
// its tests.
//
// One import holds one FisherImport: the side files of FISHER_HOME read
// into memory, the tag cross-reference, the open group and the pending
// conditional. Every builder takes a record and its parameters and returns
// the entity it made (0 for none).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "import/fisher/fisher_reader.h"

struct AniData;

// Object type codes of the dispatcher.
enum FisherObject : int {
    FO_TEXT = 1,
    FO_VALUE,
    FO_GROUP,
    FO_POLYGON,
    FO_CIRCLE,
    FO_LINE,
    FO_BOX,
    FO_ARC,
    FO_DSR,
    FO_CONDITIONAL,
    FO_ALARM,
    FO_SYMBOL,
    FO_BARGRAPH,
    FO_OWS_DISCRETE,
    FO_DATE,
    FO_TIME,
    FO_FACEPLATE,
    FO_OWS_BUTTON,
    FO_ONE_OF_N,
    FO_OWS_TEXT,
    FO_HEADER,
};
// The code of a type name, 0 when it is not one.
int fisher_object_code(const std::string& name);

// The side files of FISHER_HOME (read whole; a missing file is empty).
struct FisherLists {
    std::string home;
    std::string picture;                                    // the picture being imported
    std::vector<std::pair<std::string, std::string>> xref;  // (tag, picture), sorted by tag without case
    // The lines of the list files, each split into its blank-separated words
    // once, when the files are opened.
    using Lines = std::vector<std::vector<std::string>>;
    Lines alarm, dsr, dpl, graphics;
};

// Reads the list files of the folder `home` for `picture`; false without a
// home folder (a list file that cannot be read is taken as empty).
bool fisher_open_lists(FisherLists& lists, const char* home, const std::string& picture);
// Writes tag_graphic.txt and tag_list.txt; false when one cannot be written
// (reported with the file box).
bool fisher_save_lists(const FisherLists& lists);
void fisher_note_tag(FisherLists& lists, const std::string& tag);

AniData* fisher_alarm_condition(const FisherLists& lists, const std::string& tag);
std::optional<std::string> fisher_dsr_panel(const FisherLists& lists, const std::string& tag);
// Display format kinds.
enum : int { FISHER_FORMAT_REAL = 0, FISHER_FORMAT_INTEGER = 1, FISHER_FORMAT_STATES = 2 };
int fisher_display_format(const FisherLists& lists, const std::string& tag, int* kind, std::vector<std::string>* texts,
                          std::vector<int>* values);
// Where the graphic list puts a graphic: in scope ("i" after its name), out
// of scope (any other word) or not listed at all.
enum class FisherScope { IN_SCOPE, OUT_OF_SCOPE, NOT_LISTED };
FisherScope fisher_graphic_scope(const FisherLists& lists, const std::string& name);

// The run-time name of a tag with an optional parameter.
std::string fisher_tag_name(const std::string& tag, const std::string* parameter);

struct FisherImport {
    FisherLists lists;
    // The open group.
    int group_count = 0, group_index = 0, group_id = 0;
    std::vector<int> members;
    // The pending conditional and how often it was used.
    bool has_pending = false;
    std::vector<std::string> pending;
    int use_count = 0;
    int entities_made = 0;
};

// The dispatcher: 1, or 0 for a type that is not in the table.
int fisher_build_object(FisherImport& im, const FisherRecord& record);

// Conditionals.
void fisher_apply_conditional(FisherImport& im, int entity, const std::vector<std::string>& c);
void fisher_copy_conditional(int head, int member);
AniData* fisher_read_cdv(const FisherLists& lists, const std::string& name, const std::string& tag);
// The COND_COLOR walk of a conditional-colour file, on its fields.
AniData* fisher_cdv_animation(const FisherRecord& cond, const std::string& tag);

// A tag, panel or picture name pasted into an action script: false when it
// holds what would end an item, start an argument or a quote, or (in a
// path) leave the folder or name a variable.
bool fisher_script_safe(const std::string& text, bool in_path);

// The colour of layer c (its colour bits in the layer table).
int fisher_layer_colour(int c);
// A layer number from a file, kept within 0-255 (0 otherwise).
int fisher_layer(int value);
