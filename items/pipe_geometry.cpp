// Pipe geometry: the profile table under the four geometry input modes, the
// switch between modes, and the cross-section area of a component.
//
// Coordinate differences and running sums of coordinates are formed in
// single precision; squares, their sums and square roots in double
// precision. Every derived distance is rounded to single precision when it
// is stored, and the next row adds to the stored value. Profile columns of
// unequal length are read as far as the shortest of the columns involved.
#include "items/flumo_component.h"
#include "items/flumo_node.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const std::string geometry_input = "Geometry input";
const std::string length_mode = "Length";
const std::string lh_mode = "l-h";
const std::string xyz_mode = "xyz";
const std::string xyz_dif_mode = "xyz dif";

const std::string x_distance = "X-distance";
const std::string height = "Height";
const std::string s_distance = "S-distance";
const std::string x_abs = "X-abs";
const std::string y_abs = "Y-abs";
const std::string z_abs = "Z-abs";
const std::string x_diff = "X-diff";
const std::string y_diff = "Y-diff";
const std::string z_diff = "Z-diff";

using column = std::vector<float>;

// The given columns of a computation, cut to the rows that all of them have.
std::vector<column> read_columns(const flumo_table& table,
                                 std::initializer_list<std::string> descriptions) {
    std::vector<column> columns;
    std::size_t rows = SIZE_MAX;
    for (const std::string& description : descriptions) {
        columns.push_back(table.get_float_column(description));
        rows = std::min(rows, columns.back().size());
    }
    for (column& cells : columns) {
        cells.resize(rows);
    }
    return columns;
}

// The stored distance after the previous one and a step of the given
// squared length.
float next_distance(float previous, double squared_step) {
    return static_cast<float>(double(previous) + std::sqrt(squared_step));
}

double square(float value) {
    return double(value) * double(value);
}

// [first value, successive differences] of a coordinate column.
column differences(const column& coordinates) {
    column result(coordinates.size());
    for (std::size_t i = 0; i < coordinates.size(); ++i) {
        result[i] = i == 0 ? coordinates[0] : coordinates[i] - coordinates[i - 1];
    }
    return result;
}

// Coordinates from [first coordinate, successive differences].
column running_sums(const column& steps) {
    column result(steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        result[i] = i == 0 ? steps[0] : result[i - 1] + steps[i];
    }
    return result;
}

// Running distances, 0 at the first row: each later row adds the root of
// (dx² + dy²) + dz² of its steps; dz is left out when it is not given.
column distances(const column& dx, const column& dy, const column* dz) {
    column result(dx.size(), 0.0f);
    for (std::size_t i = 1; i < dx.size(); ++i) {
        double step = square(dx[i]) + square(dy[i]);
        if (dz != nullptr) {
            step += square((*dz)[i]);
        }
        result[i] = next_distance(result[i - 1], step);
    }
    return result;
}

const std::string elevation = "Elevation";

// The node's elevation property when it holds a value, else null.
const flumo_property* elevation_if_set(flumo_node& node) {
    if (!node.contains_property(elevation)) {
        return nullptr;
    }
    const flumo_property& property = node.get_property(elevation);
    return property.get_spec_status() ? &property : nullptr;
}

// Sets a column to the given cells without making a vector of them first.
void set_cells(flumo_table& table, const std::string& description,
               std::initializer_list<float> cells) {
    table.assign_float_column(description, cells.begin(), cells.size());
}

} // namespace

bool flumo_component::length_mode_ends::climbable() const {
    return length >= std::fabs(second_elevation - first_elevation);
}

// The length and the end elevations of a pipe in "Length" mode whose
// profile follows its length now: both nodes stored, the length given and
// modified, and both elevations given. Null otherwise.
std::optional<flumo_component::length_mode_ends> flumo_component::length_mode_trigger() {
    if (!is_node_connected(1) || !is_node_connected(2)) {
        return std::nullopt;
    }
    flumo_property& length = get_property("Length");
    flumo_node& first = get_connected_node(1);
    flumo_node& second = get_connected_node(2);
    if (!length.get_spec_status() || !length.is_modified()) {
        return std::nullopt;
    }
    const flumo_property* first_node_elevation = elevation_if_set(first);
    if (first_node_elevation == nullptr) {
        return std::nullopt;
    }
    const flumo_property* second_node_elevation = elevation_if_set(second);
    if (second_node_elevation == nullptr) {
        return std::nullopt;
    }
    return length_mode_ends{length.get_scalar_float(), first_node_elevation->get_scalar_float(),
                            second_node_elevation->get_scalar_float()};
}

bool flumo_component::is_shorter_than_its_rise() {
    if (!contains_property("Profile") || !contains_property(geometry_input) ||
        get_property(geometry_input).get_scalar_str() != length_mode) {
        return false;
    }
    const std::optional<length_mode_ends> ends = length_mode_trigger();
    return ends && !ends->climbable();
}

