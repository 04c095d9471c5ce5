// Opening a case fills the items with their texts, input values, choices,
// tables, node links and sensor lists, and clears the modified flags.
#include <cmath>

#include "case_reader_fixture.h"
#include "tests/support/thrown_text.h"

namespace {

namespace layout = case_layout;
namespace elements = case_layout::elements;
namespace letter = case_layout::key_letter;
using case_fixture::cis_arrays;
using case_fixture::his_arrays;
using case_fixture::nis_arrays;

// Row r holds r * step, so the first value is 0 and ramp(3, 10) is 0, 10, 20. Multiplying, rather
// than adding the step again and again, keeps rounding errors from building up along a long
// column.
std::vector<float> ramp(int rows, float step) {
    std::vector<float> values;
    for (int row = 0; row < rows; ++row) {
        values.push_back(step * static_cast<float>(row));
    }
    return values;
}

} // namespace

TEST_F(case_reader_test, DescriptiveTextsComeFromEachItemsCell) {
    // The free cell moves the components to cells 2 and 3 while their specification cells stay
    // where they are, so component cell and specification cell differ.
    build.add_free_cell(layout::groups::h_components);
    auto pipe = build.add_physical_component(1, "PIPE1", "PIPE", "pipe");
    pipe.component.set(elements::comment, "a comment")
        .set(elements::user_name, "user")
        .set(elements::date_time_modify, "2026-Dec-16 08:00")
        .set(elements::model_name, "model")
        .set(elements::reference_id, std::string(120, 'r'))
        .set(elements::material_name, "steel")
        .set(elements::sort_sequence, 17)
        .set(elements::rotate_angle, 1.25f)
        .set(elements::flip_horizontal, 1);
    // A material name in a reservoir's cell is ignored. The check below expects an empty one, so
    // the reader has to look at the kind of component and not just at the cell.
    build.add_physical_component(2, "RES1", "RESERV", "res")
        .component.set(elements::material_name, "not for reservoirs");
    build.add_node(3, "HNODE", "node")
        .set(elements::comment, "node comment")
        .set(elements::user_name, "n user")
        .set(elements::date_time_modify, "2026-Dec-15 10:00")
        .set(elements::sort_sequence, 5);
    build.add_control_component(4, "PIDCTRL", "pid")
        .set(elements::comment, "ctrl comment")
        .set(elements::user_name, "c user")
        .set(elements::date_time_modify, "2026-Dec-14 11:00")
        .set(elements::reference_id, "ref")
        .set(elements::sort_sequence, 9);
    open_case();
    auto state = access();

    flumo_component& p = state.physical_components().at(key(letter::physical_component, 1));
    EXPECT_EQ(p.get_comment(), "a comment");
    EXPECT_EQ(p.get_user_name(), "user");
    EXPECT_EQ(p.get_date_mod(), "2026-Dec-16 08:00");
    EXPECT_EQ(p.get_model_name(), "model");
    EXPECT_EQ(p.get_ref_id(), std::string(120, 'r'));
    EXPECT_EQ(p.get_material_name(), "steel");
    EXPECT_EQ(p.get_sequence_number(), 17);
    EXPECT_FLOAT_EQ(p.get_angle_rad(), 1.25f);
    EXPECT_TRUE(p.get_is_flipped());
    // Specification cells are counted from 1. The pipe sits in component cell 2 but has the first
    // cell of both specification groups, so these are 1 and not 2.
    EXPECT_EQ(p.get_oper_index(), 1);
    EXPECT_EQ(p.get_com_index(), 1);
    EXPECT_EQ(
        state.physical_components().at(key(letter::physical_component, 2)).get_material_name(), "");

    flumo_node& n = state.nodes().at(key(letter::node, 3));
    EXPECT_EQ(n.get_comment(), "node comment");
    EXPECT_EQ(n.get_user_name(), "n user");
    EXPECT_EQ(n.get_date_mod(), "2026-Dec-15 10:00");
    EXPECT_EQ(n.get_sequence_number(), 5);

    flumo_component& c = state.control_components().at(key(letter::control_component, 4));
    EXPECT_EQ(c.get_comment(), "ctrl comment");
    EXPECT_EQ(c.get_user_name(), "c user");
    EXPECT_EQ(c.get_date_mod(), "2026-Dec-14 11:00");
    EXPECT_EQ(c.get_ref_id(), "ref");
    EXPECT_EQ(c.get_sequence_number(), 9);

    // Filling an item goes through many values, and none of them may leave it marked as edited.
    // Otherwise a case just opened would look as if it had unsaved changes.
    for (flumo_item* item : std::initializer_list<flumo_item*>{&p, &n, &c}) {
        EXPECT_FALSE(item->is_modified()) << item->get_complete_name_spec();
    }
    EXPECT_FALSE(model->is_modified());
}

