// A physical component (pipes among them) or a control component (sensors
// among them) of a case. Besides the item data it holds what the definition
// database says about its type, its drawing angle and flip, a pipe's element
// count, and its half of the connection bookkeeping: the node at each
// hydraulic connection point and the signal lines at each point or channel.
// The connection rules of the model decide what may be connected and keep the
// node's and the line's half in step; the component only records its own.
#pragma once

#include "container/flumo_export.h"
#include "items/flumo_class_tag.h"
#include "items/flumo_item.h"
#include "items/sig_line_slots.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class flumo_node;
class flumo_sig_line;

// What the definition database says about a component type, alike in every
// component of the type and shared copy-on-write between them.
struct flumo_component_type_data {
    std::string physcomp_type;
    int num_common_specs = 0;
    int num_oper_specs = 0;
    int num_hcs = 0;
    std::vector<int> max_input_channels;
    std::vector<int> min_input_channels;
    std::vector<std::string> input_channel_type;
    std::vector<std::string> output_channel_type;
    std::string ctrl_input_type;
    int number_of_connect_points = 1;
    bool controlable = false;
    int num_input_channels = 0;
    int num_output_channels = 0;
};

// A model owns each of its items through a std::shared_ptr; shared_from_this
// gives a caller shared ownership of one, which keeps the item, its
// properties and their tables alive after the model let go of it. (The base
// comes after the item part, whose class tag follows the virtual table.)
class FLUMO_API flumo_component : public flumo_item,
                                  public std::enable_shared_from_this<flumo_component> {
  public:
    inline static const std::string _object_name{flumo_class_names::component};
    static constexpr std::uint64_t class_tag = flumo_fnv1a_64(flumo_class_names::component);

    // A component of a case; counts, connection points and properties come
    // from the definition database.
    flumo_component(int key, const std::string& class_name, const std::string& class_sort_key,
                    const std::string& name_prefix, const std::string& name, flumo_type kind,
                    const std::string& physcomp_type, const std::string& type_name);
    // The prototype component of a type, built once per type key.
    flumo_component(const std::string& class_sort_key, const std::string& name_prefix,
                    flumo_type kind, const std::string& physcomp_type, int num_common_specs,
                    int num_oper_specs, int num_hcs, int number_of_connect_points, bool controlable,
                    const std::vector<std::string>& core_quants,
                    const flumo_property_map& properties, const std::string& ctrl_input_type,
                    const std::string& type_name, const std::string& default_mask,
                    const std::string& convert2component);
    // Always refused: a component needs its type.
    flumo_component();
    flumo_component(const flumo_component& other);
    // Copies the item part and takes the component's own containers.
    flumo_component(flumo_component&& other);
    flumo_component& operator=(const flumo_component&) = default;
    flumo_component& operator=(flumo_component&&) = default;
    ~flumo_component() override;

    void set_material_name(const std::string& material_name) override;

    std::string get_physcomp_type() const { return component_type().physcomp_type; }
    void set_physcomp_type(const std::string& type) {
        flumo_set_if_changed(shared_component_type, &flumo_component_type_data::physcomp_type,
                             type);
    }
    bool is_pipe() const { return component_type().physcomp_type == "PIPE"; }
    int get_num_common_specs() const { return component_type().num_common_specs; }
    int get_num_oper_specs() const { return component_type().num_oper_specs; }
    int get_num_hcs() const { return component_type().num_hcs; }
    int get_number_of_connnect_points() const { return component_type().number_of_connect_points; }
    int get_num_input_channels() const { return component_type().num_input_channels; }
    int get_num_output_channels() const { return component_type().num_output_channels; }
    int get_comp_num() const { return comp_num; }
    void set_comp_num(int number) { comp_num = number; }
    bool is_controlable() const { return component_type().controlable; }
    std::string get_ctrl_input_type() const { return component_type().ctrl_input_type; }
    void set_ctrl_input_type(const std::string& type) {
        flumo_set_if_changed(shared_component_type, &flumo_component_type_data::ctrl_input_type,
                             type);
    }
    bool get_is_flipped() const { return is_flipped; }
    void set_flipped(bool flipped) { is_flipped = flipped; }
    std::uint64_t flm_get_hash() const { return hash; }

    // The angle is kept in radians.
    void set_angle(float radians) { angle = radians; }
    float get_angle_rad() const { return angle; }
    float get_angle() const;

    int get_num_elements() const { return num_elements; }
    // Also resizes every global quantity that belongs to the whole component.
    void set_num_elements(int count);
    // The same, its properties taking the parts that the same count made
    // before of the same shared parts, as remembered in `remembered`.
    void set_num_elements(int count, property_parts_setting::remembered_settings& remembered);

    // Channel data of a control component, indexed from 1.
    void set_max_input_channels(const std::vector<int>& counts) {
        flumo_set_if_changed(shared_component_type, &flumo_component_type_data::max_input_channels,
                             counts);
    }
    void set_min_input_channels(const std::vector<int>& counts) {
        flumo_set_if_changed(shared_component_type, &flumo_component_type_data::min_input_channels,
                             counts);
    }
    void set_input_channel_type(const std::vector<std::string>& types) {
        flumo_set_if_changed(shared_component_type, &flumo_component_type_data::input_channel_type,
                             types);
    }
    void set_output_channel_type(const std::vector<std::string>& types) {
        flumo_set_if_changed(shared_component_type, &flumo_component_type_data::output_channel_type,
                             types);
    }
    std::string get_input_channel_type(int channel) const;
    std::string get_output_channel_type(int channel) const;
    int get_max_input_channels(int channel) const;
    int get_min_input_channels(int channel) const;
    // The core quantity of a hydraulic connection point, indexed from 1; empty
    // for a point the type does not have.
    std::string get_core_quants(int point) const;

    // Connection bookkeeping: each change marks the component modified.
    void connect(flumo_node& node, int point);
    void connect(flumo_sig_line& line, int point, bool input_side);
    void disconnect(flumo_node& node);
    // Drops the line, looking at the input side first; a line that is not
    // stored itself drops the first stored line of the same key.
    void disconnect(flumo_sig_line& line);
    void disconnect(int point);
    void disconnect(int point, bool input_side);

    // Forgets every node and signal line, without telling them: for a
    // component that outlives the network it belonged to.
    void forget_joints();

    bool is_node_connected(int point) const;
    bool is_sigline_connected(int point, bool input_side) const;
    // Whether this very line is stored at the point on that side.
    bool stores_sigline(int point, bool input_side, const flumo_sig_line& line) const;
    flumo_node& get_connected_node(int point);
    std::vector<flumo_sig_line*> get_connected_sigline(int point, bool input_side);
    // The point or channel at which a node or signal line is connected.
    int get_connect_point(flumo_item& item);

    // Pipe geometry and cross-section area.
    void fill_profile_table();
    // Whether fill_profile_table would refuse the pipe now: in "Length" mode,
    // with its length modified, it is shorter than the height difference of
    // its nodes.
    bool is_shorter_than_its_rise();
    void change_profile_tab(std::string new_mode);
    float get_area();
    // Sensor quantity lists; this component is the sensor. The measured item
    // is only read (a copy would cost as much as its joints).
    void fill_sensor_list(const flumo_component& measured, int point);
    void fill_sensor_list(const flumo_node& measured);
    // A sensor's quantity list for a measured item, and for each entry
    // whether the item can be measured by it: it has the property a save
    // looks the entry up by (on a component the entry, else the entry
    // followed by " 1"; on a node the entry).
    struct sensor_quantity_list {
        std::vector<std::string> entries;
        std::vector<bool> measurable;
    };
    sensor_quantity_list sensor_quantities_for(const flumo_component& measured, int point) const;
    sensor_quantity_list sensor_quantities_for(const flumo_node& measured) const;
    // The 1-based position that this sensor's quantity takes in the list of
    // an item it comes to measure: its own position when that entry can be
    // measured, else the position of the entry it has chosen, else the
    // first entry that can be measured; -1 when none can. 0 when the
    // quantity has no input, so that no entry is looked up.
    int sensor_position_in(const sensor_quantity_list& quantities) const;
    // Gives this sensor the list and, for a position above 0, that choice.
    void take_sensor_quantities(const sensor_quantity_list& quantities, int position);
    // Calculated specifications through the component-calculation library,
    // and the element count that "Pipe element count" then gives.
    void recalculate_hcs(const std::vector<float>& globals);
    // The same, setting the count as set_num_elements(count, remembered).
    void recalculate_hcs(const std::vector<float>& globals,
                         property_parts_setting::remembered_settings& remembered);
    // The same without setting the element count: gives the count, or -1
    // for a component without calculated specifications, whose count stays.
    int recalculate_hcs_values(const std::vector<float>& globals);

  private:
    void set_element_counts(int count, property_parts_setting::remembered_settings* remembered);
    // A pipe's length and the elevations of its two nodes.
    struct length_mode_ends {
        float length;
        float first_elevation;
        float second_elevation;
        // Whether the length spans the height difference.
        bool climbable() const;
    };
    std::optional<length_mode_ends> length_mode_trigger();

    void initialize();
    void take_physical_definitions();
    void take_control_definitions();
    const flumo_component_type_data& component_type() const { return shared_component_type.read(); }
    // The lines of one side; the writable one makes the sides when there are none.
    sig_line_slots& writable_sigline_side(bool input_side) { return siglines.side(input_side); }
    const sig_line_slots& sigline_side(bool input_side) const { return siglines.side(input_side); }
    // Refuses a channel index outside 1..min(channel count, list size).
    void check_channel(int channel, int count, std::size_t listed, bool with_index) const;

    std::uint64_t hash = class_tag;
    float angle = 0.0f;
    int num_elements = 0;
    int comp_num = -999;
    bool is_flipped = false;
    flumo_copy_on_write<flumo_component_type_data> shared_component_type;
    // The node at each hydraulic connection point, by point number: a
    // component has a few points, so a short sorted list.
    std::vector<std::pair<int, flumo_node*>> connected_nodes;
    sig_line_sides siglines;
};
