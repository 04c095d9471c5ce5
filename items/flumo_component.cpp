/*
 * Builds components, as part of a case or as prototypes of a type, and answers numbered questions
 * about their channels and connection points. Both working constructors end in initialize(), which
 * uses the class sort key to choose the physical or the control path. The chosen path fills the
 * type data, shared copy-on-write, and the item's properties from the definitions. A later change
 * of the element count is passed on from the component to its properties. Channel and point
 * numbers start at 1 and are checked before they index a list.
 */
#include "items/flumo_component.h"

#include "definitions/flumo_definitions.h"
#include "items/flumo_node.h"
#include "items/flumo_sig_line.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

flumo_component::flumo_component(int key, const std::string& class_name,
                                 const std::string& class_sort_key, const std::string& name_prefix,
                                 const std::string& name, flumo_type kind,
                                 const std::string& physcomp_type, const std::string& type_name)
    : flumo_item(key, class_name, class_sort_key, name_prefix, name, kind, type_name) {
    shared_component_type.write().physcomp_type = physcomp_type;
    initialize();
}

// For a physical sort key, initialize() then replaces the counts, the connection points, the
// controllability, the control input type and the properties given here with those of the
// definitions. For a control class the spec counts given here stay, and the given properties are
// added to.
flumo_component::flumo_component(const std::string& class_sort_key, const std::string& name_prefix,
                                 flumo_type kind, const std::string& physcomp_type,
                                 int num_common_specs, int num_oper_specs, int num_hcs,
                                 int number_of_connect_points, bool controlable,
                                 const std::vector<std::string>& core_quants,
                                 const flumo_property_map& properties,
                                 const std::string& ctrl_input_type, const std::string& type_name,
                                 const std::string& default_mask,
                                 const std::string& convert2component)
    : flumo_item(class_sort_key, name_prefix, kind, default_mask, convert2component, type_name) {
    flumo_component_type_data& type = shared_component_type.write();
    type.physcomp_type = physcomp_type;
    type.num_common_specs = num_common_specs;
    type.num_oper_specs = num_oper_specs;
    type.num_hcs = num_hcs;
    type.ctrl_input_type = ctrl_input_type;
    type.number_of_connect_points = number_of_connect_points;
    type.controlable = controlable;
    set_core_quants(core_quants);
    this->properties = properties;
    initialize();
}

// The base has to be built before the body can run, so it gets filler arguments; the throw then
// ends the construction.
flumo_component::flumo_component() : flumo_item("", "", physical, "", "", "") {
    throw std::runtime_error("Invalid call to default constructor of flumo_component");
}

// The copy lists the same node pointers as the original, but nothing here tells those nodes about
// the copy.
flumo_component::flumo_component(const flumo_component& other) = default;

// `other` is a named parameter and so an lvalue: the item part is copied, and the source keeps it.
// The node list is moved and leaves the source's empty. The new object belongs to no
// std::shared_ptr yet, whatever owns the source.
flumo_component::flumo_component(flumo_component&& other)
    : flumo_item(other), hash(other.hash), angle(other.angle), num_elements(other.num_elements),
      comp_num(other.comp_num), is_flipped(other.is_flipped),
      shared_component_type(std::move(other.shared_component_type)),
      connected_nodes(std::move(other.connected_nodes)), siglines(std::move(other.siglines)) {}

// Nodes are held as plain pointers, so they are neither destroyed nor told.
flumo_component::~flumo_component() = default;

// The physical test comes first and wins if a key passes both. An unknown key throws out of the
// constructor, so no component with such a key comes into being.
void flumo_component::initialize() {
    flumo_definitions* definitions = get_definitions();
    const std::string& sort_key = get_class_sort_key();
    if (definitions->is_physical_sort(sort_key)) {
        take_physical_definitions();
    } else if (definitions->is_control_class(sort_key)) {
        take_control_definitions();
    } else {
        throw std::invalid_argument("Unknow class sort key in case file. Class sort: " + sort_key +
                                    " key: " + std::to_string(get_key()));
    }
}

namespace {

// A description that ends in one of the digits 1 to 9 names the quantity of
// one connection point; any other belongs to the component's elements.
bool names_element_quantity(const std::string& description) {
    // back() on an empty string is undefined, so this test has to come first.
    if (description.empty()) {
        return true;
    }
    // Only the last character counts: a name ending in "12" belongs to a point because of the 2,
    // one ending in "10" to the elements because 0 is outside the range.
    const char last = description.back();
    return last < '1' || last > '9';
}

} // namespace

void flumo_component::take_physical_definitions() {
    flumo_definitions* definitions = get_definitions();
    const std::string sort_key = get_class_sort_key();
    properties = definitions->get_property_templates(sort_key);
    // Common inputs, operational inputs, calculated specifications.
    const std::vector<int> counts = definitions->get_spec_counts(sort_key);
    flumo_component_type_data& type = shared_component_type.write();
    // The three counts are read by position without a check, so the definitions must supply at
    // least three for the sort key.
    type.num_common_specs = counts[0];
    type.num_oper_specs = counts[1];
    type.num_hcs = counts[2];
    type.number_of_connect_points = definitions->get_h_node_count(sort_key);
    type.controlable = definitions->is_controllable(sort_key);
    type.ctrl_input_type = definitions->get_ctrl_input_type(sort_key);
    // During construction num_elements is still 0, so these quantities start with that count;
    // set_num_elements() gives them the real one later.
    for (auto& [description, property] : properties) {
        if (property.is_glo_quant() && names_element_quantity(description)) {
            property.set_number_of_elements(num_elements);
        }
    }
    set_core_quants(definitions->get_glob_core_quant(sort_key));
}

