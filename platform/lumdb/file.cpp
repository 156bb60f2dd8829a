// Drawing files.
//
// Layout (little-endian):
//   header  8 bytes magic "QUARNDWG", u16 format version, u16 0,
//           u32 body length
//   body    u16 layer table[256]; u32 entity count; per entity:
//           i16 number, type, layer, viewport, depth; u16 selection;
//           u16 stored flags; i16 attribute value type; i16 base words[4];
//           u32 record count; per record: i16 type, i16 sub, u32 length, bytes
//   trailer u32 CRC-32 of header and body together
// A file is taken only when its magic, version, length
// and checksum agree and every count, number and length in it is in range.
#include <fcntl.h>
#include <zlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/lumdb/internal.h"
#include "platform/lumsys/lumsys.h"

using namespace lumdb;

namespace {

// Turns a drawing's state into one byte image and back, and puts that image on disk or removes it.
// Saving runs encode, which builds the whole image in memory, and then replaceFile. Loading runs
// readWhole and then decode, which fills a fresh LumdbState that takes the place of the drawing's
// own only after a full success, so a refused file leaves the open drawing as it was. Reader and
// Writer fix the byte order for both directions, so encode and decode must handle the same fields
// in the same order. Removal looks only at the magic and the file's identity, without parsing the
// rest.
constexpr char kMagic[8] = {'Q', 'U', 'A', 'R', 'N', 'D', 'W', 'G'};
constexpr size_t kHeaderSize = 16;
constexpr size_t kTrailerSize = 4;
// 2 GiB. Only readWhole applies this limit; an image handed over in memory is not measured against
// it.
constexpr size_t kMaxFileSize = size_t(1) << 31;
// 28 bytes, the least an entity can take: five header words, selection, flags, attribute type,
// four base words and the record count. decode divides by it to bound a count before looping, so
// it must change whenever encode's fixed fields do.
constexpr size_t kEntityFixed = 2 * 5 + 2 + 2 + 2 + 2 * 4 + 4;
constexpr size_t kRecordFixed = 2 + 2 + 4;

// The file checksum: zlib's CRC-32.
uint32_t checksum(const unsigned char* p, size_t n) {
    // crc32_z takes a size_t length, where plain crc32 takes an unsigned int.
    return static_cast<uint32_t>(crc32_z(0L, p, static_cast<z_size_t>(n)));
}

// Appends values low byte first whatever the machine's own order: 0x1234 goes out as 34 12.
struct Writer {
    std::vector<unsigned char> out;
    void u16(uint16_t v) {
        out.push_back(static_cast<unsigned char>(v));
        out.push_back(static_cast<unsigned char>(v >> 8));
    }
    void i16(int16_t v) { u16(static_cast<uint16_t>(v)); }
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
    }
    void bytes(const unsigned char* p, size_t n) { out.insert(out.end(), p, p + n); }
    // Overwrites four bytes already written; the caller must see to it that at + 4 does not pass
    // the end.
    void put32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at + i] = static_cast<unsigned char>(v >> (8 * i));
    }
};

// Reads values from a bounded span. The first read that does not fit clears ok for good, and from
// then on numbers come back as 0 and take gives null without moving p. A caller can therefore read
// a run of fields and test ok once, before using any of them.
struct Reader {
    const unsigned char* p;
    size_t left;
    bool ok = true;
    bool need(size_t n) {
        if (!ok || left < n) return ok = false;
        return true;
    }
    uint16_t u16() {
        if (!need(2)) return 0;
        uint16_t v = static_cast<uint16_t>(p[0] | (p[1] << 8));
        p += 2;
        left -= 2;
        return v;
    }
    int16_t i16() { return static_cast<int16_t>(u16()); }
    uint32_t u32() {
        if (!need(4)) return 0;
        // Each byte is widened to unsigned first, since a byte of 0x80 or more shifted by 24 as an
        // int would reach the sign bit.
        uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        p += 4;
        left -= 4;
        return v;
    }
    const unsigned char* take(size_t n) {
        if (!need(n)) return nullptr;
        const unsigned char* q = p;
        p += n;
        left -= n;
        return q;
    }
};

uint32_t get32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

