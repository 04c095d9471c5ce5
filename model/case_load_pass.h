// The state of one run of the value pass of reading a case: made by the
// caller that starts the pass (the first load, or reload_input), handed to
// each of its steps, and gone when the pass ends. Nothing of it is kept in
// the model.
#pragma once

#include <optional>

#include "container/vexis_file.h"
#include "model/table_chain_blocks.h"
#include "model/unit_factor_cache.h"

struct case_load_pass {
    case_load_pass(vexis_file& file, int tables, int numcolumns, int charcolumns,
                   bool after_first_pass)
        : after_first_pass(after_first_pass), tables(file, tables, numcolumns, charcolumns) {}
    case_load_pass(const case_load_pass&) = delete;
    case_load_pass& operator=(const case_load_pass&) = delete;

    // The pass follows the first pass of a first load, which made the
    // physical components and nodes with their unit factors and element
    // counts set: the value pass sets neither again unless a step changes
    // them, and sets the factors of the control components as it walks
    // them. Otherwise every item had its factors set before the walks.
    const bool after_first_pass;
    // The chain cells of the tables of every item and global variable,
    // read a block at a time, as the pass reads them mostly in the order
    // their chains were written.
    table_chain_blocks tables;
    // With after_first_pass, once the units are read: the factors that the
    // walk over the control components sets. Owned by this pass.
    std::optional<unit_factor_cache> control_factors;
};
