// Upgrading a case made for older definitions: the case is rebuilt from the
// template with every item, joint and value in place, its obsolete
// components replaced, its files backed up without replacing an earlier
// backup; a case that is current is left as it is, and a failure at any step
// leaves the case and its files as they were.
#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <sys/file.h>
#include <unistd.h>

#include "../support/definition_date.h"
#include "../support/scratch_directory.h"
#include "model/case_file_layout.h"
#include "model/flumo_model.h"
#include "sample_network.h"
#include "tests/support/model_description.h"
#include "vexis_testing.h"

namespace {

namespace fs = std::filesystem;
namespace layout = case_layout;

const std::string old_date = "2020-DEC-31 23:59";

std::string bytes_of(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Turns every pipe of the current pipe type into a pipe of the obsolete one,
// in its component cell and in both of its specification cells.
void make_pipes_obsolete(const std::string& path) {
    vexis_file file(path);
    file.open('u');
    for (const layout::group_def* group :
         {&layout::groups::h_components, &layout::groups::h_com_spec_val,
          &layout::groups::h_ope_spec_val}) {
        const std::string name(group->name);
        const std::string element(layout::elements::class_sort_key.name);
        const int width = layout::elements::class_sort_key.width;
        const int cells = file.get_maxdim_index(name);
        std::vector<std::string> keys(static_cast<std::size_t>(cells));
        file.get_string_element(name, element, 1, cells, 1, width, keys);
        for (int cell = 1; cell <= cells; ++cell) {
            if (keys.at(static_cast<std::size_t>(cell - 1)) == "PIPE1") {
                file.write_string_elements(name, element, cell, cell, 1, width, {"PIPE0"});
            }
        }
    }
    file.flush();
    file.close();
}

// A copy of the sample bin directory whose template a test may date anew.
// The definition database is loaded once per process, from the first bin
// directory a model names, so every test of this process uses this one.
class bin_directory_copy {
  public:
    bin_directory_copy()
        : path_((fs::temp_directory_path() / ("flumo_upgrade_bin_" + std::to_string(getpid())))
                    .string() +
                "/") {
        fs::remove_all(path_);
        fs::copy(FLUMO_SAMPLE_BIN, path_, fs::copy_options::recursive);
        template_date_ = definition_date(template_path());
    }
    ~bin_directory_copy() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }
    std::string template_path() const { return path_ + "untitled.hyi"; }
    const std::string& template_date() const { return template_date_; }

  private:
    std::string path_;
    std::string template_date_;
};

const bin_directory_copy& shared_bin_directory() {
    static const bin_directory_copy copy;
    return copy;
}

void build_sample(flumo_model& model) {
    build_sample_network(model);
}

// The pipe of the sample network between its two nodes and nothing else: a
// case that opens unmodified.
void build_pipe_between_nodes(flumo_model& model) {
    flumo_node& upstream = model.add_node("Hydraulic node", {0.0f, 0.0f});
    flumo_node& downstream = model.add_node("Hydraulic node", {10.0f, 0.0f});
    flumo_component& pipe = model.add_component("Pipe", {5.0f, 0.0f}, "main line");
    model.connect(pipe, 1, upstream);
    model.connect(pipe, 2, downstream);
}

// That pipe with the sensor that measures it through a line: a case small
// enough to fail at each of its writes.
void build_one_measured_pipe(flumo_model& model) {
    build_pipe_between_nodes(model);
    flumo_component& pipe = model.get_component("Pipe main line");
    pipe.set_comment("the main line");
    flumo_component& sensor = model.add_component("Sensor", {6.0f, -3.0f});
    model.connect(pipe, 2, sensor, 1);
    choose_measurable_quantity(sensor, pipe);
}

// Puts the file's bytes back when it goes, however the test ends.
class file_bytes_kept {
  public:
    explicit file_bytes_kept(std::string path) : path_(std::move(path)), bytes_(bytes_of(path_)) {}
    ~file_bytes_kept() { std::ofstream(path_, std::ios::binary | std::ios::trunc) << bytes_; }
    file_bytes_kept(const file_bytes_kept&) = delete;
    file_bytes_kept& operator=(const file_bytes_kept&) = delete;