std::vector<unsigned char> encode(DrawingContext* d, LumdbState* s, DbProgress progress) {
    // The program may have written viewport records in place, so these edits must reach the
    // entities before any are written out.
    flushViewports(s);
    Writer w;
    // The array has no terminating zero, so sizeof gives exactly 8.
    w.bytes(reinterpret_cast<const unsigned char*>(kMagic), sizeof kMagic);
    w.u16(kDrawingFileVersion);
    w.u16(0);
    w.u32(0);  // body length, filled below
    for (uint16_t v : d->layer_table) w.u16(v);
    // The count stands before the entities in the file, so they are counted in a pass of their
    // own.
    uint32_t count = 0;
    for (int e = 1; e <= s->highest; ++e)
        if (s->entities[static_cast<size_t>(e)]) ++count;
    w.u32(count);
    uint32_t done = 0;
    int last = -1;
    for (int e = 1; e <= s->highest; ++e) {
        const Entity* en = s->entities[static_cast<size_t>(e)].get();
        if (!en) continue;
        // Unused numbers are skipped and each entity carries its own, so gaps in the numbering
        // survive a save and load.
        w.i16(static_cast<int16_t>(e));
        w.i16(en->header.type);
        w.i16(en->header.layer);
        w.i16(en->header.viewport);
        w.i16(en->header.depth);
        w.u16(en->header.selection);
        // Flags outside kStoredFlags are dropped here; decode refuses a file that has them set.
        w.u16(static_cast<uint16_t>(en->flags & kStoredFlags));
        w.i16(en->attr_type);
        w.i16(en->base.linked_id);
        w.i16(en->base.scratch);
        w.i16(en->base.words[0]);
        w.i16(en->base.words[1]);
        w.u32(static_cast<uint32_t>(en->records.size()));
        for (const auto& r : en->records) {
            w.i16(r->type);
            w.i16(r->sub);
            w.u32(static_cast<uint32_t>(r->bytes.size()));
            w.bytes(r->bytes.data(), r->bytes.size());
        }
        ++done;
        // Encoding covers 0 to 90 percent; dbSavePart reports 100 once the file is in place. With
        // 3 entities the steps are 30, 60 and 90; with 200, the first two both give 0 and only one
        // call is made.
        int pos = static_cast<int>(done * 90 / (count ? count : 1));
        if (progress && pos != last) progress(last = pos);
    }
    size_t body = w.out.size() - kHeaderSize;
    // The length sits at offset 12, after magic, version and the zero word. It must be filled in
    // before the checksum, which covers the header too.
    w.put32(12, static_cast<uint32_t>(body));
    w.u32(checksum(w.out.data(), w.out.size()));
    // A member of a local is not moved on return by itself, so without the move the whole image
    // would be copied.
    return std::move(w.out);
}

