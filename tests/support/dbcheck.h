// The database consistency check for tests: every link has its inverse,
// every member list names live entities, no record is empty, attribute
// values and their definitions' members agree. Call it after every command
// that links, unlinks or deletes entities:
//     EXPECT_EQ(db_problems(), "");
#pragma once

#include <cstdio>
#include <string>

#include "cmdproc/context.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumdb/verify.h"

// One line per problem of the open drawing; empty when it is consistent.
inline std::string db_problems(DrawingContext* d = drawing_context) {
    std::string out;
    dbVerify(
        d,
        [](const DbProblem* p, void* data) {
            char line[160];
            *static_cast<std::string*>(data) += dbDescribeProblem(p, line, sizeof line);
            *static_cast<std::string*>(data) += '\n';
        },
        &out);
    return out;
}

// Every entity with its header fields and records in order, byte for byte:
// two drawings with the same dump hold the same thing (undo tests compare
// the dumps before a command and after its undo).
inline std::string db_dump(DrawingContext* d = drawing_context) {
    std::string out;
    for (int e = dbNextEntity(d, 0); e; e = dbNextEntity(d, e)) {
        int type = 0, layer = 0, vp = 0, depth = 0;
        dbExpandEntityHeader(d, e, &type, &layer, &vp, &depth);
        out += "e" + std::to_string(e) + " t" + std::to_string(type) + " l" + std::to_string(layer) + " v" +
               std::to_string(vp) + " d" + std::to_string(depth) + "\n";
        for (int n = 1; Srec* r = dbGetSrec(d, e, 0, 0, n); ++n) {
            out += "  r" + std::to_string(r->type) + "/" + std::to_string(r->sub) + ":";
            for (int i = 0; i < r->length; ++i) {
                char hex[4];
                std::snprintf(hex, sizeof hex, "%02x", r->data[i]);
                out += hex;
            }
            out += "\n";
        }
    }
    return out;
}
