/*
 * Keeps the state of one item of a case: key, name, texts, flags, and its properties by
 * description. Class name, type data and texts sit behind handles that are read in place and
 * replaced or written only on a change, so items can share equal parts. Changes to the name or the
 * keywords announce themselves through index_changing before they happen. reset_modified leaves a
 * summary of the properties from which is_modified can later answer without a full scan, as long
 * as the property map's revision is unchanged. validate_input walks the properties and uses
 * is_relevant to follow the chain of properties on which an input depends.
 */
#include "items/flumo_item.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <iomanip>
#include <set>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "items/flumo_refusal.h"

namespace {

const std::string action_table_description = "Action table";
const std::string no_dependency = "NoDependency";
// The refusal text in add_keyword spells this number out, so the two have to change together.
constexpr std::size_t keyword_limit = 50;

// Throws std::length_error when the text is longer than the limit; the
// message names the value only where the caller asks for it.
void check_length(const std::string& text, std::size_t limit, const std::string& prefix,
                  bool with_value) {
    // The size is counted in bytes, and a text of exactly the limit passes.
    if (text.size() > limit) {
        throw flumo_refusal<std::length_error>(prefix + std::to_string(limit) + " characters" +
                                               (with_value ? ": " + text : std::string()));
    }
}

// Characters the keyword list takes as the case file stores it: the keywords
// joined with one blank, every keyword quoted once any of them holds a blank;
// counted with one separator per keyword.
std::size_t stored_keyword_size(const std::vector<std::string>& keywords) {
    // For "pump" and "feed line" the sum is 5 + 10 = 15; the blank in the second makes both
    // quoted, which adds 2 * 2 and gives 19.
    std::size_t size = 0;
    bool quoted = false;
    for (const std::string& keyword : keywords) {
        size += keyword.size() + 1;
        quoted = quoted || keyword.find(' ') != std::string::npos;
    }
    return quoted ? size + 2 * keywords.size() : size;
}

bool is_input_kind(flumo_property_types type) {
    return type == HIS || type == CIS || type == NIS;
}

} // namespace

// The class name goes through set_class_name_text, so an empty name leaves the handle empty and
// allocates nothing. Default mask and convert2component start out empty.
flumo_item::flumo_item(int key, const std::string& class_name, const std::string& class_sort_key,
                       const std::string& name_prefix, const std::string& name,
                       flumo_type item_type, const std::string& type_name)
    : item_type(item_type), key(key), name(name),
      shared_type(flumo_item_type_data{"", name_prefix, {}, "", "", type_name, class_sort_key}) {
    set_class_name_text(class_name);
}

// An item built this way has no name and the key -999, which get_key_as_string shows as "Unrefrnc"
// until set_comp_key gives it another.
flumo_item::flumo_item(const std::string& class_sort_key, const std::string& name_prefix,
                       flumo_type item_type, const std::string& default_mask,
                       const std::string& convert2component, const std::string& type_name)
    : item_type(item_type), key(-999),
      shared_type(flumo_item_type_data{
          "", name_prefix, {}, default_mask, convert2component, type_name, class_sort_key}) {}

namespace {
// One counter for the items of the whole program. Relaxed order is enough, since the count guards
// no other data.
std::atomic<std::uint64_t> items_destroyed{0};
} // namespace

flumo_item::~flumo_item() {
    items_destroyed.fetch_add(1, std::memory_order_relaxed);
}

std::uint64_t flumo_item::destroyed_count() {
    return items_destroyed.load(std::memory_order_relaxed);
}

flumo_type flumo_item::get_item_type() const {
    return item_type;
}

// The note is a base class of flumo_item, so a defaulted assignment of the item runs this before
// it assigns the item's members: index_changing is called while the old name and keywords are
// still in place. The source is only read and needs no call.
flumo_item_assignment_note&
flumo_item_assignment_note::operator=(const flumo_item_assignment_note&) {
    static_cast<const flumo_item&>(*this).index_changing();
    return *this;
}

// Only the source is announced: it is about to give up its contents, while the new item has none
// yet.
flumo_item_assignment_note::flumo_item_assignment_note(flumo_item_assignment_note&& source) {
    static_cast<const flumo_item&>(source).index_changing();
}

