/*
 * Serves rows of output floats and their extremes, reading them from a source block by block as
 * rows are asked for. An accessor checks the row number, divides it by the rows per tile to pick a
 * slot, and uses the remainder as the place within the tile. tile_in fills an empty slot through a
 * callback into the source. The constructor gives the slot lists their length and the accessors
 * index them without growing them, so the tile sizes must stay as they were set there.
 */
#include "items/flumo_output_record.h"

#include "items/property_parts_setting.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

namespace {

constexpr std::int64_t tile_floats = 1 << 16;

// Rows per tile of first values: whole tiles of values' rows, at least 1,024
// rows, so that binding every item of a large output reads the first values
// in a few reads.
std::int64_t first_value_rows(std::int64_t value_tile_rows) {
    // value_tile_rows must be at least 1, which the constructor ensures. The inner division drops
    // its remainder: tiles of 64 rows give 16 * 64 = 1,024 rows, tiles of 100 rows give 1,000, and
    // tiles of 4,096 rows stay at 4,096.
    return value_tile_rows * std::max<std::int64_t>(1, 1024 / value_tile_rows);
}

std::int64_t tiles_for(std::int64_t rows, std::int64_t per_tile) {
    // Rounds up so that a partly filled last tile gets a slot: 10 rows at 4 per tile make 3 tiles,
    // and 0 rows make none.
    return (rows + per_tile - 1) / per_tile;
}

// Rows held in memory, for records made of them.
class rows_in_memory : public flumo_output_rows {
  public:
    rows_in_memory(const std::vector<std::vector<float>>& values,
                   const std::vector<const std::vector<float>*>& extremes)
        : values(values) {
        for (std::size_t k = 0; k < this->extremes.size(); ++k) {
            this->extremes[k] = *extremes[k];
        }
    }
    void read_values(std::int64_t first, std::int64_t count, int per_row, float* into) override {
        for (std::int64_t r = first; r < first + count; ++r) {
            // copy_n returns the end of what it wrote, so rows land back to back; a per_row below
            // the row length takes just the leading values, as first_value_tile needs.
            into = std::copy_n(values[static_cast<std::size_t>(r)].begin(), per_row, into);
        }
    }
    void read_extremes(std::int64_t first, std::int64_t count, float* value_max, float* value_min,
                       float* t_value_max, float* t_value_min) override {
        float* into[4] = {value_max, value_min, t_value_max, t_value_min};
        for (std::size_t k = 0; k < extremes.size(); ++k) {
            std::copy_n(extremes[k].begin() + first, count, into[k]);
        }
    }

  private:
    std::vector<std::vector<float>> values;
    std::array<std::vector<float>, 4> extremes;
};

} // namespace

// The source must not be null, since the initializers call it. They reach it through this->source
// because the parameter has been moved from by then, which relies on source being declared before
// tile_rows and extreme_rows.
flumo_output_record::flumo_output_record(std::int64_t rows, int values_per_row, bool has_extremes,
                                         std::shared_ptr<flumo_output_rows> source)
    : row_count(std::max<std::int64_t>(rows, 0)), row_size(std::max(values_per_row, 0)),
      extremes_held(has_extremes), source(std::move(source)),
      tile_rows(std::max<std::int64_t>(1, this->source->rows_per_tile(row_size))),
      extreme_rows(std::max<std::int64_t>(1, this->source->rows_per_tile(1))) {
    value_tiles.resize(
        static_cast<std::size_t>(row_size > 0 ? tiles_for(row_count, tile_rows) : 0));
    // With one value per row the value tiles already hold the first values, so this list stays
    // empty and first_value must not index it.
    if (row_size > 1) {
        first_value_tiles.resize(
            static_cast<std::size_t>(tiles_for(row_count, first_value_rows(tile_rows))));
    }
    if (extremes_held) {
        extreme_tiles.resize(static_cast<std::size_t>(tiles_for(row_count, extreme_rows)));
    }
}

std::int64_t flumo_output_rows::rows_per_tile(int values) const {
    return flumo_output_record::tile_rows_for(values);
}

// Defined here, where remembered_settings is a complete type, as the unique_ptr needs to delete
// it.
flumo_output_record::~flumo_output_record() = default;

property_parts_setting::remembered_settings& flumo_output_record::own_row_bindings() const {
    if (!bindings) {
        bindings = std::make_unique<property_parts_setting::remembered_settings>();
    }
    return *bindings;
}

