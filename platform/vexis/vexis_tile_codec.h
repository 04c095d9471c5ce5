// How a tile's bytes are kept in the file: compressed, as a four-byte count
// of the tile's bytes (least significant byte first) followed by the bytes
// as one LZ4 block. A tile whose bytes are all the element's blank byte is
// not stored at all.
#ifndef VEXIS_TILE_CODEC_H
#define VEXIS_TILE_CODEC_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

namespace vexis {

// A tile's bytes, decoded or encoded: a buffer whose new bytes hold no value
// when it grows, since a tile's memory is written whole (decoded, filled or
// copied into) before it is read, and giving them one first would cost as
// much again. Growing keeps the bytes held.
class tile_bytes {
  public:
    tile_bytes() = default;
    explicit tile_bytes(std::size_t size) { resize(size); }
    tile_bytes(tile_bytes&& other) noexcept
        : data_(std::move(other.data_)), size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)) {}
    tile_bytes& operator=(tile_bytes&& other) noexcept {
        data_ = std::move(other.data_);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        return *this;
    }

    char* data() { return data_.get(); }
    const char* data() const { return data_.get(); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void resize(std::size_t size) {
        if (size > capacity_) {
            std::unique_ptr<char[]> grown(new char[size]);
            if (size_ > 0) {
                std::memcpy(grown.get(), data_.get(), size_);
            }
            data_ = std::move(grown);
            capacity_ = size;
        }
        size_ = size;
    }
    void swap(tile_bytes& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

  private:
    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// The position of the first byte that is not the blank, or `count` when
// all are.
std::size_t first_unblank(const char* bytes, std::size_t count, char blank);
bool all_blank(const char* bytes, std::size_t count, char blank);
// How a tile is cut into columns: `rows` rows of `cell_bytes` each per
// column. A tile of several rows that holds the first cells of the rows of a
// group whose last dimension grows (an output's first time steps) keeps its
// first column apart, encoded in front of the others, so that a read of the
// first cell of every row (the first time step) decodes a column, not the
// whole tile. Rows 0: the tile is encoded whole.
struct tile_shape {
    std::size_t rows = 0;
    std::size_t cell_bytes = 0;
};

// Puts the encoded form of the tile's bytes at the start of `stored` and
// returns its size. `stored` only ever grows, so that one buffer encodes
// tile after tile without being cleared for each. A tile of more than one
// column of the shape's rows keeps its first column apart.
std::size_t encode_tile(const char* bytes, std::size_t count, tile_shape shape, tile_bytes& stored);
// The most bytes that a tile of the given size takes encoded.
std::int64_t max_encoded_tile_bytes(std::int64_t bytes);
// The tile byte count that an encoded tile gives, or -1 when it is too short
// to give one.
std::int64_t encoded_tile_bytes(const char* stored, std::size_t count);
// Whether an encoded tile keeps its first column apart (which the file's
// format version must allow).
bool keeps_first_column(const char* stored, std::size_t count);
// Decodes into `into`, which holds the count the encoded tile gives; false
// when the stored bytes do not decode to exactly that many.
bool decode_tile(const char* stored, std::size_t count, char* into, std::size_t bytes);

// The front of a tile that keeps its first column apart: reading its first
// first_column_header_bytes tells how many stored bytes hold that column.
constexpr std::size_t first_column_header_bytes = 16;
struct first_column_front {
    std::size_t stored_bytes; // from the tile's first byte to the column's last
    std::size_t rows;
    std::size_t column_bytes;
};
// The front of an encoded tile given its first first_column_header_bytes (or
// more); false when it does not keep its first column apart or its front is
// damaged.
bool first_column_of(const char* stored, std::size_t count, first_column_front& front);
// Decodes the first column alone from the tile's first front.stored_bytes
// into `into`, which holds front.column_bytes; false when they do not decode
// to exactly that many.
bool decode_first_column(const char* stored, const first_column_front& front, char* into);

} // namespace vexis

#endif
