// The modes and options of a case: each is one bit of the case file's
// View_mask, held by the model as a property whose scalar is 1 (on) or 0 (off).
#pragma once

#include <string_view>

struct mode_option_def {
    std::string_view name;
    int bit; // bit of View_mask
    bool on_in_a_new_case;
};

// Bits 5 to 7, 10 to 14, 19, 20 and 28 to 31 have no row; a mask read with
// them set loses them on the next save.
inline constexpr mode_option_def mode_option_table[] = {
    {"Engineering mode", 0, true},
    {"System characteristic", 1, false},
    {"Transient mode", 2, false},
    {"Cavitation", 3, false},
    {"Control", 4, false},
    {"Pump energy", 8, false},
    {"Distance axis", 9, true},
    {"Sequence number", 15, true},
    {"Model name", 16, true},
    {"Material name", 17, true},
    {"Reference id", 18, true},
    {"Name prefix in Chart legends", 21, true},
    {"Upper limits in pipe", 22, false},
    {"Lower limits in pipe", 23, false},
    {"Node name in diagram when editing", 24, true},
    {"Component name in diagram when editing", 25, true},
    {"Connect point output in pipe", 26, true},
    {"Show flow direction in pipe symbol", 27, false},
};

// View_mask is split into this many flags, bit 0 to bit 27.
inline constexpr int view_mask_flag_count = 28;

namespace mode_names {
inline constexpr std::string_view engineering = "Engineering mode";
inline constexpr std::string_view transient = "Transient mode";
inline constexpr std::string_view cavitation = "Cavitation";
inline constexpr std::string_view control = "Control";
} // namespace mode_names
