/* Container-file library: test-only hooks for making writes fail, so that
 * tests can check how callers cope with a write that fails part-way or with
 * a full disk. */
#ifndef VEXIS_TESTING_H
#define VEXIS_TESTING_H

#include "vexis.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Lets the next k data-modifying calls (Putelt, Putiat) run and makes the
 * one after them fail with an error: k = 0 fails the very next call. The
 * failure happens once; a negative k disarms the hook. */
VEXIS_API void Vextest_fail_write_after(int k);
/* The number of data-modifying calls made in this process so far, failed
 * ones included. */
VEXIS_API int Vextest_write_count(void);
/* Bounds the room that the files the library writes may still take, as a
 * disk with that many bytes free would: a write that would grow the files
 * past it fails as on a full disk, and room that files give back (truncated
 * or deleted) can be taken again. A negative count lifts the bound. */
VEXIS_API void Vextest_limit_room(long long bytes);

#ifdef __cplusplus
}
#endif

#endif