// Parses a whole file image into a fresh state.
int decode(const unsigned char* data, size_t size, LumdbState* s, uint16_t* layers, int* version) {
    // Too short to hold the magic: a matching beginning, or no bytes at all, counts as cut off,
    // anything else as not a drawing.
    if (size < sizeof kMagic) return std::memcmp(data, kMagic, size) == 0 ? DB_LOAD_TRUNCATED : DB_LOAD_NOT_DRAWING;
    if (std::memcmp(data, kMagic, sizeof kMagic) != 0) return DB_LOAD_NOT_DRAWING;
    if (size < kHeaderSize) return DB_LOAD_TRUNCATED;
    int ver = data[8] | (data[9] << 8);
    // Stored before the version is judged, so the caller learns the number even when the file is
    // refused as too new.
    if (version) *version = ver;
    if (ver > kDrawingFileVersion) return DB_LOAD_NEWER_VERSION;
    if (ver < 1 || data[10] != 0 || data[11] != 0) return DB_LOAD_BAD_DATA;
    size_t body = get32(data + 12);
    if (body > size) return DB_LOAD_TRUNCATED;
    // A body of 600 bytes needs exactly 620: 619 is truncated, 621 is bad data. Once this holds,
    // the checksum and the four bytes after the body lie inside the image.
    size_t expected = kHeaderSize + body + kTrailerSize;
    if (size < expected) return DB_LOAD_TRUNCATED;
    if (size > expected) return DB_LOAD_BAD_DATA;
    if (checksum(data, kHeaderSize + body) != get32(data + kHeaderSize + body)) return DB_LOAD_CHECKSUM;

    Reader r{data + kHeaderSize, body};
    for (int i = 0; i < 256; ++i) layers[i] = r.u16();
    uint32_t count = r.u32();
    // Bounding the count by the bytes left stops an absurd one before the loop: 100 bytes cannot
    // hold more than 3 entities of 28.
    if (!r.ok || count > kLastEntity || count > r.left / kEntityFixed) return DB_LOAD_BAD_DATA;
    for (uint32_t k = 0; k < count; ++k) {
        int16_t e = r.i16();
        int16_t type = r.i16(), layer = r.i16(), viewport = r.i16(), depth = r.i16();
        uint16_t selection = r.u16(), flags = r.u16();
        int16_t attr_type = r.i16();
        // Braces evaluate their items from left to right, so the four reads follow file order;
        // function arguments would give no such promise.
        EntityBase base{r.i16(), r.i16(), {r.i16(), r.i16()}};
        uint32_t nrec = r.u32();
        // ok is tested first because failed reads give zeros, which could pass for real values. A
        // number already taken is refused, so no entity is overwritten, and nrec is bounded by the
        // bytes left before it is used to reserve memory.
        if (!r.ok || e < 1 || entity(s, e) || type < 0 || type > 63 || layer < 0 || layer > 255 || viewport < 0 ||
            viewport >= kViewportCount || depth < -128 || depth > 127 || (flags & ~kStoredFlags) || attr_type < 0 ||
            attr_type > 4 || nrec > r.left / kRecordFixed)
            return DB_LOAD_BAD_DATA;
        Entity* en = createEntity(s, e);
        en->header.type = type;
        en->header.layer = layer;
        en->header.viewport = viewport;
        en->header.depth = depth;
        en->header.selection = selection;
        en->flags = flags;
        en->attr_type = attr_type;
        en->base = base;
        en->records.reserve(nrec);
        for (uint32_t j = 0; j < nrec; ++j) {
            auto rec = std::make_unique<Record>();
            rec->type = r.i16();
            rec->sub = r.i16();
            uint32_t len = r.u32();
            // The upper limit is there because Srec keeps the length as an int32_t. With len
            // within r.left, the take below cannot fail.
            if (!r.ok || len > r.left || len > INT32_MAX) return DB_LOAD_BAD_DATA;
            const unsigned char* p = r.take(len);
            rec->bytes.assign(p, p + len);
            // Must follow the assign, since srec.data points into bytes. The record stays at its
            // heap address when the pointer is moved into the list.
            rec->sync();
            en->records.push_back(std::move(rec));
        }
    }
    // The body must be used up to its last byte, and the drawing entity must be present with its
    // proper type.
    if (r.left != 0 || !entity(s, kDrawingEntity) || entity(s, kDrawingEntity)->header.type != EntityType::DRAWING)
        return DB_LOAD_BAD_DATA;
    // Waits until all entities are in, because the loop above accepts them in whatever order the
    // file has them.
    for (int v = 0; v < kViewportCount; ++v) refreshViewport(s, v + kFirstViewportEntity);
    // New entities continue after the highest ordinary number in use.
    s->cursor = s->highest >= kFirstOrdinaryEntity ? s->highest + 1 : kFirstOrdinaryEntity;
    return DB_LOAD_OK;
}

bool readWhole(const char* path, std::vector<unsigned char>* out, int* err) {
    FILE* f = gfxOpenInputFile(path, "rb");
    if (!f) {
        *err = DB_LOAD_CANNOT_OPEN;
        return false;
    }
    // Checked on the open stream, so the type and size belong to the very file being read.
    // Directories, pipes and devices are refused.
    struct stat st {};
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fclose(f);
        *err = DB_LOAD_CANNOT_OPEN;
        return false;
    }
    if (static_cast<unsigned long long>(st.st_size) > kMaxFileSize) {
        std::fclose(f);
        *err = DB_LOAD_BAD_DATA;
        return false;
    }
    try {
        out->resize(static_cast<size_t>(st.st_size));
    } catch (const std::bad_alloc&) {
        std::fclose(f);
        *err = DB_LOAD_NO_MEMORY;
        return false;
    }
    size_t got = out->empty() ? 0 : std::fread(out->data(), 1, out->size(), f);
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        *err = DB_LOAD_CANNOT_OPEN;
        return false;
    }
    // A file that shrank after fstat leaves a shorter buffer, and decode then judges what was
    // really read.
    out->resize(got);
    return true;
}

}  // namespace

