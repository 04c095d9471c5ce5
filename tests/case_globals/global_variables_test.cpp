// Global variables read from the case file: each from its own element and
// value, with its unit, choice list and the temperature-dependent table; the
// model-level property lookups, the recalculation values, the number of time
// steps and templates.
#include <fstream>
#include <string>
#include <vector>

#include "case_fixture.h"
#include "tests/support/thrown_text.h"

namespace {

using nlohmann::json;

// One row of the table below: where a value lies in the file and what the property read from it
// must show. `file_value` is a bare number for an element of one value and an array otherwise, and
// `scalar` is then the array's last entry.
struct expected_variable {
    const char* name;
    const char* group;
    const char* element;
    json file_value; // cell 1 of the element
    float scalar;
    const char* unit_dim;
    char field_code;
};

const char* const calc = "CALC_CONTR_DATA";
const char* const calc2 = "CALC_CONTR_DATA2";
const char* const info = "CASE_INFORMATION";

// Every variable but the table, each with a value no other one has; elements
// of four values hold other values before the one that counts.
const std::vector<expected_variable>& scalar_variables() {
    // For {1, 2, 3, 9.75} the property must show 9.75; a reader that stopped at the first value
    // would show 1. A new row also changes the variable count of 40 that several tests expect,
    // which is these 39 rows and the temperature-dependent table.
    static const std::vector<expected_variable> variables = {
        {"Gravitational acceleration",
         calc,
         "Gravitat_accel",
         {1, 2, 3, 9.75},
         9.75f,
         "acceleration",
         'R'},
        {"Atmospheric pressure",
         calc,
         "Atmosph_press",
         {1, 2, 3, 101000.5},
         101000.5f,
         "pressure_abs",
         'R'},
        {"Ambient temperature", calc, "T_ambient", {1, 2, 3, 21.5}, 21.5f, "temperature", 'R'},
        {"Time step", calc, "Time_step", {1, 2, 3, 0.125}, 0.125f, "time", 'R'},
        {"Simulation time", calc, "End_time", {1, 2, 3, 60.5}, 60.5f, "time", 'R'},
        {"Start time", calc, "Start_time", {1, 2, 3, 2.5}, 2.5f, "time", 'R'},
        {"Output increment", calc, "Output_increment", 7, 7.0f, ".", 'R'},
        {"Refresh interval", calc, "Refresh_interval", 8, 8.0f, ".", 'R'},
        {"Chart time span", calc, "Chart_time_span", 45.5, 45.5f, "time", 'R'},
        {"Accuracy H rel", calc, "Accuracy_H_rel", {1, 2, 3, 0.0625}, 0.0625f, "dimless", 'R'},
        {"Accuracy Q rel", calc, "Accuracy_Q_rel", {1, 2, 3, 0.03125}, 0.03125f, "dimless", 'R'},
        {"Accuracy H abs", calc, "Accuracy_H_abs", {1, 2, 3, 0.015625}, 0.015625f, "height", 'R'},
        {"Accuracy Q abs",
         calc,
         "Accuracy_Q_abs",
         {1, 2, 3, 0.0078125},
         0.0078125f,
         "discharge",
         'R'},
        {"Test level", calc, "Test_level", {91, 92, 93, 9}, 9.0f, ".", 'R'},
        {"N itermax", calc, "N_itermax", 150, 150.0f, ".", 'R'},
        {"Rheology type", calc, "Fluid_choice", 2, 2.0f, ".", 'C'},
        {"Salt conversion", calc, "Salt_choice", 1, 1.0f, ".", 'C'},
        {"Density", calc, "Fluid_density", {1, 2, 3, 998.5}, 998.5f, "density", 'R'},
        {"Bulk modulus", calc, "Bulk_modulus", {1, 2, 3, 2.5e9}, 2.5e9f, "stress", 'R'},
        {"Vapour pressure",
         calc,
         "Vapour_pressure",
         {1, 2, 3, 2340.5},
         2340.5f,
         "pressure_abs",
         'R'},
        {"Kinematic viscosity",
         calc,
         "Fluid_viscosity",
         {1, 2, 3, 1.5e-6},
         1.5e-6f,
         "viscosity",
         'R'},
        {"Visc. Coeff K in H-B model",
         calc,
         "Visc_coeff_K",
         {1, 2, 3, 0.75},
         0.75f,
         "dimless",
         'R'},
        {"Exponent n in H-B model", calc, "HB_exp_n", {1, 2, 3, 1.25}, 1.25f, "dimless", 'R'},
        {"Yields stress (tau_y)", calc, "Yield_stress", {1, 2, 3, 3.5}, 3.5f, "stress", 'R'},
        {"Init temp zero flow",
         calc,
         "Inittempzeroflow",
         {1, 2, 3, 18.5},
         18.5f,
         "temperature",
         'R'},
        {"Specific Gas constant",
         calc,
         "Gas_constant",
         {1, 2, 3, 287.5},
         287.5f,
         "specifc_heat",
         'R'},
        {"Gas compressibility", calc, "Gas_compressibil", {1, 2, 3, 0.875}, 0.875f, "dimless", 'R'},
        {"Gas ratio sp heat (Cp/Cv)",
         calc,
         "Gas_ratio_sp_hea",
         {1, 2, 3, 1.375},
         1.375f,
         "dimless",
         'R'},
        {"Convergence criterion",
         calc2,
         "Convergence_crit",
         {1, 2, 3, 0.001953125},
         0.001953125f,
         "dimless",
         'R'},
        {"Iteration min", calc2, "Iteration_min", {91, 92, 93, 10}, 10.0f, ".", 'R'},
        {"Iteration max", calc2, "Iteration_max", {91, 92, 93, 55}, 55.0f, ".", 'R'},
        {"Parameter 1", calc2, "Parameter_1", {1, 2, 3, 11.5}, 11.5f, "dimless", 'R'},
        {"Parameter 2", calc2, "Parameter_2", {1, 2, 3, 12.5}, 12.5f, "dimless", 'R'},
        {"Parameter 3", calc2, "Parameter_3", {1, 2, 3, 13.5}, 13.5f, "dimless", 'R'},
        {"Debug flag", calc2, "Debug_flag", {91, 92, 93, 14}, 14.0f, ".", 'R'},
        {"Restart interval", calc2, "Restart_interval", {91, 92, 93, 16}, 16.0f, ".", 'R'},
        {"Pressure reference time series", info, "Press_ref_time", 3, 3.0f, ".", 'C'},
        {"Pressure reference maximum", info, "Press_ref_max", 4, 4.0f, ".", 'C'},
        {"Pressure reference minimum", info, "Press_ref_min", 5, 5.0f, ".", 'C'},
    };
    return variables;
}

// The template case with the elements of the rows above overwritten. Elements without a row keep
// the template's contents, so a test should compare only values that it can find in the rows.
json case_with_distinct_values() {
    json text = case_text::template_case();
    for (const expected_variable& variable : scalar_variables()) {
        case_text::set_cell_1(text, variable.group, variable.element, variable.file_value);
    }
    return text;
}

// One column of the temperature-dependent table: the element whose cell 1 holds the key of the
// column's chain, the description under which the table lists the column, and its unit dimension.
struct temp_dep_column {
    const char* element;
    const char* description;
    const char* unit;
};

// The order counts: the index of a row gives the column's key and values below, and the table must
// list its columns in this same order.
const temp_dep_column temp_dep_columns[] = {
    {"HtCol_Temp", "Temperature", "temperature"},
    {"HtCol_Dens", "Density", "density"},
    {"HtCol_Visc", "Kin.viscosity", "viscosity"},
    {"HtCol_Pvap", "Vapour pressure", "pressure_abs"},
    {"HtCol_Lcp", "Specific heat", "specifc_heat"},
    {"HtCol_Lab", "Ther Cond coef.", "pipe th.cond"},
};

// Values of column c of the temperature-dependent table: 3 rows each.
std::vector<float> temp_dep_values(int c) {
    // Column 0 gets 1, 2, 3 and column 2 gets 21, 22, 23, so no two columns share a value and a
    // mixed-up chain shows in the comparison.
    return {10.0f * c + 1, 10.0f * c + 2, 10.0f * c + 3};
}

// A case whose six table columns each have a chain of one number-column cell.
json case_with_temp_dep_table() {
    json text = case_text::template_case();
    json keys = json::array();
    json next_keys = json::array();
    json sizes = json::array();
    json values = json::array();
    // Each pass makes one column: its key goes into the column's own element in the calculation
    // data and again into the list of number-column keys, which is how the reader gets from the
    // one to the other. Column 0 has key N0000001, column 5 has N0000006.
    for (int c = 0; c < 6; ++c) {
        const std::string key = "N000000" + std::to_string(c + 1);
        case_text::set_cell_1(text, calc, temp_dep_columns[c].element, key);
        keys.push_back(key);
        // Ends the chain after this one cell.
        next_keys.push_back("Unrefrnc");
        sizes.push_back(3);
        // The cell has 100 places, of which the size of 3 makes only the first three count. The
        // rest hold -1, so a reader that ignored the size would return a column with -1 in it.
        std::vector<float> cell(100, -1.0f);
        const auto column = temp_dep_values(c);
        std::copy(column.begin(), column.end(), cell.begin());
        values.push_back(cell);
    }
    // The four arrays run in parallel: the same index in each describes the same cell. They
    // therefore need the same length, and they replace whatever number columns the template had.
    case_text::data_of(text, "NUMCOLUMNS", "Column_key") = keys;
    case_text::data_of(text, "NUMCOLUMNS", "Column_key_next") = next_keys;
    case_text::data_of(text, "NUMCOLUMNS", "Column_size") = sizes;
    case_text::data_of(text, "NUMCOLUMNS", "Column_numval") = values;
    return text;
}

class global_variables : public case_fixture {};

TEST_F(global_variables, each_is_read_from_its_own_element_with_its_unit_and_field_code) {
    auto model = open_case(case_with_distinct_values());
    flumo_model_test_access access(*model);
    // The 39 rows of scalar_variables() and "Temp.dep. properties", which has no row because it
    // holds a table and no scalar.
    EXPECT_EQ(access.global_variables().size(), 40u);
    for (const expected_variable& variable : scalar_variables()) {
        SCOPED_TRACE(variable.name);
        ASSERT_TRUE(model->has_property(variable.name));
        const flumo_property& property = model->get_property(variable.name);
        EXPECT_FLOAT_EQ(property.get_scalar_float(), variable.scalar);
        EXPECT_EQ(property.get_description(), variable.name);
        EXPECT_EQ(property.get_property_type(), GLOV);
        EXPECT_EQ(property.get_unit_dim(), variable.unit_dim);
        EXPECT_EQ(property.get_property_spec_inp_fld(), variable.field_code);
        // The expected factor takes two lookups: the dimension gives the unit in use, and
        // dimension and unit together give the factor. Rows with "." as their dimension are left
        // out of this check.
        if (std::string(variable.unit_dim) != ".") {
            const std::string unit = access.current_units().at(variable.unit_dim);
            EXPECT_FLOAT_EQ(property.get_unit_factor(),
                            access.unit_factors().at(variable.unit_dim).at(unit));
        }
    }
}

TEST_F(global_variables, choices_carry_their_lists_and_select_by_position) {
    auto model = open_case(case_with_distinct_values());
    struct expected_choice {
        const char* name;
        std::vector<std::string> list;
        const char* selected;
    };
    // Positions count from 1, with the values that the case was built with: "Rheology type" holds
    // 2 and selects "Slurry", "Salt conversion" holds 1 and selects "Eckard", and the time series
    // reference holds 3 and selects "Invert".
    const expected_choice choices[] = {
        {"Rheology type", {"Newtonian", "Slurry"}, "Slurry"},
        {"Salt conversion", {"Eckard", "Unesco 81"}, "Eckard"},
        {"Pressure reference time series", {"Centreline", "Sofit", "Invert"}, "Invert"},
        // Positions past the list are kept as read and select nothing.
        {"Pressure reference maximum", {"Centreline", "Invert"}, ""},
        {"Pressure reference minimum", {"Centreline", "Sofit"}, ""},
    };
    for (const expected_choice& choice : choices) {
        SCOPED_TRACE(choice.name);
        const flumo_property& property = model->get_property(choice.name);
        EXPECT_EQ(property.get_list(), choice.list);
        EXPECT_EQ(property.get_selected_item(), choice.selected);
    }
}

// The value counts of the file decide how much is read, and the last value
// counts: an element with fewer or more values than the template's still
// yields its own last value.
TEST_F(global_variables, an_element_of_another_value_count_is_read_whole) {
    struct changed_count {
        const char* group;
        const char* element;
        int count;
        json file_value;
        const char* name;
        float scalar;
    };
    // The count has to agree with the length of the value beside it. "Time_step" goes from four
    // values to one and so has a bare number, while "Iteration_max" grows to eight, of which the
    // last, 44, is expected.
    const changed_count cases[] = {
        {calc, "Gravitat_accel", 2, {5, 9.5}, "Gravitational acceleration", 9.5f},
        {calc, "Time_step", 1, 0.25, "Time step", 0.25f},
        {calc, "Output_increment", 3, {4, 5, 6}, "Output increment", 6.0f},
        {calc2, "Iteration_max", 8, {1, 2, 3, 4, 5, 6, 7, 44}, "Iteration max", 44.0f},
        {info, "Press_ref_time", 2, {1, 2}, "Pressure reference time series", 2.0f},
    };
    // The changes all go into one text, so a single opening has to cope with the differing counts
    // side by side.
    json text = case_text::template_case();
    for (const changed_count& c : cases) {
        case_text::set_value_count(text, c.element, c.count);
        case_text::set_cell_1(text, c.group, c.element, c.file_value);
    }
    auto model = open_case(text);
    for (const changed_count& c : cases) {
        EXPECT_FLOAT_EQ(model->get_property(c.name).get_scalar_float(), c.scalar) << c.name;
    }
}

TEST_F(global_variables, temp_dep_table_has_six_columns_read_from_their_chains) {
    auto model = open_case(case_with_temp_dep_table());
    const flumo_property& property = model->get_property("Temp.dep. properties");
    EXPECT_EQ(property.get_property_spec_inp_fld(), 'N');
    EXPECT_FALSE(property.has_scalar());
    const flumo_table& table = property.get_table();
    // Compared as a whole list, which checks the number and the order of the columns along with
    // their names.
    std::vector<std::string> descriptions;
    for (const temp_dep_column& column : temp_dep_columns) {
        descriptions.push_back(column.description);
    }
    EXPECT_EQ(table.get_descriptions(), descriptions);
    for (int c = 0; c < 6; ++c) {
        SCOPED_TRACE(temp_dep_columns[c].description);
        const std::string description = temp_dep_columns[c].description;
        EXPECT_EQ(table.get_float_column(description), temp_dep_values(c));
        // The table keeps the key under which the column's chain starts, the one that was written
        // to the column's element.
        EXPECT_EQ(table.get_key(description), "N000000" + std::to_string(c + 1));
        EXPECT_EQ(table.get_unit(description), temp_dep_columns[c].unit);
        EXPECT_EQ(table.get_table_type(description), 'N');
        EXPECT_EQ(table.get_spec_code(description), 'r');
        EXPECT_EQ(table.get_related_prop(description), std::vector<std::string>{description});
    }
    // Filling the table from the file must not count as a change to it.
    EXPECT_FALSE(table.is_modified());
}

// A second read of the general items keeps every value the model holds and
// adds nothing to the table's columns.
TEST_F(global_variables, reloading_keeps_changed_values_and_adds_nothing_to_the_table) {
    // open_case() has already read the general items once, so the call further down is the second
    // read. The two values are set in between and differ from the file only in the model; a read
    // that went back to the file for them would undo them.
    auto model = open_case(case_with_temp_dep_table());
    model->get_property("Time step").set_scalar(0.5f);
    model->get_property("Rheology type").set_scalar(1.0f);
    flumo_model_test_access(*model).read_general_items();

    EXPECT_EQ(model->get_property("Time step").get_scalar_float(), 0.5f);
    EXPECT_EQ(model->get_property("Rheology type").get_scalar_float(), 1.0f);
    const flumo_table& table = model->get_property("Temp.dep. properties").get_table();
    EXPECT_EQ(table.get_descriptions().size(), 6u);
    for (int c = 0; c < 6; ++c) {
        const std::string description = temp_dep_columns[c].description;
        // The list must still have one entry. A second read that appended instead of keeping would
        // leave the description in it twice.
        EXPECT_EQ(table.get_related_prop(description), std::vector<std::string>{description});
        EXPECT_EQ(table.get_float_column(description), temp_dep_values(c));
    }
    EXPECT_EQ(flumo_model_test_access(*model).global_variables().size(), 40u);
}

TEST_F(global_variables, modified_flag_follows_the_variables) {
    auto model = open_case(case_with_temp_dep_table());
    flumo_model_test_access access(*model);
    // Gives every step a known start, whatever flags the opening or the step before left set, so
    // that a true result can only come from the one change made after it.
    auto clear_all = [&] {
        for (auto& [name, variable] : access.global_variables()) {
            variable.set_modified(false);
        }
    };
    clear_all();
    EXPECT_FALSE(access.glob_var_modified());
    model->get_property("Salt conversion").set_scalar(2.0f);
    EXPECT_TRUE(access.glob_var_modified());
    clear_all();
    // Only the table is marked here, not the property that holds it: the model has to look into
    // the table to notice.
    model->get_property("Temp.dep. properties").get_table().set_modified(true);
    EXPECT_TRUE(access.glob_var_modified());
    // Modes and options are not global variables.
    clear_all();
    // The table was marked in the step before, so the false result below also depends on
    // set_modified(false) on a property clearing the flag of its table.
    model->switch_to_transient_mode();
    EXPECT_FALSE(access.glob_var_modified());
}

TEST_F(global_variables, model_level_lookups_cover_variables_then_modes) {
    auto model = open_case(case_with_distinct_values());
    EXPECT_EQ(model->get_property("Time step").get_property_type(), GLOV);
    EXPECT_EQ(model->get_property("Transient mode").get_property_type(), MAO);
    EXPECT_TRUE(model->has_property("Transient mode"));
    EXPECT_FALSE(model->has_property("Pipe length"));
    // An unknown name throws and the text names it, so a caller can pass the message on as it is.
    EXPECT_EQ(thrown_text<std::invalid_argument>([&] { model->get_property("Pipe length"); }),
              "Pipe length does not exist in FlumoModel object");

    const auto names = model->get_all_properties_string();
    const auto properties = model->get_all_properties();
    // 40 global variables and 18 modes and options.
    ASSERT_EQ(names.size(), 40u + 18u);
    ASSERT_EQ(properties.size(), names.size());
    // Global variables first, in name order, then the modes and options.
    EXPECT_EQ(names.front(), "Accuracy H abs");
    // Indexes 39 and 40 are the seam between the two groups: the last variable, then the first
    // mode. Each group is sorted by itself, which is why "Cavitation" can follow "Yields stress
    // (tau_y)".
    EXPECT_EQ(names[39], "Yields stress (tau_y)");
    EXPECT_EQ(names[40], "Cavitation");
    EXPECT_EQ(names.back(), "Upper limits in pipe");
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Compares addresses: both lists must run in the same order, and the pointers must lead to
        // the model's own properties, not to copies.
        EXPECT_EQ(properties[i], &model->get_property(names[i])) << names[i];
    }
    // No lookup adds a property.
    EXPECT_EQ(model->get_all_properties().size(), names.size());
}