// Both items change in a move assignment, the target by taking new contents and the source by
// losing its own, so both are announced.
flumo_item_assignment_note&
flumo_item_assignment_note::operator=(flumo_item_assignment_note&& source) {
    static_cast<const flumo_item&>(*this).index_changing();
    static_cast<const flumo_item&>(source).index_changing();
    return *this;
}

void flumo_item::set_name(const std::string& value) {
    check_length(value, 128, "String is longer than ", true);
    // Comes after the length check and before the assignment: a refused name announces nothing,
    // and the call still sees the old name.
    index_changing();
    name = value;
    modified = true;
}

void flumo_item::set_class_name(const std::string& value) {
    set_class_name_text(value);
}

void flumo_item::set_class_name_text(const std::string& value) {
    // An equal text keeps the present handle and whatever it shares. A new value is assigned as a
    // fresh handle, because write() would first copy a shared old text only to overwrite it.
    if (class_name.read() != value) {
        class_name = flumo_copy_on_write<std::string>(value);
    }
}

void flumo_item::set_comp_key(int value) {
    key = value;
}

int flumo_item::get_key() const {
    return key;
}

int flumo_item::get_sequence_number() const {
    return sequence_number;
}

int flumo_item::get_group_index() const {
    return group_index;
}

int flumo_item::get_com_index() const {
    return com_index;
}

int flumo_item::get_oper_index() const {
    return oper_index;
}

bool flumo_item::is_disused() const {
    return disused;
}

bool flumo_item::has_keyword(const std::string& keyword) const {
    const std::vector<std::string>& keywords = texts.read().keywords;
    return std::find(keywords.begin(), keywords.end(), keyword) != keywords.end();
}

void flumo_item::remove_keyword(const std::string& keyword) {
    const std::vector<std::string>& keywords = texts.read().keywords;
    const auto found = std::find(keywords.begin(), keywords.end(), keyword);
    if (found == keywords.end()) {
        throw flumo_refusal<std::invalid_argument>(get_complete_name_spec() + " has no keyword " +
                                                   keyword);
    }
    // Kept as an index, because write() may give this item its own copy of the texts; found would
    // then still point into the keywords of the shared value, and erasing with it would be
    // invalid.
    const auto position = found - keywords.begin();
    index_changing();
    std::vector<std::string>& own = texts.write().keywords;
    own.erase(own.begin() + position);
}

void flumo_item::clear_keywords() {
    // write() on an empty handle would allocate a block just to clear nothing.
    if (!texts.read().keywords.empty()) {
        index_changing();
        texts.write().keywords.clear();
    }
}

// True if the item's own flag is set, if a property of type HIS is modified, or if a property of
// whatever type has a modified table. A modified scalar of another type does not count.
bool flumo_item::is_modified() const {
    if (modified) {
        return true;
    }
    auto modified_input = [](const flumo_property& property) {
        return (property.get_property_type() == HIS && property.is_modified()) ||
               (property.has_table() && property.get_table().is_modified());
    };
    if (inputs_unchanged()) {
        // Debug builds check the shortcut against the full scan that it saves; with NDEBUG the
        // scan is gone.
        assert(!any_property_unordered(modified_input));
        return false;
    }
    return any_property_unordered(modified_input);
}

bool flumo_item::is_new() const {
    return is_new_item;
}

bool flumo_item::is_action_table_used() const {
    if (!has_action_table()) {
        // Callers have to know that there is a table: copy_input asks has_action_table first, and
        // validate_input asks only while it stands on the table's property.
        throw std::runtime_error("Component has no action table");
    }
    return use_action_table;
}

bool flumo_item::has_action_table() const {
    return properties.count(action_table_description) != 0;
}

void flumo_item::set_disused(bool value) {
    disused = value;
    // Only properties with a series take over the flag; the others are left as they are.
    properties.for_each_in_storage_order([value](flumo_property& property) {
        if (property.has_series()) {
            property.set_disused(value);
        }
    });
    modified = true;
}

