// A new case from the template: made by the constructor for a missing case
// and by new_flumo_case over an existing one; refusals that come before any
// file of the case is touched.
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "container/vexis_file.h"
#include "definitions/flumo_definitions.h"
#include "runs_fixture.h"
#include "tests/model/model_test_access.h"
#include "tests/support/child_within_time_limit.h"
#include "tests/support/thrown_text.h"

namespace fs = std::filesystem;

namespace {

// The other files of a case's file set, as new_flumo_case removes them.
const std::vector<std::string> sibling_extensions = {"hps", "hyo", "hyx", "hyd", "wmf",
                                                     "_um", "_sm", "__I", "__R"};

// Swaps the last three characters and keeps the dot, so the path must end in a three-letter
// extension: "new.hyi" with "_um" gives "new._um".
std::string with_extension(const std::string& case_path, const std::string& extension) {
    return case_path.substr(0, case_path.size() - 3) + extension;
}

// Reads one list of the case information through the model's own open input file, so the test sees
// what the case holds. The width is the text length of one element, 16 for the units and 12 for
// the dimensions.
std::vector<std::string> user_unit_texts(flumo_model& model, const std::string& element,
                                         int width) {
    std::vector<std::string> values(100);
    flumo_model_test_access(model).input_file().get_string_element("CASE_INFORMATION", element, 1,
                                                                   1, 1, width, values);
    return values;
}

// A relative path of some 6000 characters, longer than any system allows.
std::string path_beyond_the_limit() {
    // Comes to 2 + 30 * 201 + 8 = 6040 characters. Each directory name has only 200, below the
    // usual limit of 255 for one name, so it is the length of the whole path that gets refused.
    std::string path = "./";
    for (int i = 0; i < 30; ++i) {
        path += std::string(200, 'd') + "/";
    }
    return path + "kept.hyi";
}

} // namespace

class new_case_test : public runs_fixture {};

TEST_F(new_case_test, missing_case_becomes_a_copy_of_the_template_and_its_file_set_goes) {
    const std::string path = scratch("new.hyi");
    for (const std::string& extension : sibling_extensions) {
        write_file(with_extension(path, extension), "left over from an earlier case");
    }
    // A case that only shares the stem's beginning is not part of the set.
    write_file(scratch("new2.hyo"), "another case");

    // Only the siblings exist at this point, not new.hyi itself, which is what makes the
    // constructor create the case.
    flumo_model model(path, bin_directory());
    flumo_model_test_access access(model);

    EXPECT_TRUE(exists(path));
    for (const std::string& extension : sibling_extensions) {
        EXPECT_FALSE(exists(with_extension(path, extension))) << extension;
    }
    EXPECT_TRUE(exists(scratch("new2.hyo")));
    EXPECT_TRUE(model.get_all_components().empty());
    EXPECT_TRUE(model.get_all_nodes().empty());
    EXPECT_FALSE(model.is_modified());
    EXPECT_TRUE(access.is_loaded());
    EXPECT_EQ(access.seq_counter(), 0);
    EXPECT_TRUE(access.input_file().is_open());
    EXPECT_EQ(model.get_case_path(), path);
    EXPECT_NE(fs::status(path).permissions() & fs::perms::owner_write, fs::perms::none);
}

// Compares all 100 entries of both lists, so the padding behind the last unit is checked as well
// as the units.
TEST_F(new_case_test, user_unit_lists_hold_the_user_system_in_map_order_padded_to_100) {
    flumo_model model(scratch("units.hyi"), bin_directory());
    const std::vector<std::string> units = user_unit_texts(model, "User_unit_descr", 16);
    const std::vector<std::string> dimensions = user_unit_texts(model, "User_unit_dims", 12);

    flumo_definitions& definitions = *get_definitions();
    std::vector<std::string> expected_units(100);
    std::vector<std::string> expected_dimensions(100);
    std::size_t i = 0;
    // One index fills both lists, so unit i belongs to dimension i; the entries behind the last
    // pair stay empty strings, which is the expected padding.
    for (const auto& [dimension, unit] : definitions.get_unit_descriptions("UNIT_GROUP_USER")) {
        expected_units[i] = unit;
        expected_dimensions[i] = dimension;
        ++i;
    }
    // Without any units both expected lists would be blank, and the comparison could pass without
    // showing anything.
    ASSERT_GT(i, 0u);
    EXPECT_EQ(units, expected_units);
    EXPECT_EQ(dimensions, expected_dimensions);
}

