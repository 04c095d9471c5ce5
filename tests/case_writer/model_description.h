// Everything of a model that a save stores, as text: per item its texts,
// flags, position, joints and input specifications with their tables; the
// global variables, the unit system and the modes. Two models that hold the
// same case give equal descriptions, so a reload can be compared with the
// model that was saved in one assertion that names every difference.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "model/flumo_model.h"

using model_description = std::map<std::string, std::vector<std::string>>;

model_description describe(flumo_model& model);

// What a save assigns in the model: each item's cell numbers and new flag,
// each table column's chain key, the key counter, the table index and the
// numbers of deleted nodes still to be freed.
model_description save_bookkeeping(flumo_model& model);
