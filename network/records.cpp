// The record-type table and the printers verent lists records with. Every
// printer reads only what the record holds: a record shorter than its
// printer's layout is shown as far as it goes and then in hexadecimal.
#include "network/records.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cmdproc/console.h"
#include "cmdproc/msg_ids.h"
#include "cmdproc/runner.h"
#include "cmdkit/cmdkit.h"
#include "geometry/construct_records.h"
#include "objects/textparams.h"
#include "objects/viewports.h"
#include "platform/lumdb/lumdb.h"

using cmd::ctx;

namespace {

// Width of the dashed rules that print_entity_records draws above and below the listing head.
constexpr int kDashLine = 76;
constexpr int kHexPerLine = 16;
// The hex line fits its columns exactly. The last byte (j = 15) starts at 12 + 30 + 7 = 49 and
// takes two positions, and the sixteen characters fill 54 to 69 of the 70. A change to one of
// these constants must be checked against the others.
constexpr int kHexLineLength = 70;
constexpr int kHexBytesAt = 12;
constexpr int kHexCharsAt = 54;

// Indexed directly by entity type, so the order is that of the type numbers. entity_type_name
// admits types up to EntityType::BEZIER, and a new type needs its name at the matching place.
const char* const kEntityTypeNames[] = {"DRAWING", "VIEWPORT", "ATTRIBUTE", "STRING",  "ARC",   "ELLIPSE", "CPOINT",
                                        "POLYGON", "LINE",     "SPLINE",    "XHATCH",  "TEXT",  "TNODE",   "DIMENSION",
                                        "SYMBOL",  "TERMINAL", "NETLINE",   "BSPLINE", "BEZIER"};
// print_dimension_parameters guards its index into these names with a literal 7, so the two must
// change together.
const char* const kUnits[] = {"millimetres", "centimetres", "metres", "kilometres", "inches", "feet", "miles"};
// Indexed by the sub ID of an attribute value record, 0 to 4.
const char* const kValueTypes[] = {"OFF", "NULL", "INTEGER", "REAL", "TEXT"};

void out(const std::string& s) { console_print(s.c_str()); }

template <typename... A>
std::string format(const char* f, A... a) {
    // Results longer than 511 characters are cut here. Text of unknown length, such as in
    // print_string, is therefore joined to the output with + and not passed through this function.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, f, a...);
    return buffer;
}

double degrees(double radians) { return radians * cmd::kDegree; }

// Copies the record's layout into *out; false (after a note and a hex dump
// of what is there) when the record is shorter than the layout.
template <typename T>
bool layout(const Srec& r, T* value, int entity) {
    // A record longer than the layout is accepted and its extra bytes are ignored. Copying the
    // bytes also spares the printers any demand on the alignment of the data.
    if (r.data && r.length >= static_cast<int32_t>(sizeof(T))) {
        std::memcpy(value, r.data, sizeof(T));
        return true;
    }
    // *value stays unset on this path, so a caller must return without reading it. A record with
    // no data counts as holding 0 bytes.
    out(format("\n The record holds %d of the %d bytes of its layout.", r.data ? r.length : 0,
               static_cast<int>(sizeof(T))));
    print_hex_dump(r, entity);
    return false;
}

// The first text string record of the entity, or an empty string when it has none.
// print_attribute_value uses it to turn the number of an attribute definition into a name.
std::string text_of(int e) {
    int length = 0;
    const unsigned char* d = dbGetSrecData(ctx(), e, RecordType::TEXT_STRING, 0, 1, &length);
    return d ? std::string(reinterpret_cast<const char*>(d), TextString::length(d, length)) : std::string();
}

// The entity types for which print_reals reads a record's sub ID 1 to 3 as an isometric plane. For
// other types the sub ID is not explained.
bool planed(int type) {
    return type == EntityType::ARC || type == EntityType::ELLIPSE || type == EntityType::TEXT ||
           type == EntityType::TNODE || type == EntityType::DIMENSION || type == EntityType::SYMBOL;
}

}  // namespace

