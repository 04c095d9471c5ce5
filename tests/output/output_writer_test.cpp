// The output writer lays out the groups the computation programs write; read
// back here through the container layer.
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

#include <gtest/gtest.h>

#include "container/vexis_file.h"
#include "platform/output_writer/output_file_writer.h"
#include "platform/output_writer/recognisable_output.h"

using namespace output_writer;

namespace {

// Gives each test a file path of its own and removes the file afterwards, whether or not the test
// passed.
class output_writer_test : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time off each other's
        // files.
        path = (std::filesystem::temp_directory_path() /
                ("flumo_output_writer_" + std::to_string(getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".hyo"))
                   .string();
    }
    // Removing a file that was never made is no error, so a test need not have written one.
    void TearDown() override { std::filesystem::remove(path); }
    std::string path;
};

TEST_F(output_writer_test, writes_time_axis_rows_extremes_and_indices) {
    const std::vector<float> times{0.0f, 0.5f, 1.0f};
    const auto rows = recognisable_rows(4, 3);
    {
        // The writer lives in a block of its own, so it is closed and gone before the file is
        // opened for reading.
        output_file_writer writer(path);
        writer.write_time_axis(times);
        writer.write_physical_index({"H0000001", "H0000002"}, {{"HOS", {1, 3}}, {"HOV", {2, 1}}});
        writer.write_node_index({"N0000003"}, {{"NOS", {5}}});
        writer.write_control_index({"C0000004"}, {1}, {2}, {3});
        writer.write_rows("HOS", rows);
        writer.write_extremes("HOS", extremes_of(rows, times));
        // Rows of one value, although the time axis has three: the length of the rows is set per
        // postfix.
        writer.write_rows("HOV", {{7.0f}, {8.0f}});
        writer.close();
    }
    vexis_file file(path);
    file.open('r');
    EXPECT_EQ(file.get_int_attribute("OUTPUT_TIME", "N_timesteps"), 3);
    std::vector<float> axis(3);
    // Ranges count from 1 and are given as first, last and step. The buffer is sized beforehand to
    // the number of values asked for.
    file.get_float_element("OUTPUT_TIME", "Value", 1, 3, 1, axis);
    EXPECT_EQ(axis, times);

    std::vector<std::string> keys(2);
    // The 8 is the width of a key's text.
    file.get_string_element("H_COMP_INDEX", "H_comp_key", 1, 2, 1, 8, keys);
    EXPECT_EQ(keys, (std::vector<std::string>{"H0000001", "H0000002"}));
    std::vector<int> first(2);
    // The element's name carries the postfix in lower case. HOV's first rows fall, 2 then 1, so
    // lists swapped between postfixes would show.
    file.get_int_element("H_COMP_INDEX", "Ndx_hov", 1, 2, 1, first);
    EXPECT_EQ(first, (std::vector<int>{2, 1}));
    std::vector<int> node_first(1);
    file.get_int_element("H_NODE_INDEX", "Ndx_nos", 1, 1, 1, node_first);
    EXPECT_EQ(node_first[0], 5);
    // Three different numbers, so that no two of the elements can be mixed up unnoticed.
    for (const auto& [element, expected] : std::vector<std::pair<std::string, int>>{
             {"Frst_chn_ndx", 1}, {"Frst_cos_ndx", 2}, {"Frst_cov_ndx", 3}}) {
        std::vector<int> value(1);
        file.get_int_element("C_COMP_INDEX", element, 1, 1, 1, value);
        EXPECT_EQ(value[0], expected) << element;
    }

    EXPECT_EQ(file.get_int_attribute("OUTP_HOS", "N_values"), 4);
    std::vector<std::vector<float>> block(4, std::vector<float>(3));
    // The first range picks the rows, the second the time steps, and the block is filled row by
    // row.
    file.get_float_element("OUTP_HOS", "Value", 1, 4, 1, 1, 3, 1, block);
    EXPECT_EQ(block, rows);
    // File row 3 at step 2, written as a plain number so that the check does not rest on
    // recognisable_rows and also catches rows and steps exchanged.
    EXPECT_EQ(block[2][1], 3002.0f);

    std::vector<std::vector<float>> highest(4, std::vector<float>(1));
    std::vector<std::vector<float>> when_lowest(4, std::vector<float>(1));
    // Extremes have a single column. Row 4 runs from 4001 to 4003, so its highest value is 4003
    // and its lowest comes at the first time, 0.0.
    file.get_float_element("EXTR_HOS", "Value_max", 1, 4, 1, 1, 1, 1, highest);
    file.get_float_element("EXTR_HOS", "T_Value_min", 1, 4, 1, 1, 1, 1, when_lowest);
    EXPECT_EQ(highest[3][0], 4003.0f);
    EXPECT_EQ(when_lowest[3][0], 0.0f);

    EXPECT_EQ(file.get_int_attribute("OUTP_HOV", "N_values"), 2);
    std::vector<std::vector<float>> single(2, std::vector<float>(1));
    file.get_float_element("OUTP_HOV", "Value", 1, 2, 1, 1, 1, 1, single);
    EXPECT_EQ(single[1][0], 8.0f);
    file.close();
}