// Scalar slots by status: "H" gives the value, "-" and blank keep the
// default and leave the property unspecified.
TEST_F(case_reader_test, ScalarSlotsAreReadByTheirStatus) {
    struct status_case {
        const char* status;
        bool specified;
    };
    // The lower-case "h" shows that the status is compared exactly: it counts as unspecified, like
    // the dash and the blank.
    const status_case cases[] = {{"H", true}, {"-", false}, {"", false}, {"h", false}};
    // Slots are looked up by class and property description, so the test does not depend on where
    // the definitions place a property.
    const int elevation = slot_of("HNODE", "Elevation");
    const int bottom = slot_of("RES1", "Bottom level"); // common
    const int water = slot_of("RES1", "Water level");   // operational
    const int gain = slot_of("PIDCTRL", "Gain");
    int number = 1;
    for (const status_case& c : cases) {
        // Nodes use the number itself, reservoirs add 10 and controllers 20, giving keys 1 to 4,
        // 11 to 14 and 21 to 24 for the four cases.
        build.add_node(number, "HNODE", "n" + std::to_string(number))
            .set_slot(nis_arrays, elevation, 12.5f, c.status);
        auto res = build.add_physical_component(number + 10, "RES1", "RESERV",
                                                "r" + std::to_string(number));
        // The two reservoir properties live in different cells, the bottom level in the common one
        // and the water level in the operational one, though both are read through the same kind
        // of arrays.
        res.common.set_slot(his_arrays, bottom, 3.0f, c.status);
        res.operational.set_slot(his_arrays, water, 4.0f, c.status);
        // The other cell's slot of the same number is not this property's.
        res.operational.set_slot(his_arrays, bottom, 99.0f);
        // These stray values give a mix-up away: a water level of 98 or a bottom level of 99 would
        // mean that the wrong one of the two cells was read.
        res.common.set_slot(his_arrays, water, 98.0f);
        build.add_control_component(number + 20, "PIDCTRL", "c" + std::to_string(number))
            .set_slot(cis_arrays, gain, 2.5f, c.status);
        ++number;
    }
    open_case();
    auto state = access();
    number = 1;
    for (const status_case& c : cases) {
        SCOPED_TRACE(std::string("status \"") + c.status + "\"");
        // The property is held by reference, so the checks look at the model's own object and its
        // flags, not at a copy of them.
        struct read_slot {
            flumo_property& property;
            float given;
        };
        const read_slot slots[] = {
            {state.nodes().at(key(letter::node, number)).get_property("Elevation"), 12.5f},
            {state.physical_components()
                 .at(key(letter::physical_component, number + 10))
                 .get_property("Bottom level"),
             3.0f},
            {state.physical_components()
                 .at(key(letter::physical_component, number + 10))
                 .get_property("Water level"),
             4.0f},
            {state.control_components()
                 .at(key(letter::control_component, number + 20))
                 .get_property("Gain"),
             2.5f},
        };
        for (const read_slot& slot : slots) {
            SCOPED_TRACE(slot.property.get_description());
            EXPECT_EQ(slot.property.get_spec_status(), c.specified);
            // Unspecified, the property keeps the value its prototype gave it.
            flumo_property value = slot.property;
            // The status is set on a copy. Setting it on the model's property would change the
            // very state that the load left and that the modified check below looks at.
            value.set_spec_status(true);
            // A slot with status "H" must give the number from the file, and the other three the
            // default of the definitions, not the number that stands in the slot beside the
            // status.
            EXPECT_FLOAT_EQ(value.get_scalar_float(),
                            c.specified ? slot.given : slot.property.get_default_input_value());
            EXPECT_FALSE(slot.property.is_modified());
        }
        ++number;
    }
}

