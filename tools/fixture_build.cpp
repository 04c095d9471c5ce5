/*
 * Builds a container file from a JSON description in one ordered pass: elements first, then the
 * cells that name them, then groups with their attributes and data. Along the way build_container
 * remembers each element's shape and each cell's members, because the data section needs them to
 * check names and pack values. A data_writer walks the nested arrays of one element and sends each
 * innermost array to the library in one call. Problems found in the description are thrown as
 * exceptions whose text starts with the place in the JSON.
 */
#include "fixture_build.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>
#include <vector>

#include "fixture_library.h"
#include "vexis_authoring.h"

namespace fixture {

namespace {

using nlohmann::json;

// Never returns, so code after a failed check may rely on the checked condition. The message reads
// like: groups[0] (G): missing "cell".
[[noreturn]] void bad(const std::string& where, const std::string& what) {
    throw std::runtime_error(where + ": " + what);
}

// Rejects misspelled keys, which would otherwise be ignored silently. Missing keys are not noticed
// here; member reports them when a required one is looked up.
void allow_keys(const json& object, const std::string& where, std::set<std::string> keys) {
    if (!object.is_object()) {
        bad(where, "expected an object");
    }
    for (const auto& item : object.items()) {
        if (!keys.count(item.key())) {
            bad(where, "unknown key \"" + item.key() + "\"");
        }
    }
}

// Returns a reference into the caller's document, not a copy, so it is valid only while that
// document lives unchanged.
const json& member(const json& object, const std::string& where, const char* key) {
    auto found = object.find(key);
    if (found == object.end()) {
        bad(where, std::string("missing \"") + key + "\"");
    }
    return *found;
}

std::string text_member(const json& object, const std::string& where, const char* key) {
    const json& value = member(object, where, key);
    if (!value.is_string()) {
        bad(where, std::string("\"") + key + "\" must be a string");
    }
    return value.get<std::string>();
}

int int_value(const json& value, const std::string& where) {
    // The range is tested in 64 bits before narrowing, so 2147483648 is refused instead of
    // wrapping. A number written as 3.0 is a float in JSON terms and is refused too.
    if (!value.is_number_integer() || value.get<std::int64_t>() < INT_MIN ||
        value.get<std::int64_t>() > INT_MAX) {
        bad(where, "expected a 32-bit integer, got " + value.dump());
    }
    return static_cast<int>(value.get<std::int64_t>());
}

// Limits how many sizes there are but not their values, so a size of 0 gets through; data_writer
// treats it as a dimension without an upper limit.
std::vector<int> dims_member(const json& object, const std::string& where, int min_size) {
    const json& value = member(object, where, "dims");
    if (!value.is_array() || value.size() < static_cast<std::size_t>(min_size) ||
        value.size() > VEXIS_MAX_DIMS) {
        bad(where, "\"dims\" must be an array of " + std::to_string(min_size) + " to 5 sizes");
    }
    std::vector<int> dims;
    for (const json& size : value) {
        dims.push_back(int_value(size, where + " dims"));
    }
    return dims;
}

const json& array_member(const json& object, const char* key) {
    // Static, so the reference returned for an absent section stays valid after the call. Callers
    // then loop zero times, which makes all three top-level sections optional.
    static const json empty = json::array();
    auto found = object.find(key);
    if (found == object.end()) {
        return empty;
    }
    if (!found->is_array()) {
        bad(key, "expected an array");
    }
    return *found;
}

// The byte layout of one element within a cell. multi_valued is kept apart from values because an
// element with dims [1] also has one value, yet its JSON must be an array, while a scalar takes
// the bare value.
struct element_shape {
    char type;
    int width;
    bool multi_valued;
    std::size_t values;
};

// Writes one element's data of one group: the JSON array nest over the
// group's dimensions, one library call per innermost array.
class data_writer {
  public:
    // Keeps references and the handle pointer without copying, so the names, shape and dims must
    // outlive the writer. build_container creates one per element and drops it before they go
    // away.
    data_writer(int* fd, const std::string& group, const std::string& element,
                const element_shape& shape, const std::vector<int>& dims)
        : fd_(fd), group_(group), element_(element), shape_(shape), dims_(dims) {}

