#include "saving/case_cell_writer.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iterator>
#include <numeric>
#include <span>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>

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

int text_width(const case_layout::element_def& element) {
    return element.width_set_by_file ? 0 : element.width;
}

// A run written by one container call holds at most this many cells, which
// bounds the buffer of a call.
constexpr std::size_t max_run_cells = 4096;

// Gathered texts, one after another in one buffer, so that gathering a
// cell copies its characters and allocates nothing per text.
struct text_values {
    std::string chars;
    // Where each text ends in `chars`.
    std::vector<std::size_t> ends;

    void push_back(std::string_view text) {
        chars.append(text);
        ends.push_back(chars.size());
    }
    void clear() {
        chars.clear();
        ends.clear();
    }
    // Views of the texts, valid until the next change.
    void view_into(std::vector<std::string_view>& views) const {
        views.clear();
        views.reserve(ends.size());
        std::size_t begin = 0;
        for (std::size_t end : ends) {
            views.emplace_back(chars.data() + begin, end - begin);
            begin = end;
        }
    }
};

// The gathered writes of one element, in the order they came: a cell and
// its values each. Of the texts, integers and reals only the element's kind
// is used.
struct element_writes {
    const case_layout::group_def* group = nullptr;
    const case_layout::element_def* element = nullptr;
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

// Writes the values of cells first..last, which `values` holds in cell order.
void write_run(vexis_file& file, const element_writes& writes, int first, int last,
               std::span<const std::string_view> values) {
    file.write_string_elements(std::string(writes.group->name), std::string(writes.element->name),
                               first, last, 1, text_width(*writes.element), values);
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
// is written from the gathered values where they are.
template <class Value>
void write_ascending_runs(vexis_file& file, const element_writes& writes,
                          const std::vector<Value>& values) {
    const std::vector<int>& cells = writes.cells;
    const std::size_t count = static_cast<std::size_t>(writes.element->count);
    for (std::size_t begin = 0; begin < cells.size();) {
        std::size_t end = begin + 1;
        while (end < cells.size() && end - begin < max_run_cells &&
               cells[end] == cells[end - 1] + 1) {
            ++end;
        }
        write_run(file, writes, cells[begin], cells[end - 1],
                  std::span<const Value>(values).subspan(begin * count, (end - begin) * count));
        begin = end;
    }
}

// Writes the gathered cells of one element in runs of consecutive cells; of
// several writes into one cell the last counts, as it would have unbatched.
template <class Value>
void write_runs(vexis_file& file, const element_writes& writes, const std::vector<Value>& values) {
    const std::vector<int>& cells = writes.cells;
    const std::size_t count = static_cast<std::size_t>(writes.element->count);
    if (std::adjacent_find(cells.begin(), cells.end(), std::greater_equal<int>()) == cells.end()) {
        write_ascending_runs(file, writes, values);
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
        run.reserve(std::min(order.size() - next, max_run_cells) * count);
        while (next < order.size() && static_cast<std::size_t>(last - first + 1) < max_run_cells) {
            std::size_t latest = next;
            while (latest + 1 < order.size() && cells[order[latest + 1]] == cells[order[next]]) {
                ++latest;
            }
            const int cell = cells[order[latest]];
            if (cell != last + 1) {
                break;
            }
            auto from = values.begin() + static_cast<std::ptrdiff_t>(order[latest] * count);
            run.insert(run.end(), from, from + static_cast<std::ptrdiff_t>(count));
            last = cell;
            next = latest + 1;
        }
        write_run(file, writes, first, last, std::span<const Value>(run));
    }
}

// Writes out the gathered cells of one element and forgets them, keeping the
// buffers for the element's next writes; `text_views` is room for views of
// gathered texts. After a failed write the save is rolled back and the
// gathered writes are dropped.
void write_element(vexis_file& file, element_writes& writes,
                   std::vector<std::string_view>& text_views) {
    switch (writes.element->type) {
    case case_layout::value_type::text:
        writes.texts.view_into(text_views);
        write_runs(file, writes, text_views);
        text_views.clear();
        break;
    case case_layout::value_type::integer:
        write_runs(file, writes, writes.ints);
        break;
    case case_layout::value_type::real:
        write_runs(file, writes, writes.floats);
        break;
    }
    writes.cells.clear();
    writes.texts.clear();
    writes.ints.clear();
    writes.floats.clear();
}

} // namespace

struct gathered_writes::store {
    explicit store(vexis_file& file) : file(file) {}

    element_writes& of(const case_layout::group_def& group,
                       const case_layout::element_def& element) {
        auto [found, added] = positions.try_emplace(element_key{&group, &element}, elements.size());
        if (added) {
            elements.emplace_back();
            elements.back().group = &group;
            elements.back().element = &element;
        }
        return elements[found->second];
    }

    // Writes out every element, in the order each was first written.
    void write_out_all() {
        for (element_writes& writes : elements) {
            write_element(file, writes, text_views);
        }
    }

