// The pipes of a network, built in memory and the same network saved and
// opened again, share what their properties hold besides the values: a
// load and an add set every property's unit factor and element count, which
// must not give each pipe copies of its own. A pipe that changes a setting
// of its own takes its own, and the others keep theirs.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "items/flumo_component.h"
#include "model/flumo_model.h"
#include "model_fixture.h"

namespace {

class shared_property_parts : public model_fixture {};

std::unique_ptr<flumo_model> chain_of_pipes(const std::string& path, const std::string& bin,
                                            int pipes) {
    auto model = std::make_unique<flumo_model>(path, bin);
    flumo_node* previous = &model->add_node("Hydraulic node", {0.0f, 0.0f});
    for (int i = 0; i < pipes; ++i) {
        flumo_component& pipe = model->add_component("Pipe", {static_cast<float>(i), 0.0f});
        flumo_node& next = model->add_node("Hydraulic node", {static_cast<float>(i + 1), 0.0f});
        model->connect(pipe, 1, *previous);
        model->connect(pipe, 2, next);
        pipe.get_property("Length").set_scalar(100.0f);
        pipe.get_property("Inner diameter").set_scalar(0.3f);
        previous = &next;
    }
    return model;
}

// The descriptions of the first pipe's properties that do not share their
// parts with the same property of another pipe; tables are left out, as
// each pipe holds its own.
std::vector<std::string> unshared(flumo_model& model) {
    std::vector<std::string> found;
    const std::vector<flumo_component*> pipes = model.get_all_pipes();
    const std::vector<flumo_property*> first = pipes.front()->get_all_properties();
    for (std::size_t i = 1; i < pipes.size(); ++i) {
        const std::vector<flumo_property*> properties = pipes[i]->get_all_properties();
        EXPECT_EQ(properties.size(), first.size());
        for (std::size_t p = 0; p < first.size() && p < properties.size(); ++p) {
            const flumo_property* property = first[p];
            const flumo_property& other = *properties[p];
            if (property->has_table()) {
                continue;
            }
            const std::string description = property->get_description();
            if (other.get_description() != description || !property->shares_parts_with(other) ||
                other.get_unit_factor() != property->get_unit_factor() ||
                other.get_number_of_elements() != property->get_number_of_elements()) {
                found.push_back(description + " of pipe " + std::to_string(i));
            }
        }
    }
    return found;
}

TEST_F(shared_property_parts, PipesShareBuiltAndReopened) {
    const std::string path = copy_of_template("chain.hyi");
    auto built = chain_of_pipes(path, sample_bin(), 40);
    EXPECT_EQ(unshared(*built), std::vector<std::string>{}) << "built in memory";
    built->save_model_input();
    EXPECT_EQ(unshared(*built), std::vector<std::string>{}) << "saved";
    built.reset();

    flumo_model reopened(path, sample_bin());
    EXPECT_EQ(unshared(reopened), std::vector<std::string>{}) << "reopened";

    // One pipe of its own: the others go on sharing and keep their values.
    const std::vector<flumo_component*> pipes = reopened.get_all_pipes();
    flumo_property& length = pipes[3]->get_property("Length");
    const float factor = length.get_unit_factor();
    length.set_unit_factor(factor * 2.0f);
    EXPECT_FALSE(length.shares_parts_with(pipes[4]->get_property("Length")));
    EXPECT_EQ(pipes[4]->get_property("Length").get_unit_factor(), factor);
    EXPECT_TRUE(
        pipes[4]->get_property("Length").shares_parts_with(pipes[5]->get_property("Length")));
}

// What an item's properties hold besides their tables, one text a property.
std::vector<std::string> property_settings_of(flumo_item& item) {
    std::vector<std::string> settings;
    for (const flumo_property* property : item.get_all_properties()) {
        if (property->has_table()) {
            continue;
        }
        settings.push_back(property->get_description() + ": factor " +
                           std::to_string(property->get_unit_factor()) + ", elements " +
                           std::to_string(property->get_number_of_elements()) + ", value " +
                           (property->get_spec_status()
                                ? std::to_string(property->get_scalar_float())
                                : std::string("none")));
    }
    return settings;
}

// The same for a pipe, with its element count first.
std::vector<std::string> settings_of(flumo_component& pipe) {
    std::vector<std::string> settings{"elements " + std::to_string(pipe.get_num_elements())};
    const std::vector<std::string> of_properties = property_settings_of(pipe);
    settings.insert(settings.end(), of_properties.begin(), of_properties.end());
    return settings;
}

// A load copies its pipes from prepared prototypes, one for each element
// count, and its nodes from one for each class; more counts than it keeps
// at once, and units other than the database's first, must load as they
// were built.
TEST_F(shared_property_parts, PipesOfManyCountsLoadInAnotherUnitSystemAsBuilt) {
    const std::string path = copy_of_template("counts.hyi");
    auto built = chain_of_pipes(path, sample_bin(), 90);
    built->switch_to_unit_UK();
    std::vector<flumo_component*> pipes = built->get_all_pipes();
    for (std::size_t i = 0; i < pipes.size(); ++i) {
        pipes[i]->get_property("Length").set_scalar(100.0f + 370.0f * static_cast<float>(i));
    }
    built->save_model_input();
    std::vector<std::vector<std::string>> expected;
    std::set<int> counts;
    for (flumo_component* pipe : pipes) {
        expected.push_back(settings_of(*pipe));
        counts.insert(pipe->get_num_elements());
    }
    EXPECT_EQ(counts.size(), pipes.size()) << "the lengths give every pipe a count of its own";
    std::vector<std::vector<std::string>> expected_nodes;
    for (flumo_node* node : built->get_all_nodes()) {
        expected_nodes.push_back(property_settings_of(*node));
    }
    built.reset();

    flumo_model reopened(path, sample_bin());
    pipes = reopened.get_all_pipes();
    ASSERT_EQ(pipes.size(), expected.size());
    for (std::size_t i = 0; i < pipes.size(); ++i) {
        EXPECT_EQ(settings_of(*pipes[i]), expected[i]) << "pipe " << i;
    }
    const std::vector<flumo_node*> nodes = reopened.get_all_nodes();
    ASSERT_EQ(nodes.size(), expected_nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        EXPECT_EQ(property_settings_of(*nodes[i]), expected_nodes[i]) << "node " << i;
    }
    EXPECT_EQ(unshared(reopened).empty(), false) << "pipes of other counts take other parts";
}

// The parts that a model's items took from one another stay with that
// model: a model made after it is closed, whose pipes take the same
// settings of the same template, takes none of them, while its own pipes go
// on sharing. Both take the settings that adding and saving a pipe make:
// the unit factors of units other than the database's first, and the
// element count.
TEST_F(shared_property_parts, AClosedModelLeavesItsPartsToNoOtherModel) {
    auto built_in_uk_units = [&](const std::string& name) {
        auto model = std::make_unique<flumo_model>(copy_of_template(name), sample_bin());
        model->switch_to_unit_UK();
        flumo_node* previous = &model->add_node("Hydraulic node", {0.0f, 0.0f});
        for (int i = 0; i < 3; ++i) {
            flumo_component& pipe = model->add_component("Pipe", {static_cast<float>(i), 0.0f});
            flumo_node& next = model->add_node("Hydraulic node", {static_cast<float>(i + 1), 0.0f});
            model->connect(pipe, 1, *previous);
            model->connect(pipe, 2, next);
            previous = &next;
        }
        model->save_model_input();
        return model;
    };
    // The properties that took a setting, shared by the closed model's pipes.
    std::vector<flumo_property> kept;
    {
        auto closed = built_in_uk_units("closed.hyi");
        const std::vector<flumo_component*> pipes = closed->get_all_pipes();
        for (flumo_property* property : pipes[0]->get_all_properties()) {
            if (!property->has_table() &&
                (property->get_unit_factor() != 1.0f || property->get_number_of_elements() > 0) &&
                property->shares_parts_with(pipes[2]->get_property(property->get_description()))) {
                kept.push_back(*property);
            }
        }
    }
    ASSERT_GT(kept.size(), 3u);
    auto open = built_in_uk_units("open.hyi");
    const std::vector<flumo_component*> pipes = open->get_all_pipes();
    for (const flumo_property& property : kept) {
        const std::string description = property.get_description();
        EXPECT_TRUE(pipes[0]
                        ->get_property(description)
                        .shares_parts_with(pipes[2]->get_property(description)))
            << description << " shared in the open model";
        for (flumo_component* pipe : pipes) {
            EXPECT_FALSE(property.shares_parts_with(pipe->get_property(description)))
                << description << " of " << pipe->get_complete_name_spec()
                << " holds the closed model's parts";
        }
    }
}

} // namespace
