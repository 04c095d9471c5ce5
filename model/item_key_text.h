// Texts of item keys: a letter and the key number in seven zero-filled digits.
#pragma once

#include <string>

#include "container/flumo_export.h"

// The highest key number a case can hand out: key texts have seven digits.
inline constexpr int highest_key_number = 9'999'999;

// The decimal digits of the value in exactly `width` characters, zero-filled
// on the left; a value too long keeps its lowest digits, and a negative one
// gets '-' in the first column when a column is left for it.
FLUMO_API std::string to_padded_decimal(int value, int width);
