// The record-type table with its titles and printers, and the listing of an
// entity's records that verent shows.
#pragma once

#include <cstdint>
#include <string>

#include "platform/lumdb/records.h"

struct ValueNode;

// A printer of one record of an entity.
using RecordPrinter = void (*)(const Srec& record, int entity);

struct RecordTypeRow {
    int type;
    const char* title;
    RecordPrinter printer;
};

// The rows in table order, closed by a row of type -1.
extern const RecordTypeRow record_type_table[];
// The row of a record type; row 0 ("Unknown") for a type without one.
const RecordTypeRow& record_type_row(int type);
// The name of an entity type for the listing head ("UNKOWN" above EntityType::BEZIER).
const char* entity_type_name(int type);

// How much of an entity verent lists.
enum class RecordListing {
    all,         // the head and every record
    head,        // the head only
    attributes,  // the head and its attribute values
};
// Lists an entity as `listing` says; `hex` dumps each listed record in
// hexadecimal. Nothing for an entity that does not exist.
void print_entity_records(int entity, RecordListing listing, bool hex);

// The printers of the table.
void print_hex_dump(const Srec& r, int entity);
void print_reals(const Srec& r, int entity);
void print_shorts(const Srec& r, int entity);
void print_string(const Srec& r, int entity);
void print_text_parameters(const Srec& r, int entity);
void print_viewport_data(const Srec& r, int entity);
void print_xhatch_data(const Srec& r, int entity);
void print_arc_parameters(const Srec& r, int entity);
void print_ellipse_parameters(const Srec& r, int entity);
void print_symbol_parameters(const Srec& r, int entity);
void print_dimension_parameters(const Srec& r, int entity);
void print_attribute_value(const Srec& r, int entity);
void print_font_data(const Srec& r, int entity);
void print_terminal_type(const Srec& r, int entity);

// One line of a hex dump of bytes [first, last] of a record (offsets from
// `record`), 70 positions and a newline.
std::string print_hex_line(const unsigned char* line, const unsigned char* record, int first, int last);
// Writes `digits` hexadecimal digits of value into out.
void print_hex_digits(char* out, int digits, uint32_t value);

// The inspection commands: verent lists or counts entities, hient
// highlights, marks or blinks them, clrent clears every highlight.
void verent(ValueNode* values, char terminator);
void hient(ValueNode* values, char terminator);
void clrent(ValueNode* values, char terminator);