  private:
    std::string path_;
    std::string bytes_;
};

class case_upgrade_test : public ::testing::Test {
  protected:
    void SetUp() override {
        bin_dir = shared_bin_directory().path();
        case_path = (scratch.path() / "net.hyi").string();
    }
    void TearDown() override {
        write_definition_date(template_path(), shared_bin_directory().template_date());
    }

    // The sample network with its case-wide values, saved for older
    // definitions with its pipe of the obsolete pipe type.
    void write_old_case(void (*build)(flumo_model&) = build_sample) {
        {
            flumo_model model(case_path, bin_dir);
            build(model);
            model.get_property("Time step").set_scalar(0.02f);
            model.switch_to_unit_US();
            model.save_model_input();
        }
        write_definition_date(case_path, old_date);
        make_pipes_obsolete(case_path);
        // The obsolete type keeps its inputs in slots of its own.
        flumo_model model(case_path, bin_dir);
        flumo_component& pipe = model.get_component("Pipe main line");
        pipe.get_property("Length").set_scalar(120.0f);
        pipe.get_property("Inner diameter").set_scalar(0.3f);
        pipe.set_modified(true);
        model.save_model_input();
    }

    std::unique_ptr<flumo_model> open_case() const {
        return std::make_unique<flumo_model>(case_path, bin_dir);
    }

    std::string template_path() const { return bin_dir + "untitled.hyi"; }

    // The files next to the case whose names the upgrade makes up.
    std::vector<std::string> extra_files() const {
        std::vector<std::string> extra;
        for (const auto& entry : fs::directory_iterator(scratch.path())) {
            const std::string name = entry.path().filename().string();
            if (name.find("_old_version") != std::string::npos ||
                name.find("_upgrading") != std::string::npos) {
                extra.push_back(name);
            }
        }
        return extra;
    }

    // Every file of the scratch directory, by name, in order.
    std::vector<std::string> all_files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(scratch.path())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    void remove_all_files() const {
        for (const std::string& name : all_files()) {
            fs::remove(scratch.path() / name);
        }
    }

