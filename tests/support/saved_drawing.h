// A drawing file that a whole-program run saved, opened through the drawing
// database for the test to read back what the user would keep.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/lumdb/lumdb.h"
#include "platform/lumdb/records.h"

class SavedDrawing {
public:
    explicit SavedDrawing(const std::string& path)
        : d_(static_cast<DrawingContext*>(std::calloc(1, sizeof(DrawingContext)))) {
        int version = 0;
        loaded_ = d_ && dbInitDB(d_) && dbLoadPart(d_, path.c_str(), &version, nullptr) == DB_LOAD_OK;
    }
    ~SavedDrawing() {
        if (!d_) return;
        dbReleaseDatabase(d_);
        std::free(d_);
    }
    SavedDrawing(const SavedDrawing&) = delete;
    SavedDrawing& operator=(const SavedDrawing&) = delete;

    bool loaded() const { return loaded_; }
    DrawingContext* context() const { return d_; }

    struct Segment {
        double x0, y0, x1, y1;
    };
    // Every LINE entity's two points, in database order (a LINE whose list
    // is not two points fails the test).
    std::vector<Segment> lines() const {
        std::vector<Segment> out;
        for (int e = dbNextEntity(d_, 0); e; e = dbNextEntity(d_, e)) {
            if (dbEntityType(d_, e) != EntityType::LINE) continue;
            int length = 0;
            const unsigned char* data = dbGetSrecData(d_, e, RecordType::COORDINATE_LIST, 0, 1, &length);
            EXPECT_EQ(length, 32) << "entity " << e;
            if (length != 32) continue;
            Point2 p[2];
            std::memcpy(p, data, sizeof p);
            out.push_back({p[0].x, p[0].y, p[1].x, p[1].y});
        }
        return out;
    }

    // The ordinary entities of a type, in database order.
    std::vector<int> entities(int type) const {
        std::vector<int> out;
        for (int e = dbNextEntity(d_, 0); e; e = dbNextEntity(d_, e))
            if (e >= kFirstOrdinaryEntity && dbEntityType(d_, e) == type) out.push_back(e);
        return out;
    }

    // The points of an entity's n-th coordinate list of a sub id; empty when
    // there is none or its length is no whole number of points.
    std::vector<Point2> points(int e, int sub = 0, int n = 1) const {
        int length = 0;
        const unsigned char* data = dbGetSrecData(d_, e, RecordType::COORDINATE_LIST, sub, n, &length);
        std::vector<Point2> out;
        if (!data || length <= 0 || length % int(sizeof(Point2)) != 0) return out;
        out.resize(size_t(length) / sizeof(Point2));
        std::memcpy(out.data(), data, size_t(length));
        return out;
    }

    // The string of an entity's text record, or "" without one.
    std::string text(int e) const {
        Srec* r = dbGetSrec(d_, e, RecordType::TEXT_STRING, 0, 1);
        return r ? std::string(reinterpret_cast<const char*>(r->data), TextString::length(r->data, r->length)) : "";
    }

    // A text attribute's value, or "(none)" when the entity has none.
    std::string text_attr(int e, const char* name) const {
        const char* t = dbHasTextAttr(d_, e, name);
        return t ? t : "(none)";
    }

    // The Drawing parameters records of a sub id on the drawing entity.
    template <class T>
    std::vector<T> params(int sub) const {
        std::vector<T> out;
        for (int n = 1;; ++n) {
            Srec* r = dbGetSrec(d_, kDrawingEntity, RecordType::DRAWING_PARAMETERS, sub, n);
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
        for (int e = dbNextEntity(d_, 0); e; e = dbNextEntity(d_, e)) {
            for (int list : {RecordType::CHILD_LIST, RecordType::EQUAL_LIST, RecordType::PARENT_LIST}) {
                for (int n = 1;; ++n) {
                    Srec* r = dbGetSrec(d_, e, list, 0, n);
                    if (!r) break;
                    for (int i = 0; i < MemberList::count(r->length); ++i) {
                        const int id = MemberList::entry(r->data, r->length, i);
                        if (id != 0 && !dbEntityHeader(d_, id))
                            out.push_back(std::to_string(e) + " list " + std::to_string(list) + " -> " +
                                          std::to_string(id));
                    }
                }
            }
        }
        return out;
    }

private:
    DrawingContext* d_;
    bool loaded_ = false;
};
