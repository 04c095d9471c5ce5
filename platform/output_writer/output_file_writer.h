// Writes a case output file as the computation programs leave it: the time
// axis, the index groups that tell where each item's output rows begin, the
// output rows and their extremes per output postfix, and the message groups.
//
// The file is made afresh (any file at the path is replaced). Every group is
// written by one call; element and cell definitions, which are file-wide,
// are made the first time a group needs them. Output rows are handed to the
// library a block of rows at a time, so that an output of any size is
// written without being held whole. Failures of the container library are
// thrown as std::runtime_error with its text.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace output_writer {

// One message row of STEADY_MESSAGE or UNSTEADY_MESSAGE.
struct output_message {
    std::string text;          // at most 256 characters
    std::string message_class; // at most 1 character
    std::string item_key;      // key text of the item, at most 8 characters
    float time = 0.0f;
};

// The extremes of the rows of one postfix, one entry per row.
struct output_extremes {
    std::vector<float> value_max;
    std::vector<float> value_min;
    std::vector<float> t_value_max;
    std::vector<float> t_value_min;
};

// Per output postfix (upper case, as in "HOS"), the first output row of
// each listed item, one entry per key.
using first_rows_by_postfix = std::map<std::string, std::vector<int>>;

class output_file_writer {
  public:
    explicit output_file_writer(const std::string& path);
    output_file_writer(const output_file_writer&) = delete;
    output_file_writer& operator=(const output_file_writer&) = delete;
    // Closes the file if close was not called; failures are swallowed.
    ~output_file_writer();

    // OUTPUT_TIME: attribute N_timesteps and one Value cell per time step.
    void write_time_axis(const std::vector<float>& times);
    // H_COMP_INDEX (H_comp_key, Ndx_<postfix in lower case>) and
    // H_NODE_INDEX (H_node_key, ...). Every row list has one entry per key.
    void write_physical_index(const std::vector<std::string>& keys,
                              const first_rows_by_postfix& first_rows);
    void write_node_index(const std::vector<std::string>& keys,
                          const first_rows_by_postfix& first_rows);
    // C_COMP_INDEX: C_comp_key and the first rows of the channels, the COS
    // and the COV outputs, one entry per key each.
    void write_control_index(const std::vector<std::string>& keys,
                             const std::vector<int>& first_channel_rows,
                             const std::vector<int>& first_cos_rows,
                             const std::vector<int>& first_cov_rows);
    // OUTP_<postfix>: attribute N_values = number of rows, and Value over
    // rows by time steps. All rows hold the same number of steps; a
    // single-value postfix has one step per row.
    void write_rows(const std::string& postfix, const std::vector<std::vector<float>>& rows);
    // Fills rows first..first+count-1 (from 0), `steps` values each, row
    // after row from `into` on.
    using row_filler = std::function<void(int first, int count, int steps, float* into)>;
    // OUTP_<postfix> of `rows` rows by one value per time step of `times`,
    // and EXTR_<postfix> with the extremes of each row (as extremes_of
    // gives them), the values asked of `fill` a block of rows at a time.
    void write_rows_and_extremes(const std::string& postfix, int rows,
                                 const std::vector<float>& times, const row_filler& fill);
    // EXTR_<postfix>: Value_max, Value_min, T_Value_max, T_Value_min over
    // rows by 1. The four lists have the same length.
    void write_extremes(const std::string& postfix, const output_extremes& extremes);
    // A message group, one cell per message.
    void write_messages(const std::string& group, const std::vector<output_message>& messages);
    // Commits and closes; nothing when already closed.
    void close();

  private:
    void define_element(const std::string& name, char type, int width);
    void define_cell(const std::string& name, const std::vector<std::string>& elements);
    // Defines the group (its cell named as the group) and creates its data.
    void define_group(const std::string& name, const std::vector<std::string>& elements,
                      const std::vector<int>& dims);
    void write_index_group(const std::string& group, const std::string& key_element,
                           const std::vector<std::string>& keys,
                           const std::map<std::string, std::vector<int>>& rows_by_element);
    void put_ints(const std::string& group, const std::string& element,
                  const std::vector<int>& values);
    void put_strings(const std::string& group, const std::string& element, int width,
                     const std::vector<std::string>& values);
    void put_floats(const std::string& group, const std::string& element, int rows, int columns,
                    const std::vector<float>& values);
    // Rows first..first+rows-1 (from 1) of columns 1..columns.
    void put_float_rows(const std::string& group, const std::string& element, int first, int rows,
                        int columns, const float* values);
    void define_rows(const std::string& postfix, int rows);
    void define_extremes(const std::string& postfix, int rows);
    void put_attribute(const std::string& group, const std::string& attribute, int value);

    std::string path;
    int fd = 0;
    bool open = false;
    std::map<std::string, char> defined_elements;
};

} // namespace output_writer
