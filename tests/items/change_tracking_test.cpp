// How an item learns that a property changed: every flag a property keeps
// changes through one setter of its change link, which tells the item's
// change summary; an item whose summary holds is skipped by a save.
#include "items/flumo_change_tracking.h"
#include "items/flumo_item.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using link_flag = flumo_change_link::flag;

// Every bit of the room for flags, named or not, is set and cleared on its
// own: the others and the summary's address stay, and the summary learns
// of each change. A copy keeps the flags and reports to no summary.
TEST(ChangeLink, EveryFlagOfTheRoomChangesAloneAndIsNoted) {
    const std::vector<link_flag> named = {
        flumo_change_link::modified, flumo_change_link::spec_status, flumo_change_link::disused};
    std::vector<link_flag> every;
    for (int bit = 0; bit < flumo_change_link::flag_room; ++bit) {
        every.push_back(static_cast<link_flag>(std::uint64_t{1} << bit));
    }
    ASSERT_GE(every.size(), named.size() + 8) << "room for further flags";
    for (std::size_t i = 0; i < named.size(); ++i) {
        EXPECT_EQ(named[i], every[i]) << "the named flags take the first bits";
    }

    flumo_change_summary summary;
    flumo_change_link link;
    link.attach(&summary);
    for (const link_flag which : every) {
        SCOPED_TRACE(static_cast<std::uint64_t>(which));
        for (const bool on : {true, false}) {
            summary.unchanged = true;
            link.set(which, on);
            EXPECT_EQ(link.is_set(which), on);
            EXPECT_FALSE(summary.unchanged) << "the change reached the summary";
            for (const link_flag other : every) {
                if (other != which) {
                    EXPECT_FALSE(link.is_set(other));
                }
            }
        }
    }

    link.set(flumo_change_link::spec_status, true);
    link.set(flumo_change_link::disused, true);
    flumo_change_link copy(link);
    summary.unchanged = true;
    copy.set(flumo_change_link::modified, true);
    EXPECT_TRUE(summary.unchanged) << "a copy reports to no summary";
    EXPECT_TRUE(copy.is_set(flumo_change_link::spec_status));
    EXPECT_TRUE(copy.is_set(flumo_change_link::disused));

    link = copy;
    EXPECT_FALSE(summary.unchanged) << "an assignment is a change";
    EXPECT_TRUE(link.is_set(flumo_change_link::modified));

    link.detach();
    summary.unchanged = true;
    link.set(flumo_change_link::modified, false);
    EXPECT_TRUE(summary.unchanged);
    EXPECT_TRUE(link.is_set(flumo_change_link::spec_status)) << "detaching keeps the flags";
}

// A summary whose address the word cannot hold is not attached, and a
// summary a link does reach is.
TEST(ChangeLink, ASummaryOutOfReachIsNotAttached) {
    flumo_change_summary summary;
    EXPECT_TRUE(flumo_change_link::reaches(&summary));
    auto* beyond = reinterpret_cast<flumo_change_summary*>(std::uintptr_t{1} << 63);
    EXPECT_FALSE(flumo_change_link::reaches(beyond));
    flumo_change_link link;
    link.attach(beyond);
    // Not dereferenced: the link holds no summary.
    link.set(flumo_change_link::modified, true);
    EXPECT_TRUE(link.is_set(flumo_change_link::modified));
}

flumo_property input(const std::string& description, char field = 'I') {
    return flumo_property(0, description, 'C', field, "HIS", "-", HIS, "s", -999.0f, 0.0f, 0.0f,
                          "NoDependency", 0, 'I', 1);
}

flumo_property series(const std::string& description) {
    return flumo_property(1, description, ' ', ' ', "HOS", "-", HOS, "q", 0.0f, 0.0f, 0.0f,
                          "NoDependency", 0, ' ', 0);
}

