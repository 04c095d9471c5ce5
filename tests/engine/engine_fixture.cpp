/*
 * Builds small case files in a scratch directory, opens them as models and reads back what the
 * engine library logged. Opening a case goes through writing it, so both need the directory that
 * SetUp creates. The engine and the library's log and forced results are shared by the whole
 * process, which is why they are cleared both before and after a test.
 */
#include "engine_fixture.h"

#include <sstream>
#include <stdexcept>

#include "platform/engine/flumo_engine_native_testing.h"
#include "tests/support/case_builder.h"

std::vector<engine_case_component> standard_components() {
    return {
        {1, "PIPE1", "P1", 4}, {2, "Free", ""}, {3, "VLV1", "V1"}, {4, "SENSOR", "S1", 0, true}};
}

void engine_fixture::SetUp() {
    directory = std::make_unique<scratch_directory>("flumo_engine");
    // Each test starts with a new process-wide engine and a closed library.
    delete flumo_engine::get_instance();
    FLM_TEST_RESET();
}

void engine_fixture::TearDown() {
    // The engine goes first because its destructor may still call the library; the reset then
    // drops what that logged and any forced result left over.
    delete flumo_engine::get_instance();
    FLM_TEST_RESET();
    directory.reset();
}

std::string engine_fixture::write_case(const std::vector<engine_case_component>& components,
                                       const std::string& file_name) {
    using namespace case_layout;
    case_fixture::case_builder build;
    for (const auto& component : components) {
        // A free cell takes up a place but gets no handle, so the valve with key 3 has handle 2.
        if (component.type_key == free_key) {
            build.add_free_cell(groups::h_components);
        } else if (component.control) {
            build.add_control_component(component.key, component.type_key, component.name);
        } else {
            // Any physical type other than PIPE1 is written as a VALVE.
            build
                .add_physical_component(component.key, component.type_key,
                                        component.type_key == "PIPE1" ? "PIPE" : "VALVE",
                                        component.name)
                .component.set(elements::n_elements, component.element_count);
        }
    }
    const std::string path = (directory->path() / file_name).string();
    build.write(path);
    return path;
}

std::unique_ptr<flumo_model>
engine_fixture::open_case(const std::vector<engine_case_component>& components,
                          const std::string& file_name) {
    return std::make_unique<flumo_model>(write_case(components, file_name), sample_bin());
}

void engine_fixture::bind(flumo_engine& engine, flumo_model& model) {
    engine.initialize_engine(model);
}

std::vector<std::string> engine_fixture::call_log() {
    // The first call only asks for the length. The extra character is room for the terminating
    // null, which the resize below cuts off again.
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
    // A misspelt entry point throws here; otherwise the test would run on without its failure.
    if (FLM_TEST_FORCE_RESULT(entry_point.c_str(), result) != 0) {
        throw std::invalid_argument("no entry point " + entry_point);
    }
}