    scratch_directory scratch{"flumo_upgrade"};
    std::string bin_dir;
    std::string case_path;
};

TEST_F(case_upgrade_test, old_case_reloads_with_every_item_joint_and_value_in_place) {
    write_old_case();
    model_description before;
    model_description old_case;
    std::string pipe_key;
    {
        auto old = open_case();
        before = describe(*old);
        old_case = before;
        pipe_key = old->get_component("Pipe main line").get_key_as_string();
        EXPECT_EQ(old->get_component("Pipe main line").get_type_name(), "Pipe (old input)");
    }

    auto model = open_case();
    model->upgrade_model();
    auto reloaded = open_case();
    model_description after = describe(*reloaded);

    // The replaced pipe is described apart: its new type has more inputs.
    ASSERT_TRUE(after.contains(pipe_key));
    const std::vector<std::string> pipe_before = before.at(pipe_key);
    const std::vector<std::string> pipe_after = after.at(pipe_key);
    before.erase(pipe_key);
    after.erase(pipe_key);
    EXPECT_EQ(after, before);

    flumo_component& pipe = reloaded->get_component("Pipe main line");
    EXPECT_EQ(pipe.get_type_name(), "Pipe");
    EXPECT_EQ(pipe.get_key_as_string(), pipe_key);
    for (const std::string& line : pipe_before) {
        if (line.starts_with("Length") || line.starts_with("Inner diameter") ||
            line.find(" = ") == std::string::npos) {
            EXPECT_THAT(pipe_after, ::testing::Contains(line));
        }
    }
    EXPECT_EQ(pipe.get_connected_node(1).get_key_as_string(),
              reloaded->get_node("Node N1").get_key_as_string());
    EXPECT_EQ(pipe.get_connected_sigline(2, false).size(), 1u);

    EXPECT_EQ(definition_date(case_path), definition_date(template_path()));
    // The backup is the old case, obsolete pipe included.
    flumo_model backup((scratch.path() / "net_old_version.hyi").string(), bin_dir);
    EXPECT_EQ(describe(backup), old_case);

    // The key counter stands above every key in use.
    int highest = 0;
    for (const auto& [key, lines] : after) {
        if (key.size() == 8) {
            highest = std::max(highest, std::stoi(key.substr(1)));
        }
    }
    EXPECT_GT(reloaded->add_node("Hydraulic node", {0.0f, 0.0f}).get_key(), highest);
}

TEST_F(case_upgrade_test, current_case_is_left_as_it_is) {
    {
        flumo_model model(case_path, bin_dir);
        build_sample_network(model);
        model.save_model_input();
    }
    auto model = open_case();
    const model_description before = describe(*model);
    model->upgrade_model();
    EXPECT_EQ(describe(*model), before);
    EXPECT_EQ(describe(*open_case()), before);
    EXPECT_THAT(extra_files(), ::testing::IsEmpty());
}

TEST_F(case_upgrade_test, later_upgrades_number_their_backups) {
    write_old_case();
    open_case()->upgrade_model();
    {
        // A second version of the case, made for older definitions again.
        auto model = open_case();
        model->add_node("Hydraulic node", {30.0f, 0.0f});
        model->save_model_input();
    }
    write_definition_date(case_path, old_date);
    const std::size_t second_nodes = open_case()->get_all_nodes().size();
    open_case()->upgrade_model();

    const std::string first = (scratch.path() / "net_old_version.hyi").string();
    const std::string second = (scratch.path() / "net_old_version_1.hyi").string();
    EXPECT_EQ(flumo_model(first, bin_dir).get_all_nodes().size(), second_nodes - 1);
    EXPECT_EQ(flumo_model(second, bin_dir).get_all_nodes().size(), second_nodes);
    EXPECT_EQ(open_case()->get_all_nodes().size(), second_nodes);
}

TEST_F(case_upgrade_test, output_and_hyx_files_are_backed_up_with_the_case) {
    write_old_case();
    const std::string output = "output of the old case";
    std::ofstream(scratch.path() / "net.hyx") << output;
    auto model = open_case();
    model->upgrade_model();
    EXPECT_TRUE(bytes_of(scratch.path() / "net_old_version.hyx") == output);
    EXPECT_FALSE(fs::exists(scratch.path() / "net.hyx"));
    EXPECT_FALSE(fs::exists(scratch.path() / "net_old_version.hyo"));
}

// The output of a case that is upgraded with unsaved changes (a case with a
// signal line always has them) is backed up as it was before their save
// deleted it, as the output of an unchanged case is.
TEST_F(case_upgrade_test, the_output_is_backed_up_as_it_was_before_the_save) {
    struct output_case {
        const char* label;
        void (*build)(flumo_model&);
        bool edit;
    };
    const output_case cases[] = {
        {"unchanged", build_pipe_between_nodes, false},
        {"edited", build_pipe_between_nodes, true},
        {"with_a_signal_line", build_one_measured_pipe, false},
    };
    for (const output_case& row : cases) {
        SCOPED_TRACE(row.label);
        remove_all_files();
        write_old_case(row.build);
        const std::string output = "output of the old case";
        std::ofstream(scratch.path() / "net.hyo", std::ios::binary) << output;
        // The output is no container file: the case opens without it, and
        // says so.
        testing::internal::CaptureStdout();
        auto model = open_case();
        if (row.edit) {
            model->get_component("Pipe main line").set_comment("edited");
        }
        model->upgrade_model();
        testing::internal::GetCapturedStdout();

        EXPECT_TRUE(bytes_of(scratch.path() / "net_old_version.hyo") == output);
        EXPECT_FALSE(fs::exists(scratch.path() / "net.hyo"));
        EXPECT_EQ(definition_date(case_path), definition_date(template_path()));
        if (row.edit) {
            EXPECT_EQ(open_case()->get_component("Pipe main line").get_comment(), "edited");
        }
    }
}

// Work files that a killed upgrade left beside the case are removed by the
// next upgrade, unless an upgrade is under way in the directory (it holds
// the directory shared), whose work files they may be. Files that are not
// the case's work files stay.
TEST_F(case_upgrade_test, work_files_a_killed_upgrade_left_are_cleared_by_the_next) {
    struct work_files_case {
        const char* label;
        bool upgrade_under_way;
    };
    const work_files_case cases[] = {{"none_under_way", false}, {"one_under_way", true}};
    const std::vector<std::string> stale = {"net_upgrading.hyi", "net_upgrading.hyo",
                                            "net_upgrading.hyx", "net_upgrading_1.hyi"};
    const std::vector<std::string> others = {"net_upgrading_x.hyi", "other_upgrading.hyi",
                                             "net_upgrading.txt"};
    for (const work_files_case& row : cases) {
        SCOPED_TRACE(row.label);
        remove_all_files();
        write_old_case(build_pipe_between_nodes);
        for (const std::string& name : stale) {
            fs::copy_file(template_path(), scratch.path() / name);
        }
        for (const std::string& name : others) {
            fs::copy_file(template_path(), scratch.path() / name);
        }
        const int held = open(scratch.path().c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(held, 0);
        if (row.upgrade_under_way) {
            ASSERT_EQ(flock(held, LOCK_SH), 0);
        }
        open_case()->upgrade_model();
        close(held);

        std::vector<std::string> expected = others;
        expected.push_back("net.hyi");
        expected.push_back("net_old_version.hyi");
        if (row.upgrade_under_way) {
            expected.insert(expected.end(), stale.begin(), stale.end());
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(all_files(), expected);
        EXPECT_EQ(definition_date(case_path), definition_date(template_path()));
    }
}

// A refused upgrade comes before any write: the case file keeps its bytes
// and its change stamp, so another model open on it still saves.
TEST_F(case_upgrade_test, a_refused_upgrade_writes_nothing_to_the_case) {
    struct refused_case {
        const char* label;
        void (*spoil)(const std::string& case_path, const std::string& template_path);
    };
    const refused_case cases[] = {
        {"damaged_template",
         [](const std::string&, const std::string& template_path) {
             std::ofstream(template_path, std::ios::binary | std::ios::trunc) << "no container";
         }},
        {"template_date_unreadable",
         [](const std::string&, const std::string& template_path) {
             write_definition_date(template_path, "YEAR-JAN-01 00:00");
         }},
        {"case_date_unreadable",
         [](const std::string& case_path, const std::string&) {
             write_definition_date(case_path, "2020");
         }},
    };
    for (const refused_case& row : cases) {
        SCOPED_TRACE(row.label);
        remove_all_files();
        // The signal line leaves the opened case modified.
        write_old_case(build_one_measured_pipe);
        const file_bytes_kept kept_template(template_path());
        row.spoil(case_path, template_path());
        const std::string original = bytes_of(case_path);
        auto model = open_case();
        auto other = open_case();
        ASSERT_TRUE(model->is_modified());

        EXPECT_ANY_THROW(model->upgrade_model());
        EXPECT_TRUE(bytes_of(case_path) == original);
        EXPECT_THAT(extra_files(), ::testing::IsEmpty());
        other->add_node("Hydraulic node", {40.0f, 0.0f});
        EXPECT_NO_THROW(other->save_model_input());
    }
}

TEST_F(case_upgrade_test, failed_write_at_any_step_leaves_the_case_as_it_was) {
    write_old_case(build_one_measured_pipe);
    auto model = open_case();
    const model_description expected = describe(*model);

    bool upgraded = false;
    int upgrade_failures = 0;
    for (int writes = 0; !upgraded && writes < 100000; ++writes) {
        Vextest_fail_write_after(writes);
        try {
            model->upgrade_model();
            upgraded = true;
        } catch (const std::exception& failure) {
            SCOPED_TRACE("failing write " + std::to_string(writes) + ": " + failure.what());
            if (definition_date(case_path) != old_date) {
                // The upgrade landed and the save that follows it failed,
                // a save rolled back on its own: the upgraded case stays.
                upgraded = true;
                break;
            }
            // The first writes are the save of unsaved edits, a transaction
            // of its own; the later ones are the upgrade's, which says so.
            if (std::string(failure.what()).find("the case is unchanged") != std::string::npos) {
                ++upgrade_failures;
            }
            EXPECT_EQ(definition_date(case_path), old_date);
            EXPECT_THAT(extra_files(), ::testing::IsEmpty());
            EXPECT_EQ(describe(*model), expected);
            EXPECT_EQ(describe(*open_case()), expected);
            if (::testing::Test::HasFailure()) {
                break;
            }
        }
    }
    Vextest_fail_write_after(-1);
    EXPECT_TRUE(upgraded);
    EXPECT_GT(upgrade_failures, 0);
    EXPECT_EQ(definition_date(case_path), definition_date(template_path()));
}

struct date_case {
    std::string template_date;
    std::string case_date;
    bool upgrades;
};

TEST_F(case_upgrade_test, the_first_differing_date_field_decides) {
    const std::vector<date_case> cases = {
        {"2021-MAR-01 10:00", "2020-DEC-31 23:59", true},  // the year decides
        {"2020-JAN-05 00:00", "2021-DEC-01 00:00", false}, // the year outweighs the day
        {"2021-MAR-01 10:00", "2021-MAR-01 10:00", false}, // equal dates
        {"2021-MAR-01 10:01", "2021-MAR-01 10:00", true},  // the minute decides
        {"2021-Jan-01 00:00", "2021-DEC-01 00:00", true},  // "Jan" is no month: 13
    };
    for (const date_case& row : cases) {
        SCOPED_TRACE(row.template_date + " against " + row.case_date);
        fs::remove(case_path);
        for (const std::string& extra : extra_files()) {
            fs::remove(scratch.path() / extra);
        }
        {
            flumo_model model(case_path, bin_dir);
            model.add_node("Hydraulic node", {1.0f, 2.0f});
            model.save_model_input();
        }
        write_definition_date(template_path(), row.template_date);
        write_definition_date(case_path, row.case_date);
        open_case()->upgrade_model();
        EXPECT_EQ(fs::exists(scratch.path() / "net_old_version.hyi"), row.upgrades);
        EXPECT_EQ(definition_date(case_path), row.upgrades ? row.template_date : row.case_date);
        EXPECT_EQ(open_case()->get_all_nodes().size(), 1u);
    }
}

TEST_F(case_upgrade_test, unreadable_dates_are_refused_before_anything_changes) {
    for (const std::string& date : {std::string("2020"), std::string("YEAR-JAN-01 00:00")}) {
        SCOPED_TRACE(date);
        fs::remove(case_path);
        {
            flumo_model model(case_path, bin_dir);
            model.save_model_input();
        }
        write_definition_date(case_path, date);
        const std::string original = bytes_of(case_path);
        EXPECT_THROW(open_case()->upgrade_model(), std::logic_error);
        EXPECT_TRUE(bytes_of(case_path) == original);
        EXPECT_THAT(extra_files(), ::testing::IsEmpty());
    }
}

// Two obsolete pipes whose component cells hold one name, as a case file
// may: each is replaced, and the upgraded case holds no obsolete pipe.
TEST_F(case_upgrade_test, obsolete_components_sharing_a_name_are_each_replaced) {
    {
        flumo_model model(case_path, bin_dir);
        flumo_node& left = model.add_node("Hydraulic node", {0.0f, 0.0f});
        flumo_node& middle = model.add_node("Hydraulic node", {10.0f, 0.0f});
        flumo_node& right = model.add_node("Hydraulic node", {20.0f, 0.0f});
        flumo_component& first = model.add_component("Pipe", {5.0f, 0.0f}, "twin");
        flumo_component& second = model.add_component("Pipe", {15.0f, 0.0f}, "twin b");
        model.connect(first, 1, left);
        model.connect(first, 2, middle);
        model.connect(second, 1, middle);
        model.connect(second, 2, right);
        model.save_model_input();
    }
    write_definition_date(case_path, old_date);
    make_pipes_obsolete(case_path);
    {
        vexis_file file(case_path);
        file.open('u');
        const std::string group(layout::groups::h_components.name);
        const std::string element(layout::elements::name.name);
        const int width = layout::elements::name.width;
        const int cells = file.get_maxdim_index(group);
        std::vector<std::string> names(static_cast<std::size_t>(cells));
        file.get_string_element(group, element, 1, cells, 1, width, names);
        for (int cell = 1; cell <= cells; ++cell) {
            if (names.at(static_cast<std::size_t>(cell - 1)) == "twin b") {
                file.write_string_elements(group, element, cell, cell, 1, width, {"twin"});
            }
        }
        file.flush();
        file.close();
    }
    {
        auto old = open_case();
        ASSERT_EQ(old->get_all_pipes().size(), 2u);
        for (flumo_component* pipe : old->get_all_pipes()) {
            ASSERT_EQ(pipe->get_complete_name_spec(), "Pipe twin");
            ASSERT_EQ(pipe->get_type_name(), "Pipe (old input)");
        }
    }

    open_case()->upgrade_model();
    auto reloaded = open_case();
    std::vector<std::string> types;
    for (flumo_component* pipe : reloaded->get_all_pipes()) {
        types.push_back(pipe->get_type_name());
    }
    EXPECT_THAT(types, ::testing::ElementsAre("Pipe", "Pipe"));
}

} // namespace