// The numbers have gaps (26 and 208 have no row), so a row is found by searching and not by
// indexing. Row 0 must stay first because it serves the types without a row, and the row of type
// -1 must stay last because it stops the search.
const RecordTypeRow record_type_table[] = {
    {0, "Unknown", print_hex_dump},
    {1, "Viewport data", print_viewport_data},
    {2, "Drawing parameters", print_hex_dump},
    {3, "Coordinate list", print_reals},
    {4, "Font data", print_font_data},
    {5, "Arc parameters", print_arc_parameters},
    {6, "Ellipse parameters", print_ellipse_parameters},
    {7, "Bspline degree", print_shorts},
    {8, "Xhatch data", print_xhatch_data},
    {9, "Curve parameters", print_reals},
    {10, "Unkown", print_hex_dump},
    {11, "Text parameters", print_text_parameters},
    {12, "Text string", print_string},
    {13, "Child member list", print_shorts},
    {14, "Equal member list", print_shorts},
    {15, "Parent member list", print_shorts},
    {16, "Symbol parameters", print_symbol_parameters},
    {17, "Dimension parameters", print_dimension_parameters},
    {18, "Viewport scale", print_reals},
    {19, "Dimension structure", print_hex_dump},
    {20, "Hide list", print_reals},
    {21, "Terminal type", print_terminal_type},
    {22, "Attribute value", print_attribute_value},
    {23, "Viewport grid", print_hex_dump},
    {24, "Part status", print_hex_dump},
    {25, "Iso orientation", print_reals},
    {27, "Background image", print_string},
    {199, "Ravona block data", print_hex_dump},
    {200, "Ravona block parameters", print_hex_dump},
    {201, "Ravona block array dimensions", print_hex_dump},
    {202, "Ravona animation state data", print_hex_dump},
    {203, "Ravona animated rectangle data", print_hex_dump},
    {204, "Ravona animated graphic data", print_hex_dump},
    {205, "Ravona animated variable data", print_hex_dump},
    {206, "Ravona trend dataset", print_hex_dump},
    {207, "Ravona trend base data", print_hex_dump},
    {209, "Ravona mmi parameter", print_string},
    {-1, nullptr, nullptr},
};

const RecordTypeRow& record_type_row(int type) {
    // The search stops before comparing the closing row, so its null title and printer are never
    // handed out. Even a request for type -1 gets row 0.
    for (const RecordTypeRow* row = record_type_table; row->type != -1; ++row)
        if (row->type == type) return *row;
    return record_type_table[0];
}

const char* entity_type_name(int type) {
    return type >= 0 && type <= EntityType::BEZIER ? kEntityTypeNames[type] : "UNKOWN";
}

void print_hex_digits(char* dest, int digits, uint32_t value) {
    static const char kDigits[] = "0123456789ABCDEF";
    // Fills from the right and pads with zeros. Digits that do not fit are dropped from the top,
    // and no terminating zero is written. The value 0x1F in four digits gives 001F.
    for (int i = digits - 1; i >= 0; --i) {
        dest[i] = kDigits[value & 0xF];
        value >>= 4;
    }
}

// `line` serves only for the offset shown at the left. The bytes themselves are taken from
// `record` + `first`, so both must name the same place.
std::string print_hex_line(const unsigned char* line, const unsigned char* record, int first, int last) {
    std::string s(kHexLineLength, ' ');
    print_hex_digits(&s[1], 8, static_cast<uint32_t>(line - record));
    for (int j = 0; first + j <= last && j < kHexPerLine; ++j) {
        const unsigned char b = record[first + j];
        // j / 2 leaves a blank after every second byte: bytes 0 and 1 stand at 12 and 14, byte 2
        // at 17. On a short last line the unused positions stay blank, which keeps the character
        // column in place.
        print_hex_digits(&s[static_cast<size_t>(kHexBytesAt + 2 * j + j / 2)], 2, b);
        s[static_cast<size_t>(kHexCharsAt + j)] = b >= 32 && b <= 126 ? static_cast<char>(b) : '.';
    }
    return s + "\n";
}

void print_hex_dump(const Srec& r, int) {
    out("\n");
    if (!r.data) return;
    for (int at = 0; at < r.length; at += kHexPerLine) {
        // `last` is inclusive. For a record of 20 bytes the first line covers 0 to 15 and the
        // second 16 to 19, since 31 would run past the end.
        const int last = at + kHexPerLine - 1 < r.length - 1 ? at + kHexPerLine - 1 : r.length - 1;
        out(print_hex_line(r.data + at, r.data, at, last));
    }
}

