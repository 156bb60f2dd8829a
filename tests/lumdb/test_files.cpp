// Drawing files: round trip, refusal of damaged and foreign files, safe save.
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <functional>

#include "fixture.h"

#ifdef LUMDB_TEST_XML
#include <QFile>
#include <QXmlStreamReader>
#endif

namespace fs = std::filesystem;

namespace {

// Builds drawings in memory, saves them into a scratch folder that each test gets and loses again,
// and loads the bytes back, whole or altered. Drawings are compared through the text from
// dumpDrawing, so a load or undo of damage shows as any difference in that text. The damage tests
// share one good image: each alters a copy, writes it out and loads it over a drawing that already
// has content, which a refused load must leave as it was. Later tests limit the file size, block
// the target path, or switch the locale, and put such process-wide settings back before they check
// results.
struct FileTest : ::testing::Test {
    fs::path dir = freshFolder("files");
    void TearDown() override { fs::remove_all(dir); }
};

TEST_F(FileTest, RoundTripKeepsEveryRecordLinkAndTable) {
    Context a;
    std::vector<int> made = buildRichDrawing(a);
    // Checked before the save, so that a missing inverse after the load can only come from the
    // file's round trip.
    ASSERT_EQ(missingInverse(a), "");
    fs::path file = dir / "rich.vzd";
    ASSERT_EQ(dbSavePart(a, file.c_str(), nullptr), DB_SAVE_OK);

    Context b;
    int version = -1;
    ASSERT_EQ(dbLoadPart(b, file.c_str(), &version, nullptr), DB_LOAD_OK);
    EXPECT_EQ(version, kDrawingFileVersion);
    EXPECT_EQ(dumpDrawing(b), dumpDrawing(a));
    EXPECT_EQ(missingInverse(b), "");

    // What the library derives from the records is rebuilt too.
    ViewportData* vp = dbViewport(b, 1);
    ASSERT_NE(vp, nullptr);
    EXPECT_STREQ(vp->name, "DETAIL");
    EXPECT_DOUBLE_EQ(dbViewportScale(b, 1), 2.0);
    // The numbers in made come from a but are used on b, which works because loading keeps entity
    // numbers.
    int sym = made[7];
    EXPECT_STREQ(dbHasTextAttr(b, sym, "SymName"), "pump.sym");
    EXPECT_EQ(dbAttrType(b, "Weight"), kAttrReal);
    EXPECT_TRUE(dbBlanked(b, made[3]));
    EXPECT_EQ(dbEntityHeader(b, sym)->base->scratch, 77);

    // New entities continue after the loaded ones instead of reusing numbers.
    EXPECT_GT(dbNewEntity(b), made.back());
}

TEST_F(FileTest, ProgressRunsToTheEnd) {
    // The callback captures nothing and can reach the list only because it is static. Static
    // storage outlives the test, so a repeated run needs the clear.
    static std::vector<int> seen;
    seen.clear();
    Context a;
    for (int i = 0; i < 50; ++i) addLine(a, i, 0, i, 1);
    fs::path file = dir / "p.vzd";
    ASSERT_EQ(dbSavePart(a, file.c_str(), [](int p) { seen.push_back(p); }), DB_SAVE_OK);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 100);
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_LE(seen[i - 1], seen[i]);
}

// Loading a damaged file fails with the right kind of code and leaves the
// open drawing exactly as it was.
struct DamagedFileTest : FileTest {
    Context target;
    std::vector<unsigned char> image;
    std::string before;

    void SetUp() override {
        Context source;
        buildRichDrawing(source);
        fs::path file = dir / "good.vzd";
        ASSERT_EQ(dbSavePart(source, file.c_str(), nullptr), DB_SAVE_OK);
        image = readFile(file);
        // The tests below write at fixed offsets, the furthest being 16 + 512 + 4 + 28 + 5 = 565,
        // so the image must be longer than that. A failed assertion here keeps the test body from
        // running.
        ASSERT_GT(image.size(), 1000u);
        for (int i = 0; i < 5; ++i) addLine(target, i, i, i + 1, i + 1, 3);
        // The layer table precedes the entities in the file, so a load that gave up half way could
        // already have overwritten it. The value has to be set before the dump is taken.
        target->layer_table[9] = 0x1234;
        before = dumpDrawing(target);
    }