TEST_F(new_case_test, key_counter_starts_at_zero_whatever_the_template_holds) {
    const std::string template_path = bin_directory() + "untitled.hyi";
    // The template is changed in place below, so its bytes are kept to put it back afterwards.
    const std::string saved = file_text(template_path);
    {
        vexis_file file(template_path);
        file.open('u');
        // Any number other than 0 would do: a counter copied along with the template would show up
        // as 500.
        file.write_int_elements("CASE_INFORMATION", "Next_seq_nr", 1, 1, 1, {500});
        file.close();
    }
    flumo_model model(scratch("counter.hyi"), bin_directory());
    // The model has made its copy by now, so the template can go back to its old content.
    write_file(template_path, saved);
    EXPECT_EQ(flumo_model_test_access(model).seq_counter(), 0);
}

// Fills the model with components, nodes and leftovers of a run, then checks that new_flumo_case
// clears the state in memory as well as the files.
TEST_F(new_case_test, existing_case_with_a_network_is_replaced_by_an_empty_one) {
    const std::string path = copy_of_template("busy.hyi");
    flumo_model model(path, bin_directory());
    flumo_model_test_access access(model);
    const std::vector<std::string> types = model.get_possible_phys_comp_type();
    // types.front() below needs at least one type; the assertion ends the test before an empty
    // list is read.
    ASSERT_FALSE(types.empty());
    model.add_component(types.front(), {1.0f, 2.0f});
    model.add_node("Hydraulic node", {3.0f, 4.0f});
    // Set by hand through the test access, so the zero and the empty list expected later can only
    // come from a reset.
    access.species_block_size() = 30;
    access.time_steps() = {0.0f, 1.0f};
    write_file(with_extension(path, "hyx"), "stale");
    // Shows that the flag was really set, so finding it false later proves that the new case
    // cleared it.
    ASSERT_TRUE(model.is_modified());

    model.new_flumo_case(path);

    EXPECT_TRUE(model.get_all_components().empty());
    EXPECT_TRUE(model.get_all_nodes().empty());
    EXPECT_FALSE(model.is_modified());
    EXPECT_EQ(access.seq_counter(), 0);
    EXPECT_EQ(access.species_block_size(), 0);
    EXPECT_TRUE(access.time_steps().empty());
    EXPECT_TRUE(access.output_cache().empty());
    EXPECT_FALSE(exists(with_extension(path, "hyx")));
    // The first new item takes the first key number.
    model.add_node("Hydraulic node", {0.0f, 0.0f});
    EXPECT_EQ(model.get_all_nodes().front()->get_key(), 1);
}

TEST_F(new_case_test, read_only_template_gives_a_case_its_owner_can_write) {
    const std::string template_path = bin_directory() + "untitled.hyi";
    // Replaces the whole mode, so no write permission is left that a copy of the template could
    // take over.
    fs::permissions(template_path, fs::perms::owner_read | fs::perms::group_read,
                    fs::perm_options::replace);
    const std::string path = scratch("writable.hyi");
    EXPECT_NO_THROW({ flumo_model model(path, bin_directory()); });
    // Gives the template its owner's write permission back, since the other tests change or
    // replace it.
    fs::permissions(template_path, fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::replace);
    EXPECT_NE(fs::status(path).permissions() & fs::perms::owner_write, fs::perms::none);
}

// A FIFO in the template's place would block the copy for good: it is
// refused at once (in a child with a time limit, so a regression fails).
TEST_F(new_case_test, template_that_is_a_fifo_is_refused_in_time) {
    const std::string template_path = bin_directory() + "untitled.hyi";
    const std::string hidden_template = bin_directory() + "untitled.hidden";
    const std::string existing = copy_of_template("kept.hyi");
    // Built while the template is still a regular file, so the refusal can only come from the
    // new_flumo_case call in the child.
    flumo_model model(existing, bin_directory());
    fs::rename(template_path, hidden_template);
    ASSERT_EQ(mkfifo(template_path.c_str(), 0600), 0);
    const child_outcome outcome = in_child_within(10, [&] {
        return thrown_text<std::invalid_argument>(
            [&] { model.new_flumo_case(scratch("new.hyi")); });
    });
    // The FIFO has to go before the real template can take its name again; this happens ahead of
    // the checks, whatever the child reported.
    fs::remove(template_path);
    fs::rename(hidden_template, template_path);
    EXPECT_TRUE(outcome.finished) << outcome.text;
    EXPECT_EQ(outcome.text, template_path + " is a FIFO, not a regular file");
    EXPECT_FALSE(exists(scratch("new.hyi")));
}

