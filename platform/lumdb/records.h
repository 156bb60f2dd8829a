// Shared types of the drawing database: the drawing context, entity
// headers, structure records and the fixed record layouts that every layer
// reads and writes.
//
// Record bodies are little-endian bytes at fixed offsets.  Each layout below
// is a plain struct whose size and offsets are checked at compile time; copy
// a record in and out with the helpers (recordRead / recordWrite), never by
// casting the record data, and always check the length you were given:
// records come from files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

#include "platform/lumsys/handles.h"

struct LumdbState;  // the database's own state, opaque to the program

// ---------------------------------------------------------------------------
// The open drawing.  Allocated zeroed once by the main window and never
// freed; it is the handle every database call takes first.  The program's
// fields come first, in this order; `db` belongs to the database library.
struct DrawingContext {
    GfxDisplay display;         // the drawing's display system, null until created
    double size_scale;          // larger sheet side / divisor of the size class
    char data_folder[256];      // data folder of the CAD base system
    uint16_t layer_table[256];  // bit 15 visible, low 15 bits colour 1-256
    char name_area[256];        // emptied by create_display
    int64_t file_time;          // modification time of the loaded file
    LumdbState* db;             // the database's own state
};

// ---------------------------------------------------------------------------
// Entity type numbers.
namespace EntityType {
enum : int16_t {
    DRAWING = 0,
    VIEWPORT = 1,
    ATTRIBUTE = 2,
    STRING = 3,
    ARC = 4,
    ELLIPSE = 5,
    CPOINT = 6,
    POLYGON = 7,
    LINE = 8,
    SPLINE = 9,
    XHATCH = 10,
    TEXT = 11,
    TNODE = 12,
    DIMENSION = 13,
    SYMBOL = 14,
    TERMINAL = 15,
    NETLINE = 16,
    BSPLINE = 17,
    BEZIER = 18,
};
}
constexpr int kEntityTypeCount = 19;

// Type filter of picks: bit t of words[0] allows type t (0-31), bit t of
// words[1] type 32 + t.  A null mask allows every type.
struct EntityTypeMask {
    uint32_t words[2];
};
inline bool entityTypeAllowed(const EntityTypeMask* m, int type) {
    if (!m) return true;
    if (type < 0 || type > 63) return false;
    return (m->words[type / 32] >> (type % 32)) & 1u;
}
inline void entityTypeAllow(EntityTypeMask* m, int type) {
    if (m && type >= 0 && type <= 63) m->words[type / 32] |= 1u << (type % 32);
}
// A mask that allows exactly the given types.
inline EntityTypeMask entityTypeMaskOf(std::initializer_list<int> types) {
    EntityTypeMask m{{0, 0}};
    for (int t : types) entityTypeAllow(&m, t);
    return m;
}

// ---------------------------------------------------------------------------
// Entity numbers.
constexpr int kDrawingEntity = 1;        // the drawing itself
constexpr int kFirstViewportEntity = 2;  // viewport v is entity v + 2
constexpr int kViewportCount = 32;       // viewports 0 (the sheet) to 31
constexpr int kFirstAttrEntity = 513;    // attribute definitions 513-1024
constexpr int kLastAttrEntity = 1024;
constexpr int kFirstOrdinaryEntity = 1025;  // ordinary entities 1025-32767
constexpr int kLastEntity = 32767;          // signed 16-bit range

// Status word bits of EntityHeader.
constexpr uint16_t kStatusMarked = 0x20;
constexpr uint16_t kStatusHighlighted = 0x40;
constexpr uint16_t kStatusExtra = 0x80;  // cleared with the highlight

// The entity's base record: the linked-copy id, a scratch word the symbol
// builders use to chain a symbol's parts, and two further words.
struct EntityBase {
    int16_t linked_id;
    int16_t scratch;
    int16_t words[2];
};