// Specification cells are found by key when the cell of the same number
// holds another component's.
TEST_F(case_reader_test, SpecificationCellsAreFoundByTheirKeys) {
    const int water = slot_of("RES1", "Water level");
    const int bottom = slot_of("RES1", "Bottom level");
    // Components in cells 2 to 4; operational cells after a free one and in
    // another order; three common cells, in yet another order.
    build.add_free_cell(layout::groups::h_components);
    // The component cells are written directly, so that the order of the cells in each group can
    // be chosen apart from the others.
    for (int number = 1; number <= 3; ++number) {
        build.add_cell(layout::groups::h_components)
            .set(elements::h_comp_key, key(letter::physical_component, number))
            .set(elements::class_name, "RES1")
            .set(elements::class_sort_key, "RES1")
            .set(elements::comp_type, "RESERV")
            .set(elements::name, "r" + std::to_string(number))
            .set(elements::spec_oper_key, key('O', number));
    }
    build.add_free_cell(layout::groups::h_ope_spec_val);
    // After the free cell these are cells 2, 3 and 4, holding O2, O1 and O3. The common key stands
    // in the operational cell, so the way from a component to its common values leads through its
    // operational cell.
    for (int number : {2, 1, 3}) {
        build.add_cell(layout::groups::h_ope_spec_val)
            .set(elements::spec_oper_key, key('O', number))
            .set(elements::spec_comm_key, key('C', number))
            .set_slot(his_arrays, water, 10.0f * number);
    }
    // Common cells 1, 2 and 3 hold C3, C1 and C2. There is no free cell here, so the group is one
    // shorter than the operational one.
    for (int number : {3, 1, 2}) {
        build.add_cell(layout::groups::h_com_spec_val)
            .set(elements::spec_comm_key, key('C', number))
            .set_slot(his_arrays, bottom, static_cast<float>(number));
    }
    open_case();
    auto state = access();
    struct expected_cells {
        int number;
        int oper;
        int common;
    };
    // r1 (cell 2): operational cell 2 holds O2, O1 is in cell 3; common cell
    // 3 holds C2, C1 is in cell 2. r2 (cell 3): O2 in cell 2, C2 in cell 3.
    // r3 (cell 4): operational cell 4 holds O3, a cell beyond the three
    // common cells; C3 is in cell 1.
    for (const expected_cells& e :
         {expected_cells{1, 3, 2}, expected_cells{2, 2, 3}, expected_cells{3, 4, 1}}) {
        // The values carry the component's number, 10 times it for water and once for bottom. The
        // indices show which cell was taken, and the values show that it was read: r3 must give 30
        // and 3.
        SCOPED_TRACE(e.number);
        flumo_component& r =
            state.physical_components().at(key(letter::physical_component, e.number));
        EXPECT_EQ(r.get_oper_index(), e.oper);
        EXPECT_EQ(r.get_com_index(), e.common);
        EXPECT_FLOAT_EQ(r.get_property("Water level").get_scalar_float(), 10.0f * e.number);
        EXPECT_FLOAT_EQ(r.get_property("Bottom level").get_scalar_float(),
                        static_cast<float>(e.number));
    }
}

// Two specification cells of one key stop the load, which names the key
// that a walk over the cells in order finds taken first.
TEST_F(case_reader_test, TwoSpecificationCellsWithOneKeyAreRefused) {
    // The group and the key element are references to the layout's definitions, so one loop can
    // fill cells of either group.
    struct duplicate_case {
        const layout::group_def& group;
        const layout::element_def& key_element;
        char key_letter;
        std::vector<int> numbers; // of the cells after the component's own
        int refused;
    };
    // In 2, 5, 3, 5, 2 the second 5 comes before the second 2, so 5 is refused although 2 was seen
    // first and is the lower key. In 6, 7, 7, 6 it is 7 for the same reason. In 4, 2, 4, 2 the
    // second 4 comes first.
    const duplicate_case cases[] = {
        {layout::groups::h_ope_spec_val,
         elements::spec_oper_key,
         letter::operational_spec_cell,
         {2, 5, 3, 5, 2},
         5},
        {layout::groups::h_ope_spec_val,
         elements::spec_oper_key,
         letter::operational_spec_cell,
         {3, 3},
         3},
        {layout::groups::h_com_spec_val,
         elements::spec_comm_key,
         letter::common_spec_cell,
         {4, 2, 4, 2},
         4},
        {layout::groups::h_com_spec_val,
         elements::spec_comm_key,
         letter::common_spec_cell,
         {6, 7, 7, 6},
         7},
    };
    for (const duplicate_case& c : cases) {
        SCOPED_TRACE(std::string(c.group.name) + " " + std::to_string(c.refused));
        build = case_fixture::case_builder();
        // The component takes key number 1 for its own specification cells, which none of the
        // lists uses, so the refused pair lies among the added cells.
        build.add_physical_component(1, "RES1", "RESERV", "r");
        // No component names these cells. The key alone is set, and a doubled key stops the load
        // even where nothing would have read the cell.
        for (int number : c.numbers) {
            build.add_cell(c.group).set(c.key_element, key(c.key_letter, number));
        }
        EXPECT_EQ(thrown_text<std::runtime_error>([&] { open_case(); }),
                  "The key " + key(c.key_letter, c.refused) + " is held by more than one cell of " +
                      std::string(c.group.name));
    }
}

