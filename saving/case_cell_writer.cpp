#include "saving/case_cell_writer.h"

#include <stdexcept>

namespace case_cell_writer {

namespace {

// Every writer writes exactly the element's count of values; anything else
// is a fault of the writer, refused before the file is touched.
template <class Value>
void check_count(const case_layout::group_def& group, const case_layout::element_def& element,
                 const std::vector<Value>& values) {
    if (values.size() != static_cast<std::size_t>(element.count)) {
        throw std::logic_error(std::string(group.name) + "/" + std::string(element.name) +
                               " takes " + std::to_string(element.count) + " values, not " +
                               std::to_string(values.size()));
    }
}

} // namespace

void write_texts(vexis_file& file, const case_layout::group_def& group,
                 const case_layout::element_def& element, int cell,
                 std::vector<std::string> values) {
    check_count(group, element, values);
    const int width = element.width_set_by_file ? 0 : element.width;
    file.write_string_elements(std::string(group.name), std::string(element.name), cell, cell, 1,
                               width, std::move(values));
}

void write_ints(vexis_file& file, const case_layout::group_def& group,
                const case_layout::element_def& element, int cell, std::vector<int> values) {
    check_count(group, element, values);
    file.write_int_elements(std::string(group.name), std::string(element.name), cell, cell, 1,
                            std::move(values));
}

void write_floats(vexis_file& file, const case_layout::group_def& group,
                  const case_layout::element_def& element, int cell, std::vector<float> values) {
    check_count(group, element, values);
    file.write_float_elements(std::string(group.name), std::string(element.name), cell, cell, 1,
                              std::move(values));
}

void write_n_group(vexis_file& file, const case_layout::group_def& group, int value) {
    file.set_int_attribute(std::string(group.name), std::string(case_layout::n_group_attribute),
                           value);
}

void write_table_group_sizes(vexis_file& file) {
    for (const case_layout::group_def* group :
         {&case_layout::groups::tables, &case_layout::groups::numcolumns,
          &case_layout::groups::charcolumns}) {
        write_n_group(file, *group, file.get_maxdim_index(std::string(group->name)));
    }
}

} // namespace case_cell_writer
