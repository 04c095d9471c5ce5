// The comparison of a model with its reopened case reports every fact on
// which the two disagree, but for those that a rule of the save excuses.
#include <string>

#include <gmock/gmock.h>

#include "case_writer_fixture.h"
#include "sample_network.h"
#include "tests/support/model_description.h"

namespace {

using ::testing::IsEmpty;
using ::testing::SizeIs;

TEST_F(case_writer_test, the_comparison_reports_what_no_rule_excuses) {
    const sample_network n = build_sample_network(*model);
    model->save_model_input();
    // Two models on one case give the same dump.
    const model_dump saved = dump_model(*reopen());
    ASSERT_THAT(dump_differences(saved, dump_model(*reopen())), IsEmpty());

    const std::string pipe = n.pipe->get_key_as_string();
    const std::string node = n.upstream->get_key_as_string();
    const std::string line =
        n.line_sensor->get_connected_sigline(1, true).front()->get_key_as_string();
    struct altered_case {
        const char* what;
        std::string key;
        std::string label;
        std::string in_memory; // the value the model holds instead
        bool excused;
    };
    const altered_case cases[] = {
        {"a scalar", pipe, "property Length scalar", "100", false},
        {"a unit factor", node, "property Elevation unit factor", "0", false},
        {"a keyword more", pipe, "keywords", "main|two words|three", false},
        {"the species count", "model", "species", "7", false},
        {"a fact the reopened item lacks", pipe, "no such fact", "1", false},
        // Read back from the one keyword text, an empty keyword and one of
        // one blank are dropped.
        {"a keyword of one blank", pipe, "keywords", "main|two words| ", true},
        // The case file keeps no position for a line.
        {"a signal line's position", line, "position", "4,5", true},
    };
    for (const altered_case& c : cases) {
        model_dump in_memory = saved;
        in_memory.at(c.key)[c.label] = c.in_memory;
        const std::map<std::string, saved_item_state> before{{pipe, {true, true}}};
        EXPECT_THAT(dump_differences(in_memory, saved, before), SizeIs(c.excused ? 0 : 1))
            << c.what;
    }
    model_dump in_memory = saved;
    in_memory.erase(node);
    EXPECT_THAT(dump_differences(in_memory, saved),
                ::testing::ElementsAre(node + ": reopened only (" +
                                       n.upstream->get_complete_name_spec() + ")"));
}

} // namespace
