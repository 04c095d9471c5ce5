// Copying the whole network of another open case into this one: every
// component, node and signal line of the source, shifted by an offset and
// joined again as in the source. The source is only read.
#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "model/case_file_layout.h"
#include "model/flumo_model.h"
#include "model/item_joints.h"

namespace {

// A source component by its kind and key text: names may repeat, keys of
// one kind do not.
using component_lookup = std::map<std::pair<flumo_type, std::string>, flumo_component*>;

std::pair<flumo_type, std::string> lookup_key(const flumo_component& component) {
    return {component.get_item_type(), component.get_key_as_string()};
}

flumo_component& copy_of(const component_lookup& copies, const flumo_component& source) {
    const auto found = copies.find(lookup_key(source));
    if (found == copies.end()) {
        throw std::out_of_range(source.get_complete_name_spec() +
                                " is not a component of the copied model");
    }
    return *found->second;
}

std::vector<float> shifted(const flumo_item& item, float dx, float dy) {
    std::vector<float> position = item.get_position();
    position.resize(std::max<std::size_t>(position.size(), 2), 0.0f);
    position[0] += dx;
    position[1] += dy;
    return position;
}

// A copied item is new, counts as changed throughout, and is disused when
// its source is.
void mark_copied(flumo_item& copy, const flumo_item& source) {
    copy.set_new(true);
    copy.set_modified(true);
    copy.set_disused(source.is_disused());
    for (flumo_property* property : copy.get_all_properties()) {
        property->set_modified(true);
    }
}

} // namespace

void flumo_model::copy_all_from_model(flumo_model& source, float dx, float dy) {
    if (&source == this) {
        throw std::invalid_argument("Cannot copy a model into itself");
    }
    dx = dx > 1e-6f ? dx : 0.0f;
    if (!(dy > 1e-6f)) {
        // Below the lowest physical component of this model.
        float lowest = 0.0f;
        bool any = false;
        for (auto& [key, component] : physical_components) {
            const std::vector<float> position = component.get_position();
            const float y = position.size() > 1 ? position[1] : 0.0f;
            lowest = any ? std::min(lowest, y) : y;
            any = true;
        }
        dy = lowest - 10.0f;
    }

    component_lookup copies;
    for (flumo_component* original : source.get_all_components()) {
        flumo_component& copy = add_component(original, shifted(*original, dx, dy));
        mark_copied(copy, *original);
        for (flumo_property* property : copy.get_all_properties()) {
            if (property->has_table()) {
                flumo_table& table = property->get_table();
                for (const std::string& column : table.get_descriptions()) {
                    table.set_key(column, unreferenced_key);
                }
            }
        }
        copies.emplace(lookup_key(*original), &copy);
    }

    for (auto& [key, original] : source.nodes) {
        flumo_node& copy = add_node(&original, shifted(original, dx, dy));
        mark_copied(copy, original);
        for (flumo_component* listed : original.get_connected_components()) {
            connect(copy_of(copies, *listed), listed->get_connect_point(original), copy);
        }
    }

    for (auto& [key, original] : source.signal_lines) {
        flumo_component* from = original.get_output_component();
        flumo_component* to = original.get_input_component();
        if (from == nullptr || to == nullptr) {
            throw std::out_of_range(original.get_complete_name_spec() +
                                    " of the copied model lacks an end");
        }
        flumo_component& from_copy = copy_of(copies, *from);
        flumo_component& to_copy = copy_of(copies, *to);
        const int from_point = original.get_output_connection_point();
        const int to_point = original.get_input_connection_point();
        const std::size_t lines_before = signal_lines.size();
        flumo_item& joined = connect(from_copy, from_point, to_copy, to_point);
        flumo_sig_line* line = &signal_lines.at(joined.get_key_as_string());
        // A second source line from one output channel to one destination is
        // a line of its own, not the first one again (connect then made no
        // line).
        if (signal_lines.size() == lines_before) {
            line = &add_linked_line(line->get_signal_line_type(), from_copy, from_point, to_copy,
                                    to_point);
        }
        line->set_disused(original.is_disused());
        take_free_sig_line_key(*line, original.get_key());
    }
}

void flumo_model::take_free_sig_line_key(flumo_sig_line& line, int key) {
    if (key < 1 || key > case_layout::max_key_number || key == line.get_key()) {
        return;
    }
    const std::string key_text =
        case_layout::make_key_text(case_layout::key_letter::signal_line, key);
    if (!signal_lines.contains(key_text) && !sig_line_keys.contains(key_text)) {
        rekey_sig_line(line, key);
    }
}

void flumo_model::rekey_sig_line(flumo_sig_line& line, int key) {
    const std::string old_key = line.get_key_as_string();
    auto entry = signal_lines.extract(old_key);
    line.set_comp_key(key);
    const std::string new_key = line.get_key_as_string();
    entry.key() = new_key;
    signal_lines.insert(std::move(entry));
    // The new key takes the old key's place in the list of line keys; a line
    // just made stands last there.
    sig_line_keys.replace_last(old_key, new_key);
    // The number is used now in this case: the counter must not hand it out
    // again.
    seq_counter = std::max(seq_counter, key);
}
