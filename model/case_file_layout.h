// The layout of a case input file: its groups with their cells and sizes,
// every element with its value type, width and number of values per cell, the
// group attribute and the key texts. Every case file is a copy of the template
// case, which defines this layout in the file itself; the readers, the writers
// and the test fixtures take names, widths and counts from here instead of
// spelling them out again.
#pragma once

#include <cstddef>
#include <iterator>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace case_layout {

// Names of groups, cells, elements and attributes are at most this long.
inline constexpr std::size_t max_name_length = 16;

// Key texts: a letter followed by the number in 7 zero-padded digits.
inline constexpr int key_width = 8;
inline constexpr int max_key_number = 9'999'999;
// In a key element: the cell belongs to no item and may be taken.
inline constexpr std::string_view free_key = "Free";
// In a key element: no reference; in a next-cell element: the chain ends.
inline constexpr std::string_view unreferenced_key = "Unrefrnc";

namespace key_letter {
inline constexpr char physical_component = 'H';
inline constexpr char control_component = 'C';
inline constexpr char node = 'N';
inline constexpr char signal_line = 'S';
inline constexpr char operational_spec_cell = 'O';
inline constexpr char common_spec_cell = 'C';
inline constexpr char xy_table_chain = 'T';
inline constexpr char number_column_chain = 'N';
inline constexpr char text_column_chain = 'S';
} // namespace key_letter

// Value counts shared by several elements.
inline constexpr int spec_slot_count = 36;
inline constexpr int user_unit_count = 100;
inline constexpr int node_key_count = 4;
inline constexpr int output_channel_count = 16;
inline constexpr int position_value_count = 2;
// A table column is stored in chained cells of this many rows each.
inline constexpr int chain_rows_per_cell = 100;

// The integer attribute of the item groups and the table groups.
inline constexpr std::string_view n_group_attribute = "N_group";

// What every save writes into CASE_INFORMATION/Case.
inline constexpr std::string_view program_tag = "FlumoAPI";

enum class value_type { integer, real, text };

struct element_def {
    std::string_view name;
    value_type type;
    // Bytes of one value: 4 for numbers, the width in characters for texts.
    int width;
    // Values per cell; every writer writes all of them.
    int count;
    // The width is the template's choice: readers and writers take it from
    // the file, and `width` is the one our template uses.
    bool width_set_by_file;
};

constexpr element_def integer_element(std::string_view name, int count = 1) {
    return {name, value_type::integer, 4, count, false};
}
constexpr element_def real_element(std::string_view name, int count = 1) {
    return {name, value_type::real, 4, count, false};
}
constexpr element_def text_element(std::string_view name, int width, int count = 1) {
    return {name, value_type::text, width, count, false};
}
constexpr element_def file_width_text_element(std::string_view name, int template_width) {
    return {name, value_type::text, template_width, 1, true};
}