// The database's header of an entity.  dbEntityHeader hands out the
// library's own header: the program may change `element`, `selection` and
// `status` in place; type, layer, viewport and depth change only through
// dbSet*.  The pointer stays valid until the entity is deleted.
struct EntityHeader {
    int16_t type;
    int16_t layer;       // 0-255
    int16_t viewport;    // 0-31
    int16_t depth;       // -128 to 127
    GfxElement element;  // display element, 0 when none
    uint16_t selection;  // selection word (dbSetBit / dbIsBitSet)
    uint16_t status;     // 0x40 highlighted, 0x20 marked
    EntityBase* base;
};

// The display element a header holds (0 when the header is null or has
// none), and setting it.
inline GfxElement entityElement(const EntityHeader* h) { return h ? h->element : 0; }
inline void entitySetElement(EntityHeader* h, GfxElement el) { h->element = el; }

// A structure record attached to an entity.  `data` belongs to the library;
// it may be edited in place within `length` bytes, and stays valid until the
// record is changed, deleted or its list grows (re-read it after a change).
struct Srec {
    int16_t type;
    int16_t sub;
    int32_t length;
    unsigned char* data;
};

// ---------------------------------------------------------------------------
// Record type numbers.
namespace RecordType {
enum : int16_t {
    UNKNOWN = 0,  // also "any type" where a look-up takes a type
    VIEWPORT_DATA = 1,
    DRAWING_PARAMETERS = 2,
    COORDINATE_LIST = 3,
    FONT_DATA = 4,
    ARC_PARAMETERS = 5,
    ELLIPSE_PARAMETERS = 6,
    BSPLINE_DEGREE = 7,
    XHATCH_DATA = 8,
    CURVE_PARAMETERS = 9,
    TEXT_PARAMETERS = 11,
    TEXT_STRING = 12,
    CHILD_LIST = 13,
    EQUAL_LIST = 14,
    PARENT_LIST = 15,
    SYMBOL_PARAMETERS = 16,
    DIMENSION_PARAMETERS = 17,
    VIEWPORT_SCALE = 18,
    DIMENSION_STRUCTURE = 19,
    HIDE_LIST = 20,
    TERMINAL_TYPE = 21,
    ATTRIBUTE_VALUE = 22,
    VIEWPORT_GRID = 23,
    PART_STATUS = 24,
    ISO_ORIENTATION = 25,
    IMPORT_MARKER = 26,
    BACKGROUND_IMAGE = 27,
    RAVONA_BLOCK_DATA = 199,
    RAVONA_BLOCK_PARAMETERS = 200,
    RAVONA_BLOCK_ARRAY_DIMENSIONS = 201,
    RAVONA_ANIMATION_STATE = 202,
    RAVONA_ANIMATED_RECTANGLE = 203,
    RAVONA_ANIMATED_GRAPHIC = 204,
    RAVONA_ANIMATED_VARIABLE = 205,
    RAVONA_TREND_DATASET = 206,
    RAVONA_TREND_BASE = 207,
    RAVONA_MMI_PARAMETER = 209,
    DISPLAY_COLOUR_TABLE = 216,
    SYMBOL_HEADER = 240,  // on entity 1 of a symbol file only
};
}

// One attribute of a drawing command's attribute option, from pool 1 (gone
// when the runner clears the pool after the command). The value block is
// laid out as the body of record 22, its first 16-bit slot left for the
// definition's entity number.
struct AttributeNode {
    AttributeNode* next;
    char name[17];
    uint8_t type;  // 1 flag, 2 integer, 3 real, 4 text
    int32_t size;  // bytes of the value block (0: none)
    unsigned char* value;
};

// Font data sub ids.
constexpr int kFontDataPen = 1;
constexpr int kFontDataKdFont = 3;
constexpr int kFontDataPatternFill = 4;

// Coordinate list sub ids.
constexpr int kCoordPlain = 0;
constexpr int kCoordOuterBoundary = 2;
constexpr int kCoordHole = 3;
constexpr int kCoordClosedCurve = 4;

