// lumdb: process networks.  A network is made of TERMINAL entities joined by
// NETLINE entities: a terminal's child list of kind kLinkNetStart (11) holds
// the netlines that start there, kLinkNetEnd (12) those that end there (the
// netline holds the inverse parent entries).  A terminal that is part of a
// component hangs under the component's SYMBOL with kLinkSymbolParts.
//
// A trace is the run of netlines through plain pass-through terminals (one
// netline ending and one starting there): terminals at the even positions,
// netlines at the odd ones, so the first and the last entries are the end
// terminals of the run (0 where a netline has none).  Junctions, terminals of
// one netline and terminals with nothing recorded end a run.
//
// The report list (dbDumpNet) holds every network of the drawing, a network
// being the terminals, netlines and components connected to one another.  It
// prints in three forms, described for their readers in docs/network-reports.md:
// the printed tables (dbPrintNet), the flow paths (ftnet) and the extracted
// CSV table of netlines (dbExtractNet).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/lumdb/records.h"

struct NetTrace {
    int count;     // entries: 2 * netlines + 1
    int32_t* ids;  // terminal, netline, terminal, ..., terminal
};

// The trace through the netline or terminal e (a terminal that is no
// pass-through gives the run of its first netline); null when e is neither,
// or a terminal without netlines.  *netlines (may be null) gets the number of
// netlines of the trace.
NetTrace* dbTraceNet(DrawingContext* d, int e, int* netlines);
void dbFreeTrace(NetTrace** trace);

// Every non-zero entry of e's member lists of type `list` (13, 14 or 15) and
// link kind `kind` (0 any), in order.
std::vector<int16_t> dbListIds(DrawingContext* d, int e, int list, int kind);

// The value record of the attribute `name` on e, with the name compared
// without regard to case; null when e has none.
Srec* dbHasAttrNoCase(DrawingContext* d, int e, const char* name);

// The name a SYMBOL instance was placed from, null when e has none.
const char* dbGetSymbolName(DrawingContext* d, int e);
// A stored symbol name as people read it: without its folder and ".sym".
std::string dbShortSymbolName(const char* stored);

// Adds the gap between the points a and b on segment `segment` of e's first
// coordinate list to e's hide list, merged with the gaps it overlaps.  The
// points are taken at their projections on the segment.  Non-zero on success.
int merge_gap(DrawingContext* d, int e, Point2 a, Point2 b, int segment);

// ---------------------------------------------------------------------------
// Reports

struct NetList;
// Receives report text when no file is given.
using NetWriter = void (*)(const char* text);

// dbDumpNet error numbers.
constexpr int kNetErrorNoDrawing = 1;
constexpr int kNetErrorNoMemory = 2;

// The report list of the open drawing, null on failure (*error set).
NetList* dbDumpNet(DrawingContext* d, int* error);
void dbFreeNet(NetList** list);
// Writes the report to `file` when it is not null, else through `writer`.
// Non-zero on success (0 when a write to the file failed).
int dbPrintNet(const NetList* list, FILE* file, NetWriter writer);
int ftnet(const NetList* list, FILE* file, NetWriter writer);
// `text`: the names of attributes (separated by commas or blanks) whose
// netline values become further columns; `messages` hears of names that no
// attribute has and of the rows written.
int dbExtractNet(const NetList* list, FILE* file, NetWriter writer, NetWriter messages, const char* text);

// Counts of a report list (tests and summaries).
struct NetListCounts {
    int networks, terminals, netlines, components;
};
NetListCounts dbNetCounts(const NetList* list);