    // Every call loads into the same target, so callers compare the dump with an assertion: once
    // target has changed, later rounds would prove nothing.
    int load(const std::vector<unsigned char>& bytes) {
        fs::path file = dir / "bad.vzd";
        writeFile(file, bytes);
        return dbLoadPart(target, file.c_str(), nullptr, nullptr);
    }
};

TEST_F(DamagedFileTest, TruncatedAtEveryTenthByteIsRefused) {
    for (size_t n = 0; n < image.size(); n += 10) {
        std::vector<unsigned char> cut(image.begin(), image.begin() + static_cast<long>(n));
        int rc = load(cut);
        // With steps of 10 only the empty file, n = 0, falls below 8 and may get either code. At n
        // = 10 the 8-byte magic is whole but the 16-byte header is cut, so the file must count as
        // truncated.
        if (n < 8) EXPECT_TRUE(rc == DB_LOAD_TRUNCATED || rc == DB_LOAD_NOT_DRAWING) << n;
        else EXPECT_EQ(rc, DB_LOAD_TRUNCATED) << "cut at " << n;
        ASSERT_EQ(dumpDrawing(target), before) << "cut at " << n;
    }
}

TEST_F(DamagedFileTest, FlippedBytesAreRefused) {
    for (size_t at = 0; at < image.size(); at += 7) {
        // No mask is zero, so the byte really changes: its lowest bit, its highest bit or all
        // eight. The image is not resealed here, and which check refuses it depends on the byte
        // hit, so no particular code is expected.
        for (unsigned char mask : {0x01, 0x80, 0xFF}) {
            std::vector<unsigned char> bad = image;
            bad[at] ^= mask;
            EXPECT_NE(load(bad), DB_LOAD_OK) << "byte " << at << " mask " << int(mask);
            ASSERT_EQ(dumpDrawing(target), before) << "byte " << at;
        }
    }
}

// Files whose checksum agrees but whose contents do not make sense.
TEST_F(DamagedFileTest, ForgedContentsAreRefusedWithTheirOwnCode) {
    const size_t body = 16;                     // header size
    const size_t firstEntity = body + 512 + 4;  // after the layer table and count
    struct Case {
        const char* what;
        // Holds lambdas that capture the offsets and put16, which a plain function pointer could
        // not. A change may also lengthen the image.
        std::function<void(std::vector<unsigned char>&)> change;
        int expected;
    };
    // Stores the low byte first: 300 is 0x012C and becomes 2C 01.
    auto put16 = [](std::vector<unsigned char>& b, size_t at, int v) {
        b[at] = static_cast<unsigned char>(v);
        b[at + 1] = static_cast<unsigned char>(v >> 8);
    };
    const Case cases[] = {
        {"foreign magic", [](auto& b) { std::memcpy(b.data(), "PK\x03\x04zip!", 8); }, DB_LOAD_NOT_DRAWING},
        {"newer version", [&](auto& b) { put16(b, 8, kDrawingFileVersion + 1); }, DB_LOAD_NEWER_VERSION},
        {"version zero", [&](auto& b) { put16(b, 8, 0); }, DB_LOAD_BAD_DATA},
        {"entity number zero", [&](auto& b) { put16(b, firstEntity, 0); }, DB_LOAD_BAD_DATA},
        {"layer out of range", [&](auto& b) { put16(b, firstEntity + 4, 300); }, DB_LOAD_BAD_DATA},
        {"viewport out of range", [&](auto& b) { put16(b, firstEntity + 6, 32); }, DB_LOAD_BAD_DATA},
        {"depth out of range", [&](auto& b) { put16(b, firstEntity + 8, 200); }, DB_LOAD_BAD_DATA},
        {"huge entity count",
         [&](auto& b) {
             // Both halves together make the four-byte count 0xFFFFFFFF, far more entities than
             // the file has bytes for.
             put16(b, body + 512, 0xFFFF);
             put16(b, body + 514, 0xFFFF);
         },
         DB_LOAD_BAD_DATA},
        {"bytes past the stated length",
         [](auto& b) {
             // Goes in ahead of the last four bytes, so the trailer stays at the end while the
             // header still states a length two bytes short.
             b.insert(b.end() - 4, {0, 0});
         },
         DB_LOAD_BAD_DATA},
        {"bytes after the last entity",
         [&](auto& b) {
             b.insert(b.end() - 4, {0, 0});
             // Raises the stated length along with the insertion, so that the length agrees and
             // only the two leftover bytes can be refused. The carry matters: FF 03 00 00 plus 2
             // becomes 01 04 00 00.
             uint32_t len = uint32_t(b[12]) | uint32_t(b[13]) << 8 | uint32_t(b[14]) << 16 | uint32_t(b[15]) << 24;
             len += 2;
             for (int i = 0; i < 4; ++i) b[12 + i] = static_cast<unsigned char>(len >> (8 * i));
         },
         DB_LOAD_BAD_DATA},
        {"record longer than the file",
         [&](auto& b) {
             // The first record of the first entity (the drawing's part status).
             size_t rec = firstEntity + 28;
             b[rec + 4] = 0xFF;
             b[rec + 5] = 0xFF;
         },
         DB_LOAD_BAD_DATA},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> bad = image;
        c.change(bad);
        // Without a matching checksum a case could be refused for that alone, and the check it
        // aims at would go untested.
        resealImage(bad);
        EXPECT_EQ(load(bad), c.expected) << c.what;
        ASSERT_EQ(dumpDrawing(target), before) << c.what;
    }
}