// Element definitions are file-wide: an element is looked up by its name
// alone. Each is defined once, under the first group whose cell holds it,
// and shared by every other group that holds it.
namespace elements {
// CASE_INFORMATION: key counter, unit system, modes and options as bits, and
// three choices among the global variables.
inline constexpr element_def case_tag = text_element("Case", 8);
inline constexpr element_def next_seq_nr = integer_element("Next_seq_nr");
inline constexpr element_def unit_group = text_element("Unit_group", 16);
inline constexpr element_def user_unit_descr = text_element("User_unit_descr", 16, user_unit_count);
inline constexpr element_def user_unit_dims = text_element("User_unit_dims", 12, user_unit_count);
inline constexpr element_def view_mask = integer_element("View_mask");
inline constexpr element_def press_ref_time = integer_element("Press_ref_time");
inline constexpr element_def press_ref_max = integer_element("Press_ref_max");
inline constexpr element_def press_ref_min = integer_element("Press_ref_min");

// CALC_CONTR_DATA and CALC_CONTR_DATA2: the global variables. An element of n
// values holds the variable's value in its last one; a choice holds the
// 1-based number of its entry; each HtCol_ element holds the key of the
// number-column chain of one column of the temperature-dependent properties.
inline constexpr element_def gravitat_accel = real_element("Gravitat_accel", 4);
inline constexpr element_def atmosph_press = real_element("Atmosph_press", 4);
inline constexpr element_def t_ambient = real_element("T_ambient", 4);
inline constexpr element_def time_step = real_element("Time_step", 4);
inline constexpr element_def end_time = real_element("End_time", 4);
inline constexpr element_def start_time = real_element("Start_time", 4);
inline constexpr element_def output_increment = integer_element("Output_increment");
inline constexpr element_def refresh_interval = integer_element("Refresh_interval");
inline constexpr element_def chart_time_span = real_element("Chart_time_span");
inline constexpr element_def accuracy_h_rel = real_element("Accuracy_H_rel", 4);
inline constexpr element_def accuracy_q_rel = real_element("Accuracy_Q_rel", 4);
inline constexpr element_def accuracy_h_abs = real_element("Accuracy_H_abs", 4);
inline constexpr element_def accuracy_q_abs = real_element("Accuracy_Q_abs", 4);
inline constexpr element_def test_level = integer_element("Test_level", 4);
inline constexpr element_def n_itermax = integer_element("N_itermax");
inline constexpr element_def fluid_choice = integer_element("Fluid_choice");
inline constexpr element_def salt_choice = integer_element("Salt_choice");
inline constexpr element_def fluid_density = real_element("Fluid_density", 4);
inline constexpr element_def bulk_modulus = real_element("Bulk_modulus", 4);
inline constexpr element_def vapour_pressure = real_element("Vapour_pressure", 4);
inline constexpr element_def fluid_viscosity = real_element("Fluid_viscosity", 4);
inline constexpr element_def visc_coeff_k = real_element("Visc_coeff_K", 4);
inline constexpr element_def hb_exp_n = real_element("HB_exp_n", 4);
inline constexpr element_def yield_stress = real_element("Yield_stress", 4);
inline constexpr element_def inittempzeroflow = real_element("Inittempzeroflow", 4);
inline constexpr element_def gas_constant = real_element("Gas_constant", 4);
inline constexpr element_def gas_compressibil = real_element("Gas_compressibil", 4);
inline constexpr element_def gas_ratio_sp_hea = real_element("Gas_ratio_sp_hea", 4);
inline constexpr element_def htcol_temp = text_element("HtCol_Temp", key_width);
inline constexpr element_def htcol_dens = text_element("HtCol_Dens", key_width);
inline constexpr element_def htcol_visc = text_element("HtCol_Visc", key_width);
inline constexpr element_def htcol_pvap = text_element("HtCol_Pvap", key_width);
inline constexpr element_def htcol_lcp = text_element("HtCol_Lcp", key_width);
inline constexpr element_def htcol_lab = text_element("HtCol_Lab", key_width);

inline constexpr element_def convergence_crit = real_element("Convergence_crit", 4);
inline constexpr element_def iteration_min = integer_element("Iteration_min", 4);
inline constexpr element_def iteration_max = integer_element("Iteration_max", 4);
inline constexpr element_def parameter_1 = real_element("Parameter_1", 4);
inline constexpr element_def parameter_2 = real_element("Parameter_2", 4);
inline constexpr element_def parameter_3 = real_element("Parameter_3", 4);
inline constexpr element_def debug_flag = integer_element("Debug_flag", 4);
inline constexpr element_def restart_interval = integer_element("Restart_interval", 4);

// FLUMO: program version of the last save, date of the definitions the case
// was made for (YYYY-MMM-DD HH:MM).
inline constexpr element_def flumo_version = file_width_text_element("Flumo_version", 32);
inline constexpr element_def date_time_hyf = text_element("Date_time_hyf", 17);

// STATUS: written by the computation programs; 0 = no steady result.
inline constexpr element_def status_unsteady = integer_element("Status_unsteady");

// H_COMPONENTS: physical components, with the descriptive elements that the
// other item groups share.
inline constexpr element_def h_comp_key = text_element("H_comp_key", key_width);
inline constexpr element_def class_name = text_element("Class_name", 8);
inline constexpr element_def class_sort_key = text_element("Class_sort_key", 8);
inline constexpr element_def comp_type = text_element("Comp_type", 8);
inline constexpr element_def flip_horizontal = integer_element("Flip_horizontal");
inline constexpr element_def flip_vertical = integer_element("Flip_vertical");
inline constexpr element_def has_dynamic_text = integer_element("Has_dynamic_text");
inline constexpr element_def inputready_flags = integer_element("Inputready_flags");
inline constexpr element_def is_valid_connect = integer_element("Is_valid_connect");
inline constexpr element_def comp_sp_inp_stat = text_element("Comp_sp_inp_stat", 1);
inline constexpr element_def comp_centre_pos =
    real_element("Comp_centre_pos", position_value_count);
inline constexpr element_def spec_oper_key = text_element("Spec_oper_key", key_width);
inline constexpr element_def conn_line_keys = text_element("Conn_line_keys", key_width, 2);
inline constexpr element_def color = integer_element("Color");
inline constexpr element_def comment = text_element("Comment", 50);
inline constexpr element_def date_time_modify = text_element("Date_time_modify", 17);
inline constexpr element_def is_disused = integer_element("Is_disused");
inline constexpr element_def keywords = text_element("Keywords", 50);
inline constexpr element_def material_name = text_element("Material_name", 24);
inline constexpr element_def model_name = text_element("Model_name", 24);
inline constexpr element_def n_elements = integer_element("N_elements");
inline constexpr element_def name = file_width_text_element("Name", 128);
inline constexpr element_def reference_id = text_element("Reference_id", 120);
inline constexpr element_def rgb_color = integer_element("RGB_color");
inline constexpr element_def rotate_angle = real_element("Rotate_angle");
inline constexpr element_def sort_sequence = integer_element("Sort_sequence");
inline constexpr element_def use_action_table = integer_element("Use_action_table");
inline constexpr element_def user_name = text_element("User_name", 24);
inline constexpr element_def h_node_keys = text_element("H_node_keys", key_width, node_key_count);
inline constexpr element_def org_act_tbl_key = text_element("Org_act_tbl_key", key_width);
inline constexpr element_def action_table_key = text_element("Action_table_key", key_width);

// H_OPE_SPEC_VAL and H_COM_SPEC_VAL: the operational and the common
// specification cell of each physical component, one slot per specification.
inline constexpr element_def spec_comm_key = text_element("Spec_comm_key", key_width);
inline constexpr element_def n_his = integer_element("N_his");
inline constexpr element_def n_hcs = integer_element("N_hcs");
inline constexpr element_def spec_ip_fld_his = text_element("Spec_ip_fld_his", 1, spec_slot_count);
inline constexpr element_def spec_numval_his = real_element("Spec_numval_his", spec_slot_count);
inline constexpr element_def spec_status_his = text_element("Spec_status_his", 1, spec_slot_count);
inline constexpr element_def spec_chrval_his = text_element("Spec_chrval_his", 16, spec_slot_count);

// H_NODES: nodes and their specification slots.
inline constexpr element_def h_node_key = text_element("H_node_key", key_width);
inline constexpr element_def abs_position = real_element("Abs_position", position_value_count);
inline constexpr element_def n_nis = integer_element("N_nis");
inline constexpr element_def spec_ip_fld_nis = text_element("Spec_ip_fld_nis", 1, spec_slot_count);
inline constexpr element_def spec_numval_nis = real_element("Spec_numval_nis", spec_slot_count);
inline constexpr element_def spec_status_nis = text_element("Spec_status_nis", 1, spec_slot_count);
inline constexpr element_def spec_chrval_nis = text_element("Spec_chrval_nis", 16, spec_slot_count);

// C_COMPONENTS: control components, their channels and specification slots.
inline constexpr element_def c_comp_key = text_element("C_comp_key", key_width);
inline constexpr element_def comp_touch_pos = real_element("Comp_touch_pos", position_value_count);
inline constexpr element_def spec_ip_fld_cis = text_element("Spec_ip_fld_cis", 1, spec_slot_count);
inline constexpr element_def n_cis = integer_element("N_cis");
inline constexpr element_def chanl_out_type =
    text_element("Chanl_out_type", 8, output_channel_count);
inline constexpr element_def n_output_chanl = integer_element("N_output_chanl");
inline constexpr element_def n_input_chanl = integer_element("N_input_chanl");
inline constexpr element_def c_comp_hcomp_con = integer_element("C_comp_hcomp_con");
inline constexpr element_def spec_numval_cis = real_element("Spec_numval_cis", spec_slot_count);
inline constexpr element_def spec_status_cis = text_element("Spec_status_cis", 1, spec_slot_count);
inline constexpr element_def spec_chrval_cis = text_element("Spec_chrval_cis", 16, spec_slot_count);
inline constexpr element_def spec_isvisb_cis = integer_element("Spec_isvisb_cis", spec_slot_count);

// SIGNAL_LINES: the two ends of each line.
inline constexpr element_def sig_line_key = text_element("Sig_line_key", key_width);
inline constexpr element_def c_comp_keys = text_element("C_comp_keys", key_width, 2);
inline constexpr element_def sig_chnl_ndx = integer_element("Sig_chnl_ndx", 2);
inline constexpr element_def signal_type = text_element("Signal_type", 8);

// TABLES: x/y tables, both columns of a chunk in one cell.
inline constexpr element_def table_key = text_element("Table_key", key_width);
inline constexpr element_def table_key_next = text_element("Table_key_next", key_width);
inline constexpr element_def table_size = integer_element("Table_size");
inline constexpr element_def table_values = real_element("Table_values", 2 * chain_rows_per_cell);
inline constexpr element_def table_descr = text_element("Table_descr", 16, 2);
inline constexpr element_def table_unit_dim = text_element("Table_unit_dim", 12, 2);
inline constexpr element_def table_name = text_element("Table_name", key_width);
inline constexpr element_def table_type_key = text_element("Table_type_key", key_width);

// NUMCOLUMNS and CHARCOLUMNS: single float and text columns.
inline constexpr element_def column_key = text_element("Column_key", key_width);
inline constexpr element_def column_key_next = text_element("Column_key_next", key_width);
inline constexpr element_def column_size = integer_element("Column_size");
inline constexpr element_def column_numval = real_element("Column_numval", chain_rows_per_cell);
inline constexpr element_def column_descr = text_element("Column_descr", 16);

inline constexpr element_def column_charval =
    text_element("Column_charval", 60, chain_rows_per_cell);
} // namespace elements