TEST_F(global_variables, recalculation_values_come_in_their_order) {
    auto model = open_case(case_with_distinct_values());
    model->switch_to_transient_mode();
    // The distinct values tell the places apart: 998.5 is the density, 9.75 the gravitational
    // acceleration, 0.125 the time step and 2.5e9 the bulk modulus. Callers go by position, so a
    // swap of two entries must fail here.
    EXPECT_EQ(model->get_globvar_hcs(),
              (std::vector<float>{998.5f, 9.75f, 0.0f, 0.125f, 0.0f, 0.0f, 0.0f, 2.5e9f, 1.0f}));
}

TEST_F(global_variables, number_of_time_steps_in_single_precision) {
    struct steps_case {
        float simulation_time;
        float time_step;
        float output_increment;
        int steps;
    };
    // The result is simulation time / time step / output increment, cut to a whole number, plus
    // one: 1 / 0.3 / 1 is 3.33 and gives 4, and a time of 0 still gives 1. The first row depends
    // on the precision: the float nearest to 0.1 is slightly larger than 0.1, so in double
    // precision the quotient would fall just short of 50 and give 50 steps instead of 51.
    const steps_case cases[] = {
        {10.0f, 0.1f, 2.0f, 51}, // 10 / 0.1 / 2 is 50 in single precision
        {100.0f, 0.01f, 10.0f, 1001},
        {1.0f, 0.3f, 1.0f, 4},
        {0.0f, 0.5f, 1.0f, 1},
    };
    auto model = open_case(case_with_distinct_values());
    // One model serves all rows, so each pass sets all three inputs and nothing is left over from
    // the row before.
    for (const steps_case& c : cases) {
        model->get_property("Simulation time").set_scalar(c.simulation_time);
        model->get_property("Time step").set_scalar(c.time_step);
        model->get_property("Output increment").set_scalar(c.output_increment);
        EXPECT_EQ(model->get_num_time_steps(), c.steps)
            << c.simulation_time << " / " << c.time_step << " / " << c.output_increment;
    }
}