std::shared_ptr<const flumo_output_record> flumo_output_record::of_rows(
    const std::vector<std::vector<float>>& values, const std::vector<float>& value_max,
    const std::vector<float>& value_min, const std::vector<float>& t_value_max,
    const std::vector<float>& t_value_min) {
    const std::size_t rows = values.size();
    const std::size_t per_row = values.empty() ? 0 : values.front().size();
    for (const auto& row : values) {
        if (row.size() != per_row) {
            throw std::invalid_argument("the rows of an output record differ in length");
        }
    }
    // This order, repeated in the pointer list below, must match the extreme enum, because
    // extreme_of uses the enum value as a position.
    for (const auto* extremes : {&value_max, &value_min, &t_value_max, &t_value_min}) {
        if (extremes->size() != rows) {
            throw std::invalid_argument("an output record needs one extreme per row");
        }
    }
    return std::make_shared<const flumo_output_record>(
        static_cast<std::int64_t>(rows), static_cast<int>(per_row), true,
        std::make_shared<rows_in_memory>(
            values, std::vector<const std::vector<float>*>{&value_max, &value_min, &t_value_max,
                                                           &t_value_min}));
}

std::int64_t flumo_output_record::tile_rows_for(int values_per_row) {
    return std::max<std::int64_t>(1, tile_floats / std::max(values_per_row, 1));
}

// The last tile can be short: 10 rows at 4 per tile leave 2 for index 2.
std::int64_t flumo_output_record::rows_in(std::int64_t index, std::int64_t per_tile) const {
    return std::min(per_tile, row_count - index * per_tile);
}

template <class Read>
const float* flumo_output_record::tile_in(tile& slot, std::int64_t floats, Read read) const {
    if (!slot) {
        // A tile whose read fails is not kept: a later call reads it again.
        tile made(new float[static_cast<std::size_t>(floats)]);
        read(made.get());
        slot = std::move(made);
        // Tiles of first values count here too, so a first value read both ways is counted twice.
        floats_held += floats;
    }
    return slot.get();
}

const float* flumo_output_record::value_tile(std::int64_t index) const {
    const std::int64_t rows = rows_in(index, tile_rows);
    return tile_in(value_tiles[static_cast<std::size_t>(index)], rows * row_size, [&](float* into) {
        source->read_values(index * tile_rows, rows, row_size, into);
    });
}

const float* flumo_output_record::first_value_tile(std::int64_t index) const {
    const std::int64_t per_tile = first_value_rows(tile_rows);
    const std::int64_t rows = rows_in(index, per_tile);
    return tile_in(first_value_tiles[static_cast<std::size_t>(index)], rows,
                   [&](float* into) { source->read_values(index * per_tile, rows, 1, into); });
}

const float* flumo_output_record::extreme_tile(std::int64_t index) const {
    const std::int64_t rows = rows_in(index, extreme_rows);
    return tile_in(extreme_tiles[static_cast<std::size_t>(index)], 4 * rows, [&](float* into) {
        source->read_extremes(index * extreme_rows, rows, into, into + rows, into + 2 * rows,
                              into + 3 * rows);
    });
}

const float* flumo_output_record::row(std::int64_t row) const {
    if (!holds_row(row) || row_size == 0) {
        throw std::out_of_range("output row " + std::to_string(row) + " is not in the record");
    }
    // With 100 values per row and 655 rows per tile, row 1,400 starts at float 90 * 100 of tile 2.
    return value_tile(row / tile_rows) + (row % tile_rows) * row_size;
}

float flumo_output_record::first_value(std::int64_t row) const {
    if (!holds_row(row) || row_size == 0) {
        throw std::out_of_range("output row " + std::to_string(row) + " is not in the record");
    }
    // A row whose tile is read already gives its first value from there.
    if (row_size == 1 || value_tiles[static_cast<std::size_t>(row / tile_rows)]) {
        return *this->row(row);
    }
    const std::int64_t per_tile = first_value_rows(tile_rows);
    return first_value_tile(row / per_tile)[row % per_tile];
}

float flumo_output_record::extreme_of(extreme which, std::int64_t row) const {
    if (!holds_row(row)) {
        throw std::out_of_range("output row " + std::to_string(row) + " is not in the record");
    }
    if (!extremes_held) {
        return 0.0f;
    }
    const std::int64_t index = row / extreme_rows;
    // The four blocks are as long as the tile's real row count: with 10 rows at 4 per tile,
    // t_value_max of row 9 sits at 2 * 2 + 1 = 5 in tile 2.
    return extreme_tile(index)[which * rows_in(index, extreme_rows) + row % extreme_rows];
}
