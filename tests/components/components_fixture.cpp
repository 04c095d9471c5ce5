/*
 * Loads the sample definitions that the component tests build their items from, and compares one
 * component, getter by getter, with a row of expected values. The comparisons are EXPECT macros,
 * so a call goes on past a mismatch and reports the later ones too. Besides the row, some fixed
 * values are checked that belong to a component without case data, so the helper suits a prototype
 * and not an item that a test has already changed.
 */
#include "components_fixture.h"

#include "definitions/flumo_definitions.h"

void load_sample_definitions() {
    get_definitions()->load(FLUMO_SAMPLE_BIN);
}

void expect_component(const flumo_component& component, const expected_component& want) {
    EXPECT_EQ(component.get_key(), want.key);
    EXPECT_EQ(component.get_key_as_string(), want.key_text);
    EXPECT_EQ(component.get_name(), want.name);
    EXPECT_EQ(component.get_class_name(), want.class_name);
    EXPECT_EQ(component.get_class_sort_key(), want.class_sort_key);
    EXPECT_EQ(component.get_name_prefix(), want.name_prefix);
    // The space stands there even when the name is empty, so the prototype of PIPE1 must report
    // "Pipe " and not "Pipe".
    EXPECT_EQ(component.get_complete_name_spec(), want.name_prefix + " " + want.name);
    EXPECT_EQ(component.get_item_type(), want.kind);
    EXPECT_EQ(component.get_physcomp_type(), want.physcomp_type);
    EXPECT_EQ(component.is_pipe(), want.physcomp_type == "PIPE");
    EXPECT_EQ(component.get_type_name(), want.type_name);
    EXPECT_EQ(component.get_default_mask(), want.default_mask);
    EXPECT_EQ(component.get_convert2component(), want.convert2component);
    EXPECT_EQ(component.get_num_common_specs(), want.num_common_specs);
    EXPECT_EQ(component.get_num_oper_specs(), want.num_oper_specs);
    EXPECT_EQ(component.get_num_hcs(), want.num_hcs);
    EXPECT_EQ(component.get_number_of_connnect_points(), want.connect_points);
    EXPECT_EQ(component.is_controlable(), want.controlable);
    EXPECT_EQ(component.get_ctrl_input_type(), want.ctrl_input_type);
    EXPECT_EQ(component.get_num_input_channels(), want.num_input_channels);
    EXPECT_EQ(component.get_num_output_channels(), want.num_output_channels);
    // Points count from 1 and the vector from 0: point 1 is compared with core_quants[0]. A row
    // needs four entries even for a type with fewer points, with "" for the rest.
    for (int point = 1; point <= 4; ++point) {
        EXPECT_EQ(component.get_core_quants(point), want.core_quants[point - 1])
            << "point " << point;
    }
    for (const std::string& description : want.present_properties) {
        EXPECT_TRUE(component.contains_property(description)) << description;
    }
    for (const std::string& description : want.absent_properties) {
        EXPECT_FALSE(component.contains_property(description)) << description;
    }
    // From here on nothing comes from the row.
    EXPECT_EQ(component.get_comp_num(), -999);
    EXPECT_EQ(component.get_num_elements(), 0);
    EXPECT_EQ(component.get_angle_rad(), 0.0f);
    EXPECT_FALSE(component.get_is_flipped());
    EXPECT_FALSE(component.is_modified());
    EXPECT_EQ(component.flm_get_hash(), flumo_component::class_tag);
    EXPECT_EQ(component.flm_get_hash_item(), flumo_item::class_tag);
}