// The elements of each group's cell, in the order the cell defines them.
namespace group_elements {
using namespace elements;
inline constexpr const element_def* case_information[] = {
    &case_tag,  &next_seq_nr,    &unit_group,    &user_unit_descr, &user_unit_dims,
    &view_mask, &press_ref_time, &press_ref_max, &press_ref_min};
inline constexpr const element_def* calc_contr_data[] = {
    &gravitat_accel,  &atmosph_press,    &t_ambient,        &time_step,       &end_time,
    &start_time,      &output_increment, &refresh_interval, &chart_time_span, &accuracy_h_rel,
    &accuracy_q_rel,  &accuracy_h_abs,   &accuracy_q_abs,   &test_level,      &n_itermax,
    &fluid_choice,    &salt_choice,      &fluid_density,    &bulk_modulus,    &vapour_pressure,
    &fluid_viscosity, &visc_coeff_k,     &hb_exp_n,         &yield_stress,    &inittempzeroflow,
    &gas_constant,    &gas_compressibil, &gas_ratio_sp_hea, &htcol_temp,      &htcol_dens,
    &htcol_visc,      &htcol_pvap,       &htcol_lcp,        &htcol_lab};
inline constexpr const element_def* calc_contr_data2[] = {
    &convergence_crit, &iteration_min, &iteration_max, &parameter_1,
    &parameter_2,      &parameter_3,   &debug_flag,    &restart_interval};
inline constexpr const element_def* flumo[] = {&flumo_version, &date_time_hyf};
inline constexpr const element_def* status[] = {&status_unsteady};
inline constexpr const element_def* h_components[] = {&h_comp_key,       &class_name,
                                                      &class_sort_key,   &comp_type,
                                                      &flip_horizontal,  &flip_vertical,
                                                      &has_dynamic_text, &inputready_flags,
                                                      &is_valid_connect, &comp_sp_inp_stat,
                                                      &comp_centre_pos,  &spec_oper_key,
                                                      &conn_line_keys,   &color,
                                                      &comment,          &date_time_modify,
                                                      &is_disused,       &keywords,
                                                      &material_name,    &model_name,
                                                      &n_elements,       &name,
                                                      &reference_id,     &rgb_color,
                                                      &rotate_angle,     &sort_sequence,
                                                      &use_action_table, &user_name,
                                                      &h_node_keys,      &org_act_tbl_key,
                                                      &action_table_key};
inline constexpr const element_def* h_ope_spec_val[] = {
    &spec_oper_key,   &spec_comm_key,   &class_sort_key,  &n_his,          &n_hcs,
    &spec_ip_fld_his, &spec_numval_his, &spec_status_his, &spec_chrval_his};
inline constexpr const element_def* h_com_spec_val[] = {
    &spec_comm_key,   &class_sort_key,  &n_his,          &spec_ip_fld_his,
    &spec_numval_his, &spec_status_his, &spec_chrval_his};
inline constexpr const element_def* h_nodes[] = {&h_node_key,
                                                 &class_name,
                                                 &abs_position,
                                                 &is_valid_connect,
                                                 &n_nis,
                                                 &spec_ip_fld_nis,
                                                 &color,
                                                 &comment,
                                                 &date_time_modify,
                                                 &is_disused,
                                                 &keywords,
                                                 &name,
                                                 &rgb_color,
                                                 &sort_sequence,
                                                 &user_name,
                                                 &spec_numval_nis,
                                                 &spec_status_nis,
                                                 &spec_chrval_nis};
inline constexpr const element_def* c_components[] = {&c_comp_key,
                                                      &class_name,
                                                      &comp_type,
                                                      &flip_horizontal,
                                                      &flip_vertical,
                                                      &has_dynamic_text,
                                                      &inputready_flags,
                                                      &is_valid_connect,
                                                      &comp_sp_inp_stat,
                                                      &comp_touch_pos,
                                                      &spec_ip_fld_cis,
                                                      &n_cis,
                                                      &chanl_out_type,
                                                      &n_output_chanl,
                                                      &n_input_chanl,
                                                      &color,
                                                      &comment,
                                                      &date_time_modify,
                                                      &is_disused,
                                                      &keywords,
                                                      &name,
                                                      &reference_id,
                                                      &rgb_color,
                                                      &rotate_angle,
                                                      &sort_sequence,
                                                      &user_name,
                                                      &h_comp_key,
                                                      &c_comp_hcomp_con,
                                                      &spec_numval_cis,
                                                      &spec_status_cis,
                                                      &spec_chrval_cis,
                                                      &spec_isvisb_cis};
inline constexpr const element_def* signal_lines[] = {
    &sig_line_key, &is_valid_connect, &color,      &comment,   &date_time_modify,
    &is_disused,   &keywords,         &name,       &rgb_color, &user_name,
    &c_comp_keys,  &sig_chnl_ndx,     &signal_type};
inline constexpr const element_def* tables[] = {&table_key,    &table_key_next, &table_size,
                                                &table_values, &table_descr,    &table_unit_dim,
                                                &table_name,   &table_type_key};
inline constexpr const element_def* numcolumns[] = {&column_key, &column_key_next, &column_size,
                                                    &column_numval, &column_descr};
inline constexpr const element_def* charcolumns[] = {&column_key, &column_key_next, &column_size,
                                                     &column_charval, &column_descr};
} // namespace group_elements

