// Writes the values of one element into one cell of a case file, with the
// width and value count that the case layout gives the element. An element
// whose width is the template's choice is written at the file's width.
//
// The writes of a save go through its cell_writes, which gathers them by
// element and writes them out as runs of consecutive cells, one container
// call per run instead of one per cell. The save's reads of the file go
// through the same object, which writes out what a read could see before it
// reads: a read sees the save's own earlier writes.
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

// The cell writes of one save into its case file, owned by the save's state.
// What is not written out when it goes is dropped: a save that fails rolls
// the file back anyway.
class cell_writes {
  public:
    explicit cell_writes(vexis_file& file);
    ~cell_writes();
    cell_writes(const cell_writes&) = delete;
    cell_writes& operator=(const cell_writes&) = delete;

    // Gathers the values of one cell; they must be exactly the element's
    // count of values.
    void add(const case_layout::group_def& group, const case_layout::element_def& element, int cell,
             std::span<const std::string> values);
    void add(const case_layout::group_def& group, const case_layout::element_def& element, int cell,
             std::span<const int> values);
    void add(const case_layout::group_def& group, const case_layout::element_def& element, int cell,
             std::span<const float> values);

    // The values of cells first to last of one element, as
    // case_element_reader reads them, this save's writes into the element
    // included.
    std::vector<int> read_ints(const case_layout::group_def& group,
                               const case_layout::element_def& element, int first_cell,
                               int last_cell);
    std::vector<float> read_floats(const case_layout::group_def& group,
                                   const case_layout::element_def& element, int first_cell,
                                   int last_cell);
    std::vector<std::string> read_texts(const case_layout::group_def& group,
                                        const case_layout::element_def& element, int first_cell,
                                        int last_cell);
    // The group's highest cell, counting the cells this save wrote.
    int highest_cell(const case_layout::group_def& group);

    // The file with every gathered write written out, for a read or a write
    // that does not go through this object and follows at once.
    vexis_file& written_out();

    struct store;

  private:
    friend void write_n_group(cell_writes& writes, const case_layout::group_def& group, int value);
    std::unique_ptr<store> gathered;
};

void write_texts(cell_writes& writes, const case_layout::group_def& group,
                 const case_layout::element_def& element, int cell,
                 std::span<const std::string> values);
void write_ints(cell_writes& writes, const case_layout::group_def& group,
                const case_layout::element_def& element, int cell, std::span<const int> values);
void write_floats(cell_writes& writes, const case_layout::group_def& group,
                  const case_layout::element_def& element, int cell, std::span<const float> values);
void write_texts(cell_writes& writes, const case_layout::group_def& group,
                 const case_layout::element_def& element, int cell,
                 const std::vector<std::string>& values);
void write_ints(cell_writes& writes, const case_layout::group_def& group,
                const case_layout::element_def& element, int cell, std::vector<int> values);
void write_floats(cell_writes& writes, const case_layout::group_def& group,
                  const case_layout::element_def& element, int cell, std::vector<float> values);

void write_text(cell_writes& writes, const case_layout::group_def& group,
                const case_layout::element_def& element, int cell, const std::string& value);
void write_int(cell_writes& writes, const case_layout::group_def& group,
               const case_layout::element_def& element, int cell, int value);
void write_float(cell_writes& writes, const case_layout::group_def& group,
                 const case_layout::element_def& element, int cell, float value);

// Sets the group's N_group attribute.
void write_n_group(cell_writes& writes, const case_layout::group_def& group, int value);
// Sets the N_group attribute of each table-chain group to its highest cell.
void write_table_group_sizes(cell_writes& writes);

} // namespace case_cell_writer
