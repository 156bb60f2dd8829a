// A drawing file that a whole-program run saved, opened through the drawing
// database for the test to read back what the user would keep.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/lumdb/lumdb.h"

class SavedDrawing {
public:
    explicit SavedDrawing(const std::string& path)
        : d_(static_cast<DrawingContext*>(std::calloc(1, sizeof(DrawingContext)))) {
        int version = 0;
        loaded_ = d_ && dbInitDB(d_) && dbLoadPart(d_, path.c_str(), &version, nullptr, 0) == DB_LOAD_OK;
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

private:
    DrawingContext* d_;
    bool loaded_ = false;
};
