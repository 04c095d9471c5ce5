// Modes and options: decoded from View_mask, encoded back, the defaults of a
// new case and the mode switches.
#include <climits>
#include <string>
#include <vector>

#include "case_fixture.h"

namespace {

using nlohmann::json;

// The shift is done on an unsigned value, so bit 31 does not overflow a signed int. The argument
// must stay in 0 to 31, because a shift by the full width is undefined. For example, bit(9) gives
// 512.
constexpr int bit(int n) {
    return static_cast<int>(1u << n);
}

// The mask of every bit that has a mode or option.
constexpr int all_rows_mask = bit(0) | bit(1) | bit(2) | bit(3) | bit(4) | bit(8) | bit(9) |
                              bit(15) | bit(16) | bit(17) | bit(18) | bit(21) | bit(22) | bit(23) |
                              bit(24) | bit(25) | bit(26) | bit(27);

// Writes View_mask into the template text before the case is opened, so the flags a test sees come
// from the model's own decoding and not from a setter.
class modes_and_options : public case_fixture {
  protected:
    std::unique_ptr<flumo_model> open_with_mask(int mask) {
        json text = case_text::template_case();
        case_text::set_cell_1(text, "CASE_INFORMATION", "View_mask", mask);
        return open_case(text);
    }
};

// Returns the names whose flag is exactly 1, in the order the model's container yields them. The
// expected lists are compared as vectors, so they must be written in that same order.
std::vector<std::string> names_on(flumo_model& model) {
    std::vector<std::string> on;
    for (auto& [name, property] : flumo_model_test_access(model).modes_and_options()) {
        if (property.get_scalar_float() == 1.0f) {
            on.push_back(name);
        } else {
            // A flag may hold 1 or 0 and nothing between. This check does not end the walk, so
            // each bad flag is reported under its own name.
            EXPECT_EQ(property.get_scalar_float(), 0.0f) << name;
        }
    }
    return on;
}

// Each row is a round trip: the mask is decoded into properties on opening and then encoded again
// from their values. Bits that have no property are lost on the way. For example, bits 8, 19 and
// 20 go in as 1573120 and come back as 256.
TEST_F(modes_and_options, view_mask_decodes_to_flags_and_encodes_back) {
    struct mask_case {
        int mask_in;
        std::vector<std::string> on; // in name order; empty with all_on
        // When set, the list above is left empty and the number of flags that are on is checked in
        // its place.
        bool all_on;
        int mask_out;
    };
    const std::vector<std::string> four = {"Component name in diagram when editing",
                                           "Distance axis", "Node name in diagram when editing",
                                           "Transient mode"};
    // The row for bit(28) shows that decoding is more than a test of single bits: such a test
    // would find none of the known bits set, yet every flag is expected on.
    const mask_case cases[] = {
        {0, {}, false, 0},
        {1, {"Engineering mode"}, false, 1},
        {bit(2) | bit(9) | bit(24) | bit(25), four, false, bit(2) | bit(9) | bit(24) | bit(25)},
        // Bits without a row are not kept.
        {1 | bit(5), {"Engineering mode"}, false, 1},
        {bit(8) | bit(19) | bit(20), {"Pump energy"}, false, bit(8)},
        // 2^28 and more: bit 27, then what the remainder reaches.
        {bit(28), {}, true, all_rows_mask},
        {INT_MAX, {}, true, all_rows_mask},
        // Negative masks have every flag off.
        {-1, {}, false, 0},
        {INT_MIN, {}, false, 0},
        {INT_MIN | 1, {}, false, 0},
    };
    for (const mask_case& c : cases) {
        SCOPED_TRACE(c.mask_in);
        auto model = open_with_mask(c.mask_in);
        flumo_model_test_access access(*model);
        // The count is the number of bits in all_rows_mask. It holds for every mask, because a
        // mode that is off still has its property, with the value 0.
        ASSERT_EQ(access.modes_and_options().size(), 18u);
        const auto on = names_on(*model);
        if (c.all_on) {
            EXPECT_EQ(on.size(), 18u);
        } else {
            EXPECT_EQ(on, c.on);
        }
        EXPECT_EQ(access.get_view_mask(), c.mask_out);
    }
}

// The mask is 0 here, so the bit numbers checked do not depend on a flag being on.
TEST_F(modes_and_options, each_is_a_property_of_its_bit) {
    auto model = open_with_mask(0);
    struct expected_bit {
        const char* name;
        int bit;
    };
    const expected_bit rows[] = {{"Engineering mode", 0},
                                 {"Control", 4},
                                 {"Pump energy", 8},
                                 {"Sequence number", 15},
                                 {"Reference id", 18},
                                 {"Name prefix in Chart legends", 21},
                                 {"Show flow direction in pipe symbol", 27}};
    for (const expected_bit& row : rows) {
        SCOPED_TRACE(row.name);
        const flumo_property& property = model->get_property(row.name);
        EXPECT_EQ(property.get_index(), row.bit);
        // The group index is the number that encoding shifts by, as the test of wrapping bits
        // below shows, so it has to agree with the bit that was decoded.
        EXPECT_EQ(property.get_group_index(), row.bit);
        EXPECT_EQ(property.get_property_type(), MAO);
        EXPECT_EQ(property.get_description(), "not available");
    }
}

TEST_F(modes_and_options, only_a_value_of_one_counts_and_bits_wrap_at_32) {
    auto model = open_with_mask(bit(0) | bit(9));
    flumo_model_test_access access(*model);
    // Bits 0 and 9 start on. A value of 0.5 is not rounded up to on, so bit 0 drops out and 512
    // remains.
    model->get_property("Engineering mode").set_scalar(0.5f);
    EXPECT_EQ(access.get_view_mask(), bit(9));
    // The top bit is shifted as an unsigned value; larger indexes wrap.
    model->get_property("Distance axis").set_group_index(31);
    // Engineering mode still holds 0.5, so Distance axis alone makes up the mask, and bit 31 alone
    // is INT_MIN as a signed int.
    EXPECT_EQ(access.get_view_mask(), INT_MIN);
    model->get_property("Distance axis").set_group_index(32 + 5);
    // Index 37 wraps to 37 - 32 = 5. Bit 5 belongs to no mode, so encoding follows the property's
    // group index and does not filter by the known bits.
    EXPECT_EQ(access.get_view_mask(), bit(5));
}

TEST_F(modes_and_options, new_case_values) {
    auto model = open_with_mask(0);
    flumo_model_test_access access(*model);
    // Replaces the properties decoded from mask 0 with freshly made ones, so the mask below comes
    // from the defaults and not from the file.
    access.modes_and_options() = access.make_mode_option_properties();
    EXPECT_EQ(access.get_view_mask(), bit(0) | bit(9) | bit(15) | bit(16) | bit(17) | bit(18) |
                                          bit(21) | bit(24) | bit(25) | bit(26));
}

TEST_F(modes_and_options, switches_set_their_modes_and_leave_the_rest) {
    struct switch_case {
        const char* label;
        void (*apply)(flumo_model&);
        // The values expected after the switch, for the four modes that a switch may touch.
        float engineering, transient, cavitation, control;
    };
    const switch_case cases[] = {
        {"transient", [](flumo_model& m) { m.switch_to_transient_mode(); }, 0, 1, 1, 1},
        {"engineering", [](flumo_model& m) { m.switch_to_engineering_mode(); }, 1, 0, 0, 1},
        {"cavitation on", [](flumo_model& m) { m.switch_cavitation(true); }, 0, 1, 1, 1},
        {"cavitation off", [](flumo_model& m) { m.switch_cavitation(false); }, 0, 1, 0, 1},
        {"control off", [](flumo_model& m) { m.switch_control(false); }, 0, 1, 0, 0},
        {"control on", [](flumo_model& m) { m.switch_control(true); }, 0, 1, 0, 1},
    };
    // Starts in transient mode without cavitation, with control and pump energy.
    for (const switch_case& c : cases) {
        SCOPED_TRACE(c.label);
        // The starting mask is 4 + 16 + 256 = 276. Each row opens its own model, so no switch
        // builds on the one before. Switching to transient mode also turns cavitation on, and
        // engineering mode turns both off.
        auto model = open_with_mask(bit(2) | bit(4) | bit(8));
        c.apply(*model);
        EXPECT_EQ(model->get_property("Engineering mode").get_scalar_float(), c.engineering);
        EXPECT_EQ(model->get_property("Transient mode").get_scalar_float(), c.transient);
        EXPECT_EQ(model->get_property("Cavitation").get_scalar_float(), c.cavitation);
        EXPECT_EQ(model->get_property("Control").get_scalar_float(), c.control);
        // Bit 8 is added unconditionally, because no switch may touch pump energy. For the
        // transient row this gives 4 + 8 + 16 + 256 = 284.
        const int expected_mask =
            (c.engineering == 1 ? bit(0) : 0) | (c.transient == 1 ? bit(2) : 0) |
            (c.cavitation == 1 ? bit(3) : 0) | (c.control == 1 ? bit(4) : 0) | bit(8);
        EXPECT_EQ(flumo_model_test_access(*model).get_view_mask(), expected_mask);
        // A mode switch does not mark the model as modified.
        EXPECT_FALSE(model->is_modified());
    }
}

TEST_F(modes_and_options, reading_again_keeps_switched_values) {
    auto model = open_with_mask(1);
    model->switch_to_transient_mode();
    // View_mask in the case still says engineering mode. Reading it again must neither undo the
    // switch nor add the properties a second time.
    flumo_model_test_access(*model).read_general_items();
    EXPECT_EQ(model->get_property("Transient mode").get_scalar_float(), 1.0f);
    EXPECT_EQ(model->get_property("Engineering mode").get_scalar_float(), 0.0f);
    EXPECT_EQ(flumo_model_test_access(*model).modes_and_options().size(), 18u);
}

} // namespace
