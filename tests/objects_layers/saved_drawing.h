// A saved drawing read back through the drawing database, for the
// whole-program tests of layers, viewports and grids.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/lumdb/lumdb.h"

class SavedDrawing {
public:
    explicit SavedDrawing(const std::string& path) {
        d = static_cast<DrawingContext*>(std::calloc(1, sizeof(DrawingContext)));
        dbInitDB(d);
        ok = dbLoadPart(d, path.c_str(), nullptr, nullptr, 0) == DB_LOAD_OK;
    }
    ~SavedDrawing() {
        dbReleaseDatabase(d);
        std::free(d);
    }
    SavedDrawing(const SavedDrawing&) = delete;
    SavedDrawing& operator=(const SavedDrawing&) = delete;

    // The ordinary entities of a type, in database order.
    std::vector<int> entities(int type) const {
        std::vector<int> out;
        for (int e = dbNextEntity(d, 0); e; e = dbNextEntity(d, e))
            if (e >= kFirstOrdinaryEntity && dbEntityType(d, e) == type) out.push_back(e);
        return out;
    }
    // The Drawing parameters records of a sub id on the drawing entity.
    template <class T>
    std::vector<T> params(int sub) const {
        std::vector<T> out;
        for (int n = 1;; ++n) {
            Srec* r = dbGetSrec(d, kDrawingEntity, RecordType::DRAWING_PARAMETERS, sub, n);
            if (!r) return out;
            T rec;
            EXPECT_EQ(r->length, static_cast<int>(sizeof rec));
            if (recordRead(r, &rec)) out.push_back(rec);
        }
    }
    // Every member-list entry or attribute membership that names an entity
    // the drawing no longer holds, as "owner -> missing" texts.
    std::vector<std::string> dangling_links() const {
        std::vector<std::string> out;
        for (int e = dbNextEntity(d, 0); e; e = dbNextEntity(d, e)) {
            for (int list : {RecordType::CHILD_LIST, RecordType::EQUAL_LIST, RecordType::PARENT_LIST}) {
                for (int n = 1;; ++n) {
                    Srec* r = dbGetSrec(d, e, list, 0, n);
                    if (!r) break;
                    for (int i = 0; i < MemberList::count(r->length); ++i) {
                        const int id = MemberList::entry(r->data, r->length, i);
                        if (id != 0 && !dbEntityHeader(d, id))
                            out.push_back(std::to_string(e) + " list " + std::to_string(list) + " -> " +
                                          std::to_string(id));
                    }
                }
            }
        }
        return out;
    }

    DrawingContext* d = nullptr;
    bool ok = false;
};