// A specification key that no cell holds stops the load; no other cell is
// taken in its place.
TEST_F(case_reader_test, ASpecificationKeyThatNoCellHoldsIsRefused) {
    // The change is made to a complete component, so the broken link is the one thing that differs
    // from a case that opens.
    struct missing_cell {
        const char* what;
        void (*change)(case_fixture::physical_cells&);
        const char* key;
        const char* group;
    };
    // The first two cases break one step of the way each: component to operational cell, then
    // operational to common cell. In the third the component still names O0000001, but its cell is
    // marked free, and a free cell does not answer to its old key.
    const missing_cell cases[] = {
        {"operational",
         [](case_fixture::physical_cells& cells) {
             cells.component.set(elements::spec_oper_key, "O0000077");
         },
         "O0000077", "H_OPE_SPEC_VAL"},
        {"common",
         [](case_fixture::physical_cells& cells) {
             cells.operational.set(elements::spec_comm_key, "C0000066");
         },
         "C0000066", "H_COM_SPEC_VAL"},
        {"free operational cell",
         [](case_fixture::physical_cells& cells) {
             cells.operational.set(elements::spec_oper_key, std::string(case_layout::free_key));
         },
         "O0000001", "H_OPE_SPEC_VAL"},
    };
    // With a single component in the file, a reader that fell back on the cell of the same number
    // would find a usable one and load without complaint.
    for (const missing_cell& c : cases) {
        SCOPED_TRACE(c.what);
        build = case_fixture::case_builder();
        auto cells = build.add_physical_component(1, "RES1", "RESERV", "r");
        c.change(cells);
        const std::string text = thrown_text<std::runtime_error>([&] { open_case(); });
        // The message has to tell the user which component is concerned, as well as the key and
        // the group searched.
        EXPECT_NE(text.find("Res r"), std::string::npos) << text;
        EXPECT_NE(text.find(c.key), std::string::npos) << text;
        EXPECT_NE(text.find(c.group), std::string::npos) << text;
    }
}

// Component points link to the nodes their cell names; "Unrefrnc" and keys
// of no node link nothing.
TEST_F(case_reader_test, ComponentsAreLinkedToTheNodesTheirCellNames) {
    build.add_node(1, "HNODE", "a");
    // This node is named by no cell and must end up with an empty list of components.
    build.add_node(2, "HNODE", "b");
    auto cross = build.add_physical_component(3, "CROSS1", "JUNCT", "x");
    case_fixture::case_builder::connect_node(cross.component, 3, key(letter::node, 1));
    auto pipe = build.add_physical_component(4, "PIPE1", "PIPE", "p");
    case_fixture::case_builder::connect_node(pipe.component, 1, key(letter::node, 1));
    // No node has key 55. Unlike a specification key that is not found, this does not stop the
    // load; the point just stays open.
    case_fixture::case_builder::connect_node(pipe.component, 2, key(letter::node, 55));
    open_case();
    auto state = access();

    flumo_component& x = state.physical_components().at(key(letter::physical_component, 3));
    flumo_component& p = state.physical_components().at(key(letter::physical_component, 4));
    flumo_node& a = state.nodes().at(key(letter::node, 1));
    // A link at point 3 alone shows that the position in the cell is kept. A reader that filled
    // the points from the first one up would report point 1.
    for (int point = 1; point <= 4; ++point) {
        EXPECT_EQ(x.is_node_connected(point), point == 3) << point;
    }
    // Addresses are compared because a link has to lead to the node held by the model. A copy with
    // equal values would miss later changes to the node.
    EXPECT_EQ(&x.get_connected_node(3), &a);
    EXPECT_EQ(&p.get_connected_node(1), &a);
    EXPECT_FALSE(p.is_node_connected(2));
    // The link is kept on both sides. The node lists its components in the order x, p, which is
    // the order of their cells.
    EXPECT_EQ(a.get_connected_components(), (std::vector<flumo_component*>{&x, &p}));
    EXPECT_TRUE(state.nodes().at(key(letter::node, 2)).get_connected_components().empty());
    // Linking changes nodes and components, yet must not count as an edit of the model.
    EXPECT_FALSE(model->is_modified());
}

