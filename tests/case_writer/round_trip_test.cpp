// Save, reopen in a fresh model, compare.
#include <gmock/gmock.h>

#include "case_writer_fixture.h"
#include "sample_network.h"
#include "tests/support/model_description.h"

namespace {

TEST_F(case_writer_test, a_saved_network_reloads_as_it_was_saved) {
    build_sample_network(*model);
    model->save_model_input();
    const model_description saved = describe(*model);
    EXPECT_EQ(describe(*reopen()), saved);
    // A second save of the unchanged model stores the same case.
    model->save_model_input();
    EXPECT_EQ(describe(*reopen()), saved);
}

} // namespace
