// The loaded output of one output postfix: R rows of values (one per time
// step) and the four extremes of each row (maximum, minimum and the times
// of both). The model holds one record per postfix behind a
// std::shared_ptr; properties refer into it through weak handles plus a row
// number, so that emptying the model's cache ends every binding.
//
// A record holds its floats in tiles, one contiguous block per tile of
// consecutive rows, and reads a tile from its source the first time a row
// of it is asked for. A tile, once read, stays where it is and unchanged
// while the record lives, so a row's values keep their address.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "container/flumo_export.h"

namespace property_parts_setting {
class remembered_settings;
}

// Where a record reads its tiles from: the case output file, or rows held
// in memory. Rows are counted from 0; a failure is thrown.
class flumo_output_rows {
  public:
    virtual ~flumo_output_rows() = default;
    // Rows first..first+count-1, `values` values each (time steps
    // 1..values), row after row.
    virtual void read_values(std::int64_t first, std::int64_t count, int values, float* into) = 0;
    // The extremes of rows first..first+count-1, one array each.
    virtual void read_extremes(std::int64_t first, std::int64_t count, float* value_max,
                               float* value_min, float* t_value_max, float* t_value_min) = 0;
    // Rows per tile of rows of `values` values: as many as the source reads
    // at once at the cost of one of them. By default about 64 Ki floats.
    virtual std::int64_t rows_per_tile(int values) const;
};

class FLUMO_API flumo_output_record {
  public:
    enum extreme { value_max = 0, value_min = 1, t_value_max = 2, t_value_min = 3 };

    // A record of `rows` rows of `values_per_row` values each; without
    // extremes (a single-value postfix) every extreme reads 0.
    flumo_output_record(std::int64_t rows, int values_per_row, bool has_extremes,
                        std::shared_ptr<flumo_output_rows> source);
    // A record of rows held in memory: every row of `values` has the same
    // length, and each extreme list has one value per row.
    static std::shared_ptr<const flumo_output_record>
    of_rows(const std::vector<std::vector<float>>& values, const std::vector<float>& value_max,
            const std::vector<float>& value_min, const std::vector<float>& t_value_max,
            const std::vector<float>& t_value_min);

    ~flumo_output_record();
    flumo_output_record(const flumo_output_record&) = delete;
    flumo_output_record& operator=(const flumo_output_record&) = delete;

    std::int64_t rows() const { return row_count; }
    // The bindings of properties to their own rows of this record, made
    // from shared parts: the properties of one type bound to the record
    // take one binding (flumo_property::bind_own_rows). Made when first
    // asked for; they go with the record.
    property_parts_setting::remembered_settings& own_row_bindings() const;
    int values_per_row() const { return row_size; }
    bool holds_row(std::int64_t row) const { return row >= 0 && row < row_count; }
    // The values of a row, values_per_row() of them; the row must be held.
    const float* row(std::int64_t row) const;
    // The first value of a row (its time step 1), which needs no more of
    // the row to be read; the row must be held and have values.
    float first_value(std::int64_t row) const;
    // One extreme of a row; the row must be held.
    float extreme_of(extreme which, std::int64_t row) const;

    // Rows per tile of values for rows of `values_per_row` values, unless
    // the source asks for others.
    static std::int64_t tile_rows_for(int values_per_row);
    // Rows per tile of values (the rows whose values the source reads
    // together; a tile of first values holds the rows of a few of them), and
    // per tile of extremes.
    std::int64_t value_tile_rows() const { return tile_rows; }
    std::int64_t extreme_tile_rows() const { return extreme_rows; }
    // The bytes of the tiles read so far (their floats, and nothing else).
    std::int64_t bytes_held() const {
        return floats_held * static_cast<std::int64_t>(sizeof(float));
    }

  private:
    using tile = std::unique_ptr<float[]>;
    // Tile `index` of a list, read when it is not yet.
    const float* value_tile(std::int64_t index) const;
    const float* first_value_tile(std::int64_t index) const;
    const float* extreme_tile(std::int64_t index) const;
    std::int64_t rows_in(std::int64_t index, std::int64_t per_tile) const;
    // The tile in `slot`, made of `floats` floats by read(into) when the
    // slot is empty.
    template <class Read> const float* tile_in(tile& slot, std::int64_t floats, Read read) const;

    std::int64_t row_count;
    int row_size;
    bool extremes_held;
    std::shared_ptr<flumo_output_rows> source;
    std::int64_t tile_rows;
    std::int64_t extreme_rows;
    // Read as rows are first asked for; a tile never moves once read.
    mutable std::vector<tile> value_tiles;
    mutable std::vector<tile> first_value_tiles;
    // Per tile: the four extremes of its rows, one after the other.
    mutable std::vector<tile> extreme_tiles;
    mutable std::int64_t floats_held = 0;
    mutable std::unique_ptr<property_parts_setting::remembered_settings> bindings;
};