void flumo_item::add_keyword(const std::string& keyword) {
    if (keyword.find('"') != std::string::npos) {
        throw flumo_refusal<std::invalid_argument>("A keyword cannot contain '\"': " + keyword);
    }
    // The longer list is built and measured on a copy, so a refusal leaves the item's keywords and
    // its sharing untouched. The whole list has to be measured, since one keyword with a blank
    // adds two quotes to every keyword already there.
    std::vector<std::string> candidate = texts.read().keywords;
    candidate.push_back(keyword);
    if (stored_keyword_size(candidate) > keyword_limit) {
        throw std::runtime_error("size of keywords exceeds limit of 50 characters");
    }
    index_changing();
    texts.write().keywords = std::move(candidate);
    modified = true;
}

void flumo_item::set_modified(bool value) {
    modified = value;
}

// Clears the flags of the item and its properties and rebuilds the change summary on the way. When
// the summary still vouches for all properties, the walk is skipped and only the item's own flag
// is cleared.
void flumo_item::reset_modified() {
    if (!properties_unchanged()) {
        flumo_change_summary& summary = change_summary;
        // The old summary has to go before the walk, which attaches the properties to it anew and
        // collects the tables to watch.
        summary.forget();
        properties.for_each_in_storage_order([&summary](flumo_property& property) {
            // Clears a table's flag too.
            if (property.clear_modified_and_attach(&summary)) {
                summary.tables.push_back(&property);
            }
        });
        // Ties the summary to the map as it stands after the walk; once the map's revision
        // differs, inputs_unchanged no longer trusts it.
        summary.revision = properties.revision();
        // Properties that cannot report to the summary leave it unsure.
        summary.unchanged = flumo_change_link::reaches(&summary);
        summary.inputs_unchanged = summary.unchanged;
    }
    modified = false;
}

// Stricter than inputs_unchanged: it also needs the flag that covers the properties is_modified
// does not count. reset_modified must use this one, or it would leave such flags standing.
bool flumo_item::properties_unchanged() const {
    return change_summary.unchanged && inputs_unchanged();
}

bool flumo_item::inputs_unchanged() const {
    const flumo_change_summary& summary = change_summary;
    // A differing revision means the map is no longer the one that was summarised, so the recorded
    // table pointers are not followed either.
    if (!summary.inputs_unchanged || summary.revision != properties.revision()) {
        return false;
    }
    // Tables are asked for their own flag on each call, but only those recorded by reset_modified,
    // which is far less than a walk over the properties.
    return !summary.tables.any([](const flumo_property* property) {
        return property->has_table() && property->get_table().is_modified();
    });
}

void flumo_item::set_new(bool value) {
    is_new_item = value;
}

void flumo_item::set_use_action_table(bool use) {
    if (!has_action_table()) {
        throw std::runtime_error("Component has no action table");
    }
    use_action_table = use;
    modified = true;
}

void flumo_item::set_comment(const std::string& value) {
    check_length(value, 50, "Comment is longer than ", true);
    flumo_set_if_changed(texts, &flumo_item_texts::comment, value);
    // Set even when the text was equal and nothing was stored.
    modified = true;
}

void flumo_item::set_user_name(const std::string& value) {
    check_length(value, 24, "String is longer than ", true);
    flumo_set_if_changed(texts, &flumo_item_texts::user_name, value);
    modified = true;
}

void flumo_item::set_date_mod(const std::string& value) {
    check_length(value, 17, "String is longer than ", false);
    flumo_set_if_changed(texts, &flumo_item_texts::date_mod, value);
    modified = true;
}

void flumo_item::set_model_name(const std::string& value) {
    if (item_type != physical) {
        throw std::runtime_error("Only physical components have a model name field");
    }
    check_length(value, 24, "String is longer than ", false);
    flumo_set_if_changed(texts, &flumo_item_texts::model_name, value);
    modified = true;
}

void flumo_item::set_ref_id(const std::string& value) {
    check_length(value, 120, "String is longer than ", false);
    flumo_set_if_changed(texts, &flumo_item_texts::ref_id, value);
    modified = true;
}