// Components name nodes in any order: those of a chain, each naming the
// node before it and the next one, and those that jump back and forth.
TEST_F(case_reader_test, ComponentsAreLinkedToTheirNodesInAnyOrder) {
    for (int number = 1; number <= 4; ++number) {
        build.add_node(number, "HNODE", "n" + std::to_string(number));
    }
    struct link {
        int component;
        int first_node;
        int second_node;
    };
    // Components 11 to 14 form a ring, each starting at the node where the one before ended, with
    // 14 going from node 4 back to 1. Then 15 steps from 3 back to 1 and 16 from 2 on to 4, so a
    // search that expects the next node to lie just ahead would miss these.
    const link links[] = {{11, 1, 2}, {12, 2, 3}, {13, 3, 4}, {14, 4, 1}, {15, 3, 1}, {16, 2, 4}};
    for (const link& l : links) {
        // The pipes share one name, so they are fetched by key below; the name index would lead to
        // just one of them.
        auto pipe = build.add_physical_component(l.component, "PIPE1", "PIPE", "p");
        case_fixture::case_builder::connect_node(pipe.component, 1,
                                                 key(letter::node, l.first_node));
        case_fixture::case_builder::connect_node(pipe.component, 2,
                                                 key(letter::node, l.second_node));
    }
    open_case();
    auto state = access();
    for (const link& l : links) {
        SCOPED_TRACE(l.component);
        flumo_component& pipe =
            state.physical_components().at(key(letter::physical_component, l.component));
        // Both ends are checked in order, since a swap of the two would turn the pipe round.
        EXPECT_EQ(&pipe.get_connected_node(1), &state.nodes().at(key(letter::node, l.first_node)));
        EXPECT_EQ(&pipe.get_connected_node(2), &state.nodes().at(key(letter::node, l.second_node)));
    }
}

TEST_F(case_reader_test, ANodeAtAPointTheComponentLacksIsRefused) {
    build.add_node(1, "HNODE", "a");
    auto pipe = build.add_physical_component(2, "PIPE1", "PIPE", "p");
    // The node exists, so the refusal comes from the point alone: the cell has room for a fourth
    // node key, but a pipe has no such point. A key of no node, in contrast, is passed over.
    case_fixture::case_builder::connect_node(pipe.component, 4, key(letter::node, 1));
    const std::string text = thrown_text<std::runtime_error>([&] { open_case(); });
    EXPECT_NE(text.find("Pipe p"), std::string::npos) << text;
    EXPECT_NE(text.find("connection point 4"), std::string::npos) << text;
}

