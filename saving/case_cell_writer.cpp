#include "saving/case_cell_writer.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <numeric>
#include <span>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "model/case_element_reader.h"

namespace case_cell_writer {

namespace {

// Every writer writes exactly the element's count of values; anything else
// is a fault of the writer, refused before the file is touched.
void check_count(const case_layout::group_def& group, const case_layout::element_def& element,
                 std::size_t values) {
    if (values != static_cast<std::size_t>(element.count)) {
        throw std::logic_error(std::string(group.name) + "/" + std::string(element.name) +
                               " takes " + std::to_string(element.count) + " values, not " +
                               std::to_string(values));
    }
}

// The width that the element's texts are padded to in the file.
std::size_t padded_width(vexis_file& file, const case_layout::element_def& element) {
    const int width = element.width_set_by_file ? file.get_element_size(std::string(element.name))
                                                : element.width;
    if (width <= 0) {
        throw std::runtime_error("write_string_elements(): invalid string width");
    }
    return static_cast<std::size_t>(width);
}

// A run written by one container call holds at most this many cells, which
// bounds the buffer of a call.
constexpr std::size_t max_run_cells = 4096;

// Gathered texts, each padded with blanks to the element's width and laid
// after the one before, as the file holds them: a run of cells goes to the
// file as it was gathered, and gathering allocates nothing per text.
struct text_values {
    std::string chars;

    // Appends the cell's texts; a text longer than the width is refused.
    template <class Text> void append(std::span<const Text> texts, std::size_t width) {
        const std::size_t start = chars.size();
        chars.resize(start + texts.size() * width, ' ');
        char* at = chars.data() + start;
        for (const Text& text : texts) {
            const std::string_view view(text);
            if (view.size() > width) {
                chars.resize(start);
                throw std::runtime_error(too_long_text);
            }
            // Most texts of a save are one letter (statuses, input fields).
            if (view.size() == 1) {
                *at = view.front();
            } else if (!view.empty()) {
                std::memcpy(at, view.data(), view.size());
            }
            at += width;
        }
    }
    void clear() { chars.clear(); }
};

// The gathered writes of one element, in the order they came: a cell and
// its values each. Of the texts, integers and reals only the element's kind
// is used.
struct element_writes {
    const case_layout::group_def* group = nullptr;
    const case_layout::element_def* element = nullptr;
    // Of a text element, the width its texts are padded to.
    std::size_t text_width = 0;
    std::vector<int> cells;
    text_values texts;
    std::vector<int> ints;
    std::vector<float> floats;
};

struct element_key {
    const case_layout::group_def* group;
    const case_layout::element_def* element;
    bool operator==(const element_key&) const = default;
};

struct element_key_hash {
    std::size_t operator()(const element_key& key) const {
        return std::hash<const void*>()(key.group) * 31 + std::hash<const void*>()(key.element);
    }
};

// Writes the values of cells first..last, which `values` holds in cell order
// (of a text element, its padded characters).
void write_run(vexis_file& file, const element_writes& writes, int first, int last,
               std::span<const char> values) {
    file.write_text_block(std::string(writes.group->name), std::string(writes.element->name), first,
                          last, static_cast<int>(writes.text_width),
                          std::string_view(values.data(), values.size()));
}
void write_run(vexis_file& file, const element_writes& writes, int first, int last,
               std::span<const int> values) {
    file.write_int_elements(std::string(writes.group->name), std::string(writes.element->name),
                            first, last, 1, values);
}
void write_run(vexis_file& file, const element_writes& writes, int first, int last,
               std::span<const float> values) {
    file.write_float_elements(std::string(writes.group->name), std::string(writes.element->name),
                              first, last, 1, values);
}

// Cells that came in ascending order, each once (the usual case): each run
// is written from the gathered values where they are. Each cell has `stride`
// values.
template <class Value>
void write_ascending_runs(vexis_file& file, const element_writes& writes,
                          std::span<const Value> values, std::size_t stride) {
    const std::vector<int>& cells = writes.cells;
    for (std::size_t begin = 0; begin < cells.size();) {
        std::size_t end = begin + 1;
        while (end < cells.size() && end - begin < max_run_cells &&
               cells[end] == cells[end - 1] + 1) {
            ++end;
        }
        write_run(file, writes, cells[begin], cells[end - 1],
                  values.subspan(begin * stride, (end - begin) * stride));
        begin = end;
    }
}

// Writes the gathered cells of one element in runs of consecutive cells; of
// several writes into one cell the last counts, as it would have unbatched.
template <class Value>
void write_runs(vexis_file& file, const element_writes& writes, std::span<const Value> values,
                std::size_t stride) {
    const std::vector<int>& cells = writes.cells;
    if (std::adjacent_find(cells.begin(), cells.end(), std::greater_equal<int>()) == cells.end()) {
        write_ascending_runs(file, writes, values, stride);
        return;
    }
    std::vector<std::size_t> order(cells.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    if (!std::is_sorted(cells.begin(), cells.end())) {
        std::stable_sort(order.begin(), order.end(),
                         [&cells](std::size_t a, std::size_t b) { return cells[a] < cells[b]; });
    }
    std::size_t next = 0;
    while (next < order.size()) {
        const int first = cells[order[next]];
        int last = first - 1;
        std::vector<Value> run;
        run.reserve(std::min(order.size() - next, max_run_cells) * stride);
        while (next < order.size() && static_cast<std::size_t>(last - first + 1) < max_run_cells) {
            std::size_t latest = next;
            while (latest + 1 < order.size() && cells[order[latest + 1]] == cells[order[next]]) {
                ++latest;
            }
            const int cell = cells[order[latest]];
            if (cell != last + 1) {
                break;
            }
            const auto from = values.subspan(order[latest] * stride, stride);
            run.insert(run.end(), from.begin(), from.end());
            last = cell;
            next = latest + 1;
        }
        write_run(file, writes, first, last, std::span<const Value>(run));
    }
}

// Writes out the gathered cells of one element and forgets them, keeping the
// buffers for the element's next writes. After a failed write the save is
// rolled back and the gathered writes are dropped.
void write_element(vexis_file& file, element_writes& writes) {
    const std::size_t count = static_cast<std::size_t>(writes.element->count);
    switch (writes.element->type) {
    case case_layout::value_type::text:
        write_runs(file, writes, std::span<const char>(writes.texts.chars),
                   count * writes.text_width);
        break;
    case case_layout::value_type::integer:
        write_runs(file, writes, std::span<const int>(writes.ints), count);
        break;
    case case_layout::value_type::real:
        write_runs(file, writes, std::span<const float>(writes.floats), count);
        break;
    }
    writes.cells.clear();
    writes.texts.clear();
    writes.ints.clear();
    writes.floats.clear();
}

} // namespace

struct cell_writes::store {
    explicit store(vexis_file& file) : file(file) {}

