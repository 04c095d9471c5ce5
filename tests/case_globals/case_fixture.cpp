/*
 * Turns the template case's JSON text into case files and opened models. A test takes a copy of
 * the text, edits elements in it and passes it to open_case(), which builds the file and reads its
 * general items.
 */
#include "case_fixture.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace case_text {

nlohmann::json template_case() {
    // Parsed once; returning by value gives each caller its own copy to edit. A throw leaves the
    // static unset, so the next call tries again.
    static const nlohmann::json text = [] {
        // FLUMO_TEST_DATA is <source>/tests/case_globals/data/.
        const auto data_directory = std::filesystem::path(FLUMO_TEST_DATA).parent_path();
        // The trailing slash makes the first parent_path() yield .../data itself; three more steps
        // lead over case_globals and tests to the source root.
        const auto source_root = data_directory.parent_path().parent_path().parent_path();
        std::ifstream in(source_root / "platform/bin/untitled.json");
        if (!in) {
            throw std::runtime_error("the template case text is not found");
        }
        return nlohmann::json::parse(in);
    }();
    return text;
}

nlohmann::json& data_of(nlohmann::json& text, const std::string& group,
                        const std::string& element) {
    for (auto& entry : text.at("groups")) {
        if (entry.at("name") == group) {
            // A reference into `text`: assigning to it edits the case.
            return entry["data"][element];
        }
    }
    throw std::invalid_argument("no group " + group + " in the fixture text");
}

void set_cell_1(nlohmann::json& text, const std::string& group, const std::string& element,
                const nlohmann::json& value) {
    data_of(text, group, element) = nlohmann::json::array({value});
}

void set_value_count(nlohmann::json& text, const std::string& element, int count) {
    for (auto& entry : text.at("elements")) {
        if (entry.at("name") == element) {
            // One value per cell is written as no "dims" at all.
            if (count == 1) {
                entry.erase("dims");
            } else {
                entry["dims"] = {count};
            }
            return;
        }
    }
    throw std::invalid_argument("no element " + element + " in the fixture text");
}

} // namespace case_text

std::string case_fixture::build_case(const nlohmann::json& text, const std::string& name) {
    return build_container(name, text.dump());
}

std::unique_ptr<flumo_model> case_fixture::open_model(const std::string& path) {
    auto model = std::make_unique<flumo_model>(path, sample_bin());
    flumo_model_test_access(*model).read_general_items();
    return model;
}

std::unique_ptr<flumo_model> case_fixture::open_case(const nlohmann::json& text) {
    return open_model(build_case(text));
}