// Link kinds (sub id of records 13 to 15).
constexpr int kLinkAnyKind = 0;  // in look-ups and dbUnlink: every kind
constexpr int kLinkLabelText = 1;
constexpr int kLinkExplodedParts = 2;
constexpr int kLinkSymbolParts = 3;
constexpr int kLinkTextNode = 4;
constexpr int kLinkViewportTie = 10;
constexpr int kLinkNetStart = 11;
constexpr int kLinkNetEnd = 12;
constexpr int kLinkUserGroup = 100;

// Attribute value types (sub id of record 22).
constexpr int kAttrFlag = 1;
constexpr int kAttrInteger = 2;
constexpr int kAttrReal = 3;
constexpr int kAttrText = 4;

// ---------------------------------------------------------------------------
// Copy helpers.  recordRead fills `out` from a record body and fails when the
// body is shorter than the layout; recordWrite copies the layout out.
template <class T>
inline bool recordRead(const unsigned char* data, size_t length, T* out) {
    if (!data || !out || length < sizeof(T)) return false;
    std::memcpy(out, data, sizeof(T));
    return true;
}
template <class T>
inline bool recordRead(const Srec* rec, T* out) {
    return rec && rec->length >= 0 && recordRead(rec->data, static_cast<size_t>(rec->length), out);
}
template <class T>
inline void recordWrite(const T& in, unsigned char* data) {
    std::memcpy(data, &in, sizeof(T));
}

// ---------------------------------------------------------------------------
// Record layouts.

// Record 1, sub 0, 96 bytes, on viewport entity v + 2.
struct ViewportData {
    char name[24];  // NUL-terminated, at most 23 characters
    double width;   // window extent in model units
    double height;
    int16_t units;  // 0 mm, 1 cm, 2 m, 3 km, 4 in, 5 ft, 6 mi
    unsigned char reserved1[6];
    double origin_x;  // lower-left corner to model (0, 0), model units
    double origin_y;
    double reserved2;  // 1.0 for a new drawing's sheet
    int16_t shown;     // 1 shown, 0 hidden
    unsigned char reserved3[6];
    double sheet_x;  // lower-left corner on the sheet, sheet units
    double sheet_y;
};
static_assert(sizeof(ViewportData) == 96);
static_assert(offsetof(ViewportData, width) == 24);
static_assert(offsetof(ViewportData, height) == 32);
static_assert(offsetof(ViewportData, units) == 40);
static_assert(offsetof(ViewportData, origin_x) == 48);
static_assert(offsetof(ViewportData, origin_y) == 56);
static_assert(offsetof(ViewportData, reserved2) == 64);
static_assert(offsetof(ViewportData, shown) == 72);
static_assert(offsetof(ViewportData, sheet_x) == 80);
static_assert(offsetof(ViewportData, sheet_y) == 88);
// A viewport's name as text, read within its field even when a damaged file
// left it without its terminating NUL.
inline std::string viewport_name(const ViewportData& v) { return std::string(v.name, strnlen(v.name, sizeof v.name)); }

// Record 18, sub 0, 8 bytes: model units per sheet unit (1.0 when absent).
struct ViewportScale {
    double scale;
};
static_assert(sizeof(ViewportScale) == 8);

// Record 3: n consecutive points, 16 bytes each.
struct Point2 {
    double x;
    double y;
};
static_assert(sizeof(Point2) == 16);
static_assert(offsetof(Point2, y) == 8);

struct CoordinateList {
    // Number of whole points in a body of `length` bytes.
    static int count(int32_t length) { return length > 0 ? static_cast<int>(length / 16) : 0; }
    // Point i of the body, false when the body does not hold it.
    static bool point(const unsigned char* data, int32_t length, int i, Point2* out) {
        if (!data || !out || i < 0 || i >= count(length)) return false;
        std::memcpy(out, data + static_cast<size_t>(i) * 16, 16);
        return true;
    }
    static bool setPoint(unsigned char* data, int32_t length, int i, const Point2& p) {
        if (!data || i < 0 || i >= count(length)) return false;
        std::memcpy(data + static_cast<size_t>(i) * 16, &p, 16);
        return true;
    }
};