// Each checked field of an entity at its bounds and one past them: the
// bound loads, one past is refused and leaves the open drawing as it was.
TEST_F(DamagedFileTest, FieldBoundsLoadAndOnePastIsRefused) {
    const size_t firstEntity = 16 + 512 + 4;  // header, layer table, entity count
    struct Row {
        const char* what;
        size_t offset;  // of the field in the first entity's fixed part
        int value;
        bool loads;
    };
    const Row rows[] = {
        {"layer 255", 4, 255, true},        {"layer 256", 4, 256, false},         {"layer 0", 4, 0, true},
        {"layer -1", 4, -1, false},         {"viewport 31", 6, 31, true},         {"viewport 32", 6, 32, false},
        {"viewport -1", 6, -1, false},      {"depth 127", 8, 127, true},          {"depth 128", 8, 128, false},
        {"depth -128", 8, -128, true},      {"depth -129", 8, -129, false},       {"attribute type 4", 14, 4, true},
        {"attribute type 5", 14, 5, false}, {"attribute type -1", 14, -1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<unsigned char> bytes = image;
        // Negative values go in as 16-bit two's complement, so -129 is stored as 7F FF. A check
        // made after narrowing to one byte would see 127 there, and 0 for 256, and accept both.
        bytes[firstEntity + row.offset] = static_cast<unsigned char>(row.value);
        bytes[firstEntity + row.offset + 1] = static_cast<unsigned char>(row.value >> 8);
        resealImage(bytes);
        // A row that loads replaces the drawing, so each row needs its own instead of the shared
        // target.
        Context fresh;
        for (int i = 0; i < 5; ++i) addLine(fresh, i, i, i + 1, i + 1, 3);
        const std::string was = dumpDrawing(fresh);
        fs::path file = dir / "bound.vzd";
        writeFile(file, bytes);
        const int rc = dbLoadPart(fresh, file.c_str(), nullptr, nullptr);
        if (row.loads) {
            EXPECT_EQ(rc, DB_LOAD_OK);
            const int e = int(bytes[firstEntity]) | int(bytes[firstEntity + 1]) << 8;
            // The attribute type at offset 14 is not read back: those rows compare row.value with
            // itself and rest on the return code.
            const int stored = row.offset == 4   ? dbEntityLayer(fresh, e)
                               : row.offset == 6 ? dbEntityViewport(fresh, e)
                               : row.offset == 8 ? dbEntityDepth(fresh, e)
                                                 : row.value;
            EXPECT_EQ(stored, row.value);
        } else {
            EXPECT_EQ(rc, DB_LOAD_BAD_DATA);
            EXPECT_EQ(dumpDrawing(fresh), was);
        }
    }
}

TEST_F(DamagedFileTest, MissingFileAndFolderCannotBeOpened) {
    EXPECT_EQ(dbLoadPart(target, (dir / "none.vzd").c_str(), nullptr, nullptr), DB_LOAD_CANNOT_OPEN);
    // On Linux a folder can be opened for reading and fail only at the first read, yet it must not
    // be reported as a truncated file.
    EXPECT_EQ(dbLoadPart(target, dir.c_str(), nullptr, nullptr), DB_LOAD_CANNOT_OPEN);
    EXPECT_EQ(dumpDrawing(target), before);
}

TEST_F(FileTest, FailedSaveLeavesThePreviousFileIntact) {
    Context a;
    addLine(a, 0, 0, 1, 1);
    fs::path file = dir / "keep.vzd";
    ASSERT_EQ(dbSavePart(a, file.c_str(), nullptr), DB_SAVE_OK);
    std::vector<unsigned char> good = readFile(file);

    // A disk that fills up half way through the write.
    for (int i = 0; i < 2000; ++i) addLine(a, i, i, 0, 0);
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that the save can report, so this must come before the limit is
    // set.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit drops, so it can be raised again without privileges. The 2000 added
    // lines take at least 28 bytes each, 56000 in all, and cannot fit.
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    int rc = dbSavePart(a, file.c_str(), nullptr);
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(rc, DB_SAVE_CANNOT_WRITE);
    EXPECT_EQ(readFile(file), good);

    // A target that is no file to replace (refused, and told apart from a
    // failed write), and a folder that does not exist.
    fs::create_directory(dir / "taken.vzd");
    // Makes the folder non-empty, so that neither a rename over it nor a plain remove can clear it
    // away.
    fs::create_directory(dir / "taken.vzd" / "inside");
    EXPECT_EQ(dbSavePart(a, (dir / "taken.vzd").c_str(), nullptr), DB_SAVE_REFUSED);
    EXPECT_EQ(dbSavePart(a, (dir / "no" / "such.vzd").c_str(), nullptr), DB_SAVE_CANNOT_WRITE);

    // No temporary file is left behind.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir)) left.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order. It also does not descend, so the inner folder is not
    // listed.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"keep.vzd", "taken.vzd"}));
}

#ifdef LUMDB_TEST_XML
TEST_F(FileTest, XmlExportListsEntitiesWithPointsAndTextsInCNotation) {
    // Written under a decimal-comma locale where the machine has one.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because the next setlocale call may overwrite the string behind the pointer.
    std::string saved = previous ? previous : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    Context a;
    std::vector<int> made = buildRichDrawing(a);
    fs::path file = dir / "out.xml";
    int written = dbWriteXML(a, file.c_str());
    // Restored before the first assertion, since one that fails leaves the test at once and later
    // tests would inherit the locale.
    std::setlocale(LC_NUMERIC, saved.c_str());
    ASSERT_NE(written, 0);
    std::vector<unsigned char> raw = readFile(file);
    std::string text(raw.begin(), raw.end());
    EXPECT_NE(text.find("y=\"0.5\""), std::string::npos);
    EXPECT_EQ(text.find("0,5"), std::string::npos);

    QFile f(QString::fromStdString(file.string()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QXmlStreamReader x(&f);
    int entities = 0;
    QString lineX1, texts;
    int currentId = 0, pointInLine = 0;
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement) continue;
        if (x.name() == QLatin1String("entity")) {
            ++entities;
            currentId = x.attributes().value("id").toInt();
            pointInLine = 0;
        } else if (x.name() == QLatin1String("point") && currentId == made[0]) {
            // Counts points since the last entity start, so 2 is the line's end point.
            if (++pointInLine == 2) lineX1 = x.attributes().value("x").toString();
        } else if (x.name() == QLatin1String("text")) {
            // The bar marks where a text ends, so the search for P-101| does not match a longer
            // P-1012.
            texts += x.readElementText() + "|";
        }
    }
    // The reader also reports its end after a parse error, so without this check malformed output
    // would just look like a short file.
    ASSERT_FALSE(x.hasError()) << x.errorString().toStdString();
    int expected = 0;
    for (int e = dbNextEntity(a, 0); e; e = dbNextEntity(a, e)) ++expected;
    EXPECT_EQ(entities, expected);
    EXPECT_EQ(lineX1, "10");
    EXPECT_TRUE(texts.contains("P-101|")) << texts.toStdString();

    ASSERT_EQ(dbWriteXML(a, (dir / "no" / "such.xml").c_str()), 0);
}
#endif

}  // namespace