    element_writes& of(const case_layout::group_def& group,
                       const case_layout::element_def& element) {
        // Most writes find their element in a small table by its addresses,
        // without a hash; the map holds every element. The table belongs to
        // this store, so to one save, and names only elements of the map.
        recent_element& recent = recently[recent_slot(group, element)];
        if (recent.group == &group && recent.element == &element) {
#ifndef NDEBUG
            const auto plain = positions.find(element_key{&group, &element});
            if (plain == positions.end() || plain->second != recent.position) {
                throw std::logic_error("The recent elements of a save's writes lost their map");
            }
#endif
            return elements[recent.position];
        }
        auto [found, added] = positions.try_emplace(element_key{&group, &element}, elements.size());
        if (added) {
            elements.emplace_back();
            elements.back().group = &group;
            elements.back().element = &element;
            if (element.type == case_layout::value_type::text) {
                elements.back().text_width = padded_width(file, element);
            }
        }
        recent = {&group, &element, found->second};
        return elements[found->second];
    }

    // Adds a cell's values to the gathered writes of its element.
    template <class Value>
    void gather(const case_layout::group_def& group, const case_layout::element_def& element,
                int cell, std::span<const Value> values) {
        check_count(group, element, values.size());
        element_writes& writes = of(group, element);
        if constexpr (std::is_same_v<Value, std::string>) {
            writes.texts.append(values, writes.text_width);
        } else if constexpr (std::is_same_v<Value, int>) {
            writes.ints.insert(writes.ints.end(), values.begin(), values.end());
        } else {
            writes.floats.insert(writes.floats.end(), values.begin(), values.end());
        }
        writes.cells.push_back(cell);
        if (writes.cells.size() >= max_run_cells) {
            // Written out as it comes, so that what is gathered stays small.
            write_element(file, writes);
        }
    }

    // Writes out every element, in the order each was first written.
    void write_out_all() {
        for (element_writes& writes : elements) {
            write_element(file, writes);
        }
    }

    void write_out_one(const case_layout::group_def& group,
                       const case_layout::element_def& element) {
        auto found = positions.find(element_key{&group, &element});
        if (found == positions.end()) {
            return;
        }
        write_element(file, elements[found->second]);
    }

    struct recent_element {
        const case_layout::group_def* group = nullptr;
        const case_layout::element_def* element = nullptr;
        std::size_t position = 0;
    };
    static constexpr std::size_t recent_slots = 256;
    static std::size_t recent_slot(const case_layout::group_def& group,
                                   const case_layout::element_def& element) {
        // Definitions lie apart by at least their size.
        const auto at = [](const auto& definition) {
            return reinterpret_cast<std::uintptr_t>(&definition) / sizeof(definition);
        };
        return (at(element) + at(group) * 31) % recent_slots;
    }