// Record 4, sub 1, 2 bytes: the pen word, low byte hard font, high byte weight.
struct FontData {
    uint16_t pen;
    int font() const { return pen & 0xFF; }
    int weight() const { return pen >> 8; }
    static FontData make(int font, int weight) {
        return FontData{static_cast<uint16_t>((font & 0xFF) | ((weight & 0xFF) << 8))};
    }
};
static_assert(sizeof(FontData) == 2);

// Record 5, sub 0, 24 bytes.
struct ArcParameters {
    double radius;
    double start_angle;
    double end_angle;
};
static_assert(sizeof(ArcParameters) == 24);
static_assert(offsetof(ArcParameters, start_angle) == 8);
static_assert(offsetof(ArcParameters, end_angle) == 16);

// Record 6, sub 0, 40 bytes.
struct EllipseParameters {
    double major;
    double minor;
    double inclination;
    double start_angle;
    double end_angle;
};
static_assert(sizeof(EllipseParameters) == 40);
static_assert(offsetof(EllipseParameters, minor) == 8);
static_assert(offsetof(EllipseParameters, inclination) == 16);
static_assert(offsetof(EllipseParameters, start_angle) == 24);
static_assert(offsetof(EllipseParameters, end_angle) == 32);

// Record 7, sub 0, 2 bytes.
struct BsplineDegree {
    int16_t degree;
};
static_assert(sizeof(BsplineDegree) == 2);

// Record 8, sub 0, 16 bytes.
struct XhatchData {
    double spacing;
    double angle;
};
static_assert(sizeof(XhatchData) == 16);
static_assert(offsetof(XhatchData, angle) == 8);

// Record 9, sub 0, 16 bytes.
struct CurveParameters {
    double t0;
    double t1;
};
static_assert(sizeof(CurveParameters) == 16);
static_assert(offsetof(CurveParameters, t1) == 8);

// Record 19, 104 bytes, sub id the isometric plane: a dimension's kind and
// defining points.
constexpr int kDimensionPoints = 5;  // the most definition points it holds
struct DimensionStructure {
    uint8_t kind;   // 0 horizontal, 1 vertical, 2 aligned, 4 angular, 5 diameter, 6 radial
    uint8_t flags;  // kDimFixedText, kDimTiedToViewport, kDimManualText
    uint8_t reserved1[6];
    Point2 points[kDimensionPoints];  // the first `count` of them are given
    uint8_t reserved2[8];
    int8_t viewport;
    uint8_t count;  // number of points given
    uint8_t reserved3[6];
};
static_assert(sizeof(DimensionStructure) == 104);
static_assert(offsetof(DimensionStructure, flags) == 1);
static_assert(offsetof(DimensionStructure, points) == 8);
static_assert(offsetof(DimensionStructure, viewport) == 96);
static_assert(offsetof(DimensionStructure, count) == 97);

constexpr uint8_t kDimFixedText = 0x01;       // the text is given, not measured
constexpr uint8_t kDimTiedToViewport = 0x02;  // tied to the viewport `viewport`
constexpr uint8_t kDimManualText = 0x04;      // the text stands where it was put

// Record 20 (HideList), sub 0: an array of gaps, 16 bytes each, in the
// entity's own curve parameters (strings: segment index plus fraction; arcs
// and ellipses: angle in turns; the spline kinds: their curve parameters).
// A body whose length is not a whole number of gaps holds none.
struct HideGap {
    double start;
    double end;
};
static_assert(sizeof(HideGap) == 16);
static_assert(offsetof(HideGap, start) == 0);
static_assert(offsetof(HideGap, end) == 8);

// Record 21 (TerminalType), one per TERMINAL: the sub id is the flow
// direction, the body the number of netlines that may meet there (1 to 4,
// or -1 for any number).
constexpr int kTerminalFree = 0;    // flow may enter and leave
constexpr int kTerminalInlet = 1;   // no netline may start there
constexpr int kTerminalOutlet = 2;  // no netline may end there
constexpr int16_t kTerminalAnyCount = -1;
struct TerminalType {
    int16_t allowed;
};
static_assert(sizeof(TerminalType) == 2);