void print_reals(const Srec& r, int entity) {
    // Counts whole 8-byte values; one to seven bytes left over at the end are not shown.
    const int n = r.data ? r.length / 8 : 0;
    std::string s;
    for (int i = 0; i < n; ++i) {
        double v;
        std::memcpy(&v, r.data + static_cast<size_t>(i) * 8, 8);
        // Four values to a row with a wider gap after the second, so a list of x, y pairs reads as
        // two points a row.
        if (i % 4 == 0) s += "\n";
        if (i % 4 == 2) s += "      ";
        s += format(" %13.6f", v);
    }
    out(s + "\n");
    // An iso orientation record names a plane whatever entity carries it, while other records do
    // so only on the types of planed(). Sub IDs 1, 2 and 3 select three consecutive messages, so
    // those message numbers must stay together.
    if (r.sub >= 1 && r.sub <= 3 && (r.type == RecordType::ISO_ORIENTATION || planed(dbEntityType(ctx(), entity))))
        print_message("app_msg", msg::app::isometric_plane_top + r.sub - 1);
}

void print_shorts(const Srec& r, int) {
    const int n = r.data ? r.length / 2 : 0;
    std::string s;
    for (int i = 0; i < n; ++i) {
        // Read as unsigned, so a stored 0xFFFF shows as 65535 and not as -1. Eight values go on a
        // row.
        uint16_t v;
        std::memcpy(&v, r.data + static_cast<size_t>(i) * 2, 2);
        if (i % 8 == 0) s += "\n";
        s += format(" %7u", static_cast<unsigned>(v));
    }
    out(s + "\n");
}

void print_string(const Srec& r, int) {
    const std::string text =
        r.data ? std::string(reinterpret_cast<const char*>(r.data), TextString::length(r.data, r.length)) : "";
    out("\n \"" + text + "\"\n");
}

void print_text_parameters(const Srec& r, int entity) {
    TextParameters t;
    if (!layout(r, &t, entity)) return;
    out("\n");
    list_text_parameters(t);
}

void print_viewport_data(const Srec& r, int entity) {
    ViewportData v;
    if (!layout(r, &v, entity)) return;
    // The scale lives in a record of its own. When that is absent or shorter than a real, the
    // viewport is listed at scale 1.
    double scale = 1.0;
    int length = 0;
    const unsigned char* s = dbGetSrecData(ctx(), entity, RecordType::VIEWPORT_SCALE, 0, 1, &length);
    if (s && length >= 8) std::memcpy(&scale, s, 8);
    list_viewport(v, scale);
}

void print_xhatch_data(const Srec& r, int entity) {
    XhatchData x;
    if (!layout(r, &x, entity)) return;
    out(format("\n Spacing: %f  Angle: %f\n", x.spacing, degrees(x.angle)));
}

void print_arc_parameters(const Srec& r, int entity) {
    ArcParameters a;
    if (!layout(r, &a, entity)) return;
    out(format("\n Radius: %f  Start angle: %.3f  End angle: %.3f\n", a.radius, degrees(a.start_angle),
               degrees(a.end_angle)));
}

void print_ellipse_parameters(const Srec& r, int entity) {
    EllipseParameters e;
    if (!layout(r, &e, entity)) return;
    out(format("\n Major/minor radii: %f %f  Inclination angle: %.3f\n", e.major, e.minor, degrees(e.inclination)));
    out(format(" Start angle: %.3f  End angle: %.3f\n", degrees(e.start_angle), degrees(e.end_angle)));
}

void print_symbol_parameters(const Srec& r, int entity) {
    SymbolParameters p;
    if (!layout(r, &p, entity)) return;
    // The flag bits switch things off, so a set bit prints OFF and a record with no flags set
    // shows every option ON.
    auto on = [&](uint16_t bit) { return (p.flags & bit) ? "OFF" : "ON"; };
    out(format("\n Xscale: %f  Yscale: %f  Angle: %.3f\n", p.x_scale, p.y_scale, degrees(p.angle)));
    out(format(" Units conversion %s\n", on(kSymbolUnitsOff)));
    out(format(" Text rotate %s  scale %s  mirror %s\n", on(kSymbolTextRotateOff), on(kSymbolTextScaleOff),
               on(kSymbolTextMirrorOff)));
}