// Tables: each column takes the chain key at its own slot of the cell its
// specification code names; chains of several cells are followed.
TEST_F(case_reader_test, TablesAreReadAlongTheirChains) {
    // The long columns are there for chains that go on from one cell to the next; the action table
    // further down, with three rows, covers the short ones.
    const std::vector<float> times = ramp(250, 0.5f);
    const std::vector<float> setpoints = ramp(250, -2.0f);
    // One call writes both columns and gives back one chain key. The number differs from table to
    // table, which keeps the chains apart.
    const std::string setpoint_chain = build.add_xy_table(50, times, setpoints);
    const std::vector<float> fractions = ramp(250, 0.001f);
    const std::string fraction_chain = build.add_number_column(51, fractions, "Supply fraction");
    std::vector<std::string> names;
    for (int row = 0; row < 150; ++row) {
        names.push_back("species " + std::to_string(row));
    }
    const std::string name_chain = build.add_text_column(52, names, "Species name");
    const std::vector<float> action_times = ramp(3, 10.0f);
    const std::vector<float> positions{1.0f, 0.5f, 0.0f};
    const std::string action_chain = build.add_xy_table(53, action_times, positions);

    auto& pid = build.add_control_component(1, "PIDCTRL", "pid");
    // Both columns are stored in one chain, so the same key goes into the slot of each. Each
    // column still has a slot of its own that must be filled.
    for (const char* column : {"Time", "Setpoint"}) {
        pid.set_slot_text(cis_arrays, column_slot_of("PIDCTRL", "Setpoint table", column),
                          setpoint_chain);
    }
    auto tank = build.add_physical_component(2, "TNK1_MS2", "TANK", "t");
    // The tank's tables have one column each and take their keys from the common cell. Numbers and
    // texts are stored in different kinds of chain.
    tank.common.set_slot_text(his_arrays,
                              column_slot_of("TNK1_MS2", "Supply fractions", "Supply fraction"),
                              fraction_chain);
    tank.common.set_slot_text(
        his_arrays, column_slot_of("TNK1_MS2", "Species names", "Species name"), name_chain);
    auto valve = build.add_physical_component(3, "VLV1", "VALVE", "v");
    // The action table is the exception: its key stands in an element of the component's own cell,
    // not in a slot of a specification cell, and a second element tells whether it is used.
    valve.component.set(elements::org_act_tbl_key, action_chain).set(elements::use_action_table, 1);
    // The same chain serves a second valve. Here the setting is 2, which means not used, so the
    // flag cannot be taken as true for any value other than zero.
    build.add_physical_component(4, "VLV1", "VALVE", "unused action table")
        .component.set(elements::org_act_tbl_key, action_chain)
        .set(elements::use_action_table, 2);
    open_case();
    auto state = access();

    flumo_table& setpoint = state.control_components()
                                .at(key(letter::control_component, 1))
                                .get_property("Setpoint table")
                                .get_table();
    // Whole vectors are compared exactly, so a lost row, a row read twice where two cells of the
    // chain meet, or a rounded value would fail.
    EXPECT_EQ(setpoint.get_float_column("Time"), times);
    EXPECT_EQ(setpoint.get_float_column("Setpoint"), setpoints);
    flumo_component& t = state.physical_components().at(key(letter::physical_component, 2));
    EXPECT_EQ(t.get_property("Supply fractions").get_table().get_float_column("Supply fraction"),
              fractions);
    EXPECT_EQ(t.get_property("Species names").get_table().get_string_column("Species name"), names);
    flumo_component& v = state.physical_components().at(key(letter::physical_component, 3));
    flumo_table& action = v.get_property("Action table").get_table();
    EXPECT_EQ(action.get_float_column("Time"), action_times);
    // Time and position come from the same chain, so swapped columns would show here.
    EXPECT_EQ(action.get_float_column("Position"), positions);
    EXPECT_TRUE(v.is_action_table_used());
    EXPECT_FALSE(
        state.physical_components().at(key(letter::physical_component, 4)).is_action_table_used());
    // Filling a table row by row must not leave it marked as changed either, nor the model that
    // holds it.
    EXPECT_FALSE(setpoint.is_modified());
    EXPECT_FALSE(model->is_modified());
}

// Of the tables of a component whose chains the file lacks, the load names
// the chain of the first in description order.
TEST_F(case_reader_test, TheFirstMissingChainInDescriptionOrderIsNamed) {
    // An empty text stands for a column that names no chain; its slot is then left as the builder
    // made it.
    struct missing_chains {
        const char* fractions_chain; // of "Supply fractions"
        const char* names_chain;     // of "Species names", first in description order
        const char* named;
    };
    // In the first case both chains are lacking and the names chain must be reported, although the
    // fractions key is set first. The other two show that either one alone is enough to stop the
    // load.
    const missing_chains cases[] = {
        {"N0000077", "S0000078", "S0000078"},
        {"N0000077", "", "N0000077"},
        {"", "S0000078", "S0000078"},
    };
    for (const missing_chains& c : cases) {
        SCOPED_TRACE(c.named);
        build = case_fixture::case_builder();
        auto tank = build.add_physical_component(2, "TNK1_MS2", "TANK", "t");
        if (*c.fractions_chain != '\0') {
            tank.common.set_slot_text(
                his_arrays, column_slot_of("TNK1_MS2", "Supply fractions", "Supply fraction"),
                c.fractions_chain);
        }
        if (*c.names_chain != '\0') {
            tank.common.set_slot_text(his_arrays,
                                      column_slot_of("TNK1_MS2", "Species names", "Species name"),
                                      c.names_chain);
        }
        // A lacking chain is reported as std::out_of_range, while the other refusals tested here
        // throw std::runtime_error. Code that catches one of these types does not catch the other.
        EXPECT_EQ(thrown_text<std::out_of_range>([&] { open_case(); }),
                  "Table chain key \"" + std::string(c.named) +
                      "\" is not a cell of the case file's table groups");
    }
}

