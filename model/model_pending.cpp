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
void flumo_model::upgrade_model() {
    not_available("upgrade_model");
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

