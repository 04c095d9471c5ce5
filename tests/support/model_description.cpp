/*
 * Turns a flumo_model into maps of text facts and uses them to check what a save and a reopening
 * keep. dump_model collects the facts per item key, with the case's own facts under "model".
 * differences_from_reopened notes each item's state, saves if asked, opens the same case path as a
 * second model and hands both dumps to dump_differences, which reports the unequal facts that no
 * rule in excused_differences accepts. describe filters the same dump down to what a save stores,
 * while save_bookkeeping reads keys, cells and counters directly. The fact labels are a shared
 * format: the rules and filters cut them apart again by prefix and suffix.
 */
#include "tests/support/model_description.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>

#include "items/flumo_sig_line.h"
#include "tests/model/model_test_access.h"

namespace {

// Nine significant digits are enough to tell any two different floats apart, so equal texts mean
// equal values and the dumps can be compared as strings. 0.1f gives "0.100000001", and 0.0f gives
// the plain "0" that padded_with_zeros looks for.
std::string number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

// An empty vector gives an empty text, so an empty table column is dumped as "[unit] = " with
// nothing after it, a case padded_with_zeros handles.
std::string listed(const std::vector<float>& values) {
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i) {
        text += (i == 0 ? "" : ",") + number(values[i]);
    }
    return text;
}

// The separator is not escaped inside the values. Keywords are therefore joined with "|" instead
// of the default comma, and keywords_through_the_file splits them at the same character.
std::string listed(const std::vector<std::string>& values, const char* separator = ",") {
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i) {
        text += (i == 0 ? "" : separator) + values[i];
    }
    return text;
}

std::string flag(bool on) {
    return on ? "1" : "0";
}

// What a read gives, or the text of its refusal in brackets.
template <class Read> std::string read_or_refusal(Read read) {
    // The opening bracket is part of the format: dump_differences takes a "time steps" fact that
    // starts with "(" to mean that the case has no output. Only exceptions derived from
    // std::exception become text; others pass through to the caller.
    try {
        return read();
    } catch (const std::exception& refusal) {
        return std::string("(") + refusal.what() + ")";
    }
}

// Each column gives two facts, "table owner/column" with the text "[unit] = cells" and the same
// label with " type" appended. padded_with_zeros searches for the " = ", and stored_fact drops the
// label that ends in " type", so a change of either text has to be made there too.
void dump_table(const flumo_table& table, const std::string& owner,
                std::map<std::string, std::string>& facts) {
    for (const std::string& column : table.get_descriptions()) {
        const std::string cells = table.is_string_column(column)
                                      ? listed(table.get_string_column(column))
                                      : listed(table.get_float_column(column));
        facts["table " + owner + "/" + column] = "[" + table.get_unit(column) + "] = " + cells;
        facts["table " + owner + "/" + column + " type"] =
            std::string(1, table.get_table_type(column));
    }
}

// The series and extremes that the property's binding gives, whole and per
// element; `bound` tells whether any of them could be read.
std::string output_text(const flumo_property& property, bool& bound) {
    // Hides the function template of the same name to record success as well. The flag is set
    // after read() has returned, so a refusal leaves it alone, and one successful read is enough
    // to make the property count as bound. The caller has to start it at false.
    auto read_or_refusal = [&bound](auto read) {
        try {
            std::string text = read();
            bound = true;
            return text;
        } catch (const std::exception& refusal) {
            return std::string("(") + refusal.what() + ")";
        }
    };
    std::string text = "series " + read_or_refusal([&] { return listed(property.get_series()); });
    const int elements = property.get_number_of_elements();
    // Runs from 0 up to and including the number of elements, where 0 stands for the property as a
    // whole: with 2 elements it reads 0, 1 and 2. Without elements the series is not repeated, as
    // it already stands at the start of the text.
    for (int element = 0; element <= elements; ++element) {
        text += "; " + std::to_string(element) + ": ";
        if (elements > 0) {
            text += read_or_refusal([&] { return listed(property.get_series(element)); }) + " ";
        }
        text += read_or_refusal([&] {
            return listed({property.get_extr_min(element), property.get_extr_max(element),
                           property.get_extr_tmin(element), property.get_extr_tmax(element)});
        });
    }
    return text;
}

