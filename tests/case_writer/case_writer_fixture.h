// Cases for the writer's tests: a copy of the sample template in a directory
// of the test's own, a model on it, and fresh models that reopen the saved
// file to see what a save stored.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "container/vexis_file.h"
#include "model/case_file_layout.h"
#include "model/flumo_model.h"

class case_writer_test : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A fresh model on the saved case file.
    std::unique_ptr<flumo_model> reopen() const;
    // A further copy of the template under its own name.
    std::string copy_of_template(const std::string& file_name) const;

    // The file's values of one element, read through a handle of its own.
    std::vector<std::string> texts(const case_layout::group_def& group,
                                   const case_layout::element_def& element, int cell) const;
    std::vector<float> floats(const case_layout::group_def& group,
                              const case_layout::element_def& element, int cell) const;
    std::vector<int> ints(const case_layout::group_def& group,
                          const case_layout::element_def& element, int cell) const;
    std::string text(const case_layout::group_def& group, const case_layout::element_def& element,
                     int cell) const {
        return texts(group, element, cell).at(0);
    }
    int maxdim(const case_layout::group_def& group) const;
    int attribute(const case_layout::group_def& group) const;
    // Writes marks into the case file behind the model's back, for a save
    // to leave alone or replace. The file's change stamp is put back after,
    // so that the model's next save does not take the marks for another
    // writer's save and refuse.
    void mark_behind_the_model(const std::function<void(vexis_file&)>& writes) const;

    std::filesystem::path directory;
    std::string case_path;
    std::unique_ptr<flumo_model> model;
};

// The key text of a kind's letter and a number.
inline std::string key_text(char letter, int number) {
    return case_layout::make_key_text(letter, number);
}