    void write_out_one(const case_layout::group_def& group,
                       const case_layout::element_def& element) {
        auto found = positions.find(element_key{&group, &element});
        if (found == positions.end()) {
            return;
        }
        write_element(file, elements[found->second], text_views);
    }

    vexis_file& file;
    std::unordered_map<element_key, std::size_t, element_key_hash> positions;
    std::vector<element_writes> elements;
    std::vector<std::string_view> text_views;
};

namespace {

thread_local gathered_writes::store* active_store = nullptr;

gathered_writes::store* gathering(const vexis_file& file) {
    return active_store != nullptr && &active_store->file == &file ? active_store : nullptr;
}

} // namespace

gathered_writes::gathered_writes(vexis_file& file)
    : gathered(std::make_unique<store>(file)), outer(active_store) {
    active_store = gathered.get();
}

gathered_writes::~gathered_writes() {
    active_store = outer;
}

void write_out(vexis_file& file) {
    if (gathered_writes::store* store = gathering(file)) {
        store->write_out_all();
    }
}

void write_out(vexis_file& file, const case_layout::group_def& group,
               const case_layout::element_def& element) {
    if (gathered_writes::store* store = gathering(file)) {
        store->write_out_one(group, element);
    }
}

namespace {

template <class Value> auto& values_of(element_writes& writes) {
    if constexpr (std::is_same_v<Value, std::string>) {
        return writes.texts;
    } else if constexpr (std::is_same_v<Value, int>) {
        return writes.ints;
    } else {
        return writes.floats;
    }
}

// Adds a cell's values to the gathered writes of the file, if they are
// gathered; `append` puts them at the end of the element's values.
template <class Value, class Append>
bool gather(const vexis_file& file, const case_layout::group_def& group,
            const case_layout::element_def& element, int cell, std::size_t count, Append append) {
    check_count(group, element, count);
    gathered_writes::store* store = gathering(file);
    if (store == nullptr) {
        return false;
    }
    element_writes& writes = store->of(group, element);
    writes.cells.push_back(cell);
    append(values_of<Value>(writes));
    if (writes.cells.size() >= max_run_cells) {
        // Written out as it comes, so that what is gathered stays small.
        write_element(store->file, writes, store->text_views);
    }
    return true;
}

template <class Value> auto appended(const std::vector<Value>& values) {
    return [&values](auto& into) {
        if constexpr (std::is_same_v<Value, std::string>) {
            for (const std::string& value : values) {
                into.push_back(value);
            }
        } else {
            into.insert(into.end(), values.begin(), values.end());
        }
    };
}

template <class Value> auto pushed(const Value& value) {
    return [&value](auto& into) { into.push_back(value); };
}

} // namespace

void write_texts(vexis_file& file, const case_layout::group_def& group,
                 const case_layout::element_def& element, int cell,
                 const std::vector<std::string>& values) {
    if (!gather<std::string>(file, group, element, cell, values.size(), appended(values))) {
        file.write_string_elements(std::string(group.name), std::string(element.name), cell, cell,
                                   1, text_width(element), std::span<const std::string>(values));
    }
}

void write_ints(vexis_file& file, const case_layout::group_def& group,
                const case_layout::element_def& element, int cell, std::vector<int> values) {
    if (!gather<int>(file, group, element, cell, values.size(), appended(values))) {
        file.write_int_elements(std::string(group.name), std::string(element.name), cell, cell, 1,
                                std::move(values));
    }
}

void write_floats(vexis_file& file, const case_layout::group_def& group,
                  const case_layout::element_def& element, int cell, std::vector<float> values) {
    if (!gather<float>(file, group, element, cell, values.size(), appended(values))) {
        file.write_float_elements(std::string(group.name), std::string(element.name), cell, cell, 1,
                                  std::move(values));
    }
}

void write_text(vexis_file& file, const case_layout::group_def& group,
                const case_layout::element_def& element, int cell, const std::string& value) {
    if (!gather<std::string>(file, group, element, cell, 1, pushed(value))) {
        write_texts(file, group, element, cell, {value});
    }
}

void write_int(vexis_file& file, const case_layout::group_def& group,
               const case_layout::element_def& element, int cell, int value) {
    if (!gather<int>(file, group, element, cell, 1, pushed(value))) {
        write_ints(file, group, element, cell, {value});
    }
}

void write_float(vexis_file& file, const case_layout::group_def& group,
                 const case_layout::element_def& element, int cell, float value) {
    if (!gather<float>(file, group, element, cell, 1, pushed(value))) {
        write_floats(file, group, element, cell, {value});
    }
}

void write_n_group(vexis_file& file, const case_layout::group_def& group, int value) {
    file.set_int_attribute(std::string(group.name), std::string(case_layout::n_group_attribute),
                           value);
}

void write_table_group_sizes(vexis_file& file) {
    // The highest cells count the gathered writes too.
    write_out(file);
    for (const case_layout::group_def* group :
         {&case_layout::groups::tables, &case_layout::groups::numcolumns,
          &case_layout::groups::charcolumns}) {
        write_n_group(file, *group, file.get_maxdim_index(std::string(group->name)));
    }
}

} // namespace case_cell_writer