enum class group_attribute { none, n_group };

struct group_def {
    std::string_view name;
    std::string_view cell;
    // Number of cells of a case-wide group; 0 for a group that grows by
    // appending cells (item and table groups).
    int size;
    group_attribute attribute;
    // Item and table groups: the element that holds each cell's own key, and
    // the letter of those keys. Case-wide groups have neither.
    const element_def* key_element = nullptr;
    char key_letter = '\0';
    std::span<const element_def* const> elements;
};

inline constexpr int variable_size = 0;
inline constexpr group_attribute no_attribute = group_attribute::none;
inline constexpr group_attribute with_n_group = group_attribute::n_group;

namespace groups {
// Case-wide groups: one cell each.
inline constexpr group_def case_information{.name = "CASE_INFORMATION",
                                            .cell = "CASE_INFO_CELL",
                                            .size = 1,
                                            .attribute = no_attribute,
                                            .elements = group_elements::case_information};
inline constexpr group_def calc_contr_data{.name = "CALC_CONTR_DATA",
                                           .cell = "CALC_CONTR_CELL",
                                           .size = 1,
                                           .attribute = no_attribute,
                                           .elements = group_elements::calc_contr_data};
inline constexpr group_def calc_contr_data2{.name = "CALC_CONTR_DATA2",
                                            .cell = "CALC_CONTR2_CELL",
                                            .size = 1,
                                            .attribute = no_attribute,
                                            .elements = group_elements::calc_contr_data2};
inline constexpr group_def flumo{.name = "FLUMO",
                                 .cell = "FLUMO_CELL",
                                 .size = 1,
                                 .attribute = no_attribute,
                                 .elements = group_elements::flumo};
inline constexpr group_def status{.name = "STATUS",
                                  .cell = "STATUS_CELL",
                                  .size = 1,
                                  .attribute = no_attribute,
                                  .elements = group_elements::status};
// Item groups: one cell per item, "Free" in the key element of a cell no item owns.
inline constexpr group_def h_components{.name = "H_COMPONENTS",
                                        .cell = "H_COMP_CELL",
                                        .size = variable_size,
                                        .attribute = with_n_group,
                                        .key_element = &elements::h_comp_key,
                                        .key_letter = key_letter::physical_component,
                                        .elements = group_elements::h_components};
inline constexpr group_def h_ope_spec_val{.name = "H_OPE_SPEC_VAL",
                                          .cell = "H_OPE_SPEC_CELL",
                                          .size = variable_size,
                                          .attribute = with_n_group,
                                          .key_element = &elements::spec_oper_key,
                                          .key_letter = key_letter::operational_spec_cell,
                                          .elements = group_elements::h_ope_spec_val};
inline constexpr group_def h_com_spec_val{.name = "H_COM_SPEC_VAL",
                                          .cell = "H_COM_SPEC_CELL",
                                          .size = variable_size,
                                          .attribute = with_n_group,
                                          .key_element = &elements::spec_comm_key,
                                          .key_letter = key_letter::common_spec_cell,
                                          .elements = group_elements::h_com_spec_val};
inline constexpr group_def h_nodes{.name = "H_NODES",
                                   .cell = "H_NODE_CELL",
                                   .size = variable_size,
                                   .attribute = with_n_group,
                                   .key_element = &elements::h_node_key,
                                   .key_letter = key_letter::node,
                                   .elements = group_elements::h_nodes};
inline constexpr group_def c_components{.name = "C_COMPONENTS",
                                        .cell = "C_COMP_CELL",
                                        .size = variable_size,
                                        .attribute = with_n_group,
                                        .key_element = &elements::c_comp_key,
                                        .key_letter = key_letter::control_component,
                                        .elements = group_elements::c_components};
inline constexpr group_def signal_lines{.name = "SIGNAL_LINES",
                                        .cell = "SIG_LINE_CELL",
                                        .size = variable_size,
                                        .attribute = no_attribute,
                                        .key_element = &elements::sig_line_key,
                                        .key_letter = key_letter::signal_line,
                                        .elements = group_elements::signal_lines};
// Table groups: one cell per chunk of a table column, chained by keys.
inline constexpr group_def tables{.name = "TABLES",
                                  .cell = "TABLE_CELL",
                                  .size = variable_size,
                                  .attribute = with_n_group,
                                  .key_element = &elements::table_key,
                                  .key_letter = key_letter::xy_table_chain,
                                  .elements = group_elements::tables};
inline constexpr group_def numcolumns{.name = "NUMCOLUMNS",
                                      .cell = "NUMCOLUMN_CELL",
                                      .size = variable_size,
                                      .attribute = with_n_group,
                                      .key_element = &elements::column_key,
                                      .key_letter = key_letter::number_column_chain,
                                      .elements = group_elements::numcolumns};
inline constexpr group_def charcolumns{.name = "CHARCOLUMNS",
                                       .cell = "CHARCOLUMN_CELL",
                                       .size = variable_size,
                                       .attribute = with_n_group,
                                       .key_element = &elements::column_key,
                                       .key_letter = key_letter::text_column_chain,
                                       .elements = group_elements::charcolumns};
} // namespace groups

