/*
 * Ties an open container handle to the life of an object and turns failed library calls into
 * exceptions, apart from group lookups and the close in the destructor. A read first asks for the
 * element's shape, sizes a buffer from it and then fetches cells 1 to n in one call. Numbers land
 * directly in the result, while texts are cut out of one character buffer and trimmed.
 */
#include "platform/programs/case_container.h"

#include <stdexcept>

#include "vexis.h"

namespace standin {

namespace {

[[noreturn]] void fail(const std::string& what) {
    const int zero = 0;
    // Zero-filled, so the text is a valid empty string even if the call writes nothing into it.
    char text[VEXIS_ERROR_LEN] = {};
    Vexerr(&zero, text);
    throw std::runtime_error(what + ": " + text);
}

constexpr int dimension_order[VEXIS_MAX_DIMS] = {1, 2, 3, 4, 5};

std::string trimmed(const char* begin, int size) {
    std::string text(begin, static_cast<std::size_t>(size));
    // The length 2 keeps the NUL in the search set; without it the literal would end there and
    // blanks alone would be trimmed. Blanks inside the text stay.
    const std::size_t end = text.find_last_not_of(std::string(" \0", 2));
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

} // namespace

case_container::case_container(const std::string& path, char access) {
    const char blank = ' ';
    if (Crevex(&fd, path.c_str(), path.c_str(), &blank, &access) != 0) {
        fail("cannot open " + path);
    }
    // Set after the open has succeeded. A constructor that throws gets no destructor call, so a
    // failed open is not followed by a close.
    open = true;
}

case_container::~case_container() {
    // The result is ignored because an exception leaving a destructor would end the program; call
    // close() where a failed close must be noticed.
    if (open) {
        Clsvex(&fd);
    }
}

void case_container::close() {
    if (open) {
        // Cleared before the call, so that when fail throws, the destructor does not close the
        // same handle a second time.
        open = false;
        if (Clsvex(&fd) != 0) {
            fail("cannot close the case file");
        }
    }
}

bool case_container::has_group(const std::string& group) {
    char cell[VEXIS_NAME_LEN + 1] = {};
    int ndims = VEXIS_MAX_DIMS;
    int dims[VEXIS_MAX_DIMS] = {};
    int order[VEXIS_MAX_DIMS] = {};
    // Any nonzero status counts as "no such group"; nothing is thrown.
    return Inqgrp(&fd, group.c_str(), cell, &ndims, dims, order) == 0;
}

int case_container::cell_count(const std::string& group) {
    int highest = 0;
    if (Inqmxi(&fd, group.c_str(), &highest) != 0) {
        fail("cannot size " + group);
    }
    return highest;
}

void case_container::element_shape(const std::string& element, int& values, int& size) {
    char type[9] = {};
    char text1[17] = {};
    char text2[17] = {};
    char text3[65] = {};
    int ndims = VEXIS_MAX_DIMS;
    int dims[VEXIS_MAX_DIMS] = {};
    if (Inqelm(&fd, element.c_str(), type, &size, text1, text2, text3, &ndims, dims) != 0) {
        fail("no element " + element);
    }
    values = 1;
    for (int i = 0; i < ndims && i < VEXIS_MAX_DIMS; ++i) {
        // A dimension of zero or less counts as 1, so it cannot wipe out the product: dims {5, 2}
        // give 10 values per cell, {3, 0} give 3.
        values *= dims[i] > 0 ? dims[i] : 1;
    }
}

template <typename Number>
std::vector<Number> case_container::numbers(const std::string& group, const std::string& element,
                                            int cells) {
    int values = 0;
    int size = 0;
    element_shape(element, values, size);
    // The buffer is sized by Number, not by the size the library reports, so Number has to match
    // the element's stored type.
    std::vector<Number> result(static_cast<std::size_t>(cells) * values);
    if (cells > 0) {
        // First cell, last cell and step of the group's first dimension; the remaining entries
        // stay zero.
        const int ranges[3 * VEXIS_MAX_DIMS] = {1, cells, 1};
        int bytes = static_cast<int>(result.size() * sizeof(Number));
        if (Getelt(&fd, group.c_str(), element.c_str(), ranges, dimension_order, &bytes,
                   result.data()) != 0) {
            fail("cannot read " + group + "/" + element);
        }
    }
    return result;
}

std::vector<int> case_container::ints(const std::string& group, const std::string& element,
                                      int cells) {
    return numbers<int>(group, element, cells);
}

std::vector<float> case_container::floats(const std::string& group, const std::string& element,
                                          int cells) {
    return numbers<float>(group, element, cells);
}

std::vector<std::string> case_container::texts(const std::string& group, const std::string& element,
                                               int cells) {
    int values = 0;
    int size = 0;
    element_shape(element, values, size);
    const int count = cells * values;
    std::vector<std::string> result;
    if (count <= 0 || size <= 0) {
        return result;
    }
    std::vector<char> buffer(static_cast<std::size_t>(count) * size);
    const int ranges[3 * VEXIS_MAX_DIMS] = {1, cells, 1};
    int bytes = static_cast<int>(buffer.size());
    if (Getels(&fd, group.c_str(), element.c_str(), ranges, dimension_order, &bytes,
               buffer.data()) != 0) {
        fail("cannot read " + group + "/" + element);
    }
    result.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Texts lie back to back at a fixed width without separators: with size 16, text 2 starts
        // at byte 32.
        result.push_back(trimmed(buffer.data() + static_cast<std::size_t>(i) * size, size));
    }
    return result;
}

float case_container::last_float(const std::string& group, const std::string& element) {
    const std::vector<float> values = floats(group, element, 1);
    if (values.empty()) {
        fail("no values in " + group + "/" + element);
    }
    return values.back();
}

void case_container::put_int(const std::string& group, const std::string& element, int cell,
                             int value) {
    const int ranges[3 * VEXIS_MAX_DIMS] = {cell, cell, 1};
    if (Putelt(&fd, group.c_str(), element.c_str(), ranges, dimension_order, &value) != 0) {
        fail("cannot write " + group + "/" + element);
    }
}

} // namespace standin
