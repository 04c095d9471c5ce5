// A case (a copy of the sample template) with an output file written beside
// it by the output writer, and items placed straight into the model with the
// output properties a test names.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/flumo_model.h"
#include "platform/output_writer/output_file_writer.h"
#include "tests/model/model_fixture.h"
#include "tests/model/model_test_access.h"

// One output property of an item.
struct output_property_spec {
    std::string description;
    std::string postfix;
    int hos_index = 1;
    int elements = 0; // pipe elements of the property
    int species = 0;
    int connection_point = 0;
};

class output_fixture : public model_fixture {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the output file: everything `fill` writes, plus an empty group
    // for each index and message group that `fill` leaves out.
    struct output_contents {
        std::vector<float> times{0.0f, 0.5f, 1.0f};
        bool physical_index = false;
        bool node_index = false;
        bool control_index = false;
        bool steady_messages = false;
        bool unsteady_messages = false;
    };
    template <class Fill> void write_output(output_contents contents, Fill fill) {
        output_writer::output_file_writer writer(output_path());
        writer.write_time_axis(contents.times);
        fill(writer);
        write_missing_groups(writer, contents);
        writer.close();
    }
    // Opens the model on the case; the output file, if any, must be written.
    void open_model();
    // Closes the model's output file, runs `rewrite`, and opens it again.
    template <class Rewrite> void replace_output(Rewrite rewrite) {
        access().output_file().close();
        rewrite();
        access().output_file().open('u');
    }

    flumo_component& add_physical(int key, const std::vector<output_property_spec>& properties,
                                  int num_elements = 0);
    flumo_component& add_control(int key, const std::vector<output_property_spec>& properties);
    flumo_node& add_node(int key, const std::vector<output_property_spec>& properties);

    // The first rows of an index group for every output postfix of the
    // item's properties: `rows` (one per key) for `postfix`, 0 for the rest.
    static output_writer::first_rows_by_postfix
    index_rows(const flumo_item& item, const std::string& postfix, const std::vector<int>& rows);

    flumo_model_test_access access() { return flumo_model_test_access(*model); }
    std::string output_path() const { return (directory / "case.hyo").string(); }
    // The key text of an item key of the given letter.
    static std::string key_text(char letter, int key);

    std::string case_path;
    std::unique_ptr<flumo_model> model;

  private:
    static void write_missing_groups(output_writer::output_file_writer& writer,
                                     const output_contents& contents);
};

// The text of the failure `action` throws, "none" when it throws nothing.
template <class Action> std::string failure_of(Action action) {
    try {
        action();
    } catch (const std::exception& failure) {
        return failure.what();
    } catch (const std::string& text) {
        return "string: " + text;
    }
    return "none";
}