// Every group of a case file, in the order the template creates them.
inline constexpr const group_def* all_groups[] = {
    &groups::case_information, &groups::calc_contr_data,
    &groups::calc_contr_data2, &groups::flumo,
    &groups::status,           &groups::h_components,
    &groups::h_ope_spec_val,   &groups::h_com_spec_val,
    &groups::h_nodes,          &groups::c_components,
    &groups::signal_lines,     &groups::tables,
    &groups::numcolumns,       &groups::charcolumns};

// The group of this name, or null.
constexpr const group_def* find_group(std::string_view name) {
    for (const group_def* group : all_groups) {
        if (group->name == name) {
            return group;
        }
    }
    return nullptr;
}

// The file-wide definition of the element of this name, or null.
constexpr const element_def* find_element(std::string_view name) {
    for (const group_def* group : all_groups) {
        for (const element_def* element : group->elements) {
            if (element->name == name) {
                return element;
            }
        }
    }
    return nullptr;
}

// Whether the group's cell holds the element. Elements are told apart by
// name, as the file does.
constexpr bool group_holds(const group_def& group, const element_def& element) {
    for (const element_def* held : group.elements) {
        if (held->name == element.name) {
            return true;
        }
    }
    return false;
}

// Number of chained cells that a table column of `rows` rows occupies; the
// last cell holds the remainder, which may be no row at all. A negative row
// count counts as none.
constexpr int chain_cell_count(int rows) {
    return (rows > 0 ? rows : 0) / chain_rows_per_cell + 1;
}

