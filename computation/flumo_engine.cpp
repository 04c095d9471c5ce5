/*
 * Drives the computation library through its FLM_ entry points and turns failing results into
 * exceptions, the time getters aside. initialize_engine saves the model's input and loads it as a
 * case, run_steady computes the steady state, and run_time_step finalises that state on its first
 * call before it advances the unsteady computation. The flags initialized, steady_run and
 * steady_finalised and the counter time_step record how far the case has come. Values are reached
 * through integer handles, looked up by name and kept in handle_cache until the case is closed or
 * another is loaded.
 */
#include "computation/flumo_engine.h"

#include <cmath>
#include <stdexcept>

#include "computation/engine_case_names.h"
#include "model/flumo_model.h"
#include "model/model_release_hook.h"
#include "platform/engine/flumo_engine_native.h"

const std::string flumo_engine::_object_name{flumo_class_names::engine};
flumo_engine* flumo_engine::instance = nullptr;

namespace {

// Registered when the library loads: a model that is destroyed is forgotten
// by the engine, so the engine never reaches it.
const bool engine_forgets_released_models =
    (set_model_release_hook(&flumo_engine::forget_model), true);

// Handle texts of the library.
constexpr int unknown_component = -1;
constexpr int unknown_property = -1;
constexpr int unknown_component_handle = -3;
constexpr int no_such_component = -1;
constexpr int no_such_property = -2;
constexpr int storage_too_small = -3;

constexpr const char* general_component = "GENERAL";
constexpr const char* element_count_property = "Pipe element count";
// The most values get_vector asks the library for: far more elements than
// any pipe has, far less memory than a wrong count could claim.
constexpr double max_vector_size = 10'000'000;

// Success is 0; any other result becomes an exception that carries only the given text, not the
// code.
void check(int result, const char* failure) {
    if (result != 0) {
        throw std::runtime_error(failure);
    }
}

// Results of FLM_GETVALUES and FLM_SETVALUES.
void check_value_result(int result, const std::string& spec, const std::string& property) {
    switch (result) {
    case 0:
        return;
    case no_such_component:
        throw std::runtime_error(spec + " does not exists");
    case no_such_property:
        throw std::runtime_error(property + " does not exists");
    default:
        throw std::runtime_error("Unknown error");
    }
}

// The library's result is not used: a time it does not give reads as 0.
double time_from(int (*entry_point)(double*)) {
    double value = 0.0;
    entry_point(&value);
    return value;
}

} // namespace

flumo_engine* flumo_engine::get_instance() {
    if (instance == nullptr) {
        instance = new flumo_engine();
    }
    return instance;
}

flumo_engine::~flumo_engine() {
    if (this != instance) {
        return;
    }
    try {
        close_engine();
    } catch (...) {
        // A finalisation that fails while the engine goes cannot be reported.
    }
    // With the pointer cleared, the next get_instance call builds a new engine instead of
    // returning a dangling one.
    instance = nullptr;
}

void flumo_engine::forget_model(const flumo_model* destroyed) {
    // Reads instance directly, since get_instance would create an engine just to forget a model.
    // The address is only compared, never followed. initialized stays as it is, so value access
    // fails in require_model while check_binding lets another model in.
    if (instance != nullptr && instance->model == destroyed) {
        instance->model = nullptr;
    }
}

std::uint64_t flumo_engine::flm_get_hash() {
    return hash;
}

void flumo_engine::initialize_engine(flumo_model& bound) {
    // The check comes before the save, so a refused model has no input written. The save comes
    // before the load because the library is handed only paths and a name, not the model's data.
    check_binding(bound);
    bound.save_model_input();
    load_case(bound);
}

void flumo_engine::check_binding(const flumo_model& bound) const {
    // Binding the same model again passes, and so does another model once the bound one was
    // forgotten or its case was closed.
    if (model != nullptr && model != &bound && initialized) {
        throw std::runtime_error(
            "Other model associated with engine, please finalize that model first");
    }
}