    // Recurses one level per group dimension. On entry, index holds the 1-based positions chosen
    // in the outer levels, so its size equals level. With dims [2, 3] and [[1, 2, 3], [4, 5, 6]],
    // the second inner array is written with the triples 2, 2, 1 and 1, 3, 1.
    void write(const json& nest, std::size_t level, std::vector<int>& index,
               const std::string& where) {
        if (!nest.is_array()) {
            bad(where, "expected an array over dimension " + std::to_string(level + 1));
        }
        bool last = level + 1 == dims_.size();
        // Size 0 marks a variable dimension and has no limit. Fewer entries than the size are
        // accepted, and no write is issued for the cells left out.
        if (dims_[level] != 0 && nest.size() > static_cast<std::size_t>(dims_[level])) {
            bad(where, "holds " + std::to_string(nest.size()) + " entries, more than the size " +
                           std::to_string(dims_[level]));
        }
        if (nest.size() > INT_MAX) {
            bad(where, "too many entries");
        }
        if (!last) {
            for (std::size_t i = 0; i < nest.size(); ++i) {
                index.push_back(static_cast<int>(i) + 1);
                write(nest[i], level + 1, index, where + "[" + std::to_string(i) + "]");
                index.pop_back();
            }
            return;
        }
        // With no entries the range would run from 1 to 0, so no call is made.
        if (nest.empty()) {
            return;
        }
        // The whole run is packed before the library is called, so a bad value anywhere in it
        // stops the run before any part is written.
        std::vector<char> buffer;
        for (std::size_t i = 0; i < nest.size(); ++i) {
            append_cell(nest[i], buffer, where + "[" + std::to_string(i) + "]");
        }
        std::vector<int> ranges(3 * VEXIS_MAX_DIMS, 1);
        // Outer dimensions are pinned to a single position each; the innermost one runs from 1 to
        // the entry count, and unused triples stay at 1, 1, 1.
        for (std::size_t d = 0; d < index.size(); ++d) {
            ranges[3 * d] = index[d];
            ranges[3 * d + 1] = index[d];
        }
        ranges[3 * level + 1] = static_cast<int>(nest.size());
        const int order[VEXIS_MAX_DIMS] = {1, 2, 3, 4, 5};
        check(Putelt(fd_, group_.c_str(), element_.c_str(), ranges.data(), order, buffer.data()),
              where + ": cannot write");
    }

  private:
    void append_cell(const json& leaf, std::vector<char>& buffer, const std::string& where) {
        if (!shape_.multi_valued) {
            append_value(leaf, buffer, where);
            return;
        }
        // The values of a cell are given as one flat array, whatever the element's dimensions:
        // dims [2, 3] take six values in a row, and a nested array of two rows is refused.
        if (!leaf.is_array() || leaf.size() != shape_.values) {
            bad(where, "expected an array of " + std::to_string(shape_.values) + " values");
        }
        for (const json& value : leaf) {
            append_value(value, buffer, where);
        }
    }

    void append_value(const json& value, std::vector<char>& buffer, const std::string& where) {
        std::size_t at = buffer.size();
        // Each value takes exactly width bytes, which keeps the values at even spacing. Integers
        // and reals copy 4 bytes, so build_container must set their width to 4.
        buffer.resize(at + shape_.width);
        if (shape_.type == VEXIS_INTEGER) {
            int number = int_value(value, where);
            std::memcpy(buffer.data() + at, &number, 4);
        } else if (shape_.type == VEXIS_REAL) {
            if (!value.is_number()) {
                bad(where, "expected a number, got " + value.dump());
            }
            // Whole numbers are accepted for reals as well; values with more precision than a
            // float holds are rounded.
            float number = value.get<float>();
            std::memcpy(buffer.data() + at, &number, 4);
        } else {
            if (!value.is_string()) {
                bad(where, "expected a string, got " + value.dump());
            }
            const std::string& text = value.get_ref<const std::string&>();
            // The length is counted in bytes of UTF-8, so an accented letter may take two of the
            // width. Longer text is refused, not cut.
            if (text.size() > static_cast<std::size_t>(shape_.width)) {
                bad(where, "the text \"" + text + "\" is longer than the width " +
                               std::to_string(shape_.width));
            }
            // Blanks first, then the text over them: "AB" with width 4 is stored as AB and two
            // blanks.
            std::memset(buffer.data() + at, ' ', shape_.width);
            std::memcpy(buffer.data() + at, text.data(), text.size());
        }
    }