TEST_F(output_writer_test, writes_message_rows_and_empty_groups) {
    {
        // This writer is not closed by a call: going out of scope has to leave a complete file.
        output_file_writer writer(path);
        writer.write_messages("STEADY_MESSAGE", {{"Pipe too short", "W", "H0000001", 0.0f},
                                                 {"Node dry", "E", "N0000002", 2.5f}});
        writer.write_messages("UNSTEADY_MESSAGE", {});
        // A postfix without rows still gets its group, with a count of 0 to be read back.
        writer.write_rows("NOS", {});
    }
    vexis_file file(path);
    file.open('r');
    // Asserted, because the reads below fill buffers of exactly two entries.
    ASSERT_EQ(file.get_maxdim_index("STEADY_MESSAGE"), 2);
    EXPECT_EQ(file.get_maxdim_index("UNSTEADY_MESSAGE"), 0);
    EXPECT_EQ(file.get_int_attribute("OUTP_NOS", "N_values"), 0);
    std::vector<std::string> texts(2), classes(2), keys(2);
    std::vector<float> times(2);
    file.get_string_element("STEADY_MESSAGE", "Message", 1, 2, 1, 256, texts);
    file.get_string_element("STEADY_MESSAGE", "Message_class", 1, 2, 1, 1, classes);
    file.get_string_element("STEADY_MESSAGE", "Message_comp_key", 1, 2, 1, 8, keys);
    file.get_float_element("STEADY_MESSAGE", "Time", 1, 2, 1, times);
    // The texts come back at their own length, not filled up to the 256 characters of the element.
    EXPECT_EQ(texts, (std::vector<std::string>{"Pipe too short", "Node dry"}));
    EXPECT_EQ(classes, (std::vector<std::string>{"W", "E"}));
    EXPECT_EQ(keys, (std::vector<std::string>{"H0000001", "N0000002"}));
    EXPECT_EQ(times, (std::vector<float>{0.0f, 2.5f}));
    file.close();
}

TEST_F(output_writer_test, refuses_inconsistent_input) {
    // One writer serves all the refusals, so each must leave it able to take the next call.
    output_file_writer writer(path);
    // Two keys but one first row: a list must have an entry for every key.
    EXPECT_THROW(writer.write_physical_index({"H0000001", "H0000002"}, {{"HOS", {1}}}),
                 std::invalid_argument);
    // Rows of one postfix must be of one length.
    EXPECT_THROW(writer.write_rows("HOS", {{1.0f, 2.0f}, {3.0f}}), std::invalid_argument);
    // Nine characters, one more than a key may have.
    EXPECT_THROW(writer.write_node_index({"N00000001"}, {}), std::invalid_argument);
    // One of the four lists has an entry and the others none; they must be equally long.
    EXPECT_THROW(writer.write_extremes("HOS", {{1.0f}, {}, {}, {}}), std::invalid_argument);
}

TEST(recognisable_output, values_and_extremes) {
    const auto rows = recognisable_rows(2, 3);
    EXPECT_EQ(rows, (std::vector<std::vector<float>>{{1001, 1002, 1003}, {2001, 2002, 2003}}));
    // The lowest value, 1, occurs at times 1 and 3 and the first of them counts. The row without
    // values gives 0 for all four extremes instead of failing.
    const auto extremes = extremes_of({{3, 1, 5, 1}, {}}, {0, 1, 2, 3});
    EXPECT_EQ(extremes.value_max, (std::vector<float>{5, 0}));
    EXPECT_EQ(extremes.t_value_max, (std::vector<float>{2, 0}));
    EXPECT_EQ(extremes.value_min, (std::vector<float>{1, 0}));
    EXPECT_EQ(extremes.t_value_min, (std::vector<float>{1, 0}));
}

} // namespace
