// The results the stand-in programs write. They solve nothing: every value
// is a fixed function of the case's inputs, the output row and the time step,
// so that a test can predict it and an edit of an input shows in it.
//
// - Time axis: the steady program writes one step at time 0. The unsteady
//   program writes Start_time, Start_time + Time_step, ... up to End_time
//   (global variables of the case), at most 100 steps; one step at
//   Start_time when Time_step is not positive or End_time lies before it.
// - Rows: each output postfix numbers its rows from 1. Every item gets a
//   block of rows in every postfix of its kind, in the order of its cells in
//   the case file: a physical component 8 × (N_elements + 2) rows in "HOS",
//   "HOV" and each quantity postfix of the definition database; a node 8
//   rows in "NOS", "NOV" and each quantity postfix (after all physical
//   components); a control component 32 rows in "CHANNEL", "COS" and "COV".
//   The index groups give the first row of each block.
// - Values: row r at time step t (both from 1) holds
//   1000 · r + t + (the sum of the item's numeric input values that are set,
//   that is not -999: for a physical component those of its operational and
//   of its common specification cell, for a node and a control component
//   those of its own cell). The single-value postfixes "HOV", "NOV" and
//   "COV" hold step 1 only. The extremes are those of each row over its
//   steps. The rows are written a block at a time, never held whole.
#pragma once

#include <string>
#include <vector>

#include "platform/output_writer/output_file_writer.h"
#include "platform/programs/case_container.h"

namespace standin {

struct case_item {
    std::string key;
    int elements = 0;
    float input_sum = 0.0f;
};

struct case_inputs {
    std::vector<case_item> physical_components;
    std::vector<case_item> nodes;
    std::vector<case_item> control_components;
    float start_time = 0.0f;
    float time_step = 0.0f;
    float end_time = 0.0f;
};

case_inputs read_case_inputs(case_container& case_file);
// The output postfixes of the quantities in the definition database.
std::vector<std::string> quantity_postfixes(const std::string& definition_path);
std::vector<float> time_axis(const case_inputs& inputs, bool unsteady);

struct program_messages {
    std::vector<output_writer::output_message> steady;
    std::vector<output_writer::output_message> unsteady;
};

void write_results(const std::string& output_path, const case_inputs& inputs,
                   const std::vector<std::string>& quantities, const std::vector<float>& times,
                   const program_messages& messages);

} // namespace standin
