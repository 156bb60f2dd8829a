// The one form in which every reader and writer of the program says that a
// file cannot be used:
//     The file <name> cannot be written: <reason>.
//     The file <name> cannot be read: <reason>.
// The reason comes first from what stands at the name (a folder of the path
// that is missing or is no folder, a folder, a FIFO, a device, a read-only
// file), then from the system's error number of the failed call (no
// permission, a full disk, a read-only file system, ...). The texts are
// entries of app_msg; where app_msg cannot give them, they are said in
// English.
#pragma once

#include <cstdio>
#include <string>

#include "platform/lumsys/lumsys.h"

enum class FileUse { read, write };

// The reason alone, in the catalogue's words ("the folder /a/b does not
// exist", "it is a FIFO", "the disk is full").
std::string file_problem_reason(FileUse use, const char* path, int error);
// The whole message, without the line breaks around it (for a box).
std::string file_problem_text(FileUse use, const char* path, int error);
// Prints the message on the console and, while the program is interactive,
// shows it in a warning box as well (the box hook of the main window)
// unless `box` is false.
void report_file_problem(FileUse use, const char* path, int error, bool box = true);

// Opens a file the program reads for itself (the menu file, the modifier
// files and their cache) through the check of every
// input file, so a FIFO or a device there is never waited on. What stands
// at the name when it is no regular file, or one that cannot be read, is
// reported as above; a missing file gives null without a word, each reader
// going on without it in its own way. *state (may be null) tells which.
std::FILE* open_program_file(const char* path, InputFile* state = nullptr);

// The whole of a file the program reads for itself, through
// open_program_file; false (said, unless the file is missing) when it
// cannot be read.
bool read_program_file(const char* path, std::string* bytes);

// Says on the console, in the one form, that a file the program reads for
// itself was read but cannot be used whole: `reason` is one of app_msg's
// reason_empty, reason_no_image, reason_bad_count, reason_line_unreadable
// (the line's number in `first`), reason_lines_unreadable (how many in
// `first`, the first one's number in `second`) and
// reason_command_file_error (the line's number in the file in `first`, the
// number of the failed check in `second`, the line's text in `third`).
// file_last_line_unended (the line's number in `first`) says that its last
// line has no line end and is read as it stands.
void report_program_file(const char* path, int reason, const std::string& first = {}, const std::string& second = {},
                         const std::string& third = {});

// Reports each message catalogue of the data folder that is missing or
// could not be read for what stands at its name (a FIFO, a folder, a file
// without read permission). Said in English when app_msg, which holds the
// words of the report, is one of them.
void report_unusable_catalogues();