constexpr bool is_key_letter(char letter) {
    return letter == key_letter::physical_component || letter == key_letter::control_component ||
           letter == key_letter::node || letter == key_letter::signal_line ||
           letter == key_letter::operational_spec_cell || letter == key_letter::xy_table_chain;
}

// The key text of a number: the letter and the number in 7 zero-padded digits.
inline std::string make_key_text(char letter, int number) {
    if (!is_key_letter(letter)) {
        throw std::invalid_argument(std::string("Not a key letter: '") + letter + "'");
    }
    if (number < 0 || number > max_key_number) {
        throw std::out_of_range("Key number " + std::to_string(number) +
                                " does not fit in a key text");
    }
    std::string text(key_width, '0');
    text[0] = letter;
    for (int position = key_width - 1; number > 0; --position, number /= 10) {
        text[position] = static_cast<char>('0' + number % 10);
    }
    return text;
}

// The number of a key text. Anything but a key letter followed by 7 digits
// is refused, "Free" and "Unrefrnc" included.
inline int key_number(std::string_view key_text) {
    bool well_formed =
        key_text.size() == static_cast<std::size_t>(key_width) && is_key_letter(key_text[0]);
    int number = 0;
    for (std::size_t i = 1; well_formed && i < key_text.size(); ++i) {
        well_formed = key_text[i] >= '0' && key_text[i] <= '9';
        number = number * 10 + (key_text[i] - '0');
    }
    if (!well_formed) {
        throw std::invalid_argument("Not a key text: \"" + std::string(key_text) + "\"");
    }
    return number;
}

