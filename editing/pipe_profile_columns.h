// The names of a pipe's geometry properties, its geometry input modes and
// the columns of its "Profile" table, for the edits that cut and join pipes.
#pragma once

#include <string>

namespace pipe_profile {

inline const std::string geometry_input = "Geometry input";
inline const std::string length = "Length";
inline const std::string profile = "Profile";

inline const std::string length_mode = "Length";
inline const std::string lh_mode = "l-h";
inline const std::string xyz_mode = "xyz";
inline const std::string xyz_dif_mode = "xyz dif";

inline const std::string x_distance = "X-distance";
inline const std::string height = "Height";
inline const std::string s_distance = "S-distance";
inline const std::string x_abs = "X-abs";
inline const std::string y_abs = "Y-abs";
inline const std::string z_abs = "Z-abs";
inline const std::string x_diff = "X-diff";
inline const std::string y_diff = "Y-diff";
inline const std::string z_diff = "Z-diff";

} // namespace pipe_profile
