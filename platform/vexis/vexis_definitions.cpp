/*
 * Computes the sizes that follow from dimension lists and checks names from two sources. Names
 * from callers are trimmed to the form that valid_stored_name accepts in a file being opened; bad
 * ones throw, while the checks of stored values report by return value.
 */
#include "vexis_definitions.h"

#include <algorithm>
#include <cstring>

#include "vexis_failure.h"

namespace vexis {

std::int64_t element_def::values_per_cell() const {
    std::int64_t count = 1;
    for (int d = 0; d < ndims; ++d) {
        count *= dims[d];
    }
    return count;
}

// A group of one dimension skips the loop and counts as one row; sizes 3, 4, 0 give 12.
std::int64_t group_def::outer_cells() const {
    std::int64_t count = 1;
    for (int d = 0; d + 1 < ndims; ++d) {
        count *= dims[d];
    }
    return count;
}

bool valid_stored_name(const std::string& name) {
    return !name.empty() && name.size() <= max_name_length && name.back() != ' ' &&
           name.find('\0') == std::string::npos;
}

std::int64_t dims_product(int ndims, const int* dims, bool variable_last, std::int64_t limit) {
    std::int64_t product = 1;
    for (int d = 0; d < ndims; ++d) {
        bool may_be_zero = variable_last && d == ndims - 1;
        if (dims[d] < (may_be_zero ? 0 : 1)) {
            return -1;
        }
        if (dims[d] > 0) {
            product *= dims[d];
        }
        // Testing after each factor keeps the product within limit before the next multiplication,
        // so 64 bits suffice for limits up to largest_index.
        if (product > limit) {
            return -1;
        }
    }
    return product;
}

std::string checked_name(const char* name, const char* what) {
    if (name == nullptr) {
        throw failure(bad_argument, std::string("no ") + what + " name given");
    }
    std::size_t length = strnlen(name, 4096);
    // Blanks go before the length test, so a padded name may exceed 16 characters.
    while (length > 0 && name[length - 1] == ' ') {
        --length;
    }
    if (length == 0) {
        throw failure(bad_argument, std::string("empty ") + what + " name");
    }
    if (length > max_name_length) {
        std::string shown(name, std::min<std::size_t>(length, 40));
        throw failure(bad_argument,
                      std::string(what) + " name '" + shown + "' is longer than 16 characters");
    }
    return std::string(name, length);
}

} // namespace vexis
