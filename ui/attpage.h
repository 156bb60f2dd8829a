// Attribute pages: forms described in the text file attpage.def of the data
// folder that show and edit chosen attributes of one entity, the texts of its
// text nodes and its simulator parameters, optionally beside a picture.
//
// The file holds pages. A page starts with a header line whose first word is
// the page name (compared without regard to case), optionally followed by an
// image file name, a width and a height. Entry lines follow, each beginning
// with a blank or a tab:
//     <attribute> [<selector>] (<modifier>) <label ...>
// the selector and the modifier being optional: (t) the text of an attached
// text node (the first whose attribute equals the selector, when one is
// given), (p) the simulator parameter of that name, (n) n values of an
// integer or real attribute. Empty lines and lines beginning with '*' are
// passed over; any other line ends the page.
//
// Headless (test mode, or no window system) the page takes one scripted
// answer: "cancel", or field settings separated by ';' ("NAME=value" for
// the first row of that attribute, "#n=value" for row n from 1), after
// which it is accepted. Each row is traced as "attpage-field label=value".
#pragma once

#include <string>
#include <vector>

// What an entry shows and edits.
enum class AttpageKind {
    flag,  // set on the entity when the page is accepted; no row
    integer,
    real,
    text,      // also attributes the drawing does not define yet
    node,      // (t): the text of an attached text node
    parameter  // (p): a simulator parameter record
};

struct AttpageEntry {
    std::string name;  // the attribute name, at most 16 characters
    AttpageKind kind = AttpageKind::text;
    int type = 0;  // dbAttrType of the name; -1 for (t), -2 for (p)
    bool has_selector = false;
    long selector_int = 0;
    double selector_real = 0;
    std::string selector_text;
    std::string label;
    int count = 1;  // values of an integer or real entry
};

struct AttpagePage {
    std::string name;
    bool picture = false;
    std::string image;  // the image file named by the header
    int width = 0, height = 0;
    std::vector<AttpageEntry> entries;
};

enum AttpageParse : int {
    ATTPAGE_OK = 0,
    ATTPAGE_BAD_LINE = 130,    // `bad_line` holds the line
    ATTPAGE_NO_ENTRIES = 131,  // the header stands without entries
    ATTPAGE_NOT_FOUND = 132,   // no header for the page
};

// The value type of an attribute name as dbAttrType gives it.
using AttpageTypeOf = int (*)(const char* name);

// Reads the page `page` from the text of an attpage.def file.
AttpageParse attpage_parse(const std::string& file_text, const char* page, AttpageTypeOf type_of, AttpagePage* out,
                           std::string* bad_line);

// Shows the page for the entity and returns when it is closed: 1 when it
// was shown, 0 on an error (the file missing or the page bad; reported).
// With `undo` the changes are stacked for undo. Nothing changes unless the
// page is accepted.
int attribute_page(int entity, const char* page, int undo);

// Field texts of the page's rows for the entity, as the page shows them
// (one per entry that is not a flag, in order).
std::vector<std::string> attpage_fill(int entity, const AttpagePage& page);
// Stores the rows' texts into the entity as OK does.
void attpage_store(int entity, const AttpagePage& page, const std::vector<std::string>& fields, int undo);
