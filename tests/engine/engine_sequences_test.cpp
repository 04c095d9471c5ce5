// Call sequences of the engine driver: for each, the calls it makes into the
// engine library and the texts it throws, with results forced from the
// library where a sequence needs a failure.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "tests/support/thrown_text.h"

namespace {

// The driver calls a sequence can make; engine_sequence_test::run turns each value into the call
// itself. A new value needs a case there, since the switch has no default.
enum class engine_call { bind, steady, step, finish, close, get, set, vector };

// One driver call with its expected outcome. The defaults describe a plain call that throws
// nothing and has no result forced, so a row names only what differs.
struct sequence_step {
    engine_call call;
    // What the call throws; empty: nothing.
    std::string thrown = "";
    // An entry point whose next call returns forced_result.
    std::string forced_entry = "";
    // Used only when forced_entry is set. Its sign and size matter for look-ups and values, where
    // for instance -1, -2 and 9 lead to different texts.
    int forced_result = 0;
};

// A scenario run from a new, unbound engine. The log is the complete list of library calls in
// order, so a call too many fails the test just as a missing one does.
struct call_sequence {
    const char* name;
    std::vector<sequence_step> steps;
    std::vector<std::string> log;
};

using call = engine_call;

// A binding that succeeds on an engine with no case loaded. FLM_MAIN_INIT stands without arguments
// because log_without_case_paths strips them.
const std::vector<std::string> binding = {"FLM_MAIN_INIT", "FLM_LOAD_DATA", "FLM_STEADY_DATA_INIT"};
// Running the steady state does not finalise it; FLM_STEADY_FINAL waits for the first time step or
// for the close.
const std::vector<std::string> steady = {"FLM_STEADY_COMP_INIT", "FLM_STEADY_COMPUTE"};
// Only the first step carries the change from steady to unsteady. The second step of a whole run
// is the single call FLM_UNSTEADY_COMPUTE(2).
const std::vector<std::string> first_step = {"FLM_STEADY_FINAL", "FLM_UNSTEADY_INIT",
                                             "FLM_UNSTEADY_COMPUTE(1)"};
// A get with nothing cached: the look-ups give component 1 and property 2, and the last argument
// asks for one value. Once the handles are kept, only FLM_GETVALUES is left.
const std::vector<std::string> get_length = {"FLM_GETCOMPONENTHANDLE(Pipe, P1)",
                                             "FLM_GETPROPERTYHANDLE(1, Length)",
                                             "FLM_GETVALUES(1, 2, 1)"};

// Puts the parts one after another, so a row can be built from the blocks above. Order and repeats
// are kept: steady given twice stands for two runs.
std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// The texts are compared in full, so they must match the driver letter for letter. Several rows
// show what survives a failure. If FLM_UNSTEADY_INIT fails, the next step repeats it but not
// FLM_STEADY_FINAL, which was already done. If FLM_UNSTEADY_COMPUTE(1) fails, the next step asks
// for 2, which the library refuses because 1 was never done. If the property look-up fails, the
// component handle stays cached, so the next get begins with FLM_GETPROPERTYHANDLE.
const call_sequence sequences[] = {
    {"steady before binding", {{call::steady, "Model not initialized"}}, {}},
    {"step before binding", {{call::step, "Model not initiliased"}}, {}},
    {"step before steady", {{call::bind}, {call::step, "Steady not run"}}, binding},
    {"whole run",
     {{call::bind}, {call::steady}, {call::step}, {call::step}, {call::finish}, {call::close}},
     joined({binding,
             steady,
             first_step,
             {"FLM_UNSTEADY_COMPUTE(2)", "FLM_UNSTEADY_FINAL", "FLM_MAIN_FINAL"}})},
    {"close without steady ends only the case",
     {{call::bind}, {call::close}},
     joined({binding, {"FLM_MAIN_FINAL"}})},
    {"close after steady finalises it first",
     {{call::bind}, {call::steady}, {call::close}},
     joined({binding, steady, {"FLM_STEADY_FINAL", "FLM_MAIN_FINAL"}})},
    {"close after stepping does not finalise the steady state again",
     {{call::bind}, {call::steady}, {call::step}, {call::close}},
     joined({binding, steady, first_step, {"FLM_MAIN_FINAL"}})},
    {"step after close",
     {{call::bind}, {call::steady}, {call::close}, {call::step, "Model not initiliased"}},
     joined({binding, steady, {"FLM_STEADY_FINAL", "FLM_MAIN_FINAL"}})},
    {"binding the bound model again closes it first",
     {{call::bind}, {call::steady}, {call::bind}, {call::step, "Steady not run"}},
     joined({binding, steady, {"FLM_STEADY_FINAL", "FLM_MAIN_FINAL"}, binding})},
    {"steady twice",
     {{call::bind}, {call::steady}, {call::steady}, {call::step}},
     joined({binding, steady, steady, first_step})},
    {"steady after stepping is refused by the library",
     {{call::bind},
      {call::steady},
      {call::step},
      {call::steady, "Error in initiliazing steady computation in Flumo engine"}},
     joined({binding, steady, first_step, {"FLM_STEADY_COMP_INIT"}})},
    {"close twice",
     {{call::bind}, {call::close}, {call::close, "Error in finalisation of case"}},
     joined({binding, {"FLM_MAIN_FINAL", "FLM_MAIN_FINAL"}})},

    // One forced failure per entry point.
    {"case not opened",
     {{call::bind, "Error in initializing Flumo engine", "FLM_MAIN_INIT", 2},
      {call::steady, "Model not initialized"}},
     {"FLM_MAIN_INIT"}},
    {"data not loaded; the case can still be closed",
     {{call::bind, "Error in loading data in Flumo engine", "FLM_LOAD_DATA", 1},
      {call::steady, "Model not initialized"},
      {call::close}},
     {"FLM_MAIN_INIT", "FLM_LOAD_DATA", "FLM_MAIN_FINAL"}},
    {"steady data not prepared",
     {{call::bind, "Error in initializing steady calculation in Flumo engine",
       "FLM_STEADY_DATA_INIT", 1},
      {call::close}},
     joined({binding, {"FLM_MAIN_FINAL"}})},
    {"steady computation not prepared",
     {{call::bind},
      {call::steady, "Error in initiliazing steady computation in Flumo engine",
       "FLM_STEADY_COMP_INIT", 1},
      {call::step, "Steady not run"}},
     joined({binding, {"FLM_STEADY_COMP_INIT"}})},
    {"steady state not computed",
     {{call::bind},
      {call::steady, "Error in steady computation in Flumo engine", "FLM_STEADY_COMPUTE", 1},
      {call::close}},
     joined({binding, steady, {"FLM_MAIN_FINAL"}})},
    {"steady state not finalised at the first step, and not again at close",
     {{call::bind},
      {call::steady},
      {call::step, "Error in finalisation of steady computation in Flumo engine",
       "FLM_STEADY_FINAL", 1},
      {call::close}},
     joined({binding, steady, {"FLM_STEADY_FINAL", "FLM_MAIN_FINAL"}})},
    {"unsteady computation not prepared; the next step prepares it again",
     {{call::bind},
      {call::steady},
      {call::step, "Error in finalisation of Flumo engine", "FLM_UNSTEADY_INIT", 1},
      {call::step}},
     joined({binding,
             steady,
             {"FLM_STEADY_FINAL", "FLM_UNSTEADY_INIT"},
             {"FLM_UNSTEADY_INIT"},
             {"FLM_UNSTEADY_COMPUTE(1)"}})},
    {"time step not computed; the step count stays raised",
     {{call::bind},
      {call::steady},
      {call::step, "Error in finalisation of Flumo engine", "FLM_UNSTEADY_COMPUTE", 1},
      {call::step, "Error in finalisation of Flumo engine"}},
     joined({binding, steady, first_step, {"FLM_UNSTEADY_COMPUTE(2)"}})},
    {"unsteady computation not finalised",
     {{call::bind},
      {call::steady},
      {call::step},
      {call::finish, "Error in finalisation of unsteady", "FLM_UNSTEADY_FINAL", 1}},
     joined({binding, steady, first_step, {"FLM_UNSTEADY_FINAL"}})},
    {"case not ended; a second close ends it",
     {{call::bind},
      {call::close, "Error in finalisation of case", "FLM_MAIN_FINAL", 1},
      {call::close},
      {call::bind}},
     joined({binding, {"FLM_MAIN_FINAL", "FLM_MAIN_FINAL"}, binding})},
    {"steady state not finalised at close: the case is ended all the same",
     {{call::bind},
      {call::steady},
      {call::close, "Error in finalisation of case", "FLM_STEADY_FINAL", 1},
      {call::bind}},
     joined({binding, steady, {"FLM_STEADY_FINAL", "FLM_MAIN_FINAL"}, binding})},
    {"component not known; nothing is kept of the failed look-up",
     {{call::bind},
      {call::get, "Pipe P1 does not exist", "FLM_GETCOMPONENTHANDLE", -1},
      {call::get}},
     joined({binding, {"FLM_GETCOMPONENTHANDLE(Pipe, P1)"}, get_length})},
    {"property not known",
     {{call::bind}, {call::get, "Length does not exist", "FLM_GETPROPERTYHANDLE", -1}, {call::get}},
     joined({binding,
             {"FLM_GETCOMPONENTHANDLE(Pipe, P1)", "FLM_GETPROPERTYHANDLE(1, Length)"},
             {"FLM_GETPROPERTYHANDLE(1, Length)", "FLM_GETVALUES(1, 2, 1)"}})},
    {"component handle not known to the property look-up",
     {{call::bind}, {call::get, "1 does not exist", "FLM_GETPROPERTYHANDLE", -3}},
     joined({binding, {"FLM_GETCOMPONENTHANDLE(Pipe, P1)", "FLM_GETPROPERTYHANDLE(1, Length)"}})},
    {"value of a component that does not exist",
     {{call::bind}, {call::get, "Pipe P1 does not exists", "FLM_GETVALUES", -1}},
     joined({binding, get_length})},
    {"value of a property that does not exist",
     {{call::bind}, {call::get, "Length does not exists", "FLM_GETVALUES", -2}},
     joined({binding, get_length})},
    {"value with another failure",
     {{call::bind}, {call::get, "Unknown error", "FLM_GETVALUES", 9}},
     joined({binding, get_length})},
    {"set value of a component that does not exist",
     {{call::bind}, {call::set, "Pipe P1 does not exists", "FLM_SETVALUES", -1}},
     joined({binding,
             {"FLM_GETCOMPONENTHANDLE(Pipe, P1)", "FLM_GETPROPERTYHANDLE(1, Length)",
              "FLM_SETVALUES(1, 2, 7.5, 1)"}})},
    {"set value of a property that does not exist",
     {{call::bind}, {call::get}, {call::set, "Length does not exists", "FLM_SETVALUES", -2}},
     joined({binding, get_length, {"FLM_SETVALUES(1, 2, 7.5, 1)"}})},
    {"set value with another failure",
     {{call::bind}, {call::get}, {call::set, "Unknown error", "FLM_SETVALUES", 9}},
     joined({binding, get_length, {"FLM_SETVALUES(1, 2, 7.5, 1)"}})},
};

// The calls behind one get_vector with nothing cached. The driver first reads the pipe's element
// count, property 20, to size its storage, and then asks for property 22. Pipe P1 has 4 elements
// and the vector one value more, so count is 5 in the rows below.
std::vector<std::string> vector_calls(int count) {
    return {"FLM_GETCOMPONENTHANDLE(Pipe, P1)", "FLM_GETPROPERTYHANDLE(1, Flow velocity)",
            "FLM_GETPROPERTYHANDLE(1, Pipe element count)", "FLM_GETVALUES(1, 20, 1)",
            "FLM_GETVECTOR(1, 22, " + std::to_string(count) + ")"};
}

// The forced result applies to the last call, so the failing rows log the same calls as the one
// that succeeds and differ only in the text thrown. A failure must throw, because returning the
// untouched storage would look like real values.
const call_sequence vector_sequences[] = {
    {"vector of a component that does not exist",
     {{call::bind}, {call::vector, "Pipe P1 does not exist", "FLM_GETVECTOR", -1}},
     joined({binding, vector_calls(5)})},
    {"vector of a property that does not exist",
     {{call::bind}, {call::vector, "Flow velocity does not exist", "FLM_GETVECTOR", -2}},
     joined({binding, vector_calls(5)})},
    {"vector larger than its storage",
     {{call::bind},
      {call::vector, "Storage size to small for returning the vector", "FLM_GETVECTOR", -3}},
     joined({binding, vector_calls(5)})},
    {"vector with another failure is no list of zeros",
     {{call::bind}, {call::vector, "Unknown error", "FLM_GETVECTOR", 4}},
     joined({binding, vector_calls(5)})},
    {"vector", {{call::bind}, {call::vector}}, joined({binding, vector_calls(5)})},
};

// The log without the arguments of FLM_MAIN_INIT, which name the test's
// directory (the case names have tests of their own).
std::vector<std::string> log_without_case_paths(std::vector<std::string> log) {
    // The list was passed by value, so the lines are changed in a copy.
    for (std::string& line : log) {
        // Searching backwards from position 0 can match only at the start of the line, which makes
        // this a test for the prefix.
        if (line.rfind("FLM_MAIN_INIT(", 0) == 0) {
            line = "FLM_MAIN_INIT";
        }
    }
    return log;
}

// engine_fixture is already a gtest Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class engine_sequence_test : public engine_fixture,
                             public ::testing::WithParamInterface<call_sequence> {
  protected:
    // Makes exactly one driver call and lets its exception through to the caller. Values read are
    // dropped, since a sequence checks only the calls and the texts.
    void run(flumo_engine& engine, flumo_model& model, engine_call what) {
        std::string spec = "Pipe P1";
        std::string property = "Length";
        switch (what) {
        case call::bind:
            bind(engine, model);
            break;
        case call::steady:
            engine.run_steady();
            break;
        case call::step:
            engine.run_time_step();
            break;
        case call::finish:
            engine.finish_unsteady();
            break;
        case call::close:
            engine.close_engine();
            break;
        case call::get:
            engine.get_value(spec, property);
            break;
        case call::set:
            // The 7.5 shows up again in the expected FLM_SETVALUES(1, 2, 7.5, 1).
            engine.set_value(spec, property, 7.5);
            break;
        case call::vector:
            // This property, not Length, is the one vector_calls expects in the log.
            engine.get_vector(spec, "Flow velocity");
            break;
        }
    }
};

TEST_P(engine_sequence_test, makes_its_calls_and_throws_its_texts) {
    const call_sequence& sequence = GetParam();
    // The model is opened but not bound, so a row can begin with a call before binding. All steps
    // share it, so a second bind in a row binds the same model again.
    auto model = open_case();
    flumo_engine& driver = engine();
    for (std::size_t i = 0; i < sequence.steps.size(); ++i) {
        const sequence_step& step = sequence.steps[i];
        if (!step.forced_entry.empty()) {
            // Forced right before its own step, because the next call of that entry point uses the
            // result up. Set at the start, it could be taken by an earlier step that calls the
            // same entry point.
            force(step.forced_entry, step.forced_result);
        }
        // The step number in the message tells apart steps that make the same call, such as the
        // two closes of "close twice".
        EXPECT_EQ(thrown_text<std::runtime_error>([&] { run(driver, *model, step.call); }),
                  step.thrown)
            << "step " << i;
    }
    // SetUp emptied the log after deleting the old engine, so it holds only what these steps
    // caused.
    EXPECT_EQ(log_without_case_paths(call_log()), sequence.log);
}

// gtest accepts only letters, digits and underscores in these names and wants them unique within a
// suite. "step before binding" becomes step_before_binding; two names that differ only in
// punctuation would clash.
std::string sequence_name(const ::testing::TestParamInfo<call_sequence>& info) {
    std::string name = info.param.name;
    for (char& c : name) {
        // The cast is needed because isalnum is undefined for negative values, which a plain char
        // may hold.
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(states, engine_sequence_test, ::testing::ValuesIn(sequences),
                         sequence_name);
INSTANTIATE_TEST_SUITE_P(vectors, engine_sequence_test, ::testing::ValuesIn(vector_sequences),
                         sequence_name);

} // namespace
