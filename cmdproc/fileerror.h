// The one form in which every reader and writer of the program says that a
// file cannot be used:
//     The file <name> cannot be written: <reason>.
//     The file <name> cannot be read: <reason>.
// The reason comes first from what stands at the name (a folder of the path
// that is missing or is no folder, a folder, a FIFO, a device, a read-only
// file), then from the system's error number of the failed call (no
// permission, a full disk, a read-only file system, ...). The texts are
// entries of app_msg.
#pragma once

#include <string>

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
