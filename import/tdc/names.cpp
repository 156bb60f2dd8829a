// Symbol file names and the attributes a placement reads (names.h).
#include "import/tdc/names.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "cmdproc/console.h"
#include "import/tdc/convert.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumdb/symbols.h"

namespace tdc {

namespace {

// The doubles of a REAL value after its slot (the slot fills the first).
std::vector<double> reals(const Srec* r) {
    std::vector<double> out;
    if (!r || !r->data) return out;
    // The slot is padded to a whole double, so values start at byte 8: a 40-byte body gives four.
    // A tail shorter than a double is ignored.
    for (int at = static_cast<int>(sizeof(double)); at + static_cast<int>(sizeof(double)) <= r->length;
         at += static_cast<int>(sizeof(double))) {
        double v;
        std::memcpy(&v, r->data + at, sizeof v);
        out.push_back(v);
    }
    return out;
}

// A TEXT value after its two-byte slot.
std::string text_after_slot(const Srec* r) {
    if (!r || !r->data || r->length <= 2) return {};
    return std::string(reinterpret_cast<const char*>(r->data + 2), TextString::length(r->data + 2, r->length - 2));
}

}  // namespace

std::string clean_leaf(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || c == '$' || u < 0x20 || u == 0x7F) c = '_';
    }
    // The search resumes where it replaced, so "a...b" becomes "a__.b"; a single "." stays, which
    // keeps ordinary extensions intact.
    for (size_t at = out.find(".."); at != std::string::npos; at = out.find("..", at)) out.replace(at, 2, "__");
    return out.empty() ? "_" : out;
}

std::string shared_symbol_name(const std::string& leaf) { return "$TDC_SYM_DIR/" + clean_leaf(leaf); }

std::string subpicture_symbol_name(const std::string& subpicture) {
    return shared_symbol_name(current_import().tables.picture_name + "-" + subpicture);
}

std::string folded_subpicture_name(const std::string& subpicture) {
    // tdc_file_subpicture keys its entries with this same function, so "Pump/1" and "PUMP_1" share
    // the entry "pump_1".
    std::string out = clean_leaf(subpicture);
    // The cast to unsigned char matters: std::tolower is undefined for the negative values a plain
    // char can hold.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string used_subpicture_symbol(const std::string& used) {
    const std::string exact = subpicture_symbol_name(used);
    const auto& defined = current_import().subpictures;
    const auto it = defined.find(folded_subpicture_name(used));
    if (it == defined.end()) {
        // One filed by an earlier import of the picture may stand there.
        if (dbSymbolExists(exact.c_str())) return exact;
        console_print(
            ("Warning: SUBPICTURE REFERENCE " + used + ": no subpicture of that name is found; nothing placed\n")
                .c_str());
        return {};
    }
    // tdc_file_subpicture makes the entry before converting and names it only at the end, so a
    // subpicture that refers to itself also finds it empty and places nothing.
    if (it->second.empty()) return {};
    // With PUMP defined, a reference to "pump" gets the file of PUMP, unless a symbol spelled
    // "pump" exists itself.
    return it->second == used || dbSymbolExists(exact.c_str()) ? exact : subpicture_symbol_name(it->second);
}

bool symbol_facts(const std::string& name, SymbolFacts* out) {
    *out = SymbolFacts{};
    // The result is reset first, so after a failure the picture is empty and file_symbol refuses
    // to overwrite the file.
    DrawingContext* def = nullptr;
    const int* ids = nullptr;
    int count = 0;
    if (dbCacheSymbol(name.c_str()) != 0 || !dbSymbolDefinition(name.c_str(), &def, &ids, &count) || !def) return false;
    const std::vector<double> extents = reals(dbHasAttr(def, kDrawingEntity, "Extents"));
    if (extents.size() >= 2) out->width = extents[0], out->height = extents[1];
    // Conditionals file four values, subpictures only width and height; for those the origin stays
    // 0, 0.
    if (extents.size() >= 4) out->x0 = extents[2], out->y0 = extents[3];
    out->relative_layers = dbHasAttr(def, kDrawingEntity, "RelLayer") != nullptr;
    out->parameter_names = text_after_slot(dbHasAttr(def, kDrawingEntity, "ParamA"));
    out->picture = text_after_slot(dbHasAttr(def, kDrawingEntity, "TdcPicture"));
    return true;
}

}  // namespace tdc
