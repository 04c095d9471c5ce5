// Reads the output of one output postfix from a case output file into a
// record: rows by time steps of OUTP_<postfix>, and for postfixes with a
// series the four extremes of EXTR_<postfix>.
#pragma once

#include <memory>
#include <string>

#include "container/vexis_file.h"
#include "items/flumo_output_record.h"

// The record of a postfix with `rows` rows of `time_steps` values each. A
// single-value postfix holds one value per row in the file, placed as the
// first of its row's values. Without time steps the rows hold no values;
// the extremes are read all the same.
std::shared_ptr<const flumo_output_record> load_output_record(vexis_file& file,
                                                              const std::string& postfix,
                                                              bool single_value, int rows,
                                                              int time_steps);
