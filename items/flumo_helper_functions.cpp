/*
 * Turns a tab-separated template text into a map from a description to either one value or the
 * rows of a table, and supplies the line splitter and a row-to-column helper. load_template checks
 * the path, reads the whole content, cleans each line and hands the lines in file order to a
 * template_reader. The reader carries the open table's name and rows from line to line, so order
 * matters: a table reaches the map only when its end marker is read.
 */
#include "items/flumo_helper_functions.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "container/regular_file.h"

namespace {

constexpr std::string_view utf8_byte_order_mark = "\xEF\xBB\xBF";
constexpr std::string_view table_end_marker = "END_TABLE";
constexpr std::string_view table_start_suffix = "TABLE";

bool opens_table(const std::string& field) {
    return field.size() >= table_start_suffix.size() &&
           std::string_view(field).substr(field.size() - table_start_suffix.size()) ==
               table_start_suffix;
}

// State of the reader between lines.
struct template_reader {
    flumo_prop_template_map entries;
    std::string table_name;
    std::vector<std::vector<std::string>> rows;
    bool in_block = false;

    void read_line(const std::string& line) {
        std::vector<std::string> fields = flumo_helper_functions::split(line, '\t');
        if (fields.empty()) {
            return; // an empty line says nothing
        }
        const std::string& first = fields.front();
        // Tested before opens_table, because "END_TABLE" itself ends in "TABLE" and would
        // otherwise open a new block.
        if (first == table_end_marker) {
            // The first table of a name stays; the rows of a later one with the same name are
            // dropped.
            if (entries.count(table_name) == 0) {
                entries.emplace(table_name, flumo_prop_template{"", rows});
            }
            rows.clear();
            in_block = false;
        } else if (opens_table(first)) {
            in_block = true;
            // "Curve:TABLE" gives the name "Curve". Without a colon, find returns npos and the
            // whole field is the name.
            table_name = first.substr(0, first.find(':'));
        } else if (in_block) {
            rows.push_back(std::move(fields));
        } else if (fields.size() >= 2) {
            // A single-field scalar line has no value and is skipped.
            entries.emplace(first, flumo_prop_template{fields[1], {}});
        }
    }
};

} // namespace

// Empty pieces in the middle are kept, so columns hold their places: "a\t\tb" split at tabs gives
// "a", "" and "b", while "a\t" gives just "a".
std::vector<std::string> flumo_helper_functions::split(const std::string& text, char delimiter) {
    std::vector<std::string> pieces;
    std::istringstream stream(text);
    std::string piece;
    while (std::getline(stream, piece, delimiter)) {
        pieces.push_back(piece);
    }
    return pieces;
}

flumo_prop_template_map flumo_helper_functions::load_template(const std::string& path) {
    if (!std::filesystem::exists(path)) {
        throw std::invalid_argument(path + " does not exit");
    }
    const regular_file_reader file(path);
    if (!file.refusal().empty()) {
        throw std::invalid_argument(file.refusal());
    }
    std::string content;
    if (!file.read_all(content)) {
        // What could not be read says nothing.
        return {};
    }
    std::istringstream lines(content);
    template_reader reader;
    std::string line;
    bool first_line = true;
    while (std::getline(lines, line)) {
        // getline cuts at the line feed only, so a line ending in CR LF still carries its carriage
        // return, which would stick to the last field.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // A mark left in place would become part of the first field, and that description would
        // not match.
        if (first_line &&
            std::string_view(line).substr(0, utf8_byte_order_mark.size()) == utf8_byte_order_mark) {
            line.erase(0, utf8_byte_order_mark.size());
        }
        first_line = false;
        reader.read_line(line);
    }
    // The map is a member of reader, not a local variable, so without the move it would be copied.
    return std::move(reader.entries);
}

std::vector<std::vector<std::string>>
transpose_rows(const std::vector<std::vector<std::string>>& rows) {
    if (rows.empty()) {
        return {};
    }
    const std::size_t column_count = rows.front().size();
    std::vector<std::vector<std::string>> columns(column_count,
                                                  std::vector<std::string>(rows.size()));
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // With three cells in the first row and two in row r, reach is 2 and columns[2][r] keeps
        // the empty string it was built with.
        const std::size_t reach = std::min(rows[r].size(), column_count);
        for (std::size_t k = 0; k < reach; ++k) {
            columns[k][r] = rows[r][k];
        }
    }
    return columns;
}