void flumo_engine::load_case(flumo_model& bound) {
    // The library holds one case at a time: binding the bound model again
    // ends its computation first.
    if (initialized) {
        // A failed finalisation throws from here before the new model is bound. The flags are
        // cleared by then, so a second attempt skips this step and goes on to the load.
        close_engine();
    }
    model = &bound;
    case_path = bound.get_case_path();
    bin_dir = bound.get_flumobin();
    // Handles belong to the case they were given for.
    handle_cache.clear();
    const engine_case_names names = engine_case_names_of(case_path);
    // The four lengths follow the four texts in the same order and leave out the terminating null:
    // for /a/b.inp the first text is /a/b with length 4 and the last is b with length 1.
    check(FLM_MAIN_INIT(names.path_without_extension.c_str(), bin_dir.c_str(), bin_dir.c_str(),
                        names.name.c_str(), names.path_without_extension.size(), bin_dir.size(),
                        bin_dir.size(), names.name.size()),
          "Error in initializing Flumo engine");
    check(FLM_LOAD_DATA(), "Error in loading data in Flumo engine");
    check(FLM_STEADY_DATA_INIT(), "Error in initializing steady calculation in Flumo engine");
    // Set only after all three calls succeed: a failed load leaves the model bound, but run_steady
    // and run_time_step refuse to start.
    initialized = true;
    time_step = 0;
}

void flumo_engine::run_steady() {
    if (!initialized) {
        throw std::runtime_error("Model not initialized");
    }
    check(FLM_STEADY_COMP_INIT(), "Error in initiliazing steady computation in Flumo engine");
    check(FLM_STEADY_COMPUTE(), "Error in steady computation in Flumo engine");
    steady_run = true;
}

void flumo_engine::run_time_step() {
    if (!initialized) {
        throw std::runtime_error("Model not initiliased");
    }
    if (!steady_run) {
        throw std::runtime_error("Steady not run");
    }
    // A count of 0 means no step has been taken since the case was loaded, so the switch from
    // steady to unsteady happens here, once.
    if (time_step == 0) {
        if (!steady_finalised) {
            const int result = FLM_STEADY_FINAL();
            // Set before the result is checked, so that neither a repeated call nor close_engine
            // finalises the steady computation again after a failure.
            steady_finalised = true;
            check(result, "Error in finalisation of steady computation in Flumo engine");
        }
        check(FLM_UNSTEADY_INIT(), "Error in finalisation of Flumo engine");
    }
    // The library is given step numbers from 1: the first call after a load passes 1, the next one
    // 2.
    ++time_step;
    check(FLM_UNSTEADY_COMPUTE(&time_step), "Error in finalisation of Flumo engine");
}

void flumo_engine::finish_unsteady() {
    // Changes none of the engine's flags: the case stays loaded until close_engine ends it.
    check(FLM_UNSTEADY_FINAL(), "Error in finalisation of unsteady");
}

void flumo_engine::close_engine() {
    // Every step is attempted, so that an engine can always be closed; the
    // first failure is reported once the engine is closed.
    const bool steady_failed = steady_run && !steady_finalised && FLM_STEADY_FINAL() != 0;
    // Kept apart from the steady result, because joining both calls with || would skip this one
    // after a steady failure.
    const bool main_failed = FLM_MAIN_FINAL() != 0;
    initialized = false;
    steady_run = false;
    steady_finalised = false;
    handle_cache.clear();
    if (steady_failed || main_failed) {
        throw std::runtime_error("Error in finalisation of case");
    }
}

void flumo_engine::require_model() const {
    if (model == nullptr) {
        throw std::runtime_error("No model associated with engine");
    }
}

int flumo_engine::get_comp_handle(const std::string& spec) {
    // GENERAL stands for both prefix and name and needs no lookup in the model; any other spec is
    // resolved to its component there.
    std::string name_prefix = general_component;
    std::string name = general_component;
    if (spec != general_component) {
        require_model();
        const flumo_component& component = model->get_component(spec);
        name_prefix = component.get_name_prefix();
        name = component.get_name();
    }
    const int handle =
        FLM_GETCOMPONENTHANDLE(name_prefix.c_str(), name.c_str(), name_prefix.size(), name.size());
    if (handle == unknown_component) {
        throw std::runtime_error(spec + " does not exist");
    }
    return handle;
}

int flumo_engine::get_prop_handle(int component_handle, const std::string& property) {
    const int handle = FLM_GETPROPERTYHANDLE(&component_handle, property.c_str(), property.size());
    if (handle == unknown_property) {
        throw std::runtime_error(property + " does not exist");
    }
    if (handle == unknown_component_handle) {
        throw std::runtime_error(std::to_string(component_handle) + " does not exist");
    }
    return handle;
}

