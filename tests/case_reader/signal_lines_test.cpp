// Signal lines are joined to the components at both ends; a line that cannot
// be joined leaves the model so that the next save frees its cell.
#include <algorithm>

#include "case_reader_fixture.h"

namespace {

namespace layout = case_layout;
namespace elements = case_layout::elements;
namespace letter = case_layout::key_letter;

} // namespace

class signal_line_test : public case_reader_test {
  protected:
    // A splitter (1 input, 3 outputs), a controller (3 inputs), a valve that
    // takes a signal at its control point 3, a pipe and a sensor.
    void add_components() {
        build.add_control_component(1, "SIGSPLIT", "split");
        build.add_control_component(2, "PIDCTRL", "pid");
        build.add_physical_component(3, "VLV1", "VALVE", "valve");
        build.add_physical_component(4, "PIPE1", "PIPE", "pipe");
        build.add_control_component(5, "SENSOR", "sensor");
    }
    static const std::string splitter;
    static const std::string controller;
    static const std::string valve;
    static const std::string pipe;
    static const std::string sensor;

    bool is_listed(const std::string& line_key) {
        const auto& keys = access().sig_line_keys();
        return std::find(keys.begin(), keys.end(), line_key) != keys.end();
    }
};

const std::string signal_line_test::splitter = case_reader_test::key(letter::control_component, 1);
const std::string signal_line_test::controller =
    case_reader_test::key(letter::control_component, 2);
const std::string signal_line_test::valve = case_reader_test::key(letter::physical_component, 3);
const std::string signal_line_test::pipe = case_reader_test::key(letter::physical_component, 4);
const std::string signal_line_test::sensor = case_reader_test::key(letter::control_component, 5);

// Lines around a free cell: each joined at both ends, with its own texts and
// the channels of its own cell.
TEST_F(signal_line_test, LinesAreJoinedAtBothEnds) {
    add_components();
    build.add_signal_line(10, "first", "signal", splitter, 2, controller, 3)
        .set(elements::comment, "c1")
        .set(elements::user_name, "u1")
        .set(elements::date_time_modify, "2026-Dec-16 08:00")
        .set(elements::keywords, "k1 k2")
        .set(elements::is_disused, 1);
    build.add_free_cell(layout::groups::signal_lines)
        .set(elements::c_comp_keys, std::vector<std::string>{"H0000099", "H0000098"})
        .set(elements::sig_chnl_ndx, std::vector<int>{-5, 77});
    build.add_signal_line(11, "second", "signal", controller, 1, valve, 3);
    // A sensor line: its source is a physical component, found after the
    // control components were searched.
    build.add_signal_line(12, "measure", "sensor", pipe, 2, sensor, 1);
    flumo_model& loaded = open_case();
    auto state = access();

    EXPECT_EQ(state.num_sig_lines(), 3);
    EXPECT_EQ(state.sig_line_keys(),
              (std::vector<std::string>{key(letter::signal_line, 10), key(letter::signal_line, 11),
                                        key(letter::signal_line, 12)}));
    struct expected_line {
        int number;
        const std::string& source;
        int source_point;
        const std::string& destination;
        int destination_point;
    };
    const expected_line lines[] = {
        {10, splitter, 2, controller, 3}, {11, controller, 1, valve, 3}, {12, pipe, 2, sensor, 1}};
    for (const expected_line& expected : lines) {
        SCOPED_TRACE(expected.number);
        flumo_sig_line& line = state.signal_lines().at(key(letter::signal_line, expected.number));
        EXPECT_FALSE(line.is_new());
        EXPECT_EQ(line.get_con_points(),
                  (std::vector<int>{expected.source_point, expected.destination_point}));
        ASSERT_NE(line.get_output_component(), nullptr);
        ASSERT_NE(line.get_input_component(), nullptr);
        EXPECT_EQ(line.get_output_component()->get_key_as_string(), expected.source);
        EXPECT_EQ(line.get_input_component()->get_key_as_string(), expected.destination);
        EXPECT_EQ(line.get_output_connection_point(), expected.source_point);
        EXPECT_EQ(line.get_input_connection_point(), expected.destination_point);
        EXPECT_EQ(line.get_output_component()->get_connected_sigline(expected.source_point, false),
                  std::vector<flumo_sig_line*>{&line});
        EXPECT_EQ(
            line.get_input_component()->get_connected_sigline(expected.destination_point, true),
            std::vector<flumo_sig_line*>{&line});
    }
    flumo_sig_line& first = state.signal_lines().at(key(letter::signal_line, 10));
    EXPECT_EQ(first.get_name(), "first");
    EXPECT_EQ(first.get_comment(), "c1");
    EXPECT_EQ(first.get_user_name(), "u1");
    EXPECT_EQ(first.get_date_mod(), "2026-Dec-16 08:00");
    EXPECT_EQ(first.get_keywords(), (std::vector<std::string>{"k1", "k2"}));
    EXPECT_TRUE(first.is_disused());
    EXPECT_EQ(first.get_signal_line_type(), "signal");
    // Reading a line flags it, so a case with lines counts as modified.
    EXPECT_TRUE(first.is_modified());
    EXPECT_TRUE(loaded.is_modified());
}

