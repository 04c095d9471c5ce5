// Our stand-in engine library on its own: the order it insists on, the
// arguments it refuses, the handles it gives and its test entries.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "platform/engine/flumo_engine_native_testing.h"

namespace {

// Calls the library directly, without the engine driver, so the order of calls is up to each test.
class engine_library_test : public engine_fixture {
  protected:
    // Opens the standard case in the library with the given arguments; the
    // texts are passed with their lengths only.
    int open(std::string path, std::string bin, std::string bin_again, std::string name) {
        // The four texts come first and their four lengths follow in the same order.
        return FLM_MAIN_INIT(path.data(), bin.data(), bin_again.data(), name.data(), path.size(),
                             bin.size(), bin_again.size(), name.size());
    }
    // The file is written as net.hyi, but the library is given its path without the extension.
    std::string case_without_extension() {
        write_case(standard_components(), "net.hyi");
        return (directory->path() / "net").string();
    }
    int open_standard_case() {
        return open(case_without_extension(), sample_bin(), sample_bin(), "net");
    }
};

TEST_F(engine_library_test, CallsOutOfOrderAreRefused) {
    int component = 1;
    int property = 1;
    int count = 1;
    int step = 1;
    // A value no call here would give: it is still -7 after the refusals, so a refused call writes
    // nothing through its pointer.
    double value = -7.0;
    const struct {
        const char* name;
        std::function<int()> call;
    } calls[] = {
        {"FLM_LOAD_DATA", FLM_LOAD_DATA},
        {"FLM_STEADY_DATA_INIT", FLM_STEADY_DATA_INIT},
        {"FLM_STEADY_COMP_INIT", FLM_STEADY_COMP_INIT},
        {"FLM_STEADY_COMPUTE", FLM_STEADY_COMPUTE},
        {"FLM_STEADY_FINAL", FLM_STEADY_FINAL},
        {"FLM_UNSTEADY_INIT", FLM_UNSTEADY_INIT},
        {"FLM_UNSTEADY_COMPUTE", [&] { return FLM_UNSTEADY_COMPUTE(&step); }},
        {"FLM_UNSTEADY_FINAL", FLM_UNSTEADY_FINAL},
        {"FLM_MAIN_FINAL", FLM_MAIN_FINAL},
        {"FLM_GETVALUES", [&] { return FLM_GETVALUES(&component, &property, &value, &count); }},
        {"FLM_SETVALUES", [&] { return FLM_SETVALUES(&component, &property, &value, &count); }},
        {"FLM_GETVECTOR", [&] { return FLM_GETVECTOR(&component, &property, &value, &count); }},
        {"FLM_GET_START_TIME", [&] { return FLM_GET_START_TIME(&value); }},
        {"FLM_GET_CURRENT_TIME", [&] { return FLM_GET_CURRENT_TIME(&value); }},
    };
    for (const auto& c : calls) {
        EXPECT_EQ(c.call(), FLM_OUT_OF_ORDER) << c.name << " with no case";
    }
    EXPECT_EQ(value, -7.0);
    // Values wait for the data; steps wait for the steady state.
    ASSERT_EQ(open_standard_case(), 0);
    EXPECT_EQ(FLM_GETVALUES(&component, &property, &value, &count), FLM_OUT_OF_ORDER);
    EXPECT_EQ(FLM_STEADY_DATA_INIT(), FLM_OUT_OF_ORDER);
    EXPECT_EQ(FLM_LOAD_DATA(), 0);
    EXPECT_EQ(FLM_STEADY_DATA_INIT(), 0);
    EXPECT_EQ(FLM_UNSTEADY_INIT(), FLM_OUT_OF_ORDER);
    EXPECT_EQ(open_standard_case(), FLM_OUT_OF_ORDER);
}

// The two binary directories must be equal and the name must match the last part of the path. The
// final opening succeeds, which shows that a refused one leaves no case open.
TEST_F(engine_library_test, OpeningRefusesArgumentsThatDoNotAgree) {
    const std::string path = case_without_extension();
    const std::string bin = sample_bin();
    EXPECT_EQ(open(path, bin, bin, "other"), FLM_REFUSED_ARGUMENT);
    EXPECT_EQ(open(path, bin, bin + "x/", "net"), FLM_REFUSED_ARGUMENT);
    // Path and name agree here, so the arguments pass and it is the absent case file that fails.
    EXPECT_EQ(open(path + "2", bin, bin, "net2"), FLM_UNREADABLE_CASE);
    // The two directories agree again, but the scratch directory does not hold what the library
    // reads from there.
    EXPECT_EQ(open(path, directory->path().string() + "/", directory->path().string() + "/", "net"),
              FLM_UNREADABLE_CASE);
    EXPECT_EQ(open(path, bin, bin, "net"), 0);
}

TEST_F(engine_library_test, TextsAreReadByTheirLengths) {
    // Each text is followed by characters that are not part of it.
    const std::string path = case_without_extension() + "#junk";
    const std::string bin = sample_bin() + "#junk";
    // Taking 5 off each size leaves out "#junk", and the length 3 cuts the name to "net". Reading
    // up to the terminating null would give another path and fail.
    ASSERT_EQ(FLM_MAIN_INIT(path.data(), bin.data(), bin.data(), "net#junk", path.size() - 5,
                            bin.size() - 5, bin.size() - 5, 3),
              0);
    EXPECT_EQ(FLM_GETCOMPONENTHANDLE("Valve?", "V1??", 5, 2), 2);
    int component = 2;
    // "Inner diameter" has 14 characters, so the two exclamation marks are not read.
    EXPECT_EQ(FLM_GETPROPERTYHANDLE(&component, "Inner diameter!!", 14), 1);
}

TEST_F(engine_library_test, HandlesAreNeverNegativeButForTheNamedAnswers) {
    // Look-ups need an opened case but not its data, unlike the value calls.
    ASSERT_EQ(open_standard_case(), 0);
    int general = 0;
    int unknown = 99;
    int negative = -5;
    EXPECT_EQ(FLM_GETCOMPONENTHANDLE("GENERAL", "GENERAL", 7, 7), 0);
    // The sensor has key 4 but handle 3, because the free second cell is not counted.
    EXPECT_EQ(FLM_GETCOMPONENTHANDLE("Sensor", "S1", 6, 2), 3);
    // Type and name have to belong to the same component: V1 exists, but as a valve.
    EXPECT_EQ(FLM_GETCOMPONENTHANDLE("Pipe", "V1", 4, 2), -1);
    EXPECT_EQ(FLM_GETCOMPONENTHANDLE(nullptr, "V1", 0, 2), -1);
    EXPECT_EQ(FLM_GETPROPERTYHANDLE(&general, "Current time", 12), 4);
    EXPECT_EQ(FLM_GETPROPERTYHANDLE(&general, "Length", 6), -1);
    EXPECT_EQ(FLM_GETPROPERTYHANDLE(&unknown, "Length", 6), -3);
    // A negative handle gets the same answer as one that is too large. The -3 tells an unknown
    // component from an unknown property, which gives -1.
    EXPECT_EQ(FLM_GETPROPERTYHANDLE(&negative, "Length", 6), -3);
    EXPECT_EQ(FLM_GETPROPERTYHANDLE(nullptr, "Length", 6), -1);
}

TEST_F(engine_library_test, ValueCallsCheckHandlesCountsAndRoom) {
    ASSERT_EQ(open_standard_case(), 0);
    ASSERT_EQ(FLM_LOAD_DATA(), 0);
    int pipe = 1;
    int general = 0;
    int unknown = 9;
    int length = 2;
    // Together with zero below, this tries both ends of the range: property handles start at 1,
    // and 0 is refused just as 24 is.
    int beyond = 24;
    int zero = 0;
    int one = 1;
    int two = 2;
    double value = 0.0;
    EXPECT_EQ(FLM_GETVALUES(&unknown, &length, &value, &one), -1);
    EXPECT_EQ(FLM_GETVALUES(&pipe, &beyond, &value, &one), -2);
    EXPECT_EQ(FLM_GETVALUES(&pipe, &zero, &value, &one), -2);
    // Both handles are valid here, so it is the count of two that is refused; the single-value
    // calls are given a count of one.
    EXPECT_EQ(FLM_SETVALUES(&pipe, &length, &value, &two), FLM_REFUSED_ARGUMENT);
    EXPECT_EQ(FLM_GETVALUES(&pipe, &length, nullptr, &one), FLM_REFUSED_ARGUMENT);
    // Five values for the four elements of the pipe; the room of four is
    // too small, and nothing is written into it.
    std::vector<double> room(5, -1.0);
    int capacity = 4;
    EXPECT_EQ(FLM_GETVECTOR(&pipe, &length, room.data(), &capacity), -3);
    EXPECT_EQ(room, std::vector<double>(5, -1.0));
    // The handles are good for a single value, but this property of GENERAL has no vector, which
    // gives the same -2 as an unknown property.
    EXPECT_EQ(FLM_GETVECTOR(&general, &one, room.data(), &capacity), -2);
    capacity = 5;
    EXPECT_EQ(FLM_GETVECTOR(&pipe, &length, room.data(), &capacity), 0);
    // The vector begins with the 1002 that the single-value call gives for the same handles and
    // rises by one per entry.
    EXPECT_EQ(room, (std::vector<double>{1002, 1003, 1004, 1005, 1006}));
}

TEST_F(engine_library_test, StepsComeOneAfterAnother) {
    ASSERT_EQ(open_standard_case(), 0);
    for (auto* entry : {FLM_LOAD_DATA, FLM_STEADY_DATA_INIT, FLM_STEADY_COMP_INIT,
                        FLM_STEADY_COMPUTE, FLM_STEADY_FINAL, FLM_UNSTEADY_INIT}) {
        ASSERT_EQ(entry(), 0);
    }
    // Steps are numbered from 1 without gaps. Neither the refused 2 nor the null moves the count,
    // so 1 is still accepted afterwards, and then refused when repeated.
    int step = 2;
    EXPECT_EQ(FLM_UNSTEADY_COMPUTE(&step), FLM_REFUSED_ARGUMENT);
    EXPECT_EQ(FLM_UNSTEADY_COMPUTE(nullptr), FLM_REFUSED_ARGUMENT);
    step = 1;
    EXPECT_EQ(FLM_UNSTEADY_COMPUTE(&step), 0);
    EXPECT_EQ(FLM_UNSTEADY_COMPUTE(&step), FLM_REFUSED_ARGUMENT);
    EXPECT_EQ(FLM_UNSTEADY_FINAL(), 0);
    // 2 would be the next number in turn, so the refusal comes from the finished computation and
    // not from the argument.
    step = 2;
    EXPECT_EQ(FLM_UNSTEADY_COMPUTE(&step), FLM_OUT_OF_ORDER);
    EXPECT_EQ(FLM_MAIN_FINAL(), 0);
}

TEST_F(engine_library_test, ForcedResultIsTakenOnce) {
    EXPECT_EQ(FLM_TEST_FORCE_RESULT("FLM_NO_SUCH_ENTRY", 1), FLM_REFUSED_ARGUMENT);
    EXPECT_EQ(FLM_TEST_FORCE_RESULT(nullptr, 1), FLM_REFUSED_ARGUMENT);
    force("FLM_GETCOMPONENTHANDLE", 42);
    EXPECT_EQ(FLM_GETCOMPONENTHANDLE("GENERAL", "GENERAL", 7, 7), 42);
    // The forced 42 is used up, so the library answers for itself: with no case open even GENERAL
    // is not found. Both calls are logged, the forced one too.
    EXPECT_EQ(FLM_GETCOMPONENTHANDLE("GENERAL", "GENERAL", 7, 7), -1);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"FLM_GETCOMPONENTHANDLE(GENERAL, GENERAL)",
                                                    "FLM_GETCOMPONENTHANDLE(GENERAL, GENERAL)"}));
}

TEST_F(engine_library_test, CallLogFitsItsBuffer) {
    // No case is open, so this call is refused, but it still appears in the log.
    FLM_LOAD_DATA();
    double value = 0.0;
    FLM_GET_DELTA_T(&value);
    const std::string whole = "FLM_LOAD_DATA\nFLM_GET_DELTA_T\n";
    char small[6];
    std::memset(small, 'x', sizeof small);
    // The result is the full length of 30 whatever the room. Six bytes take five characters and
    // the terminating null, and the fill with x beforehand makes a missing null show up.
    EXPECT_EQ(FLM_TEST_CALL_LOG(small, sizeof small), whole.size());
    EXPECT_STREQ(small, "FLM_L");
    // With no room nothing is written, not even the null, so the F from the call before is still
    // there.
    EXPECT_EQ(FLM_TEST_CALL_LOG(small, 0), whole.size());
    EXPECT_EQ(small[0], 'F');
    EXPECT_EQ(call_log(), (std::vector<std::string>{"FLM_LOAD_DATA", "FLM_GET_DELTA_T"}));
}

} // namespace
