// The Fisher record format: the picture files and the conditional-colour
// files share it. A file is a run of comma-separated fields; a record is a
// keyword field and a fixed number of fields after it (see the keyword
// table in reader.cpp). The reader works on the whole file in memory, so a
// field of any length is kept whole and every read stops at the end of the
// bytes it was given.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Record ids.
enum : int {
    FISHER_DISPLAY = 1,
    FISHER_DISPLAY_PDF = 2,
    FISHER_END = 3,
    FISHER_INFORMATION = 4,
    FISHER_COND_COLOR = 5,
};

// fisher_read_field results.
enum class FisherField { VALUE, END_MARKER, END_OF_FILE };

struct FisherSource {
    std::string text;  // the file's bytes
    size_t pos = 0;    // the next byte to read
    int line = 1;      // the line of the next byte (for messages)
    explicit FisherSource(std::string bytes) : text(std::move(bytes)) {}
};

struct FisherRecord {
    int id = 0;
    int line = 0;                     // the line the keyword stands on
    std::vector<std::string> fields;  // the fields after the keyword
    int count() const { return static_cast<int>(fields.size()); }
    // Field i, "" past the end.
    const std::string& field(int i) const;
};

// Reads the next field into `out`: VALUE, END_MARKER (the end marker "END"
// at a line end or at the end of the file) or END_OF_FILE.
FisherField fisher_read_field(FisherSource& in, std::string& out);

// fisher_read_record results.
enum class FisherRead { RECORD, END_OF_FILE, UNKNOWN_KEYWORD };
// Reads the next record into *out. UNKNOWN_KEYWORD leaves the keyword in
// out->fields[0] and its line in out->line.
FisherRead fisher_read_record(FisherSource& in, FisherRecord* out);

// The pieces of a text between tab characters (count = tabs + 1).
std::vector<std::string> fisher_split_params(std::string_view text);

// Reads a whole file (at most `limit` bytes; larger files are refused):
// false when it cannot be opened or read.
bool fisher_read_file(const std::string& path, std::string* out, size_t limit = size_t(256) << 20);
