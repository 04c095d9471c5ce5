// Messages of the computations handed to the items their keys name.
#include "output_fixture.h"

using output_writer::output_file_writer;
using output_writer::output_message;

namespace {

// Each test puts messages into an output file, raises the pending flags and loads them into a
// network of one pipe, one sensor and one node. Their keys are H0000001, C0000002 and N0000003,
// which the message rows must name in full to reach them.
class item_messages : public output_fixture {
  protected:
    void open_network(const std::vector<output_message>& steady,
                      const std::vector<output_message>& unsteady) {
        // The model opens on an output that was given no messages; they are written once the three
        // items exist.
        write_output({}, [](output_file_writer&) {});
        open_model();
        pipe = &add_physical(1, {});
        sensor = &add_control(2, {});
        node = &add_node(3, {});
        write_messages(steady, unsteady);
        // A load does nothing while its flag is down, so the flags are raised by hand, as after a
        // run.
        access().steady_messages_pending() = true;
        access().unsteady_messages_pending() = true;
    }
    void write_messages(const std::vector<output_message>& steady,
                        const std::vector<output_message>& unsteady) {
        output_contents contents;
        // Both groups are asked for even if a list is empty, which gives an empty group and not a
        // missing one.
        contents.steady_messages = true;
        contents.unsteady_messages = true;
        replace_output([&] {
            write_output(contents, [&](output_file_writer& writer) {
                writer.write_messages("STEADY_MESSAGE", steady);
                writer.write_messages("UNSTEADY_MESSAGE", unsteady);
            });
        });
    }
    static std::vector<std::string> texts(const flumo_item* item) { return item->get_messages(); }

    // Set by open_network and owned by the model, so they are null before that call.
    flumo_component* pipe = nullptr;
    flumo_component* sensor = nullptr;
    flumo_node* node = nullptr;
};

TEST_F(item_messages, rows_go_to_the_items_their_keys_name) {
    // Letter and number must both match: H0000077 has no item, and N0000001 has the pipe's number
    // with a node's letter, so neither row is handed out. The pipe keeps its two rows in file
    // order.
    open_network({{"Pipe too short", "W", "H0000001", 0.0f},
                  {"Nobody", "E", "H0000077", 0.0f},
                  {"Sensor out of range", "E", "C0000002", 1.5f},
                  {"Node dry", "", "N0000003", 2.5f},
                  {"Pipe again", "N", "H0000001", 3.0f},
                  {"Wrong letter", "W", "N0000001", 0.0f}},
                 {});
    model->load_steady_messages();
    EXPECT_FALSE(access().steady_messages_pending());
    EXPECT_EQ(texts(pipe), (std::vector<std::string>{"Pipe too short", "Pipe again"}));
    EXPECT_EQ(pipe->get_message_type(), (std::vector<char>{'W', 'N'}));
    EXPECT_EQ(pipe->get_message_time(), (std::vector<float>{0.0f, 3.0f}));
    EXPECT_EQ(texts(sensor), (std::vector<std::string>{"Sensor out of range"}));
    EXPECT_EQ(texts(node), (std::vector<std::string>{"Node dry"}));
    // An empty type text becomes a null character, so the types still match the texts one to one.
    EXPECT_EQ(node->get_message_type(), (std::vector<char>{'\0'}));
}

TEST_F(item_messages, each_kind_loads_once_until_a_run_asks_again) {
    open_network({{"Steady note", "N", "H0000001", 0.0f}}, {{"Surge", "W", "H0000001", 4.0f}});
    pipe->add_message("Caller's own", 'U', 9.0f);
    model->load_steady_messages();
    model->load_unsteady_messages();
    // The first loads lowered the flags, so the repeated calls add nothing: three texts, not five.
    model->load_steady_messages();
    model->load_unsteady_messages();
    EXPECT_EQ(texts(pipe), (std::vector<std::string>{"Caller's own", "Steady note", "Surge"}));

    // A new run: its steady messages replace the earlier run's, the rest stays.
    write_messages({{"Steady again", "N", "H0000001", 0.0f}, {"Node", "E", "N0000003", 0.0f}}, {});
    access().steady_messages_pending() = true;
    model->load_steady_messages();
    // "Steady note" is taken out and its successor goes to the end, after "Surge", so the order
    // follows the loads and not the kinds.
    EXPECT_EQ(texts(pipe), (std::vector<std::string>{"Caller's own", "Surge", "Steady again"}));
    EXPECT_EQ(texts(node), (std::vector<std::string>{"Node"}));
    model->load_steady_messages();
    EXPECT_EQ(texts(pipe).size(), 3u);
}

TEST_F(item_messages, an_empty_group_adds_nothing_and_a_missing_one_stays_pending) {
    open_network({}, {});
    model->load_steady_messages();
    EXPECT_FALSE(access().steady_messages_pending());
    EXPECT_TRUE(texts(pipe).empty());

    replace_output([&] { write_output({}, [](output_file_writer&) {}); });
    replace_output([&] {
        output_writer::output_file_writer writer(output_path());
        writer.write_time_axis({0.0f});
    });
    // The file now holds a time axis but no message group. The load throws before the flag is
    // lowered, so a later call can try again.
    EXPECT_THROW(model->load_unsteady_messages(), vexis_exception);
    EXPECT_TRUE(access().unsteady_messages_pending());
}

} // namespace
