// Cutting a pipe in two at a distance along it: the pipe keeps the part
// before the cut, a copy takes the part after it, and a new node joins them.
// The location and the columns are checked and both parts' columns worked
// out before the model changes.
#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "editing/pipe_profile_columns.h"
#include "model/flumo_model.h"

namespace {

namespace pp = pipe_profile;

using column = std::vector<float>;

// The columns of both parts and the height of the cut.
struct divided_profile {
    std::vector<std::string> columns;
    std::vector<column> before;
    std::vector<column> after;
    float first_length = 0.0f;
    float second_length = 0.0f;
    float elevation = 0.0f;
};

std::string location_text(float x) {
    std::string text = std::to_string(x);
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.') {
        text.pop_back();
    }
    return text;
}

[[noreturn]] void refuse_location(const flumo_component& pipe, float x) {
    throw std::invalid_argument("Location " + location_text(x) +
                                " does not lie within the profile of " +
                                pipe.get_complete_name_spec() + ", cannot split pipe");
}

// "Length" mode: the lengths, and the height at the cut between the ends.
divided_profile divide_length(flumo_component& pipe, const flumo_table& profile, float length,
                              float x) {
    const column h = profile.get_float_column(pp::height);
    if (h.size() < 2) {
        throw std::runtime_error(pipe.get_complete_name_spec() +
                                 " has no heights of its ends, cannot split pipe");
    }
    divided_profile divided;
    divided.first_length = x;
    divided.second_length = length - x;
    divided.elevation = (h[1] - h[0]) / length * x + h[0];
    return divided;
}

// The profile modes: the rows before the cut, the cut row, and the rows
// after it. A cut that falls on a row takes that row, once.
divided_profile divide_rows(flumo_component& pipe, const flumo_table& profile,
                            const std::string& mode, float x) {
    const column s = profile.get_float_column(pp::s_distance);
    const auto found = std::lower_bound(s.begin(), s.end(), x);
    if (found == s.begin() || found == s.end()) {
        refuse_location(pipe, x);
    }
    const std::size_t k = static_cast<std::size_t>(found - s.begin());
    const float fraction_base = x - s[k - 1];
    const float span = s[k] - s[k - 1];
    const bool on_row = s[k] == x;
    auto read = [&](const std::string& description) {
        column cells = profile.get_float_column(description);
        if (cells.size() < s.size()) {
            throw std::runtime_error(pipe.get_complete_name_spec() + ": the " + description +
                                     " column is shorter than the " + pp::s_distance +
                                     " column, cannot split pipe");
        }
        return cells;
    };
    auto cut = [&](const column& c) { return c[k - 1] + (c[k] - c[k - 1]) / span * fraction_base; };
    auto head = [&](const column& c, float cut_value) {
        column part(c.begin(), c.begin() + static_cast<long>(k));
        part.push_back(cut_value);
        return part;
    };
    auto tail = [&](const column& c, float cut_value) {
        column part{cut_value};
        part.insert(part.end(), c.begin() + static_cast<long>(on_row ? k + 1 : k), c.end());
        return part;
    };

    divided_profile divided;
    if (mode == pp::lh_mode) {
        const column xd = read(pp::x_distance);
        const column h = read(pp::height);
        const float xc = cut(xd);
        const float hc = cut(h);
        divided.columns = {pp::x_distance, pp::height, pp::s_distance};
        divided.before = {head(xd, xc), head(h, hc), head(s, x)};
        divided.after = {tail(xd, xc), tail(h, hc), tail(s, x)};
        divided.elevation = hc;
    } else if (mode == pp::xyz_mode) {
        divided.columns = {pp::x_abs, pp::y_abs, pp::z_abs};
        for (const std::string& description : divided.columns) {
            const column c = read(description);
            const float value = cut(c);
            divided.before.push_back(head(c, value));
            divided.after.push_back(tail(c, value));
            divided.elevation = value;
        }
    } else {
        // "xyz dif": the pipe ends with the part of row k up to the cut; the
        // copy starts at the cut's absolute position and goes on with the
        // rest of row k and the rows after it.
        divided.columns = {pp::x_diff, pp::y_diff, pp::z_diff};
        for (const std::string& description : divided.columns) {
            const column d = read(description);
            const float part = d[k] / span * fraction_base;
            float absolute = part;
            for (std::size_t i = 0; i < k; ++i) {
                absolute += d[i];
            }
            column before(d.begin(), d.begin() + static_cast<long>(k));
            before.push_back(part);
            column after{absolute};
            if (!on_row) {
                after.push_back(d[k] - part);
            }
            after.insert(after.end(), d.begin() + static_cast<long>(k + 1), d.end());
            divided.before.push_back(before);
            divided.after.push_back(after);
            divided.elevation = absolute;
        }
    }
    return divided;
}

