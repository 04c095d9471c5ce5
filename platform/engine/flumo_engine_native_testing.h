/* Computation engine library: test-only entries to make an entry point
 * fail and to read which calls were made. */
#ifndef FLUMO_ENGINE_NATIVE_TESTING_H
#define FLUMO_ENGINE_NATIVE_TESTING_H

#include <stddef.h>

#include "flumo_engine_native.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Makes the next call of the named entry point (for example
 * "FLM_STEADY_FINAL") return result and do nothing else; for the handle
 * entries result is the handle returned. The call is logged as usual.
 * Returns 0, or 3 when no entry point has that name. */
FLUMO_ENGINE_NATIVE_API int FLM_TEST_FORCE_RESULT(const char* entry_point, int result);

/* The calls made since the last reset, one line each, '\n' after every
 * line: the entry point's name and, for those with arguments, the arguments
 * in parentheses, separated by ", ":
 *   FLM_MAIN_INIT(<case path>, <bin dir>, <bin dir>, <case name>)
 *   FLM_UNSTEADY_COMPUTE(<step>)
 *   FLM_GETCOMPONENTHANDLE(<prefix>, <name>)
 *   FLM_GETPROPERTYHANDLE(<component>, <property>)
 *   FLM_GETVALUES(<component>, <property>, <count>)
 *   FLM_SETVALUES(<component>, <property>, <value>, <count>)
 *   FLM_GETVECTOR(<component>, <property>, <count>)
 * (numbers in decimal, the set value as printf's %g; a null pointer as
 * "null"); the others by their name alone. Copies as much of the text as
 * fits into buffer, NUL-terminated (nothing when capacity is 0), and returns
 * the length of the whole text. */
FLUMO_ENGINE_NATIVE_API size_t FLM_TEST_CALL_LOG(char* buffer, size_t capacity);

/* Empties the log; the case and the forced results stay as they are. */
FLUMO_ENGINE_NATIVE_API void FLM_TEST_CLEAR_LOG(void);

/* Ends any open case without logging, empties the log and drops every
 * forced result. */
FLUMO_ENGINE_NATIVE_API void FLM_TEST_RESET(void);

#ifdef __cplusplus
}
#endif

#endif
