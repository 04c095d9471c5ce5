/*
 * Copies the describing fields of one item onto another. Fields of the common base go over first,
 * without a condition; the later ones need both items to be of the fitting kind, so a pair of
 * unlike kinds still gets the common part.
 */
#include "saving/item_descriptive_data.h"

#include "items/flumo_component.h"

void copy_descriptive_data(flumo_item& target, const flumo_item& source) {
    target.set_comment(source.get_comment());
    // add_keyword() adds to what is there, so the target's own keywords have to go first.
    target.clear_keywords();
    for (const std::string& keyword : source.get_keywords()) {
        target.add_keyword(keyword);
    }
    target.set_user_name(source.get_user_name());
    target.set_date_mod(source.get_date_mod());
    target.set_ref_id(source.get_ref_id());
    target.set_sequence_number(source.get_sequence_number());
    target.set_disused(source.is_disused());
    if (target.get_item_type() == physical && source.get_item_type() == physical) {
        target.set_model_name(source.get_model_name());
    }
    // A pointer cast gives null for an item that is not a component, so such a pair passes over
    // the block below without an exception.
    auto* target_component = dynamic_cast<flumo_component*>(&target);
    const auto* source_component = dynamic_cast<const flumo_component*>(&source);
    if (target_component != nullptr && source_component != nullptr) {
        if (target_component->is_pipe() && source_component->is_pipe()) {
            target_component->set_material_name(source_component->get_material_name());
        }
        target_component->set_angle(source_component->get_angle_rad());
        target_component->set_flipped(source_component->get_is_flipped());
    }
    if (target.has_action_table() && source.has_action_table()) {
        target.set_use_action_table(source.is_action_table_used());
    }
}
