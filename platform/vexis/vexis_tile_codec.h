// How a tile's bytes are kept in the file: compressed, as a four-byte count
// of the tile's bytes (least significant byte first) followed by the bytes
// as one LZ4 block. A tile whose bytes are all the element's blank byte is
// not stored at all.
#ifndef VEXIS_TILE_CODEC_H
#define VEXIS_TILE_CODEC_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vexis {

// The position of the first byte that is not the blank, or `count` when
// all are.
std::size_t first_unblank(const char* bytes, std::size_t count, char blank);
bool all_blank(const char* bytes, std::size_t count, char blank);
// Puts the encoded form of the tile's bytes at the start of `stored` and
// returns its size. `stored` only ever grows, so that one buffer encodes
// tile after tile without being cleared for each.
std::size_t encode_tile(const char* bytes, std::size_t count, std::vector<char>& stored);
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
