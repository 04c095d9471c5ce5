// A signal line: a directed link that carries a control signal from a source
// component's output channel (or a measuring point of a physical component) to
// a destination component's input channel (or a physical component's control
// connect point). The line records its own side of a connection only; the
// model's connection rules also record it on both components.
#pragma once

#include "container/flumo_export.h"
#include "items/flumo_class_tag.h"
#include "items/flumo_item.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class flumo_component;

// A model owns each of its items through a std::shared_ptr; shared_from_this
// gives a caller shared ownership of one, which keeps the item, its
// properties and their tables alive after the model let go of it. (The base
// comes after the item part, whose class tag follows the virtual table.)
class FLUMO_API flumo_sig_line : public flumo_item,
                                 public std::enable_shared_from_this<flumo_sig_line> {
  public:
    inline static const std::string _object_name{flumo_class_names::sig_line};
    static constexpr std::uint64_t class_tag = flumo_fnv1a_64(flumo_class_names::sig_line);

    // A line with the given key and name, of the class "Signal".
    flumo_sig_line(int key, const std::string& name);
    // An unreferenced line named "empty".
    flumo_sig_line();
    flumo_sig_line(const flumo_sig_line&) = default;
    flumo_sig_line(flumo_sig_line&&) = default;
    flumo_sig_line& operator=(const flumo_sig_line&) = default;
    flumo_sig_line& operator=(flumo_sig_line&&) = default;
    ~flumo_sig_line() override;

    // Attach the destination at an input channel (control component) or at
    // the control connect point (physical component).
    void connect_input(flumo_component& component, int point);
    // Attach the source at an output channel (control component) or at a
    // measuring point (physical component, "sensor" lines only).
    void connect_output(flumo_component& component, int point);

    // Forgets both ends, without telling them: for a line that outlives the
    // network it belonged to.
    void forget_joints() {
        input_component = nullptr;
        output_component = nullptr;
    }

    std::string get_signal_line_type() const { return signal_line_type; }
    void set_signal_line_type(const std::string& type) { signal_line_type = type; }
    flumo_component* get_input_component() const { return input_component; }
    flumo_component* get_output_component() const { return output_component; }
    int get_input_connection_point() const { return input_connection_point; }
    int get_output_connection_point() const { return output_connection_point; }
    // The points as the case file stores them: source point, then destination point.
    std::vector<int> get_con_points() const { return con_points; }
    void set_con_point(const std::vector<int>& points) { con_points = points; }

    virtual std::uint64_t flm_get_hash() const;

  private:
    std::vector<int> con_points;
    std::string signal_line_type;
    flumo_component* input_component = nullptr;
    flumo_component* output_component = nullptr;
    int input_connection_point = 0;
    int output_connection_point = 0;
    std::uint64_t hash = class_tag;
};
