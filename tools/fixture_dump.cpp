/*
 * Turns an open container into one ordered JSON object holding elements, cells and groups. The
 * three passes run in that order because the last needs what the first two collect: a group names
 * its cell, the cell lists its elements, and an element's type, width and dimensions tell how to
 * decode its bytes. For a group with data, each element is read whole into one buffer, which nest
 * splits by group dimension, cell_value by cell and leaf_value by single value.
 */
#include "fixture_dump.h"

#include <charconv>
#include <cstring>
#include <vector>

#include "fixture_library.h"
#include "vexis_authoring.h"

namespace fixture {

namespace {

using nlohmann::ordered_json;

// width is the byte size of one value, so a whole cell takes values() * width bytes. Empty dims
// mean a single value.
struct element_info {
    std::string name;
    char type;
    int width;
    std::vector<int> dims;

    // The product starts at 1, so an element without dimensions counts one value, while dims {3,
    // 2} count 6.
    std::size_t values() const {
        std::size_t count = 1;
        for (int size : dims) {
            count *= static_cast<std::size_t>(size);
        }
        return count;
    }
};

element_info inquire_element(int* fd, const std::string& name) {
    char type[17] = {}, text1[17], text2[17], text3[65];
    int size = 0;
    // Goes in as the length of dims; after the call it says how many entries of dims are copied.
    int ndims = VEXIS_MAX_DIMS;
    int dims[VEXIS_MAX_DIMS] = {};
    check(Inqelm(fd, name.c_str(), type, &size, text1, text2, text3, &ndims, dims),
          "element " + name);
    // Type texts other than INTEGER and REAL are treated as character data.
    element_info info{name,
                      std::strcmp(type, "INTEGER") == 0 ? VEXIS_INTEGER
                      : std::strcmp(type, "REAL") == 0  ? VEXIS_REAL
                                                        : VEXIS_CHAR,
                      size, std::vector<int>(dims, dims + ndims)};
    return info;
}

// The float as the shortest decimal that reads back as the same float.
double shortest(float value) {
    // Widening 0.1f directly would print as 0.10000000149011612; going through the text "0.1"
    // yields the double that prints as 0.1. to_chars adds no NUL, so written.ptr marks the end.
    char text[64];
    auto written = std::to_chars(text, text + sizeof text, value);
    double widened = 0;
    std::from_chars(text, written.ptr, widened);
    return widened;
}

ordered_json leaf_value(const element_info& element, const char* at) {
    if (element.type == VEXIS_INTEGER) {
        int number;
        // memcpy, because a value may start at a byte offset that is not aligned for an int.
        std::memcpy(&number, at, 4);
        return number;
    }
    if (element.type == VEXIS_REAL) {
        float number;
        std::memcpy(&number, at, 4);
        return shortest(number);
    }
    return trimmed(at, element.width);
}

// The element's own dimensions are not nested: dims {3, 2} give one flat array of 6 values. Dims
// {1} still give an array, no dimensions the bare value.
ordered_json cell_value(const element_info& element, const char* at) {
    if (element.dims.empty()) {
        return leaf_value(element, at);
    }
    ordered_json values = ordered_json::array();
    for (std::size_t i = 0; i < element.values(); ++i) {
        values.push_back(leaf_value(element, at + i * element.width));
    }
    return values;
}

// The nest of arrays over the group's dimensions from `level` on, for the
// cells that start at `cell` in the buffer.
ordered_json nest(const element_info& element, const std::vector<int>& sizes, std::size_t level,
                  const char* buffer, std::size_t cell) {
    // Cells spanned by one step at this level, with the last dimension varying fastest. For sizes
    // {2, 3}, level 0 has stride 3, so its second entry starts at cell 3. Needs level <
    // sizes.size().
    std::size_t stride = 1;
    for (std::size_t d = level + 1; d < sizes.size(); ++d) {
        stride *= static_cast<std::size_t>(sizes[d]);
    }
    ordered_json entries = ordered_json::array();
    std::size_t cell_bytes = element.values() * element.width;
    for (int i = 0; i < sizes[level]; ++i) {
        std::size_t at = cell + i * stride;
        // Positions stay in cells through the recursion and become byte offsets only at the
        // innermost level.
        entries.push_back(level + 1 == sizes.size() ? cell_value(element, buffer + at * cell_bytes)
                                                    : nest(element, sizes, level + 1, buffer, at));
    }
    return entries;
}

} // namespace

ordered_json dump_container(const std::string& path) {
    open_file file = open_file::read(path);
    int* fd = file.fd();
    ordered_json text = ordered_json::object();
    std::map<std::string, element_info> elements;

    ordered_json element_list = ordered_json::array();
    char name[VEXIS_NAME_LEN + 1];
    for (int i = 0; Vexinqelmdef(fd, i, name) == 0; ++i) {
        element_info info = inquire_element(fd, name);
        ordered_json entry = {{"name", info.name}, {"type", std::string(1, info.type)}};
        if (info.type == VEXIS_CHAR) {
            entry["width"] = info.width;
        }
        if (!info.dims.empty()) {
            entry["dims"] = info.dims;
        }
        element_list.push_back(entry);
        elements[info.name] = info;
    }
    text["elements"] = element_list;

    ordered_json cell_list = ordered_json::array();
    std::map<std::string, std::vector<std::string>> cells;
    for (int i = 0; Vexinqceldef(fd, i, name) == 0; ++i) {
        // Starts as the number of 17-byte name slots in the buffer, then bounds the loop over the
        // names returned.
        int count = 1000;
        std::vector<char> names(17 * count + 1, '\0');
        check(Inqcel3(fd, name, &count, names.data()), std::string("cell ") + name);
        std::vector<std::string> members;
        for (int m = 0; m < count; ++m) {
            members.push_back(trimmed(names.data() + 17 * m, VEXIS_NAME_LEN));
        }
        cell_list.push_back({{"name", name}, {"elements", members}});
        cells[name] = members;
    }
    text["cells"] = cell_list;

    ordered_json group_list = ordered_json::array();
    char cell_name[VEXIS_NAME_LEN + 1];
    for (int rc = Inqfst(fd, name, cell_name); rc == 0; rc = Inqnxt(fd, name, cell_name)) {
        std::string group = name;
        char padded_cell[VEXIS_NAME_LEN + 1];
        int ndims = VEXIS_MAX_DIMS;
        int dims[VEXIS_MAX_DIMS] = {}, order[VEXIS_MAX_DIMS];
        check(Inqgrp(fd, group.c_str(), padded_cell, &ndims, dims, order), "group " + group);
        // Must equal a key of cells exactly, since cells.at throws for an unknown name.
        std::string cell = trimmed(padded_cell, VEXIS_NAME_LEN);
        ordered_json entry = {
            {"name", group}, {"cell", cell}, {"dims", std::vector<int>(dims, dims + ndims)}};
        ordered_json attributes = ordered_json::object();
        char attribute[VEXIS_NAME_LEN + 1];
        int value = 0;
        for (int i = 0; Vexinqiat(fd, group.c_str(), i, attribute, &value) == 0; ++i) {
            attributes[attribute] = value;
        }
        if (!attributes.empty()) {
            entry["attributes"] = attributes;
        }
        int highest = 0;
        if (Inqmxi(fd, group.c_str(), &highest) == 0) {
            std::vector<int> sizes(dims, dims + ndims);
            // The last dimension takes its length from the highest index instead of the declared
            // size: dims {3, 0} with highest 5 give sizes {3, 5} and 15 cells.
            sizes.back() = highest;
            std::size_t cell_count = 1;
            for (int size : sizes) {
                cell_count *= static_cast<std::size_t>(size);
            }
            // Three slots per dimension, with the size in the middle one: sizes {3, 5} give 1, 3,
            // 1, 1, 5, 1. The slots left over stay 1.
            std::vector<int> ranges(3 * VEXIS_MAX_DIMS, 1);
            for (int d = 0; d < ndims; ++d) {
                ranges[3 * d + 1] = sizes[d];
            }
            ordered_json data = ordered_json::object();
            for (const std::string& member : cells.at(cell)) {
                const element_info& element = elements.at(member);
                std::size_t bytes = cell_count * element.values() * element.width;
                // The extra byte is not counted in buflen and keeps the vector non-empty when
                // there are no cells.
                std::vector<char> buffer(bytes + 1);
                int buflen = static_cast<int>(bytes);
                check(Getelt(fd, group.c_str(), member.c_str(), ranges.data(), order, &buflen,
                             buffer.data()),
                      "group " + group + " element " + member);
                data[member] = nest(element, sizes, 0, buffer.data(), 0);
            }
            entry["data"] = data;
        }
        group_list.push_back(entry);
    }
    text["groups"] = group_list;
    // Closed explicitly so that a failure throws; the destructor, which covers the exceptions
    // above, ignores the result.
    file.close();
    return text;
}

} // namespace fixture
