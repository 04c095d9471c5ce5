/* Container-file library: the authoring interface. The system itself never
 * calls it; the fixture tool, test fixtures and the stand-in computation
 * programs use it to make new container files and define their layout. */
#ifndef VEXIS_AUTHORING_H
#define VEXIS_AUTHORING_H

#include "vexis.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Element value types. */
#define VEXIS_INTEGER 'I'
#define VEXIS_REAL 'R'
#define VEXIS_CHAR 'C'

/* Creates a new, empty container file (replacing any file at the path) and
 * opens it for update. */
VEXIS_API int Vexcreate(int* fd, const char* path);
/* Defines an element: a name of at most 16 characters, a type letter, the
 * width of a string value (ignored for numbers), and 0 to 5 value
 * dimensions (none means one value). */
VEXIS_API int Vexdefelm(int* fd, const char* name, char type, int width, int ndims,
                        const int* dims);
/* Defines a cell: a name and its elements, which must be defined. */
VEXIS_API int Vexdefcel(int* fd, const char* name, int nelements, const char* const* elements);
/* Defines a group: a name, its cell, and 1 to 5 dimensions; a last dimension
 * of 0 means variable size. */
VEXIS_API int Vexdefgrp(int* fd, const char* name, const char* cell, int ndims, const int* dims);
/* Creates the data of a defined group, so that it can be read and written. */
VEXIS_API int Vexcredat(int* fd, const char* group);
/* Walk of the file-wide definitions in creation order, for dumping a file:
 * index 0 is the first. Names go into 17-byte buffers. Returns nonzero past
 * the end. */
VEXIS_API int Vexinqelmdef(int* fd, int index, char* name);
VEXIS_API int Vexinqceldef(int* fd, int index, char* name);
/* A group's integer attributes in name order: index 0 is the first. */
VEXIS_API int Vexinqiat(int* fd, const char* group, int index, char* attribute, int* value);

#ifdef __cplusplus
}
#endif

#endif
