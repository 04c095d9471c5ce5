// Carrying an item's descriptive data (everything but its name, key, type,
// position, joints and properties) onto another item that takes its place.
#pragma once

#include "items/flumo_item.h"

// Comment, keywords, user name, modification date, reference id, sequence
// number and disused flag; a physical target also takes the model name, a
// pipe the material name, a component the angle and flip, and a target with
// an action table whether the source used its own.
void copy_descriptive_data(flumo_item& target, const flumo_item& source);
