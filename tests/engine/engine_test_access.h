// Access to the engine's state for the engine tests.
#pragma once

#include <map>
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
};
