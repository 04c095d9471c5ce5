// Access to the engine's and the model's state for the engine tests.
#pragma once

#include <string>

#include "computation/flumo_engine.h"
#include "model/flumo_model.h"

struct flumo_engine_test_access {
    // An engine object of its own, not the process-wide one.
    static flumo_engine separate_engine() { return flumo_engine(); }
    // initialize_engine without its save of the model.
    static void initialize_without_save(flumo_engine& engine, flumo_model& model) {
        engine.check_binding(model);
        engine.load_case(model);
    }
    static std::map<std::string, flumo_comp_handles>& handle_cache(flumo_engine& engine) {
        return engine.handle_cache;
    }
    static int time_step(const flumo_engine& engine) { return engine.time_step; }
    static bool initialized(const flumo_engine& engine) { return engine.initialized; }
    static bool steady_run(const flumo_engine& engine) { return engine.steady_run; }
    static bool steady_finalised(const flumo_engine& engine) { return engine.steady_finalised; }
};

struct flumo_model_test_access {
    explicit flumo_model_test_access(flumo_model& model) : model(model) {}

    flumo_model::phys_comp_map& physical_components() { return model.physical_components; }
    flumo_model::ctrl_comp_map& control_components() { return model.control_components; }

  private:
    flumo_model& model;
};
