// Facts of a type that every add asks for, kept after the first read: the
// definition database reads them from its file each time, and a chain of
// thousands of adds would spend most of its time there.
#include "definitions/flumo_definitions.h"
#include "model/case_file_layout.h"
#include "model/flumo_model.h"

namespace {

// Reads a fact once and keeps it; a read that fails keeps nothing.
template <typename Value, typename Read>
Value remembered(std::map<std::string, Value>& kept, const std::string& key, Read read) {
    if (const auto found = kept.find(key); found != kept.end()) {
        return found->second;
    }
    return kept.emplace(key, read()).first->second;
}

} // namespace

bool flumo_model::is_obsolete_type(const std::string& type_key) {
    return remembered(obsolete_types, type_key, [&] { return definitions->is_obsolete(type_key); });
}

std::string flumo_model::type_name_prefix(char kind_letter, const std::string& type_key) {
    return remembered(type_name_prefixes, kind_letter + type_key, [&] {
        switch (kind_letter) {
        case case_layout::key_letter::physical_component:
            return definitions->get_phys_name_prefix(type_key);
        case case_layout::key_letter::control_component:
            return definitions->get_ctrl_name_prefix(type_key);
        default:
            return definitions->get_node_name_prefix(type_key);
        }
    });
}

std::string flumo_model::node_type_core_quant(const std::string& type_name) {
    return remembered(node_core_quants, type_name, [&] {
        return definitions->get_node_core_quant(definitions->type_name_to_key(type_name));
    });
}

const flumo_component& flumo_model::control_type_template(const std::string& type_key,
                                                          const std::string& type_name,
                                                          const std::string& name_prefix) {
    if (const auto found = control_type_templates.find(type_key);
        found != control_type_templates.end()) {
        return found->second;
    }
    flumo_component made(0, definitions->get_ctrl_class_name(type_key), type_key, name_prefix,
                         std::string(), control, type_name, type_name);
    made.set_max_input_channels(definitions->get_max_input_channels(type_key));
    made.set_input_channel_type(definitions->get_input_channel_types(type_key));
    made.set_output_channel_type(definitions->get_output_channel_types(type_key));
    return control_type_templates.emplace(type_key, std::move(made)).first->second;
}