// Record 22: the body begins with the definition's entity number; the values
// follow at byte 4 (integers, signed 32-bit), byte 8 (doubles) or byte 2
// (text and its NUL); a flag has no value.
struct AttributeValue {
    int16_t definition;

    static constexpr int kIntegerOffset = 4;
    static constexpr int kRealOffset = 8;
    static constexpr int kTextOffset = 2;

    // Number of values a body of `length` bytes of value type `sub` holds
    // (a text counts as one value when it is terminated within the body).
    static int valueCount(int sub, const unsigned char* data, int32_t length) {
        if (!data || length < 2) return 0;
        switch (sub) {
        case 2: return length >= 4 ? static_cast<int>((length - 4) / 4) : 0;
        case 3: return length >= 8 ? static_cast<int>((length - 8) / 8) : 0;
        case 4: return std::memchr(data + 2, 0, static_cast<size_t>(length - 2)) ? 1 : 0;
        default: return 0;
        }
    }
    static bool integer(const unsigned char* data, int32_t length, int i, int32_t* out) {
        if (!data || !out || i < 0 || length < 4 || i >= (length - 4) / 4) return false;
        std::memcpy(out, data + 4 + static_cast<size_t>(i) * 4, 4);
        return true;
    }
    static bool real(const unsigned char* data, int32_t length, int i, double* out) {
        if (!data || !out || i < 0 || length < 8 || i >= (length - 8) / 8) return false;
        std::memcpy(out, data + 8 + static_cast<size_t>(i) * 8, 8);
        return true;
    }
    // The text of a text value, or null when the body holds no terminated text.
    static const char* text(const unsigned char* data, int32_t length) {
        if (!data || length < 3 || !std::memchr(data + 2, 0, static_cast<size_t>(length - 2))) return nullptr;
        return reinterpret_cast<const char*>(data + 2);
    }
};
static_assert(sizeof(AttributeValue) == 2);

// Drawing parameters (record 2) on the drawing entity 1, by sub id.
constexpr int kDrawingParamsLayerName = 1;
constexpr int kDrawingParamsLayerSet = 2;
constexpr int kDrawingParamsImage = 5;
constexpr int kDrawingParamsSymbolFolder = 7;  // the drawing's own symbol folder, a text

// Record 2, sub 1, 18 bytes: a name for a layer, one record per name.
struct LayerName {
    char name[16];  // NUL-terminated, at most 15 characters
    int16_t layer;  // 0-255
};
static_assert(sizeof(LayerName) == 18);
static_assert(offsetof(LayerName, layer) == 16);

// Record 2, sub 2, 48 bytes: a named set of layers; bit n % 16 of word n / 16
// is set when layer n belongs to the set.
struct LayerSet {
    char name[16];  // NUL-terminated, at most 15 characters
    uint16_t bits[16];
};
static_assert(sizeof(LayerSet) == 48);
static_assert(offsetof(LayerSet, bits) == 16);

// Record 2, sub 5, 56 bytes: a named view, the two corners of the display
// window on the sheet.
struct Image {
    char name[24];  // NUL-terminated, at most 23 characters
    double x0, y0, x1, y1;
};
static_assert(sizeof(Image) == 56);
static_assert(offsetof(Image, x0) == 24);
static_assert(offsetof(Image, y0) == 32);
static_assert(offsetof(Image, x1) == 40);
static_assert(offsetof(Image, y1) == 48);