    vexis_file& file;
    std::unordered_map<element_key, std::size_t, element_key_hash> positions;
    std::vector<element_writes> elements;
    std::array<recent_element, recent_slots> recently{};
};

cell_writes::cell_writes(vexis_file& file) : gathered(std::make_unique<store>(file)) {}

cell_writes::~cell_writes() = default;

void cell_writes::add(const case_layout::group_def& group, const case_layout::element_def& element,
                      int cell, std::span<const std::string> values) {
    gathered->gather(group, element, cell, values);
}

void cell_writes::add(const case_layout::group_def& group, const case_layout::element_def& element,
                      int cell, std::span<const int> values) {
    gathered->gather(group, element, cell, values);
}

void cell_writes::add(const case_layout::group_def& group, const case_layout::element_def& element,
                      int cell, std::span<const float> values) {
    gathered->gather(group, element, cell, values);
}

std::vector<int> cell_writes::read_ints(const case_layout::group_def& group,
                                        const case_layout::element_def& element, int first_cell,
                                        int last_cell) {
    gathered->write_out_one(group, element);
    return case_element_reader::read_ints(gathered->file, group, element, first_cell, last_cell);
}

std::vector<float> cell_writes::read_floats(const case_layout::group_def& group,
                                            const case_layout::element_def& element, int first_cell,
                                            int last_cell) {
    gathered->write_out_one(group, element);
    return case_element_reader::read_floats(gathered->file, group, element, first_cell, last_cell);
}

std::vector<std::string> cell_writes::read_texts(const case_layout::group_def& group,
                                                 const case_layout::element_def& element,
                                                 int first_cell, int last_cell) {
    gathered->write_out_one(group, element);
    return case_element_reader::read_texts(gathered->file, group, element, first_cell, last_cell);
}

int cell_writes::highest_cell(const case_layout::group_def& group) {
    // Any element's cells count.
    return written_out().get_maxdim_index(std::string(group.name));
}

vexis_file& cell_writes::written_out() {
    gathered->write_out_all();
    return gathered->file;
}

void write_texts(cell_writes& writes, const case_layout::group_def& group,
                 const case_layout::element_def& element, int cell,
                 std::span<const std::string> values) {
    writes.add(group, element, cell, values);
}

void write_ints(cell_writes& writes, const case_layout::group_def& group,
                const case_layout::element_def& element, int cell, std::span<const int> values) {
    writes.add(group, element, cell, values);
}

void write_floats(cell_writes& writes, const case_layout::group_def& group,
                  const case_layout::element_def& element, int cell,
                  std::span<const float> values) {
    writes.add(group, element, cell, values);
}

void write_texts(cell_writes& writes, const case_layout::group_def& group,
                 const case_layout::element_def& element, int cell,
                 const std::vector<std::string>& values) {
    writes.add(group, element, cell, std::span<const std::string>(values));
}

void write_ints(cell_writes& writes, const case_layout::group_def& group,
                const case_layout::element_def& element, int cell, std::vector<int> values) {
    writes.add(group, element, cell, std::span<const int>(values));
}

void write_floats(cell_writes& writes, const case_layout::group_def& group,
                  const case_layout::element_def& element, int cell, std::vector<float> values) {
    writes.add(group, element, cell, std::span<const float>(values));
}

void write_text(cell_writes& writes, const case_layout::group_def& group,
                const case_layout::element_def& element, int cell, const std::string& value) {
    writes.add(group, element, cell, std::span<const std::string>(&value, 1));
}

void write_int(cell_writes& writes, const case_layout::group_def& group,
               const case_layout::element_def& element, int cell, int value) {
    writes.add(group, element, cell, std::span<const int>(&value, 1));
}

void write_float(cell_writes& writes, const case_layout::group_def& group,
                 const case_layout::element_def& element, int cell, float value) {
    writes.add(group, element, cell, std::span<const float>(&value, 1));
}

void write_n_group(cell_writes& writes, const case_layout::group_def& group, int value) {
    // An attribute, not a cell: nothing gathered stands before it.
    writes.gathered->file.set_int_attribute(std::string(group.name),
                                            std::string(case_layout::n_group_attribute), value);
}

void write_table_group_sizes(cell_writes& writes) {
    for (const case_layout::group_def* group :
         {&case_layout::groups::tables, &case_layout::groups::numcolumns,
          &case_layout::groups::charcolumns}) {
        // The highest cells count the gathered writes too.
        write_n_group(writes, *group, writes.highest_cell(*group));
    }
}

} // namespace case_cell_writer