// The general item refuses a material name, whatever the value; store_material_name is the way to
// store one.
void flumo_item::set_material_name(const std::string&) {
    throw std::runtime_error(get_complete_name_spec() + " is not a pipe");
}

// Stores without a refusal and without touching the modified flag, which is left to the caller.
void flumo_item::store_material_name(const std::string& value) {
    flumo_set_if_changed(texts, &flumo_item_texts::material_name, value);
}

void flumo_item::set_core_quants(const std::vector<std::string>& quants) {
    flumo_set_if_changed(shared_type, &flumo_item_type_data::core_quants, quants);
}

void flumo_item::set_sequence_number(int value) {
    sequence_number = value;
    modified = true;
}

// Unlike the sequence number, the group, com and oper indexes do not mark the item modified.
void flumo_item::set_group_index(int value) {
    group_index = value;
}

void flumo_item::set_com_index(int value) {
    com_index = value;
}

void flumo_item::set_oper_index(int value) {
    oper_index = value;
}

// Gives a letter for the item type and the key padded to seven places, "X" standing for a type
// without a letter of its own. Key 42 of a physical item gives "H0000042".
std::string flumo_item::get_key_as_string() const {
    if (key == -999) {
        return "Unrefrnc";
    }
    char letter = 'X';
    switch (item_type) {
    case physical:
        letter = 'H';
        break;
    case control:
        letter = 'C';
        break;
    case node:
        letter = 'N';
        break;
    case signal_line:
        letter = 'S';
        break;
    }
    // Negative keys have to leave here, because the digit loop below works on an unsigned value.
    // The zeros go in front of the sign: -5 gives "H00000-5".
    if (key < 0) {
        std::ostringstream text;
        text << letter << std::setw(7) << std::setfill('0') << key;
        return text.str();
    }
    // The letter and the number's digits, padded with zeros to seven.
    char digits[16];
    int count = 0;
    // Collects the digits from the last to the first, so 42 is stored as '2', '4' and read
    // backwards below. The count == 0 test makes key 0 yield one digit. An int has at most ten
    // digits, which fit the buffer.
    for (std::uint32_t rest = static_cast<std::uint32_t>(key); rest > 0 || count == 0; rest /= 10) {
        digits[count++] = static_cast<char>('0' + rest % 10);
    }
    std::string text(1, letter);
    // The max keeps a key of more than seven digits from turning a negative count into a huge
    // size; such a key is written in full.
    text.append(static_cast<std::size_t>(std::max(7 - count, 0)), '0');
    while (count > 0) {
        text.push_back(digits[--count]);
    }
    return text;
}

std::string flumo_item::get_name() const {
    return name;
}

std::string flumo_item::get_name_prefix() const {
    return type_data().name_prefix;
}

std::string flumo_item::get_complete_name_spec() const {
    return type_data().name_prefix + " " + name;
}

std::string flumo_item::get_class_sort_key() const {
    return type_data().class_sort_key;
}

std::string flumo_item::get_comp_type() const {
    return type_data().comp_type;
}

std::string flumo_item::get_comment() const {
    return texts.read().comment;
}

std::string flumo_item::get_user_name() const {
    return texts.read().user_name;
}

std::string flumo_item::get_date_mod() const {
    return texts.read().date_mod;
}

std::string flumo_item::get_model_name() const {
    return texts.read().model_name;
}

std::string flumo_item::get_ref_id() const {
    return texts.read().ref_id;
}

std::string flumo_item::get_material_name() const {
    return texts.read().material_name;
}

std::vector<std::string> flumo_item::get_keywords() const {
    return texts.read().keywords;
}

std::vector<float> flumo_item::get_position() const {
    return {position[0], position[1]};
}

void flumo_item::set_position(const std::vector<float>& value) {
    // The case file stores exactly two coordinates.
    if (value.size() != 2) {
        throw std::invalid_argument("A position needs two values, not " +
                                    std::to_string(value.size()));
    }
    position = {value[0], value[1]};
    modified = true;
}

std::string flumo_item::get_class_name() const {
    return class_name.read();
}

bool flumo_item::contains_property(const std::string& description) const {
    return properties.count(description) != 0;
}