void print_dimension_parameters(const Srec& r, int entity) {
    DimensionParameters p;
    if (!layout(r, &p, entity)) return;
    const uint32_t f = p.flags;
    // Both bits are tested together first; otherwise the test of bit 1 would catch this case and
    // report only the first line as suppressed.
    if ((f & 3) == 3) out("\n Both leader lines suppressed.\n");
    else if (f & 1) out("\n First leader line suppressed.\n");
    else if (f & 2) out("\n Second leader line suppressed.\n");
    else out("\n No leader lines suppressed.\n");
    out(format(" Leader line gap: %.3f.\n", p.gap));
    out(format(" Leader line extension: %.3f.\n", p.extension));
    if (f & 0x2000) {
        out(" No arrowhead.\n");
    } else {
        // The lowest set bit wins, and an arrowhead with none of the three bits is a closed one.
        const char* type = (f & 0x4) ? "closed filled" : (f & 0x8) ? "open" : (f & 0x10) ? "dash" : "closed";
        // The record holds the height and the ratio of height to width: a height of 3 with a ratio
        // of 1.5 gives a width of 2. A ratio of 0 shows a width of 0 to avoid the division.
        const double width = p.ratio != 0 ? p.arrowhead / p.ratio : 0.0;
        out(format(" Arrowhead type: %s  height: %.3f width: %.3f.\n", type, p.arrowhead, width));
    }
    out(format(" Dimension scale: %f.\n", p.scale));
    // The stored unit counts only when this bit is set. A value beyond the seven names prints the
    // plain word "units".
    if (f & 0x1000) out(format(" Dimension units are %s.\n", p.units < 7 ? kUnits[p.units] : "units"));
    else out(" Dimension units are viewport default.\n");
    // When both positioning bits are set, horizontal outranks aligned; with neither, the text is
    // manual.
    out(format(" Text positioning is %s%s.\n",
               (f & 0x40)   ? "horizontal"
               : (f & 0x20) ? "aligned"
                            : "manual",
               (f & 0x80) ? ", break" : ""));
    out(format(" Text prefix %s, suffix %s.\n", (f & 0x200) ? "on" : "off", (f & 0x400) ? "on" : "off"));
    out(format(" Precision is %d decimal places with %s.\n", p.precision,
               (f & 0x800) ? "no leading zero" : "leading zero"));
}

void print_attribute_value(const Srec& r, int) {
    // A sub ID of 0 is listed as type NULL, the same as 1, and then shows no value.
    const int sub = r.sub == 0 ? 1 : r.sub;
    int16_t def = 0;
    // The record opens with the 16-bit entity number of its definition, whose text string is the
    // attribute's name. The name shows as "?" when the number is 0 or the definition has no text.
    if (r.data && r.length >= 2) std::memcpy(&def, r.data, 2);
    const std::string name = def ? text_of(def) : std::string();
    out(format("\n Attribute: %-16s  Type: %s\n", name.empty() ? "?" : name.c_str(),
               sub >= 0 && sub <= 4 ? kValueTypes[sub] : "?"));
    if (!r.data) return;
    if (sub == 2) {
        // Prints as many whole integers as the record holds. The first carries the label and the
        // others are indented to line up under it, as the loop for reals does too.
        for (int at = AttributeValue::kIntegerOffset, i = 0; at + 4 <= r.length; at += 4, ++i) {
            int32_t v;
            std::memcpy(&v, r.data + at, 4);
            out(format(i == 0 ? " Value: %-12d\n" : "        %-12d\n", v));
        }
    } else if (sub == 3) {
        for (int at = AttributeValue::kRealOffset, i = 0; at + 8 <= r.length; at += 8, ++i) {
            double v;
            std::memcpy(&v, r.data + at, 8);
            out(format(i == 0 ? " Value: %13.6f\n" : "        %13.6f\n", v));
        }
    } else if (sub == 4 && r.length > AttributeValue::kTextOffset) {
        // The text is bounded by what remains after its offset, not by the whole record length,
        // and is joined outside format() so that a long value is not cut.
        const unsigned char* t = r.data + AttributeValue::kTextOffset;
        out(" Value: \"" +
            std::string(reinterpret_cast<const char*>(t),
                        TextString::length(t, r.length - AttributeValue::kTextOffset)) +
            "\"\n");
    }
}

