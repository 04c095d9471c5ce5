// The messages of the computations, read from the message groups of the
// output file and handed to the items they name.
#include <stdexcept>

#include "model/flumo_model.h"

namespace {

constexpr int message_width = 256;
constexpr int message_class_width = 1;
constexpr int key_width = 8;

// The messages of one item without those of `removed`, which were appended
// to it in this order (other messages may lie between them).
std::vector<flumo_message> without(const std::vector<flumo_message>& messages,
                                   const std::vector<flumo_message>& removed) {
    std::vector<flumo_message> kept;
    std::size_t next = 0;
    for (const flumo_message& message : messages) {
        if (next < removed.size() && message.text == removed[next].text &&
            message.type == removed[next].type && message.time == removed[next].time) {
            ++next;
        } else {
            kept.push_back(message);
        }
    }
    return kept;
}

} // namespace

void flumo_model::load_steady_messages() {
    if (steady_messages_pending) {
        load_message("STEADY_MESSAGE");
        steady_messages_pending = false;
    }
}

void flumo_model::load_unsteady_messages() {
    if (unsteady_messages_pending) {
        load_message("UNSTEADY_MESSAGE");
        unsteady_messages_pending = false;
    }
}

void flumo_model::load_message(std::string group) {
    const int cells = output_file.get_maxdim_index(group);
    if (cells < 0) {
        throw std::runtime_error(group + " has a negative cell count: " + std::to_string(cells));
    }
    const auto count = static_cast<std::size_t>(cells);
    std::vector<std::string> texts(count), classes(count), keys(count);
    std::vector<float> times(count);
    if (cells > 0) {
        output_file.get_string_element(group, "Message", 1, cells, 1, message_width, texts);
        output_file.get_string_element(group, "Message_class", 1, cells, 1, message_class_width,
                                       classes);
        output_file.get_string_element(group, "Message_comp_key", 1, cells, 1, key_width, keys);
        output_file.get_float_element(group, "Time", 1, cells, 1, times);
    }

    // The group is read whole: its messages now replace those an earlier
    // load of the same group gave (after a new computation run).
    forget_loaded_messages(group);
    std::vector<std::pair<flumo_item*, flumo_message>>& loaded = loaded_messages[group];
    for (std::size_t row = 0; row < count; ++row) {
        flumo_item* item = nullptr;
        if (auto found = physical_components.find(keys[row]); found != physical_components.end()) {
            item = &found->second;
        } else if (auto control = control_components.find(keys[row]);
                   control != control_components.end()) {
            item = &control->second;
        } else if (auto node = nodes.find(keys[row]); node != nodes.end()) {
            item = &node->second;
        }
        if (item == nullptr) {
            continue;
        }
        const flumo_message message{texts[row], classes[row].empty() ? '\0' : classes[row][0],
                                    times[row]};
        item->add_message(message.text, message.type, message.time);
        loaded.emplace_back(item, message);
    }
}

void flumo_model::forget_loaded_messages(const std::string& group) {
    std::vector<std::pair<flumo_item*, flumo_message>>& loaded = loaded_messages[group];
    std::map<flumo_item*, std::vector<flumo_message>> earlier;
    for (const auto& [item, message] : loaded) {
        earlier[item].push_back(message);
    }
    for (const auto& [item, removed] : earlier) {
        const std::vector<flumo_message> kept = without(item->get_all_messages(), removed);
        item->clear_messages();
        for (const flumo_message& message : kept) {
            item->add_message(message.text, message.type, message.time);
        }
    }
    loaded.clear();
}
