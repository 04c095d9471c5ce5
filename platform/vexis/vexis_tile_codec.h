// How a tile's bytes are kept in the file: compressed, as a four-byte count
// of the tile's bytes (least significant byte first) followed by the bytes
// as one LZ4 block. A tile whose bytes are all the element's blank byte is
// not stored at all.
#ifndef VEXIS_TILE_CODEC_H
#define VEXIS_TILE_CODEC_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace vexis {

// Gives new elements no value when a vector grows: a tile's memory is
// written whole (decoded, filled or copied into) before it is read, and
// zeroing it first would cost as much again.
template <class T> struct uninitialized_allocator : std::allocator<T> {
    template <class U> struct rebind { using other = uninitialized_allocator<U>; };
    uninitialized_allocator() = default;
    template <class U> uninitialized_allocator(const uninitialized_allocator<U>&) noexcept {}
    template <class U> void construct(U* at) noexcept { ::new (static_cast<void*>(at)) U; }
    template <class U, class... Args> void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};

// A tile's bytes, decoded or encoded. Grown with resize, they hold no value
// until written; blanks are written with a fill where needed.
using tile_bytes = std::vector<char, uninitialized_allocator<char>>;

// The position of the first byte that is not the blank, or `count` when
// all are.
std::size_t first_unblank(const char* bytes, std::size_t count, char blank);
bool all_blank(const char* bytes, std::size_t count, char blank);
// Puts the encoded form of the tile's bytes at the start of `stored` and
// returns its size. `stored` only ever grows, so that one buffer encodes
// tile after tile without being cleared for each.
std::size_t encode_tile(const char* bytes, std::size_t count, tile_bytes& stored);
// The most bytes that a tile of the given size takes encoded.
std::int64_t max_encoded_tile_bytes(std::int64_t bytes);
// The tile byte count that an encoded tile gives, or -1 when it is too short
// to give one.
std::int64_t encoded_tile_bytes(const char* stored, std::size_t count);
// Decodes into `into`, which holds the count the encoded tile gives; false
// when the stored bytes do not decode to exactly that many.
bool decode_tile(const char* stored, std::size_t count, char* into, std::size_t bytes);

} // namespace vexis

#endif
