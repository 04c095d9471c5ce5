#include "vexis_tile_codec.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <lz4.h>

namespace vexis {

namespace {

constexpr std::size_t count_bytes = 4;

} // namespace

std::size_t first_unblank(const char* bytes, std::size_t count, char blank) {
    // Eight bytes at a time, then the rest one by one.
    const std::uint64_t blanks = 0x0101010101010101u * static_cast<unsigned char>(blank);
    std::size_t at = 0;
    for (; at + 8 <= count; at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes + at, 8);
        if (word != blanks) {
            break;
        }
    }
    for (; at < count; ++at) {
        if (bytes[at] != blank) {
            return at;
        }
    }
    return count;
}

bool all_blank(const char* bytes, std::size_t count, char blank) {
    return first_unblank(bytes, count, blank) == count;
}

std::size_t encode_tile(const char* bytes, std::size_t count, tile_bytes& stored) {
    // Tiles are far below 2 GiB (one cell holds at most 16 MiB).
    const int size = static_cast<int>(count);
    const std::size_t bound = count_bytes + static_cast<std::size_t>(LZ4_compressBound(size));
    if (stored.size() < bound) {
        stored.resize(bound);
    }
    for (std::size_t i = 0; i < count_bytes; ++i) {
        stored.data()[i] = static_cast<char>((count >> (8 * i)) & 0xff);
    }
    const int packed = LZ4_compress_default(bytes, stored.data() + count_bytes, size,
                                            static_cast<int>(bound - count_bytes));
    return count_bytes + static_cast<std::size_t>(packed);
}

std::int64_t max_encoded_tile_bytes(std::int64_t bytes) {
    return static_cast<std::int64_t>(count_bytes) +
           LZ4_compressBound(static_cast<int>(std::min<std::int64_t>(bytes, INT_MAX / 2)));
}

std::int64_t encoded_tile_bytes(const char* stored, std::size_t count) {
    if (count < count_bytes) {
        return -1;
    }
    std::int64_t bytes = 0;
    for (std::size_t i = 0; i < count_bytes; ++i) {
        bytes |= static_cast<std::int64_t>(static_cast<unsigned char>(stored[i])) << (8 * i);
    }
    return bytes;
}

bool decode_tile(const char* stored, std::size_t count, char* into, std::size_t bytes) {
    if (count < count_bytes || count - count_bytes > INT_MAX || bytes > INT_MAX) {
        return false;
    }
    const int unpacked = LZ4_decompress_safe(
        stored + count_bytes, into, static_cast<int>(count - count_bytes), static_cast<int>(bytes));
    return unpacked >= 0 && static_cast<std::size_t>(unpacked) == bytes;
}

} // namespace vexis
