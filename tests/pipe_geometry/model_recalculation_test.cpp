// The model-wide recalculation: which physical components are recalculated,
// and that each gets the model's global values unchanged.
#include <filesystem>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "definitions/flumo_definitions.h"
#include "model/flumo_model.h"
#include "recording_calc_hcs.h"
#include "tests/case_globals/case_globals_access.h"

namespace {

// A model on a copy of the sample template case, into which the tests put
// their components directly.
class model_recalculation_test : public ::testing::Test {
  protected:
    void SetUp() override {
        directory = std::filesystem::temp_directory_path() /
                    ("flumo_recalc_" + std::to_string(getpid()) + "_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(directory);
        const std::filesystem::path case_path = directory / "recalc.hyi";
        std::filesystem::copy_file(std::string(FLUMO_SAMPLE_BIN) + "untitled.hyi", case_path,
                                   std::filesystem::copy_options::overwrite_existing);
        model = std::make_unique<flumo_model>(case_path.string(), FLUMO_SAMPLE_BIN);
        // The case's global variables, read here while opening a case does
        // not read them yet.
        flumo_model_test_access access(*model);
        if (!model->has_property("Density")) {
            access.read_general_items();
        }
        for (auto& [name, variable] : access.global_variables()) {
            variable.set_modified(false);
        }
    }

    void TearDown() override {
        model.reset();
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
    }

    // A pipe whose "Length" (slot 1 of the library call) tells it apart.
    flumo_component& add_pipe(int key, float length, bool modified, bool disused) {
        flumo_component pipe{key,      "PIPE", "PIPE1", "Pipe", "P" + std::to_string(key),
                             physical, "PIPE", "Pipe"};
        pipe.get_property("Length").set_scalar(length);
        pipe.set_disused(disused);
        pipe.reset_modified();
        pipe.set_modified(modified);
        return add(std::move(pipe));
    }

    flumo_component& add(flumo_component component) {
        const std::string key = component.get_key_as_string();
        return flumo_model_test_access(*model)
            .physical_components()
            .insert_or_assign(key, std::move(component))
            .first->second;
    }

    // The lengths of the pipes that reached the library, in call order.
    std::vector<float> recalculated_lengths() const {
        std::vector<float> lengths;
        for (const recorded_calc_hcs_call& call : library.calls()) {
            lengths.push_back(call.values.at(1));
        }
        return lengths;
    }

    std::filesystem::path directory;
    std::unique_ptr<flumo_model> model;
    recording_calc_hcs library;
};

} // namespace

TEST_F(model_recalculation_test, components_without_calculated_specifications_are_left_alone) {
    flumo_component valve{3, "VALVE", "VLV1", "Valve", "V3", physical, "VALVE", "Control valve"};
    valve.set_modified(true);
    add(std::move(valve));
    model->get_property("Time step").set_scalar(0.5f);
    model->re_calculate_hcs();
    EXPECT_TRUE(library.calls().empty());
}

TEST_F(model_recalculation_test, recalculates_what_changed_and_what_the_globals_concern) {
    // Pipe lengths: 10 modified, 20 unmodified, 30 modified and disused,
    // 40 unmodified and disused.
    add_pipe(1, 10.0f, true, false);
    add_pipe(2, 20.0f, false, false);
    add_pipe(3, 30.0f, true, true);
    add_pipe(4, 40.0f, false, true);

    model->re_calculate_hcs();
    EXPECT_EQ(recalculated_lengths(), (std::vector<float>{10.0f, 30.0f}));

    for (auto& [key, component] : flumo_model_test_access(*model).physical_components()) {
        component.reset_modified();
    }
    model->re_calculate_hcs();
    EXPECT_EQ(recalculated_lengths(), (std::vector<float>{10.0f, 30.0f}));

    model->get_property("Time step").set_scalar(0.5f);
    model->re_calculate_hcs();
    EXPECT_EQ(recalculated_lengths(), (std::vector<float>{10.0f, 30.0f, 10.0f, 20.0f}));
}

TEST_F(model_recalculation_test, every_component_gets_the_same_global_values) {
    add_pipe(1, 10.0f, true, false);
    add_pipe(2, 20.0f, true, false);
    // A library that writes into the values it was given must not reach
    // the next component.
    library.scribble_on_globals();
    model->re_calculate_hcs();

    const std::vector<float> globals = model->get_globvar_hcs();
    ASSERT_EQ(globals.size(), 9u);
    ASSERT_EQ(library.calls().size(), 2u);
    for (const recorded_calc_hcs_call& call : library.calls()) {
        EXPECT_EQ(call.globals, std::vector<float>(globals.begin(), globals.begin() + 8));
        EXPECT_EQ(call.mode, globals[8] == 1.0f ? "T" : "E");
    }
}

TEST_F(model_recalculation_test, a_failing_component_stops_the_recalculation) {
    add_pipe(1, 10.0f, true, false);
    flumo_component& failing = add_pipe(2, 20.0f, true, false);
    add_pipe(3, 30.0f, true, false);
    failing.get_property("Inner diameter").set_index(99);
    EXPECT_THROW(model->re_calculate_hcs(), std::runtime_error);
    EXPECT_EQ(recalculated_lengths(), (std::vector<float>{10.0f}));
}