int dbLoadPartFromMemory(DrawingContext* d, const unsigned char* bytes, size_t size, int* version) {
    if (!d || (!bytes && size)) return DB_LOAD_CANNOT_OPEN;
    static const unsigned char none = 0;
    // Null with size 0 is allowed. memcmp needs a valid pointer even for no bytes, so it gets one,
    // and decode answers DB_LOAD_TRUNCATED.
    if (!bytes) bytes = &none;
    auto fresh = std::make_unique<LumdbState>();
    // Filled by decode in place of the drawing's own table, which a failed load must not touch.
    uint16_t layers[256];
    int rc;
    try {
        rc = decode(bytes, size, fresh.get(), layers, version);
    } catch (const std::bad_alloc&) {
        rc = DB_LOAD_NO_MEMORY;
    }
    if (rc != DB_LOAD_OK) return rc;
    // Swap only now that the whole file proved sound.
    LumdbState* old = d->db;
    d->db = fresh.release();
    std::memcpy(d->layer_table, layers, sizeof layers);
    makeOpen(d);
    // The old state is released only after the new one is installed and opened.
    if (old) {
        releaseAll(d, old);
        delete old;
    }
    return DB_LOAD_OK;
}

int dbLoadPart(DrawingContext* d, const char* path, int* version, DbProgress progress) {
    if (!d || !path || !*path) return DB_LOAD_CANNOT_OPEN;
    if (progress) progress(0);
    std::vector<unsigned char> data;
    int err = 0;
    if (!readWhole(path, &data, &err)) return err;
    // Reading counts as the first half. A read failure returns before this; after it, 100 is
    // reported whatever decode says.
    if (progress) progress(50);
    int rc = dbLoadPartFromMemory(d, data.data(), data.size(), version);
    if (progress) progress(100);
    return rc;
}

int dbSavePart(DrawingContext* d, const char* path, DbProgress progress) {
    LumdbState* s = state(d);
    if (!s || !path || !*path) return DB_SAVE_BAD_ARGUMENT;
    if (progress) progress(0);
    std::vector<unsigned char> image;
    try {
        // The image is complete before replaceFile is called, so running out of memory here leaves
        // the existing file untouched.
        image = encode(d, s, progress);
    } catch (const std::bad_alloc&) {
        return DB_SAVE_CANNOT_WRITE;
    }
    if (const int rc = replaceFile(path, image); rc != DB_SAVE_OK) return rc;
    if (progress) progress(100);
    return DB_SAVE_OK;
}

namespace {

// What stands at the name: DB_REMOVED for a regular file (no link) that
// begins as a drawing file does, with its identity in *by_name.
int drawing_file_at(const char* path, struct stat* by_name_out) {
    if (!path || !*path) return DB_REMOVE_NOTHING;
    struct stat by_name {};
    // Only a missing name counts as nothing there; other lstat failures, such as a directory that
    // may not be searched, are refusals.
    if (lstat(path, &by_name) != 0) return errno == ENOENT ? DB_REMOVE_NOTHING : DB_REMOVE_REFUSED;
    if (!S_ISREG(by_name.st_mode)) return DB_REMOVE_REFUSED;
    // Looked at through a descriptor that cannot block or follow a link, and
    // removed only while the name still leads to the file looked at.
    const int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return DB_REMOVE_REFUSED;
    struct stat by_fd {};
    unsigned char head[sizeof kMagic] = {};
    // Device and inode must match the lstat result, which shows that the name was not switched
    // before the open. A file shorter than 8 bytes fails the read test. Version and checksum are
    // not looked at, so a damaged drawing still qualifies.
    const bool drawing = fstat(fd, &by_fd) == 0 && S_ISREG(by_fd.st_mode) && by_fd.st_dev == by_name.st_dev &&
                         by_fd.st_ino == by_name.st_ino && read(fd, head, sizeof head) == ssize_t(sizeof head) &&
                         std::memcmp(head, kMagic, sizeof kMagic) == 0;
    close(fd);
    *by_name_out = by_name;
    return drawing ? DB_REMOVED : DB_REMOVE_REFUSED;
}

}  // namespace

int dbDrawingFileAt(const char* path) {
    struct stat by_name {};
    return drawing_file_at(path, &by_name);
}

int dbRemoveDrawingFile(const char* path) {
    struct stat by_name {};
    const int at = drawing_file_at(path, &by_name);
    if (at != DB_REMOVED) return at;
    struct stat again {};
    // The descriptor is closed by now, so the name is looked up again and refused if it leads to
    // another device or inode.
    if (lstat(path, &again) != 0 || again.st_dev != by_name.st_dev || again.st_ino != by_name.st_ino)
        return DB_REMOVE_REFUSED;
    return unlink(path) == 0 ? DB_REMOVED : DB_REMOVE_REFUSED;
}
