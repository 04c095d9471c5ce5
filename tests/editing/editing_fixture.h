// A case made from the sample template in a directory of its own, with the
// joint-integrity check and the text of a refusal at hand.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "joint_integrity.h"
#include "model/flumo_model.h"
#include "tests/support/reopened_comparison.h"
#include "tests/support/thrown_text.h"

class editing_fixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A further case of its own, made from the template.
    std::unique_ptr<flumo_model> open_case(const std::string& file_name) const;
    flumo_model_test_access access() { return flumo_model_test_access(*model); }
    void expect_sound() { EXPECT_THAT(joint_integrity_problems(*model), ::testing::IsEmpty()); }
    // Saves the model and compares it with its case opened again.
    void expect_matches_reopened() { EXPECT_TRUE(matches_reopened(*model)); }

    flumo_component& pipe(float x = 0.0f, float y = 0.0f) {
        return model->add_component("Pipe", {x, y});
    }
    flumo_component& control(const std::string& type_name) {
        return model->add_component(type_name, {0.0f, 0.0f});
    }
    // The lines a component stores on one side at one point; none for a
    // free point.
    static std::vector<flumo_sig_line*> lines(flumo_component& component, int point,
                                              bool input_side) {
        if (!component.is_sigline_connected(point, input_side)) {
            return {};
        }
        return component.get_connected_sigline(point, input_side);
    }

    std::filesystem::path directory;
    std::unique_ptr<flumo_model> model;
};

// One call of a table of refused calls, with the refusal it must give.
struct refused_call {
    const char* what;
    std::function<void()> call;
    std::string refusal;
};