const flumo_comp_handles& flumo_engine::handles(const std::string& spec,
                                                const std::string& property) {
    require_model();
    auto entry = handle_cache.find(spec);
    if (entry == handle_cache.end()) {
        // Nothing is kept for a component the library does not know.
        flumo_comp_handles found;
        found.comp_handle = get_comp_handle(spec);
        entry = handle_cache.emplace(spec, std::move(found)).first;
    }
    // The component's entry stays even if the property lookup below throws, so a later call asks
    // the library only for the property.
    flumo_comp_handles& cached = entry->second;
    if (cached.prop_handles.find(property) == cached.prop_handles.end()) {
        const int handle = get_prop_handle(cached.comp_handle, property);
        cached.prop_handles.emplace(property, handle);
    }
    return cached;
}

double flumo_engine::get_value(const std::string& spec, const std::string& property) {
    const flumo_comp_handles& found = handles(spec, property);
    // Local copies are passed by address, so the library never gets a pointer into the cache.
    int component_handle = found.comp_handle;
    // handles() has just made sure of this entry, so at() finds it.
    int property_handle = found.prop_handles.at(property);
    double value = 0.0;
    int count = 1;
    check_value_result(FLM_GETVALUES(&component_handle, &property_handle, &value, &count), spec,
                       property);
    return value;
}

double flumo_engine::get_value(flumo_component& component, const std::string& property) {
    return get_value(component.get_complete_name_spec(), property);
}

void flumo_engine::set_value(std::string& spec, std::string& property, double value) {
    const flumo_comp_handles& found = handles(spec, property);
    int component_handle = found.comp_handle;
    int property_handle = found.prop_handles.at(property);
    int count = 1;
    check_value_result(FLM_SETVALUES(&component_handle, &property_handle, &value, &count), spec,
                       property);
}

void flumo_engine::set_value(flumo_component& component, std::string& property, double value) {
    // A named string is needed: the overload called here takes a non-const reference, which a
    // temporary cannot bind to.
    std::string spec = component.get_complete_name_spec();
    set_value(spec, property, value);
}

std::vector<double> flumo_engine::get_vector(const std::string& spec, const std::string& property) {
    const flumo_comp_handles& found = handles(spec, property);
    int component_handle = found.comp_handle;
    int property_handle = found.prop_handles.at(property);
    // There is one value more than there are elements: a count of 4 gives size 5.0 and room for 5
    // values. The test below accepts a count of 0 (size 1.0) and 9,999,999, and refuses -1,
    // 10,000,000, NaN and infinity, which also keeps the conversion to int in range.
    const double size = get_value(spec, element_count_property) + 1.0;
    // The count comes from the library: it is checked before anything is
    // allocated for it.
    if (!std::isfinite(size) || size < 1.0 || size >= max_vector_size + 1.0) {
        throw std::runtime_error("Pipe element count of " + spec +
                                 " out of range for returning the vector");
    }
    const int capacity = static_cast<int>(size);
    std::vector<double> values(static_cast<std::size_t>(capacity), 0.0);
    // Goes in as the room available and comes back as the number of values given.
    int count = capacity;
    switch (FLM_GETVECTOR(&component_handle, &property_handle, values.data(), &count)) {
    case 0:
        break;
    case no_such_component:
        throw std::runtime_error(spec + " does not exist");
    case no_such_property:
        throw std::runtime_error(property + " does not exist");
    case storage_too_small:
        throw std::runtime_error("Storage size to small for returning the vector");
    default:
        throw std::runtime_error("Unknown error");
    }
    // Checked before the resize, which may only shrink the vector: a larger count would add zeros
    // that the library never gave, and a negative one would turn into a huge size.
    if (count < 0 || count > capacity) {
        throw std::runtime_error("Unknown error");
    }
    values.resize(static_cast<std::size_t>(count));
    return values;
}

std::vector<double> flumo_engine::get_vector(flumo_component& component,
                                             const std::string& property) {
    return get_vector(component.get_complete_name_spec(), property);
}

double flumo_engine::get_start_time() {
    // The entry point itself is passed, and time_from calls it; no bound model or handle is
    // involved, here or in the getters below.
    return time_from(FLM_GET_START_TIME);
}

double flumo_engine::get_end_time() {
    return time_from(FLM_GET_END_TIME);
}

double flumo_engine::get_delta_t() {
    return time_from(FLM_GET_DELTA_T);
}

double flumo_engine::get_current_time() {
    return time_from(FLM_GET_CURRENT_TIME);
}
