// Reads what the engine library needs from a container file through the
// container-file library's C interface. Every failure, and every count the
// file gives that does not fit what it holds, is thrown as
// std::runtime_error.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class engine_container_reader {
  public:
    // Opens the file read-only.
    explicit engine_container_reader(const std::string& path);
    ~engine_container_reader();
    engine_container_reader(const engine_container_reader&) = delete;
    engine_container_reader& operator=(const engine_container_reader&) = delete;

    // The highest cell index in use in the group.
    int cell_count(const std::string& group);
    int attribute(const std::string& group, const std::string& name);
    // Number of values one cell of the element holds.
    int values_per_cell(const std::string& element);
    // Cells 1 to count of a text element of one value per cell, trailing
    // blanks and NULs removed.
    std::vector<std::string> texts(const std::string& group, const std::string& element, int count);
    // Cells 1 to count of a number element, every value of each cell.
    std::vector<int> integers(const std::string& group, const std::string& element, int count);
    std::vector<float> reals(const std::string& group, const std::string& element, int count);

  private:
    void check(int result, const std::string& what) const;
    struct element_shape {
        // Bytes of one value.
        int width = 0;
        int values = 1;
    };
    element_shape shape(const std::string& element);
    // Reads cells 1 to count of the element into a buffer of that many
    // bytes, as texts or as numbers.
    void read(const std::string& group, const std::string& element, int count, std::size_t bytes,
              void* buffer, bool text);

    std::string path;
    int fd = -1;
    bool open = false;
};
