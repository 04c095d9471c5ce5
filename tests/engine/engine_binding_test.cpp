// Binding the engine to models, the case names it gives the library, the
// one engine of the process and its copies.
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "engine_test_access.h"
#include "items/flumo_class_tag.h"
#include "platform/engine/flumo_engine_native_testing.h"
#include "platform/vexis/vexis_testing.h"
#include "tests/support/thrown_text.h"

namespace {

using engine_binding_test = engine_fixture;

// Only the last extension is cut from the file name, so net.a.hyi gives the case name net.a, and a
// dot in the directory part does not matter: cases.v2/net.hyi gives net. The library gets the
// directory joined with that name as the first argument and the bare name as the last.
TEST_F(engine_binding_test, CaseDirectoryAndNameGoToTheLibrary) {
    const struct {
        const char* file_name;
        const char* case_name;
        const char* directory;
    } cases[] = {{"net.hyi", "net", ""},
                 {"net.a.hyi", "net.a", ""},
                 {"cases.v2/net.hyi", "net", "cases.v2/"}};
    for (const auto& c : cases) {
        std::filesystem::create_directories(directory->path() / c.directory);
        const std::string directory_text = directory->path().string() + "/" + c.directory;
        auto model = open_case(standard_components(), c.file_name);
        // The reset comes after the model is opened and before it is bound, so entry 0 of the log
        // is the first call the binding makes.
        FLM_TEST_RESET();
        bind(engine(), *model);
        // Without this close the engine would still hold a case in the next pass, and that binding
        // would begin with FLM_MAIN_FINAL.
        engine().close_engine();
        const std::string expected = "FLM_MAIN_INIT(" + directory_text + c.case_name + ", " +
                                     sample_bin() + ", " + sample_bin() + ", " + c.case_name + ")";
        EXPECT_EQ(call_log().at(0), expected) << c.file_name;
        EXPECT_EQ(call_log().at(1), "FLM_LOAD_DATA") << c.file_name;
    }
}

TEST_F(engine_binding_test, CasePathWithoutDirectoryGivesNoDirectory) {
    auto model_path = write_case(standard_components(), "net.hyi");
    const auto previous = std::filesystem::current_path();
    // The bare file name resolves only from the scratch directory. The old working directory comes
    // back after the model is gone and before TearDown removes the scratch directory.
    std::filesystem::current_path(directory->path());
    {
        flumo_model model("net.hyi", sample_bin());
        FLM_TEST_RESET();
        bind(engine(), model);
        EXPECT_EQ(call_log().at(0),
                  "FLM_MAIN_INIT(net, " + sample_bin() + ", " + sample_bin() + ", net)");
        EXPECT_DOUBLE_EQ(engine().get_value("Pipe P1", "Length"), 1002.0);
        engine().close_engine();
    }
    std::filesystem::current_path(previous);
}

TEST_F(engine_binding_test, OtherModelWaitsUntilTheFirstIsClosed) {
    auto first = open_case();
    auto second = open_case(standard_components(), "second.hyi");
    bind(engine(), *first);
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { bind(engine(), *second); }),
              "Other model associated with engine, please finalize that model first");
    EXPECT_EQ(engine().get_bound_model(), first.get());
    engine().close_engine();
    // Closing ends the case but keeps the binding; what changes is that another model may now take
    // its place.
    EXPECT_EQ(engine().get_bound_model(), first.get());
    bind(engine(), *second);
    EXPECT_EQ(engine().get_bound_model(), second.get());
}

TEST_F(engine_binding_test, FailedLoadLeavesTheModelBound) {
    auto model = open_case();
    // The model is bound before its data is loaded, so this failure leaves it bound but not ready
    // to run.
    force("FLM_LOAD_DATA", 1);
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { bind(engine(), *model); }),
              "Error in loading data in Flumo engine");
    EXPECT_EQ(engine().get_bound_model(), model.get());
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { engine().run_steady(); }),
              "Model not initialized");
}

TEST_F(engine_binding_test, FailedSaveLeavesTheEngineAsItWas) {
    auto model = open_case();
    FLM_TEST_RESET();
    Vextest_fail_write_after(0);
    // The save comes before the binding and before the first library call, so a failed write
    // leaves no bound model and an empty log.
    EXPECT_ANY_THROW(engine().initialize_engine(*model));
    Vextest_fail_write_after(-1);
    EXPECT_EQ(engine().get_bound_model(), nullptr);
    EXPECT_TRUE(call_log().empty());
}

