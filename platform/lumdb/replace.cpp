// Saves replace their file through the system library's locked
// temporary-flush-rename (see lumsys.h, "Files the program writes").
#include <string>
#include <vector>

#include "platform/lumdb/internal.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumsys/lumsys.h"

namespace lumdb {

int replaceFile(const char* path, const std::vector<unsigned char>& image) {
    OutputFile state = OutputFile::writable;
    if (gfxReplaceFile(path, image.data(), image.size(), &state)) return DB_SAVE_OK;
    return state == OutputFile::writable ? DB_SAVE_CANNOT_WRITE : DB_SAVE_REFUSED;
}

}  // namespace lumdb

int dbRemoveStaleTemporaries(const char* path) { return gfxRemoveStaleTemporaries(path); }