// Each refusal comes before any file of the case set is touched: the case
// and the other files of its set stay as they were, and so does the model.
struct refused_new_case {
    const char* label;
    // The case path given to new_flumo_case, relative to the scratch
    // directory unless it starts with '/'; "@template" is the template.
    std::string path;
    // The template is renamed away for the duration of the call and put back before the checks.
    bool template_missing;
    // May hold "@path" and "@template", which the test replaces by the actual paths, as these are
    // known only at run time.
    std::string expected_text;
};

class new_case_refusal_test : public runs_fixture,
                              public ::testing::WithParamInterface<refused_new_case> {};

// Takes a snapshot of the case and one sibling, makes the refused call, and compares text, files
// and model afterwards.
TEST_P(new_case_refusal_test, keeps_the_existing_case_intact) {
    const refused_new_case& row = GetParam();
    const std::string existing = copy_of_template("kept.hyi");
    const std::string existing_sibling = with_extension(existing, "hyx");
    write_file(existing_sibling, "part of the existing case");
    const std::string case_bytes = file_text(existing);

    flumo_model model(existing, bin_directory());
    const std::vector<std::string> types = model.get_possible_phys_comp_type();
    // One component makes the model differ from a new case, so the count of 1 at the end shows
    // that the refusal cleared nothing.
    model.add_component(types.front(), {1.0f, 2.0f});

    const std::string template_path = bin_directory() + "untitled.hyi";
    const std::string hidden_template = bin_directory() + "untitled.hidden";
    if (row.template_missing) {
        fs::rename(template_path, hidden_template);
    }
    std::string path = row.path;
    // A path with a slash is placed in the scratch directory, so "./kept.hyi" points at the
    // existing case. "kept.hyi" without a slash is passed on as it is, because its missing
    // directory part is what that row tests. Absolute paths stay unchanged too.
    if (path == "@template") {
        path = template_path;
    } else if (!path.empty() && path.front() != '/' && path.find('/') != std::string::npos) {
        path = scratch(path);
    }
    std::string expected = row.expected_text;
    // The 5 and the 9 further down are the lengths of "@path" and "@template"; one occurrence of
    // each is replaced.
    if (const auto at = expected.find("@path"); at != std::string::npos) {
        expected.replace(at, 5, path);
    }
    if (const auto at = expected.find("@template"); at != std::string::npos) {
        expected.replace(at, 9, template_path);
    }

    const std::string text =
        thrown_text<std::invalid_argument>([&] { model.new_flumo_case(path); });
    // Has to come before the checks, which expect the template in its place for every row.
    if (row.template_missing) {
        fs::rename(hidden_template, template_path);
    }

    EXPECT_EQ(text, expected);
    EXPECT_EQ(file_text(existing), case_bytes);
    EXPECT_EQ(file_text(existing_sibling), "part of the existing case");
    EXPECT_TRUE(exists(template_path));
    EXPECT_EQ(model.get_all_components().size(), 1u);
    EXPECT_TRUE(flumo_model_test_access(model).input_file().is_open());
}

// The label becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores. The row not_a_case_file names the existing sibling kept.hyx, a file that a late
// refusal could already have harmed.
INSTANTIATE_TEST_SUITE_P(
    refusals, new_case_refusal_test,
    ::testing::Values(
        refused_new_case{"template_missing", "./kept.hyi", true,
                         "Untitled.hyi doesn't exist in Flumo bin directory: @template"},
        refused_new_case{"directory_missing", "nowhere/kept.hyi", false,
                         "Directory of case file doesn't exist: @path"},
        refused_new_case{"no_directory_part", "kept.hyi", false,
                         "Directory of case file doesn't exist: @path"},
        refused_new_case{"not_a_case_file", "./kept.hyx", false,
                         "Case file name doesn't end in hyi: @path"},
        refused_new_case{"no_extension", "./kept", false,
                         "Case file name doesn't end in hyi: @path"},
        refused_new_case{"the_template_itself", "@template", false,
                         "Case file is the template case: @path"},
        // Longer than the system allows: one name, and the whole path.
        refused_new_case{"name_too_long", "./" + std::string(300, 'n') + ".hyi", false,
                         "Path of case file is too long: @path"},
        refused_new_case{"path_too_long", path_beyond_the_limit(), false,
                         "Path of case file is too long: @path"}),
    [](const ::testing::TestParamInfo<refused_new_case>& info) { return info.param.label; });