void dump_property(const flumo_property& property, const std::string& label,
                   std::map<std::string, std::string>& facts) {
    // The label sits between "property " and the fact's name, and it may hold blanks itself. That
    // is why property_of recognises the known names at the end of a label. A fact added here needs
    // its name in that list, or the rules will not find its property.
    const std::string prefix = "property " + label + " ";
    std::string value = read_or_refusal([&] { return number(property.get_scalar_float()); });
    if (property.has_string()) {
        value += " (" + read_or_refusal([&] { return property.get_selected_item(); }) + ")";
    }
    // The enum's number as text. is_output_kind, describe and the rule on group indices compare it
    // with std::to_string of the enumerators.
    facts[prefix + "kind"] = std::to_string(static_cast<int>(property.get_property_type()));
    facts[prefix + "scalar"] = value;
    facts[prefix + "status"] = flag(property.get_spec_status());
    facts[prefix + "modified"] = flag(property.is_modified());
    facts[prefix + "unit factor"] = number(property.get_unit_factor());
    facts[prefix + "elements"] = std::to_string(property.get_number_of_elements());
    facts[prefix + "group index"] = std::to_string(property.get_group_index());
    if (property.has_series()) {
        bool bound = false;
        facts[prefix + "output"] = output_text(property, bound);
        facts[prefix + "bound"] = flag(bound);
    }
    if (property.has_table()) {
        dump_table(property.get_table(), label, facts);
    }
}

std::map<std::string, std::string> item_facts(flumo_item& item) {
    // Indexed by the item type's number; a type outside 0 to 3 is dumped as its number. The text
    // "signal line" is also matched by the rule on positions in excused_differences.
    static const char* const kinds[] = {"physical", "control", "node", "signal line"};
    const int kind = static_cast<int>(item.get_item_type());
    std::map<std::string, std::string> facts{
        {"kind", kind >= 0 && kind < 4 ? kinds[kind] : std::to_string(kind)},
        {"key", item.get_key_as_string()},
        {"name", item.get_complete_name_spec()},
        {"type", item.get_type_name()},
        {"class name", item.get_class_name()},
        {"class sort key", item.get_class_sort_key()},
        {"component type", item.get_comp_type()},
        {"comment", item.get_comment()},
        {"user", item.get_user_name()},
        {"date", item.get_date_mod()},
        {"model", item.get_model_name()},
        {"material", item.get_material_name()},
        {"reference", item.get_ref_id()},
        {"keywords", listed(item.get_keywords(), "|")},
        {"position", listed(item.get_position())},
        {"disused", flag(item.is_disused())},
        {"modified", flag(item.is_modified())},
        {"sequence", std::to_string(item.get_sequence_number())},
        {"species", std::to_string(item.get_number_of_species())},
    };
    for (flumo_property* property : item.get_all_properties()) {
        dump_property(*property, property->get_description(), facts);
    }
    return facts;
}

std::string line_keys(flumo_component& component, int point, bool input_side) {
    // An empty text means that nothing is connected, and component_facts then writes no fact. A
    // joint that exists on one side only thus shows up as "(absent)" on the other.
    if (!component.is_sigline_connected(point, input_side)) {
        return "";
    }
    std::vector<std::string> keys;
    for (flumo_sig_line* line : component.get_connected_sigline(point, input_side)) {
        keys.push_back(line == nullptr ? "-" : line->get_key_as_string());
    }
    return listed(keys);
}

std::map<std::string, std::string> component_facts(flumo_component& component) {
    std::map<std::string, std::string> facts = item_facts(component);
    facts["angle"] = number(component.get_angle_rad());
    facts["elements"] = std::to_string(component.get_num_elements());
    const bool physical = component.get_item_type() == flumo_type::physical;
    // A control component is asked for a node at point 1 only, a physical one at each of its
    // connection points.
    const int points = physical ? component.get_number_of_connnect_points() : 1;
    for (int point = 1; point <= points; ++point) {
        if (component.is_node_connected(point)) {
            facts["node at " + std::to_string(point)] =
                component.get_connected_node(point).get_key_as_string();
        }
    }
    // Signal lines of a physical component are looked up at one point more than it has connection
    // points: with 2 points, at 1 to 3. A control component has separate counts for inputs and
    // outputs; the loop runs to the larger one, so with 3 inputs and 1 output the output side is
    // also asked about 2 and 3.
    const int input_points = physical ? points + 1 : component.get_num_input_channels();
    const int output_points = physical ? points + 1 : component.get_num_output_channels();
    for (int point = 1; point <= std::max(input_points, output_points); ++point) {
        for (const bool input_side : {true, false}) {
            const std::string keys = line_keys(component, point, input_side);
            if (!keys.empty()) {
                facts[std::string(input_side ? "lines in at " : "lines out at ") +
                      std::to_string(point)] = keys;
            }
        }
    }
    return facts;
}

