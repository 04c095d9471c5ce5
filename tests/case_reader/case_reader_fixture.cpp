/*
 * Writes the rows a test has gathered to a file in its scratch directory, loads that file as a
 * model, and finds property and column slots through the type prototypes. The directory must exist
 * before a case is written, so SetUp comes first.
 */
#include "case_reader_fixture.h"

#include "definitions/flumo_definitions.h"

void case_reader_test::SetUp() {
    directory = std::make_unique<scratch_directory>("flumo_case_reader");
}

void case_reader_test::TearDown() {
    // The model goes before the directory, so it never outlives its case file.
    model.reset();
    directory.reset();
}

std::string case_reader_test::write_case() {
    const std::string path = (directory->path() / "case.hyi").string();
    build.write(path);
    return path;
}

flumo_model& case_reader_test::open_case() {
    const std::string path = write_case();
    // Replaces an earlier model, so references into that one become invalid.
    model = std::make_unique<flumo_model>(path, FLUMO_SAMPLE_BIN);
    return *model;
}

namespace {

flumo_item& prototype_of(const std::string& type_key) {
    flumo_definitions& definitions = *get_definitions();
    definitions.load(FLUMO_SAMPLE_BIN);
    if (definitions.is_node_class(type_key)) {
        return definitions.get_node_prototype(type_key);
    }
    return definitions.get_component_prototype(type_key);
}

} // namespace

int case_reader_test::slot_of(const std::string& type_key, const std::string& description) {
    return prototype_of(type_key).get_property(description).get_index();
}

int case_reader_test::column_slot_of(const std::string& type_key, const std::string& description,
                                     const std::string& column) {
    return prototype_of(type_key).get_property(description).get_table().get_index(column);
}
