// What the engine library knows of one case: its components with their
// properties and values, looked up by name and by handle.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

struct engine_component {
    std::string name_prefix;
    std::string name;
    // Property descriptions in handle order: handle = place + 1.
    std::vector<std::string> properties;
    std::vector<double> values;
    // The handle of each description; the first of equal descriptions.
    std::map<std::string, int> property_handles;

    void add_property(const std::string& description, double value);
    bool has_property(int handle) const;
    // The handle of the description, -1 when the component has none.
    int property_handle(const std::string& description) const;
};

class engine_network {
  public:
    // The component of handle 0 and its properties.
    static constexpr const char* general_name = "GENERAL";
    static constexpr int general_handle = 0;
    static constexpr int start_time = 1;
    static constexpr int end_time = 2;
    static constexpr int time_step = 3;
    static constexpr int current_time = 4;
    static constexpr const char* element_count_property = "Pipe element count";

    // Reads the case input file and the definition database; failures are
    // thrown as std::runtime_error.
    static engine_network read(const std::string& case_file, const std::string& definitions_file);

    // -1 when no component has that prefix and name.
    int component_handle(const std::string& name_prefix, const std::string& name) const;
    bool has_component(int handle) const;
    engine_component& component(int handle) { return components.at(handle); }
    const engine_component& component(int handle) const { return components.at(handle); }
    double& general_value(int property) { return components.front().values.at(property - 1); }

  private:
    void add_component(engine_component component);

    std::vector<engine_component> components;
    struct name_pair_hash {
        std::size_t operator()(const std::pair<std::string, std::string>& names) const noexcept {
            const std::size_t prefix = std::hash<std::string>{}(names.first);
            return prefix ^ (std::hash<std::string>{}(names.second) + 0x9e3779b97f4a7c15ULL +
                             (prefix << 6) + (prefix >> 2));
        }
    };
    std::unordered_map<std::pair<std::string, std::string>, int, name_pair_hash> handles_by_name;
};
