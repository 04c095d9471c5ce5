// Everything of a model that a case file stores or that a run binds, as
// text, and its comparison with the same case saved and opened again.
//
// `dump_model` gives, per item key, each fact under a label: the item's
// kind, names, type, descriptive texts, keywords, position, flags and
// joints; per property its scalar, status and modified flags, unit factor,
// element count, group index and bound output; per table column its unit
// and cells. The model's own entry holds the species, the counters, the
// global variables, the modes and options and the units.
//
// `differences_from_reopened` saves a model, opens its case in a second
// model and lists every fact on which the two disagree, except the
// differences that the case file's layout or the save's rules make
// unavoidable; each of those is named with its reason in
// model_description.cpp. Two models that hold the same case give no
// difference.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "model/flumo_model.h"

// Item key (or "model") -> label -> value.
using model_dump = std::map<std::string, std::map<std::string, std::string>>;

model_dump dump_model(flumo_model& model);

// What an item was before the save: one with a cell in the case file
// already (not new), and whether it was modified.
struct saved_item_state {
    bool stored = false;
    bool modified = false;
    // The model read its input again (reload_input) since it loaded the
    // item's values from the case file.
    bool reloaded = false;
};

// Every fact on which `in_memory` and `reopened` disagree and that no rule
// excuses, as "<key> <label>: in memory <value>, reopened <value>";
// `before` holds the items as they were before the save.
std::vector<std::string>
dump_differences(const model_dump& in_memory, const model_dump& reopened,
                 const std::map<std::string, saved_item_state>& before = {});

// Saves the model (unless `save` is false, for a model that a run has just
// saved), opens its case in a second model with the bin directory and
// gives dump_differences of the two. `input_reloaded` tells that the model
// read its input again with reload_input since it was opened.
std::vector<std::string> differences_from_reopened(flumo_model& model, const std::string& bin_dir,
                                                   bool save = true, bool input_reloaded = false);

using model_description = std::map<std::string, std::vector<std::string>>;

// What a save stores of a model, per item: the facts of dump_model that a
// save writes, without the flags and the output that the save and the
// reopening set. Two models that hold the same case give equal descriptions.
model_description describe(flumo_model& model);

// What a save assigns in the model: each item's cell numbers and new flag,
// each table column's chain key, the key counter, the table index and the
// numbers of deleted nodes still to be freed.
model_description save_bookkeeping(flumo_model& model);