// Refuses both an unknown description and a property whose species number is above the case's
// count: with three species, a property of species 4 is refused although it is in the map. Without
// a counter the second test is skipped.
flumo_property& flumo_item::get_property(const std::string& description) {
    auto found = properties.find(description);
    if (found == properties.end()) {
        throw flumo_refusal<std::invalid_argument>("Property doesn't exist: " + description);
    }
    if (number_of_species != nullptr && *number_of_species < found->second.get_species_number()) {
        throw flumo_refusal<std::invalid_argument>("Flumo case only has " +
                                                   std::to_string(*number_of_species) + " " +
                                                   description + " is not existing in this case");
    }
    return found->second;
}

// Messages live in the same value as comment and keywords, so the first message on a shared value
// makes the item its own copy of all of them. The modified flag stays as it was.
void flumo_item::add_message(const std::string& text, char type, float time) {
    texts.write().messages.push_back(flumo_message{text, type, time});
}

void flumo_item::clear_messages() {
    if (!texts.read().messages.empty()) {
        texts.write().messages.clear();
    }
}

// Texts, times and types come out in the same order, so equal positions in the three lists belong
// to one message.
std::vector<std::string> flumo_item::get_messages() const {
    const std::vector<flumo_message>& messages = texts.read().messages;
    std::vector<std::string> message_texts;
    message_texts.reserve(messages.size());
    for (const flumo_message& message : messages) {
        message_texts.push_back(message.text);
    }
    return message_texts;
}

std::vector<float> flumo_item::get_message_time() const {
    std::vector<float> times;
    const std::vector<flumo_message>& messages = texts.read().messages;
    times.reserve(messages.size());
    for (const flumo_message& message : messages) {
        times.push_back(message.time);
    }
    return times;
}

std::vector<char> flumo_item::get_message_type() const {
    std::vector<char> types;
    const std::vector<flumo_message>& messages = texts.read().messages;
    types.reserve(messages.size());
    for (const flumo_message& message : messages) {
        types.push_back(message.type);
    }
    return types;
}

std::vector<flumo_message> flumo_item::get_all_messages() const {
    return texts.read().messages;
}

void flumo_item::add_data_from_template(flumo_prop_template_map templates) {
    for (auto& [description, entry] : templates) {
        // Descriptions the item lacks are passed over. Those it has go through get_property, whose
        // species check can still throw.
        if (properties.count(description) != 0) {
            get_property(description).set_value_from_template({description, entry});
        }
    }
}

std::string flumo_item::get_default_mask() const {
    return type_data().default_mask;
}

void flumo_item::set_default_mask(const std::string& value) {
    flumo_set_if_changed(shared_type, &flumo_item_type_data::default_mask, value);
}

void flumo_item::set_convert2component(const std::string& value) {
    flumo_set_if_changed(shared_type, &flumo_item_type_data::convert2component, value);
}

std::string flumo_item::get_type_name() const {
    return type_data().type_name;
}

std::uint64_t flumo_item::flm_get_hash_item() const {
    return hash_item;
}

int flumo_item::get_number_of_species() const {
    // An item outside a model has no species counter.
    return number_of_species != nullptr ? *number_of_species : 0;
}

// Keeps the pointer, not the number, so a later change of the counter is seen at once; the counter
// has to outlive its use by this item.
void flumo_item::set_number_of_species(const int* value) {
    number_of_species = value;
}

void flumo_item::copy_input(flumo_item& source) {
    // is_action_table_used throws for an item without a table, hence the question first.
    if (source.has_action_table()) {
        use_action_table = source.is_action_table_used();
    }
    // Found in the map, without get_property's species check: a species
    // quantity beyond the case's count refuses nothing here.
    for (auto& [description, property] : source.properties) {
        // Only properties with input in the source are copied; where the source has none, this
        // item keeps its own value.
        if (!property.get_spec_status()) {
            continue;
        }
        if (auto own = properties.find(description); own != properties.end()) {
            own->second.copy_data(property);
        }
    }
}