TEST_F(signal_line_test, ACaseWithoutLinesIsNotModifiedAfterLoading) {
    add_components();
    EXPECT_FALSE(open_case().is_modified());
}

// A line whose end cannot be joined is dropped: the source it was already
// joined to lets go of it, it is not listed, and its number waits for the
// next save to free its cell. The other lines load as usual.
TEST_F(signal_line_test, ALineThatCannotBeJoinedIsDropped) {
    struct dropped_line {
        const char* why;
        std::string source;
        int source_channel;
        std::string destination;
        int destination_channel;
        const char* type;
    };
    const dropped_line cases[] = {
        {"destination missing", splitter, 1, key(letter::control_component, 99), 1, "signal"},
        {"source missing", key(letter::physical_component, 98), 1, controller, 1, "signal"},
        {"destination channel of another type", splitter, 1, sensor, 1, "signal"},
        {"no such output channel", splitter, 4, controller, 1, "signal"},
        {"source channel 0", splitter, 0, controller, 1, "signal"},
        {"destination channel -1", splitter, 1, controller, -1, "signal"},
        {"destination channel 0 of a physical component", controller, 1, valve, 0, "signal"},
        {"not the control point", controller, 1, valve, 1, "signal"},
        {"source channel 0 of a physical component", pipe, 0, sensor, 1, "sensor"},
        {"a signal line measuring", pipe, 1, sensor, 1, "signal"},
    };
    for (const dropped_line& c : cases) {
        SCOPED_TRACE(c.why);
        build = case_fixture::case_builder();
        add_components();
        build.add_signal_line(20, "kept", "signal", splitter, 3, controller, 2);
        build.add_signal_line(21, "dropped", c.type, c.source, c.source_channel, c.destination,
                              c.destination_channel);
        open_case();
        auto state = access();

        EXPECT_EQ(state.signal_lines().count(key(letter::signal_line, 21)), 0u);
        EXPECT_FALSE(is_listed(key(letter::signal_line, 21)));
        EXPECT_EQ(state.deleted_sig_lines(), std::vector<int>{21});
        EXPECT_EQ(state.num_sig_lines(), 2);
        EXPECT_TRUE(is_listed(key(letter::signal_line, 20)));
        // Nothing is left holding the dropped line.
        for (auto* items : {&state.control_components(), &state.physical_components()}) {
            for (auto& [item_key, component] : *items) {
                for (bool input_side : {false, true}) {
                    for (int channel = 1; channel <= 4; ++channel) {
                        if (!component.is_sigline_connected(channel, input_side)) {
                            continue;
                        }
                        for (flumo_sig_line* line :
                             component.get_connected_sigline(channel, input_side)) {
                            EXPECT_EQ(line->get_key(), 20) << item_key;
                        }
                    }
                }
            }
        }
    }
}
