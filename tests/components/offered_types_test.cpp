#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "components_fixture.h"
#include "definitions/flumo_definitions.h"

using offered_types_test = sample_definitions_test;

// The sample database holds an obsolete pipe ('X'), a leak marked 'P' and a
// class without sorts; the lists keep the order of the file, not of the names.
TEST_F(offered_types_test, lists_follow_the_file_and_leave_out_types_not_offered) {
    flumo_definitions& definitions = *get_definitions();
    EXPECT_EQ(definitions.get_possible_phys_comp_type(),
              (std::vector<std::string>{"Pipe", "Reservoir", "Control valve",
                                        "Multi species supplier tank", "Tee piece", "Cross piece",
                                        "Supplier"}));
    EXPECT_EQ(definitions.get_possible_ctrl_comp_type(),
              (std::vector<std::string>{"Sensor", "PID controller", "Signal splitter"}));
    EXPECT_EQ(definitions.get_possible_node_type(),
              (std::vector<std::string>{"Hydraulic node", "Heat node", "Zoutlek node"}));
}