// Record 23, sub 0, 56 bytes, on viewport entity v + 2.
struct ViewportGrid {
    uint8_t flags;  // 0x01 snap, 0x02 displayed; kind 0x10 rectangular,
                    // 0x04 isometric, 0x08 polar, 0x20 two-angle
    unsigned char reserved[7];
    double dx;  // x spacing (polar: angular spacing, radians)
    double dy;  // y spacing (polar: radial spacing)
    double origin_x;
    double origin_y;
    double angle1;
    double angle2;
};
static_assert(sizeof(ViewportGrid) == 56);
static_assert(offsetof(ViewportGrid, dx) == 8);
static_assert(offsetof(ViewportGrid, dy) == 16);
static_assert(offsetof(ViewportGrid, origin_x) == 24);
static_assert(offsetof(ViewportGrid, origin_y) == 32);
static_assert(offsetof(ViewportGrid, angle1) == 40);
static_assert(offsetof(ViewportGrid, angle2) == 48);
constexpr uint8_t kGridSnap = 0x01;
constexpr uint8_t kGridDisplayed = 0x02;
constexpr uint8_t kGridIsometric = 0x04;
constexpr uint8_t kGridPolar = 0x08;
constexpr uint8_t kGridRectangular = 0x10;
constexpr uint8_t kGridTwoAngle = 0x20;

// Record 24, sub 0, 4 bytes, on entity 1: the part-status word (default 11).
struct PartStatus {
    uint32_t value;
};
static_assert(sizeof(PartStatus) == 4);
// Its bits.
constexpr uint32_t kPartStatusFrames = 0x1;         // viewport frames are drawn
constexpr uint32_t kPartStatusSymbolsOn = 0x2;      // symbols are drawn in full
constexpr uint32_t kPartStatusAbsoluteNames = 0x4;  // symbol files are named by their full paths
constexpr uint32_t kPartStatusFullCrosshair = 0x8;  // the location cursor crosses the whole window
constexpr uint32_t kPartStatusSymbolsDot = 0x80;    // symbols are shown as a dot
constexpr uint32_t kPartStatusDefault = kPartStatusFrames | kPartStatusSymbolsOn | kPartStatusFullCrosshair;  // 11

// Record 216, sub 0, on entity 1: the display's colour slots, 0x00BBGGRR
// each; 260 for the default table.
constexpr int kDisplayColourCount = 260;
struct DisplayColourTable {
    uint32_t colours[kDisplayColourCount];
    // Number of whole colour slots in a body of `length` bytes.
    static int count(int32_t length) { return length > 0 ? static_cast<int>(length / 4) : 0; }
    static bool colour(const unsigned char* data, int32_t length, int i, uint32_t* out) {
        if (!data || !out || i < 0 || i >= count(length)) return false;
        std::memcpy(out, data + static_cast<size_t>(i) * 4, 4);
        return true;
    }
};
static_assert(sizeof(DisplayColourTable) == 1040);

// Records 13 to 15: arrays of signed 16-bit entity numbers.
struct MemberList {
    static int count(int32_t length) { return length > 0 ? static_cast<int>(length / 2) : 0; }
    static int16_t entry(const unsigned char* data, int32_t length, int i) {
        if (!data || i < 0 || i >= count(length)) return 0;
        int16_t v;
        std::memcpy(&v, data + static_cast<size_t>(i) * 2, 2);
        return v;
    }
    static void setEntry(unsigned char* data, int32_t length, int i, int16_t v) {
        if (!data || i < 0 || i >= count(length)) return;
        std::memcpy(data + static_cast<size_t>(i) * 2, &v, 2);
    }
};