// A missing component gives "-", so a signal line with a loose end still has its "from" and "to"
// facts, and losing a connection shows as a changed value.
std::string key_or_none(const flumo_item* item) {
    return item == nullptr ? std::string("-") : item->get_key_as_string();
}

} // namespace

// Reads through flumo_model_test_access because it needs the item maps and counters themselves. It
// takes the model's state at the time of the call, so call it after the save or reload that is to
// be examined.
model_dump dump_model(flumo_model& model) {
    flumo_model_test_access state(model);
    model_dump dump;
    for (auto* map : {&state.physical_components(), &state.control_components()}) {
        for (auto& [key, component] : *map) {
            dump[key] = component_facts(component);
        }
    }
    for (auto& [key, node] : state.nodes()) {
        std::map<std::string, std::string> facts = item_facts(node);
        std::vector<std::string> components;
        for (flumo_component* component : node.get_connected_components()) {
            components.push_back(key_or_none(component));
        }
        // Sorted so that the order in which components were connected to the node does not count
        // as a difference.
        std::sort(components.begin(), components.end());
        facts["components"] = listed(components);
        dump[key] = facts;
    }
    for (auto& [key, line] : state.signal_lines()) {
        std::map<std::string, std::string> facts = item_facts(line);
        facts["line type"] = line.get_signal_line_type();
        facts["from"] = key_or_none(line.get_output_component()) + " at " +
                        std::to_string(line.get_output_connection_point());
        facts["to"] = key_or_none(line.get_input_component()) + " at " +
                      std::to_string(line.get_input_connection_point());
        dump[key] = facts;
    }
    // The case's own facts share the map with the items, so "model" must stay distinct from the
    // item keys. compare_item, stored_fact and describe treat that key specially.
    std::map<std::string, std::string>& facts = dump["model"];
    facts["species"] = std::to_string(model.get_number_of_species());
    facts["key counter"] = std::to_string(state.seq_counter());
    facts["signal line order"] = listed(state.sig_line_keys());
    // Asking for time steps can fail when there is no output; the refusal is kept as the fact, and
    // dump_differences reads the state of the output from it.
    facts["time steps"] = read_or_refusal([&] { return listed(model.get_time_steps()); });
    for (flumo_property* property : model.get_all_properties()) {
        dump_property(*property, property->get_description(), facts);
    }
    for (const std::vector<std::string>& pair : model.get_case_units()) {
        facts["unit " + (pair.empty() ? std::string() : pair.front())] = listed(pair, "|");
    }
    return dump;
}

namespace {

// One unequal fact with the surroundings a rule may need to judge it. It holds references only, so
// it is valid just for the step of the comparison that builds it.
struct fact_pair {
    const std::string& key;
    // What the item was before the save: not new, and modified.
    const saved_item_state& before;
    const std::map<std::string, std::string>& memory_item;
    const std::map<std::string, std::string>& reopened_item;
    // Whether the reopened case has an output (time steps).
    bool reopened_output;
    const std::string& label;
    const std::string& memory;
    const std::string& reopened;
};

bool starts_with(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}
bool ends_with(const std::string& text, const std::string& end) {
    // The size has to be checked first: with a text shorter than the ending, the unsigned
    // subtraction would wrap round and compare would throw std::out_of_range. starts_with needs no
    // such check, as its position is 0.
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Keeps empty parts, so n separators give n + 1 parts: "a,,b" gives "a", "" and "b", and an empty
// text gives one empty part.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) {
            return parts;
        }
        start = end + 1;
    }
}

// The keywords of a dump ("a|b") as the case file's one text gives them
// back: joined with blanks, each in double quotes when one holds a blank;
// read back split at the double quotes, else at the blanks, without the
// parts that are empty or one blank.
std::string keywords_through_the_file(const std::string& dumped) {
    if (dumped.empty()) {
        return dumped;
    }
    const std::vector<std::string> keywords = split(dumped, '|');
    const bool quoted = std::any_of(keywords.begin(), keywords.end(), [](const std::string& k) {
        return k.find(' ') != std::string::npos;
    });
    // For example, "a b|c" becomes "a b" and c each in double quotes, is split at the quotes into
    // an empty part, a b, one blank, c and an empty part, and comes back as "a b|c". Without
    // blanks, "a||b" is joined to a and b with two blanks between them, and the empty part in the
    // middle is dropped, which leaves "a|b".
    std::string text;
    for (const std::string& keyword : keywords) {
        text += (text.empty() ? "" : " ") + (quoted ? '"' + keyword + '"' : keyword);
    }
    std::vector<std::string> read;
    for (const std::string& part : split(text, text.find('"') != std::string::npos ? '"' : ' ')) {
        if (!part.empty() && part != " ") {
            read.push_back(part);
        }
    }
    return listed(read, "|");
}

