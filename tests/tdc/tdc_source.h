// TDC picture sources for the tests, written here from the record grammar:
// a record per line, attribute names padded so the colon stands in column
// 20, objects opened by a keyword record and BEGIN and closed by END.
#pragma once

#include <string>
#include <vector>

#include "import/tdc/reader.h"

namespace tdc_test {

using Records = std::vector<std::string>;

// An attribute record: the name padded to 19 characters, a colon, the value.
inline std::string attr(std::string name, const std::string& value) {
    // resize pads a short name and would cut one longer than 19 characters, so the colon lands in
    // column 20 either way. "COLOR" gets 14 blanks; "NUMBER OF VERTICES", with 18 characters, gets
    // one.
    name.resize(19, ' ');
    return name + ":" + value;
}

// An object: keyword record, BEGIN, the body, END.
inline Records object(const std::string& keyword, const Records& body) {
    // The keyword record may carry a name too, as in "SUBPICTURE VALVE". The result is a plain
    // list of records, so it can be put inside the body of another object to nest it.
    Records r{keyword, "BEGIN"};
    r.insert(r.end(), body.begin(), body.end());
    r.push_back("END");
    return r;
}

// Records is only an alias of a standard vector, so argument-dependent lookup doesn't search
// tdc_test for this operator. Code outside the namespace needs a using directive before it can
// join lists with +.
inline Records operator+(Records a, const Records& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Both corners are passed as the text of the record, brackets included, such as "(40, 40)".
inline Records dimensions(const std::string& ll, const std::string& ur) {
    return object("DIMENSIONS", {attr("LOWER LEFT", ll), attr("UPPER RIGHT", ur)});
}

// Text mode: every record ended by CR LF.
inline std::string as_text(const Records& records) {
    // The last record gets its CR LF as well, and an empty list gives an empty string.
    std::string out;
    for (const std::string& r : records) out += r + "\r\n";
    return out;
}

// Counted mode: a zero byte first (padding), then a length byte and the
// record for each record.
inline std::string as_counted(const Records& records) {
    // The length has to fit one byte: "BEGIN" is written as 5 and its five characters, while a
    // record of 256 characters would get the length 0. Keep records for this mode at 255
    // characters or fewer.
    std::string out(1, '\0');
    for (const std::string& r : records) {
        out += static_cast<char>(static_cast<unsigned char>(r.size()));
        out += r;
    }
    return out;
}

// A source in memory as the reader takes it, its record mode set.
inline tdc::Stream stream_of(const std::string& bytes) {
    // The bytes go in before set_record_mode, which is handed nothing but the stream to work from.
    // Copying by iterators keeps the zero byte that starts a counted source.
    tdc::Stream s;
    s.bytes.assign(bytes.begin(), bytes.end());
    tdc::set_record_mode(&s);
    return s;
}

// The picture-variable declarations every source starts with.
inline Records variables() {
    // This section is a flat run of records without BEGIN and END. LOOP.MODE is tied to the
    // enumeration MODE, which is how AUTO and MAN in the sample's expressions can become numbers.
    return {"VARIABLES", attr("NAME", "LOOP.MODE"), attr("TYPE", "ENUMERATION"), attr("SUBTYPE", "MODE")};
}
// The order of the names matters: counting from 0, MAN is 0, AUTO is 1 and CAS is 2, and the
// import tests expect conditions such as {LOOP:MODE} == 1 for AUTO.
inline const char* kEnumerations = "enum MODE {\nMODE_MAN\nMODE_AUTO\nMODE_CAS\n}\n";
// The key name OVERVIEW is the one the sample picture's TARGET names in SCHEM(OVERVIEW).
inline const char* kQueKeys = "OVERVIEW Action=Load,\"$TDC_GRAPHIC_DIR/OVERVIEW.vzd\"; \n";

// The sample picture: every object kind, a subpicture with parameters,
// conditionals and a variant.
inline Records sample_picture() {
    // The valve's shapes span 0 to 40 both ways, so a reference at scale 1 covers 40 by 40, as in
    // (200, 140) to (240, 180).
    const Records valve = object(
        "SUBPICTURE VALVE",
        Records{attr("PARAMETER", "&A"), attr("PARAMETER TYPE", "INTEGER"), attr("PARAMETER", "&B"),
                attr("PARAMETER TYPE", "REFERENCE"), attr("INHERITED BEHAVIOR", "TRUE")} +
            object("LINE", {attr("COLOR", "GREEN"), attr("INTENSITY", "FULL"), attr("NUMBER OF VERTICES", "4"),
                            attr("VERTICES (X, Y)", "(0, 0)"), attr("VERTICES (X, Y)", "(40, 40)"),
                            attr("VERTICES (X, Y)", "(40, 0)"), attr("VERTICES (X, Y)", "(0, 40)")}) +
            object("SOLID",
                   {attr("COLOR", "GREEN"), attr("NUMBER OF VERTICES", "3"), attr("VERTICES (X, Y)", "(15, 20)"),
                    attr("VERTICES (X, Y)", "(25, 20)"), attr("VERTICES (X, Y)", "(20, 30)")}));
    // Two separate IF statements give two rows of states: green for AUTO, blinking red for MAN.
    // The import test counts exactly one text in this conditional, so a second TEXT here would
    // break it.
    const Records tank_conditional = object(
        "CONDITIONAL",
        Records{attr("INITIAL BEHAVIOR", "CYAN FULL"),
                attr("EXPRESSION", "IF LOOP.MODE = AUTO THEN SET GREEN; IF LOOP.MODE = MAN THEN SET RED BLI")} +
            object("SOLID", {attr("COLOR", "CYAN"), attr("INTENSITY", "FULL"), attr("NUMBER OF VERTICES", "4"),
                             attr("VERTICES (X, Y)", "(420, 80)"), attr("VERTICES (X, Y)", "(520, 80)"),
                             attr("VERTICES (X, Y)", "(520, 240)"), attr("VERTICES (X, Y)", "(420, 240)")}) +
            object("TEXT", {attr("STRING", "   TANK 1"), attr("POSITION (X, Y)", "(54, 16)"),
                            attr("TEXT SIZE", "SMALL"), attr("COLOR", "WHITE")}));
    // DIMENSIONS stands ahead of the two members. The import test expects the subpicture reference
    // under the AUTO branch, so adding or moving an object in front of it would change the branch
    // it gets.
    const Records variant = object(
        "VARIANT",
        Records{attr("EXPRESSION", "IF LOOP.MODE = AUTO THEN ; ELSE")} + dimensions("(200, 300)", "(260, 340)") +
            object("SUBPICTURE REFERENCE", Records{attr("SUBPICTURE USED", "VALVE"), attr("SCALE (X, Y)", "(1, 1)"),
                                                   attr("PARAMETER VALUE", "7"), attr("PARAMETER VALUE", "FIC101.PV")} +
                                               dimensions("(200, 300)", "(240, 340)")) +
            object("TEXT", {attr("STRING", "   MANUAL"), attr("POSITION (X, Y)", "(26, 20)"), attr("COLOR", "YELLOW"),
                            attr("INTENSITY", "FULL")}));
    // VALVE is defined before the references that use it. The second reference is mirrored, covers
    // 80 by 80, and gives one value for the two parameters. The import test looks for a single
    // bar, 580 - 560 = 20 wide and 240 - 80 = 160 high, so changes here must be matched there.
    const Records body =
        Records{attr("PICTURE NAME", "PLANT")} + valve +
        object("LINE", {attr("COLOR", "WHITE"), attr("INTENSITY", "FULL"), attr("NUMBER OF VERTICES", "3"),
                        attr("VERTICES (X, Y)", "(40, 160)"), attr("VERTICES (X, Y)", "(200, 160)"),
                        attr("VERTICES (X, Y)", "(420, 160)")}) +
        object("SOLID", {attr("COLOR", "BLUE"), attr("NUMBER OF VERTICES", "4"), attr("VERTICES (X, Y)", "(40, 40)"),
                         attr("VERTICES (X, Y)", "(120, 40)"), attr("VERTICES (X, Y)", "(120, 120)"),
                         attr("VERTICES (X, Y)", "(40, 120)")}) +
        object("TEXT", {attr("STRING", "   PLANT OVERVIEW  "), attr("POSITION (X, Y)", "(4, 27)"),
                        attr("COLOR", "WHITE"), attr("INTENSITY", "FULL")}) +
        object("TEXT", {attr("STRING", "   ALARM"), attr("POSITION (X, Y)", "(60, 2)"), attr("TEXT SIZE", "SMALL"),
                        attr("COLOR", "RED"), attr("INTENSITY", "FULL"), attr("REVERSE", "ON")}) +
        object("SUBPICTURE REFERENCE", Records{attr("SUBPICTURE USED", "VALVE"), attr("SCALE (X, Y)", "(1, 1)"),
                                               attr("PARAMETER VALUE", "5"), attr("PARAMETER VALUE", "X.PV")} +
                                           dimensions("(200, 140)", "(240, 180)")) +
        object("SUBPICTURE REFERENCE", Records{attr("SUBPICTURE USED", "VALVE"), attr("SCALE (X, Y)", "(-1, 1)"),
                                               attr("PARAMETER VALUE", "6")} +
                                           dimensions("(300, 140)", "(380, 220)")) +
        object("TARGET", Records{attr("FILL MODE", "INVISIBLE"), attr("TARGET ACTION", "SCHEM(OVERVIEW);")} +
                             dimensions("(40, 40)", "(120, 120)")) +
        object("VALUE", {attr("EXPRESSION", "LOOP.PV"), attr("FORMAT", "R999.99"), attr("POSITION (X, Y)", "(54, 8)"),
                         attr("COLOR", "GREEN"), attr("INTENSITY", "FULL")}) +
        object("BAR", Records{attr("EXPRESSION", "LOOP.PV"), attr("DIRECTION", "VERTICAL"), attr("COLOR", "MAGENTA"),
                              attr("INTENSITY", "FULL")} +
                          dimensions("(560, 80)", "(580, 240)")) +
        tank_conditional + variant;
    // The declarations come ahead of the picture whose expressions use them.
    return variables() + object("PICTURE", body);
}

}  // namespace tdc_test