    int* fd_;
    const std::string& group_;
    const std::string& element_;
    const element_shape& shape_;
    const std::vector<int>& dims_;
};

} // namespace

void build_container(const json& text, const std::string& path) {
    // Runs before the file is created, so an unknown top-level key leaves the path untouched.
    // Later checks run when the file already exists.
    allow_keys(text, "the description", {"elements", "cells", "groups"});
    open_file file = open_file::create(path);
    std::map<std::string, element_shape> shapes;
    std::map<std::string, std::vector<std::string>> cells;

    const json& elements = array_member(text, "elements");
    for (std::size_t i = 0; i < elements.size(); ++i) {
        std::string where = "elements[" + std::to_string(i) + "]";
        const json& element = elements[i];
        allow_keys(element, where, {"name", "type", "width", "dims"});
        std::string name = text_member(element, where, "name");
        where += " (" + name + ")";
        std::string type = text_member(element, where, "type");
        // Comparing the whole string guarantees exactly one letter, so type[0] below carries the
        // full type.
        if (type != "I" && type != "R" && type != "C") {
            bad(where, "\"type\" must be \"I\", \"R\" or \"C\"");
        }
        int width = 4;
        if (type == "C") {
            width = int_value(member(element, where, "width"), where + " width");
        } else if (element.contains("width")) {
            // An explicit width on a number is an error and not ignored, because numbers are
            // always packed as 4 bytes.
            bad(where, "\"width\" is for \"C\" elements only");
        }
        std::vector<int> dims;
        if (element.contains("dims")) {
            dims = dims_member(element, where, 1);
        }
        check(Vexdefelm(file.fd(), name.c_str(), type[0], width, static_cast<int>(dims.size()),
                        dims.data()),
              where);
        // Scalars keep the starting 1; dims [2, 3] give 6, the length append_cell demands of each
        // cell's array.
        std::size_t values = 1;
        for (int size : dims) {
            values *= static_cast<std::size_t>(size);
        }
        shapes[name] = {type[0], width, !dims.empty(), values};
    }

    const json& cell_list = array_member(text, "cells");
    for (std::size_t i = 0; i < cell_list.size(); ++i) {
        std::string where = "cells[" + std::to_string(i) + "]";
        const json& cell = cell_list[i];
        allow_keys(cell, where, {"name", "elements"});
        std::string name = text_member(cell, where, "name");
        where += " (" + name + ")";
        const json& members = member(cell, where, "elements");
        if (!members.is_array()) {
            bad(where, "\"elements\" must be an array of names");
        }
        std::vector<std::string> names;
        for (const json& entry : members) {
            if (!entry.is_string()) {
                bad(where, "\"elements\" must be an array of names");
            }
            names.push_back(entry.get<std::string>());
        }
        // Filled only after names is complete, since growing names could move its strings and
        // leave the pointers dangling.
        std::vector<const char*> pointers;
        for (const std::string& entry : names) {
            pointers.push_back(entry.c_str());
        }
        check(
            Vexdefcel(file.fd(), name.c_str(), static_cast<int>(pointers.size()), pointers.data()),
            where);
        cells[name] = names;
    }

    const json& groups = array_member(text, "groups");
    for (std::size_t i = 0; i < groups.size(); ++i) {
        std::string where = "groups[" + std::to_string(i) + "]";
        const json& group = groups[i];
        allow_keys(group, where, {"name", "cell", "dims", "attributes", "data"});
        std::string name = text_member(group, where, "name");
        where += " (" + name + ")";
        std::string cell = text_member(group, where, "cell");
        std::vector<int> dims = dims_member(group, where, 1);
        check(Vexdefgrp(file.fd(), name.c_str(), cell.c_str(), static_cast<int>(dims.size()),
                        dims.data()),
              where);
        // Creates the group's data before the attributes and element values below are written to
        // it.
        check(Vexcredat(file.fd(), name.c_str()), where);
        if (group.contains("attributes")) {
            // The contains check above is required: on a const JSON object, operator[] must not be
            // used with an absent key.
            const json& attributes = group["attributes"];
            if (!attributes.is_object()) {
                bad(where, "\"attributes\" must be an object of integers");
            }
            for (const auto& item : attributes.items()) {
                int value = int_value(item.value(), where + " attribute " + item.key());
                check(Putiat(file.fd(), name.c_str(), item.key().c_str(), &value),
                      where + " attribute " + item.key());
            }
        }
        if (group.contains("data")) {
            const json& data = group["data"];
            if (!data.is_object()) {
                bad(where, "\"data\" must be an object of element arrays");
            }
            const std::vector<std::string>& members = cells.at(cell);
            for (const auto& item : data.items()) {
                std::string element_where = where + " data of " + item.key();
                // Checked before writing, so that a wrong name is reported with its cell instead
                // of as a library error.
                if (std::find(members.begin(), members.end(), item.key()) == members.end()) {
                    bad(element_where, "the element is not in cell " + cell);
                }
                // Starts empty for each element, matching level 0 in the first write call.
                std::vector<int> index;
                data_writer writer(file.fd(), name, item.key(), shapes.at(item.key()), dims);
                writer.write(item.value(), 0, index, element_where);
            }
        }
    }
    file.close();
}

} // namespace fixture
