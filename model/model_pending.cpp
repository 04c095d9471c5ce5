// Members of flumo_model that are not available yet. Each is replaced by its
// real implementation in the source file of its subsystem; until then it
// refuses with std::logic_error. The reading passes that initialize runs do
// nothing instead, so that a case made from the template opens.
#include <stdexcept>

#include "model/flumo_model.h"

namespace {

[[noreturn]] void not_available(const char* member) {
    throw std::logic_error(std::string(member) + ": not available yet");
}

} // namespace

// ----- Saving and upgrading -------------------------------------------------
void flumo_model::save_model_input() {
    not_available("save_model_input");
}
void flumo_model::upgrade_model() {
    not_available("upgrade_model");
}
bool flumo_model::save_new_phys_comp() {
    not_available("save_new_phys_comp");
}
void flumo_model::save_new_ctrl_comp(flumo_component&) {
    not_available("save_new_ctrl_comp");
}
bool flumo_model::save_new_node() {
    not_available("save_new_node");
}
void flumo_model::save_new_sig_line(flumo_sig_line&) {
    not_available("save_new_sig_line");
}
void flumo_model::save_phys_comp_input() {
    not_available("save_phys_comp_input");
}
void flumo_model::save_ctrl_comp_input(flumo_component&) {
    not_available("save_ctrl_comp_input");
}
void flumo_model::save_node_input(flumo_node&) {
    not_available("save_node_input");
}
void flumo_model::save_sig_line_input(flumo_sig_line&) {
    not_available("save_sig_line_input");
}
void flumo_model::save_unit_system() {
    not_available("save_unit_system");
}
void flumo_model::save_mode_and_options() {
    not_available("save_mode_and_options");
}
void flumo_model::save_glob_vars() {
    not_available("save_glob_vars");
}
void flumo_model::save_table(flumo_table&) {
    not_available("save_table");
}
void flumo_model::upgrade_hyi() {
    not_available("upgrade_hyi");
}
void flumo_model::upgrade_components() {
    not_available("upgrade_components");
}
std::vector<int> flumo_model::pars_date_time(std::string) {
    not_available("pars_date_time");
}

