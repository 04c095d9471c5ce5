// What a component hands to the component-calculation library, what it keeps
// of the results, and the element count it takes from them.
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "pipe_fixture.h"
#include "recording_calc_hcs.h"
#include "tests/support/thrown_text.h"

namespace {

// Density, gravitational acceleration, 0, time step, 0, 0, 0, bulk
// modulus, transient mode.
std::vector<float> globals_with_mode(float transient_mode) {
    // The list has nine values, but the library receives the first eight; the last one only
    // chooses the mode letter.
    return {1000.0f, 9.81f, 0.0f, 0.01f, 0.0f, 0.0f, 0.0f, 2.25e9f, transient_mode};
}

// Gives the address of a profile column's cells, for comparison with the pointer the library was
// handed. It holds only until the column's vector reallocates, so take it after the last write.
const float* own_cells(flumo_component& component, const std::string& column) {
    return component.get_property("Profile").get_table().get_table_data(column)->float_data.data();
}

// The slots of the sample pipe type: its common inputs in definition order,
// then the profile's columns, then its one operational input.
constexpr int geometry_slot = 0, length_slot = 1, profile_slot = 10, s_distance_slot = 11,
              initial_discharge_slot = 18, slot_count = 19;

class recalculate_hcs_test : public pipe_test {
  protected:
    // The pipe is never given this object, so its mere existence diverts the library calls. Each
    // test has its own fixture and starts with an empty call list.
    recording_calc_hcs library;
};

// A pipe whose type data a test can bend: a sort key longer than the eight
// characters the library takes, or a table the sample type does not have.
class bendable_pipe : public flumo_component {
  public:
    bendable_pipe() : flumo_component(1, "PIPE", "PIPE1", "Pipe", "P1", physical, "PIPE", "Pipe") {}
    void set_sort_key(const std::string& key) {
        flumo_set_if_changed(shared_type, &flumo_item_type_data::class_sort_key, key);
    }
    // An operational input table of one float column at the given index.
    flumo_table& add_operational_table(const std::string& description, int index) {
        flumo_property table(index, description, 'O', 'N', "HIS", "dimless", HIS, "X", 0.0f, 0.0f,
                             0.0f, "", 0, ' ', 0);
        table.get_table().add_column(description, "dimless", "Unrefrnc", 'N', index, 0, description,
                                     'O');
        // Returns the table inside the stored property, not the one in the local variable, so that
        // cells written by the caller end up in the component.
        return properties.insert_or_assign(description, table).first->second.get_table();
    }
};

} // namespace

