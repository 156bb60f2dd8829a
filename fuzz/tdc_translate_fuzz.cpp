// Feeds arbitrary texts to the TDC translation as a picture's EXPRESSION,
// FORMAT and TARGET ACTION values would reach it. Beyond never crashing,
// the script must stay a list of whole items: whatever the source holds,
// every piece between semicolons is one of the item forms, with its double
// and single quotes paired, and no line end inside.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "import/tdc/translate.h"

namespace {

bool item_form(const std::string& item) {
    for (const char* form : {"Action=", "ActionIf=", "ActionElse=", "ActionEndif"})
        if (item.rfind(form, 0) == 0) return true;
    return false;
}

void check_script(const std::string& script) {
    size_t start = 0;
    while (start < script.size()) {
        const size_t end = script.find(';', start);
        if (end == std::string::npos || end + 1 >= script.size() || script[end + 1] != ' ') std::abort();
        const std::string item = script.substr(start, end - start);
        if (!item_form(item)) std::abort();
        size_t quotes = 0, apostrophes = 0;
        for (unsigned char c : item) {
            if (c < 0x20) std::abort();
            quotes += c == '"';
            apostrophes += c == '\'';
        }
        if (quotes % 2 || apostrophes % 2) std::abort();
        start = end + 2;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static tdc::Tables tables = [] {
        tdc::Tables t;
        tdc::read_enumerations("MODE_MAN\nMODE_AUTO = 4\nALARM_ACKED\n", &t);
        t.variables = {{"ACKSTAT", "ALARM"}, {"MODE", "MODE"}};
        return t;
    }();
    static const tdc::Translator t{tables, [](const std::string&) {}};
    const std::string text(reinterpret_cast<const char*>(data), size);

    check_script(tdc::target_action_script(t, text));
    for (const tdc::IfStatement& s : tdc::parse_statements(t, text))
        for (const tdc::Branch& b : s.branches) {
            int colour = 0;
            bool reverse = false, blink = false;
            if (tdc::branch_set(b, &colour, &reverse, &blink) && (colour < -1 || colour > 15)) std::abort();
            (void)tdc::branch_is_goto(b);
        }
    for (const char c : tdc::translate_condition(t, text))
        if (c == ';' || c == '\'' || static_cast<unsigned char>(c) < 0x20) std::abort();
    tdc::FormatKind kind;
    (void)tdc::translate_format(text, &kind);
    tdc::OperandKind operand;
    (void)tdc::translate_operand(t, text, &operand);
    (void)tdc::translate_reference(text);
    return 0;
}