namespace detail {

constexpr bool name_is_sound(std::string_view name) {
    return !name.empty() && name.size() <= max_name_length;
}

constexpr bool element_is_sound(const element_def& element) {
    if (!name_is_sound(element.name) || element.count < 1) {
        return false;
    }
    return element.type == value_type::text ? element.width >= 1 : element.width == 4;
}

constexpr bool same_definition(const element_def& a, const element_def& b) {
    return a.name == b.name && a.type == b.type && a.width == b.width && a.count == b.count &&
           a.width_set_by_file == b.width_set_by_file;
}

// Two different definitions under one name would give that element two
// layouts in one file.
constexpr bool element_names_are_unique() {
    for (const group_def* group : all_groups) {
        for (const element_def* element : group->elements) {
            if (!same_definition(*find_element(element->name), *element)) {
                return false;
            }
        }
    }
    return true;
}

constexpr bool groups_are_sound() {
    for (std::size_t g = 0; g < std::size(all_groups); ++g) {
        const group_def& group = *all_groups[g];
        if (!name_is_sound(group.name) || !name_is_sound(group.cell) || group.size < 0 ||
            group.elements.empty()) {
            return false;
        }
        // Exactly the groups that grow have a key element, a text of key width.
        // (Presence is told by the letter: an address compared with null is not
        // a constant expression in an AddressSanitizer build.)
        const bool has_key = group.key_letter != '\0';
        if ((group.size == variable_size) != has_key) {
            return false;
        }
        if (has_key) {
            const element_def& key = *group.key_element;
            if (!group_holds(group, key) || key.type != value_type::text ||
                key.width != key_width || key.count != 1 || !is_key_letter(group.key_letter)) {
                return false;
            }
        }
        for (std::size_t other = 0; other < g; ++other) {
            if (all_groups[other]->name == group.name || all_groups[other]->cell == group.cell) {
                return false;
            }
        }
        for (std::size_t e = 0; e < group.elements.size(); ++e) {
            if (!element_is_sound(*group.elements[e])) {
                return false;
            }
            for (std::size_t other = 0; other < e; ++other) {
                if (group.elements[other]->name == group.elements[e]->name) {
                    return false;
                }
            }
        }
    }
    return true;
}

} // namespace detail

static_assert(detail::groups_are_sound(), "a group or element of the case layout is malformed");
static_assert(detail::element_names_are_unique(),
              "an element name of the case layout has two definitions");
// Item names of up to 128 characters must fit.
static_assert(elements::name.width >= 128);

} // namespace case_layout