void print_font_data(const Srec& r, int entity) {
    out("\n");
    // The sub ID decides which structure the bytes hold: a pen, a KdFont, or something else that
    // can only be dumped.
    if (r.sub == kFontDataPen) {
        FontData pen;
        if (!layout(r, &pen, entity)) return;
        print_message("app_msg", msg::app::pen_heading);
        print_message("app_msg", msg::app::pen_font_and_weight, pen.font(), pen.weight());
        return;
    }
    if (r.sub != kFontDataKdFont) {
        print_hex_dump(r, entity);
        return;
    }
    KdFont k;
    if (!layout(r, &k, entity)) return;
    // A stored name may fill its whole array, so both are closed with a zero in the local copy
    // before they are printed as strings. The record is not changed.
    k.name[sizeof k.name - 1] = 0;
    k.pattern_name[sizeof k.pattern_name - 1] = 0;
    if (k.kind & 2) print_message("app_msg", msg::app::line_style_soft_font, k.name);
    else print_message("app_msg", msg::app::line_style_from_options);
    // Each group of settings prints only when its own bit is set. Within this one Extend outranks
    // Open, and Butt stands for neither.
    if (k.flags & 0x1)
        print_message("app_msg", msg::app::line_style_width_and_ends, static_cast<double>(k.width),
                      (k.flags & 0x10)   ? "Extend"
                      : (k.flags & 0x08) ? "Open"
                                         : "Butt");
    // The bits for fill number, border and pattern mean something only under this fill bit, and
    // are not looked at without it.
    if (k.flags & 0x20) {
        if (k.flags & 0x40) print_message("app_msg", msg::app::line_style_fill_number, static_cast<int>(k.fill_number));
        else print_message("app_msg", msg::app::line_style_fill_by_colour);
        print_message("app_msg",
                      (k.flags & 0x100) ? msg::app::line_style_fill_bordered : msg::app::line_style_fill_unbordered);
        const char* variant = (k.flags & 0x400) ? "on" : "off";
        // The pattern's on/off setting appears only in the pattern messages. Bit 0x200 tells
        // whether the pattern also has a value to show.
        if (k.flags & 0x80) {
            if (k.flags & 0x200)
                print_message("app_msg", msg::app::line_style_pattern_and_value, k.pattern_name,
                              static_cast<int>(k.pattern_value), variant);
            else print_message("app_msg", msg::app::line_style_pattern, k.pattern_name, variant);
        }
    }
    // The count comes from the record, so it is held to 0 to 16 before it drives the loop: a
    // stored 40 lists 16 dashes and a negative count lists none.
    const int dashes = k.dash_count < 0 ? 0 : k.dash_count > 16 ? 16 : k.dash_count;
    if (dashes) {
        print_message("app_msg", msg::app::line_style_dashes);
        std::string s;
        for (int i = 0; i < dashes; ++i) s += format(" %g", static_cast<double>(k.dashes[i]));
        out(s + "\n");
    }
}

void print_terminal_type(const Srec& r, int entity) {
    int16_t allowed;
    if (!layout(r, &allowed, entity)) return;
    // The direction is the record's sub ID, and the body holds only the number of allowed
    // connections. Any sub ID other than 1 or 2 is listed as free.
    print_message("app_msg", r.sub == 1   ? msg::app::terminal_is_inlet
                             : r.sub == 2 ? msg::app::terminal_is_outlet
                                          : msg::app::terminal_is_free);
    if (allowed == kTerminalAnyCount) print_message("app_msg", msg::app::terminal_any_connections);
    else print_message("app_msg", msg::app::terminal_allowed_connections, static_cast<int>(allowed));
}

void print_entity_records(int entity, RecordListing listing, bool hex) {
    int type = 0, layer = 0, viewport = 0, depth = 0;
    if (!dbExpandEntityHeader(ctx(), entity, &type, &layer, &viewport, &depth)) return;
    const std::string dashes = std::string(kDashLine, '-') + "\n";
    out("\n\n" + dashes);
    // The viewport may not be found, in which case the head shows "?" for its name and the listing
    // goes on.
    const ViewportData* vp = dbViewport(ctx(), viewport);
    std::string vname = vp ? viewport_name(*vp) : std::string("?");
    print_message("app_msg", msg::app::entity_listing_head, entity, entity_type_name(type), vname.c_str(), layer,
                  depth);
    out(dashes);
    if (listing == RecordListing::head) return;
    for (int n = 1;; ++n) {
        // UNKNOWN with sub ID 0 matches records of every type, so n walks through all of them
        // until none is left.
        Srec* r = dbGetSrec(ctx(), entity, RecordType::UNKNOWN, 0, n);
        if (!r) break;
        // Filtering happens here and not in the request, so n still counts the skipped records and
        // the walk stays in step.
        if (listing == RecordListing::attributes && r->type != RecordType::ATTRIBUTE_VALUE) continue;
        // The row is looked up for a hex listing too, since the title is printed either way and
        // only the printer is replaced.
        const RecordTypeRow& row = record_type_row(r->type);
        out(format("\n\n=== %-30s blockID %d  subID %d  length %d\n", row.title, r->type, r->sub,
                   r->data ? r->length : 0));
        // Printers such as print_attribute_value and print_viewport_data ask the database for
        // other records while they run, so they get a copy of the fields instead of a reference to
        // the database's own entry.
        const Srec copy = *r;
        (hex ? print_hex_dump : row.printer)(copy, entity);
    }
}
