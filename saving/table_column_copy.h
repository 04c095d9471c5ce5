// Copying the columns of one table into another of a related type.
#pragma once

#include "items/flumo_table.h"

// Each column of the source that the target also has, in the source's
// column order: text columns as texts, the others as numbers.
void copy_matching_columns(flumo_table& target, const flumo_table& source);
