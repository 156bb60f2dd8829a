// The database consistency check for tests: every link has its inverse,
// every member list names live entities, no record is empty, attribute
// values and their definitions' members agree. Call it after every command
// that links, unlinks or deletes entities:
//     EXPECT_EQ(db_problems(), "");
#pragma once

#include <string>

#include "cmdproc/context.h"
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
