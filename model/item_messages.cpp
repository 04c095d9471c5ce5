// The messages of the computations, read from the message groups of the
// output file and handed to the items they name.
#include <algorithm>
#include <map>
#include <memory>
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
    // Read a block of cells at a time, and only the messages of the model's
    // items kept: what is held does not grow with the count the file
    // claims.
    constexpr int block_cells = 4096;
    std::vector<std::pair<std::shared_ptr<flumo_item>, flumo_message>> found;
    std::vector<std::string> texts, classes, keys;
    std::vector<float> times;
    for (int first = 1; first <= cells; first += block_cells) {
        const int last = first + std::min(block_cells - 1, cells - first);
        const auto count = static_cast<std::size_t>(last - first + 1);
        texts.assign(count, std::string());
        classes.assign(count, std::string());
        keys.assign(count, std::string());
        times.assign(count, 0.0f);
        output_file.get_string_element(group, "Message", first, last, 1, message_width, texts);
        output_file.get_string_element(group, "Message_class", first, last, 1, message_class_width,
                                       classes);
        output_file.get_string_element(group, "Message_comp_key", first, last, 1, key_width, keys);
        output_file.get_float_element(group, "Time", first, last, 1, times);
        for (std::size_t row = 0; row < count; ++row) {
            std::shared_ptr<flumo_item> item;
            if (auto component = physical_components.find(keys[row]);
                component != physical_components.end()) {
                item = component.owner();
            } else if (auto control = control_components.find(keys[row]);
                       control != control_components.end()) {
                item = control.owner();
            } else if (auto node = nodes.find(keys[row]); node != nodes.end()) {
                item = node.owner();
            }
            if (item != nullptr) {
                found.emplace_back(
                    item, flumo_message{texts[row], classes[row].empty() ? '\0' : classes[row][0],
                                        times[row]});
            }
        }
    }

    // The group is read whole: its messages now replace those an earlier
    // load of the same group gave (after a new computation run).
    forget_loaded_messages(group);
    std::vector<std::pair<std::weak_ptr<flumo_item>, flumo_message>>& loaded =
        loaded_messages[group];
    for (const auto& [item, message] : found) {
        item->add_message(message.text, message.type, message.time);
        loaded.emplace_back(item, message);
    }
}

void flumo_model::forget_loaded_messages(const std::string& group) {
    // An item that is gone has taken its messages with it.
    std::vector<std::pair<std::weak_ptr<flumo_item>, flumo_message>>& loaded =
        loaded_messages[group];
    std::map<std::shared_ptr<flumo_item>, std::vector<flumo_message>> earlier;
    for (const auto& [held, message] : loaded) {
        if (std::shared_ptr<flumo_item> item = held.lock()) {
            earlier[item].push_back(message);
        }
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
