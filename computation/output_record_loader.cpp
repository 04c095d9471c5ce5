#include "computation/output_record_loader.h"

#include <span>

namespace {

// Rows of OUTP_<postfix>/Value and EXTR_<postfix>, read through the handle.
class output_file_rows : public flumo_output_rows {
  public:
    output_file_rows(std::shared_ptr<output_rows_file> file, const std::string& postfix)
        : file(std::move(file)), values_group("OUTP_" + postfix),
          extremes_group("EXTR_" + postfix) {}

    void read_values(std::int64_t first, std::int64_t count, int values, float* into) override {
        // A tile stays far below what one read can move.
        file->file().get_float_block(values_group, "Value", static_cast<int>(first + 1),
                                     static_cast<int>(first + count), 1, values,
                                     std::span<float>(into, static_cast<std::size_t>(count) *
                                                                static_cast<std::size_t>(values)));
    }
    void read_extremes(std::int64_t first, std::int64_t count, float* value_max, float* value_min,
                       float* t_value_max, float* t_value_min) override {
        const std::pair<const char*, float*> columns[] = {{"T_Value_max", t_value_max},
                                                          {"T_Value_min", t_value_min},
                                                          {"Value_max", value_max},
                                                          {"Value_min", value_min}};
        for (const auto& [element, into] : columns) {
            file->file().get_float_block(extremes_group, element, static_cast<int>(first + 1),
                                         static_cast<int>(first + count), 1, 1,
                                         std::span<float>(into, static_cast<std::size_t>(count)));
        }
    }

    // The container keeps an element in tiles of about 60 KiB (15,360
    // floats): the extremes, one column, in tiles of 15,360 rows, and the
    // values, whose rows have no fixed length, in tiles of 240 rows of 64
    // time steps each. A tile of ours of as many rows is read with no more
    // of the container's tiles decoded than its rows lie in.
    std::int64_t rows_per_tile(int values) const override {
        constexpr std::int64_t container_tile_floats = 61440 / sizeof(float);
        constexpr std::int64_t rows_of_values = container_tile_floats / 64;
        return values > 1 ? rows_of_values : container_tile_floats;
    }

  private:
    std::shared_ptr<output_rows_file> file;
    std::string values_group;
    std::string extremes_group;
};

} // namespace

output_rows_file::output_rows_file(const std::string& path) : handle(path) {
    handle.open('r');
}

output_rows_file::~output_rows_file() {
    try {
        if (handle.is_open()) {
            handle.close();
        }
    } catch (...) {
        // Nothing was written through the handle; a failed close loses nothing.
    }
    // The pins go after the handle, as members do.
}

void output_rows_file::keep(replaced_file_pin&& pin) {
    pins.push_back(std::move(pin));
}

std::shared_ptr<const flumo_output_record>
make_output_record(std::shared_ptr<output_rows_file> file, const std::string& postfix,
                   bool single_value, int rows, int time_steps) {
    const int per_row = single_value ? (time_steps > 0 ? 1 : 0) : time_steps;
    return std::make_shared<const flumo_output_record>(
        rows, per_row, !single_value, std::make_shared<output_file_rows>(std::move(file), postfix));
}
