// The global variables of a case: which exist, where each lies in the case
// file, how its value is read and in which unit dimension it is shown. The
// reader and the writer of the global variables both walk this one table.
#pragma once

#include <span>
#include <string_view>

#include "model/case_file_layout.h"

enum class globvar_value_type { real, integer, choice, table };

// One row of the table. Every element is read from cell 1 of its group; an
// element of n values holds the variable in its last value, and the other
// values stay as the file has them.
struct globvar_def {
    std::string_view display_name; // key in the model's global variables, and the description
    const case_layout::element_def* element;
    const case_layout::group_def* group;
    globvar_value_type value_type;
    std::string_view unit_dimension; // empty for none
    // A choice stores the 1-based position of its entry in this list.
    std::span<const std::string_view> choices = {};
    // A table row stands for one column of the table variable; its element
    // holds the key of that column's number-column chain.
    std::string_view column_description = {};
};

// The one global variable made of the table rows.
inline constexpr std::string_view temp_dep_properties_name = "Temp.dep. properties";

namespace globvar_choices {
inline constexpr std::string_view rheology[] = {"Newtonian", "Slurry"};
inline constexpr std::string_view salt_conversion[] = {"Eckard", "Unesco 81"};
inline constexpr std::string_view pressure_reference_time_series[] = {"Centreline", "Sofit",
                                                                      "Invert"};
inline constexpr std::string_view pressure_reference_maximum[] = {"Centreline", "Invert"};
inline constexpr std::string_view pressure_reference_minimum[] = {"Centreline", "Sofit"};
} // namespace globvar_choices

namespace detail {
namespace el = case_layout::elements;
namespace gr = case_layout::groups;
using enum globvar_value_type;
inline constexpr const case_layout::group_def* calc = &gr::calc_contr_data;
inline constexpr const case_layout::group_def* calc2 = &gr::calc_contr_data2;
inline constexpr const case_layout::group_def* info = &gr::case_information;
} // namespace detail

