// Construction, initialize, close and the plain accessors of a model.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "definitions/flumo_definitions.h"
#include "model/flumo_model.h"
#include "model_fixture.h"
#include "model_test_access.h"

namespace {

using lifecycle = model_fixture;

TEST_F(lifecycle, BinDirectoryWithoutDefinitionsIsRefusedWithThePathLookedFor) {
    const std::string case_path = copy_of_template("case.hyi");
    const std::string bin = (directory / "empty_bin").string();
    std::filesystem::create_directory(bin);
    // Both spellings must lead to the same text, with exactly one separator before the file name.
    // The directory itself exists, so it is the absent definition file that causes the refusal.
    for (const std::string& given : {bin, bin + "/"}) {
        try {
            flumo_model model(case_path, given);
            FAIL() << "accepted " << given;
        } catch (const std::invalid_argument& refusal) {
            EXPECT_EQ(std::string(refusal.what()),
                      "Not a valid Flumo bin directory,  flumodef.dat not found: " + bin +
                          "/flumodef.dat");
        }
    }
}

TEST_F(lifecycle, BinDirectoryIsKeptWithOneTrailingSeparator) {
    const std::string case_path = copy_of_template("case.hyi");
    const std::string with_separator = sample_bin();
    // Cuts the trailing '/' that sample_bin() ends with, so the two spellings differ in that
    // character only.
    const std::string without_separator = with_separator.substr(0, with_separator.size() - 1);
    for (const std::string& given : {with_separator, without_separator}) {
        flumo_model model(case_path, given);
        EXPECT_EQ(model.get_flumobin(), with_separator) << given;
    }
}

TEST_F(lifecycle, TemplateCaseOpensLoadedAndUnmodified) {
    const std::string case_path = copy_of_template("case.hyi");
    flumo_model model(case_path, sample_bin());
    flumo_model_test_access access(model);

    EXPECT_TRUE(access.is_loaded());
    EXPECT_EQ(model.get_case_path(), case_path);
    EXPECT_TRUE(access.input_file().is_open());
    EXPECT_FALSE(access.output_file().is_open());
    EXPECT_EQ(access.node_type_names(),
              (std::vector<std::string>{"Hydraulic node", "Heat node", "Zoutlek node"}));
    EXPECT_EQ(model.flm_get_hash(), 0xd49d1592b793a162ULL);
    EXPECT_EQ(model.get_number_of_species(), 0);
    EXPECT_TRUE(model.get_all_components().empty());

    EXPECT_FALSE(model.is_modified());
    // The flag is set and cleared by hand here, to show that it follows the call in both
    // directions and not only real edits.
    model.set_modified(true);
    EXPECT_TRUE(model.is_modified());
    model.set_modified(false);
    EXPECT_FALSE(model.is_modified());

    // The test's directory holds the case file alone, with no output file beside it, so there are
    // no time steps to hand out and the call must throw.
    try {
        model.get_time_steps();
        FAIL() << "time steps without output";
    } catch (const std::runtime_error& refusal) {
        EXPECT_STREQ(refusal.what(), "Output data not loaded");
    }
}

TEST_F(lifecycle, KeyCounterIsTheFilesNextNumberMinusOne) {
    struct counter_case {
        int next_seq_nr;
        int seq_counter; // -1: refused
    };
    // The file stores the next number to give out and the model keeps the last one used, so 12
    // becomes 11 and 1 becomes 0. The accepted range runs from 1 to 10'000'000. Its upper end
    // gives 9'999'999, the largest number that fits the seven digits of keys such as "T0000001".
    // One step outside on either side, 0 and 10'000'001, is refused.
    const counter_case cases[] = {
        {12, 11}, {1, 0}, {10'000'000, 9'999'999}, {0, -1}, {-5, -1}, {10'000'001, -1},
    };
    for (const auto& c : cases) {
        // Each round starts from an unaltered template under the same name, so the number written
        // in one round does not reach the next.
        const std::string case_path = copy_of_template("case.hyi");
        write_next_seq_nr(case_path, c.next_seq_nr);
        if (c.seq_counter < 0) {
            EXPECT_THROW(flumo_model(case_path, sample_bin()), std::runtime_error) << c.next_seq_nr;
            continue;
        }
        flumo_model model(case_path, sample_bin());
        EXPECT_EQ(flumo_model_test_access(model).seq_counter(), c.seq_counter) << c.next_seq_nr;
    }
}

TEST_F(lifecycle, FailedConstructionAndDestructionCloseTheCaseFile) {
    // A first model loads the definition database, which keeps its file open.
    { flumo_model warm_up(copy_of_template("warm_up.hyi"), sample_bin()); }
    // Counted after the warm-up model is gone, so the descriptor that the definition database
    // keeps is already part of the number. Without the warm-up it would look like a leak of the
    // models below.
    const int before = open_descriptor_count();

    const std::string broken = copy_of_template("broken.hyi");
    // A next number below 1 makes the constructor throw. No destructor runs for an object whose
    // constructor throws, so the case file has to be released by the members or by the constructor
    // itself.
    write_next_seq_nr(broken, -1);
    EXPECT_THROW(flumo_model(broken, sample_bin()), std::runtime_error);
    EXPECT_EQ(open_descriptor_count(), before);

    { flumo_model model(copy_of_template("case.hyi"), sample_bin()); }
    // The second half checks the ordinary way out: the model is destroyed at the end of its block
    // without a call to close().
    EXPECT_EQ(open_descriptor_count(), before);
}

TEST_F(lifecycle, OutputPathReplacesTheLastThreeCharacters) {
    struct path_case {
        const char* case_path; // relative to the test's directory
        const char* output_path;
    };
    // The last three characters are cut and "hyo" is appended, without looking for a dot: "a.hyi"
    // becomes "a." and then "a.hyo". A path shorter than three characters loses nothing, so "ab"
    // becomes "abhyo". Earlier dots and the directory part stay untouched.
    const path_case cases[] = {
        {"a.hyi", "a.hyo"},
        {"ab", "abhyo"},
        {"sub/case.dat.hyi", "sub/case.dat.hyo"},
    };
    std::filesystem::create_directory(directory / "sub");
    // The current directory belongs to the whole process, so it is remembered here and put back at
    // the end. Later tests, and the removal of this test's directory, would otherwise run from
    // inside it.
    const auto previous_directory = std::filesystem::current_path();
    // The relative case paths resolve against the test's directory from here on. FLUMO_SAMPLE_BIN
    // must therefore be an absolute path, or the copies below would not find the template.
    std::filesystem::current_path(directory);
    for (const auto& c : cases) {
        copy_of_template(c.case_path);
        flumo_model model(c.case_path, sample_bin());
        EXPECT_EQ(flumo_model_test_access(model).output_file().get_filename(), c.output_path);
    }
    std::filesystem::current_path(previous_directory);
}

TEST_F(lifecycle, ExistingOutputFileIsOpenedWhateverItsTimeSteps) {
    // An output file with no time steps must be opened just like one with three: its presence
    // decides, not its content.
    for (int time_steps : {0, 3}) {
        const std::string case_path = copy_of_template("case.hyi");
        // The returned path is not needed. The file is named after the case and lies beside it,
        // which is where the model looks.
        output_file_for(case_path, time_steps);
        flumo_model model(case_path, sample_bin());
        flumo_model_test_access access(model);
        EXPECT_TRUE(access.output_file().is_open()) << time_steps;

        model.close();
        EXPECT_FALSE(access.input_file().is_open());
        EXPECT_FALSE(access.output_file().is_open());
    }
}

TEST_F(lifecycle, CloseForgetsTableIndexAndOutputCacheAndMayBeRepeated) {
    flumo_model model(copy_of_template("case.hyi"), sample_bin());
    flumo_model_test_access access(model);
    // The state is planted by hand, since the template case has no tables or output that would
    // fill it. Without it, the checks after close() would pass on containers that were empty all
    // along.
    access.table_index()["T0000001"] = tabcol_meta_record{0, "Unrefrnc", 3};
    access.tables_loaded() = true;
    auto record = flumo_output_record::of_rows({}, {}, {}, {}, {});
    // The cache now shares ownership of the record with the local variable, which makes the use
    // count below meaningful.
    access.output_cache()["HOS"] = record;
    access.time_steps() = {0.0f, 1.0f};

    model.close();
    // The second call finds both files closed and the caches empty, and must neither throw nor
    // change anything.
    model.close();
    EXPECT_TRUE(access.table_index().empty());
    EXPECT_FALSE(access.tables_loaded());
    EXPECT_TRUE(access.output_cache().empty());
    // Only the local variable still owns the record, so close() really dropped the cache's share
    // and did not just hide the entry.
    EXPECT_EQ(record.use_count(), 1);
    // Everything else stays.
    EXPECT_EQ(access.time_steps().size(), 2u);
    EXPECT_EQ(model.get_case_path(), (directory / "case.hyi").string());
}

TEST_F(lifecycle, SecondInitializeIsACleanReload) {
    const std::string first = copy_of_template("first.hyi");
    const std::string second = copy_of_template("second.hyi");
    // With 40 in the file the counter must become 39. That differs from the 17 planted below, so
    // the check can tell a value read from the second file from one left over.
    write_next_seq_nr(second, 40);
    flumo_model model(first, sample_bin());
    flumo_model_test_access access(model);

    // Each member gets a value that differs from what a fresh load gives, so a member the reload
    // forgets to reset shows up below.
    access.seq_counter() = 17;
    access.number_of_species() = 2;
    access.species_block_size() = 5;
    access.num_phys_comps() = 4;
    access.time_steps() = {0.0f, 0.5f};
    access.output_cache()["HOS"] = flumo_output_record::of_rows({}, {}, {}, {}, {});
    access.steady_messages_pending() = false;
    access.deleted_nodes() = {3};
    access.sig_line_key_list().push_back("S0000009");
    model.set_modified(true);

    model.initialize(second);
    EXPECT_EQ(model.get_case_path(), second);
    EXPECT_EQ(access.seq_counter(), 39);
    // Three names again, as after the first load. A reload that appended to the list without
    // clearing it would give six.
    EXPECT_EQ(access.node_type_names().size(), 3u);
    EXPECT_EQ(access.number_of_species(), 0);
    EXPECT_EQ(access.species_block_size(), 0);
    EXPECT_EQ(access.num_phys_comps(), 0);
    EXPECT_TRUE(access.time_steps().empty());
    EXPECT_TRUE(access.output_cache().empty());
    EXPECT_TRUE(access.steady_messages_pending());
    EXPECT_TRUE(access.deleted_nodes().empty());
    EXPECT_TRUE(access.sig_line_keys().empty());
    EXPECT_FALSE(model.is_modified());
    EXPECT_TRUE(access.is_loaded());
}

TEST_F(lifecycle, LaterModelsUseTheDatabaseOfTheFirstSuccessfulLoad) {
    flumo_model first(copy_of_template("first.hyi"), sample_bin());
    const std::string second_bin = (directory / "second_bin").string();
    std::filesystem::create_directory(second_bin);
    // The second directory gets the definition file and nothing else, which is enough for the
    // constructor to accept it.
    std::filesystem::copy_file(sample_bin() + "flumodef.dat", second_bin + "/flumodef.dat");

    flumo_model second(copy_of_template("second.hyi"), second_bin);
    EXPECT_EQ(second.get_flumobin(), second_bin + "/");
    // The model reports the directory it was given, while the shared database keeps the one it was
    // loaded from. A different definition file passed to a later model in the same process
    // therefore has no effect.
    EXPECT_EQ(get_definitions()->get_bin_directory(), sample_bin());
}

TEST_F(lifecycle, TypeListsAndElementSizesComeFromTheDatabaseAndTheCase) {
    flumo_model model(copy_of_template("case.hyi"), sample_bin());
    // Fetched after the model is constructed, because constructing the first model is what loads
    // the database.
    flumo_definitions& definitions = *get_definitions();
    EXPECT_EQ(model.get_possible_phys_comp_type(), definitions.get_possible_phys_comp_type());
    EXPECT_EQ(model.get_possible_ctrl_comp_type(), definitions.get_possible_ctrl_comp_type());
    EXPECT_EQ(model.get_possible_node_type(), definitions.get_possible_node_type());
    // Two empty lists would also compare equal, so this makes sure that the comparisons above had
    // something to compare.
    EXPECT_FALSE(model.get_possible_phys_comp_type().empty());

    std::string definition_element = "Class_name";
    std::string case_element = "Flumo_version";
    // The two calls ask different files: Class_name is an element of the definition file,
    // Flumo_version one of the case file.
    EXPECT_EQ(model.get_element_size_def(definition_element), 8);
    EXPECT_EQ(model.get_element_size_hyi(case_element), 32);
}

TEST_F(lifecycle, FailedDatabaseLoadIsPrintedAndConstructionGoesOn) {
    // The database is process-wide: the load is tried in a fresh process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The last argument 0 leaves an existing value alone. The threadsafe style starts the program
    // again and runs this test from its beginning in the child, where another process id gives
    // another directory. The child inherits the variable and keeps the parent's path, so it prints
    // into a file that the parent can read.
    setenv("FLUMO_TEST_PRINTED", (directory / "printed.txt").c_str(), 0);
    const std::string printed = std::getenv("FLUMO_TEST_PRINTED");
    const std::string bin = (directory / "broken_bin").string();
    std::filesystem::create_directory(bin);
    // The file exists, so the check for a valid bin directory passes and the failure comes from
    // loading it.
    std::ofstream(bin + "/flumodef.dat") << "not a container file";
    const std::string case_path = copy_of_template("case.hyi");

    // The child ends through std::exit, which skips TearDown, so it removes its own directory
    // itself. The printed file is in the parent's directory and survives that. Exit code 2 marks a
    // failed redirection and makes the expectation fail.
    EXPECT_EXIT(
        {
            if (std::freopen(printed.c_str(), "w", stdout) == nullptr) {
                std::exit(2);
            }
            // Construction goes on to read the case, which needs the
            // definitions that did not load.
            try {
                flumo_model model(case_path, bin);
            } catch (const std::exception&) {
            }
            std::fflush(stdout);
            std::filesystem::remove_all(directory);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    std::stringstream text;
    text << std::ifstream(printed).rdbuf();
    // The failure's own text, naming the file, without a line end.
    EXPECT_NE(text.str().find("broken_bin/flumodef.dat"), std::string::npos) << text.str();
    EXPECT_NE(text.str().back(), '\n');
}

TEST_F(lifecycle, FlumoVersionIsReadFromTheCaseFile) {
    const std::string case_path = copy_of_template("case.hyi");
    // Written before the model is constructed, and different from what the caller passes anywhere
    // else, so the text can only have come from the case file.
    write_flumo_version(case_path, "7.1.0.42");
    flumo_model model(case_path, sample_bin());
    EXPECT_EQ(model.get_flumo_version(), "7.1.0.42");
}

} // namespace

// A global variable or a mode that a caller holds stays readable when the
// model reloads or makes a new case: the old object keeps its last value and
// the model hands out a fresh one.
TEST_F(lifecycle, HeldModelLevelPropertiesOutliveAReloadAndANewCase) {
    struct reload_case {
        const char* label;
        // A plain function pointer is enough, since the lambdas below capture nothing.
        void (*reload)(flumo_model& model, const std::string& path);
    };
    const reload_case cases[] = {
        {"initialize", [](flumo_model& model, const std::string& path) { model.initialize(path); }},
        {"new_flumo_case",
         [](flumo_model& model, const std::string& path) { model.new_flumo_case(path); }},
    };
    for (const reload_case& row : cases) {
        const std::string path = copy_of_template(std::string(row.label) + ".hyi");
        flumo_model model(path, sample_bin());
        flumo_property& density = model.get_property("Density");
        flumo_property& transient = model.get_property("Transient mode");
        const float file_density = density.get_scalar_float();
        // One more than the file's value, so the value held by the old object and the one read
        // again can be told apart whatever the file contains.
        density.set_scalar(file_density + 1.0f);
        transient.set_scalar(1.0f);

        // The model was never saved, so the two changes above exist in the held objects only and
        // the file still has its own values.
        row.reload(model, path);
        // The references were taken before the reload. Reading them is valid only because the
        // model keeps the old objects alive.
        EXPECT_EQ(density.get_scalar_float(), file_density + 1.0f) << row.label;
        EXPECT_EQ(density.get_description(), "Density") << row.label;
        EXPECT_EQ(transient.get_scalar_float(), 1.0f) << row.label;
        // Comparing addresses proves something only while the old object still exists, since a
        // freed address could be handed out again.
        EXPECT_NE(&model.get_property("Density"), &density) << row.label;
        EXPECT_EQ(model.get_property("Density").get_scalar_float(), file_density) << row.label;
        EXPECT_EQ(model.get_property("Transient mode").get_scalar_float(), 0.0f) << row.label;
    }
}