TEST_F(recalculate_hcs_test, hands_over_every_kind_of_input_in_its_slot) {
    select_mode("l-h");
    // Leaves the table modified, which makes recalculate_hcs derive S-distance and the length
    // before it fills the slots.
    set_columns({{"X-distance", {0, 3, 3}}, {"Height", {0, 4, 10}}});
    pipe.get_property("Inner diameter").set_scalar(0.5f);
    // A string column shares the profile's slot and must not take it over.
    profile().add_column("Point name", "", "Unrefrnc", 'S', profile_slot, 0, "", 'C');
    // The column gets cells so that it cannot be passed over merely for being empty.
    profile().set_string_column("Point name", {"a", "b", "c"});

    pipe.recalculate_hcs(globals_with_mode(0.0f));

    ASSERT_EQ(library.calls().size(), 1u);
    const recorded_calc_hcs_call& call = library.calls().front();
    EXPECT_EQ(call.mode, "E");
    EXPECT_EQ(call.mode_length, 1u);
    // The key is padded with blanks to a fixed eight characters, and the length passed along
    // counts the blanks.
    EXPECT_EQ(call.type_key, "PIPE1   ");
    EXPECT_EQ(call.type_key_length, 8u);
    ASSERT_EQ(call.num_slots, slot_count);

    // The whole array is compared, so slots not listed below, such as those of the table columns,
    // must hold 0. A scalar without input is handed over as -999 instead.
    std::vector<float> values(slot_count, 0.0f);
    values[geometry_slot] = 2.0f; // the choice "l-h"
    values[length_slot] = 11.0f;  // derived from the profile before the call
    values[2] = 1.0f;             // "Cross section" by default
    values[3] = 0.5f;             // "Inner diameter"
    values[4] = -999.0f;          // "Inner width" without input
    values[5] = -999.0f;          // "Inner height" without input
    values[7] = 1.0e-4f;          // "Wall roughness" by default
    values[8] = 1.0f;             // "Wave speed mode" by default
    values[9] = -999.0f;          // "Specified wave speed" without input
    values[initial_discharge_slot] = 0.0f;
    EXPECT_EQ(call.values, values);

    // The x/y pair fills one slot from both sides; a single column its own.
    std::vector<std::int32_t> lengths(slot_count, 0);
    lengths[profile_slot] = 3;
    lengths[s_distance_slot] = 3;
    EXPECT_EQ(call.lengths, lengths);
    // Slots without cells must carry null pointers on both sides, not just a length of 0. Only the
    // profile slot has a second side, which holds the heights.
    for (int s = 0; s < slot_count; ++s) {
        const bool first_side = s == profile_slot || s == s_distance_slot;
        EXPECT_EQ(call.columns[s].cells != nullptr, first_side) << "slot " << s;
        EXPECT_EQ(call.second_columns[s].cells != nullptr, s == profile_slot) << "slot " << s;
    }
    EXPECT_EQ(call.columns[profile_slot].values, (std::vector<float>{0, 3, 3}));
    EXPECT_EQ(call.second_columns[profile_slot].values, (std::vector<float>{0, 4, 10}));
    EXPECT_EQ(call.columns[s_distance_slot].values, (std::vector<float>{0, 5, 11}));
    // The pipe's own cells, not copies.
    EXPECT_EQ(call.columns[profile_slot].cells, own_cells(pipe, "X-distance"));
    EXPECT_EQ(call.second_columns[profile_slot].cells, own_cells(pipe, "Height"));

    EXPECT_EQ(call.num_globals, 8);
    const std::vector<float> globals = globals_with_mode(0.0f);
    EXPECT_EQ(call.globals, std::vector<float>(globals.begin(), globals.begin() + 8));
    // Two results cover the highest calculated index, 1: the element count is at 0 and the wave
    // speed at 1. The array must be cleared before the call.
    EXPECT_EQ(call.num_results, 2);
    EXPECT_EQ(call.results_before, (std::vector<float>{0, 0}));
}

// Copies of an item share their tables until one of them writes; the
// library must still get each component's own cells.
TEST_F(recalculate_hcs_test, a_copied_pipe_hands_over_its_own_cells) {
    bendable_pipe original;
    // Index 0 of the operational inputs lands in slot 18, because the common inputs take up slots
    // 0 to 17.
    original.add_operational_table("Demand table", 0).set_float_column("Demand table", {1, 2});
    bendable_pipe copy = original;
    // The copy goes first, while both objects may still share the table written above. Each
    // recorded address is then compared with that component's own cells.
    copy.recalculate_hcs(globals_with_mode(0.0f));
    original.recalculate_hcs(globals_with_mode(0.0f));
    ASSERT_EQ(library.calls().size(), 2u);
    EXPECT_FALSE(library.calls_share_cells());
    for (auto [call, component] : {std::pair{0, &copy}, std::pair{1, &original}}) {
        const recorded_column& handed = library.calls()[call].columns[initial_discharge_slot];
        EXPECT_EQ(handed.values, (std::vector<float>{1, 2}));
        EXPECT_EQ(handed.cells, component->get_property("Demand table")
                                    .get_table()
                                    .get_table_data("Demand table")
                                    ->float_data.data());
    }
}

TEST_F(recalculate_hcs_test, the_last_global_value_chooses_the_mode) {
    // Only exactly 1 selects "T"; 2 and the no-input value -999 show that not every nonzero value
    // does.
    const std::pair<float, std::string> cases[] = {
        {1.0f, "T"}, {0.0f, "E"}, {2.0f, "E"}, {-999.0f, "E"}};
    for (const auto& [transient, mode] : cases) {
        pipe.recalculate_hcs(globals_with_mode(transient));
        EXPECT_EQ(library.calls().back().mode, mode) << transient;
    }
}

TEST_F(recalculate_hcs_test, keeps_only_results_above_zero) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct result_case {
        float result;
        float kept;
    };
    // The order matters, because the pipe keeps its wave speed from one case to the next. The 0.5
    // stored first is what the zero, negative and NaN results must leave in place, and 1200 shows
    // that a good result still replaces it. NaN compares false with everything, so a check for
    // "above zero" drops it while a check for "zero or less" would let it in.
    const result_case cases[] = {
        {0.5f, 0.5f}, {0.0f, 0.5f}, {-3.0f, 0.5f}, {nan, 0.5f}, {1200.0f, 1200.0f}};
    for (const result_case& c : cases) {
        // The first result is the element count; a valid 4 keeps the recalculation from being
        // refused.
        library.script({4.0f, c.result});
        pipe.recalculate_hcs(globals_with_mode(0.0f));
        EXPECT_EQ(pipe.get_property("Wave speed").get_scalar_float(), c.kept) << c.result;
    }
}

