// The modes and options of a case: decoded from the case file's View_mask into
// properties, encoded back, and switched.
#include <array>
#include <cstdint>
#include <string>

#include "model/case_element_reader.h"
#include "model/case_file_layout.h"
#include "model/flumo_model.h"
#include "model/mode_option_table.h"

namespace {

constexpr const char* mode_option_postfix = "MAO";
constexpr float on = 1.0f;
constexpr float off = 0.0f;

using view_mask_flags = std::array<bool, view_mask_flag_count>;

// Splits a mask into flags by subtracting powers of two from the highest
// down. From 0 to 2^28 - 1 flag k is bit k; a larger value sets flag 27 and
// then whatever its remainder reaches. In 64-bit arithmetic no subtraction
// leaves the range, so a negative mask has every flag off.
view_mask_flags decode_view_mask(std::int64_t mask) {
    view_mask_flags flags{};
    for (int bit = view_mask_flag_count - 1; bit >= 0 && mask != 0; --bit) {
        const std::int64_t power = std::int64_t{1} << bit;
        if (mask - power >= 0) {
            flags[static_cast<std::size_t>(bit)] = true;
            mask -= power;
        }
    }
    return flags;
}

flumo_property mode_option_property(const mode_option_def& row, bool is_on) {
    flumo_property property;
    property.set_index(row.bit);
    property.set_group_index(row.bit);
    property.set_hyo_postfix(mode_option_postfix);
    property.settype();
    property.set_scalar(is_on ? on : off);
    return property;
}

} // namespace

void flumo_model::read_mode_and_options() {
    const view_mask_flags flags = decode_view_mask(case_element_reader::last_int(
        input_file, case_layout::groups::case_information, case_layout::elements::view_mask));
    for (const mode_option_def& row : mode_option_table) {
        const std::string name(row.name);
        if (modes_and_options.find(name) == modes_and_options.end()) {
            modes_and_options.emplace(
                name, mode_option_property(row, flags[static_cast<std::size_t>(row.bit)]));
        }
    }
}

std::map<std::string, flumo_property> flumo_model::make_mode_option_properties() {
    std::map<std::string, flumo_property> properties;
    for (const mode_option_def& row : mode_option_table) {
        properties.emplace(std::string(row.name), mode_option_property(row, row.on_in_a_new_case));
    }
    return properties;
}

int flumo_model::get_view_mask() {
    constexpr int mask_bits = 32;
    std::uint32_t mask = 0;
    for (const mode_option_def& row : mode_option_table) {
        auto found = modes_and_options.find(std::string(row.name));
        if (found == modes_and_options.end() || found->second.get_scalar_float() != on) {
            continue;
        }
        const int bit = (found->second.get_group_index() % mask_bits + mask_bits) % mask_bits;
        mask |= std::uint32_t{1} << bit;
    }
    return static_cast<int>(mask);
}

void flumo_model::switch_to_engineering_mode() {
    get_property(std::string(mode_names::engineering)).set_scalar(on);
    get_property(std::string(mode_names::transient)).set_scalar(off);
    get_property(std::string(mode_names::cavitation)).set_scalar(off);
}

void flumo_model::switch_to_transient_mode() {
    get_property(std::string(mode_names::engineering)).set_scalar(off);
    get_property(std::string(mode_names::transient)).set_scalar(on);
    get_property(std::string(mode_names::cavitation)).set_scalar(on);
}

void flumo_model::switch_cavitation(bool is_on) {
    get_property(std::string(mode_names::cavitation)).set_scalar(is_on ? on : off);
}

void flumo_model::switch_control(bool is_on) {
    get_property(std::string(mode_names::control)).set_scalar(is_on ? on : off);
}
