// Pipes with a given geometry, sensors and nodes for the compound-edit
// tests, on top of the editing fixture (a case from the template and the
// joint-integrity checker).
#pragma once

#include <string>
#include <vector>

#include "tests/editing/editing_fixture.h"

// A pipe's geometry: the mode and, for the profile modes, the given columns
// in the mode's column order ("l-h": X-distance, Height; "xyz": X-abs, Y-abs,
// Z-abs; "xyz dif": X-diff, Y-diff, Z-diff). "Length" mode uses the length.
struct pipe_geometry {
    std::string mode;
    float length = 0.0f;
    std::vector<std::vector<float>> columns;
};

class compound_fixture : public editing_fixture {
  protected:
    void SetUp() override;
    // The case's global variables, modes and options and units.
    static void read_case_settings(flumo_model& opened);

    // A pipe whose inputs are all filled in: the geometry, the area (as an
    // inner diameter) and a specified wave speed.
    flumo_component& filled_pipe(const pipe_geometry& geometry, float area, float wave_speed,
                                 float x = 0.0f);
    flumo_component& sensor();
    // A sensor measuring the component at the point, at the location.
    flumo_component& sensor_on(flumo_component& measured, int point, float location = 0.0f);
    flumo_node& node_between(flumo_component& first, int first_point, flumo_component& second,
                             int second_point);

    // Where a sensor measures: "<name spec> <point>", "<node spec>" or "free".
    static std::string measured_by(flumo_component& sensor);
    static float scalar(flumo_item& item, const std::string& description);
    static std::vector<float> profile_column(flumo_component& pipe, const std::string& column);
};

// The given columns of each mode, in order.
std::vector<std::string> given_profile_columns(const std::string& mode);
