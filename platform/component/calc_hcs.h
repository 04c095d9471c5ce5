/* Component-calculation library: the entry point that recomputes the
 * calculated specifications of one physical component.
 *
 * Every argument goes by address, as the package's library expects, and the
 * lengths of the two character arguments follow at the end by value. The
 * library reads the specification slots of the component (values, the
 * first column and the second column of each table, the column lengths) and
 * the global values, and writes one result per calculated specification at
 * that specification's index in the results array. A result of 0 or below
 * means "nothing computed".
 *
 * This stand-in knows one type, the sample pipe type "PIPE1":
 *   slots     1 "Length", 8 "Wave speed mode" (2 = specified),
 *             9 "Specified wave speed";
 *   globals   0 density, 3 time step, 7 bulk modulus;
 *   results   0 "Pipe element count", 1 "Wave speed".
 * The wave speed is the specified one when the mode says so and it is above
 * 0, else sqrt(bulk modulus / density). The element count is
 * max(1, round(length / (wave speed * time step))). A result whose inputs
 * are missing or not above 0 stays 0; every other type gets no results.
 *
 * Tests put a replacement in place of the computation with
 * calc_hcs_install; calc_hcs_c then calls the replacement.
 */
#ifndef FLUMO_CALC_HCS_H
#define FLUMO_CALC_HCS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CALC_HCS_API __attribute__((visibility("default")))

typedef int32_t (*calc_hcs_function)(const char* mode, const char* type_key,
                                     const int32_t* num_slots, const float* values,
                                     const float* const* columns,
                                     const float* const* second_columns, const int32_t* lengths,
                                     const int32_t* num_globals, const float* globals,
                                     const int32_t* num_results, float* results, size_t mode_length,
                                     size_t type_key_length);

/* mode: 'T' (transient) or 'E'; type_key: type_key_length characters, blank
 * padded, no terminator. Returns 0. */
CALC_HCS_API int32_t calc_hcs_c(const char* mode, const char* type_key, const int32_t* num_slots,
                                const float* values, const float* const* columns,
                                const float* const* second_columns, const int32_t* lengths,
                                const int32_t* num_globals, const float* globals,
                                const int32_t* num_results, float* results, size_t mode_length,
                                size_t type_key_length);

/* The computation described above, whatever is installed. */
CALC_HCS_API int32_t calc_hcs_default(const char* mode, const char* type_key,
                                      const int32_t* num_slots, const float* values,
                                      const float* const* columns,
                                      const float* const* second_columns, const int32_t* lengths,
                                      const int32_t* num_globals, const float* globals,
                                      const int32_t* num_results, float* results,
                                      size_t mode_length, size_t type_key_length);

/* Makes calc_hcs_c call the replacement (NULL: the default computation
 * again). Returns what was installed before. */
CALC_HCS_API calc_hcs_function calc_hcs_install(calc_hcs_function replacement);

#ifdef __cplusplus
}
#endif

#endif