// Looks in the item as it is in memory, not in the reopened one. A missing fact gives an empty
// text, which equals no flag and no kind, so a rule that asks for one simply does not apply.
std::string fact_of(const fact_pair& pair, const std::string& label) {
    const auto found = pair.memory_item.find(label);
    return found == pair.memory_item.end() ? std::string() : found->second;
}

// For the fact "property <description> <name>" of the pair, the property's
// fact `other`; empty for another fact.
std::string property_fact(const fact_pair& pair, const std::string& name,
                          const std::string& other) {
    const std::string start = "property ";
    const std::string end = " " + name;
    if (!starts_with(pair.label, start) || !ends_with(pair.label, end)) {
        return "";
    }
    // Cuts off the name but keeps the blank before it: "property T group index" with the name
    // "group index" leaves "property T ", and adding "kind" gives the label to look up.
    return fact_of(pair, pair.label.substr(0, pair.label.size() - name.size()) + other);
}

// The description of the property that the fact "property <description>
// <name>" is about; empty for another fact.
std::string property_of(const std::string& label) {
    // Each name carries its leading blank so that the blank is cut off with it. In "property Flow
    // rate unit factor" the 9 characters of "property " and the 12 of " unit factor" go, and "Flow
    // rate" remains.
    static const char* const names[] = {" scalar",      " status",   " modified",
                                        " unit factor", " elements", " group index",
                                        " output",      " bound",    " kind"};
    if (!starts_with(label, "property ")) {
        return "";
    }
    for (const char* name : names) {
        if (ends_with(label, name)) {
            return label.substr(9, label.size() - 9 - std::string(name).size());
        }
    }
    return "";
}

// Whether a property kind (as dumped) is one of the outputs.
bool is_output_kind(const std::string& kind) {
    static const std::set<std::string> output_kinds = {
        std::to_string(GLO_QUANT), std::to_string(HOS), std::to_string(HOV), std::to_string(COS),
        std::to_string(COV),       std::to_string(NOS), std::to_string(NOV)};
    return output_kinds.count(kind) != 0;
}

// Whether the cells of a dumped column ("[unit] = a,b") are those of
// `shorter` followed by zeros only.
bool padded_with_zeros(const std::string& shorter, const std::string& longer) {
    // The comparison covers everything up to and including " = ", so the units must agree as well.
    // A text without " = ", such as "(absent)", is never taken as padded.
    const std::size_t from = shorter.find(" = ");
    if (from == std::string::npos || longer.compare(0, from + 3, shorter, 0, from + 3) != 0) {
        return false;
    }
    const std::string head = shorter.substr(from + 3);
    std::string rest = longer.substr(from + 3);
    if (!head.empty()) {
        // The comma check makes sure that the shorter list ends at a cell border: "1,2" is a start
        // of "1,25" but not of its cells. With "[m] = 1,2" and "[m] = 1,2,0,0" the rest is "0,0",
        // and the column counts as padded.
        if (rest.compare(0, head.size(), head) != 0 || rest.size() == head.size() ||
            rest[head.size()] != ',') {
            return false;
        }
        rest = rest.substr(head.size() + 1);
    }
    const std::vector<std::string> cells = split(rest, ',');
    return !rest.empty() && std::all_of(cells.begin(), cells.end(),
                                        [](const std::string& cell) { return cell == "0"; });
}

std::vector<std::string> sorted_list(const std::string& text) {
    std::vector<std::string> parts = split(text, ',');
    std::sort(parts.begin(), parts.end());
    return parts;
}

// The differences that a save and a reopening make by their rules, each
// with its reason; nothing else is excused.
struct excused_difference {
    const char* reason;
    // A plain function pointer, so the lambdas cannot capture anything; whatever a rule needs has
    // to be a member of fact_pair. It is called only for facts whose two texts differ.
    bool (*applies)(const fact_pair&);
};