TEST_F(global_variables, number_of_time_steps_refuses_what_it_cannot_divide_or_hold) {
    struct refused_case {
        float simulation_time;
        float time_step;
        float output_increment;
    };
    // The rows cover a divisor of zero, -999 in each of the three inputs, and results that are too
    // large. 1e30 / 1e-30 is beyond the range of a float, and 3e9 and -3e9 are beyond that of a
    // 32-bit int. The -999 rows would give small results, such as -999 / 0.1 / 2 = -4995, so a
    // check of the result's size alone would let them through.
    const refused_case cases[] = {
        {10.0f, 0.0f, 2.0f},    {10.0f, 0.1f, 0.0f},   {10.0f, -999.0f, 2.0f},
        {10.0f, 0.1f, -999.0f}, {-999.0f, 0.1f, 2.0f}, {1e30f, 1e-30f, 1.0f},
        {3e9f, 1.0f, 1.0f},     {-3e9f, 1.0f, 1.0f},
    };
    auto model = open_case(case_with_distinct_values());
    for (const refused_case& c : cases) {
        model->get_property("Simulation time").set_scalar(c.simulation_time);
        model->get_property("Time step").set_scalar(c.time_step);
        model->get_property("Output increment").set_scalar(c.output_increment);
        // Asks only for some message, so its wording can change without breaking the test.
        EXPECT_FALSE(thrown_text<std::runtime_error>([&] { model->get_num_time_steps(); }).empty())
            << c.simulation_time << " / " << c.time_step << " / " << c.output_increment;
    }
}

