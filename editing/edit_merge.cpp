// Two simplifications of a network: moving every component of one node onto
// another node, and joining two pipes that meet in a node into one. Both
// check everything they can before the first change; the merged pipe's
// calculated specifications, profile, diameter and wave speed are worked out
// on copies of the two pipes, so that a refusal leaves the model as it was.
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "editing/pipe_profile_columns.h"
#include "model/flumo_model.h"
#include "model/item_joints.h"

namespace {

namespace pp = pipe_profile;

const std::string meas_location = "Meas location";

using column = std::vector<float>;

// A sensor that is to measure the kept pipe: the sensor's input channel, the
// pipe's point, and the new "Meas location" when it changes.
struct sensor_move {
    flumo_component* sensor = nullptr;
    int channel = 1;
    int point = 0;
    bool relocate = false;
    float location = 0.0f;
};

std::string node_spec_at(flumo_component& pipe, int point) {
    return pipe.is_node_connected(point) ? pipe.get_connected_node(point).get_complete_name_spec()
                                         : std::string();
}

float positive_scalar(flumo_component& pipe, const std::string& description) {
    flumo_property& property = pipe.get_property(description);
    const float value = property.get_scalar_float();
    if (!property.get_spec_status() || !(value > 0.0f)) {
        throw std::runtime_error(description + " of component " + pipe.get_complete_name_spec() +
                                 " not filled in yet");
    }
    return value;
}

// p1's rows, then p2's rows from the second on, shifted so that p2's first
// row lies on p1's last: the junction row is not repeated.
column append_shifted(const column& first, const column& second) {
    column joined = first;
    for (std::size_t i = 1; i < second.size(); ++i) {
        joined.push_back(first.back() + (second[i] - second[0]));
    }
    return joined;
}

// p1's rows, then p2's rows from the second on (differences need no shift).
column append_after_first_row(const column& first, const column& second) {
    column joined = first;
    joined.insert(joined.end(), second.begin() + (second.empty() ? 0 : 1), second.end());
    return joined;
}

// Appends the second pipe's profile to the first's in the first pipe's mode.
void append_profile(flumo_component& first, flumo_component& second, float joined_length) {
    const std::string mode = first.get_property(pp::geometry_input).get_scalar_str();
    if (mode == pp::length_mode) {
        first.get_property(pp::length).set_scalar(joined_length);
        return;
    }
    std::vector<std::string> columns;
    bool shifted = true;
    if (mode == pp::lh_mode) {
        columns = {pp::x_distance, pp::height};
    } else if (mode == pp::xyz_mode) {
        columns = {pp::x_abs, pp::y_abs, pp::z_abs};
    } else if (mode == pp::xyz_dif_mode) {
        columns = {pp::x_diff, pp::y_diff, pp::z_diff};
        shifted = false;
    } else {
        return;
    }
    flumo_table& target = first.get_property(pp::profile).get_table();
    const flumo_table& appended = second.get_property(pp::profile).get_table();
    std::vector<column> joined;
    for (const std::string& description : columns) {
        const column head = target.get_float_column(description);
        const column tail = appended.get_float_column(description);
        if (head.empty() || tail.empty()) {
            flumo_component& empty_one = head.empty() ? first : second;
            throw std::runtime_error(empty_one.get_complete_name_spec() + " has no " + description +
                                     " rows to merge");
        }
        joined.push_back(shifted ? append_shifted(head, tail) : append_after_first_row(head, tail));
    }
    for (std::size_t i = 0; i < columns.size(); ++i) {
        target.set_float_column(columns[i], joined[i]);
    }
}

} // namespace

void flumo_model::merge_nodes(flumo_node& kept, flumo_node& removed) {
    if (!holds_node(removed)) {
        throw removed.get_complete_name_spec() + " does not exist in Flumo model";
    }
    if (!holds_node(kept)) {
        throw kept.get_complete_name_spec() + " does not exist in Flumo model";
    }
    if (&kept == &removed) {
        throw std::invalid_argument(kept.get_complete_name_spec() +
                                    " cannot be merged with itself");
    }
    // Every joint onto the kept node is checked before the first one moves.
    const std::vector<flumo_component*> moved = removed.get_connected_components();
    std::vector<int> points;
    for (flumo_component* component : moved) {
        const int point = component->get_connect_point(removed);
        if (holds_physical(*component)) {
            check_node_joint(*component, point, kept);
        }
        points.push_back(point);
    }
    for (std::size_t i = 0; i < moved.size(); ++i) {
        release_node(*moved[i], removed);
        connect(*moved[i], points[i], kept);
    }
    delete_node(removed);
}

