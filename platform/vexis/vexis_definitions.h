// The file-wide definitions a container file holds, as kept in memory while
// the file is open.
#ifndef VEXIS_DEFINITIONS_H
#define VEXIS_DEFINITIONS_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vexis {

constexpr int max_dims = 5;
constexpr std::size_t max_name_length = 16;
// Bounds that keep every size computation far from overflow.
constexpr std::int64_t max_string_width = 65536;
constexpr std::int64_t max_cell_bytes = std::int64_t(1) << 24;
constexpr std::int64_t largest_index = 2147483647;

struct element_def {
    std::int64_t id = 0;
    std::string name;
    char type = 'I'; // 'I', 'R' or 'C'
    int width = 4;   // bytes of one value
    int ndims = 0;
    std::array<int, max_dims> dims{};

    std::int64_t values_per_cell() const;
    std::int64_t cell_bytes() const { return values_per_cell() * width; }
    // The byte that unwritten values read as: blanks for strings, zeros
    // for numbers.
    char blank_byte() const { return type == 'C' ? ' ' : '\0'; }
};

struct cell_def {
    std::int64_t id = 0;
    std::string name;
    std::vector<int> elements; // positions in the file's element list
};

struct group_def {
    std::int64_t id = 0;
    std::string name;
    int cell = 0; // position in the file's cell list
    int ndims = 1;
    std::array<int, max_dims> dims{};
    bool has_data = false;
    std::int64_t max_index_in_use = 0; // of a variable last dimension

    bool is_variable() const { return dims[ndims - 1] == 0; }
    // Cells per index of the last dimension: the product of the others.
    std::int64_t outer_cells() const;
};

// Whether a name read from a file is one the library could have written.
bool valid_stored_name(const std::string& name);

// Checks dimension sizes (a last size of 0 allowed where variable_last is
// true) and returns the product of the nonzero ones, or -1 when a size is
// out of range or the product exceeds limit.
std::int64_t dims_product(int ndims, const int* dims, bool variable_last, std::int64_t limit);

// Checks a name given by a caller and returns it without trailing blanks
// (the library hands names out blank-padded, so callers may pass them back
// that way).
std::string checked_name(const char* name, const char* what);

} // namespace vexis

#endif
