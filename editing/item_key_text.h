// The zero-filled number text of item keys.
#pragma once

#include <string>

#include "container/flumo_export.h"

// The decimal digits of the value in exactly `width` characters, zero-filled
// on the left; a value too long keeps its lowest digits, and a negative one
// gets '-' in the first column when a column is left for it.
FLUMO_API std::string to_padded_decimal(int value, int width);