// A sensor takes its quantity list from the node it measures, else from the
// component that feeds its input channel 1.
TEST_F(case_reader_test, SensorsTakeTheirQuantitiesFromWhatTheyMeasure) {
    build.add_node(1, "HNODE", "n");
    auto pipe = build.add_physical_component(2, "PIPE1", "PIPE", "p");
    case_fixture::case_builder::connect_node(pipe.component, 1, key(letter::node, 1));
    // Two elements make the link: the node's key and a 1 beside it. The sensor "unlinked" has the
    // same key with a 2 and must stay without a node.
    auto link_to_node = [&](case_fixture::cell& sensor) {
        sensor.set(elements::h_comp_key, key(letter::node, 1)).set(elements::c_comp_hcomp_con, 1);
    };
    link_to_node(build.add_control_component(3, "SENSOR", "on node"));
    link_to_node(build.add_control_component(4, "SENSOR", "on node and line"));
    build.add_control_component(5, "SENSOR", "on line");
    // The key is that of an existing node, so it is the 2 that keeps this sensor from being
    // linked.
    build.add_control_component(6, "SENSOR", "unlinked")
        .set(elements::h_comp_key, key(letter::node, 1))
        .set(elements::c_comp_hcomp_con, 2);
    // The line leads from the pipe to channel 1 of sensor 4, which is linked to the node as well.
    // This sensor shows which of the two sources goes first.
    build.add_signal_line(7, "l4", "sensor", key(letter::physical_component, 2), 3,
                          key(letter::control_component, 4), 1);
    build.add_signal_line(8, "l5", "sensor", key(letter::physical_component, 2), 3,
                          key(letter::control_component, 5), 1);
    open_case();
    auto state = access();

    // The return type is written out because a lambda without it would return a copy of the
    // component, not the one in the model.
    auto sensor = [&](int number) -> flumo_component& {
        return state.control_components().at(key(letter::control_component, number));
    };
    auto quantities = [&](int number) {
        return sensor(number).get_property("Quantity").get_list();
    };
    flumo_node& n = state.nodes().at(key(letter::node, 1));
    EXPECT_EQ(&sensor(3).get_connected_node(1), &n);
    EXPECT_EQ(&sensor(4).get_connected_node(1), &n);
    // A sensor fed by a line gets its quantities from the pipe without being linked to a node,
    // although the pipe itself touches one.
    EXPECT_FALSE(sensor(5).is_node_connected(1));
    EXPECT_FALSE(sensor(6).is_node_connected(1));
    EXPECT_FALSE(quantities(3).empty());
    EXPECT_FALSE(quantities(5).empty());
    // The lists of node and pipe must differ, or the next check could not tell which of them
    // sensor 4 was given.
    EXPECT_NE(quantities(3), quantities(5));
    EXPECT_EQ(quantities(4), quantities(3));
}

// A pipe's element count: the calculated one, else the one of its cell.
TEST_F(case_reader_test, PipesTakeTheirElementCountFromTheCalculationOrTheirCell) {
    const int length = slot_of("PIPE1", "Length");
    // With no length given, the expected count is the 7 of the cell.
    build.add_physical_component(1, "PIPE1", "PIPE", "no length")
        .component.set(elements::n_elements, 7);
    auto long_pipe = build.add_physical_component(2, "PIPE1", "PIPE", "long");
    long_pipe.common.set_slot(his_arrays, length, 5000.0f);
    // This cell holds 7 too, so a calculated count has something to take precedence over.
    long_pipe.component.set(elements::n_elements, 7);
    open_case();
    EXPECT_EQ(model->get_component("Pipe no length").get_num_elements(), 7);
    flumo_component& pipe = model->get_component("Pipe long");
    const flumo_property& calculated = pipe.get_property("Pipe element count");
    // The calculated value is asked for only when it is specified, and otherwise counts as 0. The
    // test does not fix the number itself: above 0, the calculated count cut to a whole number
    // must win, else the 7 of the cell stays.
    const float count = calculated.get_spec_status() ? calculated.get_scalar_float() : 0.0f;
    EXPECT_EQ(pipe.get_num_elements(), count > 0.0f ? static_cast<int>(count) : 7);
}
