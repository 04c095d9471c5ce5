/*
 * Prepares a model in transient mode and builds the parts that the compound edit tests start from:
 * pipes with a given geometry, area and wave speed, sensors, and nodes between components. SetUp
 * has to run before the building helpers, which add to its model. The remaining helpers read back
 * a scalar, a profile column or what a sensor measures.
 */
#include "compound_fixture.h"

#include <cmath>

void compound_fixture::SetUp() {
    editing_fixture::SetUp();
    read_case_settings(*model);
    // Sensors and wave speeds are inputs of the transient mode.
    model->switch_to_transient_mode();
}

// A model that already has the property is left alone.
void compound_fixture::read_case_settings(flumo_model& opened) {
    // Read here while opening a case does not read them yet.
    if (!opened.has_property("Engineering mode")) {
        flumo_model_test_access(opened).read_general_items();
    }
}

// The names stand in the order of geometry.columns. A mode without given columns yields an empty
// list.
std::vector<std::string> given_profile_columns(const std::string& mode) {
    if (mode == "l-h") {
        return {"X-distance", "Height"};
    }
    if (mode == "xyz") {
        return {"X-abs", "Y-abs", "Z-abs"};
    }
    if (mode == "xyz dif") {
        return {"X-diff", "Y-diff", "Z-diff"};
    }
    return {};
}

flumo_component& compound_fixture::filled_pipe(const pipe_geometry& geometry, float area,
                                               float wave_speed, float x) {
    flumo_component& made = pipe(x, 0.0f);
    made.get_property("Geometry input").set_scalar(geometry.mode);
    if (geometry.mode == "Length") {
        made.get_property("Length").set_scalar(geometry.length);
    } else {
        flumo_property& profile = made.get_property("Profile");
        const std::vector<std::string> names = given_profile_columns(geometry.mode);
        for (std::size_t i = 0; i < names.size(); ++i) {
            // A geometry with fewer columns than its mode needs, three for "xyz", makes at()
            // throw.
            profile.get_table().set_float_column(names[i], geometry.columns.at(i));
        }
        profile.set_spec_status(true);
        made.fill_profile_table();
    }
    // The diameter follows from area = pi * d * d / 4, so an area of 0.7854 gives a diameter of
    // about 1.
    const double pi = static_cast<float>(std::acos(-1.0));
    made.get_property("Inner diameter")
        .set_scalar(static_cast<float>(std::sqrt(4.0 * double(area) / pi)));
    made.get_property("Wave speed mode").set_scalar(std::string("Specified"));
    made.get_property("Specified wave speed").set_scalar(wave_speed);
    return made;
}

flumo_component& compound_fixture::sensor() {
    return model->add_component("Sensor", {0.0f, 10.0f});
}

flumo_component& compound_fixture::sensor_on(flumo_component& measured, int point, float location) {
    flumo_component& made = sensor();
    model->connect(measured, point, made, 1);
    made.get_property("Meas location").set_scalar(location);
    return made;
}

flumo_node& compound_fixture::node_between(flumo_component& first, int first_point,
                                           flumo_component& second, int second_point) {
    // The cast is not checked at run time, so the two points must be ones that the model joins
    // with a node.
    return static_cast<flumo_node&>(model->connect(first, first_point, second, second_point));
}

std::string compound_fixture::measured_by(flumo_component& sensor) {
    if (sensor.is_node_connected(1)) {
        return sensor.get_connected_node(1).get_complete_name_spec();
    }
    if (!sensor.is_sigline_connected(1, true)) {
        return "free";
    }
    // The check above ensures that there is a line, since front() on an empty list is undefined.
    // The result is the spec and the point, such as "Pipe P7 1".
    flumo_sig_line* line = sensor.get_connected_sigline(1, true).front();
    return line->get_output_component()->get_complete_name_spec() + " " +
           std::to_string(line->get_output_connection_point());
}

float compound_fixture::scalar(flumo_item& item, const std::string& description) {
    return item.get_property(description).get_scalar_float();
}

std::vector<float> compound_fixture::profile_column(flumo_component& pipe,
                                                    const std::string& column) {
    return pipe.get_property("Profile").get_table().get_float_column(column);
}
