// Drawing-file bytes for the harnesses that load drawings: inputs whose
// first byte is odd get their body length and checksum mended before
// loading (the rest of the input is the file), so that the fuzzer reaches
// the checks behind the checksum as well.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzz_drawing {

inline uint32_t crc32(const unsigned char* p, size_t n) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline void put32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Points data/size at the file to load: the input itself, or (first byte
// odd) the rest of it mended into `mended`.
inline void file_bytes(const uint8_t*& data, size_t& size, std::vector<unsigned char>& mended) {
    if (size == 0 || !(data[0] & 1)) return;
    mended.assign(data + 1, data + size);
    if (mended.size() >= 20) {
        put32(mended.data() + 12, static_cast<uint32_t>(mended.size() - 20));
        put32(mended.data() + mended.size() - 4, crc32(mended.data(), mended.size() - 4));
    }
    data = mended.data();
    size = mended.size();
}

}  // namespace fuzz_drawing