TEST_F(recalculate_hcs_test, the_element_count_truncates_and_resizes_the_pipe_quantities) {
    // 12.9 must become 12, so the count is truncated and not rounded.
    library.script({12.9f, 1200.0f});
    pipe.reset_modified();
    pipe.recalculate_hcs(globals_with_mode(0.0f));
    EXPECT_EQ(pipe.get_num_elements(), 12);
    EXPECT_EQ(pipe.get_property("Head").get_number_of_elements(), 12);
    EXPECT_EQ(pipe.get_property("Discharge").get_number_of_elements(), 12);
    // "Head 1" does not follow the element count, unlike the quantities along the pipe.
    EXPECT_EQ(pipe.get_property("Head 1").get_number_of_elements(), 0);
    // Storing results must not mark the pipe as modified, or one model-wide recalculation would
    // give cause for the next.
    EXPECT_FALSE(pipe.is_modified());
}

TEST_F(recalculate_hcs_test, an_unusable_element_count_is_refused_after_the_results_are_kept) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct count_case {
        float count;
        bool has_value;
        std::string refusal;
    };
    const count_case cases[] = {
        {0.0f, false, "Pipe P1 has no valid Pipe element count: no value"},
        {-5.0f, true, "Pipe P1 has no valid Pipe element count: -5.000000"},
        {nan, true, "Pipe P1 has no valid Pipe element count: nan"},
        {3.0e9f, true, "Pipe P1 has no valid Pipe element count: 3000000000.000000"},
    };
    // The bad count is put into the property beforehand. The scripted count of 0 is not above zero
    // and so does not replace it, which is how a negative or NaN value reaches the check at all.
    // 3.0e9 is beyond the 2147483647 that a 32-bit int can hold.
    for (const count_case& c : cases) {
        flumo_property& count = pipe.get_property("Pipe element count");
        count.set_scalar(c.count);
        // Set after the value, so that set_scalar cannot change the status again.
        count.set_spec_status(c.has_value);
        library.script({0.0f, 7.0f});
        EXPECT_EQ(
            thrown_text<std::runtime_error>([&] { pipe.recalculate_hcs(globals_with_mode(0.0f)); }),
            c.refusal);
        EXPECT_EQ(pipe.get_num_elements(), 0);
        // The 7 from the same call is stored although the count is refused, so results are kept
        // before the count is checked.
        EXPECT_EQ(pipe.get_property("Wave speed").get_scalar_float(), 7.0f);
    }
}

TEST_F(recalculate_hcs_test, short_global_lists_are_refused_before_anything_happens) {
    // Eight values are still one too few, because the mode is read from the ninth.
    for (const std::vector<float>& globals :
         {std::vector<float>{}, std::vector<float>{1.0f}, std::vector<float>(8, 1.0f)}) {
        EXPECT_EQ(thrown_text<std::invalid_argument>([&] { pipe.recalculate_hcs(globals); }),
                  "Pipe P1 needs 9 global values to recalculate, not " +
                      std::to_string(globals.size()));
    }
    EXPECT_TRUE(library.calls().empty());
}

TEST_F(recalculate_hcs_test, slots_outside_the_specifications_are_refused_before_the_call) {
    struct slot_case {
        std::string name;
        void (*misplace)(flumo_component&);
        std::string refusal;
    };
    // Common inputs use their index as the slot, while operational ones are moved up by the 18
    // common slots: -20 + 18 = -2. The column's 19 is the first slot past the end.
    const slot_case cases[] = {
        {"scalar", [](flumo_component& c) { c.get_property("Inner diameter").set_index(40); },
         "Pipe P1: Inner diameter has the specification slot 40 outside 0..18"},
        {"operational scalar",
         [](flumo_component& c) { c.get_property("Initial discharge").set_index(-20); },
         "Pipe P1: Initial discharge has the specification slot -2 outside 0..18"},
        {"column",
         [](flumo_component& c) {
             flumo_table& table = c.get_property("Profile").get_table();
             // The column needs a cell, because columns without rows occupy no slot.
             table.set_float_column("X-abs", {1.0f});
             table.get_table_data("X-abs")->index = 19;
         },
         "Pipe P1: Profile has the specification slot 19 outside 0..18"},
    };
    for (const slot_case& c : cases) {
        // Works on a copy, so that a slot misplaced in one case does not cause the refusal in the
        // next.
        flumo_component misplaced = pipe;
        c.misplace(misplaced);
        EXPECT_EQ(thrown_text<std::runtime_error>(
                      [&] { misplaced.recalculate_hcs(globals_with_mode(0.0f)); }),
                  c.refusal)
            << c.name;
    }
    EXPECT_TRUE(library.calls().empty());
}