// The elevation of a node when it holds one.
std::optional<float> elevation_of(flumo_node& node) {
    if (!node.contains_property("Elevation")) {
        return std::nullopt;
    }
    const flumo_property& elevation = node.get_property("Elevation");
    if (!elevation.get_spec_status()) {
        return std::nullopt;
    }
    return elevation.get_scalar_float();
}

// In "Length" mode each part's profile follows its new length between the
// elevations of its nodes, which the part must span; a part that could not
// is refused before the network changes.
void check_parts_span_their_rise(flumo_component& pipe, flumo_node& end_node, float x,
                                 const divided_profile& divided) {
    auto spans = [&](float length, std::optional<float> first, std::optional<float> second) {
        return !first || !second || length >= std::fabs(*second - *first);
    };
    const std::optional<float> start =
        pipe.is_node_connected(1) ? elevation_of(pipe.get_connected_node(1)) : std::nullopt;
    const char* part = nullptr;
    if (!spans(divided.first_length, start, divided.elevation)) {
        part = "the part before the cut";
    } else if (!spans(divided.second_length, divided.elevation, elevation_of(end_node))) {
        part = "the part after the cut";
    }
    if (part != nullptr) {
        throw std::invalid_argument(pipe.get_complete_name_spec() + " cannot be split at " +
                                    location_text(x) + ": " + part +
                                    " would be shorter than the height difference of its nodes");
    }
}

void write_columns(flumo_component& pipe, const std::vector<std::string>& columns,
                   const std::vector<column>& cells) {
    flumo_table& profile = pipe.get_property(pp::profile).get_table();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        profile.set_float_column(columns[i], cells[i]);
    }
}

} // namespace

flumo_node& flumo_model::split_pipe(flumo_component& pipe, float x) {
    if (!holds_component(pipe)) {
        throw pipe.get_complete_name_spec() + " does not exist in Flumo model";
    }
    const float length = pipe.get_property(pp::length).get_scalar_float();
    if (length <= x) {
        throw std::invalid_argument("Pipe length smaller than given location cannot split pipes");
    }
    if (!(x > 0.0f)) {
        throw std::invalid_argument("Location must be greater than 0 to split pipe");
    }
    const std::string mode = pipe.get_property(pp::geometry_input).get_scalar_str();
    flumo_node& end_node = pipe.get_connected_node(2);
    const flumo_table& profile = pipe.get_property(pp::profile).get_table();
    const bool length_mode = mode == pp::length_mode;
    const bool profile_mode =
        mode == pp::lh_mode || mode == pp::xyz_mode || mode == pp::xyz_dif_mode;
    divided_profile divided;
    if (length_mode) {
        divided = divide_length(pipe, profile, length, x);
        check_parts_span_their_rise(pipe, end_node, x, divided);
    } else if (profile_mode) {
        divided = divide_rows(pipe, profile, mode, x);
    }

    // Every check has passed: the network changes from here on.
    std::vector<float> position = pipe.get_position();
    position.at(0) += 5.0f;
    flumo_component& copy = add_component(&pipe, position);
    connect(copy, 2, end_node);
    disconnect(pipe, 2);
    flumo_node& cut_node = static_cast<flumo_node&>(connect(pipe, 2, copy, 1));
    if (length_mode) {
        pipe.get_property(pp::length).set_scalar(divided.first_length);
        copy.get_property(pp::length).set_scalar(divided.second_length);
    } else if (profile_mode) {
        write_columns(pipe, divided.columns, divided.before);
        write_columns(copy, divided.columns, divided.after);
    }
    if (length_mode || profile_mode) {
        cut_node.get_property("Elevation").set_scalar(divided.elevation);
    }
    pipe.fill_profile_table();
    copy.fill_profile_table();
    return get_node(cut_node.get_complete_name_spec());
}