// One rule that applies is enough, so their order does not matter. Each condition should stay as
// narrow as its reason, because a rule that matches too much hides real losses. A side without the
// fact has the text "(absent)" here, which the rules see like any other value.
const excused_difference excused_differences[] = {
    {"the signal-line list of a reopened case follows the lines' cells, and a new line takes "
     "the first free cell",
     [](const fact_pair& f) {
         // Only the order is excused: the sorted lists must be equal, so a key that is lost, added
         // or repeated is still reported.
         return f.key == "model" && f.label == "signal line order" &&
                sorted_list(f.memory) == sorted_list(f.reopened);
     }},
    {"a save deletes the output file, while the output read before stays in memory with its "
     "time steps, values, bindings and group indices; the reopened case has no output",
     [](const fact_pair& f) {
         // Applies only when the reopened case has no output; otherwise output values are compared
         // in full. For a label that is not a property's, property_of is empty, the lookup finds
         // no kind, and the rule does not apply.
         return !f.reopened_output &&
                ((f.key == "model" && f.label == "time steps") ||
                 is_output_kind(fact_of(f, "property " + property_of(f.label) + " kind")));
     }},
    {"reload_input reads the values again, not an item's name, keywords, position or disused "
     "flag, and clears the modified flags: a change of these before it is not saved",
     [](const fact_pair& f) {
         return f.before.reloaded && (f.label == "name" || f.label == "keywords" ||
                                      f.label == "position" || f.label == "disused");
     }},
    {"the output of an item that is disused in memory only, after reload_input, refuses as "
     "disused",
     [](const fact_pair& f) {
         const auto disused = f.reopened_item.find("disused");
         return f.before.reloaded && ends_with(f.label, " output") &&
                disused != f.reopened_item.end() && disused->second != fact_of(f, "disused");
     }},
    {"the case file holds a table property's table, not its scalar",
     [](const fact_pair& f) {
         // The labels are sorted, so lower_bound on "table <description>/" lands on the property's
         // first column if it has one. The prefix test then tells such a column from whatever
         // label happens to come next.
         const std::string description = property_of(f.label);
         const std::string table = "table " + description + "/";
         const auto column = f.memory_item.lower_bound(table);
         return ends_with(f.label, " scalar") && column != f.memory_item.end() &&
                starts_with(column->first, table);
     }},
    {"output reading skips disused items: one keeps the group indices and the values of its "
     "outputs from the run before",
     [](const fact_pair& f) {
         const std::string description = property_of(f.label);
         return fact_of(f, "disused") == "1" && !description.empty() &&
                is_output_kind(fact_of(f, "property " + description + " kind")) &&
                (ends_with(f.label, " group index") || ends_with(f.label, " scalar"));
     }},
    {"a two-column table stores as many rows as its first column has: a shorter second column "
     "comes back padded with 0.0",
     [](const fact_pair& f) {
         // Works in one direction only: the column in memory must be the shorter one. Rows missing
         // from the reopened case are reported.
         return starts_with(f.label, "table ") && padded_with_zeros(f.memory, f.reopened);
     }},
    {"the case file's texts are read back without their trailing blanks and NULs",
     [](const fact_pair& f) {
         static const std::set<std::string> texts = {"name",  "comment",  "user",     "date",
                                                     "model", "material", "reference"};
         // The length 2 is needed because the string would otherwise end at the NUL and only
         // blanks would be trimmed. A text of nothing but blanks and NULs gives npos and is
         // expected back empty.
         const std::size_t end = f.memory.find_last_not_of(std::string(" \0", 2));
         return texts.count(f.label) != 0 &&
                f.reopened == f.memory.substr(0, end == std::string::npos ? 0 : end + 1);
     }},
    {"a position reaches the case file only at the item's first save",
     [](const fact_pair& f) { return f.before.stored && f.label == "position"; }},
    {"keywords are stored as one text that the reader splits again: empty keywords and "
     "keywords of one blank do not come back",
     [](const fact_pair& f) {
         // Compares with the exact text expected from the file, so any other change to the
         // keywords is still reported.
         return f.label == "keywords" && f.reopened == keywords_through_the_file(f.memory);
     }},
    {"remove_keyword and clear_keywords leave an item unmodified, and a save does not rewrite "
     "an unmodified item's keywords",
     [](const fact_pair& f) {
         return f.label == "keywords" && f.before.stored && !f.before.modified;
     }},
    {"the case file keeps no position for a signal line: a reopened line is at 0,0",
     [](const fact_pair& f) {
         return fact_of(f, "kind") == "signal line" && f.label == "position" && f.reopened == "0,0";
     }},
    {"the reader gives an input property the cell of its item as group index; the writers "
     "give a new item's inputs none",
     [](const fact_pair& f) {
         // property_fact gives an empty kind unless the label ends in "group index", so other
         // facts do not get past the test of the three input kinds. The "0" in memory means that
         // no cell was given.
         const std::string kind = property_fact(f, "group index", "kind");
         return (kind == std::to_string(HIS) || kind == std::to_string(CIS) ||
                 kind == std::to_string(NIS)) &&
                f.memory == "0";
     }},
    {"a new physical component or node has the empty class name of its type's prototype; the "
     "case file stores the class sort key as its class name",
     [](const fact_pair& f) {
         return f.label == "class name" && f.memory.empty() &&
                f.reopened == fact_of(f, "class sort key");
     }},
    {"modes and options keep their modified flag through a save, and a reopened case starts "
     "with it cleared",
     [](const fact_pair& f) {
         return f.key == "model" && starts_with(f.label, "property ") &&
                ends_with(f.label, " modified") && f.reopened == "0";
     }},
};