void flumo_model::merge_pipes(flumo_component& p1, flumo_component& p2, int option) {
    const std::string spec1 = p1.get_complete_name_spec();
    const std::string spec2 = p2.get_complete_name_spec();
    if (!holds_component(p1)) {
        throw spec1 + " does not exist in Flumo model";
    }
    if (!holds_component(p2)) {
        throw spec2 + " does not exist in Flumo model";
    }
    if (&p1 == &p2) {
        throw std::invalid_argument(spec1 + " cannot be merged with itself");
    }
    const int view_mask = get_view_mask();
    for (flumo_component* pipe : {&p1, &p2}) {
        if (!pipe->validate_input(view_mask).empty()) {
            throw std::runtime_error(pipe->get_complete_name_spec() +
                                     " not all inputs are filled in");
        }
    }
    for (flumo_component* pipe : {&p1, &p2}) {
        if (!pipe->is_pipe()) {
            throw std::invalid_argument(pipe->get_complete_name_spec() + " is not a pipe");
        }
    }
    // The merged pipe is worked out on copies; the pipes themselves change
    // only once every check has passed.
    flumo_component first = p1;
    flumo_component second = p2;
    const std::vector<float> globals = get_globvar_hcs();
    first.recalculate_hcs(globals, *parts_settings);
    second.recalculate_hcs(globals, *parts_settings);

    std::vector<std::pair<int, int>> junctions;
    for (int i : {1, 2}) {
        for (int j : {1, 2}) {
            const std::string node1 = node_spec_at(p1, i);
            if (!node1.empty() && node1 == node_spec_at(p2, j)) {
                junctions.emplace_back(i, j);
            }
        }
    }
    if (junctions.empty()) {
        throw std::invalid_argument(spec1 + " and " + spec2 + " are not directly connected");
    }
    if (junctions.size() > 1) {
        throw std::invalid_argument(spec1 + " and " + spec2 + " are joined at both ends");
    }
    const auto [a, b] = junctions.front();
    // The profiles are joined end to start: the first pipe's point 2 must
    // meet the second pipe's point 1 (swap the pipes when it is the other
    // way round).
    if (a != 2 || b != 1) {
        throw std::invalid_argument(spec1 + " and " + spec2 +
                                    " can only be merged where point 2 of " + spec1 +
                                    " meets point 1 of " + spec2);
    }
    flumo_node& shared = p1.get_connected_node(a);
    std::vector<flumo_component*> node_sensors;
    for (flumo_component* component : shared.get_connected_components()) {
        const std::string spec = component->get_complete_name_spec();
        if (spec == spec1 || spec == spec2) {
            continue;
        }
        if (component->get_item_type() == physical) {
            throw std::invalid_argument(shared.get_complete_name_spec() +
                                        " is also connect to other components then " + spec1 +
                                        " and " + spec2);
        }
        node_sensors.push_back(component);
    }
    if (option != 0 && option != 1) {
        throw std::invalid_argument(std::to_string(option) + " is not a valid option");
    }
    const int f = b == 1 ? 2 : 1;
    flumo_node& far_node = p2.get_connected_node(f);

    const float l1 = positive_scalar(first, pp::length);
    const float l2 = positive_scalar(second, pp::length);
    const float a1 = first.get_area();
    const float a2 = second.get_area();
    const float c1 = positive_scalar(first, "Wave speed");
    const float c2 = positive_scalar(second, "Wave speed");
    float gravity = 0.0f;
    if (option == 0) {
        gravity = get_property("Gravitational acceleration").get_scalar_float();
        if (!(gravity > 0.0f)) {
            throw std::runtime_error("Gravitational acceleration is not above 0");
        }
    }
    const int g1 = static_cast<int>(first.get_property(pp::geometry_input).get_scalar_float());
    const int g2 = static_cast<int>(second.get_property(pp::geometry_input).get_scalar_float());
    const int mode = std::max(g1, g2);

    // The copy loses the shared node as the pipe will, so that the profile
    // follows the same rules.
    first.disconnect(a);
    first.change_profile_tab(first.get_property(pp::geometry_input).get_list_item(mode));
    second.change_profile_tab(second.get_property(pp::geometry_input).get_list_item(mode));
    append_profile(first, second, l2 + l1);
    first.fill_profile_table();

    const float area = (a2 * l2 + a1 * l1) / (l2 + l1);
    const float pi = static_cast<float>(std::acos(-1.0));
    first.get_property("Inner diameter")
        .set_scalar(static_cast<float>(std::sqrt(4.0 * double(area / pi))));
    const float length = first.get_property(pp::length).get_scalar_float();
    float wave_speed = 0.0f;
    if (option == 0) {
        const float t1 = static_cast<float>(double(gravity * a1 * l1) / (double(c1) * c1));
        const float t2 = static_cast<float>(double(gravity * a2 * l2) / (double(c2) * c2));
        wave_speed = static_cast<float>(std::sqrt(double(length * area * gravity) / (t1 + t2)));
    } else {
        wave_speed = (length * 2) / ((l2 * 2) / c2 + (l1 * 2) / c1);
    }
    first.get_property("Wave speed mode").set_scalar(std::string("Specified"));
    first.get_property("Specified wave speed").set_scalar(wave_speed);

    // The sensors that are to measure the merged pipe, in the order they are
    // hung; the junction lies at the end of the first pipe.
    const float junction = l1;
    std::vector<sensor_move> moves;
    auto plan = [&](flumo_component& pipe, int point, int target, bool relocate, bool add_old) {
        for (flumo_sig_line* line : lines_at(pipe, point, false)) {
            sensor_move move{line->get_input_component(), line->get_input_connection_point(),
                             target, relocate, junction};
            if (move.sensor == nullptr) {
                continue;
            }
            if (relocate && !move.sensor->contains_property(meas_location)) {
                throw std::runtime_error(move.sensor->get_complete_name_spec() + " has no " +
                                         meas_location);
            }
            if (add_old) {
                flumo_property& old = move.sensor->get_property(meas_location);
                move.location += old.get_spec_status() ? old.get_scalar_float() : 0.0f;
            }
            moves.push_back(move);
        }
    };
    const int measuring_point = p1.get_number_of_connnect_points() + 1;
    plan(p2, f, a, false, false);
    plan(p2, b, measuring_point, true, false);
    plan(p1, a, measuring_point, true, false);
    plan(p2, p2.get_number_of_connnect_points() + 1, measuring_point, true, true);
    for (flumo_component* sensor : node_sensors) {
        for (flumo_sig_line* line : lines_at(*sensor, 1, true)) {
            flumo_component* source = line->get_output_component();
            if (source != &p1 && source != &p2) {
                throw std::runtime_error(sensor->get_complete_name_spec() +
                                         " is already connected to a component");
            }
        }
        if (!sensor->contains_property(meas_location)) {
            throw std::runtime_error(sensor->get_complete_name_spec() + " has no " + meas_location);
        }
        moves.push_back({sensor, 1, measuring_point, true, junction});
    }

    // Every check has passed: the network changes from here on. The
    // properties are taken over by description without get_property's
    // species check: a species property beyond the case's species count is
    // still the pipe's to keep.
    p1.set_num_elements(first.get_num_elements(), *parts_settings);
    for (auto& [description, property] : first) {
        p1[description] = property;
    }
    delete_node(shared);
    auto hang = [&](const sensor_move& move) {
        disconnect(*move.sensor, move.channel, true);
        connect(p1, move.point, *move.sensor, move.channel);
        if (move.relocate) {
            move.sensor->get_property(meas_location).set_scalar(move.location);
        }
    };
    const std::size_t line_moves = moves.size() - node_sensors.size();
    for (std::size_t i = 0; i < line_moves; ++i) {
        hang(moves[i]);
    }
    delete_component(p2);
    connect(p1, a, far_node);
    for (std::size_t i = line_moves; i < moves.size(); ++i) {
        hang(moves[i]);
    }
}
