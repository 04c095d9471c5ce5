// Brings the calculated specifications of the whole model up to date before
// the case file is written and after a steady computation.
#include "model/flumo_model.h"

#include <vector>

void flumo_model::re_calculate_hcs() {
    const std::vector<float> globals = get_globvar_hcs();
    const bool globals_changed = glob_var_modified();
    for (auto& [key, component] : physical_components) {
        if (component.get_num_hcs() == 0) {
            continue;
        }
        // A change of the global values concerns every component in use; a
        // component's own change concerns it even when it is disused.
        if (component.is_modified() || (globals_changed && !component.is_disused())) {
            component.recalculate_hcs(globals, *parts_settings);
        }
    }
}
