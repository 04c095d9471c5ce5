#include "engine_fixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine_test_access.h"
#include "model/case_file_layout.h"
#include "platform/engine/flumo_engine_native_testing.h"

std::vector<engine_case_component> standard_components() {
    return {{"H0000001", "PIPE1", "P1", 4},
            {"Free", "", "", 0},
            {"H0000003", "VLV1", "V1", 0},
            {"C0000004", "SENSOR", "S1", 0}};
}

namespace {

nlohmann::json template_case() {
    // FLUMO_TEST_DATA is <source>/tests/engine/data/.
    const auto data_directory = std::filesystem::path(FLUMO_TEST_DATA).parent_path();
    const auto source_root = data_directory.parent_path().parent_path().parent_path();
    std::ifstream in(source_root / "platform/bin/untitled.json");
    if (!in) {
        throw std::runtime_error("the template case text is not found");
    }
    return nlohmann::json::parse(in);
}

nlohmann::json& group_data(nlohmann::json& text, const std::string& group) {
    for (auto& entry : text.at("groups")) {
        if (entry.at("name") == group) {
            return entry["data"];
        }
    }
    throw std::invalid_argument("no group " + group + " in the template case");
}

bool is_control(const engine_case_component& component) {
    return component.key.front() == case_layout::key_letter::control_component;
}

// Writes the components into the case text: physical ones (and free
// cells) into H_COMPONENTS, control ones into C_COMPONENTS.
void add_components(nlohmann::json& text, const std::vector<engine_case_component>& components) {
    nlohmann::json& physical = group_data(text, "H_COMPONENTS");
    nlohmann::json& control = group_data(text, "C_COMPONENTS");
    for (const auto& component : components) {
        if (is_control(component)) {
            control["C_comp_key"].push_back(component.key);
            control["Class_name"].push_back(component.type_key);
            control["Name"].push_back(component.name);
        } else {
            physical["H_comp_key"].push_back(component.key);
            physical["Class_sort_key"].push_back(component.type_key);
            physical["Name"].push_back(component.name);
            physical["N_elements"].push_back(component.element_count);
        }
    }
}

// Puts the components into the model where it has not read them itself.
void add_to_model(flumo_model& model, const std::vector<engine_case_component>& components) {
    flumo_model_test_access access(model);
    for (const auto& component : components) {
        if (component.key == case_layout::free_key) {
            continue;
        }
        const bool control = is_control(component);
        const int number = case_layout::key_number(component.key);
        auto& items = control ? access.control_components() : access.physical_components();
        if (items.count(component.key) != 0) {
            continue;
        }
        const std::string prefix = component.type_key == "PIPE1"    ? "Pipe"
                                   : component.type_key == "VLV1"   ? "Valve"
                                   : component.type_key == "SENSOR" ? "Sensor"
                                                                    : "";
        if (prefix.empty()) {
            throw std::invalid_argument("no prefix known for " + component.type_key);
        }
        items.emplace(component.key,
                      flumo_component(number, component.type_key, component.type_key, prefix,
                                      component.name, control ? flumo_type::control : physical,
                                      component.type_key, component.type_key));
    }
}

} // namespace

void engine_fixture::SetUp() {
    model_fixture::SetUp();
    // Each test starts with a new process-wide engine and a closed library.
    delete flumo_engine::get_instance();
    FLM_TEST_RESET();
}

void engine_fixture::TearDown() {
    delete flumo_engine::get_instance();
    FLM_TEST_RESET();
    model_fixture::TearDown();
}

std::unique_ptr<flumo_model>
engine_fixture::open_case(const std::vector<engine_case_component>& components,
                          const std::string& file_name) {
    nlohmann::json text = template_case();
    add_components(text, components);
    const std::string path = build_container(file_name, text.dump());
    auto model = std::make_unique<flumo_model>(path, sample_bin());
    add_to_model(*model, components);
    return model;
}

void engine_fixture::bind(flumo_engine& engine, flumo_model& model) {
    // The model's save is not available yet: bind without it.
    flumo_engine_test_access::initialize_without_save(engine, model);
}

std::vector<std::string> engine_fixture::call_log() {
    std::string text(FLM_TEST_CALL_LOG(nullptr, 0) + 1, '\0');
    text.resize(FLM_TEST_CALL_LOG(text.data(), text.size()));
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

void engine_fixture::clear_log() {
    FLM_TEST_CLEAR_LOG();
}

void engine_fixture::force(const std::string& entry_point, int result) {
    if (FLM_TEST_FORCE_RESULT(entry_point.c_str(), result) != 0) {
        throw std::invalid_argument("no entry point " + entry_point);
    }
}
