// The stand-in computation of calculated specifications and the switch that
// lets tests replace it.
#include "calc_hcs.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace {

// Where the sample pipe type keeps what the computation needs.
struct pipe_layout {
    // Kept without trailing blanks, since it is compared with a key that trimmed_key has cut.
    std::string_view type_key;
    int32_t length_slot;
    int32_t wave_speed_mode_slot;
    int32_t specified_wave_speed_slot;
    int32_t element_count_result;
    int32_t wave_speed_result;
};

// The length is read from values[1], the wave speed mode from values[8] and the specified speed
// from values[9]; the element count goes to results[0] and the wave speed to results[1].
constexpr pipe_layout sample_pipe{"PIPE1", 1, 8, 9, 0, 1};
constexpr float wave_speed_specified = 2.0f;
constexpr int32_t density_global = 0;
constexpr int32_t time_step_global = 3;
// The highest of the global indices, which is why the check in calc_hcs_default tests this one
// alone; a higher index added here has to be tested there too.
constexpr int32_t bulk_modulus_global = 7;

// Null stands for calc_hcs_default.
calc_hcs_function installed = nullptr;

// The key comes with a length and may be padded with blanks: "PIPE1   " of length 8 gives "PIPE1".
// A null pointer or a key of blanks gives an empty view. The result points into the caller's
// buffer.
std::string_view trimmed_key(const char* type_key, size_t length) {
    std::string_view key(type_key, type_key == nullptr ? 0 : length);
    const size_t end = key.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : key.substr(0, end + 1);
}

// A specified speed counts only when the mode selects it and it is above 0; otherwise the speed is
// the root of bulk modulus over density: 2.0e9 and 1000 give about 1414. Without usable globals it
// is 0, which makes the element count 0 as well.
float wave_speed(const float* values, const float* globals) {
    const float specified = values[sample_pipe.specified_wave_speed_slot];
    if (values[sample_pipe.wave_speed_mode_slot] == wave_speed_specified && specified > 0.0f) {
        return specified;
    }
    const double density = globals[density_global];
    const double bulk_modulus = globals[bulk_modulus_global];
    if (density > 0.0 && bulk_modulus > 0.0) {
        return static_cast<float>(std::sqrt(bulk_modulus / density));
    }
    return 0.0f;
}

float element_count(float length, float speed, float time_step) {
    // Written as negated comparisons so that a NaN, which fails every comparison, also ends here.
    if (!(length > 0.0f) || !(speed > 0.0f) || !(time_step > 0.0f)) {
        return 0.0f;
    }
    // A length of 100 at speed 1000 and time step 0.03 gives 3.33, so 3 elements; a length of 10
    // at step 0.05 gives 0.2, which rounds to 0 and is raised to 1.
    const double count = std::round(double(length) / (double(speed) * double(time_step)));
    return static_cast<float>(std::max(1.0, count));
}

// A value that is not finite or has no place in the array is dropped, and the caller's entry keeps
// what it held.
void store(float* results, int32_t num_results, int32_t index, float value) {
    if (index >= 0 && index < num_results && std::isfinite(value)) {
        results[index] = value;
    }
}

} // namespace

// Returns 0 on every path, so the return value does not tell whether results were written; for
// another type key or too few inputs they stay untouched.
extern "C" int32_t calc_hcs_default(const char*, const char* type_key, const int32_t* num_slots,
                                    const float* values, const float* const*, const float* const*,
                                    const int32_t*, const int32_t* num_globals,
                                    const float* globals, const int32_t* num_results,
                                    float* results, size_t, size_t type_key_length) {
    if (trimmed_key(type_key, type_key_length) != sample_pipe.type_key) {
        return 0;
    }
    // The highest slot read is 9, so at least 10 slots are needed.
    const int32_t needed_slots =
        std::max({sample_pipe.length_slot, sample_pipe.wave_speed_mode_slot,
                  sample_pipe.specified_wave_speed_slot}) +
        1;
    if (*num_slots < needed_slots || *num_globals <= bulk_modulus_global) {
        return 0;
    }
    const float speed = wave_speed(values, globals);
    store(results, *num_results, sample_pipe.wave_speed_result, speed);
    store(results, *num_results, sample_pipe.element_count_result,
          element_count(values[sample_pipe.length_slot], speed, globals[time_step_global]));
    return 0;
}

extern "C" int32_t calc_hcs_c(const char* mode, const char* type_key, const int32_t* num_slots,
                              const float* values, const float* const* columns,
                              const float* const* second_columns, const int32_t* lengths,
                              const int32_t* num_globals, const float* globals,
                              const int32_t* num_results, float* results, size_t mode_length,
                              size_t type_key_length) {
    // Looked up on each call, so a replacement takes effect from the next call on.
    const calc_hcs_function computation = installed != nullptr ? installed : calc_hcs_default;
    return computation(mode, type_key, num_slots, values, columns, second_columns, lengths,
                       num_globals, globals, num_results, results, mode_length, type_key_length);
}

// Passing the returned pointer back in restores the former state, also when it is null.
extern "C" calc_hcs_function calc_hcs_install(calc_hcs_function replacement) {
    const calc_hcs_function previous = installed;
    installed = replacement;
    return previous;
}
