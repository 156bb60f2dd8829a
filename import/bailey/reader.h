// The Bailey display-file reader and the two side files the importer
// consults: the tag database and the mode file. Plain C++ with no database
// or window calls, so the fuzz harness and the unit tests take it alone.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

enum BaileyFieldKind : int { BAILEY_NUMBER = 1, BAILEY_TEXT = 2 };

struct BaileyField {
    int kind = BAILEY_TEXT;
    int32_t ivalue = 0;  // a number's integer value (a real's truncated, clamped to 32 bits)
    double dvalue = 0.0;
    std::string text;  // the trimmed text, numbers too
};

// One command of a display file.
struct BaileyLine {
    char name[3] = {0, 0, 0};
    int key = 0;  // first character * 256 + second
    std::vector<BaileyField> fields;

    int count() const { return static_cast<int>(fields.size()); }
    // The integer value of field i; 0 when it is text or missing.
    int integer(int i) const;
    double real(int i) const;
    // The text of field i; "" when missing.
    const std::string& text(int i) const;
};

inline constexpr int bailey_key(char a, char b) {
    return (static_cast<unsigned char>(a) << 8) | static_cast<unsigned char>(b);
}

// bailey_read_command results.
enum class BaileyRead { COMMAND, END_OF_FILE, CUT };
// Reads the next command: COMMAND a command, END_OF_FILE at the end of the
// file, CUT when the file ends after a command's first character. Empty
// lines are passed over. `line_counter` counts the lines read.
BaileyRead bailey_read_command(std::FILE* file, BaileyLine* out, int* line_counter);

// Splits one command line (without its line end) as the reader does.
BaileyLine bailey_parse_line(const std::string& line);

// Trimming and classification of one field as the reader stores it.
BaileyField bailey_make_field(const std::string& raw);

// ---- tag database -----------------------------------------------------------
inline constexpr int kBaileyTagParams = 18;

// The signal a tag's trend pen plots: the fourth "|"-part of the tag name
// (the first part when the name has fewer than three "|"), with ":signal"
// appended when it names no field.
std::string bailey_trend_signal_name(const std::string& tag_name);

struct BaileyTag {
    bool has_name = false, has_btag = false, has_desc = false;
    std::string name, btag, desc;
    std::string params[kBaileyTagParams];
    int param_count = 0;
};

class BaileyTagDatabase {
public:
    // Reads the file and its index; false when it cannot be opened.
    bool load(const std::string& path);
    // Loads from text (tests and fuzzing).
    void load_text(std::string text);
    bool loaded() const { return loaded_; }
    void close();
    // The tag of that number, null when none (the answer lives until the
    // next look-up).
    const BaileyTag* lookup(int number);
    // True when `path` is the loaded file as it stands on disk now.
    bool same_file(const std::string& path) const;

private:
    struct Entry {
        int number;
        size_t offset;
    };
    bool loaded_ = false;
    std::string path_, text_;
    std::time_t mtime_ = 0;
    long long size_ = -1;
    std::vector<Entry> index_;
    BaileyTag answer_;
};

// ---- mode file --------------------------------------------------------------
struct BaileyMode {
    char command[3] = {0, 0, 0};
    int code1 = 0, code2 = 0;
    std::vector<std::vector<std::string>> lists;
};

class BaileyModeFile {
public:
    // Reads the file; false when it cannot be opened. `warn` gets the
    // fixed texts of the lines that could not be used.
    bool load(const std::string& path, std::vector<std::string>* warnings = nullptr);
    void load_text(const std::string& text, std::vector<std::string>* warnings = nullptr);
    bool loaded() const { return loaded_; }
    void close();
    bool same_file(const std::string& path) const;
    // The first entry whose command name equals `command` (case aside) and
    // whose codes equal code1 and code2, -1 matching any code.
    const BaileyMode* find(const char* command, int code1, int code2) const;
    const std::vector<BaileyMode>& entries() const { return entries_; }

private:
    bool loaded_ = false;
    std::string path_;
    std::time_t mtime_ = 0;
    long long size_ = -1;
    std::vector<BaileyMode> entries_;
};

// Splits at blanks and tabs.
std::vector<std::string> bailey_words(const std::string& line);
