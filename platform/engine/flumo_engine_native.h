/* Computation engine library: the entry points that compute one case
 * in-process, step by step.
 *
 * Every argument goes by address; the lengths of the character arguments
 * follow all other arguments, by value, in the order of the strings. The
 * library reads exactly that many characters and needs no terminator.
 * Every entry returns 0 for success, except where stated.
 *
 * This stand-in computes nothing hydraulic. What it does:
 *
 * The case. FLM_MAIN_INIT takes the case path without its extension, the
 * bin directory twice and the case name. The case name must be the text
 * after the path's last '/' (the whole path when it has none), and the two
 * bin directories must be the same text. It reads the case input file
 * (the path + ".hyi") and the definition database (the bin directory +
 * "flumodef.dat") through the container-file library, and closes both again.
 *
 * Components and handles. Handle 0 is the component "GENERAL"/"GENERAL",
 * whose properties are "Start time", "End time", "Time step" and
 * "Current time". Then come the physical components (group H_COMPONENTS) in
 * cell order, handles 1, 2, ..., and after them the control components
 * (C_COMPONENTS) in cell order; cells whose key is "Free" hold none. A
 * component is known by its type's name prefix (from <key>_GEN for a
 * physical type, <key>_CTR for a control type) and its name. Two components
 * with the same prefix and name: the lower handle answers. The properties
 * of a physical component are the descriptions of its type's input records
 * (<key>_HIS, common and operational), then of its calculated
 * specifications (<key>_HCS), then of its outputs (<key>_HOS); of a control
 * component those of <key>_CTR, then <key>_COS. A property's handle is its
 * place in that list, counted from 1.
 *
 * Values. Every value is held by the library from FLM_MAIN_INIT on. The
 * times start as the last values of CALC_CONTR_DATA/Start_time, End_time and
 * Time_step; "Current time" starts at the start time, is set to it again by
 * FLM_UNSTEADY_INIT, and each FLM_UNSTEADY_COMPUTE adds "Time step" to it.
 * "Pipe element count" starts as the component's N_elements. Any other
 * property of component c with handle p starts as 1000 * c + p. A value set
 * with FLM_SETVALUES is the value read back until it is set again. A vector
 * has max(1, trunc(the component's "Pipe element count") + 1) entries,
 * entry i being the property's value + i; only components with a
 * "Pipe element count" have vectors (others answer -2).
 *
 * Order. The calls must come in the order
 *   FLM_MAIN_INIT, FLM_LOAD_DATA, FLM_STEADY_DATA_INIT,
 *   FLM_STEADY_COMP_INIT, FLM_STEADY_COMPUTE (these two again as often as
 *   wanted), FLM_STEADY_FINAL, FLM_UNSTEADY_INIT,
 *   FLM_UNSTEADY_COMPUTE with step 1, 2, 3, ..., FLM_UNSTEADY_FINAL;
 * FLM_MAIN_FINAL ends a case in any state after FLM_MAIN_INIT. Handles and
 * times are given from FLM_MAIN_INIT on, values from FLM_LOAD_DATA on, until
 * FLM_MAIN_FINAL.
 *
 * Results other than the named ones: 1 a call out of order; 2 the case or
 * the definition database could not be read; 3 an argument is refused (a
 * null pointer, a count other than 1, a step other than the next, a case
 * name that does not match its path, two different bin directories). The
 * handle entries answer -1 where they cannot give a handle for any of these
 * reasons; they never return another negative value than the ones named.
 */
#ifndef FLUMO_ENGINE_NATIVE_H
#define FLUMO_ENGINE_NATIVE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define FLUMO_ENGINE_NATIVE_API __attribute__((visibility("default")))

#define FLM_OUT_OF_ORDER 1
#define FLM_UNREADABLE_CASE 2
#define FLM_REFUSED_ARGUMENT 3

/* Opens the case: path without extension, bin directory, bin directory,
 * case name, then their four lengths. */
FLUMO_ENGINE_NATIVE_API int FLM_MAIN_INIT(const char* case_path, const char* bin_dir,
                                          const char* bin_dir_again, const char* case_name,
                                          uint64_t case_path_length, uint64_t bin_dir_length,
                                          uint64_t bin_dir_again_length, uint64_t case_name_length);
FLUMO_ENGINE_NATIVE_API int FLM_LOAD_DATA(void);
FLUMO_ENGINE_NATIVE_API int FLM_STEADY_DATA_INIT(void);
FLUMO_ENGINE_NATIVE_API int FLM_STEADY_COMP_INIT(void);
FLUMO_ENGINE_NATIVE_API int FLM_STEADY_COMPUTE(void);
FLUMO_ENGINE_NATIVE_API int FLM_STEADY_FINAL(void);
FLUMO_ENGINE_NATIVE_API int FLM_UNSTEADY_INIT(void);
/* Computes the given time step: one more than the last one computed. */
FLUMO_ENGINE_NATIVE_API int FLM_UNSTEADY_COMPUTE(int* time_step);
FLUMO_ENGINE_NATIVE_API int FLM_UNSTEADY_FINAL(void);
FLUMO_ENGINE_NATIVE_API int FLM_MAIN_FINAL(void);

/* Returns the component's handle, -1 when it is not known. */
FLUMO_ENGINE_NATIVE_API int FLM_GETCOMPONENTHANDLE(const char* name_prefix, const char* name,
                                                   uint64_t name_prefix_length,
                                                   uint64_t name_length);
/* Returns the property's handle; -1 the property is not known, -3 the
 * component handle is not known. */
FLUMO_ENGINE_NATIVE_API int FLM_GETPROPERTYHANDLE(int* component, const char* property,
                                                  uint64_t property_length);
/* One value (count 1); -1 the component is not known, -2 the property. */
FLUMO_ENGINE_NATIVE_API int FLM_GETVALUES(int* component, int* property, double* value, int* count);
FLUMO_ENGINE_NATIVE_API int FLM_SETVALUES(int* component, int* property, double* value, int* count);
/* count in: the room in values; out: the number of values written. -1, -2
 * as above, -3 the room is too small (nothing written). */
FLUMO_ENGINE_NATIVE_API int FLM_GETVECTOR(int* component, int* property, double* values,
                                          int* count);

/* Write the time into *value. */
FLUMO_ENGINE_NATIVE_API int FLM_GET_START_TIME(double* value);
FLUMO_ENGINE_NATIVE_API int FLM_GET_END_TIME(double* value);
FLUMO_ENGINE_NATIVE_API int FLM_GET_DELTA_T(double* value);
FLUMO_ENGINE_NATIVE_API int FLM_GET_CURRENT_TIME(double* value);

#ifdef __cplusplus
}
#endif

#endif
