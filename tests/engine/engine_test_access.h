// Access to the engine's state for the engine tests.
#pragma once

#include <map>
#include <string>

#include "computation/flumo_engine.h"
#include "model/flumo_model.h"

struct flumo_engine_test_access {
    // An engine object of its own, not the process-wide one.
    static flumo_engine separate_engine() { return flumo_engine(); }
    static std::map<std::string, flumo_comp_handles>& handle_cache(flumo_engine& engine) {
        return engine.handle_cache;
    }
};
