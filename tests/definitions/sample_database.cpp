/*
 * Asks the shared process-wide database to load the sample directory on every request for it.
 */
#include "sample_database.h"

#include <stdexcept>

std::string sample_bin_dir() {
    return FLUMO_SAMPLE_BIN;
}

flumo_definitions& sample_definitions() {
    flumo_definitions* definitions = get_definitions();
    definitions->load(sample_bin_dir());
    return *definitions;
}