TEST_F(recalculate_hcs_test, the_results_array_holds_the_highest_calculated_index) {
    // An index of 4 needs five results, even though nothing is calculated for indices 1 to 3.
    pipe.get_property("Wave speed").set_index(4);
    library.script({0.0f, 0.0f, 0.0f, 0.0f, 950.0f});
    pipe.recalculate_hcs(globals_with_mode(0.0f));
    EXPECT_EQ(library.calls().front().num_results, 5);
    EXPECT_EQ(pipe.get_property("Wave speed").get_scalar_float(), 950.0f);

    // A negative index cannot address the results array and has to be refused by name.
    pipe.get_property("Wave speed").set_index(-1);
    EXPECT_EQ(
        thrown_text<std::runtime_error>([&] { pipe.recalculate_hcs(globals_with_mode(0.0f)); }),
        "Pipe P1: calculated specification Wave speed has the negative index -1");
}

TEST_F(recalculate_hcs_test, type_keys_are_cut_to_eight_characters) {
    bendable_pipe long_pipe;
    long_pipe.set_sort_key("PIPE1_LONGER");
    long_pipe.recalculate_hcs(globals_with_mode(0.0f));
    EXPECT_EQ(library.calls().front().type_key, "PIPE1_LO");
}

TEST_F(recalculate_hcs_test, components_without_a_profile_or_calculated_specs_call_nothing) {
    flumo_component reservoir{4, "RESERV", "RES1", "Res", "R4", physical, "RESERV", "Reservoir"};
    EXPECT_EQ(thrown_text<std::invalid_argument>(
                  [&] { reservoir.recalculate_hcs(globals_with_mode(0.0f)); }),
              "Property doesn't exist: Profile");
    // The missing profile must be noticed before the library is reached.
    EXPECT_TRUE(library.calls().empty());
}

// Without a recording fake the stand-in computes the sample pipe's wave
// speed and element count.
TEST_F(pipe_test, the_stand_in_computes_wave_speed_and_element_count) {
    struct stand_in_case {
        std::string name;
        float wave_speed_mode; // 1 calculated, 2 specified
        float specified;       // -999: no input
        float time_step;
        float wave_speed;
        int elements;
    };
    // The count is the length divided by the distance a wave travels in one time step: 1000 /
    // (1500 * 0.01) is 66.7 and becomes 67, while 1000 / (1000 * 0.01) is 100. A step of 10 gives
    // 0.07, which is raised to 1. A specified mode without a value falls back to 1500. With a time
    // step of 0 the count is 0, and the recalculation must still pass without a refusal.
    const stand_in_case cases[] = {
        {"calculated", 1.0f, 1000.0f, 0.01f, 1500.0f, 67},
        {"specified", 2.0f, 1000.0f, 0.01f, 1000.0f, 100},
        {"specified_without_value", 2.0f, -999.0f, 0.01f, 1500.0f, 67},
        {"at_least_one_element", 1.0f, -999.0f, 10.0f, 1500.0f, 1},
        {"no_time_step", 1.0f, -999.0f, 0.0f, 1500.0f, 0},
    };
    for (const stand_in_case& c : cases) {
        // A fresh copy for each case keeps the wave speed and count of one case out of the next.
        flumo_component fresh = pipe;
        fresh.get_property("Length").set_scalar(1000.0f);
        fresh.get_property("Wave speed mode").set_scalar(c.wave_speed_mode);
        fresh.get_property("Specified wave speed").set_scalar(c.specified);
        std::vector<float> globals = globals_with_mode(0.0f);
        // The fourth global value is the time step.
        globals[3] = c.time_step;
        fresh.recalculate_hcs(globals);
        EXPECT_EQ(fresh.get_property("Wave speed").get_scalar_float(), c.wave_speed) << c.name;
        EXPECT_EQ(fresh.get_num_elements(), c.elements) << c.name;
    }
}