std::string name_of(const std::map<std::string, std::string>& facts) {
    const auto found = facts.find("name");
    return found == facts.end() ? std::string() : found->second;
}

} // namespace

std::vector<std::string> dump_differences(const model_dump& in_memory, const model_dump& reopened,
                                          const std::map<std::string, saved_item_state>& before) {
    std::vector<std::string> differences;
    const auto reopened_model = reopened.find("model");
    // A reopened dump without a "model" entry or without time steps counts as having no output,
    // and so does a refusal in brackets. An empty list of time steps still counts as output.
    const bool reopened_output = reopened_model != reopened.end() &&
                                 reopened_model->second.count("time steps") != 0 &&
                                 !starts_with(reopened_model->second.at("time steps"), "(");
    static const std::string absent = "(absent)";
    auto compare_item = [&](const std::string& key,
                            const std::map<std::string, std::string>& memory,
                            const std::map<std::string, std::string>& read) {
        // Takes the labels of both sides, each once: those in memory first, then those that only
        // the reopened item has. A fact that appears only after reopening is therefore compared
        // too.
        std::vector<std::string> labels;
        for (const auto& [label, value] : memory) {
            labels.push_back(label);
        }
        for (const auto& [label, value] : read) {
            if (memory.count(label) == 0) {
                labels.push_back(label);
            }
        }
        for (const std::string& label : labels) {
            const auto memory_fact = memory.find(label);
            const auto read_fact = read.find(label);
            const std::string& memory_value =
                memory_fact == memory.end() ? absent : memory_fact->second;
            const std::string& read_value = read_fact == read.end() ? absent : read_fact->second;
            if (memory_value == read_value) {
                continue;
            }
            const auto found = before.find(key);
            // The state is a temporary copy bound to the reference member `before`. Initialising
            // with braces keeps it alive as long as `pair`; with parentheses it would be gone
            // before the rules run.
            const fact_pair pair{key,
                                 found == before.end() ? saved_item_state{} : found->second,
                                 memory,
                                 read,
                                 reopened_output,
                                 label,
                                 memory_value,
                                 read_value};
            const bool excused =
                std::any_of(std::begin(excused_differences), std::end(excused_differences),
                            [&](const excused_difference& rule) {
                                // The rules look up kinds and flags among the facts in memory, so
                                // an item that has none there is excused nothing.
                                return !memory.empty() && rule.applies(pair);
                            });
            if (!excused) {
                differences.push_back(key + " " + label + ": in memory " + memory_value +
                                      ", reopened " + read_value);
            }
        }
    };
    // An item found on one side only gives a single line with its key and name. Its facts are not
    // listed and no rule can excuse it.
    for (const auto& [key, memory] : in_memory) {
        const auto read = reopened.find(key);
        if (read == reopened.end()) {
            differences.push_back(key + ": in memory only (" + name_of(memory) + ")");
            continue;
        }
        compare_item(key, memory, read->second);
    }
    for (const auto& [key, read] : reopened) {
        if (in_memory.count(key) == 0) {
            differences.push_back(key + ": reopened only (" + name_of(read) + ")");
        }
    }
    return differences;
}

namespace {

// The case's global variables, modes and options and units, for a model
// whose opening did not read them.
void read_settings(flumo_model& model) {
    // The presence of this property serves as the sign that the general items have already been
    // read, so they are not read twice.
    if (!model.has_property("Engineering mode")) {
        flumo_model_test_access(model).read_general_items();
    }
}

} // namespace