void flumo_component::fill_profile_table() {
    flumo_table& profile = get_property("Profile").get_table();
    const std::string mode = get_property(geometry_input).get_scalar_str();

    if (mode == length_mode) {
        const std::optional<length_mode_ends> ends = length_mode_trigger();
        if (!ends) {
            return;
        }
        const float pipe_length = ends->length;
        const float first_elevation = ends->first_elevation;
        const float second_elevation = ends->second_elevation;
        const float rise = second_elevation - first_elevation;
        // A pipe cannot be shorter than the height it climbs; the horizontal
        // distance would be the root of a negative number.
        if (!ends->climbable()) {
            throw std::runtime_error(get_complete_name_spec() +
                                     " is shorter than the height difference of its nodes");
        }
        const float horizontal = static_cast<float>(std::sqrt(square(pipe_length) - square(rise)));
        set_cells(profile, x_distance, {0.0f, horizontal});
        set_cells(profile, height, {first_elevation, second_elevation});
        set_cells(profile, s_distance, {0.0f, pipe_length});
        return;
    }
    if (!profile.is_modified()) {
        return;
    }
    if (mode == lh_mode) {
        const std::vector<column> given = read_columns(profile, {x_distance, height});
        if (given[0].empty()) {
            return;
        }
        const column s = distances(differences(given[0]), differences(given[1]), nullptr);
        profile.set_float_column(s_distance, s);
        get_property("Length").set_scalar(s.back());
    } else if (mode == xyz_mode) {
        const std::vector<column> given = read_columns(profile, {x_abs, y_abs, z_abs});
        if (given[0].size() <= 1) {
            return;
        }
        const column dx = differences(given[0]);
        const column dy = differences(given[1]);
        const column dz = differences(given[2]);
        const column s = distances(dx, dy, &dz);
        profile.set_float_column(x_distance, distances(dx, dy, nullptr));
        profile.set_float_column(height, given[2]);
        profile.set_float_column(s_distance, s);
        profile.set_float_column(x_diff, dx);
        profile.set_float_column(y_diff, dy);
        profile.set_float_column(z_diff, dz);
        get_property("Length").set_scalar(s.back());
    } else if (mode == xyz_dif_mode) {
        const std::vector<column> given = read_columns(profile, {x_diff, y_diff, z_diff});
        if (given[0].empty()) {
            return;
        }
        const column s = distances(given[0], given[1], &given[2]);
        const column z = running_sums(given[2]);
        profile.set_float_column(x_distance, distances(given[0], given[1], nullptr));
        profile.set_float_column(height, z);
        profile.set_float_column(s_distance, s);
        profile.set_float_column(x_abs, running_sums(given[0]));
        profile.set_float_column(y_abs, running_sums(given[1]));
        profile.set_float_column(z_abs, z);
        get_property("Length").set_scalar(s.back());
    }
}

void flumo_component::change_profile_tab(std::string new_mode) {
    if (!is_pipe()) {
        throw std::runtime_error(get_complete_name_spec() + " is not a pipe");
    }
    flumo_property& input = get_property(geometry_input);
    const std::vector<std::string> modes = input.get_list();
    // An unknown text would select the first mode after the columns were
    // converted for another one.
    if (std::find(modes.begin(), modes.end(), new_mode) == modes.end()) {
        throw std::invalid_argument(get_complete_name_spec() + " has no geometry input mode " +
                                    new_mode);
    }
    const std::string old_mode = input.get_scalar_str();
    if (old_mode == new_mode) {
        return;
    }
    fill_profile_table();

    flumo_table& profile = get_property("Profile").get_table();
    const bool from_length_and_height = old_mode == length_mode || old_mode == lh_mode;
    if (from_length_and_height && (new_mode == xyz_mode || new_mode == xyz_dif_mode)) {
        const std::vector<column> given = read_columns(profile, {x_distance, height});
        if (given[0].empty()) {
            if (new_mode == xyz_dif_mode) {
                return;
            }
        } else if (new_mode == xyz_mode) {
            profile.set_float_column(x_abs, given[0]);
            profile.set_float_column(y_abs, column(given[0].size(), 0.0f));
            profile.set_float_column(z_abs, given[1]);
        } else {
            profile.set_float_column(x_diff, differences(given[0]));
            profile.set_float_column(y_diff, column(given[0].size(), 0.0f));
            profile.set_float_column(z_diff, differences(given[1]));
        }
    } else if (old_mode == xyz_mode && new_mode == xyz_dif_mode) {
        const std::vector<column> given = read_columns(profile, {x_abs, y_abs, z_abs});
        if (given[0].empty()) {
            return;
        }
        profile.set_float_column(x_diff, differences(given[0]));
        profile.set_float_column(y_diff, differences(given[1]));
        profile.set_float_column(z_diff, differences(given[2]));
    }
    input.set_scalar(new_mode);
    fill_profile_table();
}

float flumo_component::get_area() {
    const std::string spec = get_complete_name_spec();
    if (contains_property("Cross section") &&
        get_property("Cross section").get_scalar_str() == "Rectangle") {
        for (const char* dimension : {"Inner width", "Inner height", "Fillet size"}) {
            if (!get_property(dimension).get_spec_status()) {
                throw std::runtime_error(std::string(dimension) + " of component " + spec +
                                         " not filled in yet");
            }
        }
        const float width_by_height = get_property("Inner width").get_scalar_float() *
                                      get_property("Inner height").get_scalar_float();
        const float fillet = get_property("Fillet size").get_scalar_float();
        return static_cast<float>(double(width_by_height) - 2.0 * square(fillet));
    }
    if (contains_property("Inner diameter")) {
        flumo_property& diameter = get_property("Inner diameter");
        if (!diameter.get_spec_status()) {
            throw std::runtime_error("Inner diameter of component " + spec + " not filled in yet");
        }
        const double pi = static_cast<float>(std::acos(-1.0));
        return static_cast<float>(pi * square(diameter.get_scalar_float()) * 0.25);
    }
    throw std::runtime_error(spec + " has no area");
}
