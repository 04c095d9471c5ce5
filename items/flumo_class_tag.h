// Class tags: every class of the library keeps, as its first data member, the
// 64-bit FNV-1a hash of its display name. The hash is computed at compile
// time from the names below.
#pragma once

#include <cstdint>
#include <string_view>

namespace flumo_class_names {
inline constexpr std::string_view engine = "FlumoEngine Object";
inline constexpr std::string_view item = "FlumoItem Object";
inline constexpr std::string_view component = "FlumoComponent Object";
inline constexpr std::string_view model = "FlumoModel Object";
inline constexpr std::string_view node = "FlumoNode Object";
inline constexpr std::string_view property = "FlumoProperty Object";
inline constexpr std::string_view sig_line = "FlumoSignalLine Object";
inline constexpr std::string_view table = "FlumoTable Object";
} // namespace flumo_class_names

// 64-bit FNV-1a over the bytes of the text (no terminator).
constexpr std::uint64_t flumo_fnv1a_64(std::string_view text) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}