// Record 11, 68 bytes: the text parameters of a Text, Tnode or Dimension
// (sub 0), or a viewport's default for new texts (sub 1, on entity v + 2).
struct TextParameters {
    char font[36];      // soft-font name, NUL-terminated; empty: the default font
    float height;       // character height, model units
    float width;        // character width
    float angle;        // radians, 0 to 2 pi
    float spacing;      // character spacing
    float slant;        // radians
    uint8_t alignment;  // bits 0-2 horizontal (1, 2, 4), bits 3-5 vertical (8, 16, 32), bit 6
    uint8_t reserved1;
    uint16_t flags;      // kTextFlag* below
    float line_spacing;  // distance between lines, as a factor
    int16_t box_colour;  // valid when kTextFlagBoxColour is set
    unsigned char reserved2[2];
};
static_assert(sizeof(TextParameters) == 68);
static_assert(offsetof(TextParameters, height) == 36);
static_assert(offsetof(TextParameters, width) == 40);
static_assert(offsetof(TextParameters, angle) == 44);
static_assert(offsetof(TextParameters, spacing) == 48);
static_assert(offsetof(TextParameters, slant) == 52);
static_assert(offsetof(TextParameters, alignment) == 56);
static_assert(offsetof(TextParameters, reserved1) == 57);
static_assert(offsetof(TextParameters, flags) == 58);
static_assert(offsetof(TextParameters, line_spacing) == 60);
static_assert(offsetof(TextParameters, box_colour) == 64);
static_assert(offsetof(TextParameters, reserved2) == 66);
constexpr int kTextParametersOwn = 0;      // sub id on a text
constexpr int kTextParametersDefault = 1;  // sub id on a viewport entity
constexpr uint8_t kTextAlignHorizontal = 0x07;
constexpr uint8_t kTextAlignVertical = 0x38;
constexpr uint8_t kTextAlignLeft = 0x01;
constexpr uint8_t kTextAlignCentre = 0x02;
constexpr uint8_t kTextAlignRight = 0x04;
constexpr uint8_t kTextAlignBottom = 0x08;
constexpr uint8_t kTextAlignMiddle = 0x10;
constexpr uint8_t kTextAlignTop = 0x20;
constexpr uint8_t kTextAlignBit6 = 0x40;
constexpr uint16_t kTextFlagSpacingMode = 0x0001;
constexpr uint16_t kTextFlagBoxed = 0x0002;  // carries a pattern fill (4/4)
constexpr uint16_t kTextFlagSwitch = 0x0004;
constexpr uint16_t kTextFlagOff1 = 0x0008;
constexpr uint16_t kTextFlagOff2 = 0x0010;
constexpr uint16_t kTextFlagOff3 = 0x0020;
constexpr uint16_t kTextFlagWidthFromHeight = 0x0040;
constexpr uint16_t kTextFlagBoxColour = 0x0080;
constexpr uint16_t kTextFlagJustification = 0x7F00;  // one bit 0x100 << k, k 0-6
constexpr uint16_t kTextFlagBit15 = 0x8000;

// Record 12: a NUL-terminated text.  Sub 0 is the text of a Text or Tnode
// (lines separated by newlines) and the name of a Symbol; on a Dimension sub 2
// is the prefix and sub 3 the suffix.
constexpr int kTextStringText = 0;
constexpr int kTextStringPrefix = 2;
constexpr int kTextStringSuffix = 3;
struct TextString {
    // Characters of the text in a body of `length` bytes: up to the first NUL,
    // or the whole body when it holds none.
    static size_t length(const unsigned char* data, int32_t length) {
        if (!data || length <= 0) return 0;
        const void* nul = std::memchr(data, 0, static_cast<size_t>(length));
        return nul ? static_cast<size_t>(static_cast<const unsigned char*>(nul) - data) : static_cast<size_t>(length);
    }
};

