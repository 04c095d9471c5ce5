// The comparison of a model with its case saved and opened again, as a
// GoogleTest assertion: EXPECT_TRUE(matches_reopened(model)) names every
// difference that no rule of the save excuses (model_description.h).
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "tests/support/model_description.h"

// Saves the model (unless `save` is false: a run has just saved it) and
// compares it with its case opened in a second model.
inline ::testing::AssertionResult matches_reopened(flumo_model& model,
                                                   const std::string& bin_dir = FLUMO_SAMPLE_BIN,
                                                   bool save = true) {
    const std::vector<std::string> differences = differences_from_reopened(model, bin_dir, save);
    if (differences.empty()) {
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << differences.size() << " difference(s) from the reopened case:";
    for (const std::string& difference : differences) {
        failure << "\n  " << difference;
    }
    return failure;
}