TEST_F(engine_binding_test, ValuesNeedABoundModel) {
    std::string spec = "GENERAL";
    std::string property = "Time step";
    const std::string refusal = "No model associated with engine";
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { engine().get_value(spec, property); }),
              refusal);
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { engine().set_value(spec, property, 1.0); }),
              refusal);
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { engine().get_vector("Pipe P1", "Length"); }),
              refusal);
    // The refusal comes before the handle look-ups, so the library sees no call.
    EXPECT_TRUE(call_log().empty());
}

TEST_F(engine_binding_test, DestroyedModelIsNoLongerReached) {
    auto model = open_case();
    bind(engine(), *model);
    engine().get_value("Pipe P1", "Length");
    // The engine does not own the model: destroying the model takes the binding away, while the
    // library still has its case loaded.
    model.reset();
    EXPECT_EQ(engine().get_bound_model(), nullptr);
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { engine().get_value("Pipe P1", "Length"); }),
              "No model associated with engine");
    // The case it had loaded is ended when another model is bound.
    auto other = open_case(standard_components(), "other.hyi");
    clear_log();
    bind(engine(), *other);
    EXPECT_EQ(call_log().at(0), "FLM_MAIN_FINAL");
    EXPECT_DOUBLE_EQ(engine().get_value("Pipe P1", "Length"), 1002.0);
}

TEST_F(engine_binding_test, OneEngineForTheProcess) {
    flumo_engine* first = flumo_engine::get_instance();
    EXPECT_EQ(flumo_engine::get_instance(), first);
    // The hash is computed from the object name, so changing the name changes the hash as well.
    EXPECT_EQ(first->flm_get_hash(), flumo_fnv1a_64("FlumoEngine Object"));
    EXPECT_EQ(flumo_engine::_object_name, "FlumoEngine Object");
}

TEST_F(engine_binding_test, OnlyTheProcessWideEngineFinalisesTheLibrary) {
    auto model = open_case();
    bind(engine(), *model);
    engine().get_value("Pipe P1", "Length");
    {
        // The copy takes over the bound model and the cached handles, which is why it can ask for
        // the value without any look-up.
        flumo_engine copy(engine());
        EXPECT_EQ(copy.get_bound_model(), model.get());
        EXPECT_EQ(flumo_engine_test_access::handle_cache(copy).size(), 1u);
        clear_log();
        // The copy starts with the handles: it asks only for the value.
        EXPECT_DOUBLE_EQ(copy.get_value("Pipe P1", "Length"), 1002.0);
        EXPECT_EQ(call_log(), std::vector<std::string>{"FLM_GETVALUES(1, 2, 1)"});
        // Cleared while the copy is still alive, so that the check after the blocks also catches
        // calls made by its destructor.
        clear_log();
    }
    { flumo_engine separate = flumo_engine_test_access::separate_engine(); }
    EXPECT_TRUE(call_log().empty());

    // Deleting the engine also clears the stored instance; otherwise get_instance could not build
    // a new one below.
    delete flumo_engine::get_instance();
    EXPECT_EQ(call_log(), std::vector<std::string>{"FLM_MAIN_FINAL"});
    // A later request makes a new, unbound engine.
    EXPECT_EQ(flumo_engine::get_instance()->get_bound_model(), nullptr);
}

TEST_F(engine_binding_test, ProcessWideEngineGoesEvenWhenTheLibraryRefusesToFinalise) {
    auto model = open_case();
    bind(engine(), *model);
    engine().run_steady();
    // The steady state is computed but not yet finalised, so the destructor tries FLM_STEADY_FINAL
    // first. Its failure must neither escape the destructor nor keep FLM_MAIN_FINAL from being
    // called.
    force("FLM_STEADY_FINAL", 1);
    clear_log();
    delete flumo_engine::get_instance();
    EXPECT_EQ(call_log(), (std::vector<std::string>{"FLM_STEADY_FINAL", "FLM_MAIN_FINAL"}));
    EXPECT_EQ(flumo_engine::get_instance()->get_bound_model(), nullptr);
}

} // namespace