int flumo_item::get_number_of_outputs() const {
    return static_cast<int>(
        std::count_if(properties.begin(), properties.end(), [](const auto& entry) {
            const flumo_property_types type = entry.second.get_property_type();
            return type == HOS || type == COS || type == NOS;
        }));
}

std::string flumo_item::get_convert2component() const {
    return type_data().convert2component;
}

// The pointers lead into the item's own map, so changes through them change the item, and they are
// good only as long as the map keeps those properties.
std::vector<flumo_property*> flumo_item::get_all_properties() {
    std::vector<flumo_property*> all;
    all.reserve(properties.size());
    for (auto& [description, property] : properties) {
        all.push_back(&property);
    }
    return all;
}

// Follows the dependencies upwards: at each step the selector's scalar must be one of the numbers
// listed by the property that depends on it. With the list {1, 2}, a selector at 2 passes and the
// walk goes on with the selector's own dependency; a selector at 3 ends it with false.
bool flumo_item::is_relevant(const flumo_property& property) {
    std::string dependency = property.get_list_dependency();
    std::vector<int> numbers = property.get_view_list_numbers();
    // A chain that comes back to a property it passed through ends there, so a
    // cyclic dependency cannot loop.
    std::set<std::string> visited;
    while (dependency != no_dependency && visited.insert(dependency).second) {
        // Throws when the selector is missing from the item or beyond the species count, so the
        // caller gets an exception and not an answer.
        const flumo_property& selector = get_property(dependency);
        // The position selected, read also when the selector has no input.
        const float selected = selector.scalar;
        // The comparison is exact: a selector at 2.5 matches no listed number, and an empty list
        // matches nothing.
        const bool selects_listed = std::any_of(numbers.begin(), numbers.end(), [&](int n) {
            return static_cast<float>(n) == selected;
        });
        if (!selects_listed) {
            return false;
        }
        // Dependency and numbers have to move on together, since the list belongs to the property
        // that names the dependency.
        dependency = selector.get_list_dependency();
        numbers = selector.get_view_list_numbers();
    }
    return true;
}

// Returns the descriptions of the inputs still missing for the given view mask; an empty result
// means that nothing is missing.
std::vector<std::string> flumo_item::validate_input(int view_mask) {
    std::vector<std::string> missing;
    for (auto& [description, property] : properties) {
        // The action table is judged by its own rule, without view mask or relevance: a table that
        // is absent or fails its check is reported only if it is in use or the item is a "Time
        // table".
        if (description == action_table_description) {
            const bool table_ok =
                property.has_table() && std::as_const(property).get_table().check_table();
            if (!table_ok && (is_action_table_used() || type_data().type_name == "Time table")) {
                missing.push_back(description);
            }
            continue;
        }
        if (!is_input_kind(property.get_property_type())) {
            continue;
        }
        // Skips properties with input type code 'J', those sharing no bit with the mask (6 & 1 is
        // 0, 6 & 2 is not), those that have input already and those not relevant. is_relevant
        // stands last, as it walks a chain and can throw, so it runs only for properties that are
        // still in question.
        if (property.get_input_type_code() == 'J' || (property.get_view_mask() & view_mask) == 0 ||
            property.get_spec_status() || !is_relevant(property)) {
            continue;
        }
        // A table that passes its check counts as input even though the property's spec status is
        // not set.
        if (property.has_table() && std::as_const(property).get_table().check_table()) {
            continue;
        }
        missing.push_back(description);
    }
    return missing;
}

flumo_property_map::iterator flumo_item::begin() {
    return properties.begin();
}

flumo_property_map::iterator flumo_item::end() {
    return properties.end();
}

// Gives end() for an unknown description and, unlike get_property, makes no species check.
flumo_property_map::iterator flumo_item::find(const std::string& description) {
    return properties.find(description);
}

flumo_property_map::const_iterator flumo_item::begin() const {
    return properties.begin();
}

flumo_property_map::const_iterator flumo_item::end() const {
    return properties.end();
}

flumo_property_map::const_iterator flumo_item::find(const std::string& description) const {
    return properties.find(description);
}

// Goes straight to the map, past both refusals of get_property.
flumo_property& flumo_item::operator[](const std::string& description) {
    return properties[description];
}
