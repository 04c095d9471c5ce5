// The few container-file calls the stand-in programs make, over the
// container library's C interface: open an existing file, read one element
// over cells 1 to n, write one integer. Failures throw std::runtime_error
// with the library's text.
#pragma once

#include <string>
#include <vector>

namespace standin {

class case_container {
  public:
    // access: 'r' read only, 'u' update.
    case_container(const std::string& path, char access);
    case_container(const case_container&) = delete;
    case_container& operator=(const case_container&) = delete;
    ~case_container();

    bool has_group(const std::string& group);
    // The highest cell in use of a one-dimensional group.
    int cell_count(const std::string& group);
    // Values of cells 1 to cells, cell after cell, every value of each cell.
    std::vector<int> ints(const std::string& group, const std::string& element, int cells);
    std::vector<float> floats(const std::string& group, const std::string& element, int cells);
    // One text per value, trailing blanks and NULs removed.
    std::vector<std::string> texts(const std::string& group, const std::string& element, int cells);
    // The last value of cell 1 of an element (where case-wide values live).
    float last_float(const std::string& group, const std::string& element);
    void put_int(const std::string& group, const std::string& element, int cell, int value);
    // Commits and closes.
    void close();

  private:
    // Values per cell and bytes per value of the element.
    void element_shape(const std::string& element, int& values, int& size);
    template <typename Number>
    std::vector<Number> numbers(const std::string& group, const std::string& element, int cells);

    int fd = 0;
    bool open = false;
};

} // namespace standin
