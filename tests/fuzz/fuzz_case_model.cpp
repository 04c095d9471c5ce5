// libFuzzer entry through the model: starts from a valid case built once (two
// pipes, a controller and a sensor on a signal line), changes the stored
// values that the input names (counts, keys, indexes, texts and integer
// attributes of any group), then opens the case, walks and queries it, saves
// it and opens it again. Every refusal must be a clean exception; a crash, a
// sanitizer report, a leak or an allocation beyond the fuzzer's limit is a
// fault.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "container/vexis_file.h"
#include "model/flumo_model.h"
#include "tests/support/group_names.h"
#include "tests/support/small_network.h"

namespace fs = std::filesystem;

namespace {

const std::string bin = FLUMO_SAMPLE_BIN;

struct element_facts {
    std::string name;
    std::string type; // "INTEGER", "REAL" or "CHAR"
    int width = 0;
    int values = 1; // per cell
};

struct group_facts {
    std::string name;
    int cells = 0;
    std::string attribute; // the first integer attribute, or ""
    std::vector<element_facts> elements;
};

struct seed_case {
    std::string directory;
    std::string path;
    std::vector<group_facts> groups;
};

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) {
        text.pop_back();
    }
    return text;
}

std::vector<group_facts> facts_of(const std::string& path) {
    vexis_file file(path);
    file.open('r');
    const std::vector<std::string> names = group_names(file);
    std::vector<group_facts> groups;
    for (const std::string& name : names) {
        group_facts group;
        group.name = name;
        group.cells = file.get_maxdim_index(name);
        if (file.get_group_dim(name) != 1 || group.cells < 1) {
            continue;
        }
        try {
            group.attribute = trimmed(file.get_first_int_attribute(name));
        } catch (const vexis_exception&) {
        }
        std::string cell;
        file.get_cel_name(name, cell);
        std::vector<std::string> element_names;
        file.get_element_names(trimmed(cell), element_names);
        for (const std::string& element_name : element_names) {
            element_facts element;
            element.name = trimmed(element_name);
            file.get_element_type(element.name, element.type);
            element.width = file.get_element_size(element.name);
            element.values = file.get_element_value_count(element.name);
            group.elements.push_back(element);
        }
        if (!group.elements.empty()) {
            groups.push_back(group);
        }
    }
    file.close();
    return groups;
}

const seed_case& seed() {
    static const seed_case made = [] {
        seed_case c;
        const char* tmp = std::getenv("TMPDIR");
        c.directory =
            std::string(tmp ? tmp : "/tmp") + "/fuzz_case_model_" + std::to_string(getpid());
        fs::create_directories(c.directory);
        c.path = c.directory + "/seed.hyi";
        flumo_model model(c.path, bin);
        model.new_flumo_case(c.path);
        build_and_save_small_network(model);
        model.close();
        c.groups = facts_of(c.path);
        return c;
    }();
    return made;
}

// Reads 32 bits of the input from `at`, or fewer at its end.
std::int32_t word_at(const std::uint8_t* data, std::size_t size, std::size_t at) {
    std::uint32_t word = 0;
    for (std::size_t i = 0; i < 4 && at + i < size; ++i) {
        word |= static_cast<std::uint32_t>(data[at + i]) << (8 * i);
    }
    return static_cast<std::int32_t>(word);
}

// Counts and indexes that damaged files hold, for the input to pick.
std::int32_t chosen_int(std::uint8_t pick, std::int32_t word) {
    const std::int32_t edges[] = {0, -1, 1, INT_MAX, INT_MIN, 16000000, 65536, word};
    return edges[pick % 8];
}

// Applies one change of 8 bytes of the input to the open case file.
void apply_change(vexis_file& file, const std::vector<group_facts>& groups,
                  const std::uint8_t* change, std::int32_t word) {
    const group_facts& group = groups[change[1] % groups.size()];
    if (change[0] % 8 == 7) {
        if (!group.attribute.empty()) {
            int value = chosen_int(change[2], word);
            file.set_int_attribute(group.name, group.attribute, value);
        }
        return;
    }
    const element_facts& element = group.elements[change[2] % group.elements.size()];
    const int cell = 1 + change[3] % group.cells;
    const int slot = static_cast<int>(static_cast<std::uint32_t>(word) % element.values);
    if (element.type == "INTEGER") {
        std::vector<int> values(static_cast<std::size_t>(element.values));
        file.get_int_element(group.name, element.name, cell, cell, 1, values);
        values[static_cast<std::size_t>(slot)] = chosen_int(change[0], word);
        file.write_int_elements(group.name, element.name, cell, cell, 1, values);
    } else if (element.type == "REAL") {
        std::vector<float> values(static_cast<std::size_t>(element.values));
        file.get_float_element(group.name, element.name, cell, cell, 1, values);
        float value = 0.0f;
        std::memcpy(&value, &word, sizeof value);
        values[static_cast<std::size_t>(slot)] =
            change[0] % 2 ? value : float(chosen_int(change[0] / 2, word));
        file.write_float_elements(group.name, element.name, cell, cell, 1, values);
    } else {
        std::vector<std::string> values(static_cast<std::size_t>(element.values));
        file.get_string_element(group.name, element.name, cell, cell, 1, element.width, values);
        std::string& text = values[static_cast<std::size_t>(slot)];
        text.resize(static_cast<std::size_t>(element.width), ' ');
        // A letter, a digit or a byte of the input at one place, or the
        // text cut there.
        const std::size_t place = static_cast<std::size_t>(change[4]) % text.size();
        switch (change[0] % 4) {
        case 0:
            text[place] = static_cast<char>('A' + change[5] % 26);
            break;
        case 1:
            text[place] = static_cast<char>('0' + change[5] % 10);
            break;
        case 2:
            text[place] = static_cast<char>(change[5]);
            break;
        default:
            text.resize(place);
            break;
        }
        file.write_string_elements(group.name, element.name, cell, cell, 1, element.width, values);
    }
}

// Opens the case, walks and queries it, and saves it.
void use_case(const std::string& path) {
    flumo_model model(path, bin);
    for (flumo_component* component : model.get_all_components()) {
        component->get_complete_name_spec();
        for (flumo_property* property : component->get_all_properties()) {
            property->get_description();
        }
    }
    for (flumo_node* node : model.get_all_nodes()) {
        node->get_complete_name_spec();
    }
    for (flumo_sig_line* line : model.get_all_signal_lines()) {
        line->get_complete_name_spec();
    }
    model.get_all_properties_string();
    model.validate_connectivity();
    model.validate_model_input();
    model.add_component("Pipe", {20.0f, 0.0f}, "FZ");
    model.save_model_input();
}

template <typename Call> void refused_cleanly(Call&& call) {
    try {
        call();
    } catch (const std::exception&) {
    } catch (const std::string&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const seed_case& base = seed();
    if (base.groups.empty()) {
        return 0;
    }
    const std::string path = base.directory + "/case.hyi";
    fs::copy_file(base.path, path, fs::copy_options::overwrite_existing);
    fs::remove(path.substr(0, path.size() - 3) + "hyo");
    {
        vexis_file file(path);
        file.open('u');
        for (std::size_t at = 0; at + 8 <= size && at < 8 * 64; at += 8) {
            refused_cleanly(
                [&] { apply_change(file, base.groups, data + at, word_at(data, size, at + 4)); });
        }
        file.close();
    }
    refused_cleanly([&] { use_case(path); });
    refused_cleanly([&] { flumo_model again(path, bin); });
    return 0;
}