// The rows in the order they are read and written.
inline constexpr globvar_def global_variable_table[] = {
    {"Gravitational acceleration", &detail::el::gravitat_accel, detail::calc, detail::real,
     "acceleration"},
    {"Atmospheric pressure", &detail::el::atmosph_press, detail::calc, detail::real,
     "pressure_abs"},
    {"Ambient temperature", &detail::el::t_ambient, detail::calc, detail::real, "temperature"},
    {"Time step", &detail::el::time_step, detail::calc, detail::real, "time"},
    {"Simulation time", &detail::el::end_time, detail::calc, detail::real, "time"},
    {"Start time", &detail::el::start_time, detail::calc, detail::real, "time"},
    {"Output increment", &detail::el::output_increment, detail::calc, detail::integer, ""},
    {"Refresh interval", &detail::el::refresh_interval, detail::calc, detail::integer, "time"},
    {"Chart time span", &detail::el::chart_time_span, detail::calc, detail::real, "time"},
    {"Accuracy H rel", &detail::el::accuracy_h_rel, detail::calc, detail::real, "dimless"},
    {"Accuracy Q rel", &detail::el::accuracy_q_rel, detail::calc, detail::real, "dimless"},
    {"Accuracy H abs", &detail::el::accuracy_h_abs, detail::calc, detail::real, "height"},
    {"Accuracy Q abs", &detail::el::accuracy_q_abs, detail::calc, detail::real, "discharge"},
    {"Test level", &detail::el::test_level, detail::calc, detail::integer, ""},
    {"N itermax", &detail::el::n_itermax, detail::calc, detail::integer, ""},
    {"Rheology type", &detail::el::fluid_choice, detail::calc, detail::choice, "",
     globvar_choices::rheology},
    {"Salt conversion", &detail::el::salt_choice, detail::calc, detail::choice, "",
     globvar_choices::salt_conversion},
    {"Density", &detail::el::fluid_density, detail::calc, detail::real, "density"},
    {"Bulk modulus", &detail::el::bulk_modulus, detail::calc, detail::real, "stress"},
    {"Vapour pressure", &detail::el::vapour_pressure, detail::calc, detail::real, "pressure_abs"},
    {"Kinematic viscosity", &detail::el::fluid_viscosity, detail::calc, detail::real, "viscosity"},
    {"Visc. Coeff K in H-B model", &detail::el::visc_coeff_k, detail::calc, detail::real,
     "dimless"},
    {"Exponent n in H-B model", &detail::el::hb_exp_n, detail::calc, detail::real, "dimless"},
    {"Yields stress (tau_y)", &detail::el::yield_stress, detail::calc, detail::real, "stress"},
    {"Init temp zero flow", &detail::el::inittempzeroflow, detail::calc, detail::real,
     "temperature"},
    {"Specific Gas constant", &detail::el::gas_constant, detail::calc, detail::real,
     "specifc_heat"},
    {"Gas compressibility", &detail::el::gas_compressibil, detail::calc, detail::real, "dimless"},
    {"Gas ratio sp heat (Cp/Cv)", &detail::el::gas_ratio_sp_hea, detail::calc, detail::real,
     "dimless"},
    {"Convergence criterion", &detail::el::convergence_crit, detail::calc2, detail::real,
     "dimless"},
    {"Iteration min", &detail::el::iteration_min, detail::calc2, detail::integer, ""},
    {"Iteration max", &detail::el::iteration_max, detail::calc2, detail::integer, ""},
    {"Parameter 1", &detail::el::parameter_1, detail::calc2, detail::real, "dimless"},
    {"Parameter 2", &detail::el::parameter_2, detail::calc2, detail::real, "dimless"},
    {"Parameter 3", &detail::el::parameter_3, detail::calc2, detail::real, "dimless"},
    {"Debug flag", &detail::el::debug_flag, detail::calc2, detail::integer, ""},
    {"Restart interval", &detail::el::restart_interval, detail::calc2, detail::integer, ""},
    {"Pressure reference time series", &detail::el::press_ref_time, detail::info, detail::choice,
     "", globvar_choices::pressure_reference_time_series},
    {"Pressure reference maximum", &detail::el::press_ref_max, detail::info, detail::choice, "",
     globvar_choices::pressure_reference_maximum},
    {"Pressure reference minimum", &detail::el::press_ref_min, detail::info, detail::choice, "",
     globvar_choices::pressure_reference_minimum},
    {temp_dep_properties_name,
     &detail::el::htcol_temp,
     detail::calc,
     detail::table,
     "temperature",
     {},
     "Temperature"},
    {temp_dep_properties_name,
     &detail::el::htcol_dens,
     detail::calc,
     detail::table,
     "density",
     {},
     "Density"},
    {temp_dep_properties_name,
     &detail::el::htcol_visc,
     detail::calc,
     detail::table,
     "viscosity",
     {},
     "Kin.viscosity"},
    {temp_dep_properties_name,
     &detail::el::htcol_pvap,
     detail::calc,
     detail::table,
     "pressure_abs",
     {},
     "Vapour pressure"},
    {temp_dep_properties_name,
     &detail::el::htcol_lcp,
     detail::calc,
     detail::table,
     "specifc_heat",
     {},
     "Specific heat"},
    {temp_dep_properties_name,
     &detail::el::htcol_lab,
     detail::calc,
     detail::table,
     "pipe th.cond",
     {},
     "Ther Cond coef."},
};

namespace detail {
constexpr bool global_variable_table_is_sound() {
    for (const globvar_def& row : global_variable_table) {
        if (!case_layout::group_holds(*row.group, *row.element)) {
            return false;
        }
        const bool text_element = row.element->type == case_layout::value_type::text;
        const bool real_element = row.element->type == case_layout::value_type::real;
        switch (row.value_type) {
        case table:
            if (!text_element || row.column_description.empty() ||
                row.display_name != temp_dep_properties_name) {
                return false;
            }
            break;
        case real:
            if (!real_element) {
                return false;
            }
            break;
        case choice:
            if (row.choices.empty()) {
                return false;
            }
            [[fallthrough]];
        case integer:
            if (row.element->type != case_layout::value_type::integer) {
                return false;
            }
            break;
        }
    }
    return true;
}
} // namespace detail

static_assert(detail::global_variable_table_is_sound(),
              "a global variable lies in an element its group lacks or of the wrong type");
