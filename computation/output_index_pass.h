// One indexing pass over the items: where each item's output rows lie, from
// the index groups of the output file, set as the group index of its output
// properties one item at a time, so that the binding of a reload can follow
// in the same walk.
#pragma once

#include <memory>

#include "container/vexis_file.h"
#include "items/flumo_component.h"
#include "items/flumo_node.h"

class output_index_pass {
  public:
    // Reads the keys of the three index groups and, when the output lists
    // control components, their three arrays of first rows; the array of
    // any other postfix is read when a property first needs it.
    // `species_block_rows` is the rows of one block of species quantities.
    output_index_pass(vexis_file& file, int number_of_species, long long species_block_rows);
    ~output_index_pass();
    output_index_pass(const output_index_pass&) = delete;
    output_index_pass& operator=(const output_index_pass&) = delete;

    // The group indices of an item that is not disused; a control
    // component's stay as they were when the output lists no control
    // components, as do those of its properties of other postfixes.
    void index_physical(flumo_component& component);
    void index_node(flumo_node& node);
    void index_control(flumo_component& component);

  private:
    struct phase;
    void index_hydraulic(phase& of, flumo_item& item, int num_elements, bool with_offsets);

    vexis_file& file;
    const int number_of_species;
    const long long species_block_rows;
    std::unique_ptr<phase> physical;
    std::unique_ptr<phase> nodes;
    std::unique_ptr<phase> control;
};