// Record 16, sub 0, 40 bytes, one per SYMBOL instance.
struct SymbolParameters {
    double x_scale;  // 1.0 by default; box placement: signed box width
    double y_scale;  // 1.0 by default; box placement: signed box height
    double angle;    // radians, 0 to 2 pi
    uint16_t flags;  // kSymbol* below
    unsigned char reserved[6];
    double point_value;  // symbols with a placement point count; else 0
};
static_assert(sizeof(SymbolParameters) == 40);
static_assert(offsetof(SymbolParameters, y_scale) == 8);
static_assert(offsetof(SymbolParameters, angle) == 16);
static_assert(offsetof(SymbolParameters, flags) == 24);
static_assert(offsetof(SymbolParameters, reserved) == 26);
static_assert(offsetof(SymbolParameters, point_value) == 32);
constexpr uint16_t kSymbolMirrored = 0x0001;
constexpr uint16_t kSymbolUnitsOff = 0x0004;
constexpr uint16_t kSymbolTextRotateOff = 0x0008;
constexpr uint16_t kSymbolTextScaleOff = 0x0010;
constexpr uint16_t kSymbolTextMirrorOff = 0x0020;
constexpr uint16_t kSymbolFollowLayer = 0x0040;
constexpr uint16_t kSymbolFollowDepth = 0x0080;
constexpr uint16_t kSymbolAllPoints = 0x0100;
constexpr uint16_t kSymbolTwoCorners = 0x0200;
constexpr uint16_t kSymbolRelativeLayers = 0x0400;
constexpr uint16_t kSymbolExploded = 0x8000;

// Record 209, sub 0: one MMI parameter, the NUL-terminated text of a name,
// "=" and a value, stored with its NUL (length = text length + 1).  An
// entity, the drawing entity 1 included, may hold any number of them.
struct RavonaMmiParameter {
    // Characters of the text in a body of `length` bytes (see TextString).
    static size_t length(const unsigned char* data, int32_t length) { return TextString::length(data, length); }
    // Characters of the name, the part before the first "=" of the text;
    // -1 when the text holds no "=".
    static int nameLength(const unsigned char* data, int32_t length) {
        size_t n = TextString::length(data, length);
        const void* eq = n ? std::memchr(data, '=', n) : nullptr;
        return eq ? static_cast<int>(static_cast<const unsigned char*>(eq) - data) : -1;
    }
    // The body length that stores `text`.
    static int32_t bodyLength(const char* text) { return text ? static_cast<int32_t>(std::strlen(text) + 1) : 0; }
};

// The transform record that callers fill on their own stack and hand to
// dbTranslate and makemat.  A point p is carried to
// base + R.F.S.(p - base) + t: S scales by (sx, sy) (flag 0x0002), F negates
// the y offset (0x0008), R rotates by `angle` (0x0004), t is (dx, dy)
// (0x0001); flag 0x0800 carries the entity into isometric plane `plane`
// about the base point.  Flags 0x0010-0x0200 are carried through unchanged;
// 0x8000 is the library's (it marks a record whose matrix is filled) and is
// cleared by the caller whenever it fills new inputs.
struct Transform {
    uint16_t flags;
    uint16_t plane;  // isometric plane 1-3 with flag 0x0800
    unsigned char reserved[4];
    double dx;
    double dy;
    double angle;  // radians
    double sx;     // scale factors, non-negative
    double sy;
    double base_x;  // fixed point of scaling, reflection, rotation
    double base_y;
    double spare;
    double m11;  // filled by makemat
    double m12;
    double m21;
    double m22;
};
static_assert(sizeof(Transform) == 104);
static_assert(offsetof(Transform, plane) == 2);
static_assert(offsetof(Transform, dx) == 8);
static_assert(offsetof(Transform, dy) == 16);
static_assert(offsetof(Transform, angle) == 24);
static_assert(offsetof(Transform, sx) == 32);
static_assert(offsetof(Transform, sy) == 40);
static_assert(offsetof(Transform, base_x) == 48);
static_assert(offsetof(Transform, base_y) == 56);
static_assert(offsetof(Transform, spare) == 64);
static_assert(offsetof(Transform, m11) == 72);
static_assert(offsetof(Transform, m12) == 80);
static_assert(offsetof(Transform, m21) == 88);
static_assert(offsetof(Transform, m22) == 96);
constexpr uint16_t kTransformTranslate = 0x0001;
constexpr uint16_t kTransformScale = 0x0002;
constexpr uint16_t kTransformRotate = 0x0004;
constexpr uint16_t kTransformReflect = 0x0008;
constexpr uint16_t kTransformUnequalScale = 0x0200;
constexpr uint16_t kTransformIsometric = 0x0800;
constexpr uint16_t kTransformReady = 0x8000;
