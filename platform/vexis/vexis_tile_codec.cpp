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

namespace {

// The top bit of the count marks a tile that keeps its first column apart;
// counts are far below it.
constexpr std::uint32_t first_column_mark = 0x80000000u;

void put_word(char* at, std::uint32_t word) {
    for (std::size_t i = 0; i < 4; ++i) {
        at[i] = static_cast<char>((word >> (8 * i)) & 0xff);
    }
}

std::uint32_t word_at(const char* at) {
    std::uint32_t word = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        word |= static_cast<std::uint32_t>(static_cast<unsigned char>(at[i])) << (8 * i);
    }
    return word;
}

bool decoded_exactly(const char* from, std::size_t count, char* into, std::size_t bytes) {
    if (count > INT_MAX || bytes > INT_MAX) {
        return false;
    }
    const int unpacked =
        LZ4_decompress_safe(from, into, static_cast<int>(count), static_cast<int>(bytes));
    return unpacked >= 0 && static_cast<std::size_t>(unpacked) == bytes;
}

// A tile kept with its first column apart: a count word with the mark, the
// rows, the bytes of the column and of its encoded form, the column encoded
// and then the other columns of every row, row after row, encoded.
std::size_t encode_apart(const char* bytes, std::size_t count, tile_shape shape,
                         tile_bytes& stored) {
    const std::size_t column = shape.rows * shape.cell_bytes;
    const std::size_t rest = count - column;
    const std::size_t row_bytes = count / shape.rows;
    const std::size_t rest_row = row_bytes - shape.cell_bytes;
    const std::size_t column_bound =
        static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(column)));
    const std::size_t bound = first_column_header_bytes + column_bound +
                              static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(rest)));
    // The columns are gathered behind the room of the encoded form.
    if (stored.size() < bound + count) {
        stored.resize(bound + count);
    }
    char* gathered = stored.data() + bound;
    for (std::size_t r = 0; r < shape.rows; ++r) {
        const char* row = bytes + r * row_bytes;
        std::memcpy(gathered + r * shape.cell_bytes, row, shape.cell_bytes);
        std::memcpy(gathered + column + r * rest_row, row + shape.cell_bytes, rest_row);
    }
    char* out = stored.data();
    const int packed_column =
        LZ4_compress_default(gathered, out + first_column_header_bytes, static_cast<int>(column),
                             static_cast<int>(column_bound));
    const std::size_t rest_at = first_column_header_bytes + static_cast<std::size_t>(packed_column);
    const int packed_rest =
        LZ4_compress_default(gathered + column, out + rest_at, static_cast<int>(rest),
                             static_cast<int>(bound - rest_at));
    put_word(out, static_cast<std::uint32_t>(count) | first_column_mark);
    put_word(out + 4, static_cast<std::uint32_t>(shape.rows));
    put_word(out + 8, static_cast<std::uint32_t>(column));
    put_word(out + 12, static_cast<std::uint32_t>(packed_column));
    return rest_at + static_cast<std::size_t>(packed_rest);
}

} // namespace

std::size_t encode_tile(const char* bytes, std::size_t count, tile_shape shape,
                        tile_bytes& stored) {
    const std::size_t column = shape.rows * shape.cell_bytes;
    if (shape.rows > 1 && column > 0 && count > column && count % column == 0) {
        return encode_apart(bytes, count, shape, stored);
    }
    // Tiles are far below 2 GiB (one cell holds at most 16 MiB).
    const int size = static_cast<int>(count);
    const std::size_t bound = count_bytes + static_cast<std::size_t>(LZ4_compressBound(size));
    if (stored.size() < bound) {
        stored.resize(bound);
    }
    put_word(stored.data(), static_cast<std::uint32_t>(count));
    const int packed = LZ4_compress_default(bytes, stored.data() + count_bytes, size,
                                            static_cast<int>(bound - count_bytes));
    return count_bytes + static_cast<std::size_t>(packed);
}

std::int64_t max_encoded_tile_bytes(std::int64_t bytes) {
    // A tile kept with its first column apart takes two encoded blocks and
    // a longer front.
    return static_cast<std::int64_t>(first_column_header_bytes) + 16 +
           LZ4_compressBound(static_cast<int>(std::min<std::int64_t>(bytes, INT_MAX / 2)));
}

std::int64_t encoded_tile_bytes(const char* stored, std::size_t count) {
    if (count < count_bytes) {
        return -1;
    }
    return static_cast<std::int64_t>(word_at(stored) & ~first_column_mark);
}

bool keeps_first_column(const char* stored, std::size_t count) {
    return count >= count_bytes && (word_at(stored) & first_column_mark) != 0;
}

bool first_column_of(const char* stored, std::size_t count, first_column_front& front) {
    if (count < first_column_header_bytes || !keeps_first_column(stored, count)) {
        return false;
    }
    const std::size_t bytes = word_at(stored) & ~first_column_mark;
    front.rows = word_at(stored + 4);
    front.column_bytes = word_at(stored + 8);
    front.stored_bytes = first_column_header_bytes + word_at(stored + 12);
    return front.rows > 1 && front.column_bytes > 0 && front.column_bytes % front.rows == 0 &&
           bytes > front.column_bytes && bytes % front.column_bytes == 0;
}

bool decode_first_column(const char* stored, const first_column_front& front, char* into) {
    return decoded_exactly(stored + first_column_header_bytes,
                           front.stored_bytes - first_column_header_bytes, into,
                           front.column_bytes);
}

bool decode_tile(const char* stored, std::size_t count, char* into, std::size_t bytes) {
    if (count < count_bytes) {
        return false;
    }
    if (!keeps_first_column(stored, count)) {
        return decoded_exactly(stored + count_bytes, count - count_bytes, into, bytes);
    }
    first_column_front front;
    if (!first_column_of(stored, count, front) || front.stored_bytes > count ||
        encoded_tile_bytes(stored, count) != static_cast<std::int64_t>(bytes)) {
        return false;
    }
    const std::size_t column = front.column_bytes;
    const std::size_t cell = column / front.rows;
    const std::size_t row_bytes = bytes / front.rows;
    const std::size_t rest_row = row_bytes - cell;
    // The column first aside, the other columns at the tile's end, then every
    // row put together in place: row r's other columns move down to follow
    // its first cell, never over those of a later row.
    char small[1024];
    std::unique_ptr<char[]> large;
    char* first = small;
    if (column > sizeof(small)) {
        large.reset(new char[column]);
        first = large.get();
    }
    if (!decode_first_column(stored, front, first) ||
        !decoded_exactly(stored + front.stored_bytes, count - front.stored_bytes, into + column,
                         bytes - column)) {
        return false;
    }
    for (std::size_t r = 0; r < front.rows; ++r) {
        char* row = into + r * row_bytes;
        std::memmove(row + cell, into + column + r * rest_row, rest_row);
        std::memcpy(row, first + r * cell, cell);
    }
    return true;
}

} // namespace vexis
