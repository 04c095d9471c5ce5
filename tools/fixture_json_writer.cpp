/*
 * Formats a JSON value recursively into one string. write first tries a flat value on a single
 * line through one_line; if it is not flat or does not fit, it opens the brackets and puts members
 * on lines of their own, except that a long array of scalars is packed into full lines. The used
 * argument carries the columns already taken on the current line, so each level can judge what
 * still fits.
 */
#include "fixture_json_writer.h"

#include <algorithm>

namespace fixture {

namespace {

using nlohmann::ordered_json;

constexpr std::size_t line_width = 100;

bool is_scalar(const ordered_json& value) {
    return !value.is_object() && !value.is_array();
}

bool is_scalar_array(const ordered_json& value) {
    return value.is_array() && std::all_of(value.begin(), value.end(), is_scalar);
}

// Scalars, arrays of scalars or of such arrays, and objects whose members
// are scalars or arrays of scalars: what may go on one line.
bool is_flat(const ordered_json& value) {
    if (is_scalar(value) || is_scalar_array(value)) {
        return true;
    }
    auto member_is_flat = [&](const ordered_json& item) {
        // In an array every item must itself be an array of scalars: [[1, 2], [3]] is flat, the
        // mixed [1, [2]] is not.
        return value.is_array() ? is_scalar_array(item) : is_scalar(item) || is_scalar_array(item);
    };
    return std::all_of(value.begin(), value.end(), member_is_flat);
}

std::string scalar_text(const ordered_json& value) {
    // With the replace handler, bytes that are not valid UTF-8 become the replacement character
    // instead of making dump throw.
    return value.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

std::string one_line(const ordered_json& value) {
    if (is_scalar(value)) {
        return scalar_text(value);
    }
    std::string text = value.is_array() ? "[" : "{";
    bool first = true;
    for (auto item = value.begin(); item != value.end(); ++item) {
        text += first ? "" : ", ";
        first = false;
        if (value.is_object()) {
            text += scalar_text(item.key()) + ": ";
        }
        text += one_line(*item);
    }
    return text + (value.is_array() ? "]" : "}");
}

void write(const ordered_json& value, std::size_t indent, std::size_t used, std::string& out) {
    if (is_flat(value)) {
        std::string line = one_line(value);
        if (used + line.size() <= line_width || is_scalar(value)) {
            out += line;
            return;
        }
    }
    // Reached by an empty value that missed the limit, for example 2 characters after 99 used
    // columns.
    if (value.empty()) {
        out += value.is_array() ? "[]" : "{}";
        return;
    }
    std::string inner(indent + 2, ' ');
    bool scalars = is_scalar_array(value);
    out += value.is_array() ? "[\n" : "{\n";
    if (scalars) {
        // A long array of scalars: as many per line as fit.
        std::string line = inner;
        for (auto item = value.begin(); item != value.end(); ++item) {
            std::string text = scalar_text(*item) + (std::next(item) == value.end() ? "" : ",");
            // The first test keeps an over-long item from leaving an empty line before it. The 1
            // is the separating space: 95 + 1 + 4 fits, 96 + 1 + 4 does not.
            if (line.size() > inner.size() && line.size() + 1 + text.size() > line_width) {
                out += line + "\n";
                line = inner;
            }
            line += (line.size() > inner.size() ? " " : "") + text;
        }
        out += line + "\n";
    } else {
        for (auto item = value.begin(); item != value.end(); ++item) {
            out += inner;
            // Where the current line begins in out. At indent 0 the key "name" makes used 2 + 8 =
            // 10.
            std::size_t start = out.size() - inner.size();
            if (value.is_object()) {
                out += scalar_text(item.key()) + ": ";
            }
            write(*item, indent + 2, out.size() - start, out);
            out += std::next(item) == value.end() ? "\n" : ",\n";
        }
    }
    out += std::string(indent, ' ') + (value.is_array() ? "]" : "}");
}

} // namespace

std::string pretty_text(const ordered_json& value) {
    std::string out;
    write(value, 0, 0, out);
    return out + "\n";
}

} // namespace fixture
