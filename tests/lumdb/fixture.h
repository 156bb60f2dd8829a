// Shared helpers of the drawing database tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/lumdb/lumdb.h"

// A zeroed drawing context with an initialised database, freed at the end.
struct Context {
    DrawingContext* d;
    Context();
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    DrawingContext* operator->() const { return d; }
    operator DrawingContext*() const { return d; }
};

// Everything the database holds, in a form that compares exactly: every
// entity's header fields, blanked state, base words and records in order.
std::string dumpDrawing(DrawingContext* d);

// Every member-list entry has its inverse on the other side ("" when so,
// else the first entry that has none).
std::string missingInverse(DrawingContext* d);

// Makes a sheet and a second viewport, as a new drawing has them.
void addViewports(DrawingContext* d);

// A drawing holding every record kind the program writes and every link
// kind, with attribute values of all four types, a blanked entity and a
// changed layer table.  Returns the entities it made, in order.
std::vector<int> buildRichDrawing(DrawingContext* d);

// A line entity with a coordinate list and a pen.
int addLine(DrawingContext* d, double x0, double y0, double x1, double y1, int layer = 0);

// A fresh empty folder under the system's temporary folder.
std::filesystem::path freshFolder(const std::string& tag);

std::vector<unsigned char> readFile(const std::filesystem::path& p);
void writeFile(const std::filesystem::path& p, const std::vector<unsigned char>& bytes);

// CRC-32 (the usual reflected polynomial), to forge files whose checksum
// agrees.
uint32_t testCrc32(const unsigned char* p, size_t n);
// Recomputes the trailing checksum of a drawing-file image in place.
void resealImage(std::vector<unsigned char>& image);
