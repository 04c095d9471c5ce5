// Locale-independent text to float conversion with the behaviour of
// std::stof: leading white space is skipped, the longest valid prefix is
// converted (decimal, hexadecimal with "0x", "inf", "infinity", "nan"),
// text without a number gives std::invalid_argument and a value outside the
// float range gives std::out_of_range.
#pragma once

#include "container/flumo_export.h"

#include <string_view>

FLUMO_API float flumo_stof(std::string_view text);
