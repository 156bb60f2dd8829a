// DXF exchange: reading a DXF file (ASCII form) into the open drawing and
// writing the drawing, or one viewport of it, as a DXF file.
#pragma once

#include <cstdio>
#include <string>

#include "platform/lumdb/records.h"

// Binds indxf and outdxf in the command table.
void dxf_register_commands();

// Reader flags (indxf options 2, 3 and 4).
constexpr int kDxfEcho = 1;          // every line read is echoed on the console
constexpr int kDxfNoGrouping = 2;    // inserted blocks stay loose
constexpr int kDxfBlockSymbols = 4;  // each insertion is a SYMBOL over its copies

// How an import ended.
enum class DxfImportEnd {
    Done,     // the file was read to its EOF
    Stopped,  // an error ended it; what was read before stays
};

struct DxfImportResult {
    DxfImportEnd end = DxfImportEnd::Stopped;
    int entities = 0;  // entities kept in the drawing
};

// Reads the DXF file `in` into the open drawing, every point moved by
// `offset`. Never ends the command; each entity kept is stacked for undo
// as created and drawn. `size` is the file's length for the progress
// report (0: no report).
DxfImportResult dxf_import(std::FILE* in, int flags, Point2 offset, long size);

// Writes the drawing (viewport 0: every viewport on the sheet; otherwise
// that viewport only) as DXF to `out`. Returns false when writing failed.
bool dxf_export(std::FILE* out, int viewport, double linetype_scale, double width_factor);

// A DXF text value (group 1) as the drawing holds it: each \U+XXXX escape
// (either case of hexadecimal digits; a surrogate pair as one) becomes its
// character in UTF-8, and so does \U+ with eight hexadecimal digits of a
// character beyond the basic plane; anything else stays as read.
std::string dxf_decode_text(const std::string& s);
// A code page of DXF files before AutoCAD 2007: the characters of its
// bytes 0x80 to 0xFF.
struct DxfCodePage;
// The code page that a $DWGCODEPAGE value names (ANSI_1252, ANSI_1250,
// ANSI_1251 or ISO8859-1, in either case), or null for one not known.
const DxfCodePage* dxf_code_page(const std::string& name);
// Text of that code page in UTF-8; ASCII stays as it is.
std::string dxf_from_code_page(const std::string& s, const DxfCodePage& page);
// UTF-8 text in that code page: a character that it lacks as \U+XXXX (a
// surrogate pair beyond the basic plane); bytes that are not UTF-8 stay.
std::string dxf_to_code_page(const std::string& s, const DxfCodePage& page);
// A name (of a block) in that code page: each character that it has as its
// byte, any other (a control character too) as "_". A byte that is not
// UTF-8 is read as its Latin-1 character, as the drawing's texts are.
std::string dxf_name_to_code_page(const std::string& s, const DxfCodePage& page);
// The code page the export names in its HEADER ($DWGCODEPAGE), the one a
// file without it is taken to have.
inline constexpr char kDxfExportCodePage[] = "ANSI_1252";

// A drawing text as a DXF text value: ASCII as it is, every other
// character as \U+XXXX, a backslash that would begin an escape as
// \U+005C; bytes that are not UTF-8 as they are.
std::string dxf_encode_text(const std::string& s);

// A drawing text as the contents of a TEXT, ATTRIB or ATTDEF, so that a
// reader takes it back as it stands: a percent sign that would begin a
// control code ("%%" and a letter or digits) is written as "%%%", a caret
// as "^ ", and a control character (1 to 31) in caret form ("^M", "^I").
// Nothing else changes.
std::string dxf_escape_text_codes(const std::string& s);
// The contents of a TEXT or ATTRIB as the drawing holds it: "%%%" is a
// percent sign, "%%d", "%%p" and "%%c" the degree, plus-minus and diameter
// signs, "%%" and three digits the character of that number in `page`
// (the file's code page; null for one not known, whose byte is kept), with
// "%%000" and numbers past 255 kept as they stand; the underline, overline
// and strike-through switches ("%%u", "%%o", "%%k") go. Caret notation:
// "^ " is a caret, "^A" to "^_" the control characters 1 to 31 ("^I" a
// tab). Anything else stays as read.
std::string dxf_read_text_codes(const std::string& s, const DxfCodePage* page);

// A double in the shortest form that reads back as the same value.
std::string dxf_format_real(double v);

// A TEXT's width factor (group 41) is its character pitch, the character
// width times 1 + the character spacing, over its height. The character
// width that the drawing holds for a text of the height it holds and of
// that width factor and spacing.
float dxf_character_width(float height, double width_factor, float spacing);
