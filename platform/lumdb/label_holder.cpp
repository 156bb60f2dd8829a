/*
 * Finds the first label tag in a text and works out what a TEXT entity shows. The entity queries
 * read the stored string from its record and look through the link lists for a SYMBOL parent; the
 * visible string loses its tag only under such a parent.
 */
#include "platform/lumdb/label_holder.h"

#include "platform/lumdb/records.h"

namespace {

std::string stored_text(DrawingContext* d, int e) {
    int length = 0;
    const unsigned char* data = dbGetSrecData(d, e, RecordType::TEXT_STRING, kTextStringText, 1, &length);
    if (!data || length <= 0) return {};
    return std::string(reinterpret_cast<const char*>(data), TextString::length(data, length));
}

// e hangs under a SYMBOL instance as one of its parts.
bool symbol_part(DrawingContext* d, int e) {
    // Of each link kind the first non-zero parent entry alone is tested.
    for (int kind : {kLinkSymbolParts, kLinkExplodedParts}) {
        const int parent = dbFirstIndex(d, e, RecordType::PARENT_LIST, kind);
        if (parent && dbEntityType(d, parent) == EntityType::SYMBOL) return true;
    }
    return false;
}

}  // namespace

size_t label_tag_position(std::string_view text) {
    if (text.size() < kLabelTag.size()) return std::string::npos;
    // For "A#LABEL" (7 characters, tag 6) i runs over 0 and 1, and 1 is returned.
    for (size_t i = 0; i + kLabelTag.size() <= text.size(); ++i) {
        const std::string_view at = text.substr(i, kLabelTag.size());
        if (at == kLabelTag || at == kLabelTagSmall) return i;
    }
    return std::string::npos;
}

std::string label_tag_removed(std::string_view text) {
    std::string out(text);
    const size_t at = label_tag_position(out);
    // Both spellings are six characters long, so one size serves either.
    if (at != std::string::npos) out.erase(at, kLabelTag.size());
    return out;
}

int dbIsUnfilledLabelHolder(DrawingContext* d, int e) {
    if (!d || dbEntityType(d, e) != EntityType::TEXT) return 0;
    return label_tag_position(stored_text(d, e)) != std::string::npos && symbol_part(d, e);
}

std::string dbVisibleText(DrawingContext* d, int e) {
    if (!d || dbEntityType(d, e) != EntityType::TEXT) return {};
    const std::string text = stored_text(d, e);
    return symbol_part(d, e) ? label_tag_removed(text) : text;
}