void flumo_component::take_control_definitions() {
    flumo_definitions* definitions = get_definitions();
    const std::string sort_key = get_class_sort_key();
    // Unlike the physical path, this adds to the properties already present instead of replacing
    // the set.
    for (auto& entry : definitions->build_ctrl_input_templates(sort_key)) {
        properties.insert(std::move(entry));
    }
    for (auto& entry : definitions->build_ctrl_output_templates(sort_key)) {
        properties.insert(std::move(entry));
    }
    flumo_component_type_data& type = shared_component_type.write();
    // front() needs a non-empty list, so the definitions must give at least one count for each
    // side. The channel type lists are not filled here; until they are set, the channel type
    // getters refuse every channel.
    type.num_input_channels = definitions->get_num_input_channels(sort_key).front();
    type.num_output_channels = definitions->get_num_output_channels(sort_key).front();
    type.min_input_channels = definitions->get_min_input_channels(sort_key);
    type.max_input_channels = definitions->get_max_input_channels(sort_key);
    // This matters for a prototype, whose constructor stored the caller's number; otherwise the
    // default is already 1.
    if (sort_key == "SENSOR") {
        type.number_of_connect_points = 1;
    }
}

void flumo_component::set_material_name(const std::string& material_name) {
    if (!is_pipe()) {
        throw std::runtime_error(get_complete_name_spec() + " is not a pipe");
    }
    // size() counts bytes: 24 pass and 25 are refused, and a UTF-8 letter outside ASCII takes more
    // than one. Both checks precede the store, so a refused name changes nothing.
    if (material_name.size() > 24) {
        throw std::length_error("String is longer than 24 characters");
    }
    store_material_name(material_name);
    set_modified(true);
}

float flumo_component::get_angle() const {
    // Converts radians to degrees in single precision: about 1.5708 gives 90.
    return angle * 180.0f / 3.1415927f;
}

void flumo_component::set_num_elements(int count) {
    set_element_counts(count, nullptr);
}

void flumo_component::set_num_elements(int count,
                                       property_parts_setting::remembered_settings& remembered) {
    set_element_counts(count, &remembered);
}

// Both public overloads end here; a null `remembered` means that the properties resize without
// reusing earlier parts. A count of zero is accepted.
void flumo_component::set_element_counts(int count,
                                         property_parts_setting::remembered_settings* remembered) {
    if (count < 0) {
        throw std::invalid_argument(
            get_complete_name_spec() +
            " cannot have a negative number of elements: " + std::to_string(count));
    }
    num_elements = count;
    properties.for_each_in_storage_order([count, remembered](flumo_property& property) {
        // Most properties are quantities of the connection points, and most
        // of the others have the count already.
        const flumo_property_type_data& data = property.type_data();
        // The cheap type tests come first, and a quantity that already has the count is left
        // untouched: with a count of 10, one holding 10 is skipped and one holding 8 is resized.
        if (!data.con_point_quant && data.property_type == GLO_QUANT &&
            property.get_number_of_elements() != count) {
            if (remembered != nullptr) {
                property.set_number_of_elements(count, *remembered);
            } else {
                property.set_number_of_elements(count);
            }
        }
    });
}

void flumo_component::check_channel(int channel, int count, std::size_t listed,
                                    bool with_index) const {
    // A negative count becomes 0 before the cast, which would otherwise turn it into a huge limit.
    // With a count of 3 but 2 listed entries the limit is 2, so a channel that passes can index
    // the list at channel - 1.
    const std::size_t limit = std::min(static_cast<std::size_t>(std::max(count, 0)), listed);
    if (channel >= 1 && static_cast<std::size_t>(channel) <= limit) {
        return;
    }
    std::string text = get_complete_name_spec() + " has only " + std::to_string(count);
    if (with_index) {
        text += " and not " + std::to_string(channel);
    }
    throw std::invalid_argument(text);
}

std::string flumo_component::get_input_channel_type(int channel) const {
    const flumo_component_type_data& type = component_type();
    check_channel(channel, type.num_input_channels, type.input_channel_type.size(), true);
    return type.input_channel_type[channel - 1];
}

std::string flumo_component::get_output_channel_type(int channel) const {
    const flumo_component_type_data& type = component_type();
    check_channel(channel, type.num_output_channels, type.output_channel_type.size(), true);
    return type.output_channel_type[channel - 1];
}

int flumo_component::get_max_input_channels(int channel) const {
    const flumo_component_type_data& type = component_type();
    check_channel(channel, type.num_input_channels, type.max_input_channels.size(), false);
    return type.max_input_channels[channel - 1];
}

int flumo_component::get_min_input_channels(int channel) const {
    const flumo_component_type_data& type = component_type();
    check_channel(channel, type.num_input_channels, type.min_input_channels.size(), false);
    return type.min_input_channels[channel - 1];
}

std::string flumo_component::get_core_quants(int point) const {
    // These come from the item's type data, not from component_type(). A number out of range gives
    // an empty string here, where the channel getters throw.
    const std::vector<std::string>& quants = type_data().core_quants;
    if (point < 1 || static_cast<std::size_t>(point) > quants.size()) {
        return "";
    }
    return quants[point - 1];
}
