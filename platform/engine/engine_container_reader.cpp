/*
 * Opens a container file, asks the container library for the shape of an element and reads its
 * cells into vectors of texts, ints or floats. The typed readers first call shape for the size of
 * one cell, size their buffer from it and hand the buffer to read, which makes the data call. A
 * nonzero library result ends in check, which throws with the file path, the step that failed and
 * the library's own message. The methods share the handle fd, which the constructor fills and the
 * destructor gives back.
 */
#include "engine_container_reader.h"

#include <array>
#include <limits>
#include <stdexcept>

#include "platform/vexis/vexis.h"

namespace {

std::string library_error() {
    const int zero = 0;
    std::array<char, VEXIS_ERROR_LEN> text{};
    if (Vexerr(&zero, text.data()) != 0) {
        return "unknown container error";
    }
    return std::string(text.data());
}

std::string trimmed(const char* text, std::size_t length) {
    std::string value(text, length);
    // The explicit length 2 keeps the NUL in the search set; built from the literal alone, the set
    // would end at it and hold just the blank. "ab", a blank and two NULs give "ab", and a text of
    // nothing but padding gives an empty string.
    const std::size_t end = value.find_last_not_of(std::string(" \0", 2));
    return end == std::string::npos ? std::string() : value.substr(0, end + 1);
}

} // namespace

engine_container_reader::engine_container_reader(const std::string& path) : path(path) {
    const char blank = ' ';
    const char access = 'r';
    // When opening fails, check throws out of the constructor. The destructor does not run for an
    // object that was never completed, so Clsvex is not called on a handle that was not obtained.
    check(Crevex(&fd, path.c_str(), path.c_str(), &blank, &access), "open");
    open = true;
}

engine_container_reader::~engine_container_reader() {
    if (open) {
        Clsvex(&fd);
    }
}

void engine_container_reader::check(int result, const std::string& what) const {
    if (result != 0) {
        throw std::runtime_error(path + ": " + what + ": " + library_error());
    }
}

int engine_container_reader::cell_count(const std::string& group) {
    int count = 0;
    check(Inqmxi(&fd, group.c_str(), &count), "cells of " + group);
    if (count < 0) {
        throw std::runtime_error(path + ": negative cell count in " + group);
    }
    return count;
}

int engine_container_reader::attribute(const std::string& group, const std::string& name) {
    int value = 0;
    check(Getiat(&fd, group.c_str(), name.c_str(), &value), "attribute " + group + "/" + name);
    return value;
}

engine_container_reader::element_shape engine_container_reader::shape(const std::string& element) {
    std::array<char, 9> type{};
    std::array<char, VEXIS_NAME_LEN + 1> text1{};
    std::array<char, VEXIS_NAME_LEN + 1> text2{};
    std::array<char, 65> text3{};
    std::array<int, VEXIS_MAX_DIMS> dims{};
    element_shape found;
    // Goes in as the room in dims and comes back as the number of dimensions of the element.
    int ndims = VEXIS_MAX_DIMS;
    check(Inqelm(&fd, element.c_str(), type.data(), &found.width, text1.data(), text2.data(),
                 text3.data(), &ndims, dims.data()),
          "element " + element);
    long long values = 1;
    // The bound on d keeps the loop inside dims whatever ndims comes back as. Dimensions 3 and 4
    // give 12 values, and no dimensions leave 1. The product is checked against the int limit at
    // each step, so the long long cannot overflow before the check.
    for (int d = 0; d < ndims && d < VEXIS_MAX_DIMS; ++d) {
        values *= dims[d];
        if (dims[d] < 1 || values > std::numeric_limits<int>::max()) {
            throw std::runtime_error(path + ": bad value dimensions of " + element);
        }
    }
    if (found.width < 1) {
        throw std::runtime_error(path + ": bad width of " + element);
    }
    found.values = static_cast<int>(values);
    return found;
}

int engine_container_reader::values_per_cell(const std::string& element) {
    return shape(element).values;
}

void engine_container_reader::read(const std::string& group, const std::string& element, int count,
                                   std::size_t bytes, void* buffer, bool text) {
    if (count <= 0) {
        return;
    }
    // The library takes the buffer length as an int, so a larger size is refused before the cast
    // below could change it.
    if (bytes > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        throw std::runtime_error(path + ": too much data in " + group + "/" + element);
    }
    std::array<int, 3 * VEXIS_MAX_DIMS> ranges{};
    // Three numbers go with each dimension. The first three become 1, count, 1, which selects
    // cells 1 to count in steps of 1, and the other dimensions stay at 1, 1, 1.
    ranges.fill(1);
    ranges[1] = count;
    const std::array<int, VEXIS_MAX_DIMS> order{1, 2, 3, 4, 5};
    int length = static_cast<int>(bytes);
    const int result = text ? Getels(&fd, group.c_str(), element.c_str(), ranges.data(),
                                     order.data(), &length, static_cast<char*>(buffer))
                            : Getelt(&fd, group.c_str(), element.c_str(), ranges.data(),
                                     order.data(), &length, buffer);
    check(result, "read " + group + "/" + element);
}

std::vector<std::string> engine_container_reader::texts(const std::string& group,
                                                        const std::string& element, int count) {
    const element_shape found = shape(element);
    // The loop below cuts the buffer into one text of found.width bytes per cell, which holds just
    // when a cell has a single value.
    if (found.values != 1) {
        throw std::runtime_error(path + ": " + element + " holds more than one text per cell");
    }
    const std::size_t cells = count > 0 ? static_cast<std::size_t>(count) : 0;
    std::vector<char> buffer(cells * static_cast<std::size_t>(found.width));
    read(group, element, count, buffer.size(), buffer.data(), true);
    std::vector<std::string> values;
    values.reserve(cells);
    for (std::size_t cell = 0; cell < cells; ++cell) {
        // Texts lie back to back without terminators: with a width of 20, the third cell starts at
        // byte 40.
        values.push_back(trimmed(buffer.data() + cell * found.width, found.width));
    }
    return values;
}

std::vector<int> engine_container_reader::integers(const std::string& group,
                                                   const std::string& element, int count) {
    const element_shape found = shape(element);
    // A count of 0 or below gives an empty vector, and read then returns without a library call.
    // The shape has been asked for by then, so an element the library cannot describe still
    // throws.
    std::vector<int> values((count > 0 ? static_cast<std::size_t>(count) : 0) * found.values);
    read(group, element, count, values.size() * sizeof(int), values.data(), false);
    return values;
}

std::vector<float> engine_container_reader::reals(const std::string& group,
                                                  const std::string& element, int count) {
    const element_shape found = shape(element);
    std::vector<float> values((count > 0 ? static_cast<std::size_t>(count) : 0) * found.values);
    read(group, element, count, values.size() * sizeof(float), values.data(), false);
    return values;
}