TEST_F(global_variables, templates_set_model_level_properties_and_pass_over_others) {
    auto model = open_case(case_with_distinct_values());
    // The values come as text. Both known entries differ from what the case holds, 998.5 and
    // "Slurry", so the change is visible. A choice is given by the text of its list entry, not by
    // its position. "Pipe length" is no property of the model and must neither throw nor be added.
    const flumo_prop_template_map entries = {
        {"Density", {"1000.5", {}}},
        {"Rheology type", {"Newtonian", {}}},
        {"Pipe length", {"12", {}}},
    };
    model->add_data_from_template(entries);
    EXPECT_EQ(model->get_property("Density").get_scalar_float(), 1000.5f);
    EXPECT_EQ(model->get_property("Rheology type").get_selected_item(), "Newtonian");
    EXPECT_FALSE(model->has_property("Pipe length"));

    const auto path = directory / "globals.txt";
    // A line holds the name, a tab and the value. The stream is a temporary that closes at the end
    // of the statement, so the text is on disk before the model reads it.
    std::ofstream(path) << "Time step\t0.25\n";
    model->add_data_from_template_file(path.string());
    EXPECT_EQ(model->get_property("Time step").get_scalar_float(), 0.25f);
    // A template that cannot be found is an error, unlike an entry with an unknown name, which is
    // passed over.
    EXPECT_FALSE(thrown_text<std::invalid_argument>([&] {
                     model->add_data_from_template_file((directory / "missing.txt").string());
                 }).empty());
}

} // namespace
