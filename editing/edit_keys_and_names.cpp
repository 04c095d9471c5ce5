// Key drawing, table-chain keys, the name checks, the existence of a signal
// line, and the small text helpers that the reader and the output reader use.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "editing/item_key_text.h"
#include "items/stored_name_form.h"
#include "model/case_file_layout.h"
#include "model/flumo_model.h"

std::string to_padded_decimal(int value, int width) {
    if (width <= 0) {
        return std::string();
    }
    std::string text(static_cast<std::size_t>(width), '0');
    long long rest = std::llabs(static_cast<long long>(value));
    int column = width - 1;
    for (; column >= 0 && rest > 0; --column) {
        text[static_cast<std::size_t>(column)] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    }
    if (value < 0 && column >= 0) {
        text[0] = '-';
    }
    return text;
}

namespace {

// Raises the counter until the key text made from it is not taken. Every
// attempt uses up a number; the counter is refused before it would pass the
// highest number a key text can hold.
template <typename Taken> std::string draw_key(char letter, int& counter, Taken taken) {
    while (true) {
        if (counter >= case_layout::max_key_number) {
            throw std::runtime_error("No key number is left in this case: the key counter has "
                                     "reached " +
                                     std::to_string(case_layout::max_key_number));
        }
        ++counter;
        std::string key = letter + to_padded_decimal(counter, 7);
        if (!taken(key)) {
            return key;
        }
    }
}

template <typename Map> std::string draw_key_for_map(const Map* items, char letter, int& counter) {
    if (items == nullptr) {
        throw std::invalid_argument("No key container given to draw a key for");
    }
    return draw_key(letter, counter,
                    [items](const std::string& key) { return items->find(key) != items->end(); });
}

} // namespace

std::string flumo_model::get_unique_key(const phys_comp_map* items, char letter, int& counter) {
    return draw_key_for_map(items, letter, counter);
}

std::string flumo_model::get_unique_key(const node_map* items, char letter, int& counter) {
    return draw_key_for_map(items, letter, counter);
}

std::string flumo_model::get_unique_key(const std::map<std::string, tabcol_meta_record>* items,
                                        char letter, int& counter) {
    return draw_key_for_map(items, letter, counter);
}

std::string flumo_model::get_unique_key(const std::map<std::string, int>* items, char letter,
                                        int& counter) {
    return draw_key_for_map(items, letter, counter);
}

std::string flumo_model::get_unique_key(std::vector<std::string> keys, char letter, int& counter) {
    return draw_key(letter, counter, [&keys](const std::string& key) {
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    });
}

std::string flumo_model::get_unique_key(const ordered_key_list* keys, char letter, int& counter) {
    if (keys == nullptr) {
        throw std::invalid_argument("No key container given to draw a key for");
    }
    return draw_key(letter, counter,
                    [keys](const std::string& key) { return keys->contains(key); });
}

std::string flumo_model::get_new_table_key(std::string description, flumo_table& table) {
    const char letter = table.get_table_type(description);
    // Where the drawn key was looked for is where it goes in.
    auto place = table_index.end();
    std::string key = draw_key(letter, seq_counter, [this, &place](const std::string& tried) {
        // Keys are drawn in rising order: one above every key in the index
        // goes in at its end without a search.
        if (table_index.empty() || table_index.rbegin()->first < tried) {
            place = table_index.end();
            return false;
        }
        place = table_index.lower_bound(tried);
        return place != table_index.end() && place->first == tried;
    });
    tabcol_meta_record record;
    record.next_key = unreferenced_key;
    record.size = 0;
    switch (letter) {
    case case_layout::key_letter::xy_table_chain:
        record.index = num_tables++;
        break;
    case case_layout::key_letter::number_column_chain:
        record.index = num_numcolumns++;
        break;
    case case_layout::key_letter::text_column_chain:
        record.index = num_charcolumns++;
        break;
    default:
        record.index = 0;
        break;
    }
    table_index.emplace_hint(place, key, record);
    return key;
}

bool flumo_model::check_name(const std::string& spec, const std::string& key) {
    // Names are compared as the case file gives them back: two that differ
    // only in trailing blanks or NULs would be one name once saved. A
    // physical component or node of the spec counts whatever its key, the
    // item being named included.
    const std::string stored = stored_name_form(spec);
    return physical_components.name_entry_of(stored) != nullptr ||
           control_components.has_spec_besides(stored, key) ||
           nodes.name_entry_of(stored) != nullptr || signal_lines.has_spec_besides(stored, key);
}

bool flumo_model::check_name(const std::string& spec) {
    // No key text is empty, so every indexed item counts.
    return check_name(spec, std::string());
}

bool flumo_model::sig_line_exists(flumo_sig_line& line) {
    return holds_sig_line(line);
}

bool flumo_model::sig_line_exists(const std::string& spec) {
    return signal_lines.has_spec(spec);
}

std::vector<std::string> flumo_model::split_keyword_list(std::string text) {
    const char delimiter = text.find('"') != std::string::npos ? '"' : ' ';
    // The pieces between delimiters, empty ones and single blanks left out.
    std::vector<std::string> keywords;
    const std::string_view all(text);
    for (std::size_t start = 0; start < all.size();) {
        std::size_t end = all.find(delimiter, start);
        if (end == std::string_view::npos) {
            end = all.size();
        }
        const std::string_view part = all.substr(start, end - start);
        if (!part.empty() && part != " ") {
            keywords.emplace_back(part);
        }
        start = end + 1;
    }
    return keywords;
}

std::string flumo_model::to_lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}