std::vector<std::string> differences_from_reopened(flumo_model& model, const std::string& bin_dir,
                                                   bool save, bool input_reloaded) {
    // Must be filled before the save, because saving changes the new and modified flags that the
    // rules ask about.
    std::map<std::string, saved_item_state> before;
    flumo_model_test_access state(model);
    auto note_stored = [&](auto& items) {
        for (auto& [key, item] : items) {
            // An item that is still new is never marked as reloaded, even when input_reloaded is
            // true, so the rules for reload_input cannot excuse its differences.
            before[key] = saved_item_state{!item.is_new(), item.is_modified(),
                                           input_reloaded && !item.is_new()};
        }
    };
    note_stored(state.physical_components());
    note_stored(state.control_components());
    note_stored(state.nodes());
    note_stored(state.signal_lines());
    if (save) {
        model.save_model_input();
    }
    const std::string case_path = model.get_case_path();
    // Opened after the save so that it reads what was just written. Without a save it shows the
    // case file as it already stands on disk, and unsaved changes appear as differences.
    auto reopened = std::make_unique<flumo_model>(case_path, bin_dir);
    // The settings are read into the second model only if the first one has them. Otherwise all
    // their facts would be present on one side only.
    if (model.has_property("Engineering mode")) {
        read_settings(*reopened);
    }
    // After a run the model holds the output it read back; opening a case
    // reads only the output's indices, so the second model reads the output
    // as the run did.
    const std::string output_path = case_path.substr(0, case_path.size() - 3) + "hyo";
    if (!save && std::filesystem::exists(output_path)) {
        reopened->reload_output();
    }
    return dump_differences(dump_model(model), dump_model(*reopened), before);
}

namespace {

// The facts of dump_model that a save stores: not the flags that a save
// clears or a reopening sets, nor the output, the group indices and the
// unit factors that a run and the unit system set, nor the model's counters,
// the type facts and the joints seen from the other end;
// of an item's properties only the inputs of its own input kind, their
// scalar only when set.
bool stored_fact(const std::string& key, const std::string& label,
                 const std::map<std::string, std::string>& facts) {
    // Bookkeeping and type facts that the saved items keep from their types,
    // and the joints as the lines' ends and the nodes' lists repeat them.
    static const char* const left_out[] = {
        "modified",       "key",       "species", "kind", "type", "class name", "class sort key",
        "component type", "components"};
    // The names must match a label completely, so "kind" here is the item's own and not a
    // property's. Signal lines are still described by their "from" and "to" facts, which makes the
    // components' "lines in at" and "lines out at" facts unnecessary.
    if (std::find(std::begin(left_out), std::end(left_out), label) != std::end(left_out) ||
        starts_with(label, "lines ")) {
        return false;
    }
    // The case file keeps no position for a signal line.
    if (label == "position" && facts.count("line type") != 0) {
        // The fact "line type" is written for signal lines only and so identifies one here.
        return false;
    }
    if (starts_with(label, "table ")) {
        return !ends_with(label, " type");
    }
    if (key == "model") {
        // Leaves out the species, key counter, line order and time steps of the case, and keeps
        // its units and the values of its properties.
        return starts_with(label, "unit ") ||
               (starts_with(label, "property ") && ends_with(label, " scalar"));
    }
    if (!starts_with(label, "property ")) {
        return true;
    }
    if (ends_with(label, " scalar")) {
        // Drops the 6 characters of "scalar" to reach the status of the same property: "property
        // Flow scalar" leads to "property Flow status". A value that is not set is left to the
        // status fact, which describe turns into "Flow unset".
        const std::string status = label.substr(0, label.size() - 6) + "status";
        const auto found = facts.find(status);
        return found != facts.end() && found->second == "1";
    }
    return ends_with(label, " status");
}

} // namespace

