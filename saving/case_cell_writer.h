// Writes the values of one element into one cell of a case file, with the
// width and value count that the case layout gives the element. An element
// whose width is the template's choice is written at the file's width.
//
// While a gathered_writes of the file lives (a save), the writes of its
// thread into that file are gathered by element and written out as runs of
// consecutive cells, one container call per run instead of one per cell. A
// reader of the file in that time calls write_out first.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "container/vexis_file.h"
#include "model/case_file_layout.h"

namespace case_cell_writer {

// The text a write into a text element refuses when it is longer than the
// element's width, as the container wrapper refuses it.
inline constexpr const char* too_long_text = "write_string_elements(): error during strncpy_s";

void write_texts(vexis_file& file, const case_layout::group_def& group,
                 const case_layout::element_def& element, int cell,
                 std::span<const std::string> values);
void write_ints(vexis_file& file, const case_layout::group_def& group,
                const case_layout::element_def& element, int cell, std::span<const int> values);
void write_floats(vexis_file& file, const case_layout::group_def& group,
                  const case_layout::element_def& element, int cell, std::span<const float> values);
void write_texts(vexis_file& file, const case_layout::group_def& group,
                 const case_layout::element_def& element, int cell,
                 const std::vector<std::string>& values);
void write_ints(vexis_file& file, const case_layout::group_def& group,
                const case_layout::element_def& element, int cell, std::vector<int> values);
void write_floats(vexis_file& file, const case_layout::group_def& group,
                  const case_layout::element_def& element, int cell, std::vector<float> values);

void write_text(vexis_file& file, const case_layout::group_def& group,
                const case_layout::element_def& element, int cell, const std::string& value);
void write_int(vexis_file& file, const case_layout::group_def& group,
               const case_layout::element_def& element, int cell, int value);
void write_float(vexis_file& file, const case_layout::group_def& group,
                 const case_layout::element_def& element, int cell, float value);

// Sets the group's N_group attribute.
void write_n_group(vexis_file& file, const case_layout::group_def& group, int value);
// Sets the N_group attribute of each table-chain group to its highest cell.
void write_table_group_sizes(vexis_file& file);

// Gathers this thread's cell writes into the file from its construction to
// its destruction. What is not written out by then is dropped: a save that
// fails rolls the file back anyway.
class gathered_writes {
  public:
    explicit gathered_writes(vexis_file& file);
    ~gathered_writes();
    gathered_writes(const gathered_writes&) = delete;
    gathered_writes& operator=(const gathered_writes&) = delete;

    struct store;

  private:
    std::unique_ptr<store> gathered;
    store* outer;
};

// Writes what is gathered for the file: everything, or one element's cells.
// Nothing when no writes into the file are gathered.
void write_out(vexis_file& file);
void write_out(vexis_file& file, const case_layout::group_def& group,
               const case_layout::element_def& element);

} // namespace case_cell_writer
