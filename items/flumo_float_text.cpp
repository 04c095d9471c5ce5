#include "items/flumo_float_text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

bool is_c_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// True when the text after "0x" starts a hexadecimal significand.
bool starts_hex_significand(std::string_view rest) {
    if (!rest.empty() && is_hex_digit(rest[0])) {
        return true;
    }
    return rest.size() >= 2 && rest[0] == '.' && is_hex_digit(rest[1]);
}

} // namespace

float flumo_stof(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && is_c_space(text[pos])) {
        ++pos;
    }
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    std::string_view body = text.substr(pos);
    // from_chars takes neither a sign of its own after ours nor a "0x" prefix.
    if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
        throw std::invalid_argument("stof");
    }
    float value = 0.0f;
    std::from_chars_result result{};
    if (body.size() >= 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X') &&
        starts_hex_significand(body.substr(2))) {
        std::string_view hex = body.substr(2);
        result =
            std::from_chars(hex.data(), hex.data() + hex.size(), value, std::chars_format::hex);
    } else {
        result = std::from_chars(body.data(), body.data() + body.size(), value,
                                 std::chars_format::general);
    }
    if (result.ec == std::errc::invalid_argument) {
        throw std::invalid_argument("stof");
    }
    // Like strtof, a result too small for a normal float counts as out of range.
    if (result.ec == std::errc::result_out_of_range ||
        (value != 0.0f && std::fabs(value) < std::numeric_limits<float>::min())) {
        throw std::out_of_range("stof");
    }
    return negative ? -value : value;
}