model_description describe(flumo_model& model) {
    flumo_model_test_access state(model);
    const model_dump dump = dump_model(model);
    // The input kind of each item: the inputs a save writes.
    std::map<std::string, flumo_property_types> input_kinds;
    // Signal lines get no entry, so input_of_kind turns down their property facts, while their
    // other facts still pass.
    for (auto& [key, component] : state.physical_components()) {
        input_kinds[key] = HIS;
    }
    for (auto& [key, component] : state.control_components()) {
        input_kinds[key] = CIS;
    }
    for (auto& [key, node] : state.nodes()) {
        input_kinds[key] = NIS;
    }
    // Of an item's properties, the inputs of its own kind that have no table.
    auto input_of_kind = [&](const std::string& key, const std::string& label,
                             const std::map<std::string, std::string>& facts) {
        if (!starts_with(label, "property ") || key == "model") {
            return true;
        }
        const auto kind = input_kinds.find(key);
        const std::string rest = label.substr(9);
        // Cutting at the last blank is right only for names of one word. stored_fact lets through
        // just "scalar" and "status" for properties and is asked first; with "unit factor" the
        // description would wrongly keep "unit".
        const std::string description = rest.substr(0, rest.rfind(' '));
        const auto property_kind = facts.find("property " + description + " kind");
        const auto table = facts.lower_bound("table " + description + "/");
        // A property with a table is described by its column lines alone; its scalar and status
        // lines are left out.
        const bool has_table =
            table != facts.end() && starts_with(table->first, "table " + description + "/");
        return kind != input_kinds.end() && property_kind != facts.end() &&
               property_kind->second == std::to_string(kind->second) && !has_table;
    };
    // The lines: "<description> = <scalar>" or "<description> unset" for a
    // value, "<description>/<column> [<unit>] = <cells>" for a table column,
    // "<label> <value>" for the rest.
    auto line_of = [](const std::string& label, const std::string& value,
                      const std::map<std::string, std::string>& facts) -> std::string {
        if (starts_with(label, "table ")) {
            return label.substr(6) + " " + value;
        }
        if (!starts_with(label, "property ")) {
            return label + " " + value;
        }
        const std::string rest = label.substr(9);
        const std::string description = rest.substr(0, rest.rfind(' '));
        if (ends_with(label, " scalar")) {
            return description + " = " + value;
        }
        const auto scalar = facts.find("property " + description + " scalar");
        const bool set = value == "1" && scalar != facts.end();
        // A status of "1" gives an empty line, which the caller skips, because the scalar fact
        // already gives "<description> = <value>". A set input thus has one line and an unset one
        // has "<description> unset".
        return set ? std::string() : description + " unset";
    };
    model_description description;
    for (const auto& [key, facts] : dump) {
        // Creates the entry even if no line follows, so an item without any stored fact still
        // shows that it exists.
        std::vector<std::string>& lines = description[key];
        for (const auto& [label, value] : facts) {
            if (stored_fact(key, label, facts) && input_of_kind(key, label, facts)) {
                const std::string line = line_of(label, value, facts);
                if (!line.empty()) {
                    lines.push_back(line);
                }
            }
        }
    }
    return description;
}

model_description save_bookkeeping(flumo_model& model) {
    flumo_model_test_access state(model);
    model_description bookkeeping;
    // Collects what dump_model leaves out because it depends on where a save puts things: cell
    // numbers, indices and the chain keys of table columns. Nodes and signal lines are passed 0 as
    // their cell, as only components are asked for a component number.
    auto item_entry = [&](flumo_item& item, int cell) {
        std::vector<std::string> lines{"new " + std::to_string(item.is_new()),
                                       "cell " + std::to_string(cell),
                                       "group index " + std::to_string(item.get_group_index()),
                                       "operational " + std::to_string(item.get_oper_index()),
                                       "common " + std::to_string(item.get_com_index())};
        for (const auto& [description, property] : std::as_const(item)) {
            if (!property.has_table()) {
                continue;
            }
            const flumo_table& table = property.get_table();
            for (const std::string& column : table.get_descriptions()) {
                lines.push_back(description + "/" + column + " key " + table.get_key(column));
            }
        }
        bookkeeping[item.get_key_as_string()] = lines;
    };
    for (auto* map : {&state.physical_components(), &state.control_components()}) {
        for (auto& [key, component] : *map) {
            item_entry(component, component.get_comp_num());
        }
    }
    for (auto& [key, node] : state.nodes()) {
        item_entry(node, 0);
    }
    for (auto& [key, line] : state.signal_lines()) {
        item_entry(line, 0);
    }
    std::vector<std::string> deleted;
    for (int number : state.deleted_nodes()) {
        deleted.push_back(std::to_string(number));
    }
    // Kept under "counters" beside the item keys. The table index is written out with each
    // record's cell and next key, so the chain of a long column can be followed from the key given
    // in its item's lines.
    std::vector<std::string> counters{"seq_counter " + std::to_string(state.seq_counter()),
                                      "deleted nodes " + listed(deleted)};
    for (const auto& [key, record] : state.table_index()) {
        counters.push_back("index " + key + " cell " + std::to_string(record.index) + " next " +
                           record.next_key);
    }
    bookkeeping["counters"] = counters;
    return bookkeeping;
}
