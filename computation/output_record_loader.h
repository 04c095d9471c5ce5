// The records of the case output file: a record of one output postfix reads
// its rows of OUTP_<postfix> and, for postfixes with a series, the four
// extremes of EXTR_<postfix>, a tile of rows at a time as they are needed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "container/replaced_file.h"
#include "container/vexis_file.h"
#include "items/flumo_output_record.h"

// A handle of its own on the output file, read only, for the records of one
// loading of the output: it stays on the file the records were made from
// while the model closes, deletes or replaces its own. Closed when the last
// record made from it goes.
class output_rows_file {
  public:
    explicit output_rows_file(const std::string& path);
    output_rows_file(const output_rows_file&) = delete;
    output_rows_file& operator=(const output_rows_file&) = delete;
    ~output_rows_file();
    vexis_file& file() { return handle; }
    // Keeps the pin of the file the records read, deleted or replaced since
    // they were made, until the records close it: their close then costs
    // nothing, and the pin's own is left to the background.
    void keep(replaced_file_pin&& pin);

  private:
    vexis_file handle;
    std::vector<replaced_file_pin> pins;
};

// The record of a postfix with `rows` rows of `time_steps` values each. A
// single-value postfix holds one value per row (none without time steps)
// and no extremes, which read as 0. Without time steps the rows hold no
// values; the extremes are read all the same.
std::shared_ptr<const flumo_output_record>
make_output_record(std::shared_ptr<output_rows_file> file, const std::string& postfix,
                   bool single_value, int rows, int time_steps);