// Every setter that changes a flag of a property, called on an item whose
// summary holds, makes the item count as changed: none of them can leave a
// change for the save to skip.
TEST(ChangeLink, EveryFlagSetterOfAPropertyIsSeenByItsItem) {
    struct setter_case {
        const char* what;
        std::function<void(flumo_item&)> change;
    };
    auto length = [](flumo_item& item) -> flumo_property& { return item.get_property("Length"); };
    const setter_case cases[] = {
        {"set_modified", [&](flumo_item& item) { length(item).set_modified(true); }},
        {"set_spec_status on", [&](flumo_item& item) { length(item).set_spec_status(true); }},
        {"set_spec_status off",
         [&](flumo_item& item) { item.get_property("Diameter").set_spec_status(false); }},
        {"set_disused of the property",
         [](flumo_item& item) { item.get_property("Flow").set_disused(true); }},
        {"set_disused of the item", [](flumo_item& item) { item.set_disused(true); }},
        {"set_scalar", [&](flumo_item& item) { length(item).set_scalar(3.0f); }},
        {"set_scalar_by_ref", [&](flumo_item& item) { length(item).set_scalar_by_ref(3.0f); }},
        {"set_stored_scalar", [&](flumo_item& item) { length(item).set_stored_scalar(3.0f); }},
        {"set_scalar of a choice",
         [](flumo_item& item) { item.get_property("Mode").set_scalar(std::string("second")); }},
        {"copy_data",
         [&](flumo_item& item) { length(item).copy_data(item.get_property("Diameter")); }},
        {"set_value_from_template",
         [&](flumo_item& item) {
             length(item).set_value_from_template({"Length", flumo_prop_template{"4", {}}});
         }},
        {"assignment", [&](flumo_item& item) { length(item) = item.get_property("Diameter"); }},
    };
    for (const setter_case& c : cases) {
        flumo_item item(12, "PIPE", "PIPE", "Pipe", "P1", physical, "Pipe");
        item["Length"] = input("Length");
        item["Diameter"] = input("Diameter");
        item.get_property("Diameter").set_scalar(0.3f);
        item["Mode"] = input("Mode", 'C');
        item.get_property("Mode").set_list({"first", "second"});
        item["Flow"] = series("Flow");
        item.reset_modified();
        ASSERT_TRUE(item.properties_unchanged()) << c.what;
        c.change(item);
        EXPECT_FALSE(item.properties_unchanged()) << c.what;
    }
}

// Reading results sets the outputs' values and flags: the item then counts
// as changed for a save, but its inputs as unchanged, and is_modified, which
// asks of its inputs and tables alone, answers without a walk. Any flag of
// an input, and an assignment of any property, counts for the inputs too.
TEST(ChangeLink, OutputsSetLeaveTheInputsUnchanged) {
    struct output_case {
        const char* what;
        std::function<void(flumo_item&)> change;
        bool inputs_unchanged;
    };
    auto flow = [](flumo_item& item) -> flumo_property& { return item.get_property("Flow"); };
    const output_case cases[] = {
        {"an output's value by reference",
         [&](flumo_item& item) { flow(item).set_scalar_by_ref(2.0f); }, true},
        {"an output set modified", [&](flumo_item& item) { flow(item).set_modified(true); }, true},
        {"an output disused", [&](flumo_item& item) { flow(item).set_disused(true); }, true},
        {"an output assigned", [&](flumo_item& item) { flow(item) = item.get_property("Head"); },
         false},
        {"an input's value", [](flumo_item& item) { item.get_property("Length").set_scalar(3.0f); },
         false},
        {"an input's spec status",
         [](flumo_item& item) { item.get_property("Length").set_spec_status(false); }, false},
    };
    for (const output_case& c : cases) {
        flumo_item item(12, "PIPE", "PIPE", "Pipe", "P1", physical, "Pipe");
        item["Length"] = input("Length");
        item.get_property("Length").set_scalar(1.0f);
        item["Flow"] = series("Flow");
        item["Head"] = series("Head");
        item.reset_modified();
        ASSERT_TRUE(item.inputs_unchanged()) << c.what;
        c.change(item);
        EXPECT_FALSE(item.properties_unchanged()) << c.what;
        EXPECT_EQ(item.inputs_unchanged(), c.inputs_unchanged) << c.what;
        // An input that changed makes the item modified; an output does not.
        EXPECT_EQ(item.is_modified(), item.get_property("Length").is_modified()) << c.what;
        item.reset_modified();
        EXPECT_TRUE(item.inputs_unchanged() && item.properties_unchanged()) << c.what;
    }
}

} // namespace
